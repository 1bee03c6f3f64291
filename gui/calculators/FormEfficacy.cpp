/*
 * The efficacy result window, which registers as IO().EfficacyTarget and builds its widgets only
 * when first needed. UpdateForm copies the inherited TEfficacyData fields into number edits, the
 * success gauge, the bequest bar and three charts. The calculate button only opens the wizard
 * modally. A client switch resets the data through ClearResult, and ShowEmpty blanks each drawn
 * widget. FormShow shows the wealth-at-retirement panel only when the retirement age exceeds
 * dmAPI->x.
 */
#include "FormEfficacy.h"

#include "CalcServer.h"
#include "FormMain.h"
#include "FormWizard.h"
#include "ReplyLog.h"
#include "UiApp.h"

#include <QShowEvent>

#include <algorithm>

TfrmEfficacy *frmEfficacy = nullptr;

TfrmEfficacy::TfrmEfficacy(QWidget *parent) : QWidget(parent), Ui::TfrmEfficacy()
{
    setObjectName(QStringLiteral("TfrmEfficacy"));
    IO().EfficacyTarget = this;
    if (frmMain)
        OnSignal(frmMain, &TfrmMain::ClientSwitched, this, &TfrmEfficacy::ClearResult);
}

void TfrmEfficacy::BuildContent()
{
    setupUi(this);
    chtWxOverTime->SetupBands(QStringLiteral("Wealth ($'000s)"));
    chtWxOverTime->setTitle(QStringLiteral("Wealth over time ($'000s in today's dollars)"));
    chtSuperOverTime->SetupBands(QStringLiteral("Super balance ($'000s)"));
    chtSuperOverTime->setTitle(QStringLiteral("Super acc balance  over time ($'000s in today's dollars)"));
    chtWxNRA_Total->AddSeries(QStringLiteral("Distribution of wealth at retirement"), TResultChart::Bars,
                              QColor(0x42, 0x92, 0xc6));
    chtWxNRA_Total->setTitle(QStringLiteral("Distribution of wealth at retirement"));
    chtWxNRA_Total->SetAxisTitles(QStringLiteral("Wealth at retirement ($'000s)"), QString());
    chtWxNRA_Total->SetAxisAmounts(TAxisAmounts::Thousands, TAxisAmounts::Plain);
    chtWxNRA_Total->HideLeftAxis();
    // Each edit as wide as its largest figure and the gauge at its own size: the captions
    // beside them keep the rest, also beside the wider bar of advanced mode.
    const auto room = [](TNumberEdit *e, const QString &widest) {
        // Each width is the text's advance plus 16 pixels, fitting its widest expected figure.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(widest) + 16);
    };
    for (TNumberEdit *e : {txtProbRuin, txtPropnRxRuin, txtProbLoss, txtSizeLoss, txtVol})
        room(e, QStringLiteral("100.0%"));
    room(txtNoYrsInRuin, QStringLiteral("100.0 yrs"));
    room(txtBequestVal, QStringLiteral("99,999,999"));
    gaugeSuccess->setFixedWidth(gaugeSuccess->minimumWidth());
    AddNoResultNotice(this, layMain, 1,
                      QStringLiteral("No efficacy result for this client: run the calculation to see one."));
    OnSignal(btnCalculate, &QPushButton::clicked, this, &TfrmEfficacy::btnCalculateClick);
    // Also shows the no-result notice until UpdateForm hides it.
    ShowEmpty(); // until a result is drawn
}

TfrmEfficacy::~TfrmEfficacy()
{
    if (IO().EfficacyTarget == this)
        IO().EfficacyTarget = nullptr;
}

TColor TfrmEfficacy::Success2Colour(float prob) { return ::Success2Colour(prob); }

void TfrmEfficacy::UpdateForm()
{
    EnsureContent();
    ShowNoResult(this, false);
    // Ratios are shown as percentages, so 0.125 is shown as 12.5.
    txtProbRuin->setValue(ProbRuin * 100.0f);
    txtPropnRxRuin->setValue(AvgPropnRxInRuin * 100.0f);
    txtNoYrsInRuin->setValue(AvgYrsInRuin);
    // The gauge's colour comes from its position, not from the raw ProbRuin.
    const float success = EfficacyGaugePosition(ProbRuin);
    gaugeSuccess->setPosition(success);
    gaugeSuccess->setPenColour(ToQColor(Success2Colour(success)));
    // A progress bar ignores a value outside its range and would keep the last one.
    progBequest->setValue(std::clamp(qRound(AvgBequestPerc * 100.0f), 0, 100));
    txtBequestVal->setValue(AvgBequestVal);
    txtProbLoss->setValue(TruncPercent2(ProbCapitalLoss));
    txtSizeLoss->setValue(TruncPercent2(AvgSizeOfMarketLoss));
    txtVol->setValue(TruncPercent2(MarketVol));
    UpdateWealthCharts();
    UpdateWealthAtRetirement();
}

void TfrmEfficacy::UpdateWealthCharts()
{
    chtWxOverTime->ClearSeries();
    // Both charts span LongestTimeHorizon.
    chtWxOverTime->DrawBands(BandsOverTime(arWealthOverTime, LongestTimeHorizon));
    chtSuperOverTime->ClearSeries();
    chtSuperOverTime->DrawBands(BandsOverTime(arSuperOverTime, LongestTimeHorizon));
}

void TfrmEfficacy::UpdateWealthAtRetirement()
{
    // Quartiles are shown in thousands, so a p50 of 452000 shows as 452.
    auto quartiles = [](const TStats &s, TNumberEdit *lower, TNumberEdit *median, TNumberEdit *upper) {
        lower->setValue(s.p25 / 1000.0f);
        median->setValue(s.p50 / 1000.0f);
        upper->setValue(s.p75 / 1000.0f);
    };
    quartiles(WealthAtNRA_Total, txtWxNRA_Total_2, txtWxNRA_Total_3, txtWxNRA_Total_4);
    QVector<QPointF> bins;
    // Bins 1..10 pair each value with its frequency as one bar.
    for (int k = 1; k <= 10; ++k)
        bins.append(QPointF(WealthAtNRA_Total.arValues[k], WealthAtNRA_Total.arFreq[k]));
    chtWxNRA_Total->SetPoints(0, bins);
    quartiles(WealthAtNRA_Super, txtWxNRA_Super_2, txtWxNRA_Super_3, txtWxNRA_Super_4);
    quartiles(WealthAtNRA_Home, txtWxNRA_Home_2, txtWxNRA_Home_3, txtWxNRA_Home_4);
    quartiles(WealthAtNRA_InvProp, txtWxNRA_InvProp_2, txtWxNRA_InvProp_3, txtWxNRA_InvProp_4);
    quartiles(WealthAtNRA_Cash, txtWxNRA_Cash_2, txtWxNRA_Cash_3, txtWxNRA_Cash_4);
    quartiles(WealthAtNRA_Shares, txtWxNRA_Shares_2, txtWxNRA_Shares_3, txtWxNRA_Shares_4);
}

void TfrmEfficacy::showEvent(QShowEvent *e)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmEfficacy::FormShow()
{
    EnsureContent();
    // Returns with nothing changed when there is no dmAPI or its client index lies outside the
    // summaries.
    if (!dmAPI || dmAPI->ClientIndx < 0 || dmAPI->ClientIndx >= arClientSummaries.size())
        return;
    // The age the run used when the result is this client's; the record's otherwise.
    const int nra = !RunClientID.isEmpty() && RunClientID == dmAPI->ClientID
                        ? RunNRA
                        : arClientSummaries.at(dmAPI->ClientIndx).Details.NRA;
    // Example: a run for this client with RunNRA 67 shows the panel only while 67 exceeds
    // dmAPI->x.
    pnlWealthAtNRA->setVisible(float(nra) > dmAPI->x);
}

void TfrmEfficacy::btnCalculateClick()
{
    // Nothing is computed here; without frmWizard the click does nothing.
    if (frmWizard)
        frmWizard->exec();
}

void TfrmEfficacy::ClearResult()
{
    // The data is reset even when the window was never built.
    static_cast<TEfficacyData &>(*this) = TEfficacyData();
    if (!ContentBuilt())
        return; // never shown: nothing drawn to clear
    ShowEmpty();
    memDetails->clear();
}

void TfrmEfficacy::ShowEmpty()
{
    // Every number edit gets the value 0 and then has its text cleared.
    for (TNumberEdit *e : findChildren<TNumberEdit *>()) {
        e->setValue(0);
        e->clear();
    }
    gaugeSuccess->Clear();
    progBequest->reset();
    chtWxOverTime->ClearSeries();
    chtSuperOverTime->ClearSeries();
    chtWxNRA_Total->ClearSeries();
    ShowNoResult(this, true);
}
