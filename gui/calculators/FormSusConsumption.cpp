/*
 * Shows the sustainable-consumption result held in arSusCons: a shortfall-risk chart split into
 * three coloured areas, a slider over consumption amounts, and the statistics, gauge and wealth
 * bands read at the slider's position. The widgets are built on first show. UpdateForm draws a new
 * result. The shortfall spin box sets an amount and moves the slider, and the slider drives every
 * reading. ClearResult, called on a client switch, empties all ten result arrays and returns built
 * widgets to the empty state. ForgetSession also puts the shortfall level back to what it was when
 * first built.
 */
#include "FormSusConsumption.h"

#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormWizard.h"
#include "SusConsLookup.h"
#include "UiApp.h"
#include "UiWidgets.h"

#include <QSignalBlocker>

#include <algorithm>

TfrmSusCons *frmSusCons = nullptr;

TfrmSusCons::TfrmSusCons(QWidget *parent) : QWidget(parent), Ui::TfrmSusCons()
{
    setObjectName(QStringLiteral("TfrmSusCons"));
    // Without a main window there is no client switch to follow, so nothing is connected.
    if (frmMain)
        OnSignal(frmMain, &TfrmMain::ClientSwitched, this, &TfrmSusCons::ClearResult);
}

void TfrmSusCons::BuildContent()
{
    setupUi(this);
    chtRuin->setTitle(QStringLiteral("Select Annual Consumption Amount"));
    chtRuin->SetAxisTitles(QStringLiteral("Consumption p.a."), QStringLiteral("   Shortfall Risk (%)"));
    chtRuin->SetYRange(0, 100);
    chtRuin->SetAxisAmounts(TAxisAmounts::Dollars, TAxisAmounts::Plain);
    chtRuin->AddSeries(QStringLiteral("Frugal"), TResultChart::Area, QColor(0xff, 0xd7, 0x00));
    chtRuin->AddSeries(QStringLiteral("Sustainable"), TResultChart::Area, QColor(0x2e, 0xb8, 0x4b));
    chtRuin->AddSeries(QStringLiteral("Aggressive"), TResultChart::Area, QColor(0xe0, 0x30, 0x30));
    chtWxOverTime->SetupBands(QStringLiteral("Wealth ($'000s)"));
    chtWxOverTime->setTitle(QStringLiteral("Wealth over time ($'000s in today's dollars)"));
    chtSuperOverTime->SetupBands(QStringLiteral("Super balance ($'000s)"));
    chtSuperOverTime->setTitle(QStringLiteral("Super acc balance  over time ($'000s in today's dollars)"));

    AddNoResultNotice(this, layMain, 0,
                      QStringLiteral("No sustainable-consumption result for this client: run the calculation to see one."));
    OnSignal(spnShortfallProb, &QDoubleSpinBox::valueChanged, this, &TfrmSusCons::spnShortfallProbPropertiesChange);
    OnSignal(trkAmt, &QSlider::valueChanged, this, &TfrmSusCons::trkAmtPropertiesChange);
    OnSignal(btn1, &QPushButton::clicked, this, &TfrmSusCons::btn1Click);
    // The shortfall level as first built is the value that ForgetSession's Restore goes back to.
    m_fresh.Remember({spnShortfallProb});
    ShowEmpty(); // until a result is drawn
}

void TfrmSusCons::showEvent(QShowEvent *e)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
}

float TfrmSusCons::GetSusCons(float Shortfall, const TArray0To10OfTSusCons &ar) const
{
    return ::GetSusCons(Shortfall, ar);
}

float TfrmSusCons::GetRuin(float ConsAmt, const TArray0To10OfTSusCons &ar) const { return ::GetRuin(ConsAmt, ar); }

void TfrmSusCons::GetRuinStats(float ConsAmt, const TArray0To10OfTSusCons &ar, float &YrsShortfall,
                               float &PropnShortfall) const
{
    ::GetRuinStats(ConsAmt, ar, YrsShortfall, PropnShortfall);
}

void TfrmSusCons::UpdateForm()
{
    EnsureContent();
    // A drawn result hides the notice and re-enables the spin box that ShowEmpty disabled.
    ShowNoResult(this, false);
    spnShortfallProb->setEnabled(true);
    const TRuinAreas areas = SplitRuinAreas(arSusCons);
    chtRuin->SetPoints(0, areas.Frugal);
    chtRuin->SetPoints(1, areas.Sustainable);
    chtRuin->SetPoints(2, areas.Aggressive);
    {
        // Drawn once below, whether or not the slider moves: a new result at the
        // old position must not keep the old figures.
        const QSignalBlocker block(trkAmt);
        UpdateSustainableAmount();
    }
    // The slider's signal was blocked above, so the readings are drawn here exactly once, even
    // when the slider kept its old position.
    trkAmtPropertiesChange();
}

void TfrmSusCons::UpdateSustainableAmount()
{
    EnsureContent();
    // The chain runs shortfall level to amount to slider position. When this is called from the
    // spin box, the slider's own signal redraws the readings only if the position actually
    // changes.
    txtSusCons->setValue(GetSusCons(float(spnShortfallProb->value()), arSusCons));
    trkAmt->setValue(PositionOfAmount(float(txtSusCons->Value()), arSusCons));
}

void TfrmSusCons::spnShortfallProbPropertiesChange() { UpdateSustainableAmount(); }

void TfrmSusCons::trkAmtPropertiesChange()
{
    EnsureContent();
    const TSusConsReading r = ReadAtPosition(arSusCons, trkAmt->value());
    lblAmt->setText(QStringLiteral("Impact of consuming:  ") + CurrencyText(r.Amount, 0));
    txtProbRuin->setValue(r.ProbRuin);
    txtNoYrsInRuin->setValue(r.AvgYrsInRuin);
    txtPropnRxRuin->setValue(r.AvgPropnRxInRuin);
    // A progress bar ignores a value outside its range and would keep the last one.
    progBequest->setValue(std::clamp(qRound(r.AvgBequestPerc), 0, 100));
    txtBequestVal->setValue(r.AvgBequestVal);
    // The chance of success complements the shortfall as shown, so that the two read 100 together.
    const float success = SuccessTenths(float(txtProbRuin->Value()));
    gaugeSuccess->setPosition(success);
    gaugeSuccess->setPenColour(ToQColor(TfrmEfficacy::Success2Colour(success)));
    chtWxOverTime->ClearSeries();
    chtWxOverTime->DrawBands(r.Wealth);
    chtSuperOverTime->ClearSeries();
    chtSuperOverTime->DrawBands(r.Super);
}

void TfrmSusCons::btn1Click()
{
    if (frmWizard)
        frmWizard->exec();
}

void TfrmSusCons::ForgetSession()
{
    ClearResult();
    // Before the content exists nothing has been remembered, so there is nothing to restore.
    if (ContentBuilt())
        m_fresh.Restore();
}

void TfrmSusCons::ClearResult()
{
    // Every array is reset, including the nine what-if results this view never draws, so no result
    // of the previous client outlives the switch.
    for (TArray0To10OfTSusCons *ar : {&arSusCons, &arSusCons_NRA, &arSusConsSavings, &arSusCons_AP,
                                      &arSusCons_WorkAfter, &arSusConsInvStrat, &arSusConsSuper, &arSusConsHome,
                                      &arSusConsDiscSpend, &arSusConsBequest})
        *ar = TArray0To10OfTSusCons();
    // The arrays are cleared even then, so a later first show draws nothing stale.
    if (!ContentBuilt())
        return; // never shown: nothing drawn to clear
    ShowEmpty();
    memDetails->clear();
}

void TfrmSusCons::ShowEmpty()
{
    spnShortfallProb->setEnabled(false);
    {
        const QSignalBlocker block(trkAmt);
        trkAmt->setValue(0);
    }
    // Setting 0 and then clearing leaves each box blank while holding a zero value.
    for (TNumberEdit *e : {txtSusCons, txtProbRuin, txtNoYrsInRuin, txtPropnRxRuin, txtBequestVal}) {
        e->setValue(0);
        e->clear();
    }
    progBequest->reset();
    gaugeSuccess->Clear();
    lblAmt->setText(QStringLiteral("Impact of consuming:"));
    for (TResultChart *c : {chtRuin, chtWxOverTime, chtSuperOverTime})
        c->ClearSeries();
    ShowNoResult(this, true);
}
