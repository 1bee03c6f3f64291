// The main window: start-up, docking, the two modes, the home menu's rules,
// the navigation bar, the status bar, the logo and the busy notice.
#include "AppFixture.h"
#include "CalcServer.h"
#include "Errors.h"
#include "FormAdmin.h"
#include "FormAudit.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormHelp.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormProfile.h"
#include "FormReport.h"
#include "FormSelectClient.h"
#include "FormSetConsumption.h"
#include "FormSettings.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWelcome.h"
#include "FormWizard.h"
#include "FormWizardSoA.h"
#include "FormWzdWhatIf.h"
#include "UiLazy.h"
#include "UiApp.h"

#include <QPlainTextEdit>
#include "UiSplash.h"
#include "TinyHttpServer.h"
#include "ProtocolText.h"

#include <QTest>

// Both the slot and the handling of a user event throw EError, so the last test can check that an
// exception escaping a connected handler, or an event handler, is shown as a message and the
// program goes on.
class TThrower : public QObject {
public:
    // Connected through OnSignal in the last test; its text is the message that TakeMessages is
    // expected to return after the click.
    void fail() { throw EError(QStringLiteral("the handler failed")); }
    // Only QEvent::User throws; every other event type goes on to QObject::event, so the object
    // still handles Qt's own events normally.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw EError(QStringLiteral("the event failed"));
        return QObject::event(e);
    }
};

// The slots run in declaration order against one shared set of application windows. So each test
// that changes the docked page or the mode puts the main window back on the log-in page, with
// pnlSimpleNav hidden, for the tests after it.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and destroyed in cleanupTestCase; the windows the tests reach
    // through globals such as frmMain and dmAPI are used only while it lives.
    std::unique_ptr<TAppFixture> app;

    // The windows that can dock in the main panel; frmWizardSoA contributes its final page rather
    // than itself.
    static QList<QWidget *> pages()
    {
        return {frmWelcome, frmIO, frmProfile, frmReport, frmCalcLifeExp, frmClients, frmSingleForecast,
                frmEfficacy, frmSusCons, frmSettings, frmWzdWhatIf, frmHelp, frmWizardSoA->frmRTF_Final};
    }
    // Filters pages() by isVisible, so comparing the result with a one-item list proves that
    // exactly that page is showing and no other, and an empty list proves none is.
    static QList<QWidget *> visiblePages()
    {
        QList<QWidget *> v;
        for (QWidget *p : pages())
            if (p->isVisible())
                v << p;
        return v;
    }

private Q_SLOTS:
    void initTestCase() { app = std::make_unique<TAppFixture>(); }
    void cleanupTestCase() { app.reset(); }

    void startUpCreatesEachWindowOnceInOrder()
    {
        // The fixed order of the start-up, with the splash screen's progress and lines.
        const QString expected =
            "create frmMain|create dmDB|create dmAPI|create frmWzdWhatIf|create frmHelp|create frmSetConsumption|"
            "progress 10|create frmIO|progress 12|create frmProfile|progress 14|create frmReport|progress 16|"
            "create frmCalcLifeExp|progress 18|create frmClients|progress 20|create frmSingleForecast|progress 22|"
            "line Loaded main page|progress 24|progress 26|progress 28|line Loaded life expectancy calculator|"
            "progress 30|create frmSusCons|progress 32|line Loaded sustainable consumption calculator|"
            "create frmWelcome|progress 34|progress 36|progress 38|line Loaded user profile|create frmAudit|"
            "progress 40|create frmSelectClient|line Loaded client database|progress 42|create frmAdmin|"
            "progress 44|create frmModal|progress 46|progress 48|create frmEfficacy|progress 50|"
            "create frmSettings|progress 52|create frmPDF|progress 54|create frmRTF|progress 56|"
            "create frmRTFOutput|progress 58|refresh|progress 60|refresh|progress 62|create frmWizard|"
            "progress 80|create frmWizardSoA|progress 0|refresh";
        // Joining with '|' compares the whole log as one string, so a missing, extra or reordered
        // step fails the one comparison; progress steps are interleaved with creations, and the
        // log ends with progress 0 and a refresh.
        QCOMPARE(StartupLog().join(QLatin1Char('|')), expected);
        // The splash keeps exactly the five line entries of the log, in the same order.
        QCOMPARE(frmMain->splash1->Lines(),
                 QStringList({"Loaded main page", "Loaded life expectancy calculator",
                              "Loaded sustainable consumption calculator", "Loaded user profile",
                              "Loaded client database"}));
    }


    void theSplashAppearsOnlyWhenTheStartUpIsSlow()
    {
        // The quick case: progress and a refresh before TimeOutMs leave it hidden, and once hidden
        // it stays hidden even after the time-out has passed and progress is set again.
        TSplash quick;
        quick.ShowWhenSlow();
        quick.SetProgress(10);
        quick.Refresh();
        QVERIFY(!quick.isVisible());
        quick.hide(); // the main window is up before the time-out
        // Waiting 20 ms past TimeOutMs gives the time-out room to fire before the next check.
        QTest::qWait(TSplash::TimeOutMs + 20);
        quick.SetProgress(20);
        QVERIFY(!quick.isVisible());

        // The slow case: once the time-out has passed, adding a line shows the splash, and after
        // it is hidden, a Refresh does not bring it back.
        TSplash slow;
        slow.ShowWhenSlow();
        QTest::qWait(TSplash::TimeOutMs + 20);
        slow.AddLine(QStringLiteral("Loaded main page"));
        QVERIFY(slow.isVisible());
        slow.hide();
        slow.Refresh();
        QVERIFY(!slow.isVisible());
    }
    void theWindowStartsWithTheLogInPageDocked()
    {
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Tallyra Retirement Calculator 0.4 alpha      Olvenic"));
        QVERIFY(!frmMain->pnlNav->isVisible());
        QVERIFY(!frmMain->pnlSimpleNav->isVisible());
        QVERIFY(!frmMain->stat1->isVisible());
        // At start only the welcome page is showing, parented to pnlMain and filling its rect,
        // while both navigation panels and the status bar stay hidden.
        QCOMPARE(visiblePages(), QList<QWidget *>{frmWelcome});
        QCOMPARE(frmWelcome->parentWidget(), frmMain->pnlMain);
        QCOMPARE(frmWelcome->geometry(), frmMain->pnlMain->rect());
        // With no client chosen, every button of the home menu starts disabled.
        for (QPushButton *b : {frmMain->btnBestEstimate, frmMain->btnEfficacy, frmMain->btnSusCons,
                               frmMain->btnWhatIf, frmMain->btnReport})
            QVERIFY(!b->isEnabled());
    }

    void windowsBuildTheirWidgetsWhenFirstShown()
    {
        // Start-up makes every window but leaves the heavy ones empty until they are first shown.
        for (QWidget *w : QList<QWidget *>{frmClients, frmSingleForecast, frmEfficacy, frmSusCons, frmWizard, frmProfile,
                                           frmAdmin, frmSetConsumption, frmSelectClient, frmSettings})
            QVERIFY2(!HasContent(w), qPrintable(w->objectName()));
        // Docking is the first show of the efficacy page here, and it is what builds its gauge and
        // chart.
        frmMain->DockPage(frmEfficacy);
        QVERIFY(HasContent(frmEfficacy));
        QVERIFY(frmEfficacy->gaugeSuccess->isVisible());
        QVERIFY(frmEfficacy->chtWxOverTime->isVisible());
        // Shown on its own rather than docked, a window still shows what it builds.
        frmSusCons->show();
        // Shown undocked, the sustainable consumption window builds its widgets just the same.
        QVERIFY(HasContent(frmSusCons));
        QVERIFY(frmSusCons->chtRuin->isVisible());
        QVERIFY(frmSusCons->gaugeSuccess->isVisible());
        frmSusCons->hide();
        // Back to the log-in page, so later tests start with one visible page.
        frmMain->navitmNavLogInClick();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmWelcome});
    }

    // Only the even panels 0, 2, 4 and 6 have their captions checked; a null Panel(8) shows there
    // are no more than eight.
    void theStatusBarHasEightPanels()
    {
        QStringList captions;
        for (int i = 0; i < 8; ++i)
            captions << frmMain->Panel(i)->text();
        QCOMPARE(captions.at(0), QStringLiteral("User"));
        QCOMPARE(captions.at(2), QStringLiteral("Role"));
        QCOMPARE(captions.at(4), QStringLiteral("Company"));
        QCOMPARE(captions.at(6), QStringLiteral("Client"));
        QVERIFY(!frmMain->Panel(8));
    }

    // The enabled column has one character per button, in the order of the comment on its column:
    // X is enabled and - is disabled. The label switches to the spending text at 15000 exactly,
    // since 14999.99 still asks to set it. Best estimate, efficacy and report also need more than
    // 15000 and a client, while sus cons and what if need only a client, so "client, 15000" gives
    // "--XX-" and "client, 15000.01" gives "XXXXX".
    void homeMenuFollowsTheClientAndConsumption_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<double>("consumption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("enabled"); // best estimate, efficacy, sus cons, what if, report
        const QString set = QStringLiteral("Set your client's consumption level in retirement");
        const QString test15 = QStringLiteral("Test impact of client spending: $15,000 p.a.");
        // Without a client, every button stays disabled whatever the consumption.
        QTest::newRow("no client, 0") << false << 0.0 << set << "-----";
        QTest::newRow("no client, 15000") << false << 15000.0 << test15 << "-----";
        QTest::newRow("no client, 15000.01") << false << 15000.01 << test15 << "-----";
        QTest::newRow("client, 0") << true << 0.0 << set << "--XX-";
        QTest::newRow("client, 14999.99") << true << 14999.99 << set << "--XX-";
        QTest::newRow("client, 15000") << true << 15000.0 << test15 << "--XX-";
        QTest::newRow("client, 15000.01") << true << 15000.01 << test15 << "XXXXX";
        // The amount is shown with a thousands separator and no cents, as in $85,000.
        QTest::newRow("client, 85000") << true << 85000.0 << QStringLiteral("Test impact of client spending: $85,000 p.a.")
                                       << "XXXXX";
    }
    void homeMenuFollowsTheClientAndConsumption()
    {
        QFETCH(bool, client);
        QFETCH(double, consumption);
        QFETCH(QString, label);
        QFETCH(QString, enabled);
        // ClientIndx is restored and ConsumptionPA reset before the comparisons, because a failing
        // QCOMPARE returns from the test and would otherwise leave a client chosen for the rows
        // after it.
        const int saved = dmAPI->ClientIndx;
        // 0 chooses the first client, and -1 means no client.
        dmAPI->ClientIndx = client ? 0 : -1;
        // The float conversion keeps each row on its side of 15000: 15000.01 becomes
        // 15000.009765625 and 14999.99 becomes 14999.990234375.
        frmMain->ConsumptionPA = float(consumption);
        // The label is set from the consumption alone, and the buttons are then enabled from both
        // the client and the consumption.
        frmMain->SetConsumptionLabel();
        frmMain->EnableBasicMenuButtons();
        QString seen;
        for (QPushButton *b : {frmMain->btnBestEstimate, frmMain->btnEfficacy, frmMain->btnSusCons,
                               frmMain->btnWhatIf, frmMain->btnReport})
            seen += b->isEnabled() ? QLatin1Char('X') : QLatin1Char('-');
        dmAPI->ClientIndx = saved;
        frmMain->ConsumptionPA = 0;
        QCOMPARE(frmMain->lblConsumption->text(), label);
        QCOMPARE(seen, enabled);
    }

    void eachPageDocksAloneOverTheClientPanel()
    {
        for (QWidget *page : pages()) {
            // Docking a page hides the one docked before it, which is why each pass sees only the
            // new page filling pnlMain.
            frmMain->DockPage(page);
            QCOMPARE(visiblePages(), QList<QWidget *>{page});
            QCOMPARE(page->geometry(), frmMain->pnlMain->rect());
        }
        // HideAllForms undocks everything, leaving no page visible.
        frmMain->HideAllForms();
        QVERIFY(visiblePages().isEmpty());
        frmMain->navitmNavLogInClick();
    }

    void basicAndAdvancedModes()
    {
        // Advanced mode swaps the simple navigation and menu for the navigation bar and docks the
        // client list, so the panel is not left empty.
        frmMain->btnAdvanced->click();
        QVERIFY(frmMain->pnlNav->isVisible());
        QVERIFY(!frmMain->pnlSimpleNav->isVisible());
        QVERIFY(!frmMain->pnlSimpleMenu->isVisible());
        QCOMPARE(visiblePages(), QList<QWidget *>{frmClients}); // not an empty panel

        frmMain->navitmSettings->click();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmSettings});

        // Basic mode brings back the simple navigation and menu with no page docked.
        frmMain->dxNavnavBasic->click();
        QVERIFY(frmMain->pnlSimpleNav->isVisible());
        QVERIFY(!frmMain->pnlNav->isVisible());
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        QVERIFY(visiblePages().isEmpty());

        frmMain->btnChangePass->click();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmProfile});
        frmMain->btnSettings->click();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmSettings});
        frmMain->btnHelp->click();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmHelp});
        // Home undocks the page and shows the simple menu again.
        frmMain->btnHome->click();
        QVERIFY(visiblePages().isEmpty());
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        // Hiding pnlSimpleNav restores the start-up state, in which neither navigation panel is
        // visible.
        frmMain->pnlSimpleNav->hide();
        frmMain->navitmNavLogInClick();
    }

    void theNavigationBarOpensOneGroupAtATime()
    {
        frmMain->btnAdvanced->click();
        QStringList titles;
        // isVisibleTo(nav1) judges each group relative to the bar, so a group counts even while
        // its items are folded; the admin tools group is not among them.
        for (TNavGroup *g : frmMain->nav1->Groups())
            if (g->isVisibleTo(frmMain->nav1))
                titles << g->Title();
        QCOMPARE(titles, QStringList({"Welcome", "Clients", "Calculators", "What if analysis", "Reports", "Prolfile"}));
        QVERIFY(!frmMain->navgrpAdminTools->isVisibleTo(frmMain->nav1));

        TNavGroup *calculators = frmMain->nav1->Group(QStringLiteral("Calculators"));
        // Opening a group closes the others, so only the four calculator items are visible
        // afterwards.
        calculators->Header()->click();
        QStringList shown;
        for (TNavGroup *g : frmMain->nav1->Groups())
            for (QToolButton *item : g->Items())
                if (item->isVisible())
                    shown << item->text();
        QCOMPARE(shown, QStringList({"Life Expectancy", "Single Forecast", "Strategy Efficacy",
                                     "Sustainable Consumption"}));
        // Opening Welcome closes Calculators again, hiding its items.
        frmMain->nav1->Group(QStringLiteral("Welcome"))->Header()->click();
        QVERIFY(frmMain->navitmNavLogIn->isVisible());
        QVERIFY(!frmMain->navitmNavSingleForecast->isVisible());
        frmMain->navitmNavLogIn->click();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmWelcome});
        frmMain->dxNavnavBasic->click();
        frmMain->pnlSimpleNav->hide();
        frmMain->navitmNavLogInClick();
    }

    void theLogoOpensTheDeveloperToolsByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("opens");
        // Only TEST and ADMIN open the developer page (frmIO) on a double-click of the logo; every
        // other role leaves the log-in page docked.
        QTest::newRow("TEST") << "TEST" << true;
        QTest::newRow("ADMIN") << "ADMIN" << true;
        QTest::newRow("USER") << "USER" << false;
        QTest::newRow("ANON") << "ANON" << false;
        QTest::newRow("RESTRICTED") << "RESTRICTED" << false;
    }
    void theLogoOpensTheDeveloperToolsByRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, opens);
        frmMain->btnAdvanced->click();
        frmMain->navitmNavLogInClick();
        UserProfile.role_name = role;
        QTest::mouseDClick(frmMain->img1, Qt::LeftButton);
        // The role is cleared before the comparisons, so a failing row does not leave it set for
        // the next row.
        UserProfile.role_name.clear();
        QCOMPARE(frmIO->isVisible(), opens);
        QCOMPARE(frmWelcome->isVisible(), !opens);
        frmMain->dxNavnavBasic->click();
        frmMain->pnlSimpleNav->hide();
        frmMain->navitmNavLogInClick();
    }

    void reconnectDocksTheLogInPageAndLeavesTheNotice()
    {
        frmMain->navitmSettingsClick();
        const QString saved = dmAPI->client1.BaseURL;
        // Listening on port 0 gets a free port from the system; closing the server at once leaves
        // a local port where nothing accepts, so the handshake fails with ETransportError.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        dmAPI->client1.BaseURL = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        QVERIFY_THROWS_EXCEPTION(ETransportError, dmAPI->ExecuteWithNotice(dmAPI->reqHandshake));
        // The failed call leaves the busy notice up, with Reconnect as its default button, placed
        // 100 pixels right of and below the main window's top-left corner.
        QVERIFY(frmModal->isVisible());
        QVERIFY(frmModal->btnReconnect->isDefault());
        QCOMPARE(frmModal->pos(), frmMain->geometry().topLeft() + QPoint(100, 100));

        // Reconnect docks the log-in page but leaves the notice up.
        frmModal->btnReconnect->click();
        QCOMPARE(visiblePages(), QList<QWidget *>{frmWelcome});
        QVERIFY(frmModal->isVisible());

        // The next successful call hides it.
        TTinyHttpServer server;
        // A local server that answers, so the next call through ExecuteWithNotice succeeds and
        // hides the notice.
        QVERIFY(server.Start());
        dmAPI->client1.BaseURL = server.BaseUrl();
        dmAPI->ExecuteWithNotice(dmAPI->reqHandshake);
        QVERIFY(!frmModal->isVisible());
        // The saved URL is restored so later tests talk to the fixture's own server.
        dmAPI->client1.BaseURL = saved;
    }

    // The token on the log-in page of the developer view is masked; the memo keeps it.
    void theDeveloperViewMasksTheSecret_data()
    {
        // Masking applies only in the memLogIn view, on a line whose key is exactly "secret". For
        // example, "secret,tok-123,x" is shown as "secret,********", so the trailing field goes
        // too, while an empty value stays empty. "secretive" is no match, and memClient shows its
        // text unchanged; the view also shows each \r\n as \n.
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the secret line") << "memLogIn" << "firstname,Ann\r\nsecret,tok-123,x\r\nSALT,s"
                                         << "firstname,Ann\nsecret,********\nSALT,s";
        QTest::newRow("an empty secret stays empty") << "memLogIn" << "secret,\r\nSALT,s" << "secret,\nSALT,s";
        QTest::newRow("a longer key is no secret") << "memLogIn" << "secretive,x" << "secretive,x";
        QTest::newRow("another memo") << "memClient" << "secret,abc" << "secret,abc";
    }
    void theDeveloperViewMasksTheSecret()
    {
        QFETCH(QString, memo);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TReplyMemo *m = memo == QLatin1String("memLogIn") ? &frmIO->memLogIn : &frmIO->memClient;
        m->SetText(text);
        frmMain->DockPage(frmIO);
        // The view is found by object name, which the rows give as the memo column.
        const auto *view = frmIO->findChild<QPlainTextEdit *>(memo);
        QVERIFY(view);
        QCOMPARE(view->toPlainText(), shown);
        // Text() still returns the unmasked text, with its \r\n line ends.
        QCOMPARE(m->Text(), text);
        // Cleared so the token does not stay in the memo for later tests.
        m->Clear();
        frmMain->navitmNavLogInClick();
    }

    // Closing the main window ends the program, also with the busy notice left
    // up by a failed call: nothing keeps running with no window.
    void closingTheWindowEndsTheProgramWhileTheNoticeIsUp()
    {
        QVERIFY(!TerminateApplicationCalled());
        // ShowBusy puts the notice up directly, standing in for the one a failed call leaves.
        AppUi().ShowBusy();
        QVERIFY(frmModal->isVisible());
        // close() returning true means the window accepts the close even with the notice up;
        // closing it requests termination and also hides the notice.
        QVERIFY(frmMain->close());
        QVERIFY(TerminateApplicationCalled());
        QVERIFY(!frmModal->isVisible());
        QVERIFY(!frmMain->isVisible());
        // Shown again, so that the last test can check that the main window is still visible.
        frmMain->show();
    }

    void anErrorNoHandlerCaughtIsShownAndTheProgramGoesOn()
    {
        // Discards the messages collected by earlier tests, so each comparison below sees only its
        // own message.
        app->TakeMessages();
        // A handler connected the program's way.
        TThrower thrower;
        QPushButton button;
        // OnSignal connects the handler in the program's way, so the exception from fail is turned
        // into a shown message instead of escaping from click.
        OnSignal(&button, &QPushButton::clicked, &thrower, &TThrower::fail);
        button.click();
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("the handler failed")});
        // An event handler: the application object catches it.
        QEvent event(QEvent::User);
        // sendEvent delivers through the application object, which catches what the handler
        // throws.
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("the event failed")});
        // The main window is still up: the error did not end the program.
        QVERIFY(frmMain->isVisible());
    }
};

int main(int argc, char **argv)
{
    // A TApplication rather than QTEST_MAIN's default application object, so exceptions thrown by
    // event handlers are caught in the program's way while the tests run.
    TApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow.moc"
