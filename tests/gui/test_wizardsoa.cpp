// The statement-of-advice wizard's walk against the stand-in: opening with no
// clients, the client page (search, rows, the header row, a failed load), the
// adviser's details as the settings page stands; the pages of each report kind
// with every client field filled, a section entered again, no spending goal by
// both ways in, a failed preparation, and the next adviser's fresh start.
#include "CalcServer.h"
#include "ClientFields.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormRTF.h"
#include "FormSettings.h"
#include "FormWizardSoA.h"
#include "RichTextOps.h"
#include "SoaFixture.h"
#include "TemplateSet.h"
#include "TestSteps.h"
#include "UiWidgets.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>

namespace {

// Reads whether one standard button of the shared SoA wizard is enabled; tests use it to check the
// Next/Back/Finish state of each page.
bool enabled(TWizardButton b) { return W()->wzdSoA->Button(b)->isEnabled(); }

} // namespace

// Every test drives the one wizard window from W() together with the shared app and dmAPI objects.
// So each test first puts the wizard where it needs it, and several put back what they change,
// such as the client list or the spending goal.
class TestWizardSoA : public TSoaTest {
    Q_OBJECT

private Q_SLOTS:
    // First: the buttons of a wizard never used.
    void firstOpeningWaitsForAClient()
    {
        // Clearing the current client gives the unused state: on the client page nothing can
        // advance, Cancel is hidden, and the report type starts at index 2.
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
        // The final report frame is docked in the main window first. After the refused open it
        // must be back in pnlFinalSoA, so the frame is reclaimed even when the wizard never opens.
        frmMain->DockPage(W()->frmRTF_Final); // as the main window's report does
        // The client list is emptied only around exec and then restored, so later tests still see
        // it.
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
        // Choosing a client also enables Back and Finish on the report type page.
        QVERIFY(enabled(TWizardButton::Back) && enabled(TWizardButton::Finish));
    }

    void headerRowMovesOnWithTheCurrentClient()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        W()->wzdSoA->SetActivePage(W()->pgClient);
        // The log is cleared first, so the empty result below counts only requests made by this
        // click: with a client already current, the header row moves on without reading the client
        // again.
        app->Standin().clearLog();
        W()->strgrdClientsClickCell(0);
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QCOMPARE(dmAPI->ClientName, QStringLiteral("Mr John Smith"));
        QVERIFY(app->Standin().requests(QStringLiteral("clients/read_client")).isEmpty());
    }

    void aRowWithoutAClientOrAFailedLoadStays_data()
    {
        // One row searches for a name that matches nothing; the other makes the client's load fail
        // on the server side.
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("no match: an empty row") << "zzz-no-such-client" << false;
        QTest::newRow("the client does not load") << "nguyen" << true;
    }
    void aRowWithoutAClientOrAFailedLoadStays()
    {
        QFETCH(QString, search);
        QFETCH(bool, serverFails);
        // Either way, exactly one message is expected, the wizard stays on the client page, and
        // the earlier current client is kept. Only the no-match row fixes the message text.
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
        // The match ignores case and may start mid-name: "ohn sm" leaves only "Mr John Smith".
        // Clearing the box brings back one row per client summary.
        W()->txtSearch->setText(QStringLiteral("ohn sm"));
        QCOMPARE(W()->strgrdClients->rowCount(), 1);
        QCOMPARE(W()->strgrdClients->item(0, 0)->text(), QStringLiteral("Mr John Smith"));
        W()->txtSearch->clear();
        QCOMPARE(W()->strgrdClients->rowCount(), int(arClientSummaries.size()));
    }

    void adviserDetailsAsTheSettingsPageStands()
    {
        WithContent(frmSettings); // the page builds its fields when first shown
        // AdviserDetails reads the settings fields as they stand, unsaved edits included. The
        // typed name comes back, and the cleared phone gives an empty contact number.
        frmSettings->txtAdviserName->setText(QStringLiteral("Unsaved Name"));
        frmSettings->txtAdviserPhone->clear();
        const TAdviserDetails a = TfrmWizardSoA::AdviserDetails();
        QCOMPARE(a.Name, QStringLiteral("Unsaved Name"));
        QCOMPARE(a.ContactNumber, QString());
    }
    void eachReportKindWalksItsPagesAndFillsEveryField_data()
    {
        // Each row gives the report kind, the client, and the page names expected after each Next
        // click. Sustainable consumption adds pgSusCons, and what-if adds pgSusCons and pgWhatIf,
        // before pgRisks and pgFinalSoA.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("pages");
        const QStringList common = {"pgTitlePage", "pgScope", "pgDetails", "pgLifeExpectancy"};
        QTest::newRow("life expectancy, single") << int(rLifeExp) << "Mr John Smith"
                                                 << common + QStringList{"pgRisks", "pgFinalSoA"};
        QTest::newRow("sustainable consumption, couple")
            << int(rSustainableConsumption) << "Mrs Priya Patel" << common + QStringList{"pgSusCons", "pgRisks", "pgFinalSoA"};
        QTest::newRow("what if, couple") << int(rWhatIf) << "Mrs Priya Patel"
                                         << common + QStringList{"pgSusCons", "pgWhatIf", "pgRisks", "pgFinalSoA"};
    }
    void eachReportKindWalksItsPagesAndFillsEveryField()
    {
        QFETCH(int, kind);
        QFETCH(QString, client);
        QFETCH(QStringList, pages);
        WithContent(frmSettings)->txtAdviserName->setText(QStringLiteral("Alex Adviser"));
        openOnClientPage();
        pick(client);
        // A nonzero spending goal is needed, because a what-if run stops without one, as
        // noSpendingGoalNoWhatIfReport shows.
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, kind);
        QStringList walked;
        // The walk stops at pgFinalSoA or after twelve clicks, so a wizard that never gets there
        // fails the comparison instead of looping.
        for (int i = 0; i < 12 && W()->wzdSoA->ActivePage() != W()->pgFinalSoA; ++i) {
            W()->wzdSoA->Button(TWizardButton::Next)->click();
            walked << W()->wzdSoA->ActivePage()->objectName();
        }
        QCOMPARE(walked, pages);
        // Every client and adviser field is filled in every section.
        const TFieldValues fields = ClientDetailsFields(TfrmWizardSoA::ClientFieldSource(), QLocale());
        for (TfrmRTF *section : W()->arFrmRTF) {
            const QString text = section->Editor()->Body()->toPlainText();
            for (const auto &f : fields)
                QVERIFY2(!text.contains(f.first, Qt::CaseInsensitive), qPrintable(f.first + " in " + text.left(80)));
            QVERIFY(!text.contains(QStringLiteral("VERSION 0.1 alpha")));
        }
        // Sections are taken by index: 0 is the title page and 2 the client details. Index 4 must
        // be empty only for life expectancy, and index 5 empty unless the report is what-if.
        const QString details = W()->arFrmRTF.at(2)->Editor()->Body()->toPlainText();
        QVERIFY(details.contains(arClientSummaries.at(dmAPI->ClientIndx).Details.Name));
        const QString title = W()->arFrmRTF.at(0)->Editor()->Body()->toPlainText();
        QVERIFY(title.contains(Templates::ReportTitle(TReports(kind))));
        // A couple's title page names both partners.
        const TClient &c = arClientSummaries.at(dmAPI->ClientIndx).Details;
        // For a single client only "Prepared for" with title, name and surname must appear. For a
        // couple, the partner's " and ..." clause follows it.
        const QString preparedFor = QStringLiteral("Prepared for %1 %2 %3").arg(c.Title, c.Name, c.Surname)
            + (dmAPI->bolCouple ? QStringLiteral(" and %1 %2 %3").arg(c.PartnerTitle, c.PartnerName, c.PartnerSurname) : QString());
        QVERIFY2(title.contains(preparedFor), qPrintable(title.left(200)));
        QCOMPARE(W()->arFrmRTF.at(4)->Editor()->Body()->isEmpty(), kind == rLifeExp);
        QCOMPARE(W()->arFrmRTF.at(5)->Editor()->Body()->isEmpty(), kind != rWhatIf);
    }

    // A filled field takes the format of its own placeholder, not of the text
    // around it: the details' net wealth is bold as its placeholder, the rent
    // in the plain sentence plain.
    void aFilledFieldKeepsItsPlaceholdersFormat()
    {
        prepare(QStringLiteral("Mrs Priya Patel"), rSustainableConsumption);
        const TClient &c = arClientSummaries.at(dmAPI->ClientIndx).Details;
        // Net wealth adds cash, shares, home, other assets, both super balances and investment
        // properties, then subtracts card, mortgage, property and margin debts. The result is
        // written with no decimals in the display locale and must occur exactly once.
        const double netWealth = double(c.Cash) + c.Shares + c.Home + c.NonFinAssets + c.Super1 + c.InvProperties
            - c.CreditCard - c.Mortgage - c.InvPropDebt - c.MarginAcc + c.Super2;
        QTextDocument *details = W()->arFrmRTF.at(2)->Editor()->Body();
        // The hits of `before` followed by `text`, and the format of the text's first character.
        const auto formatOf = [details](const QString &before, const QString &text) {
            const QList<TDocRange> hits = RichText::FindAll(details, before + text);
            QTextCursor at(details);
            if (!hits.isEmpty())
                at.setPosition(hits.first().Start + int(before.size()) + 1);
            return std::make_pair(int(hits.size()), at.charFormat());
        };
        const QLocale l = DisplayLocale();
        const auto [wealthHits, wealth] = formatOf(QString(), l.toString(netWealth, 'f', 0));
        QCOMPARE(wealthHits, 1);
        QCOMPARE(wealth.fontWeight(), int(QFont::Bold));
        // The preceding "rent of $" pins which occurrence is meant: the one in the plain sentence.
        const auto [rentHits, rent] = formatOf(QStringLiteral("rent of $"), l.toString(double(c.RentIncome), 'f', 0));
        QCOMPARE(rentHits, 1);
        QVERIFY(rent.fontWeight() < QFont::Bold);
    }

    void backThenNextStartsTheSectionAgain()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, rSustainableConsumption);
        // QVERIFY ends the test if pgSusCons is never reached.
        QVERIFY(nextUntil(W()->pgSusCons));
        QTextDocument *body = W()->arFrmRTF.at(4)->Editor()->Body();
        const QString first = body->toPlainText();
        QTextCursor(body).insertText(QStringLiteral("A stray edit "));
        W()->wzdSoA->Button(TWizardButton::Back)->click();
        // Going Back from this page clears bolUpdateRTFControl, and the next Next rebuilds section
        // 4. So the stray edit is gone and the text equals the first build.
        QVERIFY(!W()->bolUpdateRTFControl);
        W()->wzdSoA->Button(TWizardButton::Next)->click();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgSusCons);
        QCOMPARE(W()->arFrmRTF.at(4)->Editor()->Body()->toPlainText(), first);
    }

    void noSpendingGoalNoWhatIfReport()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        const float goal = dmAPI->SCUP.DesiredConsumption;
        dmAPI->SCUP.DesiredConsumption = 0;
        SetRadioGroupIndex(W()->rdgrpReportType, rWhatIf);
        bool noticeBehind = false;
        // The handler notes whether the busy notice is visible as each message appears. It is
        // removed right after the click, so no later message touches this test's locals.
        app->onMessage = [&](const QString &) { noticeBehind = noticeBehind || frmModal->isVisible(); };
        W()->wzdSoA->Button(TWizardButton::Next)->click();
        app->onMessage = nullptr;
        QVERIFY(!noticeBehind); // the busy notice is not behind the message
        QVERIFY(!frmModal->isVisible());
        const QString message = QStringLiteral("In order to generate this report we need to know how much your client "
                                               "wishes to spend each year.\nPlease specify this amount before running this wizard.");
        QCOMPARE(app->TakeMessages(), QStringList{message});
        // The refusal leaves the wizard not visible and on the report type page.
        QVERIFY(!W()->isVisible());
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        // The main window's way in builds nothing either.
        QVERIFY(!W()->BuildWhatIfReport());
        QCOMPARE(app->TakeMessages(), QStringList{message});
        // Restores the goal saved at the start for later tests.
        dmAPI->SCUP.DesiredConsumption = goal;
    }

    void aFailedPreparationIsTriedThriceAndStays()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        SetRadioGroupIndex(W()->rdgrpReportType, rLifeExp);
        // An empty template folder makes every preparation attempt fail.
        QTemporaryDir empty;
        {
            // shipped lives only for the inner block, which holds just the folder switch and the
            // click, so whatever it does at its end happens before the messages are checked.
            const auto shipped = shippedTemplatesAtScopeEnd();
            Templates::SetFolder(empty.path());
            W()->wzdSoA->Button(TWizardButton::Next)->click();
        }
        const QStringList m = app->TakeMessages();
        // Six messages trace three attempts: a template load error and then the first retry
        // notice, a second error and the second retry notice, a third error and then the final
        // apology. The wizard stays visible on the report type page.
        QCOMPARE(m.size(), 6);
        for (int i : {0, 2, 4})
            QVERIFY2(m.at(i).startsWith(QStringLiteral("Error loading encrypted templates ")), qPrintable(m.at(i)));
        QCOMPARE(m.at(1), QStringLiteral("Error building report, re-attempting...."));
        QCOMPARE(m.at(3), QStringLiteral("Error building report, attemp #2...."));
        QCOMPARE(m.at(5), QStringLiteral("We're sorry - we were unable to proceed. Please log in again, and try again"));
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QVERIFY(W()->isVisible());
    }

    // The wizard reopens where it was closed, but not for the next adviser to
    // sign in: they find it on the client page as a fresh start shows it, with
    // nothing of the last adviser's client in its sections.
    void theNextAdviserFindsTheWizardFresh_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsTheWizardFresh()
    {
        // Each data row gives a different clientList for the failing client list at the second
        // sign-in.
        QFETCH(QString, clientList);
        app->LogIn();
        // The guard signs in again when the test ends, including after a failed check returns
        // early.
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        openOnClientPage();
        W()->txtSearch->setText(QStringLiteral("pat"));
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, rSustainableConsumption);
        QVERIFY(nextUntil(W()->pgSusCons));
        const QString surname = arClientSummaries.at(dmAPI->ClientIndx).Details.Surname;
        // Section 2 and the charts must hold this client's figures before the switch. This proves
        // that their emptiness afterwards comes from the new sign-in and not from never being
        // filled.
        QVERIFY(sectionText(2).contains(surname));
        QVERIFY(chartsHoldFigures());
        W()->hide();
        // Messages from the first session are drained, and those of the second sign-in below too,
        // so that neither is left for later tests.
        app->TakeMessages();

        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        app->TakeMessages();

        W()->show();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QVERIFY(!enabled(TWizardButton::Next) && !enabled(TWizardButton::Back) && !enabled(TWizardButton::Finish));
        QCOMPARE(W()->txtSearch->text(), QString());
        // After reopening, the wizard must look as it did at first opening: client page, all three
        // buttons off, an empty search and report type index 2.
        QCOMPARE(RadioGroupIndex(W()->rdgrpReportType), 2);
        for (int i = 0; i < W()->arFrmRTF.size(); ++i)
            QVERIFY2(sectionText(i).trimmed().isEmpty(), qPrintable(sectionText(i).left(80)));
        QVERIFY(!chartsHoldFigures());
    }
};

// QTEST_MAIN supplies main for these tests.
QTEST_MAIN(TestWizardSoA)
#include "test_wizardsoa.moc"
