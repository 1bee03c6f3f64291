// The calculation wizard against the stand-in: the client page, the pages by
// kind and client, the glide path, the confirmation page, the runs and what
// they post, failures, and the home menu's one-click calculations.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWizard.h"
#include "FormWzdWhatIf.h"
#include "TestSteps.h"
#include "WhatIfCharts.h"
#include "ForecastDisplay.h"
#include "UiClientGrids.h"
#include "UiRecordEdits.h"
#include "UiStringGrid.h"
#include "UiWidgets.h"

#include <QApplication>
#include <QLineSeries>
#include <QScopeGuard>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// Returns the 1-based row of the first wizard client-grid row whose column-0 text equals name
// exactly. Rows with no item in column 0 are skipped. It returns -1 when nothing matches,
// including when the grid is empty. Callers pass the result straight to strgrdClientsClickCell or
// RowClientID, so a check for a value above 0 must come first.
int rowOf(const QString &name)
{
    QTableWidget *grid = frmWizard->strgrdClients;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r + 1;
    // -1 can never be a valid 1-based row, which is why callers test for a value greater than 0.
    return -1;
}

// True when x never goes down from one point to the next. Equal neighbours pass, and an empty or
// one-point list is true. For example, x values 58, 60, 60 pass, but 60 followed by 59 fails.
bool ascending(const QList<QPointF> &path)
{
    for (int i = 1; i < path.size(); ++i)
        if (path[i].x() < path[i - 1].x())
            return false;
    return true;
}

// Shown on its page (the pages not on top are hidden by the frame).
bool shownIn(QWidget *w) { return !w->isHidden(); }

} // namespace

// All tests share the global forms (frmWizard, frmMain, frmSingleForecast, dmAPI and others),
// which keep their state from one test to the next. For that reason, several tests put back the
// radio buttons, checkboxes and stored values they change. The _data slots feed their same-named
// tests through QFETCH.
class TestWizard : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and reset in cleanupTestCase, so one login and one server log
    // serve the whole run.
    std::unique_ptr<TAppFixture> app;

    // Shows the wizard for `kind` (not modally, so that the test drives it) and picks `client`.
    void openFor(TCalcTypes kind, const QString &client)
    {
        // CalcType is set before the wizard is shown and restarted at its first page, so the pages
        // for this kind are in place when the client is picked.
        frmWizard->CalcType = kind;
        frmWizard->show();
        frmWizard->btnFirstClick();
        // A failing QVERIFY returns from this helper only. That still stops it before clicking row
        // -1, and the failure is recorded for the calling test.
        QVERIFY(rowOf(client) > 0);
        frmWizard->strgrdClientsClickCell(rowOf(client));
        // Picking a row makes the client current straight away, so callers can go on without
        // waiting.
        QCOMPARE(dmAPI->ClientName, client);
    }
    // Runs after every test through cleanup. It hides the wizard and drops any messages left
    // unread. It also clears onMessage, so a hook that captured a finished test's locals (as in
    // aFailedRunHidesTheNoticeFirstDocksNothingAndCloses) is never called later.
    void close()
    {
        frmWizard->hide();
        app->TakeMessages();
        app->onMessage = nullptr;
    }
    // Gives the latest logged request for a resource, or a default-constructed TLoggedRequest when
    // none was logged. A missing post then fails at the value comparisons instead of calling
    // last() on an empty list.
    TLoggedRequest lastRequest(const QString &resource)
    {
        const QList<TLoggedRequest> r = app->Standin().requests(resource);
        return r.isEmpty() ? TLoggedRequest() : r.last();
    }

private Q_SLOTS:
    // Starts the server and logs in. It then waits up to kLongestWaitMs for arClientSummaries to
    // fill, because every test looks clients up by name in the wizard's grid. Finally it drops the
    // login's messages, so the first test starts with none queued.
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartStandin());
        app->LogIn();
        QTRY_VERIFY_WITH_TIMEOUT(!arClientSummaries.isEmpty(), kLongestWaitMs);
        app->TakeMessages();
    }
    void cleanupTestCase() { app.reset(); }
    // Runs after each test function, and after each data row of a data-driven test.
    void cleanup() { close(); }

    // After a pick, the wizard moves on to pgCalcSettings and the main window's label names the
    // client. CustomButton(1) is enabled; clicking it posts a forecast in
    // runCalculationOnTheSettingsPageReadsIt. For this client the retired label and the partner's
    // fund choice stay hidden.
    void pickingAClientMakesItCurrentAndMovesOn()
    {
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgCalcSettings);
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Mr John Smith"));
        QVERIFY(frmWizard->wzd1->CustomButton(1)->isEnabled());
        QVERIFY(!shownIn(frmWizard->lblRetired));
        QVERIFY(!shownIn(frmWizard->rdgrpSuper2));
        QCOMPARE(frmWizard->pnlInfo->text(), QStringLiteral("Single Client Forecast"));
    }

    // Kinds are passed as int and cast back, so the column needs no metatype for TCalcTypes.
    // Efficacy hides the two scenario pages, which matches its consumption page dropping from step
    // 7 to step 5. Sustainable consumption hides the consumption page altogether, so its title
    // column is empty and never compared.
    void pagesByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("scenarios");
        QTest::addColumn<bool>("consumption");
        QTest::addColumn<QString>("consumptionTitle");
        QTest::newRow("forecast") << int(ctSingleForecast) << true << true << "Step 7: Consumption plan";
        QTest::newRow("efficacy") << int(ctEfficacy) << false << true << "Step 5: Consumption plan";
        QTest::newRow("sustainable consumption") << int(ctSusCons) << false << false << "";
    }
    // Checks page visibility for the kind, then walks forward with GoNext from the settings page
    // until it returns false, recording each page reached.
    void pagesByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, scenarios);
        QFETCH(bool, consumption);
        QFETCH(QString, consumptionTitle);
        openFor(TCalcTypes(kind), QStringLiteral("Mr John Smith"));
        TWizardControl *w = frmWizard->wzd1;
        QCOMPARE(w->PageVisible(frmWizard->pgInvSim), scenarios);
        QCOMPARE(w->PageVisible(frmWizard->pgDemogSim), scenarios);
        QCOMPARE(w->PageVisible(frmWizard->pgConsumption), consumption);
        if (consumption)
            QCOMPARE(w->PageTitle(frmWizard->pgConsumption), consumptionTitle);
        // The walk starts from pgCalcSettings, where openFor leaves the wizard, so pgClient is
        // never recorded.
        QStringList walked;
        for (int i = 0; i < 30 && w->GoNext(); ++i) // a wizard that never ends still ends the test
            walked << w->ActivePage()->objectName();
        // An empty walk would make walked.last() undefined, so it is ruled out first.
        QVERIFY(!walked.isEmpty());
        QCOMPARE(walked.last(), QStringLiteral("pgConfirm"));
        QCOMPARE(walked.contains(QStringLiteral("pgInvSim")), scenarios);
        QCOMPARE(shownIn(frmWizard->pnlConsume), consumption);
        // The scenario panel shows only for the single forecast, even though efficacy still shows
        // the consumption panel.
        QCOMPARE(shownIn(frmWizard->pnlInvSim), kind == ctSingleForecast);
        QVERIFY(!shownIn(frmWizard->pnlAuditEfficacy));
        // After arriving at pgConfirm by GoNext, Finish is disabled for every kind.
        QVERIFY(!w->Button(TWizardButton::Finish)->isEnabled());
    }

    // Mrs O'Brien is retired. The retired label shows and the client's retirement panel hides. On
    // the investment page the "now" growth controls hide while the at-retirement spin stays. The
    // chart's series starts at 65 rather than at her current age, as the "retired: from
    // retirement" row of glidePath expects.
    void aRetiredClientHidesTheClientPanelAndTheNowControls()
    {
        openFor(ctSingleForecast, QStringLiteral("Mrs Margaret O'Brien"));
        QVERIFY(shownIn(frmWizard->lblRetired));
        QVERIFY(!shownIn(frmWizard->pnlNRA_Client));
        frmWizard->wzd1->SetActivePage(frmWizard->pgInvStrat);
        QVERIFY(!shownIn(frmWizard->lblGrowthNow));
        QVERIFY(!shownIn(frmWizard->spnGrowthNow));
        QVERIFY(shownIn(frmWizard->spnGrowthNRA));
        const QList<QPointF> path = frmWizard->serGrowth->points();
        QCOMPARE(path.first().x(), 65.0);
    }

    // Each row gives the age and retirement age passed to GrowthGlidePath, the expected first
    // point, and the age after which every point must be 30. For example, 58.9 starts at x 58, so
    // the age is truncated. Retired at 72 with an NRA of 65, the path starts at (65,50). At 86.2
    // it starts flat at (85,30). With an NRA of 90 the flat stretch begins only after 90.
    void glidePath_data()
    {
        QTest::addColumn<float>("age");
        QTest::addColumn<int>("nra");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<int>("flatFrom");
        QTest::newRow("working: from the whole age") << 58.9f << 67 << QPointF(58, 70) << 85;
        QTest::newRow("retired: from retirement") << 72.0f << 65 << QPointF(65, 50) << 85;
        QTest::newRow("aged 85 and over: flat") << 86.2f << 65 << QPointF(85, 30) << 85;
        QTest::newRow("retiring at 85") << 60.0f << 85 << QPointF(60, 70) << 85;
        QTest::newRow("retiring after 85") << 60.0f << 90 << QPointF(60, 70) << 90;
    }
    void glidePath()
    {
        QFETCH(float, age);
        QFETCH(int, nra);
        QFETCH(QPointF, first);
        QFETCH(int, flatFrom);
        // The rows expect 70 at a working start, 50 at retirement and 30 on the flat tail,
        // matching the three values passed here.
        const QList<QPointF> path = GrowthGlidePath(age, nra, 70, 50, 30);
        QCOMPARE(path.first(), first);
        QVERIFY(ascending(path));
        // Whatever the inputs, every path ends at (105,30).
        QCOMPARE(path.last(), QPointF(105, 30));
        for (const QPointF &p : path) {
            QVERIFY(std::isfinite(p.y()));
            // Only points strictly beyond flatFrom must be 30, so the point at 85 itself may
            // differ.
            if (p.x() > flatFrom)
                QCOMPARE(p.y(), 30.0);
        }
        // No spike at retirement: the working line ends on the retirement allocation.
        if (nra > age && nra < 85) {
            // Checked only for a working client retiring before 85. For example, age 58.9 with an
            // NRA of 67 needs the point (67,50). The "retiring at 85" row is excluded by the nra <
            // 85 test.
            const auto at = std::find_if(path.begin(), path.end(), [&](const QPointF &p) { return p.x() == nra; });
            QCOMPARE(at->y(), 50.0);
        }
        // From 85 to 105 inclusive, one point per year gives 105 − 85 + 1 = 21 points.
        if (age >= 85)
            QCOMPARE(path.size(), 21);
    }

    // Fills entries 1 to 50 of arHours1 and arSavings1 with i and i/2. It then checks which
    // entries the savings grid reads. Row r reads entry r + 1: row 0's column 1 shows arHours1[1]
    // as "1.00%", and row 1's column 2 shows arSavings1[2] as "1.00%".
    void savingsGridsStayWithinTheYearlyArrays()
    {
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        TClientInfo &C = dmAPI->ClientInfo;
        for (int i = 1; i <= 50; ++i) {
            C.arHours1[i] = float(i);
            C.arSavings1[i] = float(i) / 2;
        }
        // The value is put back at the end, so later tests see it unchanged.
        const float saved = dmAPI->x;
        dmAPI->x = 65.4f;
        C.NRA1 = 67;
        // With dmAPI->x at 65.4 and NRA1 at 67, the grid rows are labelled 66 and 67. That is 67 −
        // 65 = 2 rows, starting one above the truncated value.
        frmWizard->UpdateRetirementPage();
        QTableWidget *g = frmWizard->strgrdSavings1;
        QCOMPARE(g->rowCount(), 2);
        QCOMPARE(g->item(0, 0)->text(), QStringLiteral("66"));
        QCOMPARE(g->item(1, 0)->text(), QStringLiteral("67"));
        QCOMPARE(g->item(0, 1)->text(), QStringLiteral("1.00%"));
        QCOMPARE(g->item(1, 2)->text(), QStringLiteral("1.00%"));
        // More than 49 years from retirement.
        dmAPI->x = 12.0f;
        frmWizard->UpdateRetirementPage();
        QCOMPARE(g->rowCount(), 50);
        QCOMPARE(g->item(49, 0)->text(), QStringLiteral("62"));
        dmAPI->x = saved;
        // Rebuilding the page with these values must not raise any message.
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // One year of work has one age in the wizard, in the client editor and in
    // the forecast, and the rates posted for it are the ones the wizard showed.
    void aYearOfWorkHasOneAgeInEveryWindow()
    {
        const QString smith = QStringLiteral("Mr John Smith");
        openFor(ctSingleForecast, smith);
        QTableWidget *g = frmWizard->strgrdSavings1;
        // More than two rows, so the comparisons below cover several years and not just the
        // retirement year.
        QVERIFY(g->rowCount() > 2);
        QStringList wizardAges, wizardRates;
        for (int r = 0; r < g->rowCount(); ++r) {
            wizardAges << g->item(r, 0)->text();
            wizardRates << g->item(r, 2)->text();
        }
        QCOMPARE(wizardAges.last(), QString::number(dmAPI->ClientInfo.NRA1)); // the year that ends at retirement

        // Clearing the log first means lastRequest can only find this run's post.
        app->Standin().clearLog();
        frmWizard->btnRunCalculationClick();
        const TLoggedRequest posted = lastRequest(QStringLiteral("projection/singleforecast"));
        // SavingsPerc1 is posted as one comma-separated list, with one value per wizard grid row,
        // in order.
        const QStringList sent = posted.value(QStringLiteral("SavingsPerc1")).split(QLatin1Char(','));
        TStringGrid *years = frmSingleForecast->strgrdNetWealth;
        for (int r = 0; r < g->rowCount(); ++r) {
            // Each posted number, shown with two decimals and a percent sign, must equal the
            // wizard's text. For example, a posted "3" must appear as "3.00%".
            QCOMPARE(QString::asprintf("%.2f%%", sent.at(r).toDouble()), wizardRates.at(r));
            QCOMPARE(years->Cell(1, r + 2), wizardAges.at(r)); // year r + 1 of the forecast
        }

        // Opens the client editor on Smith. The row search here is 0-based, unlike rowOf, because
        // the index goes straight into cellDoubleClicked.
        frmMain->navitmNavClientDetailsClick();
        QTableWidget *clients = frmClients->strgrdClients;
        int row = -1;
        for (int r = 0; r < clients->rowCount(); ++r)
            if (clients->item(r, 0) && clients->item(r, 0)->text() == smith)
                row = r;
        QVERIFY(row >= 0);
        Q_EMIT clients->cellDoubleClicked(row, 0);
        TYearTableModel *salary = frmClients->strgrdSalary->Model();
        // The editor's salary table must have one data row per wizard row, neither more nor fewer.
        QCOMPARE(salary->DataRows(), g->rowCount());
        // The model's data rows start at 1, so model row r matches wizard row r − 1.
        for (int r = 1; r <= salary->DataRows(); ++r) {
            QCOMPARE(salary->Text(r, 0), wizardAges.at(r - 1));
            QCOMPARE(QString::asprintf("%.2f%%", salary->Text(r, 2).toDouble()), wizardRates.at(r - 1));
        }
    }

    // The stored 85 is treated as outside spnNRA1's range. Finishing an edit without choosing a
    // value leaves 85 stored rather than replacing it with whatever the spin holds. A value the
    // user actually sets, 70, is stored.
    void aStoredRetirementAgeOutsideTheSpinRangeIsKept()
    {
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        dmAPI->ClientInfo.NRA1 = 85;
        frmWizard->UpdateRetirementPage();
        Q_EMIT frmWizard->spnNRA1->editingFinished();
        QCOMPARE(dmAPI->ClientInfo.NRA1, 85);
        frmWizard->spnNRA1->setValue(70);
        Q_EMIT frmWizard->spnNRA1->editingFinished();
        QCOMPARE(dmAPI->ClientInfo.NRA1, 70);
    }

    // A nra1 of 0 leaves the retirement age alone. nraMark is panel 1's image: 0 after the age
    // differs from Smith's saved 67, and -1 when it matches, including after changing back to 67.
    // A stochastic run shows 4 investment panels instead of 2. Combo index 99 gives 100
    // simulations, since index i shows i + 1.
    void confirmationPage_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("nra1");
        QTest::addColumn<bool>("stochastic");
        QTest::addColumn<QString>("nraLine");
        QTest::addColumn<int>("nraMark");
        QTest::addColumn<int>("invPanels");
        QTest::addColumn<int>("invSim");
        QTest::newRow("single, as saved") << "Mr John Smith" << 0 << false
                                          << "Retirement Age: 67: Partner's Retirement Age: N.A." << -1 << 2 << 1;
        QTest::newRow("single, age changed") << "Mr John Smith" << 70 << false
                                             << "Retirement Age: 70: Partner's Retirement Age: N.A." << 0 << 2 << 1;
        QTest::newRow("changed back") << "Mr John Smith" << 67 << false
                                      << "Retirement Age: 67: Partner's Retirement Age: N.A." << -1 << 2 << 1;
        QTest::newRow("couple, simulation 100") << "Mrs Priya Patel" << 0 << true
                                                << "Retirement Age: 65: Partner's Retirement Age: 67" << -1 << 4
                                                << 100;
    }
    void confirmationPage()
    {
        QFETCH(QString, client);
        QFETCH(int, nra1);
        QFETCH(bool, stochastic);
        QFETCH(QString, nraLine);
        QFETCH(int, nraMark);
        QFETCH(int, invPanels);
        QFETCH(int, invSim);
        openFor(ctSingleForecast, client);
        // editingFinished is emitted by hand because setValue alone does not finish an edit, and
        // the stored NRA1 changes only on the finished edit.
        if (nra1) {
            frmWizard->spnNRA1->setValue(nra1);
            Q_EMIT frmWizard->spnNRA1->editingFinished();
        }
        if (stochastic) {
            // The type combo and the simulation count are set only after the stochastic radio is
            // clicked.
            frmWizard->rbInvSimStoch->click();
            frmWizard->cmbInvSimType->setCurrentIndex(0);
            frmWizard->cmbInvSimNo->setCurrentIndex(99);
        }
        // On these pages Finish moves to pgConfirm, as checked next, rather than running anything.
        frmWizard->wzd1->Button(TWizardButton::Finish)->click();
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgConfirm);
        QCOMPARE(StatusBarText(frmWizard->statNRA), nraLine);
        QCOMPARE(frmWizard->statNRA->ImageIndex(1), nraMark);
        // Panel 3, the partner's, stays unmarked in every row, since only the client's age is
        // edited.
        QCOMPARE(frmWizard->statNRA->ImageIndex(3), -1);
        QCOMPARE(frmWizard->statInvSim->PanelCount(), invPanels);
        QCOMPARE(dmAPI->SimDetails.InvSim, invSim);
        QVERIFY(StatusBarText(frmWizard->statClient).startsWith(QStringLiteral("Client: ") + client + " ("));
        // The line count grows with the flags: 4 with neither, 5 with the second, 7 with both.
        QCOMPARE(frmWizard->DetailsLines(false, false).size(), 4);
        QCOMPARE(frmWizard->DetailsLines(false, true).size(), 5);
        QCOMPARE(frmWizard->DetailsLines(true, true).size(), 7);
        // Only the stochastic row runs. It checks that the 100 simulations post as "100" with type
        // "S", then clicks the deterministic radio again, because the form keeps its state for
        // later tests.
        if (stochastic) {
            frmWizard->btnRunCalculationClick();
            QCOMPARE(lastRequest(QStringLiteral("projection/singleforecast")).value("InvSimNo"), QStringLiteral("100"));
            QCOMPARE(lastRequest(QStringLiteral("projection/singleforecast")).value("InvSimType"), QStringLiteral("S"));
            frmWizard->rbInvSimDet->click();
        }
    }

    // Each demographic percentile the adviser chooses is the one posted.
    void theDemographicPercentilesPostTheirNumbers_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("percentile");
        QTest::newRow("median survival") << 0 << "50";
        QTest::newRow("longer than expected") << 1 << "75";
        QTest::newRow("much longer than expected") << 2 << "95";
    }
    // Combo items 0, 1 and 2 post the percentiles 50, 75 and 95. A stochastic demographic run
    // posts DemSimType "P" and puts the percentile in DemSimNo. The confirmation status bar ends
    // with the same number. The deterministic radio is clicked again afterwards so later runs post
    // "D".
    void theDemographicPercentilesPostTheirNumbers()
    {
        QFETCH(int, item);
        QFETCH(QString, percentile);
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        frmWizard->rbDemStoch->click();
        frmWizard->cmbDemPerc->setCurrentIndex(item);
        app->Standin().clearLog();
        frmWizard->btnRunCalculationClick();
        const TLoggedRequest r = lastRequest(QStringLiteral("projection/singleforecast"));
        QCOMPARE(r.value("DemSimType"), QStringLiteral("P"));
        QCOMPARE(r.value("DemSimNo"), percentile);
        QVERIFY(StatusBarText(frmWizard->statDemSim).endsWith(QStringLiteral(": ") + percentile));
        frmWizard->rbDemDet->click();
    }

    // Edits pgCalcSettings and runs from it with CustomButton(1) without leaving the page, so the
    // post must carry these edits. The untouched fields show the defaults: Smith's saved NRA of
    // 67, deterministic types "D", and 5 added years. Pension item 0 posts "N", whereas item 2,
    // set back at the end, posts "C" in theNextAdviserFindsTheWizardFresh.
    void runCalculationOnTheSettingsPageReadsIt()
    {
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgCalcSettings);
        frmWizard->chkHomeEquity->setChecked(true);
        frmWizard->trkHomeEquity->setValue(45);
        frmWizard->rdgrpAgePnesionItem0->setChecked(true);
        frmWizard->txtConsumeAnnual->setValue(52000);
        app->Standin().clearLog();
        frmWizard->wzd1->CustomButton(1)->click();
        const TLoggedRequest r = lastRequest(QStringLiteral("projection/singleforecast"));
        QCOMPARE(r.value("HomeEqReleasePerc"), QStringLiteral("45"));
        QCOMPARE(r.value("AgePensionEscRate"), QStringLiteral("N"));
        QCOMPARE(r.value("AnnualConsumption"), QStringLiteral("52000"));
        QCOMPARE(r.value("NRA"), QStringLiteral("67"));
        QCOMPARE(r.value("InvSimType"), QStringLiteral("D"));
        QCOMPARE(r.value("DemSimType"), QStringLiteral("D"));
        QCOMPARE(r.value("AddLifeExpYrs"), QStringLiteral("5"));
        QCOMPARE(r.value("ClientID"), dmAPI->ClientID);
        // A successful wizard run hides the wizard and docks the forecast into the main window's
        // pnlMain. It also shows the advanced panel, which a home-menu run leaves hidden.
        QVERIFY(!frmWizard->isVisible());
        QVERIFY(frmSingleForecast->isVisible());
        QCOMPARE(frmSingleForecast->parentWidget(), frmMain->pnlMain);
        QVERIFY(frmSingleForecast->pnlAdvanced->isVisibleTo(frmSingleForecast));
        const QStringList memo = frmSingleForecast->memDetails->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(memo.size(), 7);
        QCOMPARE(memo.at(4), QStringLiteral("Annual Consumption Amount: ") + CurrencyText(52000, 0)
                                 + QStringLiteral(" p.a. increasing with inflation"));
        QCOMPARE(frmSingleForecast->Params.HomeEqReleasePerc, 45.0f);
        QVERIFY(app->TakeMessages().isEmpty());
        // Puts back the home-equity checkbox and pension choice, so later tests start from the
        // usual settings.
        frmWizard->chkHomeEquity->setChecked(false);
        frmWizard->rdgrpAgePnesionItem2->setChecked(true);
    }

    // The equivalent amounts follow the yearly amount whichever way it changes.
    void theEquivalentAmountsFollowTheYearlyAmount_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("annual");
        QTest::newRow("the client's saved goal") << "client" << 56400;
        QTest::newRow("the ASFA button") << "asfa" << 43200; // a single client's ASFA Comfortable
        QTest::newRow("typed, not yet left") << "typed" << 61000;
    }
    // The yearly amount reaches the spin box by one of three routes. The client route saves a goal
    // and reopens the wizard. The asfa route picks radio index 1 and presses the update button.
    // The typed route types the digits without leaving the field. Each route must update the
    // equivalents: annual/12, annual/26 and annual/52, rounded to whole currency units. For 56400
    // that gives 4700, then 2169.23 shown as 2169, then 1084.62 shown as 1085.
    void theEquivalentAmountsFollowTheYearlyAmount()
    {
        QFETCH(QString, route);
        QFETCH(int, annual);
        const QString smith = QStringLiteral("Mr John Smith");
        openFor(ctSingleForecast, smith);
        QSpinBox *yearly = frmWizard->txtConsumeAnnual;
        // A copy taken before any change, so the guard can write the client's parameters back.
        const TSusConsClientUpdateParams kept = dmAPI->SCUP;
        // The guard runs on leaving the scope, even when a comparison returns early, so the saved
        // goal never reaches later tests.
        const auto restore = qScopeGuard([&] { dmAPI->SaveSusConParameters(RowClientID(frmWizard->strgrdClients, rowOf(smith)), kept); });
        if (route == QLatin1String("client")) {
            TSusConsClientUpdateParams goal = kept;
            goal.DesiredConsumption = float(annual);
            // If the save fails, the client route would test nothing, so that failure is caught
            // here.
            QVERIFY(dmAPI->SaveSusConParameters(dmAPI->ClientID, goal).Saved);
            // Reopening reloads the client, which is how the saved goal reaches the spin box.
            openFor(ctSingleForecast, smith);
        } else if (route == QLatin1String("asfa")) {
            SetRadioGroupIndex(frmWizard->rdgpSpending, 1);
            frmWizard->btnUpdateSpending->click();
        } else {
            frmWizard->wzd1->SetActivePage(frmWizard->pgConsumption);
            yearly->setFocus();
            yearly->selectAll();
            QTest::keyClicks(yearly, QString::number(annual));
        }
        QCOMPARE(yearly->value(), annual);
        const QLocale l = DisplayLocale();
        // The currency is formatted with an empty symbol and no decimals. std::round rounds halves
        // away from zero before formatting.
        auto dollars = [&l](double v) { return l.toCurrencyString(std::round(v), QString(), 0); };
        QCOMPARE(frmWizard->txtConsumeMonthly->text(), dollars(annual / 12.0));
        QCOMPARE(frmWizard->txtConsumeFortnightly->text(), dollars(annual / 26.0));
        QCOMPARE(frmWizard->txtConsumeWeekly->text(), dollars(annual / 52.0));
    }

    // Every demo client but one has a saved goal. The one without is offered
    // the default amount, marked as the default, and a plain run posts it, never $0.
    void aClientWithoutAGoalRunsOnTheMarkedDefault()
    {
        QStringList without;
        // Every client summary is checked. A goal of exactly 0 counts as having none, and every
        // other goal must lie between 27595 and 150000.
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            TSusConsClientUpdateParams saved;
            QVERIFY(dmAPI->GetSusConParameters(e.ID, saved));
            const float goal = saved.DesiredConsumption;
            if (goal == 0)
                without << e.DisplayedName;
            else // at least the ASFA Modest standard for a single person
                QVERIFY2(goal >= 27595 && goal <= 150000, qPrintable(e.DisplayedName));
        }
        // Exactly one client must lack a goal, so the rest of the test knows which client to open.
        QCOMPARE(without.size(), 1);

        openFor(ctSingleForecast, without.first());
        // That client is offered 50000, and the default label is shown with that amount in the
        // display currency.
        QCOMPARE(frmWizard->txtConsumeAnnual->value(), 50000);
        QVERIFY(!frmWizard->lblConsumeDefault->isHidden());
        QVERIFY(frmWizard->lblConsumeDefault->text().contains(CurrencyText(50000, 0)));
        app->Standin().clearLog();
        frmWizard->btnRunCalculationClick();
        QCOMPARE(lastRequest(QStringLiteral("projection/singleforecast")).value("AnnualConsumption"), QStringLiteral("50000"));
        // value(4) gives an empty string when the memo has fewer lines, so the check fails with
        // the memo printed instead of crashing.
        const QString consume = frmSingleForecast->memDetails->toPlainText().split(QLatin1Char('\n')).value(4);
        QVERIFY2(consume.contains(CurrencyText(50000, 0)) && consume.contains(QStringLiteral("default")), qPrintable(consume));
        // Essential spending in retirement is the amount run, not 0.
        const int retired = frmSingleForecast->YrRetired + 1;
        QCOMPARE(frmSingleForecast->strgrdConsumption->Cell(1, retired), AmountText(50000, DisplayLocale()));

        // An amount the adviser sets is no default.
        openFor(ctSingleForecast, without.first());
        frmWizard->wzd1->SetActivePage(frmWizard->pgConsumption);
        frmWizard->txtConsumeAnnual->setFocus();
        frmWizard->txtConsumeAnnual->selectAll();
        // Typing a value hides the default label at once, and after Finish the consumption status
        // no longer says default.
        QTest::keyClicks(frmWizard->txtConsumeAnnual, QStringLiteral("45000"));
        QVERIFY(frmWizard->lblConsumeDefault->isHidden());
        frmWizard->wzd1->Button(TWizardButton::Finish)->click();
        QVERIFY(!StatusBarText(frmWizard->statConsume).contains(QStringLiteral("default")));
    }

    void eachKindPostsItsFields_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QWidget *>("view");
        QTest::newRow("efficacy") << int(ctEfficacy) << "projection/efficacy" << static_cast<QWidget *>(frmEfficacy);
        QTest::newRow("sustainable consumption")
            << int(ctSusCons) << "projection/suscon" << static_cast<QWidget *>(frmSusCons);
    }
    // Mrs Patel has a partner. Item 2 of the partner's fund group posts PartnerSuperFund "S", and
    // panel 3 of the fund status bar gets image 0. Both result views are cleared first, so what
    // they show afterwards can only come from this run. The granularity fields post fixed values.
    // Only efficacy posts AnnualConsumption.
    void eachKindPostsItsFields()
    {
        QFETCH(int, kind);
        QFETCH(QString, resource);
        QFETCH(QWidget *, view);
        openFor(TCalcTypes(kind), QStringLiteral("Mrs Priya Patel"));
        frmWizard->rdgrpSuper2Item2->click();
        frmEfficacy->ClearResult();
        frmSusCons->ClearResult();
        app->Standin().clearLog();
        frmWizard->btnRunCalculationClick();
        const TLoggedRequest r = lastRequest(resource);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.value("PartnerSuperFund"), QStringLiteral("S"));
        QCOMPARE(r.value("PartnerNRA"), QStringLiteral("67"));
        QCOMPARE(r.value("InvSimGranularity"), QStringLiteral("EveryPercentile"));
        QCOMPARE(r.value("DemSimGranularity"), QStringLiteral("Every10th"));
        QCOMPARE(r.value("InvSimGranPerc"), QStringLiteral("50"));
        QCOMPARE(r.value("DemSimGranPerc"), QStringLiteral("50"));
        QCOMPARE(r.has("AnnualConsumption"), kind == ctEfficacy);
        QVERIFY(!frmWizard->isVisible());
        QVERIFY(view->isVisible());
        QCOMPARE(frmWizard->statSuperFund->ImageIndex(3), 0);
        // The docked view draws this run, not an empty or earlier result.
        if (kind == ctEfficacy) {
            QVERIFY(frmEfficacy->MarketVol > 0);
            QVERIFY(frmEfficacy->txtVol->Value() > 0);
            // The field shows ProbRuin as a percentage. For example, 0.12 is shown as 12.
            QCOMPARE(float(frmEfficacy->txtProbRuin->Value()), frmEfficacy->ProbRuin * 100.0f);
        } else {
            // Entry 10 must exceed entry 0, which shows the view holds a filled result rather than
            // a cleared one.
            QVERIFY(frmSusCons->arSusCons[10].ConsAmt > frmSusCons->arSusCons[0].ConsAmt);
            QVERIFY(frmSusCons->txtSusCons->Value() > 0);
            QVERIFY(frmSusCons->spnShortfallProb->isEnabled());
        }
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // Makes the efficacy post fail with status 500. The hook records whether frmModal was visible
    // when the message came. The flag starts true, so a run that raises no message also fails.
    void aFailedRunHidesTheNoticeFirstDocksNothingAndCloses()
    {
        openFor(ctEfficacy, QStringLiteral("Mr John Smith"));
        frmMain->btnHomeClick();
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/efficacy"), QStringLiteral("500")));
        bool noticeUpAtMessage = true;
        app->onMessage = [&](const QString &) { noticeUpAtMessage = frmModal->isVisible(); };
        frmWizard->btnRunCalculationClick();
        // The failure is cleared before any check, because a failing check returns from the test
        // and would otherwise leave the failure set for later tests.
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/efficacy"), QString()));
        const QStringList m = app->TakeMessages();
        QCOMPARE(m.size(), 1);
        QVERIFY2(m.first().startsWith(QStringLiteral("Error processing request. Error:")), qPrintable(m.first()));
        QVERIFY(!noticeUpAtMessage);
        // Nothing is docked, the home menu opened before the run stays visible, and the wizard is
        // closed.
        QVERIFY(!frmEfficacy->isVisible());
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        QVERIFY(!frmWizard->isVisible());
    }

    void anUnreadableSustainableConsumptionReplyIsAFailedRun()
    {
        openFor(ctSusCons, QStringLiteral("Mr John Smith"));
        frmMain->btnHomeClick();
        // A failure given with the text: prefix, rather than a status, must still count as a
        // failed run. It gives one message, docks no view and closes the wizard.
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/suscon"), QStringLiteral("text:{\"a\":1}")));
        frmWizard->btnRunCalculationClick();
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/suscon"), QString()));
        QCOMPARE(app->TakeMessages().size(), 1);
        QVERIFY(!frmSusCons->isVisible());
        QVERIFY(!frmWizard->isVisible());
    }

    // Goes back to the client page and makes read_client fail, then picks another client. The
    // result must be exactly one message, with Smith still current in dmAPI and in the main
    // window. The wizard stays on pgClient. There is one read attempt and no forecast post.
    void aPickThatFailsToLoadKeepsThePreviousClient()
    {
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        const QString before = dmAPI->ClientID;
        frmWizard->btnFirstClick();
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/read_client"), QStringLiteral("500")));
        app->Standin().clearLog();
        const int david = rowOf(QStringLiteral("Mr David Nguyen"));
        QVERIFY(david > 0);
        frmWizard->strgrdClientsClickCell(david);
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/read_client"), QString()));
        const QStringList m = app->TakeMessages();
        // The failure text includes the messages and the current name, to show which client ended
        // up current.
        QVERIFY2(m.size() == 1, qPrintable(m.join('|') + dmAPI->ClientName));
        QCOMPARE(dmAPI->ClientID, before);
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Mr John Smith"));
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);
        QVERIFY(app->Standin().requests(QStringLiteral("clients/read_client")).size() == 1);
        QVERIFY(app->Standin().requests(QStringLiteral("projection/singleforecast")).isEmpty());
    }

    // A switch whose saved parameters cannot be read leaves the previous client
    // current in every window: the main window and its home menu, this wizard,
    // the what-if wizard with its run, and the views drawn for him.
    void aSwitchWhoseSavedParametersFailKeepsThePreviousClient_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << "500";
        QTest::newRow("not a reply") << "text:nonsense";
    }
    // First makes Smith current everywhere: a forecast run, a what-if run, the NRA tile's text and
    // ConsumptionPA. It then picks Mrs Patel while getsusconsparams fails. Every one of those
    // values must stay Smith's, with exactly one message raised.
    void aSwitchWhoseSavedParametersFailKeepsThePreviousClient()
    {
        QFETCH(QString, failure);
        const QString smith = QStringLiteral("Mr John Smith");
        openFor(ctSingleForecast, smith);
        const QString id = dmAPI->ClientID;
        frmWizard->btnRunCalculationClick();
        QVERIFY(frmSingleForecast->isVisible());
        const int forecastRows = frmSingleForecast->strgrdNetWealth->RowCount();
        frmMain->btnHome->click();
        frmMain->btnWhatIf->click();
        frmWzdWhatIf->btnCalculate->click();
        app->TakeMessages();
        QVERIFY(frmWzdWhatIf->HasRunForCurrentClient());
        const QString tile = frmWzdWhatIf->frmTileNRA->lblClientValue->text();
        const float goal = frmMain->ConsumptionPA;
        // The goal must be above 15000 before the switch, so comparing it afterwards shows it was
        // kept rather than reset.
        QVERIFY(goal > 15000);

        frmWizard->show();
        frmWizard->btnFirstClick();
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/getsusconsparams"), failure));
        frmWizard->strgrdClientsClickCell(rowOf(QStringLiteral("Mrs Priya Patel")));
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/getsusconsparams"), QString()));
        QCOMPARE(app->TakeMessages().size(), 1);

        QCOMPARE(dmAPI->CurrentClientID(), id);
        QCOMPARE(dmAPI->ClientID, id);
        QCOMPARE(dmAPI->ClientName, smith);
        QCOMPARE(frmMain->lblClientName->text(), smith);
        QCOMPARE(frmMain->Panel(7)->text(), smith);
        QCOMPARE(frmMain->ConsumptionPA, goal);
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);
        // Moving to pgConfirm rebuilds the client status panel, which must still name Smith.
        frmWizard->wzd1->SetActivePage(frmWizard->pgConfirm);
        QVERIFY(StatusBarText(frmWizard->statClient).contains(smith));
        QVERIFY(frmWzdWhatIf->HasRunForCurrentClient());
        QVERIFY(frmWzdWhatIf->chtWhatIf->HasData());
        QCOMPARE(frmWzdWhatIf->frmTileNRA->lblClientValue->text(), tile);
        QCOMPARE(frmSingleForecast->strgrdNetWealth->RowCount(), forecastRows);
        // What runs next runs for him.
        frmWizard->hide();
        frmMain->btnHome->click();
        app->Standin().clearLog();
        // A home-menu run uses no wizard page, so its ClientID shows which client is current.
        frmMain->btnSusCons->click();
        QCOMPARE(lastRequest(QStringLiteral("projection/suscon")).value("ClientID"), id);
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // Leaves the wizard on pgConfirm, then makes Mrs Patel current through dmAPI while the wizard
    // is hidden. When shown again, the wizard stays on pgConfirm but shows her: her client line,
    // and a status ending ": 67", the partner retirement age her data row lists. A run then posts
    // her ID and a PartnerNRA of 67.
    void theWizardFollowsAClientMadeCurrentElsewhere()
    {
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        frmWizard->wzd1->SetActivePage(frmWizard->pgConfirm);
        frmWizard->hide();
        // Another window makes another client current.
        QVERIFY(dmAPI->LoadClientInfo(RowClientID(frmWizard->strgrdClients, rowOf(QStringLiteral("Mrs Priya Patel")))));
        frmWizard->show();
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgConfirm);
        QVERIFY(StatusBarText(frmWizard->statClient).contains(QStringLiteral("Mrs Priya Patel")));
        QVERIFY(StatusBarText(frmWizard->statNRA).endsWith(QStringLiteral(": 67")));
        app->Standin().clearLog();
        frmWizard->btnRunCalculationClick();
        QCOMPARE(lastRequest(QStringLiteral("projection/singleforecast")).value("ClientID"), dmAPI->ClientID);
        QCOMPARE(lastRequest(QStringLiteral("projection/singleforecast")).value("PartnerNRA"), QStringLiteral("67"));
    }

    void homeMenuRunsPostTheSavedClientWithTheDefaults_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QWidget *>("view");
        QTest::newRow("best estimate") << "btnBestEstimate" << "projection/singleforecast"
                                       << static_cast<QWidget *>(frmSingleForecast);
        QTest::newRow("efficacy") << "btnEfficacy" << "projection/efficacy" << static_cast<QWidget *>(frmEfficacy);
        QTest::newRow("sustainable consumption") << "btnSusCons" << "projection/suscon"
                                                 << static_cast<QWidget *>(frmSusCons);
    }
    // The wizard's edit of 70 must not reach a home-menu run, which posts the saved 67.
    // ConsumptionPA is set to 45000 and EnableBasicMenuButtons is called, so the button is enabled
    // before the click. The forecast posts no InvSimGranularity, while efficacy and sustainable
    // consumption do. AnnualConsumption is posted by the forecast and efficacy only, as 45000.
    void homeMenuRunsPostTheSavedClientWithTheDefaults()
    {
        QFETCH(QString, button);
        QFETCH(QString, resource);
        QFETCH(QWidget *, view);
        openFor(ctSingleForecast, QStringLiteral("Mr John Smith"));
        // An edit in the wizard is not what the home menu runs.
        frmWizard->spnNRA1->setValue(70);
        Q_EMIT frmWizard->spnNRA1->editingFinished();
        frmWizard->hide();
        frmMain->btnHomeClick();
        frmMain->ConsumptionPA = 45000;
        frmMain->EnableBasicMenuButtons();
        app->Standin().clearLog();
        // The button is found by its object name from the data row.
        auto *b = frmMain->findChild<QPushButton *>(button);
        QVERIFY(b->isEnabled());
        b->click();
        const TLoggedRequest r = lastRequest(resource);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.value("NRA"), QStringLiteral("67"));
        QCOMPARE(r.value("InvSimGranularity").isEmpty(), resource.endsWith(QLatin1String("singleforecast")));
        if (r.has("AnnualConsumption"))
            QCOMPARE(r.value("AnnualConsumption"), QStringLiteral("45000"));
        QCOMPARE(r.has("AnnualConsumption"), !resource.endsWith(QLatin1String("suscon")));
        QVERIFY(view->isVisible());
        QCOMPARE(view->parentWidget(), frmMain->pnlMain);
        // The settings lines come from what was posted.
        QCOMPARE(frmWizard->DetailsLines(true, true).at(1),
                 QStringLiteral("Retirement Age: 67: Partner's Retirement Age: N.A."));
        QVERIFY(frmWizard->DetailsLines(true, true).at(4).contains(CurrencyText(45000, 0)));
        if (view == frmSingleForecast) {
            // A home-menu forecast keeps the advanced panel hidden, unlike a wizard run.
            QVERIFY(!frmSingleForecast->pnlAdvanced->isVisibleTo(frmSingleForecast));
            QCOMPARE(frmSingleForecast->memDetails->toPlainText().split(QLatin1Char('\n')).at(1),
                     QStringLiteral("Retirement Age: 67: Partner's Retirement Age: N.A."));
        }
        QVERIFY(app->TakeMessages().isEmpty());
    }

    void theNavigationItemsOpenTheWizardForTheirKind_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("kind");
        QTest::newRow("forecast") << "navitmNavSingleForecast" << int(ctSingleForecast);
        QTest::newRow("efficacy") << "navitmNavEfficacy" << int(ctEfficacy);
        QTest::newRow("sustainable consumption") << "navitmNavSusCons" << int(ctSusCons);
    }
    void theNavigationItemsOpenTheWizardForTheirKind()
    {
        QFETCH(QString, item);
        QFETCH(int, kind);
        // The answer is set up before the click. Its callback rejects the wizard, so the modal run
        // returns and Answered shows the wizard was opened.
        const TModalAnswer wizard(frmWizard, [](QWidget *) { frmWizard->reject(); }, QStringLiteral("The wizard"));
        frmMain->findChild<QToolButton *>(item)->click();
        QVERIFY2(wizard.Answered(), qPrintable(wizard.Failure()));
        // The wizard's CalcType after the click must match the kind in the row.
        QCOMPARE(int(frmWizard->CalcType), kind);
    }

    void anEmptyClientListNeverOpensTheWizard()
    {
        // The summaries are copied and cleared. They are restored straight after exec, before any
        // check, so later tests still find their clients even if a comparison below fails.
        const QVector<TClientSummary> saved = arClientSummaries;
        arClientSummaries.clear();
        // With no clients, exec returns Rejected and raises one message, and the wizard is left
        // hidden.
        QCOMPARE(frmWizard->exec(), int(QDialog::Rejected));
        arClientSummaries = saved;
        QCOMPARE(app->TakeMessages(),
                 QStringList{QStringLiteral("Please load clients in the database before running this calculation")});
        QVERIFY(!frmWizard->isVisible());
    }

    // The next adviser to sign in finds the wizard as a fresh start shows it:
    // no search of the last one's, and none of their settings, so that a
    // first run of the new adviser's own client posts the designer's.
    void theNextAdviserFindsTheWizardFresh_data() { TAppFixture::AddClientListRows(); }
    // Logs in again, then changes the search, the settings and the page as one adviser, and closes
    // the wizard. The guard logs in once more when the test ends, whichever way it ends. A second
    // adviser then logs in through LogInWhileClientListFails with the row's clientList. Every
    // setting must be back to its default. Rows with a non-empty clientList stop after those
    // checks; only the empty one reopens the wizard and runs.
    void theNextAdviserFindsTheWizardFresh()
    {
        QFETCH(QString, clientList);
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        frmWizard->CalcType = ctSingleForecast;
        frmWizard->show();
        frmWizard->btnFirstClick();
        QTest::keyClicks(frmWizard->txtSearch, QStringLiteral("Smi"));
        // "Smi" narrows the grid to the single Smith row.
        QCOMPARE(frmWizard->strgrdClients->rowCount(), 1);
        frmWizard->strgrdClientsClickCell(rowOf(QStringLiteral("Mr John Smith")));
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgCalcSettings);
        frmWizard->chkHomeEquity->click();
        frmWizard->trkHomeEquity->setValue(45);
        frmWizard->chkBequests->click();
        frmWizard->rdgrpAgePnesionItem0->click();
        frmWizard->rbInvSimStoch->click();
        // Index 9 shows 10 simulations. After the second login the combo must be back to "1".
        frmWizard->cmbInvSimNo->setCurrentIndex(9);
        frmWizard->chkAuditEfficacy->click();
        frmWizard->wzd1->GoNext();
        close();

        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        app->TakeMessages();

        // As designed: home equity not released (30% when it is), bequests and
        // discretionary spending allowed in full, the age pension constant in
        // real terms, a deterministic forecast, no audit.
        QCOMPARE(frmWizard->txtSearch->text(), QString());
        QVERIFY(!frmWizard->chkHomeEquity->isChecked());
        // The home-equity spin and slider return to 30 while the checkbox is off.
        QCOMPARE(frmWizard->spnHomeEquity->value(), 30);
        QCOMPARE(frmWizard->trkHomeEquity->value(), 30);
        QVERIFY(frmWizard->chkBequests->isChecked());
        QVERIFY(frmWizard->chkDiscSpend->isChecked());
        QVERIFY(frmWizard->rdgrpAgePnesionItem2->isChecked());
        QVERIFY(frmWizard->rbInvSimDet->isChecked());
        QVERIFY(!shownIn(frmWizard->pnlInvSimStoch));
        QCOMPARE(frmWizard->cmbInvSimNo->currentText(), QStringLiteral("1"));
        QVERIFY(!frmWizard->chkAuditEfficacy->isChecked());
        if (!clientList.isEmpty())
            return;

        frmWizard->show();
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);
        // A cleared search shows one grid row per client summary.
        QCOMPARE(frmWizard->strgrdClients->rowCount(), int(arClientSummaries.size()));
        openFor(ctSingleForecast, QStringLiteral("Mr Peter Hart"));
        QVERIFY(!shownIn(frmWizard->pnlHomeEquity));
        QVERIFY(shownIn(frmWizard->pnlBequest));
        app->Standin().clearLog();
        frmWizard->wzd1->CustomButton(1)->click();
        const TLoggedRequest r = lastRequest(QStringLiteral("projection/singleforecast"));
        QCOMPARE(r.status, 200);
        // With home equity unchecked, the post carries 0 rather than the 30 the controls show. The
        // other defaults post 100, 100, "C" and "D".
        QCOMPARE(r.value("HomeEqReleasePerc"), QStringLiteral("0"));
        QCOMPARE(r.value("PropnOfDeathBenConsumed"), QStringLiteral("100"));
        QCOMPARE(r.value("PropnOfDiscSpendingConsumed"), QStringLiteral("100"));
        QCOMPARE(r.value("AgePensionEscRate"), QStringLiteral("C"));
        QCOMPARE(r.value("InvSimType"), QStringLiteral("D"));
    }
};

// Slots run in declaration order, so state left in the shared forms by one test reaches the next.
QTEST_MAIN(TestWizard)
#include "test_wizard.moc"
