// The what-if wizard driven as an adviser drives it, against the stand-in: the
// two ways in, the tiles and their panels, a run through "Run Analysis", the
// attribution page, saving and Finish.
#include "AppFixture.h"
#include "CalcServer.h"
#include "WindowRoom.h"
#include "ClientRecords.h"
#include "DialogAnswers.h"
#include "FormAudit.h"
#include "FormMain.h"
#include "FormSusConsumption.h"
#include "FormWizardSoA.h"
#include "FormWzdWhatIf.h"
#include "ReplyFigures.h"
#include "ReplyLog.h"
#include "SusConsLookup.h"
#include "TemplateSet.h"
#include "TestShots.h"
#include "TestSteps.h"
#include "UiChartMenu.h"
#include "UiClientGrids.h"
#include "UiPaintedText.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WhatIfCharts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

void typeInto(QSpinBox *s, const QString &text)
{
    s->setFocus();
    s->selectAll();
    QTest::keyClicks(s, text);
}

// How many of the picture's pixels are near `c`.
int pixelsNear(const QImage &picture, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor p = picture.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

// The figures a gauge painted last, drawn now: none when it shows no result.
QStringList figuresPainted(TSuccessGauge *g)
{
    g->grab();
    QStringList out;
    static const QRegularExpression digit(QStringLiteral("\\d"));
    for (const TPaintedText &t : g->PaintedTexts())
        if (t.text.contains(digit))
            out << t.text;
    return out;
}

bool containsStartingWith(const QStringList &list, const QString &start)
{
    for (const QString &s : list)
        if (s.startsWith(start))
            return true;
    return false;
}

} // namespace

class TestWhatIfWizard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TAppFixture> app;
    QString single, couple;
    TfrmWzdWhatIf *w = nullptr;

    int requests(const char *resource) { return int(app->Standin().requests(QLatin1String(resource)).size()); }

    // The home menu's what-if start for `id`.
    void start(const QString &id)
    {
        QVERIFY(dmAPI->LoadClientInfo(id));
        frmMain->btnHome->click();
        QVERIFY(frmMain->btnWhatIf->isEnabled());
        frmMain->btnWhatIf->click();
        QCOMPARE(w->wiz1->ActivePage(), w->pgActions);
        app->TakeMessages();
    }
    void openPanel(TfrmTile *tile)
    {
        tile->btnUpdate->click();
        QVERIFY(w->OpenPanel());
        QVERIFY(!w->pnlScroll->isVisible());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR)); // Finish builds the report
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndSignIn());
        QVERIFY(LoadClientList());
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            if (e.Surname == QLatin1String("Smith"))
                single = e.ID;
            if (e.Surname == QLatin1String("Patel"))
                couple = e.ID;
        }
        QVERIFY(!single.isEmpty() && !couple.isEmpty());
        frmMain->resize(1280, 900);
        frmMain->show();
        frmMain->btnHome->click();
        w = frmWzdWhatIf;
    }
    void cleanupTestCase() { app.reset(); }

    void theNavigationItemWithoutAClientOpensTheClientPageAndComputesNoTile()
    {
        dmAPI->ClearCurrentClient();
        frmMain->navitmAdmin->click();
        QVERIFY(w->isVisible());
        QCOMPARE(w->wiz1->ActivePage(), w->pgClient);
        QVERIFY(!w->wiz1->Button(TWizardButton::Next)->isEnabled());
        QVERIFY(w->frmTileNRA->lblClientValue->text().isEmpty());
        SaveShot(w, QStringLiteral("whatif-client-page"));

        // Picking a row loads that client (by its ID) and moves on to the actions.
        int row = -1;
        for (int r = 1; r <= w->strgrdClients->rowCount(); ++r)
            if (RowClientID(w->strgrdClients, r) == couple)
                row = r;
        QVERIFY(row > 0);
        w->strgrdClientsClickCell(row);
        QCOMPARE(dmAPI->CurrentClientID(), couple);
        QCOMPARE(w->wiz1->ActivePage(), w->pgActions);
        QVERIFY(w->frmTileAgePension->isVisibleTo(w)); // the advanced way shows it
        QCOMPARE(w->frmTileNRA->lblClientValue->text(), QStringLiteral("Retire at age 65"));
        QCOMPARE(w->frmTileNRA->lblPartnerValue->text(), QStringLiteral("Retire at age 67"));
    }

    void theHomeMenuStartLeavesTheReportButtonOnUntilHome()
    {
        QVERIFY(dmAPI->LoadClientInfo(single));
        frmMain->ConsumptionPA = 0;
        frmMain->btnHome->click();
        QVERIFY(!frmMain->btnReport->isEnabled());
        frmMain->btnWhatIf->click();
        QVERIFY(frmMain->btnReport->isEnabled());
        QVERIFY(w->isVisible());
        QCOMPARE(w->wiz1->ActivePage(), w->pgActions);
        QVERIFY(!w->wiz1->PageVisible(w->pgClient));
        QVERIFY(!w->frmTileAgePension->isVisibleTo(w));
        QVERIFY(w->frmTileHome->isVisibleTo(w) && w->frmTileBequest->isVisibleTo(w) && w->frmTileDisc->isVisibleTo(w));
        // A single client: no partner line on any tile.
        for (TfrmTile *t : w->Tiles())
            QVERIFY(t->lblPartnerValue->text().isEmpty());
        SaveShot(w, QStringLiteral("whatif-actions"));
        frmMain->btnHome->click();
        QVERIFY(!frmMain->btnReport->isEnabled());
    }

    void aRetiredClientHasNoRetirementAgeOrSavingsTile()
    {
        QString retired;
        for (const TClientSummary &e : std::as_const(arClientSummaries))
            if (e.Surname == QLatin1String("O'Brien"))
                retired = e.ID;
        QVERIFY(!retired.isEmpty());
        start(retired);
        QVERIFY(!w->frmTileNRA->isVisibleTo(w));
        QVERIFY(!w->frmTileSave->isVisibleTo(w));
        QVERIFY(w->frmTileWorkAfter->isVisibleTo(w));
        start(single);
        QVERIFY(w->frmTileNRA->isVisibleTo(w));
    }

    void pairedControlsFollowEachOther()
    {
        start(single);
        openPanel(w->frmTileNRA);
        QVERIFY(!w->pnlNRA_Partner->isVisible()); // a single client has no partner panel
        typeInto(w->txtNRA1, QStringLiteral("72"));
        QCOMPARE(w->trkNRA1->value(), 72);
        w->trkNRA1->setValue(55);
        QCOMPARE(w->txtNRA1->value(), 55);
        w->btnCancelRetirementAge->click();

        openPanel(w->frmTileSave);
        typeInto(w->txtSavings1, QStringLiteral("3000"));
        QCOMPARE(w->trkSavings1->value(), 2000);
        QCOMPARE(w->txtSavings1->value(), 2000);
        w->btnUpdateSavings->click();
        QCOMPARE(w->nSavings1, 2000.0f);
        QCOMPARE(w->frmTileSave->btnUpdate->text(), QStringLiteral("Updated"));

        openPanel(w->frmTileInvestStrategy);
        SaveShot(w, QStringLiteral("whatif-panel-growth"));
        w->btnCancelGrowth->click();

        openPanel(w->frmTileHome);
        w->trkHome->setValue(20);
        QCOMPARE(w->txtHome->value(), 20);
        QCOMPARE(w->lblHome->text(), QStringLiteral("20% is released when downsizing"));
        w->btnUpdateHome->click();
        QCOMPARE(w->frmTileHome->lblNewClientValue->text(), QStringLiteral("20% is released when downsizing"));
        w->ResetAllControls();
        QCOMPARE(w->nSavings1, 0.0f);
        QCOMPARE(w->nHomeEqRelease, 0);
    }

    void aCouplesPartnerChangeAloneMarksTheTile()
    {
        start(couple);
        openPanel(w->frmTileNRA);
        QVERIFY(w->pnlNRA_Partner->isVisible());
        w->trkNRA2->setValue(64);
        w->btnUpdateNRA->click();
        const TfrmTile *t = w->frmTileNRA;
        QVERIFY(t->pnlUpdatedValues->isVisibleTo(w));
        QCOMPARE(t->btnUpdate->text(), QStringLiteral("Updated"));
        QCOMPARE(t->ButtonImage(), 0);
        QCOMPARE(t->lblNewClientValue->text(), QStringLiteral("Unchanged"));
        QCOMPARE(t->lblNewPartnerValue->text(), QStringLiteral("Retire at age 64"));
        // A single-entry tile never has a partner line, even for a couple.
        QVERIFY(w->frmTileBequest->lblPartner->text().isEmpty());
        QVERIFY(w->frmTileBequest->lblNewPartnerValue->text().isEmpty());
        QCOMPARE(w->frmTileBequest->btnUpdate->text(), QStringLiteral("Update"));
        QVERIFY(!w->frmTileBequest->pnlUpdatedValues->isVisibleTo(w));
    }

    // Cancel puts back what the panel opened with, the spending the chart set included.
    void cancelRestoresThePanelAsItOpened()
    {
        start(single);
        openPanel(w->frmTileBequest);
        w->trkBequest->setValue(30);
        w->btnUpdateBequest->click();
        openPanel(w->frmTileBequest);
        w->trkBequest->setValue(50);
        w->btnCancelBequest->click();
        QVERIFY(w->pnlScroll->isVisible());
        QCOMPARE(w->trkBequest->value(), 30);
        QCOMPARE(w->txtBequest->value(), 30);
        w->GetUpdatedClientValues();
        QCOMPARE(w->nBequestPerc, 30);

        openPanel(w->frmTileDisc);
        w->trkDiscSpend->setValue(-40);
        QCOMPARE(w->nDiscSpendPerc, -40); // the chart takes it at once
        SaveShot(w, QStringLiteral("whatif-panel-spending"));
        QCOMPARE(w->chtDiscSpend->Points(1).first().y(), 0.6 * w->chtDiscSpend->Points(0).first().y());
        w->btnCancelDiscSpend->click();
        QCOMPARE(w->nDiscSpendPerc, 0);
        QCOMPARE(w->trkDiscSpend->value(), 0);

        // Reset after an update: the tile is unchanged again.
        openPanel(w->frmTileBequest);
        w->btnResetBequest->click();
        QCOMPARE(w->nBequestPerc, 0);
        QCOMPARE(w->frmTileBequest->btnUpdate->text(), QStringLiteral("Update"));
        QVERIFY(!w->frmTileBequest->pnlUpdatedValues->isVisibleTo(w));
    }

    // A saved value its control cannot hold is no action until the control moves.
    void aSavedValueTheControlCannotHoldIsNoAction_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("step");
        QTest::newRow("retirement age 45") << "nra" << 1;
        QTest::newRow("twelve work years") << "years" << 4;
        QTest::newRow("growth 62.5") << "growth" << 5;
        QTest::newRow("fund code 'i'") << "fund" << 6;
    }
    void aSavedValueTheControlCannotHoldIsNoAction()
    {
        QFETCH(QString, what);
        QFETCH(int, step);
        QVERIFY(dmAPI->LoadClientInfo(single));
        TClient &record = arClientSummaries[dmAPI->ClientIndx].Details;
        const TClient kept = record;
        if (what == QLatin1String("nra"))
            record.NRA = 45;
        else if (what == QLatin1String("years"))
            record.PostRxWorkYrs1 = 12;
        else if (what == QLatin1String("growth"))
            record.SuperGrowthNow = 62.5f;
        else
            record.ClientSuperFund = QStringLiteral("i");
        frmMain->btnHome->click();
        frmMain->btnWhatIf->click();
        w->GetUpdatedClientValues();
        QVERIFY(!w->StepChanged(step, false));
        // Moving the control makes it a choice.
        if (what == QLatin1String("nra"))
            w->trkNRA1->setValue(60);
        else if (what == QLatin1String("years"))
            w->trkEarningsYrs1->setValue(3);
        else if (what == QLatin1String("growth"))
            w->trkGrowthNow->setValue(40);
        else
            SetRadioGroupIndex(w->rdgpSuper1, 1);
        w->GetUpdatedClientValues();
        QVERIFY(w->StepChanged(step, false));
        record = kept;
    }

    void aRunThroughTheButton()
    {
        start(single);
        frmMain->ConsumptionPA = 0;
        dmAPI->SCUP.DesiredConsumption = 0;
        w->LoadUpdatedParametersFromSCUP(true);
        // The whole bequest: half of it can move the server's figure by less than
        // they differ between one client's simulations and another's.
        openPanel(w->frmTileBequest);
        w->trkBequest->setValue(-100);
        w->btnUpdateBequest->click();
        openPanel(w->frmTileNRA);
        w->trkNRA1->setValue(69);
        w->btnUpdateNRA->click();
        app->Standin().clearLog();
        w->btnCalculate->click();

        QCOMPARE(requests("projection/suscon"), 3);
        QCOMPARE(requests("projection/updatesusconsparams"), 1);
        const QStringList msgs = app->TakeMessages();
        QCOMPARE(msgs.size(), 1);
        QVERIFY(msgs[0].startsWith(QStringLiteral("The analysis has been completed.")));
        QCOMPARE(w->wiz1->ActivePage(), w->pgAttributions);
        QVERIFY(!NoResultShown(w->pgAttributions));
        QCOMPARE(w->progProgress->value(), 0);
        QCOMPARE(w->chtVsASFA->Bars().size(), 10);
        QCOMPARE(w->chtVsASFA->Markers().size(), 2);
        QCOMPARE(w->chtVsASFA->Markers()[1].x, 43200.0); // a single client's ASFA Comfortable
        QCOMPARE(w->chtVsASFA->Bars()[9].label, QStringLiteral("Bequest Objective"));

        const TWaterfall &wf = w->chtWhatIf->Waterfall();
        QVERIFY(w->chtWhatIf->HasData());
        QCOMPARE(wf.bars.size(), 10);
        QCOMPARE(wf.r[0], WholeHundreds(w->SavedSusCons));
        QCOMPARE(wf.r[9], WholeHundreds(w->SavedSusConsBequest));
        QVERIFY(wf.r[1] != wf.r[0]);            // the retirement age moved it
        QVERIFY(wf.r[9] > wf.r[8]);             // a smaller bequest leaves more to spend
        QCOMPARE(wf.r[2], wf.r[1]);             // unchanged steps copy the one before
        // The final bar stands at the bequest step's result, worked out from that step's reply.
        const double ruin = 100 - w->trkConfidence->value();
        QCOMPARE(double(wf.final.to), CutToHundreds(ReplyAmountAtShortfall(IO().memSusConsBequest.Text(), ruin)));
        QCOMPARE(wf.final.from, 0.0f);
        QVERIFY(wf.final.to != wf.r[8]);
        QCOMPARE(w->strgrdSummary->item(1, 2)->text(), CurrencyText(wf.r[0], 0));
        QCOMPARE(w->strgrdSummary->item(2, 1)->text(), CurrencyText(wf.r[1] - wf.r[0], 0));
        QVERIFY(w->strgrdSummary->item(1, 1)->text().isEmpty());
        QCOMPARE(w->strgrdSummary->item(11, 2)->text(), w->strgrdSummary->item(10, 2)->text());
        // A goal of 0 became the last result in whole hundreds, and the gauge reads it.
        QCOMPARE(float(w->txtConsumption->Value()), wf.r[9]);
        QVERIFY(w->gaugeSuccess->Position() > 0 && w->gaugeSuccess->Position() < 100);
        // What was saved is the chosen actions and the goal.
        const TLoggedRequest saved = app->Standin().requests(QStringLiteral("projection/updatesusconsparams")).last();
        QCOMPARE(saved.value(QStringLiteral("sNRA1")), QStringLiteral("69"));
        QCOMPARE(saved.value(QStringLiteral("sBequestPerc")), QStringLiteral("-100"));
        SaveShot(w, QStringLiteral("whatif-attribution"));
        w->pgcResults->setCurrentIndex(1);
        SaveShot(w, QStringLiteral("whatif-summary"));
        w->pgcResults->setCurrentIndex(0);

        // The confidence redraws from the same arrays; the gauge stays.
        const float gauge = w->gaugeSuccess->Position();
        const float before = w->SavedSusCons;
        app->Standin().clearLog();
        w->trkConfidence->setValue(80);
        QCOMPARE(w->spnConfidence->value(), 80);
        QCOMPARE(requests("projection/suscon"), 0);
        QCOMPARE(w->SavedSusCons, GetSusCons(20, frmSusCons->arSusCons));
        QVERIFY(w->SavedSusCons > before);
        QCOMPARE(w->gaugeSuccess->Position(), gauge);
        w->spnConfidence->setValue(90);
        QCOMPARE(w->trkConfidence->value(), 90);

        // The goal and its gauge: none is run below 5,000; from there the
        // server's run of the goal with every action, written as the report writes it.
        app->Standin().clearLog();
        w->txtConsumption->setValue(4999);
        QCOMPARE(w->gaugeSuccess->Position(), 100.0f);
        QCOMPARE(requests("projection/efficacy"), 0);
        w->txtConsumption->setValue(5000);
        QCOMPARE(requests("projection/efficacy"), 1);
        const double shortfall = std::round(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 1000) / 10;
        QCOMPARE(w->gaugeSuccess->Position(), float(std::round((100 - shortfall) * 10) / 10));
        // A goal typed is run once, when it is entered, not at every key.
        app->Standin().clearLog();
        w->txtConsumption->setFocus();
        w->txtConsumption->selectAll();
        QTest::keyClicks(w->txtConsumption, QStringLiteral("61000"));
        QCOMPARE(requests("projection/efficacy"), 0);
        QTest::keyClick(w->txtConsumption, Qt::Key_Return);
        QCOMPARE(w->txtConsumption->Value(), 61000.0);
        const QList<TLoggedRequest> typed = app->Standin().requests(QStringLiteral("projection/efficacy"));
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed[0].value(QStringLiteral("AnnualConsumption")), QStringLiteral("61000"));
        const double typedShortfall =
            std::round(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 1000) / 10;
        QCOMPARE(w->gaugeSuccess->Position(), float(std::round((100 - typedShortfall) * 10) / 10));
        SetRadioGroupIndex(w->rdgpSpending, 1);
        w->btnUpdateSpending->click();
        QCOMPARE(w->txtConsumption->Value(), 43200.0);
        SetRadioGroupIndex(w->rdgpSpending, 2);
        w->btnUpdateSpending->click();
        QCOMPARE(float(w->txtConsumption->Value()), w->SavedSusConsBequest);
    }

    // At the window's default size the summary table reads whole: every heading and
    // figure in its cell, none cut at the table's right edge.
    void theSummaryTableReadsWholeAtTheDefaultSize()
    {
        const TDefaultWindowSize size(false); // the wizard opens from the home page
        start(single); // the couple's saved actions stay as the other tests expect them
        openPanel(w->frmTileNRA);
        w->trkNRA1->setValue(60); // an earlier retirement: the impact is a loss
        w->btnUpdateNRA->click();
        w->btnCalculate->click();
        app->TakeMessages();
        QCOMPARE(w->wiz1->ActivePage(), w->pgAttributions);
        w->pgcResults->setCurrentWidget(w->strgrdSummary);
        QTRY_VERIFY2_WITH_TIMEOUT(w->strgrdSummary->isVisible(), "the summary tab shown", kLongestWaitMs);
        QCoreApplication::sendPostedEvents(); // the layouts of the new size
        QVERIFY(w->strgrdSummary->item(2, 1)->text().startsWith(QLatin1Char('('))); // a loss, in brackets
        QVERIFY(!w->strgrdSummary->item(11, 2)->text().isEmpty());
        QVERIFY2(TDefaultWindowSize::Kept(), qPrintable(QStringLiteral("%1 px wide").arg(frmMain->width())));
        const QStringList cut = CutCells(w->strgrdSummary);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        SaveShot(frmMain, QStringLiteral("whatif-summary-1200"));
        w->pgcResults->setCurrentIndex(0);
    }

    // "Edit chart properties..." on the two painted charts: what the dialog
    // changes is what the picture draws, and it stays through a redraw.
    void editChartPropertiesChangesThePaintedCharts_data()
    {
        QTest::addColumn<bool>("waterfall");
        QTest::newRow("progress against the ASFA standards") << false;
        QTest::newRow("waterfall") << true;
    }
    void editChartPropertiesChangesThePaintedCharts()
    {
        QFETCH(bool, waterfall);
        start(single);
        w->btnCalculate->click();
        app->TakeMessages();
        if (!waterfall)
            w->wiz1->SetActivePage(w->pgActions);
        QWidget *chart = waterfall ? static_cast<QWidget *>(w->chtWhatIf) : static_cast<QWidget *>(w->chtVsASFA);
        QTRY_VERIFY_WITH_TIMEOUT(chart->isVisible(), kLongestWaitMs);
        auto *painted = dynamic_cast<TPaintedChart *>(chart);
        QVERIFY(painted);
        // The part the test recolours and the one it hides, as the dialog lists them.
        const int recoloured = 0;                          // "ASFA Modest" / "Saved client details"
        const int hidden = waterfall ? 10 : 1;             // "final result" / "ASFA Comfortable"
        const QVector<TPaintedChart::TPart> before = painted->Parts();
        QCOMPARE(before[recoloured].name, waterfall ? QStringLiteral("Saved client details") : QStringLiteral("ASFA Modest"));
        QCOMPARE(before[hidden].name, waterfall ? QStringLiteral("final result") : QStringLiteral("ASFA Comfortable"));
        const QColor oldColour = before[recoloured].colour, hiddenColour = before[hidden].colour;
        const QColor newColour(0x20, 0x60, 0xff);
        const QImage drawnBefore = chart->grab().toImage();
        QVERIFY(pixelsNear(drawnBefore, oldColour) > 20);
        QCOMPARE(pixelsNear(drawnBefore, newColour), 0);

        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(30, 30), chart->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(chart, &e);
        TChartMenu *menu = frmAudit->popChartEdit();
        QCOMPARE(menu->Target(), chart);
        QVERIFY(menu->menEdit1->isEnabled());
        menu->hide();
        const TModalAnswer edit(nullptr, [&](QWidget *modal) {
            auto *dlg = qobject_cast<TChartEditDialog *>(modal);
            QVERIFY(dlg);
            QCOMPARE(dlg->txtTitle->text(), painted->ChartTitle());
            QCOMPARE(dlg->grdSeries->rowCount(), int(before.size()));
            dlg->txtTitle->setText(QStringLiteral("What the actions do"));
            dlg->grdSeries->item(recoloured, 0)->setText(QStringLiteral("Where you stand"));
            dlg->SetColour(recoloured, newColour);
            dlg->grdSeries->item(hidden, 0)->setCheckState(Qt::Unchecked);
            dlg->accept();
        }, QStringLiteral("The chart properties dialog"));
        menu->menEdit1->trigger();
        QVERIFY2(edit.Answered(), qPrintable(edit.Failure()));

        QCOMPARE(painted->ChartTitle(), QStringLiteral("What the actions do"));
        const QVector<TPaintedChart::TPart> after = painted->Parts();
        QCOMPARE(after[recoloured].name, QStringLiteral("Where you stand"));
        QCOMPARE(after[recoloured].colour, newColour);
        QVERIFY(!after[hidden].visible);
        auto drawnAsEdited = [&] {
            const QImage drawn = chart->grab().toImage();
            QVERIFY2(pixelsNear(drawn, oldColour) == 0, "the old colour is still drawn");
            QVERIFY2(pixelsNear(drawn, newColour) > 20, "the new colour is not drawn");
            if (!waterfall) // the hidden standard's arrow, line and legend entry are gone
                QCOMPARE(pixelsNear(drawn, hiddenColour), 0);
        };
        drawnAsEdited();
        if (waterfall) {
            // The final bar, black, is gone: only the axes, connectors and texts are black now.
            QVERIFY(pixelsNear(chart->grab().toImage(), Qt::black) < pixelsNear(drawnBefore, Qt::black));
            w->trkConfidence->setValue(80); // a redraw from the same run
            QVERIFY(w->chtWhatIf->HasData());
        } else {
            w->btnCalculate->click(); // a new run
            app->TakeMessages();
            w->wiz1->SetActivePage(w->pgActions);
        }
        drawnAsEdited();
        QCOMPARE(painted->Parts(), after);
    }

    // Each bar's value is written at the step's result: over a bar that rises to
    // it, under one that falls to it.
    // With nothing to show a chart draws its title only: no axis, no legend over
    // nothing; with a result, the amounts' axis says what it counts and the
    // legend names what is drawn.
    void aChartDrawsOnlyWhatItHas()
    {
        const QString counts = QStringLiteral("Sustainable consumption p.a.");
        const auto texts = [](QWidget &chart) {
            chart.grab();
            QStringList out;
            for (const TPaintedText &t : dynamic_cast<const TPaintedTexts &>(chart).PaintedTexts())
                out << t.text;
            return out;
        };
        TWhatIfProgressChart progress;
        progress.resize(860, 230);
        progress.setTitle(QStringLiteral("Progress"));
        QCOMPARE(texts(progress), QStringList{QStringLiteral("Progress")});
        progress.AddMarker(QStringLiteral("ASFA Modest"), 30000, Qt::red);
        QStringList shown = texts(progress);
        QVERIFY2(shown.contains(QStringLiteral("ASFA Modest")) && shown.contains(counts), qPrintable(shown.join(" | ")));
        QVERIFY2(!shown.contains(QStringLiteral("Sustainable Consumption")), qPrintable(shown.join(" | "))); // no bars yet
        progress.AddBar(0, 52000, QStringLiteral("Base scenario"));
        shown = texts(progress);
        QVERIFY2(shown.contains(QStringLiteral("Sustainable Consumption")), qPrintable(shown.join(" | ")));

        TWaterfallChart waterfall;
        waterfall.resize(760, 360);
        waterfall.setTitle(QStringLiteral("Attribution Analysis"));
        QCOMPARE(texts(waterfall), QStringList{QStringLiteral("Attribution Analysis")});
        waterfall.SetWaterfall(BuildWaterfall({62600, 62600, 64100, 64100, 64100, 60300, 60300, 60300, 60300, 60300}, true));
        shown = texts(waterfall);
        QVERIFY2(shown.contains(counts) && shown.contains(CurrencyText(0, 0)), qPrintable(shown.join(" | ")));
        waterfall.ClearSeries();
        QCOMPARE(texts(waterfall), QStringList{QStringLiteral("Attribution Analysis")});
    }

    // The amount axis of each painted chart takes round steps (1, 2 or 5 times
    // a power of ten) from $0 to a little above its largest figure, as the
    // other charts' axes do, rather than quarters of a rounded top ($18,750).
    void aPaintedChartsAxisTakesRoundSteps_data()
    {
        QTest::addColumn<bool>("waterfall");
        QTest::addColumn<double>("largest");
        QTest::addColumn<QStringList>("ticks");
        const QStringList toSixty{"$0", "$20,000", "$40,000", "$60,000"};
        // 51,500 and a tenth more, 56,650: three steps of $20,000.
        QTest::newRow("waterfall to $51,500") << true << 51500.0 << toSixty;
        // 62,600 and a tenth more, 68,860: four steps of $20,000.
        QTest::newRow("waterfall to $62,600")
            << true << 62600.0 << QStringList{"$0", "$20,000", "$40,000", "$60,000", "$80,000"};
        // 52,000 and a twentieth more, 54,600.
        QTest::newRow("progress to $52,000") << false << 52000.0 << toSixty;
        // 9,000 and a twentieth more, 9,450: five steps of $2,000.
        QTest::newRow("progress to $9,000")
            << false << 9000.0 << QStringList{"$0", "$2,000", "$4,000", "$6,000", "$8,000", "$10,000"};
    }
    void aPaintedChartsAxisTakesRoundSteps()
    {
        QFETCH(bool, waterfall);
        QFETCH(double, largest);
        QFETCH(QStringList, ticks);
        std::unique_ptr<QWidget> chart;
        if (waterfall) {
            auto *c = new TWaterfallChart;
            const float base = float(largest) - 4300;
            c->SetWaterfall(
                BuildWaterfall({base, float(largest), float(largest), float(largest), float(largest), float(largest),
                                float(largest), float(largest), float(largest), float(largest)},
                               true));
            chart.reset(c);
            chart->resize(760, 360);
        } else {
            auto *c = new TWhatIfProgressChart;
            c->AddBar(0, largest, QStringLiteral("Base scenario"));
            chart.reset(c);
            chart->resize(860, 230);
        }
        chart->grab();
        // The axis' texts: at the left edge of the waterfall, on the lowest line of the progress chart.
        const QVector<TPaintedText> &painted = dynamic_cast<const TPaintedTexts &>(*chart).PaintedTexts();
        double lowest = -1;
        for (const TPaintedText &t : painted)
            if (double amount = 0; t.text.startsWith(QLatin1Char('$')) && ReadTypedNumber(t.text, amount))
                lowest = std::max(lowest, t.room.top());
        QStringList axis;
        for (const TPaintedText &t : painted)
            if (double amount = 0; t.text.startsWith(QLatin1Char('$')) && ReadTypedNumber(t.text, amount)
                                   && (waterfall ? t.room.left() == 0 : t.room.top() == lowest))
                axis << t.text;
        std::sort(axis.begin(), axis.end(), [](const QString &a, const QString &b) {
            double x = 0, y = 0;
            ReadTypedNumber(a, x);
            ReadTypedNumber(b, y);
            return x < y;
        });
        QCOMPARE(axis, ticks);
    }

    void eachWaterfallValueStandsAtItsStepsResult_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("last");  // the right-most of the texts that say it
        QTest::addColumn<bool>("under"); // the bar's result is its lower end
        QTest::newRow("a step that raises the result") << 64100.0 << false << false;
        QTest::newRow("a step that lowers the result") << 60300.0 << false << true;
        QTest::newRow("the final result") << 60300.0 << true << false;
    }
    void eachWaterfallValueStandsAtItsStepsResult()
    {
        QFETCH(double, value);
        QFETCH(bool, last);
        QFETCH(bool, under);
        TWaterfallChart chart;
        chart.resize(760, 360);
        chart.SetWaterfall(BuildWaterfall({62600, 62600, 64100, 64100, 64100, 60300, 60300, 60300, 60300, 60300}, true));
        chart.grab();
        // Where an amount stands on the chart, from the value axis' own labels.
        QVector<QPair<double, double>> axis; // amount, y
        const TPaintedText *said = nullptr;
        for (const TPaintedText &t : chart.PaintedTexts()) {
            double amount = 0;
            if (t.room.left() == 0 && !t.text.isEmpty() && ReadTypedNumber(t.text, amount))
                axis << qMakePair(amount, t.room.center().y());
            else if (t.text == CurrencyText(value, 0) && (!said || (last == (t.room.left() > said->room.left()))))
                said = &t;
        }
        QVERIFY(axis.size() >= 2 && axis.first().first == 0);
        QVERIFY2(said, "the bar's value is not written");
        const double y = axis.first().second + (axis.last().second - axis.first().second) * value / axis.last().first;
        if (under) {
            QVERIFY2(said->room.top() >= y - 1 && said->room.top() <= y + 4,
                     qPrintable(QStringLiteral("written from y %1, the step's result is at %2").arg(said->room.top()).arg(y)));
        } else {
            QVERIFY2(said->room.bottom() <= y + 1 && said->room.bottom() >= y - 16,
                     qPrintable(QStringLiteral("written down to y %1, the step's result is at %2").arg(said->room.bottom()).arg(y)));
        }
    }

    void aRunForTheReportTouchesNoWidget()
    {
        start(couple);
        w->btnCalculate->click();
        app->TakeMessages();
        w->wiz1->SetActivePage(w->pgActions);
        SaveShot(w, QStringLiteral("whatif-progress"));
        const int bars = int(w->chtVsASFA->Bars().size());
        const QString label = w->lblCalcDetail->text();
        w->nBequestPerc = 100; // the caller sets the chosen values; twice the bequest, sure to move the result
        app->Standin().clearLog();
        QVERIFY(w->RunWhatIfAnalysis(10, false));
        QCOMPARE(requests("projection/suscon"), 2);
        QCOMPARE(requests("projection/updatesusconsparams"), 0);
        QCOMPARE(int(w->chtVsASFA->Bars().size()), bars);
        QCOMPARE(w->lblCalcDetail->text(), label);
        QCOMPARE(w->SavedSusCons, GetSusCons(10, frmSusCons->arSusCons));
        QVERIFY(app->TakeMessages().isEmpty());

        // Its waterfall on another chart draws only the steps that moved the result.
        TWaterfallChart other;
        w->CreateWaterfallChart(&other, 10);
        QCOMPARE(other.Waterfall().bars.size(), 2);
        QCOMPARE(other.Waterfall().bars[1].x, 10);
    }

    void aFailedRunSaysSoOnceAndSavesNothing()
    {
        start(single);
        w->btnCalculate->click();
        app->TakeMessages();
        frmMain->btnWhatIf->click(); // back to the actions
        app->Standin().clearLog();
        app->Standin().setFailure(QStringLiteral("projection/suscon"), QStringLiteral("500"));
        w->btnCalculate->click();
        app->Standin().setFailure(QStringLiteral("projection/suscon"), QString());
        const QStringList msgs = app->TakeMessages();
        QCOMPARE(msgs.size(), 1);
        QVERIFY(!containsStartingWith(msgs, QStringLiteral("The analysis has been completed")));
        QCOMPARE(requests("projection/updatesusconsparams"), 0);
        QCOMPARE(w->wiz1->ActivePage(), w->pgActions);
        QVERIFY(!w->HasRunForCurrentClient());
        QCOMPARE(w->SavedSusCons, 0.0f);
    }

    // Where nothing is known of the goal (no run for this client, or the
    // goal's own request failed, which says so once) the gauge shows no
    // figure, not a 0 that reads as a result; without a run the page says so.
    // A goal that is known again shows its figure.
    void aGoalWithoutAResultShowsNoFigure_data()
    {
        QTest::addColumn<bool>("run");
        QTest::newRow("a client without a run") << false;
        QTest::newRow("the goal's request fails") << true;
    }
    void aGoalWithoutAResultShowsNoFigure()
    {
        QFETCH(bool, run);
        start(couple);
        if (run) {
            w->btnCalculate->click();
            app->TakeMessages();
            QVERIFY(w->HasRunForCurrentClient());
            QVERIFY(!w->gaugeSuccess->IsClear());
            QVERIFY(!figuresPainted(w->gaugeSuccess).isEmpty());
        } else {
            QVERIFY(!w->HasRunForCurrentClient());
        }
        w->wiz1->SetActivePage(w->pgAttributions);
        app->Standin().clearLog();
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/efficacy"), QStringLiteral("500")));
        w->txtConsumption->setValue(61500);
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/efficacy"), QString()));
        QCOMPARE(requests("projection/efficacy"), run ? 1 : 0);
        QCOMPARE(app->TakeMessages().size(), run ? 1 : 0);
        QVERIFY(w->gaugeSuccess->IsClear());
        QCOMPARE(figuresPainted(w->gaugeSuccess), QStringList());
        QCOMPARE(NoResultShown(w->pgAttributions), !run);
        QCOMPARE(w->chtWhatIf->HasData(), run); // the run's own figures stand
        SaveShot(w, QStringLiteral("whatif-goal-no-result-") + QString::number(run));

        // The goal asked again, the server answering: its figure, from the reply.
        w->txtConsumption->setValue(62000);
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(w->gaugeSuccess->IsClear(), !run);
        if (run) {
            const double shortfall =
                std::round(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 1000) / 10;
            QCOMPARE(figuresPainted(w->gaugeSuccess), QStringList{DisplayLocale().toString(100 - shortfall, 'f', 1)});
        }
    }

    // The page opened from the home page after a report's run (which draws
    // nothing on it) shows no run: no figure on the gauge, and no request for
    // a goal, neither the 0 the page starts from nor the saved one.
    void aReportsRunLeavesThePageAsItOpens()
    {
        start(single);
        QVERIFY(w->RunWhatIfAnalysis(10, false)); // as the report runs it
        app->TakeMessages();
        app->Standin().clearLog();
        frmMain->btnHome->click();
        frmMain->btnWhatIf->click();
        w->wiz1->SetActivePage(w->pgAttributions);
        QCOMPARE(requests("projection/efficacy"), 0);
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(w->gaugeSuccess->IsClear());
        QCOMPARE(figuresPainted(w->gaugeSuccess), QStringList());
        QVERIFY(NoResultShown(w->pgAttributions));
        QVERIFY(!w->chtWhatIf->HasData());
    }

    void anotherClientClearsEveryResult()
    {
        start(single);
        w->btnCalculate->click();
        app->TakeMessages();
        QVERIFY(w->chtWhatIf->HasData());
        QVERIFY(!w->strgrdSummary->item(1, 2)->text().isEmpty());
        QVERIFY(dmAPI->LoadClientInfo(couple));
        QVERIFY(!w->chtWhatIf->HasData());
        QVERIFY(w->chtVsASFA->Bars().isEmpty());
        QVERIFY(w->strgrdSummary->item(1, 2)->text().isEmpty());
        QCOMPARE(w->gaugeSuccess->Position(), 0.0f);
        QVERIFY(w->gaugeSuccess->IsClear());
        QVERIFY(NoResultShown(w->pgAttributions));
        // The new client's goal does not read the previous client's run.
        dmAPI->SCUP.DesiredConsumption = 52000;
        w->LoadUpdatedParametersFromSCUP(true);
        QCOMPARE(w->gaugeSuccess->Position(), 0.0f);
        QVERIFY(w->gaugeSuccess->IsClear());
        QCOMPARE(figuresPainted(w->gaugeSuccess), QStringList());
        QVERIFY(NoResultShown(w->pgAttributions));
        w->trkConfidence->setValue(70);
        QVERIFY(!w->chtWhatIf->HasData());
        // Nor does coming back to the first client bring its run back: the arrays may hold another's since.
        QVERIFY(dmAPI->LoadClientInfo(single));
        QVERIFY(!w->HasRunForCurrentClient());
        w->trkConfidence->setValue(90);
        QVERIFY(!w->chtWhatIf->HasData());
    }

    void finishSavesThenBuildsTheReport()
    {
        start(couple);
        w->btnCalculate->click();
        app->TakeMessages();
        SetRadioGroupIndex(w->rdgpSpending, 1);
        w->btnUpdateSpending->click();
        QCOMPARE(w->txtConsumption->Value(), 60843.0); // a couple's ASFA Comfortable
        w->btnSaveConsumption->click();
        const QStringList reply = app->TakeMessages();
        QCOMPARE(reply.size(), 1);

        // A save that fails stops Finish before the report.
        app->Standin().setFailure(QStringLiteral("projection/updatesusconsparams"), QStringLiteral("500"));
        w->wiz1->Button(TWizardButton::Finish)->click();
        app->Standin().setFailure(QStringLiteral("projection/updatesusconsparams"), QString());
        QCOMPARE(app->TakeMessages().size(), 1);
        QVERIFY(w->isVisible());
        QVERIFY(!frmWizardSoA->frmRTF_Final->isVisible());

        app->Standin().clearLog();
        w->wiz1->Button(TWizardButton::Finish)->click();
        QCOMPARE(requests("projection/updatesusconsparams"), 1);
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/updatesusconsparams"))
                     .last()
                     .value(QStringLiteral("DesiredConsumption")),
                 QStringLiteral("60843"));
        // The server's reply, then the report in the main window's panel.
        QCOMPARE(app->TakeMessages(), reply);
        QVERIFY(!w->isVisible());
        QVERIFY(frmWizardSoA->frmRTF_Final->isVisible());
        QCOMPARE(frmWizardSoA->frmRTF_Final->parentWidget(), frmMain->pnlMain);
        const QString report = frmWizardSoA->frmRTF_Final->Editor()->Body()->toPlainText();
        QVERIFY(report.contains(Templates::ReportTitle2(rWhatIf)));
        QVERIFY(!report.contains(QStringLiteral("<<")));
    }

    // The next adviser to sign in finds the client page without the last
    // one's search, and the certainty and consumption level as designed.
    void theNextAdviserFindsTheWizardFresh_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsTheWizardFresh()
    {
        QFETCH(QString, clientList);
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        frmMain->navitmAdmin->click();
        w->txtSearch->clear();
        QTest::keyClicks(w->txtSearch, QStringLiteral("Pat"));
        QCOMPARE(w->strgrdClients->rowCount(), 1);
        w->strgrdClientsClickCell(1);
        QCOMPARE(dmAPI->CurrentClientID(), couple);
        w->spnConfidence->setValue(75);
        SetRadioGroupIndex(w->rdgpSpending, 0);
        app->TakeMessages();

        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        app->TakeMessages();

        frmMain->btnAdvanced->click();
        frmMain->navitmAdmin->click();
        QCOMPARE(w->wiz1->ActivePage(), w->pgClient);
        QCOMPARE(w->txtSearch->text(), QString());
        QCOMPARE(w->strgrdClients->rowCount(), std::max(1, int(arClientSummaries.size())));
        QCOMPARE(RowClientID(w->strgrdClients, 1), clientList.isEmpty() ? arClientSummaries.at(0).ID : QString());
        QCOMPARE(w->trkConfidence->value(), 90);
        QCOMPARE(w->spnConfidence->value(), 90);
        QCOMPARE(RadioGroupIndex(w->rdgpSpending), 2); // the solved sustainable level
    }
};

QTEST_MAIN(TestWhatIfWizard)
#include "test_whatifwizard.moc"
