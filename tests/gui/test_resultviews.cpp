// The efficacy and sustainable-consumption views drawn from the stand-in's
// replies: their figures, gauges, panels and charts, what follows the level
// and the slider, and another client or the next adviser clearing them.
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormSusConsumption.h"
#include "ReplyFigures.h"
#include "ResultsFixture.h"
#include "SusConsLookup.h"
#include "TestShots.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WindowRoom.h"

#include <QBarCategoryAxis>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cmath>

// Test cases for the efficacy and sustainable-consumption forms. Most of them run a calculation
// through runEfficacy or runSusCons and then compare what each form shows with figures worked out
// independently from the same result. Some set a form's fields directly and call UpdateForm, so an
// edge value can be tested without a calculation.
class TestResultViews : public TResultsTest {
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ efficacy

    void theEfficacyViewDrawsTheStandinsResult()
    {
        // The reply text kept in memEfficacy is parsed again here. Each expected value therefore
        // comes from the raw reply, not from the form's own fields.
        runEfficacy();
        // The figures as the reply gives them, read as Singles as the program reads them.
        const QString reply = IO().memEfficacy.Text();
        // Both readers return float, so every QCOMPARE below is float against float. QCOMPARE
        // compares floats fuzzily, but a double compared with a float would not match.
        const auto number = [&](const char *name) { return float(ReplyNumber(reply, QLatin1String(name))); };
        const auto listed = [&](const char *name, int i) {
            return float(ReplyListNumber(reply, QLatin1String(name), i));
        };
        // H is the number of years the over-time charts must plot. It is checked to be positive so
        // that the size comparisons below cannot pass on two empty series.
        const int H = int(number("Horizon95Perc"));
        QVERIFY(H > 0);
        QCOMPARE(frmEfficacy->RunClientID, clientA);
        const float ruin = number("ProbRuin");
        // ProbRuin comes as a fraction and the edit shows a percentage, so 0.12 in the reply must
        // read 12 in txtProbRuin.
        QCOMPARE(float(frmEfficacy->txtProbRuin->Value()), ruin * 100.0f);
        QCOMPARE(float(frmEfficacy->txtPropnRxRuin->Value()), number("AvgPropnRxInRuin") * 100.0f);
        QCOMPARE(float(frmEfficacy->txtNoYrsInRuin->Value()), number("AvgYrsInRuin"));
        // The gauge shows success rather than ruin. The edge test below shows 0.25 ruin giving
        // position 75.
        const float success = EfficacyGaugePosition(ruin);
        QCOMPARE(frmEfficacy->gaugeSuccess->Position(), success);
        QCOMPARE(frmEfficacy->gaugeSuccess->PenColour(), ToQColor(Success2Colour(success)));
        // The reply's market figures are fractions; the edits show percentages cut to two decimals.
        QVERIFY(number("ProbCapitalLoss") < 1);
        // TruncPercent2 cuts rather than rounds. For example, a fraction of 0.123456 becomes
        // 12.34, not 12.35.
        QCOMPARE(float(frmEfficacy->txtProbLoss->Value()), TruncPercent2(number("ProbCapitalLoss")));
        QCOMPARE(float(frmEfficacy->txtVol->Value()), TruncPercent2(number("MarketVol")));
        // The bequest fraction becomes a whole percentage held between 0 and 100. For example,
        // 0.734 becomes 73, and 1.7 becomes 170, which shows as 100.
        QCOMPARE(frmEfficacy->progBequest->value(), std::clamp(qRound(number("AvgBequestPerc") * 100), 0, 100));
        // Series 1 of the wealth chart and series 6 of the super chart each hold one point per
        // year of the horizon.
        QCOMPARE(frmEfficacy->chtWxOverTime->Points(1).size(), H);
        QCOMPARE(frmEfficacy->chtSuperOverTime->Points(6).size(), H);
        // The band's middle line is the median path; the quartiles are the second to fourth figures.
        QCOMPARE(float(frmEfficacy->chtWxOverTime->Points(1).at(0).y()), listed("WealthOverTime_Median", 0) / 1000);
        // The histogram of wealth at retirement always has ten bars, one per listed figure.
        QCOMPARE(frmEfficacy->chtWxNRA_Total->Points(0).size(), 10);
        // The numbered edits count from 1 while the reply's list counts from 0, so _3 reads index
        // 2 and _4 reads index 3.
        QCOMPARE(float(frmEfficacy->txtWxNRA_Total_3->Value()), listed("WealthAtNRA_Total", 2) / 1000);
        QCOMPARE(float(frmEfficacy->txtWxNRA_Cash_4->Value()), listed("WealthAtNRA_Cash", 3) / 1000);
        QVERIFY(frmEfficacy->chtWxOverTime->IsBuilt());
        // A screenshot of the main window under this name is kept for inspection. It plays no part
        // in the test's result.
        SaveShot(frmMain, QStringLiteral("efficacy"));
    }

    // No calculation runs here. The fields are set directly and UpdateForm redraws from them, so
    // limit values can be tried.
    void theEfficacyGaugeAndItsEdges()
    {
        frmEfficacy->ProbRuin = 0.25f;
        frmEfficacy->AvgBequestPerc = 1.7f; // beyond the bar: shown full, not left at the last value
        // A horizon of zero must leave the over-time series empty instead of drawing stale points.
        frmEfficacy->LongestTimeHorizon = 0;
        frmEfficacy->UpdateForm();
        // 0.25 ruin gives 100 × (1 − 0.25) = 75 on the gauge, which falls in the orange band.
        QCOMPARE(frmEfficacy->gaugeSuccess->Position(), 75.0f);
        QCOMPARE(frmEfficacy->gaugeSuccess->PenColour(), QColor(0xFF, 0xA5, 0x00)); // $00A5FF is orange
        QCOMPARE(frmEfficacy->progBequest->value(), 100);
        QVERIFY(frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(frmEfficacy->chtSuperOverTime->Points(3).isEmpty());
        frmEfficacy->AvgBequestPerc = -0.2f;
        frmEfficacy->ProbRuin = 0.75f;
        // Below zero, the bequest is clamped to an empty bar. At 0.75 ruin, success is 25 and the
        // pen turns red.
        frmEfficacy->UpdateForm();
        QCOMPARE(frmEfficacy->progBequest->value(), 0);
        QCOMPARE(frmEfficacy->gaugeSuccess->PenColour(), QColor(0xFF, 0, 0));
    }

    // The panel is shown only while the client's age is strictly below the retirement age in
    // force. That age is the run's own NRA when a run exists for this client, and otherwise the
    // record's NRA.
    void theWealthAtRetirementPanelFollowsTheRunsRetirementAge_data()
    {
        QTest::addColumn<int>("recordNRA");
        QTest::addColumn<int>("runNRA"); // 0: no run for this client
        QTest::addColumn<float>("age");
        QTest::addColumn<bool>("visible");
        QTest::newRow("record before retirement") << 65 << 0 << 58.4f << true;
        QTest::newRow("record: past retirement") << 60 << 0 << 61.0f << false;
        // Equal ages hide the panel, which shows that the comparison is strict.
        QTest::newRow("record: equal ages") << 60 << 0 << 60.0f << false;
        QTest::newRow("the run's age holds over the record's") << 60 << 67 << 61.0f << true;
        QTest::newRow("the run's age, past it") << 70 << 60 << 61.0f << false;
    }
    void theWealthAtRetirementPanelFollowsTheRunsRetirementAge()
    {
        QFETCH(int, recordNRA);
        QFETCH(int, runNRA);
        QFETCH(float, age);
        QFETCH(bool, visible);
        // The live summary entry and the current age are changed for this row. Both are put back
        // before QCOMPARE, because a failing QCOMPARE returns at once and would otherwise leave
        // the altered record for the later tests.
        TClientSummary &entry = arClientSummaries[dmAPI->ClientIndx];
        const int savedNRA = entry.Details.NRA;
        const float savedAge = dmAPI->x;
        entry.Details.NRA = recordNRA;
        dmAPI->x = age;
        // An empty RunClientID means no run belongs to this client, so RunNRA is ignored and the
        // record's NRA decides.
        frmEfficacy->RunClientID = runNRA ? dmAPI->ClientID : QString();
        frmEfficacy->RunNRA = runNRA;
        // Docking the page is what recomputes the panel's visibility.
        frmMain->DockPage(frmEfficacy);
        const bool seen = frmEfficacy->pnlWealthAtNRA->isVisible();
        entry.Details.NRA = savedNRA;
        dmAPI->x = savedAge;
        QCOMPARE(seen, visible);
    }

    void withNoCurrentClientThePanelIsLeftAlone()
    {
        // The panel is made visible first, so that any hiding done without a current client would
        // show up in the check.
        frmEfficacy->pnlWealthAtNRA->setVisible(true);
        frmMain->HideAllForms();
        dmAPI->ClearCurrentClient();
        frmMain->DockPage(frmEfficacy);
        QVERIFY(frmEfficacy->pnlWealthAtNRA->isVisible());
        // TakeMessages returns the queued messages and empties the queue. An empty list shows that
        // docking without a client raised no message.
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // At the window's default size, beside the wider bar of advanced mode, every figure of
    // the efficacy view reads whole in its edit.
    void theEfficacyFiguresReadWholeAtTheDefaultSize()
    {
        // The size object lives for the whole test. The histogram test below passes false where
        // this one passes true.
        const TDefaultWindowSize size(true);
        runEfficacy();
        // The view may appear only after the run completes, so this polls for it up to
        // kLongestWaitMs.
        QTRY_VERIFY2_WITH_TIMEOUT(frmEfficacy->txtProbRuin->isVisible(), "the efficacy view shown", kLongestWaitMs);
        // Layout requests queued by the resize are handled now, so the edits' widths reflect the
        // new size before they are measured.
        QCoreApplication::sendPostedEvents(); // the layouts of the new size
        // A blank edit could never be cut, so this makes sure there is text to measure.
        QVERIFY(!frmEfficacy->txtNoYrsInRuin->displayText().isEmpty());
        // On failure the message reports the window's actual width.
        QVERIFY2(TDefaultWindowSize::Kept(), qPrintable(QStringLiteral("%1 px wide").arg(frmMain->width())));
        // CutEdits lists each edit whose text does not fit. The list is joined into the failure
        // message.
        const QStringList cut = CutEdits(frmEfficacy);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        SaveShot(frmMain, QStringLiteral("efficacy-advanced"));
    }

    // At the window's default size the bars of the distribution of wealth at retirement
    // carry their own amounts (in thousands): a label under every bar or every other one,
    // none under a neighbour's bar, and no two of them meeting.
    void theWealthAtRetirementBarsCarryTheirOwnAmounts()
    {
        // A client is chosen by surname. The loop keeps the last match; if there is none, the ID
        // stays empty and LoadClientInfo is expected to fail the QVERIFY.
        QString before; // retirement ahead: the panel is shown
        for (const TClientSummary &e : std::as_const(arClientSummaries))
            if (e.Surname == QLatin1String("Patel"))
                before = e.ID;
        QVERIFY(dmAPI->LoadClientInfo(before));
        const TDefaultWindowSize size(false);
        runEfficacy();
        TResultChart *chart = frmEfficacy->chtWxNRA_Total;
        QTRY_VERIFY2_WITH_TIMEOUT(chart->isVisible() && chart->IsBuilt(), "the histogram shown", kLongestWaitMs);
        QCoreApplication::sendPostedEvents(); // the layouts of the new size, and the redraw for it

        QStringList amounts;
        for (int k = 1; k <= 10; ++k)
            amounts << DisplayLocale().toString(std::round(double(frmEfficacy->WealthAtNRA_Total.arValues[k]) / 1000), 'f', 0);
        auto *axis = qobject_cast<QBarCategoryAxis *>(chart->Chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QStringList labels;
        // Labels may carry zero-width spaces. These are stripped so that the comparison is made on
        // the visible text only.
        for (const QString &c : axis->categories())
            labels << QString(c).remove(QChar(0x200B));
        // The labels and the amounts are joined into one message, so that any failure below shows
        // both.
        const QString both = labels.join(QLatin1Char('|')) + QStringLiteral(" for ") + amounts.join(QLatin1Char('|'));
        QVERIFY2(labels.size() == amounts.size(), qPrintable(both));
        for (int k = 0; k < labels.size(); ++k) {
            // A label may be blank, but a label that is shown must be its own bar's amount, never
            // a neighbour's.
            QVERIFY2(labels[k].isEmpty() || labels[k] == amounts[k], qPrintable(both));
            // A blank label needs a shown label just before it. This rules out two blanks in a row
            // and also a blank under the first bar.
            QVERIFY2(!labels[k].isEmpty() || (k > 0 && !labels[k - 1].isEmpty()), qPrintable(both));
        }

        // The chart's scene is scanned for visible text items whose text is one of the amounts.
        // Their scene rectangles are where the labels were actually painted.
        auto *view = chart->findChild<QChartView *>();
        QVERIFY(view);
        QList<QRectF> drawn;
        for (QGraphicsItem *item : view->scene()->items())
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item);
                t && t->isVisible() && amounts.contains(t->toPlainText().remove(QChar(0x200B))))
                drawn << t->sceneBoundingRect();
        // The number of painted labels must equal the number of non-blank category labels, which
        // is the total minus the empty strings.
        QCOMPARE(int(drawn.size()), int(labels.size() - labels.count(QString())));
        // Every pair of painted labels is tested for overlap. With at most ten labels, that is at
        // most 45 checks.
        for (int i = 0; i < drawn.size(); ++i)
            for (int j = i + 1; j < drawn.size(); ++j)
                QVERIFY2(!drawn[i].intersects(drawn[j]), qPrintable(both));
    }

    void anotherClientClearsTheEfficacyView()
    {
        runEfficacy();
        QVERIFY(!frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        // Reloading the client already shown must not clear the result.
        QVERIFY(dmAPI->LoadClientInfo(clientA)); // the same client keeps it
        QVERIFY(!frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(dmAPI->LoadClientInfo(clientB));
        // A different client resets everything: horizon, run owner, both charts, the ruin edit and
        // the gauge.
        QCOMPARE(frmEfficacy->LongestTimeHorizon, 0);
        QVERIFY(frmEfficacy->RunClientID.isEmpty());
        QVERIFY(frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(frmEfficacy->chtWxNRA_Total->Points(0).isEmpty());
        QCOMPARE(frmEfficacy->txtProbRuin->Value(), 0.0);
        QCOMPARE(frmEfficacy->gaugeSuccess->Position(), 0.0f);
    }

    // ------------------------------------------------------------ sustainable consumption

    void theSustainableConsumptionViewDrawsTheStandinsResult()
    {
        runSusCons();
        // The result has rows 0 to 10, each with a consumption amount. Row 10 holds a higher
        // amount than row 0.
        const TArray0To10OfTSusCons &ar = frmSusCons->arSusCons;
        QVERIFY(ar[10].ConsAmt > ar[0].ConsAmt);
        // The shortfall level can only be changed once a result exists. After a change of client
        // it is disabled again.
        QVERIFY(frmSusCons->spnShortfallProb->isEnabled());
        // GetSusCons gives the amount that can be consumed at a 10% shortfall. The edit and the
        // slider position both follow from it.
        const float s = GetSusCons(10, ar);
        QCOMPARE(float(frmSusCons->txtSusCons->Value()), s);
        const int position = PositionOfAmount(s, ar);
        QCOMPARE(frmSusCons->trkAmt->value(), position);
        // The figures under the slider come from ReadAtPosition at that same position. The label
        // shows the amount with no decimals after two spaces.
        const TSusConsReading r = ReadAtPosition(ar, position);
        QCOMPARE(frmSusCons->lblAmt->text(), QStringLiteral("Impact of consuming:  ") + CurrencyText(r.Amount, 0));
        QCOMPARE(float(frmSusCons->txtProbRuin->Value()), r.ProbRuin);
        QCOMPARE(float(frmSusCons->txtBequestVal->Value()), r.AvgBequestVal);
        QCOMPARE(frmSusCons->gaugeSuccess->Position(), SuccessTenths(r.ProbRuin));
        // The wealth chart plots one point per year entry of the row being read.
        QCOMPARE(frmSusCons->chtWxOverTime->Points(1).size(), ar[r.Row].arWxTotal.size());
        // The ruin chart's series 0 and 2 must be the frugal and aggressive areas that
        // SplitRuinAreas derives from the rows.
        const TRuinAreas areas = SplitRuinAreas(ar);
        QCOMPARE(frmSusCons->chtRuin->Points(0), areas.Frugal);
        QCOMPARE(frmSusCons->chtRuin->Points(2), areas.Aggressive);
        SaveShot(frmMain, QStringLiteral("suscons"));
    }

    // The shortfall level chosen by one adviser is not the next one's: their
    // first result is read at the designed 10%.
    void theNextAdviserReadsAtTheDesignedShortfall()
    {
        // The test starts from the default login. The scope guard logs in the same way again even
        // if a QCOMPARE returns early, so later tests keep that adviser.
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        runSusCons();
        frmSusCons->spnShortfallProb->setValue(25);

        // Logging in as another adviser must reset the shortfall level that the previous adviser
        // set to 25.
        app->LogIn(QStringLiteral("other@tallyra.example"));
        QCOMPARE(UserProfile.email, QStringLiteral("other@tallyra.example"));
        // Messages raised by the login are dropped so that they do not count against later checks.
        app->TakeMessages();
        // After the login the level is back at 10, disabled, and with no amount, since no result
        // exists yet.
        QCOMPARE(frmSusCons->spnShortfallProb->value(), 10.0);
        QVERIFY(!frmSusCons->spnShortfallProb->isEnabled());
        QCOMPARE(frmSusCons->txtSusCons->Value(), 0.0);
        // A fresh run for the new adviser is read at 10%, not at the 25 chosen before.
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.at(0).ID));
        runSusCons();
        QCOMPARE(float(frmSusCons->txtSusCons->Value()), GetSusCons(10, frmSusCons->arSusCons));
    }

    void theLevelAndTheSliderRedrawWhatDependsOnThem()
    {
        runSusCons();
        const TArray0To10OfTSusCons &ar = frmSusCons->arSusCons;
        // setValue emits valueChanged synchronously, so the amount and the slider are already
        // redrawn when the next line reads them.
        frmSusCons->spnShortfallProb->setValue(25);
        QCOMPARE(float(frmSusCons->txtSusCons->Value()), GetSusCons(25, ar));
        QCOMPARE(frmSusCons->trkAmt->value(), PositionOfAmount(GetSusCons(25, ar), ar));
        // Position 0 reads row 0 and position 100 reads row 10, the two ends of the slider.
        frmSusCons->trkAmt->setValue(0);
        QCOMPARE(frmSusCons->lblAmt->text(), QStringLiteral("Impact of consuming:  ") + CurrencyText(ar[0].ConsAmt, 0));
        QCOMPARE(float(frmSusCons->txtProbRuin->Value()), ar[0].ProbRuin);
        frmSusCons->trkAmt->setValue(100);
        QCOMPARE(float(frmSusCons->txtProbRuin->Value()), ar[10].ProbRuin);
        QCOMPARE(float(frmSusCons->txtNoYrsInRuin->Value()), ar[10].AvgYrsInRuin);
    }

    // The shortfall probability and the chance of success read 100 together,
    // whichever way the shortfall's tenth falls.
    void theGaugeAndTheShortfallShownAddUpToAHundred_data()
    {
        // Success is 100 minus the shortfall as displayed, not as held. For example, 9.54 shows as
        // 9.5%, so success is 90.5 rather than 90.46.
        QTest::addColumn<float>("probRuin"); // percent, as the reply's rows hold it
        QTest::addColumn<QString>("shortfall");
        QTest::addColumn<float>("success");
        QTest::newRow("tenth rounded down") << 9.54f << "9.5%" << 90.5f;
        QTest::newRow("tenth rounded up") << 12.37f << "12.4%" << 87.6f;
        QTest::newRow("a whole number") << 25.0f << "25.0%" << 75.0f;
        // 0.04 rounds to 0.0%, so the gauge must read a full 100.
        QTest::newRow("next to nothing") << 0.04f << "0.0%" << 100.0f;
    }
    void theGaugeAndTheShortfallShownAddUpToAHundred()
    {
        QFETCH(float, probRuin);
        QFETCH(QString, shortfall);
        QFETCH(float, success);
        runSusCons();
        // The rows are copied, row 0's ruin is replaced, and the copy is assigned back to the
        // form.
        TArray0To10OfTSusCons ar = frmSusCons->arSusCons;
        ar[0].ProbRuin = probRuin;
        frmSusCons->arSusCons = ar;
        frmSusCons->trkAmt->setValue(0);
        // If the slider was already at 0, setValue emits no change, so the redraw is triggered by
        // hand.
        frmSusCons->trkAmtPropertiesChange();
        QCOMPARE(frmSusCons->txtProbRuin->text(), shortfall);
        QCOMPARE(frmSusCons->gaugeSuccess->Position(), success);
    }

    void aResultAtTheOldPositionReplacesTheOldFigures()
    {
        runSusCons();
        // The slider position before the new result is kept, so the figures can be checked at that
        // same spot afterwards.
        const int position = frmSusCons->trkAmt->value();
        TArray0To10OfTSusCons ar = frmSusCons->arSusCons;
        // Everything but the shortfall line moves; the line keeps the slider where it is.
        for (int i = 0; i <= 10; ++i) {
            ar[i].AvgYrsInRuin += 5;
            ar[i].AvgBequestVal += 12345;
            // 250 is far beyond the bar's range, so the bar must show full (100).
            ar[i].AvgBequestPerc = 250; // beyond the bar
            for (TSingleArray &year : ar[i].arWxTotal)
                for (float &w : year)
                    w += 1000;
        }
        frmSusCons->arSusCons = ar;
        frmSusCons->UpdateForm();
        QCOMPARE(frmSusCons->trkAmt->value(), position);
        const TSusConsReading r = ReadAtPosition(ar, position);
        QCOMPARE(float(frmSusCons->txtNoYrsInRuin->Value()), r.AvgYrsInRuin);
        QCOMPARE(float(frmSusCons->txtBequestVal->Value()), r.AvgBequestVal);
        // Series 2 of the wealth chart starts at the third figure of the first year of the
        // reading.
        QCOMPARE(float(frmSusCons->chtWxOverTime->Points(2).at(0).y()), r.Wealth[0][2]);
        QCOMPARE(frmSusCons->progBequest->value(), 100);
    }

    void anotherClientClearsTheSustainableConsumptionView()
    {
        runSusCons();
        // The bequest rows are filled too, so the check below can show that a change of client
        // clears both arrays.
        frmSusCons->arSusConsBequest = frmSusCons->arSusCons;
        QVERIFY(dmAPI->LoadClientInfo(clientB));
        QCOMPARE(frmSusCons->arSusCons[10].ConsAmt, 0.0f);
        QCOMPARE(frmSusCons->arSusConsBequest[10].ConsAmt, 0.0f);
        QVERIFY(!frmSusCons->spnShortfallProb->isEnabled());
        // With no result, the label has no amount after it.
        QCOMPARE(frmSusCons->lblAmt->text(), QStringLiteral("Impact of consuming:"));
        QVERIFY(frmSusCons->chtRuin->Points(1).isEmpty());
        QVERIFY(frmSusCons->chtWxOverTime->Points(1).isEmpty());
        QCOMPARE(frmSusCons->txtSusCons->Value(), 0.0);
    }
};

// QTEST_MAIN builds the application and runs every private slot as a test. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestResultViews)
#include "test_resultviews.moc"
