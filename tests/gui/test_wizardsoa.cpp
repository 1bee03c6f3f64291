// The statement-of-advice wizard against the stand-in: opening with no
// clients, the client page (search, rows, the header row, a failed load), the
// adviser's details as the settings page stands.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormSettings.h"
#include "FormWizardSoA.h"
#include "UiClientGrids.h"

#include <QPushButton>
#include <QTest>

namespace {

TfrmWizardSoA *W() { return frmWizardSoA; }

int rowOf(const QString &name)
{
    QTableWidget *grid = W()->strgrdClients;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r + 1;
    return -1;
}

bool enabled(TWizardButton b) { return W()->wzdSoA->Button(b)->isEnabled(); }

} // namespace

class TestWizardSoA : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> app;

    void openOnClientPage()
    {
        W()->show();
        W()->wzdSoA->SetActivePage(W()->pgClient);
        W()->txtSearch->clear();
    }
    void pick(const QString &name)
    {
        QVERIFY(rowOf(name) > 0);
        W()->strgrdClientsClickCell(rowOf(name));
        QCOMPARE(dmAPI->ClientName, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartStandin());
        app->LogIn();
        QTRY_VERIFY(!arClientSummaries.isEmpty());
        app->TakeMessages();
    }
    void cleanupTestCase() { app.reset(); }
    void cleanup()
    {
        W()->hide();
        app->TakeMessages();
    }

    // First: the buttons of a wizard never used.
    void firstOpeningWaitsForAClient()
    {
        dmAPI->ClearCurrentClient();
        W()->show();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QCOMPARE(W()->windowTitle(), QStringLiteral("Generate a Statement of Advice"));
        QCOMPARE(W()->wzdSoA->Button(TWizardButton::Finish)->text(), QStringLiteral("Create &PDF"));
        QVERIFY(W()->wzdSoA->Button(TWizardButton::Cancel)->isHidden());
        QVERIFY(!enabled(TWizardButton::Next) && !enabled(TWizardButton::Back) && !enabled(TWizardButton::Finish));
        QCOMPARE(RadioGroupIndex(W()->rdgrpReportType), 2);
        // The header row without a current client: nothing is read, nothing moves.
        W()->strgrdClientsClickCell(0);
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QVERIFY(!enabled(TWizardButton::Next));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    void anEmptyClientListClosesBeforeTheWizardOpens()
    {
        frmMain->DockPage(W()->frmRTF_Final); // as the main window's report does
        const QList<TClientSummary> saved = arClientSummaries;
        arClientSummaries.clear();
        const int result = W()->exec();
        arClientSummaries = saved;
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!W()->isVisible());
        QCOMPARE(app->TakeMessages(),
                 QStringList{QStringLiteral("Please load clients in the database before running this calculation")});
        QCOMPARE(W()->frmRTF_Final->parentWidget(), W()->pnlFinalSoA); // taken back all the same
    }

    void pickingAClientMakesItCurrentAndMovesOn()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QVERIFY(W()->bolUpdateRTFControl);
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Mrs Priya Patel"));
        QVERIFY(enabled(TWizardButton::Back) && enabled(TWizardButton::Finish));
    }

    void headerRowMovesOnWithTheCurrentClient()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        W()->wzdSoA->SetActivePage(W()->pgClient);
        app->Standin().clearLog();
        W()->strgrdClientsClickCell(0);
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QCOMPARE(dmAPI->ClientName, QStringLiteral("Mr John Smith"));
        QVERIFY(app->Standin().requests(QStringLiteral("clients/read_client")).isEmpty());
    }

    void aRowWithoutAClientOrAFailedLoadStays_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("no match: an empty row") << "zzz-no-such-client" << false;
        QTest::newRow("the client does not load") << "nguyen" << true;
    }
    void aRowWithoutAClientOrAFailedLoadStays()
    {
        QFETCH(QString, search);
        QFETCH(bool, serverFails);
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        W()->wzdSoA->SetActivePage(W()->pgClient);
        W()->txtSearch->setText(search);
        QVERIFY(W()->strgrdClients->rowCount() >= 1);
        const QStringList failing = {QStringLiteral("clients/read_client"), QStringLiteral("projection/getsusconsparams")};
        for (const QString &r : failing)
            QVERIFY(app->Standin().setFailure(r, serverFails ? QStringLiteral("500") : QString()));
        W()->strgrdClientsClickCell(1);
        for (const QString &r : failing)
            QVERIFY(app->Standin().setFailure(r, QString()));
        const QStringList m = app->TakeMessages();
        QCOMPARE(m.size(), 1);
        if (!serverFails)
            QCOMPARE(m.first(), QStringLiteral("Unable to load client details, please log in again and retry"));
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QCOMPARE(dmAPI->ClientName, QStringLiteral("Mr John Smith"));
    }

    void searchIgnoresCaseAnywhereInTheName()
    {
        openOnClientPage();
        W()->txtSearch->setText(QStringLiteral("ohn sm"));
        QCOMPARE(W()->strgrdClients->rowCount(), 1);
        QCOMPARE(W()->strgrdClients->item(0, 0)->text(), QStringLiteral("Mr John Smith"));
        W()->txtSearch->clear();
        QCOMPARE(W()->strgrdClients->rowCount(), int(arClientSummaries.size()));
    }

    void adviserDetailsAsTheSettingsPageStands()
    {
        frmSettings->txtAdviserName->setText(QStringLiteral("Unsaved Name"));
        frmSettings->txtAdviserPhone->clear();
        const TAdviserDetails a = TfrmWizardSoA::AdviserDetails();
        QCOMPARE(a.Name, QStringLiteral("Unsaved Name"));
        QCOMPARE(a.ContactNumber, QString());
    }
};

QTEST_MAIN(TestWizardSoA)
#include "test_wizardsoa.moc"
