// The consumption dialog and the main window's link to it: the yearly goal
// from the frequency and the amount, a save sent, failed or refused, the
// default amount and the saved goal, and the next adviser finding it fresh.
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormSetConsumption.h"
#include "ResultsFixture.h"
#include "TestSteps.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"

#include <QScopeGuard>
#include <QTest>

class TestConsumptionDialog : public TResultsTest {
    Q_OBJECT

private Q_SLOTS:
    // Frequency indices 0–3 are yearly, monthly, fortnightly and weekly, i.e. 1, 12, 26 and 52
    // payments a year. For example, 4000 a month × 12 = 48000, and 2000 a fortnight × 26 = 52000.
    void theYearlyAmountIsTheFrequencyTimesTheAmount_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<float>("yearly");
        QTest::newRow("per annum") << 0 << 50000.0 << 50000.0f;
        QTest::newRow("per month") << 1 << 4000.0 << 48000.0f;
        QTest::newRow("per fortnight") << 2 << 2000.0 << 52000.0f;
        QTest::newRow("per week") << 3 << 1000.0 << 52000.0f;
    }
    void theYearlyAmountIsTheFrequencyTimesTheAmount()
    {
        QFETCH(int, frequency);
        QFETCH(double, amount);
        QFETCH(float, yearly);
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(frequency);
        frmSetConsumption->txtConsumption->setValue(amount);
        frmSetConsumption->btnReturn->click();
        QVERIFY(!frmSetConsumption->isVisible());
        QCOMPARE(frmMain->ConsumptionPA, yearly);
        QCOMPARE(frmMain->lblConsumption->text(),
                 QStringLiteral("Test impact of client spending: ") + CurrencyText(yearly, 0) + QStringLiteral(" p.a."));
        // Efficacy is enabled here because the fixture has a current client; the no-client test
        // shows it staying disabled.
        QVERIFY(frmMain->btnEfficacy->isEnabled());
    }

    void theASFAStandardIsAYearlyAmount()
    {
        frmSetConsumption->show();
        // The weekly frequency is set first to show that the standard overrides it.
        frmSetConsumption->cmbFrequency->setCurrentIndex(3);
        frmSetConsumption->rdoSpending3->click();
        QCOMPARE(frmSetConsumption->rdoSpending3->text(), QStringLiteral("ASFA Comfortable - Couple"));
        frmSetConsumption->btnUpdateSpending->click();
        // Updating from the ASFA standard puts in 60843 and switches the frequency to per annum,
        // so Return applies 60843 as it is, not ×52.
        QCOMPARE(frmSetConsumption->txtConsumption->Value(), 60843.0);
        QCOMPARE(frmSetConsumption->cmbFrequency->currentText(), QStringLiteral("per annum"));
        frmSetConsumption->btnReturn->click();
        QCOMPARE(frmMain->ConsumptionPA, 60843.0f);
    }

    void saveSendsTheYearlyGoalAndShowsTheReply()
    {
        app->Standin().clearLog();
        frmSetConsumption->show();
        QVERIFY(frmSetConsumption->btnSave->isEnabled());
        frmSetConsumption->cmbFrequency->setCurrentIndex(1);
        frmSetConsumption->txtConsumption->setValue(4000);
        // 4000 a month is sent as a yearly goal of "48000" for clientA.
        frmSetConsumption->btnSave->click();
        QVERIFY(!frmSetConsumption->isVisible());
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("projection/updatesusconsparams"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].value(QStringLiteral("DesiredConsumption")), QStringLiteral("48000"));
        QCOMPARE(sent[0].value(QStringLiteral("ClientID")), clientA);
        QCOMPARE(app->TakeMessages(), QStringList({QStringLiteral("Client parameters updated")}));
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 48000.0f);
        QCOMPARE(frmMain->ConsumptionPA, 48000.0f);
        // The goal is the client's: loading the client again reads it back.
        dmAPI->ClearCurrentClient();
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        QCOMPARE(frmMain->ConsumptionPA, 48000.0f);
    }

    void aSaveThatFailsAppliesNothing()
    {
        frmMain->ConsumptionPA = 30000;
        dmAPI->SCUP.DesiredConsumption = 30000;
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        frmSetConsumption->txtConsumption->setValue(99000);
        const QString saved = dmAPI->client1.BaseURL;
        // The save is sent to a loopback address on port 1, an address meant to make the request
        // fail.
        dmAPI->client1.BaseURL = QStringLiteral("http://127.0.0.1:1/");
        frmSetConsumption->btnSave->click();
        // The URL is put back before any check, so a failed check cannot leave it pointing there.
        dmAPI->client1.BaseURL = saved;
        // A failed save keeps the dialog open and changes neither the current goal nor the main
        // window's amount. One message reports the failure.
        QVERIFY(frmSetConsumption->isVisible());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 30000.0f);
        QCOMPARE(frmMain->ConsumptionPA, 30000.0f);
        QCOMPARE(app->TakeMessages().size(), 1);
        frmSetConsumption->hide();
    }

    void aSaveTheServerRefusesAppliesNothingAndSaysSo()
    {
        frmMain->ConsumptionPA = 30000;
        dmAPI->SCUP.DesiredConsumption = 30000;
        // SavedSCUP is recorded to show that a refused save leaves the saved goal alone too.
        const float saved = dmAPI->SavedSCUP.DesiredConsumption;
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        frmSetConsumption->txtConsumption->setValue(99000);
        app->TakeMessages();
        app->Standin().setFailure(QStringLiteral("projection/updatesusconsparams"), QStringLiteral("500"));
        frmSetConsumption->btnSave->click();
        // The forced failure is lifted before any check, as the URL is in the test above.
        app->Standin().setFailure(QStringLiteral("projection/updatesusconsparams"), QString());
        QVERIFY(frmSetConsumption->isVisible());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 30000.0f);
        QCOMPARE(dmAPI->SavedSCUP.DesiredConsumption, saved);
        QCOMPARE(frmMain->ConsumptionPA, 30000.0f);
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QStringLiteral("The consumption goal was not saved.")));
        frmSetConsumption->hide();
    }

    void withoutAClientSaveIsOffAndReturnStillApplies()
    {
        dmAPI->ClearCurrentClient();
        frmSetConsumption->show();
        // With no current client, Save is disabled, but Return still applies 1000 a week × 52 =
        // 52000. Efficacy stays disabled.
        QVERIFY(!frmSetConsumption->btnSave->isEnabled());
        frmSetConsumption->cmbFrequency->setCurrentIndex(3);
        frmSetConsumption->txtConsumption->setValue(1000);
        frmSetConsumption->btnReturn->click();
        QCOMPARE(frmMain->ConsumptionPA, 52000.0f);
        QVERIFY(!frmMain->btnEfficacy->isEnabled());
    }

    void theConsumptionLinkOpensTheDialogPrefilledPerYear()
    {
        frmMain->ConsumptionPA = 85000;
        // Set to weekly and to another ASFA choice so the test shows that opening the dialog
        // replaces both.
        frmSetConsumption->cmbFrequency->setCurrentIndex(3); // left from before
        frmSetConsumption->rdoSpending2->setChecked(true);
        QString amount, frequency;
        int asfa = -2;
        QPoint offset;
        bool modal = false;
        // The answer reads the dialog as it opens and then presses Return, so the main window's
        // amount should stay at 85000.
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            amount = frmSetConsumption->txtConsumption->text();
            frequency = frmSetConsumption->cmbFrequency->currentText();
            asfa = frmSetConsumption->SpendingIndex();
            offset = frmSetConsumption->pos() - frmMain->frameGeometry().topLeft();
            modal = frmSetConsumption->isModal();
            frmSetConsumption->btnReturn->click();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        // The main window's 85000 a year is put in as "$85,000" per annum; the weekly choice and
        // the second ASFA choice are replaced, and SpendingIndex reads 0.
        QCOMPARE(amount, QStringLiteral("$85,000"));
        QCOMPARE(frequency, QStringLiteral("per annum"));
        QCOMPARE(asfa, 0);
        // The dialog opens 200 pixels right of and 100 below the top-left of the main window's
        // frame.
        QCOMPARE(offset, QPoint(200, 100));
        QVERIFY(modal);
        QCOMPARE(frmMain->ConsumptionPA, 85000.0f);
    }

    // A client without a saved goal is shown the default amount marked as the
    // calculation wizard marks it. An amount of the adviser's own, the same
    // figure per month, the default for a client with a goal, or no client at
    // all is no default shown for want of a goal.
    void theDefaultAmountSaysItIsOne_data()
    {
        QTest::addColumn<QString>("client"); // "without" a saved goal, "with" one, or "none" current
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("typed"); // over the amount once the dialog is up; "" types nothing
        QTest::addColumn<bool>("marked");
        QTest::newRow("no goal: the default") << "without" << 0 << QString() << true;
        QTest::newRow("no goal: an amount typed over it") << "without" << 0 << QStringLiteral("45000") << false;
        QTest::newRow("no goal: the default typed back") << "without" << 0 << QStringLiteral("50000") << true;
        QTest::newRow("no goal: a text that is no amount") << "without" << 0 << QStringLiteral("50000x") << false;
        QTest::newRow("no goal: the figure per month") << "without" << 1 << QString() << false;
        QTest::newRow("a saved goal, the default typed") << "with" << 0 << QStringLiteral("50000") << false;
        QTest::newRow("no client") << "none" << 0 << QString() << false;
    }
    void theDefaultAmountSaysItIsOne()
    {
        QFETCH(QString, client);
        QFETCH(int, frequency);
        QFETCH(QString, typed);
        QFETCH(bool, marked);
        QString without, with;
        // Each client ends in with or without according to its saved goal, the last one of each
        // kind winning. The test needs at least one of each in the demo list.
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            TSusConsClientUpdateParams saved;
            QVERIFY(dmAPI->GetSusConParameters(e.ID, saved));
            (saved.DesiredConsumption > 0 ? with : without) = e.ID;
        }
        QVERIFY(!without.isEmpty() && !with.isEmpty());
        if (client == QLatin1String("none"))
            dmAPI->ClearCurrentClient();
        else
            QVERIFY(dmAPI->LoadClientInfo(client == QLatin1String("with") ? with : without));
        // As a fresh dialog shows it; a goal above 15,000 would be put in its place.
        WithContent(frmSetConsumption)->txtConsumption->setValue(50000);
        frmSetConsumption->cmbFrequency->setCurrentIndex(frequency);
        frmMain->ConsumptionPA = 0;

        bool shown = false;
        QString note;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            TNumberEdit *amount = frmSetConsumption->txtConsumption;
            if (!typed.isEmpty()) {
                // The whole amount is selected first, so the typed text replaces it instead of
                // adding to it.
                amount->setFocus();
                amount->selectAll();
                QTest::keyClicks(amount, typed);
            }
            shown = frmSetConsumption->lblConsumeDefault->isVisible();
            note = frmSetConsumption->lblConsumeDefault->text();
            // reject closes the dialog without applying anything, so each data row starts from the
            // same state.
            frmSetConsumption->reject();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        QCOMPARE(shown, marked);
        if (marked)
            QCOMPARE(note, QStringLiteral("No consumption goal is saved for this client: the default of $50,000 a year is shown."));
        app->TakeMessages();
    }

    // Once saved, the amount is the client's goal, no longer a default.
    void aSavedDefaultIsTheGoal()
    {
        QString without;
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            TSusConsClientUpdateParams saved;
            QVERIFY(dmAPI->GetSusConParameters(e.ID, saved));
            // Finds a client with no saved goal; the test cannot proceed without one.
            if (!(saved.DesiredConsumption > 0))
                without = e.ID;
        }
        QVERIFY(dmAPI->LoadClientInfo(without));
        const TSusConsClientUpdateParams kept = dmAPI->SCUP;
        // At exit, saves the client's earlier parameters back, so later tests still find this
        // client without a goal.
        const auto restore = qScopeGuard([&] { QVERIFY(dmAPI->SaveSusConParameters(without, kept).Saved); });
        WithContent(frmSetConsumption)->txtConsumption->setValue(50000);
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        frmSetConsumption->show();
        // The default is marked before the save and not marked after it, which shows the saved
        // amount is now treated as the client's goal.
        QVERIFY(frmSetConsumption->lblConsumeDefault->isVisible());
        frmSetConsumption->btnSave->click();
        QVERIFY(!frmSetConsumption->isVisible());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 50000.0f);
        frmSetConsumption->show();
        QVERIFY(!frmSetConsumption->lblConsumeDefault->isVisible());
        frmSetConsumption->hide();
        app->TakeMessages();
    }

    // The dialog keeps its amount between showings, but not from one adviser
    // to the next: after another sign-in it opens as a fresh start shows it.
    void theNextAdviserFindsTheDialogFresh_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsTheDialogFresh()
    {
        QFETCH(QString, clientList);
        app->LogIn();
        // Signs in once more when the test ends, whatever path it ends by.
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(3);
        frmSetConsumption->txtConsumption->setValue(1234);
        frmSetConsumption->rdoSpending3->click();
        frmSetConsumption->btnReturn->click();
        // 1234 a week × 52 = 64168 a year applied, so the first adviser's choices are plainly not
        // the fresh ones.
        QCOMPARE(frmMain->ConsumptionPA, 1234.0f * 52);

        // A second adviser signs in while the client list fails to load, with a different login
        // from the one this test began under.
        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        app->TakeMessages();

        QString amount, frequency;
        int asfa = -2;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            amount = frmSetConsumption->txtConsumption->text();
            frequency = frmSetConsumption->cmbFrequency->currentText();
            asfa = frmSetConsumption->SpendingIndex();
            frmSetConsumption->reject();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        // The dialog shows the fresh amount of $50,000 per annum with SpendingIndex 1, not the
        // 1234 weekly and the third ASFA choice left by the first adviser. ConsumptionPA is 0.
        QCOMPARE(amount, QStringLiteral("$50,000"));
        QCOMPARE(frequency, QStringLiteral("per annum"));
        QCOMPARE(asfa, 1); // "ASFA Comfortable - Single", as designed
        QCOMPARE(frmMain->ConsumptionPA, 0.0f);
    }

    void aSmallGoalIsNotPrefilled()
    {
        // A goal of exactly 15000 is not above 15000, so it is not put in, and the 42000 already
        // in the dialog stays.
        frmMain->ConsumptionPA = 15000;
        frmSetConsumption->txtConsumption->setValue(42000);
        QString amount;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            amount = frmSetConsumption->txtConsumption->text();
            frmSetConsumption->reject();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        QCOMPARE(amount, QStringLiteral("$42,000"));
        QCOMPARE(frmMain->ConsumptionPA, 15000.0f); // closed without Return: nothing applied
    }
};

QTEST_MAIN(TestConsumptionDialog)
#include "test_consumptiondialog.moc"
