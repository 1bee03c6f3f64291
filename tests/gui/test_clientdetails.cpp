// The client details editor against the stand-in: what a save sends, the
// modes and roles, the flows' messages and the input aids.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "CoreSession.h"
#include "FormClientDetails.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormWizard.h"
#include "ProtocolText.h"
#include "TestSteps.h"
#include "UiClientGrids.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

#include <cmath>

namespace {

// The answers the fixture gives, in order, to the questions the program asks.
constexpr auto kYes = int(mbYes);
constexpr auto kNo = int(mbNo);

// The update fields that carry no encrypted name, by name.
QMap<QString, QString> plainFields(const TLoggedRequest &r)
{
    QMap<QString, QString> m;
    for (const auto &f : r.fields)
        if (!QStringList{"Name", "Surname", "PartnerName", "PartnerSurname", "hash"}.contains(f.first))
            m.insert(f.first, f.second);
    return m;
}

// Counts commas. Each value in these lists is followed by a comma, so "10.500,0.000," counts 2.
int listLength(const QString &list) { return int(list.count(QLatin1Char(','))); }

// A date of birth `years` ago, counting 365.25 days a year: 45.3 years is 16545.825 days before
// now.
QDate birthForAge(double years)
{
    return QDateTime::currentDateTime().addSecs(qint64(-years * 365.25 * 86400.0)).date();
}

} // namespace

class TestClientDetails : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TAppFixture> app;
    TfrmClients *w = nullptr;

    // The current client is cleared first, then the list reloaded and the grids redrawn, so no
    // record of the previous adviser stays current or shown.
    void signIn(const QString &email)
    {
        QVERIFY(SignInThroughApi(*dmAPI, *frmIO, email, app->Standin().options().demoPassword));
        dmAPI->ClearCurrentClient();
        QVERIFY(LoadClientList());
        RefreshClientGrids();
    }
    // The given user name, followed by the demo e-mail from its "@" on, so the user is in the demo
    // account's domain.
    QString domainUser(const QString &name) const
    {
        const QString demo = app->Standin().options().demoEmail;
        return name + demo.mid(demo.indexOf(QLatin1Char('@')));
    }
    // The grid row (1-based) showing `displayed`, or 0.
    int rowOf(const QString &displayed) const
    {
        for (int r = 0; r < w->strgrdClients->rowCount(); ++r)
            if (auto *it = w->strgrdClients->item(r, 0); it && it->text() == displayed)
                return r + 1;
        return 0;
    }
    // Opens a record as a double-click does, and checks that the record's page is shown.
    void pick(const QString &displayed)
    {
        const int row = rowOf(displayed);
        QVERIFY2(row > 0, qPrintable(displayed));
        w->strgrdClients->cellDoubleClicked(row - 1, 0);
        QCOMPARE(w->pgctrl1->currentWidget(), w->tabMember);
    }
    // The Yes is queued before the click, since the save asks its question before it sends.
    void editAndSave(const std::function<void()> &change = {})
    {
        w->btnEdit->click();
        QVERIFY(w->btnUpdate->isVisible());
        if (change)
            change();
        app->answers = {kYes};
        w->btnUpdate->click();
    }
    TLoggedRequest lastRequest(const QString &resource)
    {
        const QList<TLoggedRequest> r = app->Standin().requests(resource);
        return r.isEmpty() ? TLoggedRequest() : r.last();
    }
    // editingFinished is emitted by hand, so the edit's handler runs as it would when the field is
    // left.
    void typeInto(TValueEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        Q_EMIT e->editingFinished();
    }
    // Creating asks nothing; the messages are cleared first, so the caller's TakeMessages sees
    // only what the save showed.
    void createClient(const QString &first, const QString &surname)
    {
        w->btnCreateNew->click();
        w->txtName1->setText(first);
        w->txtSurname1->setText(surname);
        w->txtDOB1->setDate(QDate(1975, 6, 1));
        app->TakeMessages();
        w->btnUpdate->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartStandin());
        dmAPI->client1.BaseURL = app->Standin().baseUrl();
        w = frmClients;
        signIn(app->Standin().options().demoEmail);
        frmMain->navitmNavClientDetailsClick();
        QVERIFY(w->isVisible());
    }
    void cleanupTestCase() { app.reset(); }
    void init()
    {
        // Some tests change the role or queue answers, so each test starts again as USER with no
        // answers and no messages waiting.
        UserProfile.role_name = QStringLiteral("USER");
        app->answers.clear();
        app->TakeMessages();
    }

    void theMainWindowOpensTheEditor()
    {
        // The home button hides the editor; the client button opens it on the select page with the
        // record tab hidden, since no record is open.
        frmMain->btnHomeClick();
        QVERIFY(!w->isVisible());
        frmMain->btnClient->click();
        QVERIFY(w->isVisible());
        QCOMPARE(w->pgctrl1->currentWidget(), w->tabcxtbsht1);
        QVERIFY(!w->pgctrl1->isTabVisible(w->pgctrl1->indexOf(w->tabMember)));
        frmMain->navitmNavClientDetails->click();
        QVERIFY(w->isVisible());
        QStringList tabs;
        for (int i = 0; i < w->pgctrl2->count(); ++i)
            tabs << w->pgctrl2->tabText(i);
        // The tab titles exactly as shown, in order.
        QCOMPARE(tabs, QStringList({"Personal", "Wealth", "Investment Profile", "Insurance", "Salary and savings p.a.",
                                    "Other Income Received", "1 off spendiing", "Bequests"}));
    }

    // A record the program saved itself comes back unchanged from a save without changes.
    void aSaveWithoutChangesSendsTheSameValues()
    {
        // First round: amounts with cents, one grid cell and a partner table longer than the
        // client's are saved. The second round saves with no change and must send the same fields.
        pick(QStringLiteral("Mrs Priya Patel"));
        app->Standin().clearLog();
        editAndSave([&] {
            // Cents are sent, but the field shows whole dollars, "$5,000".
            typeInto(w->txtCredCardDebt, QStringLiteral("5000.37"));
            typeInto(w->txtRepayCreditCardYrs, QStringLiteral("3"));
            typeInto(w->txtCash, QStringLiteral("60123.45"));
            // Model row 2 is the third year of the income table.
            w->strgrdIncomeFromNRA->Model()->setData(w->strgrdIncomeFromNRA->Model()->index(2, 1), "1234.56",
                                                      Qt::EditRole);
            // The partner retires later than the client: the two tables differ in length.
            w->spnNRA2->SetValue(w->spnNRA1->Value() + 5);
            w->spnNRA2Exit();
        });
        const TLoggedRequest first = lastRequest(QStringLiteral("clients/update_client"));
        QCOMPARE(first.value("CreditCard"), QStringLiteral("5000.37"));
        QCOMPARE(first.value("CreditCardRepay"), QStringLiteral("3"));
        // Grid amounts are sent with three decimals.
        QCOMPARE(first.value("RxIncome1").split(',').at(2), QStringLiteral("1234.560"));
        QCOMPARE(w->txtCredCardDebt->text(), QStringLiteral("$5,000"));
        QCOMPARE(w->txtRepayCreditCardYrs->text(), QStringLiteral("3"));
        // A grid shows whole dollars and keeps the cents.
        QCOMPARE(w->strgrdIncomeFromNRA->Model()->data(w->strgrdIncomeFromNRA->Model()->index(2, 1), Qt::DisplayRole)
                     .toString(),
                 QStringLiteral("1,235"));

        // Picked again, so the form holds the record as the first save stored it.
        pick(QStringLiteral("Mrs Priya Patel"));
        app->Standin().clearLog();
        editAndSave();
        const TLoggedRequest second = lastRequest(QStringLiteral("clients/update_client"));
        QCOMPARE(plainFields(second), plainFields(first));
        const QString id = second.value("ClientID");
        // The names are compared after decrypting with the client's id, not as sent.
        for (const char *n : {"Name", "Surname", "PartnerName", "PartnerSurname"})
            QCOMPARE(DecryptName(second.value(n), id), DecryptName(first.value(n), id));
        QCOMPARE(DecryptName(second.value("Surname"), id), QStringLiteral("Patel"));
        // Each list has one value more than its table has data rows.
        QCOMPARE(listLength(second.value("TimeWorked1")), w->strgrdSalary->Model()->DataRows() + 1);
        QCOMPARE(listLength(second.value("SavingsPerc2")), w->strgrdSalary2->Model()->DataRows() + 1);
        QVERIFY(w->strgrdSalary->Model()->DataRows() != w->strgrdSalary2->Model()->DataRows());
        // These four 20-year lists carry 21 commas each.
        for (const char *n : {"RxIncome1", "RxIncome2", "RxIncomeJoint", "DiscSpendInRx"})
            QCOMPARE(listLength(second.value(n)), 21);
    }

    void answeringNoSendsNothingButReloadsTheList()
    {
        pick(QStringLiteral("Mr John Smith"));
        // The page-changing handler is taken off so the wizard moves straight to pgNRA, then put
        // back so later moves behave normally.
        const auto hook = std::exchange(frmWizard->wzd1->PageChanging, nullptr);
        frmWizard->wzd1->SetActivePage(frmWizard->pgNRA);
        frmWizard->wzd1->PageChanging = hook;
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgNRA);
        app->Standin().clearLog();
        w->btnEdit->click();
        // No to the save question.
        app->answers = {kNo};
        w->btnUpdate->click();
        QCOMPARE(app->TakeMessages(),
                 QStringList{"Are you sure ypou want to update the database? This cannot be undone."});
        QVERIFY(app->Standin().requests(QStringLiteral("clients/update_client")).isEmpty());
        // Answering No still reloads the client list once, and returns the wizard to its client
        // page.
        QCOMPARE(app->Standin().requests(QStringLiteral("clients/getclientlist")).size(), 1);
        QVERIFY(w->btnStartModelling->isEnabled());
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);
        // Leaves edit mode, so the next test starts by viewing.
        w->btnCancel->click();
    }

    // `personal` covers the title, names, date of birth, retirement age and partner box; `other`
    // covers cash, salary, fund, later work and bequests. A restricted user editing may change
    // only the latter, while creating enables both for every role.
    void enabledControlsByRoleAndMode_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("personal");
        QTest::addColumn<bool>("other");
        QTest::newRow("user viewing") << "USER" << "view" << false << false;
        QTest::newRow("user editing") << "USER" << "edit" << true << true;
        QTest::newRow("user creating") << "USER" << "create" << true << true;
        QTest::newRow("restricted viewing") << "RESTRICTED" << "view" << false << false;
        QTest::newRow("restricted editing") << "RESTRICTED" << "edit" << false << true;
        QTest::newRow("restricted creating") << "RESTRICTED" << "create" << true << true;
    }
    void enabledControlsByRoleAndMode()
    {
        QFETCH(QString, role);
        QFETCH(QString, mode);
        QFETCH(bool, personal);
        QFETCH(bool, other);
        pick(QStringLiteral("Mr John Smith"));
        // The role is set after the pick and before the mode changes, since entering the mode is
        // where the role takes effect.
        UserProfile.role_name = role;
        if (mode == QLatin1String("edit"))
            w->btnEdit->click();
        else if (mode == QLatin1String("create"))
            w->btnCreateNew->click();
        else
            w->SetEnabledState(false);
        for (QWidget *c : std::initializer_list<QWidget *>{w->cmbTitle1, w->txtSurname2, w->txtDOB1, w->spnNRA2,
                                                           w->chkPartner})
            QVERIFY2(c->isEnabled() == personal, qPrintable(c->objectName()));
        for (QWidget *c : std::initializer_list<QWidget *>{w->txtCash, w->strgrdSalary, w->rdgrpSuper1,
                                                           w->spnPostRxWorkYrs1, w->txtBequestFixed2})
            QVERIFY2(c->isEnabled() == other, qPrintable(c->objectName()));
        // The business fields stay disabled in every row.
        for (QWidget *c : std::initializer_list<QWidget *>{w->txtOwnBusiness, w->txtBusinessDebt, w->txtBusinessDebtRepay})
            QVERIFY(!c->isEnabled());
        // Editing and creating show Update and Cancel in place of Edit and Delete, enable Copy
        // down and disable starting the analysis.
        const bool editing = mode != QLatin1String("view");
        QCOMPARE(w->btnUpdate->isVisibleTo(w), editing);
        QCOMPARE(w->btnCancel->isVisibleTo(w), editing);
        QCOMPARE(w->btnEdit->isVisibleTo(w), !editing);
        QCOMPARE(w->btnDelete->isVisibleTo(w), !editing);
        QCOMPARE(w->btnCopyDown->isEnabled(), editing);
        QVERIFY(w->btnSetFutureValsDisc->isEnabled());
        QCOMPARE(w->btnStartModelling->isEnabled(), !editing);
        // Cancel returns to viewing, so the next row starts from the same state.
        if (editing)
            w->btnCancel->click();
    }

    // A creation cancelled leaves nothing of the record that was never stored:
    // the record shown before comes back, or the select page when there was none.
    void aCancelledCreationLeavesNoRecordBehind_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("after a pick") << true;
        QTest::newRow("with nothing shown") << false;
    }
    void aCancelledCreationLeavesNoRecordBehind()
    {
        QFETCH(bool, picked);
        // Forgets any client shown, so the second row starts with none.
        w->ForgetClient();
        QString id;
        if (picked) {
            pick(QStringLiteral("Mr John Smith"));
            id = w->ActiveClient.tblClientID;
        }
        w->btnCreateNew->click();
        w->txtSurname1->setText(QStringLiteral("Newcomer"));
        // Cancel asks nothing; no message is expected below.
        w->btnCancel->click();
        QVERIFY(!w->btnUpdate->isVisibleTo(w));
        if (picked) {
            QVERIFY(w->btnEdit->isVisibleTo(w));
            QCOMPARE(w->ActiveClient.tblClientID, id);
            QCOMPARE(w->txtSurname1->text(), QStringLiteral("Smith"));
            QVERIFY(w->btnStartModelling->isEnabled());
        } else {
            QCOMPARE(w->pgctrl1->currentIndex(), 0);
            QVERIFY(!w->pgctrl1->isTabVisible(w->pgctrl1->indexOf(w->tabMember)));
            QVERIFY(!w->btnStartModelling->isEnabled());
            QVERIFY(w->ActiveClient.tblClientID.isEmpty());
        }
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // In advanced mode, as the adviser goes: a client picked, one of its tabs
    // looked at, then "Create new client record" from the select page. The new
    // record opens on "Personal", whatever tab was open before (a new client,
    // born in 1950, has no salary tab: from there it opened on the next one).
    void aNewRecordOpensOnItsFirstTab_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("Wealth") << "Wealth";
        QTest::newRow("Salary and savings p.a.") << "Salary and savings p.a.";
        QTest::newRow("Bequests") << "Bequests";
    }
    void aNewRecordOpensOnItsFirstTab()
    {
        QFETCH(QString, before);
        // Clicks the visible tab titled `title` at its centre, as a user would, and tells whether
        // that tab became current. It returns false when no visible tab has that title.
        const auto clickTab = [](QTabWidget *pages, const QString &title) {
            QTabBar *bar = pages->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && bar->tabText(i) == title) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    return pages->currentIndex() == i;
                }
            return false;
        };
        // Basic mode first, so the Advanced button is shown and clicking it opens the navigation
        // panel.
        frmMain->dxNavnavBasicClick();
        QVERIFY(frmMain->btnAdvanced->isVisible());
        QTest::mouseClick(frmMain->btnAdvanced, Qt::LeftButton);
        QVERIFY(frmMain->pnlNav->isVisible());
        QVERIFY(w->isVisible());
        const int row = rowOf(QStringLiteral("Mr John Smith"));
        QVERIFY(row > 0);
        // In advanced mode a single click on the row opens the record.
        QTest::mouseClick(w->strgrdClients->viewport(), Qt::LeftButton, {},
                          w->strgrdClients->visualItemRect(w->strgrdClients->item(row - 1, 0)).center());
        QCOMPARE(w->pgctrl1->currentWidget(), w->tabMember);
        QVERIFY(clickTab(w->pgctrl2, before));
        QVERIFY(clickTab(w->pgctrl1, QStringLiteral("Select Client")));
        QTest::mouseClick(w->btnCreateNew, Qt::LeftButton);
        QCOMPARE(w->pgctrl1->currentWidget(), w->tabMember);
        QCOMPARE(w->pgctrl2->tabText(w->pgctrl2->currentIndex()), QStringLiteral("Personal"));
        QVERIFY(w->txtName1->isVisible() && w->txtName1->isEnabled());
        // What is typed next goes into First name.
        QCOMPARE(w->window()->focusWidget(), w->txtName1);
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    void theFlowsShowTheirExactTexts()
    {
        // The empty record of a fresh window cannot be edited or saved.
        const TClient saved = w->ActiveClient;
        TClient empty;
        // A record never stored, as a fresh window holds it.
        InitialiseClient(empty);
        w->SendClientDataToForm(empty);
        w->btnEditClick();
        // Edit and update each refuse it with their own message, and neither asks a question.
        w->btnUpdateClick();
        QCOMPARE(app->TakeMessages(),
                 QStringList({"This client's information cannot be updated - please create a new client record instead",
                              "This client's information cannot be updated - please create a new client"}));
        // Puts back the record the form held before.
        w->SendClientDataToForm(saved);

        pick(QStringLiteral("Mr John Smith"));
        // No to the delete question, so the record stays.
        app->answers = {kNo};
        w->btnDelete->click();
        QCOMPARE(app->TakeMessages(),
                 QStringList{"Are you sure you want to delete this record?\n NOTE: this action cannot be undone."});
        QCOMPARE(w->lblGridHeading->text(), QStringLiteral("Double click cell to load client data"));
        QCOMPARE(w->btnStartModelling->text(), QStringLiteral("Run analysis for Selected Client"));
    }

    void retirementLabelsAndTableSizes_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rows");
        // Whole years still to go, as the report counts them; past the age, retired.
        QTest::newRow("45.3") << 45.3 << "Retire in 21 years" << 22;
        // 66.5 leaves half a year: one row, age 67.
        QTest::newRow("66.5") << 66.5 << "Retire within a year" << 1;
        // Retired; the salary panel still shows, with no rows.
        QTest::newRow("67.4") << 67.4 << "Client has retired" << 0;
        // -1 here means the salary panel is hidden.
        QTest::newRow("68.2") << 68.2 << "Client has retired" << -1;
    }
    void retirementLabelsAndTableSizes()
    {
        QFETCH(double, age);
        QFETCH(QString, label);
        QFETCH(int, rows);
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        // Retirement age 67 in every row, then the date of birth that gives `age`; spnNRA1Exit
        // recomputes the label and the table.
        w->spnNRA1->SetValue(67);
        w->txtDOB1->setDate(birthForAge(age));
        w->spnNRA1Exit();
        QCOMPARE(w->lblNRA1->text(), label);
        // The completed tenths of a year to today, counted in days.
        const double tenths = std::floor(w->txtDOB1->date().daysTo(QDate::currentDate()) / 36.525);
        // For 16,600 days: 16600 / 36.525 = 454.48, floored to 454 tenths, shown as "45.4".
        QCOMPARE(w->lblAge1->text(), QLocale(QLocale::English, QLocale::Australia).toString(tenths / 10, 'f', 1));
        if (rows > 0) {
            QCOMPARE(w->strgrdSalary->Model()->DataRows(), rows);
            // The first row is the next birthday's age, int(45.3) + 1 = 46; the last row is the
            // retirement age.
            QCOMPARE(w->strgrdSalary->Model()->Text(1, 0), QString::number(int(age) + 1));
            QCOMPARE(w->strgrdSalary->Model()->Text(rows, 0), QStringLiteral("67"));
        }
        // The panel shows for a retired client too and hides only in the -1 row.
        QCOMPARE(!w->pnlClientSalary->isHidden(), rows >= 0);
        w->btnCancel->click();
    }

    void resizingCopiesTheLastRowAndKeepsHiddenCells()
    {
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        w->txtDOB1->setDate(birthForAge(45.3));
        w->spnNRA1->SetValue(67);
        w->spnNRA1Exit();
        TYearTableModel *m = w->strgrdSalary->Model();
        // From 45.3 years to 67: ages 46 to 67.
        QCOMPARE(m->DataRows(), 22);
        m->SetText(22, 2, QStringLiteral("15"));
        m->SetText(21, 2, QStringLiteral("14"));
        // Moving to 70 adds rows 23 to 25, ages 68 to 70, each copying row 22's savings of 15.
        w->spnNRA1->SetValue(70);
        w->spnNRA1Exit();
        QCOMPARE(m->DataRows(), 25);
        for (int r = 23; r <= 25; ++r)
            QCOMPARE(m->Text(r, 2), QStringLiteral("15"));
        QCOMPARE(m->Text(25, 0), QStringLiteral("70"));
        // Moving down to 66 leaves 21 rows; row 22 is hidden but keeps its value.
        w->spnNRA1->SetValue(66);
        w->spnNRA1Exit();
        QCOMPARE(m->DataRows(), 21);
        QCOMPARE(m->Text(22, 2), QStringLiteral("15")); // hidden, kept
        TClient R = w->ActiveClient;
        w->SendFormDataToTClient(R);
        const QStringList saving = R.SavingsPerc1.split(',');
        // 22 values and an empty part after the last comma: the list runs one row past the 21
        // visible ones, and that row carries the kept 15.
        QCOMPARE(saving.size() - 1, 22);
        QCOMPARE(saving.at(20), QStringLiteral("14.000"));
        QCOMPARE(saving.at(21), QStringLiteral("15.000")); // the first row below the visible ones
        w->btnCancel->click();
    }

    // Yield is rent over property value. 5000 / 500000 = 1 % is too low and 60000 / 500000 = 12 %
    // too large; 5 % and exactly 10 % pass; rent with no property is inconsistent. The client is
    // five whole years from retirement, so a debt is flagged when repaid over 10 or 6 years, but
    // not over 5, nor when there is no debt.
    void debtAndRentWarnings_data()
    {
        QTest::addColumn<double>("property");
        QTest::addColumn<double>("rent");
        QTest::addColumn<QString>("rentWarning");
        QTest::addColumn<double>("debt");
        QTest::addColumn<double>("years");
        QTest::addColumn<bool>("debtWarning");
        QTest::newRow("no property, rent") << 0.0 << 5000.0 << "Rent is inconsistent with property value" << 1000.0
                                           << 10.0 << true;
        QTest::newRow("1 %") << 500000.0 << 5000.0 << "Rental yield appears too low" << 1000.0 << 5.0 << false;
        QTest::newRow("12 %") << 500000.0 << 60000.0 << "Rental yield appears too large" << 1000.0 << 6.0 << true;
        QTest::newRow("5 %") << 500000.0 << 25000.0 << "" << 0.0 << 10.0 << false;
        QTest::newRow("10 % exactly") << 500000.0 << 50000.0 << "" << 1.0 << 5.0 << false;
        QTest::newRow("no property, no rent") << 0.0 << 0.0 << "" << 0.0 << 0.0 << false;
    }
    void debtAndRentWarnings()
    {
        QFETCH(double, property);
        QFETCH(double, rent);
        QFETCH(QString, rentWarning);
        QFETCH(double, debt);
        QFETCH(double, years);
        QFETCH(bool, debtWarning);
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        // Five whole years from retirement.
        w->txtDOB1->setDate(birthForAge(62.5));
        w->spnNRA1->SetValue(67);
        w->spnNRA1Exit();
        w->txtInvProps->SetValue(property);
        w->txtInvPropRent->SetValue(rent);
        w->txtCredCardDebt->SetValue(debt);
        w->txtRepayCreditCardYrs->SetValue(years);
        // The one handler recomputes both the rent warning and the debt warning.
        w->txtInvPropRentExit();
        QCOMPARE(!w->lblInvPropRent->isHidden(), !rentWarning.isEmpty());
        if (!rentWarning.isEmpty())
            QCOMPARE(w->lblInvPropRent->text(), rentWarning);
        QCOMPARE(!w->lblCreditCard->isHidden(), debtWarning);
        QCOMPARE(!w->imgCreditCard->isHidden(), debtWarning);
        // The debt label keeps its text even while hidden.
        QCOMPARE(w->lblCreditCard->text(), QStringLiteral("Debt not repaid before client retires"));
        w->btnCancel->click();
    }

    void netWorthCountsSuper2OnlyWithAPartner()
    {
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        // Every wealth and debt field is zeroed, so only the values set below count.
        for (TValueEdit *e : {w->txtCash, w->txtHome, w->txtInvProps, w->txtShares, w->txtPersonalAssets, w->txtSuper,
                              w->txtCredCardDebt, w->txtMortgage, w->txtInvPropDebt, w->txtMarginAcc})
            e->SetValue(0);
        w->txtCash->SetValue(1000);
        w->txtSuper2->SetValue(500);
        // The business value is left out of net worth; it is disabled in every mode.
        w->txtOwnBusiness->SetValue(99999);
        w->txtMortgage->SetValue(3000);
        w->chkPartner->setChecked(false);
        w->txtInvPropRentExit();
        // 1000 cash − 3000 mortgage = −2000; Super2's 500 is left out with no partner.
        QCOMPARE(w->txtNetWorth->text(), QStringLiteral("$ -2,000"));
        w->chkPartner->setChecked(true);
        w->txtInvPropRentExit();
        // With a partner: −2000 + 500 = −1500.
        QCOMPARE(w->txtNetWorth->text(), QStringLiteral("$ -1,500"));
        w->btnCancel->click();
    }

    void growthNowIsClamped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // Typed values outside 0 to 100 are clamped to the nearer end, then shown with one decimal
        // and a percent sign.
        QTest::newRow("120") << "120" << 100.0 << "100.0%";
        QTest::newRow("-5") << "-5" << 0.0 << "0.0%";
        QTest::newRow("55.5") << "55.5" << 55.5 << "55.5%";
    }
    void growthNowIsClamped()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, shown);
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        typeInto(w->txtGrowthNow, typed);
        QCOMPARE(w->txtGrowthNow->Value(), value);
        QCOMPARE(w->txtGrowthNow->text(), shown);
        typeInto(w->txtGrowthNRA, QStringLiteral("120"));
        QCOMPARE(w->txtGrowthNRA->Value(), 120.0); // only the "now" edit is clamped
        w->btnCancel->click();
    }

    void defaultAndCopyDownButtons()
    {
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        TYearTableModel *m = w->strgrdSalary->Model();
        // The default fills every row down to row 50: hours of 100, and savings that follow the
        // default schedule, 12 from row 8 on.
        w->btnSalaryDefault->click();
        const QStringList expected = {"9.5", "9.5", "9.5", "10", "10.5", "11", "11.5", "12"};
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(m->Text(r, 2), expected.at(r - 1));
        QCOMPARE(m->Text(50, 1), QStringLiteral("100"));
        QCOMPARE(m->Text(50, 2), QStringLiteral("12"));
        m->SetText(3, 1, QStringLiteral("60"));
        // Model row 2 is table row 3, the row changed above. Copy down copies its hours to every
        // row below and leaves the rows above as they were.
        w->strgrdSalary->setCurrentIndex(m->index(2, 1));
        w->btnCopyDown->click();
        QCOMPARE(m->Text(2, 1), QStringLiteral("100"));
        QCOMPARE(m->Text(50, 1), QStringLiteral("60"));

        TYearTableModel *d = w->strgrdDiscSpendInRx->Model();
        d->SetText(4, 1, QStringLiteral("7000"));
        // Model row 3 is table row 4; its 7000 is copied down through row 20.
        w->strgrdDiscSpendInRx->setCurrentIndex(d->index(3, 1));
        w->btnSetFutureValsDisc->click();
        QCOMPARE(d->Text(20, 1), QStringLiteral("7000"));
        QCOMPARE(d->Text(21, 1), QString()); // the one-off copy stops at row 20
        // The chart follows the table: 20 bars, the 20th showing row 20's 7000.
        auto *set = static_cast<QBarSeries *>(w->chtDiscSpend->chart()->series().first())->barSets().first();
        QCOMPARE(set->count(), 20);
        QCOMPARE(set->at(19), 7000.0);
        QCOMPARE(set->at(2), 0.0);
        // The default sets the one-off amounts back to 0.
        w->btnSetDefaultValsDisc->click();
        QCOMPARE(d->Text(20, 1), QStringLiteral("0"));
        w->btnCancel->click();
    }

    // A new client starts retired; the date of birth typed then adds years of
    // work, and each takes the default schedule for its year, saved so.
    void aNewClientsYearsTakeTheDefaultSchedule()
    {
        w->btnCreateNew->click();
        TYearTableModel *m = w->strgrdSalary->Model();
        // A new client starts retired: no salary rows, or one.
        QVERIFY(m->DataRows() <= 1);
        w->txtName1->setText(QStringLiteral("Ada"));
        w->txtSurname1->setText(QStringLiteral("Schedule"));
        w->txtDOB1->setDate(birthForAge(45.3)); // 22 years of work to 67
        QCOMPARE(m->DataRows(), 22);
        // 9.5 % for three years, half a point more each year after, 12 % from the eighth.
        auto rate = [](int year) { return year <= 3 ? 9.5 : std::min(12.0, 9.5 + 0.5 * (year - 3)); };
        for (int r = 1; r <= 22; ++r) {
            QCOMPARE(m->Text(r, 1).toDouble(), 100.0);
            QCOMPARE(m->Text(r, 2).toDouble(), rate(r));
        }
        app->Standin().clearLog();
        app->TakeMessages();
        w->btnUpdate->click();
        const TLoggedRequest created = lastRequest(QStringLiteral("clients/create_client"));
        // SkipEmptyParts drops the empty part after the last comma.
        const QStringList saved = created.value(QStringLiteral("SavingsPerc1")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVERIFY(saved.size() >= 22);
        for (int r = 1; r <= 22; ++r)
            QCOMPARE(saved.at(r - 1).toDouble(), rate(r));
        // The created record is deleted, so the list is as before for later tests.
        app->answers = {kYes};
        w->btnDelete->click();
        QCOMPARE(rowOf(QStringLiteral("Mr Ada Schedule")), 0);
    }

    // The income table: typed cells must be positive numbers; unchanged cells keep their cents.
    void gridCellsTakePositiveNumbersOnly()
    {
        pick(QStringLiteral("Mr John Smith"));
        w->btnEdit->click();
        TYearTableModel *m = w->strgrdIncomeFromNRA->Model();
        // A negative amount and plain text are both refused.
        QVERIFY(!m->setData(m->index(0, 1), "-5", Qt::EditRole));
        QVERIFY(!m->setData(m->index(0, 1), "abc", Qt::EditRole));
        // Grouping commas are accepted, and the cell keeps the amount with three decimals.
        QVERIFY(m->setData(m->index(0, 1), "12,500", Qt::EditRole));
        QCOMPARE(m->Text(1, 1), QStringLiteral("12500.000"));
        m->SetText(2, 1, QStringLiteral("99.990"));
        // Writing back the cell's own edit value reports no change and keeps the three decimals,
        // so an edit that changes nothing does not round the cents away.
        QVERIFY(!m->setData(m->index(1, 1), m->data(m->index(1, 1), Qt::EditRole), Qt::EditRole));
        QCOMPARE(m->Text(2, 1), QStringLiteral("99.990"));
        w->btnCancel->click();
    }

    // Loading a record empties every row first; a short one-off list is padded with "0" to row 20.
    void aLoadClearsEveryRowOfEveryTable()
    {
        pick(QStringLiteral("Mr John Smith"));
        // Values left in rows the next record does not fill, which the load must empty.
        w->strgrdSalary->Model()->SetText(60, 1, QStringLiteral("77"));
        w->strgrdIncomeFromNRA->Model()->SetText(21, 3, QStringLiteral("77"));
        TClient c = w->ActiveClient;
        // An empty entry inside the list, and only a few amounts in all.
        c.DiscSpendInRx = QStringLiteral("1.000,2.000,,3.000,4.000,5.000,");
        c.RxIncome1 = QStringLiteral("10.500,");
        w->SendClientDataToForm(c);
        QCOMPARE(w->strgrdSalary->Model()->Text(60, 1), QString());
        QCOMPARE(w->strgrdIncomeFromNRA->Model()->Text(21, 3), QString());
        TYearTableModel *d = w->strgrdDiscSpendInRx->Model();
        QCOMPARE(d->Text(4, 1), QStringLiteral("4.000"));
        QCOMPARE(d->Text(5, 1), QStringLiteral("5.000"));
        // After the last amount, rows read "0" up to row 20.
        QCOMPARE(d->Text(6, 1), QStringLiteral("0"));
        QCOMPARE(d->Text(20, 1), QStringLiteral("0"));
        TClient R = c;
        w->SendFormDataToTClient(R);
        // Read back, the years the list lacked are sent as 0.000.
        QCOMPARE(R.RxIncome1.split(',').mid(0, 3), QStringList({"10.500", "0.000", "0.000"}));
        // Picks the record again, so the form holds the stored values.
        pick(QStringLiteral("Mr John Smith"));
    }

    void thePartnerLayoutFollowsTheCheckBox()
    {
        pick(QStringLiteral("Mrs Priya Patel"));
        QVERIFY(!w->pnlPartner->isHidden());
        // The super frame's width with a partner shown; without one it is 529.
        QCOMPARE(w->bvlSuper->maximumWidth(), 729);
        w->btnEdit->click();
        // Partner values typed before the box is unticked.
        w->txtSuper2->SetValue(1234);
        w->strgrdIncomeFromNRA->Model()->SetText(1, 3, QStringLiteral("800"));
        w->chkPartner->setChecked(false);
        for (QWidget *p : std::initializer_list<QWidget *>{w->pnlPartner, w->txtSuper2, w->rdgrpSuper2,
                                                           w->pnlPartnerSalary, w->pnlBequest2, w->pnlPostRxWorkPartner,
                                                           w->txtSAAR_TPD_NRA_2})
            QVERIFY2(p->isHidden(), qPrintable(p->objectName()));
        QCOMPARE(w->bvlSuper->maximumWidth(), 529);
        QCOMPARE(w->bvlInsurance->maximumWidth(), 357);
        // Income columns 2 and 3 are hidden along with the partner.
        QVERIFY(w->strgrdIncomeFromNRA->isColumnHidden(2));
        QVERIFY(w->strgrdIncomeFromNRA->isColumnHidden(3));
        TClient R = w->ActiveClient;
        w->SendFormDataToTClient(R);
        // Hidden values are still taken from the form: Super2 keeps 1234 and the joint income
        // (column 3) starts with 800.000, though Couple is now false.
        QCOMPARE(R.Super2, 1234.0f);
        QCOMPARE(R.RxIncomeJoint.split(',').first(), QStringLiteral("800.000"));
        QVERIFY(!R.Couple);
        w->btnCancel->click();
        // Cancel shows the stored record again, partner included.
        QVERIFY(!w->pnlPartner->isHidden());
    }

    // Values a control cannot offer (age 45 in 50..80, title "Sir", no fund) and a
    // retired client's salary survive a save without changes.
    void storedValuesTheControlsCannotHoldAreKept()
    {
        pick(QStringLiteral("Mrs Margaret O'Brien"));
        const int k = FindClientIndexByID(w->ActiveClient.tblClientID);
        // The stored record, changed below to values the controls cannot show.
        TClient c = arClientSummaries.at(k).Details;
        c.NRA = 45;
        c.PartnerNRA = 85;
        c.Title = QStringLiteral("Sir");
        c.ClientSuperFund.clear();
        c.MonthsLiquidity = 48;
        c.Salary1 = 51234.56f;
        // Saved through the API directly, bypassing the form, and then the list is reloaded.
        QVERIFY(UpdateClient(c, arClientSummaries.at(k).AdviserToken));
        QVERIFY(LoadClientList());
        RefreshClientGrids();
        // The title is part of the name shown in the grid.
        pick(QStringLiteral("Sir Margaret O'Brien"));
        QCOMPARE(w->spnNRA1->text(), QStringLiteral("45"));
        QCOMPARE(w->cmbTitle1->currentText(), QStringLiteral("Sir"));
        // Compared as a double made from the same float, as the field holds the float's value.
        QCOMPARE(w->txtSalary->Value(), double(51234.56f)); // a retired client's salary is only looked at
        app->Standin().clearLog();
        // A save with no changes sends each stored value as it was, the empty fund field included.
        editAndSave();
        const TLoggedRequest r = lastRequest(QStringLiteral("clients/update_client"));
        QCOMPARE(r.value("NRA"), QStringLiteral("45"));
        QCOMPARE(r.value("PartnerNRA"), QStringLiteral("85"));
        QCOMPARE(r.value("Title"), QStringLiteral("Sir"));
        QVERIFY(r.has("ClientSuperFund"));
        QCOMPARE(r.value("ClientSuperFund"), QString());
        QCOMPARE(r.value("MonthsLiquidity"), QStringLiteral("48"));
        QCOMPARE(r.value("Salary1"), QStringLiteral("51234.56"));

        // The adviser's own change does set them.
        pick(QStringLiteral("Sir Margaret O'Brien"));
        app->Standin().clearLog();
        // Each control is changed as an adviser would change it. The spin box steps from 45 to 50,
        // its lowest value; the title becomes Ms (index 2, with activated sent as a user's choice
        // sends it); the first fund button gives "R"; and the date moves back a day.
        editAndSave([&] {
            w->spnNRA1->stepBy(1);
            w->cmbTitle1->setCurrentIndex(2);
            w->cmbTitle1->activated(2);
            w->rdgrpSuper1->findChild<QAbstractButton *>(QStringLiteral("item1"))->click();
            w->txtDOB1->setDate(w->txtDOB1->date().addDays(-1));
        });
        const TLoggedRequest changed = lastRequest(QStringLiteral("clients/update_client"));
        QCOMPARE(changed.value("NRA"), QStringLiteral("50"));
        QCOMPARE(changed.value("Title"), QStringLiteral("Ms"));
        QCOMPARE(changed.value("ClientSuperFund"), QStringLiteral("R"));
        // After these changes the salary is sent as 0.00.
        QCOMPARE(changed.value("Salary1"), QStringLiteral("0.00"));
        QCOMPARE(w->cmbTitle1->count(), 6);
    }

    void aNameTheStoredFormatCannotHoldIsHeldBack()
    {
        // The message quotes the surname and names the character the stored format cannot hold;
        // nothing is sent, and the form stays in edit mode with the name as typed.
        app->Standin().clearLog();
        createClient(QStringLiteral("Zofia"), QStringLiteral("Łukasiewicz"));
        const QStringList shown = app->TakeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().contains(QStringLiteral("\"Łukasiewicz\"")));
        QVERIFY(shown.first().contains(QStringLiteral("cannot store: Ł.")));
        QVERIFY(app->Standin().requests(QStringLiteral("clients/create_client")).isEmpty());
        QVERIFY(w->btnUpdate->isVisible()); // still editing, nothing lost
        QCOMPARE(w->txtSurname1->text(), QStringLiteral("Łukasiewicz"));
        w->btnCancel->click();
    }

    // Saved twice after a create: the second save and the delete use the entry's own token.
    void aCreatedClientIsSavedAndDeletedWithItsOwnToken()
    {
        app->Standin().clearLog();
        createClient(QStringLiteral("Nova"), QStringLiteral("Created"));
        const TLoggedRequest created = lastRequest(QStringLiteral("clients/create_client"));
        const QString id = created.value("ClientID");
        // The create request is signed with the user's own secret.
        QCOMPARE(created.value("hash"), RequestHash::Client(UserProfile.user_id, id, UserProfile.secret));
        // The editor stays in CREATE mode after the create.
        QCOMPARE(w->CRUD, QStringLiteral("CREATE"));
        QCOMPARE(w->ActiveClient.tblClientID, id);
        QVERIFY(!w->btnUpdate->isVisible());
        QVERIFY(rowOf(QStringLiteral("Mr Nova Created")) > 0);
        const int k = FindClientIndexByID(id);
        const QString token = arClientSummaries.at(k).AdviserToken;
        // The new entry has a token of its own, and the form then uses it.
        QVERIFY(token != UserProfile.secret);
        QCOMPARE(w->ActiveAdviserToken, token);
        // The new record's first year is sent with hours of 100.000.
        QCOMPARE(created.value("TimeWorked1").section(',', 0, 0), QStringLiteral("100.000"));

        editAndSave([&] { typeInto(w->txtCash, QStringLiteral("10")); });
        const TLoggedRequest updated = lastRequest(QStringLiteral("clients/update_client"));
        // The update is signed with the entry's token, not the user's secret.
        QCOMPARE(updated.value("hash"), RequestHash::Client(UserProfile.user_id, id, token));
        QCOMPARE(updated.value("Cash"), QStringLiteral("10.00"));

        // Deleting the current client clears it as current.
        w->btnStartModelling->click();
        QCOMPARE(dmAPI->ClientID, id);
        frmMain->navitmNavClientDetailsClick();
        app->answers = {kYes};
        w->btnDelete->click();
        const TLoggedRequest deleted = lastRequest(QStringLiteral("clients/delete_client"));
        QCOMPARE(deleted.value("hash"), RequestHash::Client(UserProfile.user_id, id, token));
        // An index of -1 and an empty id mean no current client; the header then invites a pick.
        QCOMPARE(dmAPI->ClientIndx, -1);
        QVERIFY(dmAPI->ClientID.isEmpty());
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Click here to select client"));
        QCOMPARE(rowOf(QStringLiteral("Mr Nova Created")), 0);
        // The editor goes back to the select page.
        QCOMPARE(w->pgctrl1->currentIndex(), 0);
    }

    void savingTheCurrentClientMakesTheSavedRecordCurrent()
    {
        pick(QStringLiteral("Mr John Smith"));
        QCOMPARE(dmAPI->ClientName, QStringLiteral("Mr John Smith"));
        const int before = dmAPI->ClientInfo.NRA1;
        // Switches the retirement age between 66 and 65, so the save always changes it, whatever
        // was stored.
        editAndSave([&] { w->spnNRA1->SetValue(before == 66 ? 65 : 66); });
        // The saved value reaches the current client's info, its saved copy, the spin box and the
        // stored summary alike.
        QCOMPARE(dmAPI->ClientInfo.NRA1, before == 66 ? 65 : 66);
        QCOMPARE(dmAPI->SavedClientInfo.NRA1, before == 66 ? 65 : 66);
        QCOMPARE(w->spnNRA1->value(), before == 66 ? 65 : 66);
        QCOMPARE(arClientSummaries.at(dmAPI->ClientIndx).Details.NRA, before == 66 ? 65 : 66);
    }

    void startModellingChecksTheLoad()
    {
        // Each pick makes its record current, so after the second pick the other client is
        // current.
        pick(QStringLiteral("Mr John Smith"));
        const QString current = dmAPI->ClientID;
        pick(QStringLiteral("Mrs Priya Patel"));
        const QString patel = dmAPI->ClientID;
        QVERIFY(current != patel);
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/getsusconsparams"), QStringLiteral("500")));
        // The form points at the first client again, so Start modelling tries to load that client.
        w->ActiveClient.tblClientID = current;
        w->btnStartModelling->click();
        // An empty status clears the failure.
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/getsusconsparams"), QString()));
        QCOMPARE(dmAPI->ClientID, patel); // the previous client stays current
        QVERIFY(w->isVisible());
        pick(QStringLiteral("Mr John Smith"));
        // This time the load succeeds: the client becomes current, the editor closes and the
        // simple menu opens.
        w->btnStartModelling->click();
        QCOMPARE(dmAPI->ClientID, current);
        QVERIFY(!w->isVisible());
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Mr John Smith"));
        // Back to the editor for the tests that follow.
        frmMain->navitmNavClientDetailsClick();
    }

    // The header row shows the details page with what it last held.
    void theHeaderRowShowsTheLastRecord()
    {
        pick(QStringLiteral("Mr John Smith"));
        w->pgctrl1->setCurrentIndex(0);
        // Disabled first, so that the double-click is what enables it again.
        w->btnStartModelling->setEnabled(false);
        // Row 0 is the header row.
        w->strgrdClientsDblClickCell(0);
        QCOMPARE(w->pgctrl1->currentWidget(), w->tabMember);
        QCOMPARE(w->txtSurname1->text(), QStringLiteral("Smith"));
        QVERIFY(w->btnStartModelling->isEnabled());
    }

    // A restricted user with no clients creates the first one, edits it, and
    // the stand-in refuses a change of personal details that the program would not allow.
    void aRestrictedUserCreatesButCannotChangePersonalDetails()
    {
        // A restricted user in the demo domain, who has no clients.
        signIn(domainUser(QStringLiteral("restricted")));
        QCOMPARE(UserProfile.role_name, QStringLiteral("RESTRICTED"));
        QVERIFY(arClientSummaries.isEmpty());
        w->strgrdClients->cellDoubleClicked(0, 0); // the empty row picks nothing
        QVERIFY(app->TakeMessages().isEmpty());
        // A restricted user may create a record.
        createClient(QStringLiteral("Ruth"), QStringLiteral("First"));
        QCOMPARE(arClientSummaries.size(), 1);
        pick(QStringLiteral("Mr Ruth First"));
        app->Standin().clearLog();
        editAndSave([&] {
            // While editing, the surname is disabled but cash is not.
            QVERIFY(!w->txtSurname1->isEnabled());
            typeInto(w->txtCash, QStringLiteral("2500"));
        });
        QCOMPARE(lastRequest(QStringLiteral("clients/update_client")).status, 200);

        // Around the program: the stand-in refuses a changed name or date of birth.
        const int k = FindClientIndexByID(w->ActiveClient.tblClientID);
        for (const auto &change : std::initializer_list<std::function<void(TClient &)>>{
                 [](TClient &c) { c.Surname = QStringLiteral("Changed"); },
                 [](TClient &c) { c.DOB = c.DOB.addDays(1); }}) {
            TClient c = arClientSummaries.at(k).Details;
            change(c);
            UpdateClient(c, arClientSummaries.at(k).AdviserToken);
            QCOMPARE(lastRequest(QStringLiteral("clients/update_client")).status, 403);
        }
        // After the reload, the stored surname is unchanged.
        QVERIFY(LoadClientList());
        QCOMPARE(arClientSummaries.first().Surname, QStringLiteral("First"));
        // Back to the demo adviser for the tests that follow.
        signIn(app->Standin().options().demoEmail);
    }

    // A search typed by one adviser is not the next one's: after another
    // sign-in the editor opens on an empty search over the whole new list,
    // and a search typed then looks through that list.
    void theNextAdviserFindsNoSearch_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsNoSearch()
    {
        QFETCH(QString, clientList);
        // Signs in again; the guard signs in once more when the test ends, whether it passes or
        // fails.
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        frmMain->btnAdvanced->click();
        frmMain->navitmNavClientDetails->click();
        QVERIFY(w->isVisible());
        w->txtSearch->clear();
        w->txtSearch->setFocus();
        // Typing narrows the grid to one row.
        QTest::keyClicks(w->txtSearch, QStringLiteral("smi"));
        QCOMPARE(w->strgrdClients->rowCount(), 1);
        QCOMPARE(w->strgrdClients->item(0, 0)->text(), QStringLiteral("Mr John Smith"));

        frmMain->navitmNavLogIn->click();
        // Signs in as another adviser while the list call behaves as clientList says. With
        // clientList empty, the list loads and shows that adviser's one client; otherwise the grid
        // shows one empty row.
        STEP(app->LogInWhileClientListFails(domainUser(QStringLiteral("other")), clientList));
        app->TakeMessages();

        frmMain->btnClient->click();
        QVERIFY(w->isVisible());
        // The new sign-in cleared the search.
        QCOMPARE(w->txtSearch->text(), QString());
        QStringList shown;
        for (int r = 0; r < w->strgrdClients->rowCount(); ++r)
            shown << w->strgrdClients->item(r, 0)->text();
        // The other adviser's one client, or the empty row of an empty list.
        QCOMPARE(shown, clientList.isEmpty() ? QStringList{QStringLiteral("Mr Peter Hart")} : QStringList{QString()});
        // Only a loaded list has something to search.
        if (!clientList.isEmpty())
            return;
        // Nothing in the other adviser's list matches, so the grid shows its empty row; clearing
        // the search shows the client again.
        QTest::keyClicks(w->txtSearch, QStringLiteral("smi"));
        QCOMPARE(w->strgrdClients->item(0, 0)->text(), QString());
        w->txtSearch->clear();
        QCOMPARE(w->strgrdClients->item(0, 0)->text(), QStringLiteral("Mr Peter Hart"));
    }
};

QTEST_MAIN(TestClientDetails)
#include "test_clientdetails.moc"
