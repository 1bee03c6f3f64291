/*
 * Runs a three-page what-if wizard for one client: pick the client from a searchable grid, adjust
 * retirement actions through a strip of tiles and detail panels, then run the analysis and read
 * its attribution. The widgets are built lazily by EnsureContent on first show. Choosing a client
 * loads the saved values (s* fields) and the chosen values (n* fields, from SCUP) into the
 * controls, and Run Analysis fills the step arrays held by frmSusCons. Those arrays drive the
 * progress chart, the waterfall chart, the summary grid and the success gauge. m_runClientID ties
 * a finished run to its client, m_held keeps saved values that the controls cannot show exactly,
 * and m_goalChances caches the outcome for the last goal asked.
 */
#include "FormWzdWhatIf.h"
#include "UiChartMenu.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "Errors.h"
#include "FormMain.h"
#include "FormSusConsumption.h"
#include "ReplyLog.h"
#include "SusConsLookup.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WhatIfCharts.h"
#include "WindowHooks.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

// Global handle to the form; it starts as null, like frmMain and frmSusCons, which this file tests
// before use.
TfrmWzdWhatIf *frmWzdWhatIf = nullptr;

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Indexed like Tiles() and passed as the third argument of CreateTile for tile i. The true entries
// (age pension, investment strategy, home, discretionary spending, bequest) are exactly the tiles
// UpdateTiles gives empty partner values.
const bool kSingleEntry[9] = {false, false, true, false, true, false, true, true, true};

// Shown once btnCalculateClick has run, drawn and saved a new analysis.
const QString kCompleted = QStringLiteral(
    "The analysis has been completed.\r\nPlease review the results, and select the revised consumption goal for your "
    "client.\r\nWhen you're done, please save the new consumption goal");

} // namespace

// Only the client-switch hook is set up here; every widget is built later, in BuildContent.
TfrmWzdWhatIf::TfrmWzdWhatIf(QWidget *parent) : QWidget(parent), Ui::TfrmWzdWhatIf()
{
    // A result shown for one client never stays for the next.
    if (frmMain)
        connect(frmMain, &TfrmMain::ClientSwitched, this, [this] {
            Guarded([this] {
                // The arrays are shared with other runs: a run is read back only for its own client.
                m_runClientID.clear();
                // ClearResults begins with EnsureContent, so without this test a client switch
                // would build the whole UI of a form never shown.
                if (ContentBuilt())
                    ClearResults();
            });
        });
}

// The order here is the tile type order used by FormCreate, kSingleEntry and the left-to-right
// strip built in buildActionsPage.
std::array<TfrmTile *, 9> TfrmWzdWhatIf::Tiles() const
{
    return {frmTileNRA, frmTileSave,  frmTileAgePension, frmTileWorkAfter, frmTileInvestStrategy,
            frmTileSuper, frmTileHome, frmTileDisc,       frmTileBequest};
}

void TfrmWzdWhatIf::showEvent(QShowEvent *e)
{
    // Builds the pages before the first paint, so every handler below can assume its widgets exist
    // once the form has shown.
    EnsureContent();
    QWidget::showEvent(e);
}

void TfrmWzdWhatIf::BuildContent()
{
    // setupUi provides wiz1, the pages and their layouts, which the build steps below fill in.
    setupUi(this);
    wiz1->Setup();
    // Only Back, Next and Finish are used; wiz1ButtonClick reacts to Finish alone, which generates
    // the report.
    wiz1->Button(TWizardButton::Cancel)->hide();
    wiz1->Button(TWizardButton::Help)->hide();
    wiz1->Button(TWizardButton::Finish)->setText(QStringLiteral("&Generate Report"));
    connect(wiz1, &TWizardControl::ButtonClicked, this,
            [this](TWizardButton kind, int) { Guarded([&] { wiz1ButtonClick(kind); }); });
    buildClientPage();
    buildActionsPage();
    buildAttributionPage();
    // Runs after all three pages are built, so the spin boxes in the detail panels are included
    // too.
    for (QAbstractSpinBox *s : findChildren<QAbstractSpinBox *>())
        SelectAllOnClickFocus(s); // typing replaces the value shown
    pnlInfo = named(new QLabel(QStringLiteral("Don't forget to save the client's actions once you've finished "
                                              "analysing different options for your client"),
                               this),
                    "pnlInfo");
    QFont bold = pnlInfo->font();
    bold.setBold(true);
    pnlInfo->setFont(bold);
    pnlInfo->setContentsMargins(8, 2, 8, 4);
    layMain->addWidget(pnlInfo);
    // Must follow buildActionsPage: FormCreate uses the tiles and lblCalcDetail created there.
    FormCreate();
    // Records these four controls as built, so ForgetSession can put them back for the next
    // session.
    m_fresh.Remember({txtSearch, trkConfidence, spnConfidence, rdgpSpending});
}

void TfrmWzdWhatIf::ForgetSession()
{
    // Before the content exists nothing was remembered and nothing can have changed.
    if (ContentBuilt())
        m_fresh.Restore();
}

void TfrmWzdWhatIf::FormCreate()
{
    lblCalcDetail->clear();
    const auto tiles = Tiles();
    // Tile i gets TTileTypes(i) and its single-entry flag, so the tile order and the enum order
    // must match.
    for (int i = 0; i < 9; ++i)
        tiles[size_t(i)]->CreateTile(TTileTypes(i), true, kSingleEntry[i]);
    // The detail panels, tagged 1 to 9, all start hidden.
    for (int tag = 1; tag <= 9; ++tag)
        PanelOfTag(tag)->hide();
}

void TfrmWzdWhatIf::buildClientPage()
{
    auto *lay = static_cast<QVBoxLayout *>(pgClient->layout());
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Search for client"), pgClient));
    txtSearch = named(new QLineEdit(pgClient), "txtSearch");
    search->addWidget(txtSearch, 1);
    lay->addLayout(search);
    strgrdClients = named(new QTableWidget(pgClient), "strgrdClients");
    SetupClientGrid(strgrdClients);
    // Widths for the grid's four columns, in the order SetupClientGrid lays them out.
    const int widths[] = {439, 65, 39, 53};
    for (int c = 0; c < 4; ++c)
        strgrdClients->setColumnWidth(c, widths[c]);
    lay->addWidget(strgrdClients, 1);
    // Fills the grid as soon as it exists, so the first page is not empty.
    RefreshClientGrids();
    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmWzdWhatIf::txtSearchChange);
    connect(strgrdClients, &QTableWidget::cellClicked, this,
            [this](int row, int) { Guarded([&] { strgrdClientsClickCell(row + 1); }); });
}

void TfrmWzdWhatIf::buildActionsPage()
{
    auto *lay = static_cast<QVBoxLayout *>(pgActions->layout());
    lay->setContentsMargins(4, 4, 4, 4);

    pnlScroll = named(new QWidget(pgActions), "pnlScroll");
    auto *strip = new QHBoxLayout(pnlScroll);
    strip->setContentsMargins(0, 0, 0, 0);
    btnLeft = named(new QPushButton(QStringLiteral("<"), pnlScroll), "btnLeft");
    btnRight = named(new QPushButton(QStringLiteral(">"), pnlScroll), "btnRight");
    for (QPushButton *b : {btnLeft, btnRight})
        b->setFixedWidth(24);
    scrollOptions = named(new QScrollArea(pnlScroll), "scrollOptions");
    scrollOptions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the 222-pixel tiles plus the horizontal scroll bar and a small margin, so the bar
    // never covers the tiles; the vertical bar is off because the strip is a single row.
    scrollOptions->setFixedHeight(222 + scrollOptions->horizontalScrollBar()->sizeHint().height() + 4);
    auto *tiles = new QWidget;
    // Nine slots of 210 pixels, 1890 wide; SetTileVisibility packs the visible tiles into the left
    // end of it.
    tiles->setFixedSize(9 * 210, 222);
    TfrmTile **fields[9] = {&frmTileNRA, &frmTileSave,  &frmTileAgePension, &frmTileWorkAfter, &frmTileInvestStrategy,
                            &frmTileSuper, &frmTileHome, &frmTileDisc,       &frmTileBequest};
    for (int i = 0; i < 9; ++i) {
        auto *t = new TfrmTile(tiles);
        t->move(i * 210, 0);
        *fields[i] = t;
        connect(t->btnUpdate, &QPushButton::clicked, this,
                [this, t] { Guarded([&] { btnUpdateClick(t->btnUpdate->property("tag").toInt()); }); });
    }
    scrollOptions->setWidget(tiles);
    strip->addWidget(btnLeft);
    strip->addWidget(scrollOptions, 1);
    strip->addWidget(btnRight);
    lay->addWidget(pnlScroll);
    OnSignal(btnLeft, &QPushButton::clicked, this, &TfrmWzdWhatIf::btnLeftClick);
    OnSignal(btnRight, &QPushButton::clicked, this, &TfrmWzdWhatIf::btnRightClick);

    pnlDetails = named(new QWidget(pgActions), "pnlDetails");
    new QVBoxLayout(pnlDetails);
    pnlDetails->layout()->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pnlDetails);
    // The panels go into pnlDetails, so that must exist first, and they are wired only after they
    // are all built.
    buildPanels();
    wirePanels();

    auto *run = new QHBoxLayout;
    btnCalculate = named(new QPushButton(QStringLiteral("Run Analysis"), pgActions), "btnCalculate");
    btnCalculate->setMinimumHeight(34);
    run->addWidget(btnCalculate);
    pnlCalculate = named(new QWidget(pgActions), "pnlCalculate");
    auto *calc = new QHBoxLayout(pnlCalculate);
    calc->setContentsMargins(8, 0, 0, 0);
    calc->addWidget(new QLabel(QStringLiteral("Calculation Progress:"), pnlCalculate));
    lblCalcDetail = named(new QLabel(pnlCalculate), "lblCalcDetail");
    // Step status is shown literally, never read as rich text.
    lblCalcDetail->setTextFormat(Qt::PlainText);
    calc->addWidget(lblCalcDetail, 1);
    progProgress = named(new QProgressBar(pnlCalculate), "progProgress");
    // A percentage bar; runSteps sets it after each step and the callers put it back to 0 once a
    // run ends.
    progProgress->setRange(0, 100);
    progProgress->setValue(0);
    progProgress->setMaximumWidth(220);
    calc->addWidget(progProgress);
    run->addWidget(pnlCalculate, 1);
    lay->addLayout(run);
    OnSignal(btnCalculate, &QPushButton::clicked, this, &TfrmWzdWhatIf::btnCalculateClick);

    chtVsASFA = named(new TWhatIfProgressChart(pgActions), "chtVsASFA");
    AttachChartMenu(chtVsASFA);
    chtVsASFA->setTitle(QStringLiteral(
        "Real Sustainable consumption p.a. in retirement, relative to ASFA standard and the age pension"));
    lay->addWidget(chtVsASFA, 1);
}

void TfrmWzdWhatIf::buildAttributionPage()
{
    auto *lay = static_cast<QVBoxLayout *>(pgAttributions->layout());
    auto *confidence = new QHBoxLayout;
    confidence->addWidget(new QLabel(QStringLiteral("Specify certainty of achieving consumption goal"), pgAttributions));
    auto *track = new QVBoxLayout;
    trkConfidence = named(new QSlider(Qt::Horizontal, pgAttributions), "trkConfidence");
    // The slider and the spin box share the range 50–99 and start at 90; their handlers keep them
    // equal. The ruin figure used for results is 100 minus this value, so 90 gives 10.
    trkConfidence->setRange(50, 99);
    trkConfidence->setValue(90);
    trkConfidence->setTickPosition(QSlider::NoTicks);
    track->addWidget(trkConfidence);
    auto *marks = new QHBoxLayout;
    const QStringList words = {QStringLiteral("50% confident"), QStringLiteral("Probable"), QStringLiteral("Likely"),
                               QStringLiteral("Confident"), QStringLiteral("Very confident")};
    for (int i = 0; i < words.size(); ++i) {
        marks->addWidget(new QLabel(words[i], pgAttributions));
        if (i + 1 < words.size())
            marks->addStretch(1);
    }
    track->addLayout(marks);
    confidence->addLayout(track, 1);
    confidence->addWidget(new QLabel(QStringLiteral("Success Probability (%)"), pgAttributions));
    spnConfidence = named(new QSpinBox(pgAttributions), "spnConfidence");
    spnConfidence->setRange(50, 99);
    spnConfidence->setValue(90);
    confidence->addWidget(spnConfidence);
    lay->addLayout(confidence);

    auto *body = new QHBoxLayout;
    pgcResults = named(new QTabWidget(pgAttributions), "pgcResults");
    chtWhatIf = named(new TWaterfallChart, "chtWhatIf");
    AttachChartMenu(chtWhatIf);
    chtWhatIf->setTitle(QStringLiteral("Attribution Analysis"));
    pgcResults->addTab(chtWhatIf, QStringLiteral("Waterfall Chart"));
    // Row 0 holds headings and rows 1 to 10 one step each. Row 11 is a bold total that
    // UpdateAttributionResults copies from row 10.
    strgrdSummary = named(new QTableWidget(12, 3), "strgrdSummary");
    strgrdSummary->horizontalHeader()->hide();
    strgrdSummary->verticalHeader()->hide();
    strgrdSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row r takes headers[r] for the action column, so the list needs an entry for every row from
    // 1 to 11.
    const QStringList headers = WhatIfSummaryHeaders();
    // The last heading in two lines: on one it would leave the figures no room beside the actions.
    const QStringList columns = {QStringLiteral("Action you can take"), QStringLiteral("Impact p.a."),
                                 QStringLiteral("Sustainable\nConsumption p.a.")};
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 3; ++c) {
            // Figure cells start empty and are filled only by UpdateAttributionResults.
            auto *item = new QTableWidgetItem(r == 0 ? columns[c] : c == 0 ? headers[r] : QString());
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r == 0 || r == 11) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            strgrdSummary->setItem(r, c, item);
        }
    // The action column takes the rest of the width; fitSummaryColumns sizes the two figure
    // columns.
    strgrdSummary->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    fitSummaryColumns();
    pgcResults->addTab(strgrdSummary, QStringLiteral("Summary results"));
    body->addWidget(pgcResults, 3);

    auto *goal = new QVBoxLayout;
    goal->addWidget(new QLabel(QStringLiteral("Specify annual consumption plan"), pgAttributions));
    auto *amount = new QHBoxLayout;
    amount->addWidget(new QLabel(QStringLiteral("in retirement (in today's dollars) "), pgAttributions));
    txtConsumption = named(new TNumberEdit(pgAttributions), "txtConsumption");
    txtConsumption->setDisplayFormat(QStringLiteral("$#,###,##0"));
    txtConsumption->SetFieldName(QStringLiteral("Annual consumption plan"));
    txtConsumption->setValue(0);
    // Wide enough for a seven-digit goal with its separators, plus 16 pixels of frame.
    txtConsumption->setMinimumWidth(txtConsumption->fontMetrics().horizontalAdvance(QStringLiteral("$9,999,999")) + 16);
    amount->addWidget(txtConsumption);
    amount->addWidget(new QLabel(QStringLiteral("p.a."), pgAttributions));
    goal->addLayout(amount);
    rdgpSpending = named(new QGroupBox(QStringLiteral("Set consumption level"), pgAttributions), "rdgpSpending");
    auto *levels = new QVBoxLayout(rdgpSpending);
    // Buttons 0 to 2 map to the cases in btnUpdateSpendingClick; index 2, the solved level, is the
    // default.
    for (const char *t : {"ASFA Modest", "ASFA Comfortable", "Solved sustainable consumption level"})
        levels->addWidget(new QRadioButton(QLatin1String(t), rdgpSpending));
    SetRadioGroupIndex(rdgpSpending, 2);
    goal->addWidget(rdgpSpending);
    btnUpdateSpending = named(new QPushButton(QStringLiteral("Update"), pgAttributions), "btnUpdateSpending");
    goal->addWidget(btnUpdateSpending);
    gaugeSuccess = named(new TSuccessGauge(pgAttributions), "gaugeSuccess");
    gaugeSuccess->setText(QStringLiteral("Probability of Success (%)"));
    gaugeSuccess->setToolTip(QStringLiteral("Probability of success (%) after taking all actions"));
    goal->addWidget(new QLabel(QStringLiteral("Probability of success (%) after taking all actions"), pgAttributions));
    goal->addWidget(gaugeSuccess, 1);
    btnSaveConsumption =
        named(new QPushButton(QStringLiteral("Save revised Consumption Goal"), pgAttributions), "btnSaveConsumption");
    goal->addWidget(btnSaveConsumption);
    body->addLayout(goal, 1);
    lay->addLayout(body, 1);

    AddNoResultNotice(
        pgAttributions, lay, 0,
        QStringLiteral("No analysis for this client: press \"Run Analysis\" on the actions page to see one."));
    // Until a run is drawn.
    ShowNoResult(pgAttributions, true);
    // An empty gauge, since a 0 would read as a result.
    gaugeSuccess->Clear();

    OnSignal(trkConfidence, &QSlider::valueChanged, this, &TfrmWzdWhatIf::trkConfidencePropertiesChange);
    OnSignal(spnConfidence, &QSpinBox::valueChanged, this, &TfrmWzdWhatIf::spnConfidencePropertiesChange);
    // Both signals go to the same handler, which returns while the text is still marked modified.
    OnSignal(txtConsumption, &TNumberEdit::valueChanged, this, &TfrmWzdWhatIf::txtConsumptionPropertiesChange);
    // A goal being typed is run once it is left or entered, not at every key.
    OnSignal(txtConsumption, &QLineEdit::editingFinished, this, &TfrmWzdWhatIf::txtConsumptionPropertiesChange);
    OnSignal(btnUpdateSpending, &QPushButton::clicked, this, &TfrmWzdWhatIf::btnUpdateSpendingClick);
    OnSignal(btnSaveConsumption, &QPushButton::clicked, this, &TfrmWzdWhatIf::btnSaveConsumptionClick);
}

// Returns null when no client is chosen, when ClientIndx is out of range, or when the summary at
// that index belongs to another client ID. The pointer points into arClientSummaries, so runSteps
// copies the record before a long request.
const TClient *TfrmWzdWhatIf::currentRecord() const
{
    if (!dmAPI || dmAPI->CurrentClientID().isEmpty())
        return nullptr;
    const int k = dmAPI->ClientIndx;
    if (k < 0 || k >= arClientSummaries.size() || arClientSummaries.at(k).ID != dmAPI->CurrentClientID())
        return nullptr;
    return &arClientSummaries.at(k).Details;
}

bool TfrmWzdWhatIf::HasRunForCurrentClient() const
{
    // True only when the last successful run was for the client now current; an empty run ID never
    // matches.
    return !m_runClientID.isEmpty() && dmAPI && m_runClientID == dmAPI->CurrentClientID();
}

// Step k's result array: index 0 is the base case and each later index one action, in the order
// shared by runSteps, UpdateAttributionResults and CreateWaterfallChart. Throws when frmSusCons
// does not exist.
std::array<TArray0To10OfTSusCons *, kWhatIfSteps> TfrmWzdWhatIf::stepArrays() const
{
    if (!frmSusCons)
        throw EError(QStringLiteral("The sustainable-consumption results are not available"));
    TfrmSusCons &s = *frmSusCons;
    return {&s.arSusCons,           &s.arSusCons_NRA,      &s.arSusConsSavings, &s.arSusCons_AP,
            &s.arSusCons_WorkAfter, &s.arSusConsInvStrat, &s.arSusConsSuper,   &s.arSusConsHome,
            &s.arSusConsDiscSpend,  &s.arSusConsBequest};
}

// m_held maps a control to the position it was given when the saved value could not be shown
// exactly; an exact fit drops any earlier hold.
void TfrmWzdWhatIf::holdSaved(QObject *control, int position, bool exact)
{
    if (exact)
        m_held.remove(control);
    else
        m_held.insert(control, position);
}

// A hold counts only while the control still sits at the held position. For example, if a saved
// 64.5 was shown as 65, the control reports 64.5 while it reads 65 and 66 once moved to 66.
bool TfrmWzdWhatIf::heldSaved(QObject *control, int position) const
{
    const auto it = m_held.constFind(control);
    return it != m_held.constEnd() && it.value() == position;
}

void TfrmWzdWhatIf::LoadSavedClientValues(bool bolUpdateForm)
{
    const TClient *record = currentRecord();
    if (!record)
        return;
    // Fills the s* saved fields from the client's record, for a couple or a single client.
    LoadSavedValues(*record, arClientSummaries.at(dmAPI->ClientIndx).bolCouple);
    if (!bolUpdateForm) {
        // Without the controls nothing of an earlier client may stay chosen.
        ChooseSavedValues();
        return;
    }
    EnsureContent();
    // Each control is set to the nearest position for its saved value and held when that position
    // differs from the saved value.
    auto setSpin = [this](QSpinBox *s, double saved) {
        s->setValue(positionFor(saved));
        holdSaved(s, s->value(), double(s->value()) == saved);
    };
    auto setTrack = [this](QSlider *s, double saved) {
        s->setValue(positionFor(saved));
        holdSaved(s, s->value(), double(s->value()) == saved);
    };
    auto setFund = [this](QGroupBox *g, const QString &saved) {
        const int i = ::SuperFundToIndex(saved);
        SetRadioGroupIndex(g, i);
        holdSaved(g, i, SuperFundIndexToCode(i) == saved);
    };
    setSpin(txtNRA1, sNRA1);
    setSpin(txtNRA2, sNRA2);
    // The age pension choice, the added savings and the home, discretionary and bequest sliders
    // start from fixed positions rather than saved values.
    SetRadioGroupIndex(rdgpAgePension, 2);
    txtSavings1->setValue(0);
    txtSavings2->setValue(0);
    setSpin(txtEarningsAmt1, sPostRxWork1);
    setSpin(txtEarningsAmt2, sPostRxWork2);
    setTrack(trkEarningsYrs1, sPostRxWorkYrs1);
    setTrack(trkEarningsYrs2, sPostRxWorkYrs2);
    setTrack(trkGrowthNow, sGrowthNow);
    setTrack(trkGrowthNRA, sGrowthNRA);
    setTrack(trkGrowth85, sGrowth85);
    setFund(rdgpSuper1, sSuper1);
    setFund(rdgpSuper2, sSuper2);
    trkHome->setValue(0);
    trkDiscSpend->setValue(0);
    trkBequest->setValue(0);
    // Brings the n* fields in line with the controls just set, keeping the held saved values.
    GetUpdatedClientValues();
}

void TfrmWzdWhatIf::GetUpdatedClientValues()
{
    EnsureContent();
    // Returns the saved value while the control is held at this position, otherwise the position
    // converted to the saved value's type.
    auto pick = [this](QObject *control, int position, auto saved) {
        return heldSaved(control, position) ? saved : decltype(saved)(position);
    };
    nNRA1 = pick(txtNRA1, txtNRA1->value(), sNRA1);
    nNRA2 = pick(txtNRA2, txtNRA2->value(), sNRA2);
    nAgePensionIndex = RadioGroupIndex(rdgpAgePension);
    // Added savings are read as typed; the savings tile shows them on top of the saved amount.
    nSavings1 = float(txtSavings1->value());
    nSavings2 = float(txtSavings2->value());
    nPostRxWork1 = pick(txtEarningsAmt1, txtEarningsAmt1->value(), sPostRxWork1);
    nPostRxWork2 = pick(txtEarningsAmt2, txtEarningsAmt2->value(), sPostRxWork2);
    nPostRxWorkYrs1 = pick(trkEarningsYrs1, trkEarningsYrs1->value(), sPostRxWorkYrs1);
    nPostRxWorkYrs2 = pick(trkEarningsYrs2, trkEarningsYrs2->value(), sPostRxWorkYrs2);
    nHomeEqRelease = trkHome->value();
    nGrowthNow = pick(trkGrowthNow, trkGrowthNow->value(), sGrowthNow);
    nGrowthNRA = pick(trkGrowthNRA, trkGrowthNRA->value(), sGrowthNRA);
    nGrowth85 = pick(trkGrowth85, trkGrowth85->value(), sGrowth85);
    nDiscSpendPerc = trkDiscSpend->value();
    nBequestPerc = trkBequest->value();
    const int f1 = RadioGroupIndex(rdgpSuper1), f2 = RadioGroupIndex(rdgpSuper2);
    // A held fund keeps its saved code even when SuperFundIndexToCode of the shown index would
    // give a different one.
    nSuper1 = heldSaved(rdgpSuper1, f1) ? sSuper1 : SuperFundIndexToCode(f1);
    nSuper2 = heldSaved(rdgpSuper2, f2) ? sSuper2 : SuperFundIndexToCode(f2);
}

void TfrmWzdWhatIf::LoadUpdatedParametersFromSCUP(bool bolUpdateForm)
{
    if (!dmAPI)
        return;
    // Fills the n* chosen fields from the parameters stored on the data module.
    LoadChosenValues(dmAPI->SCUP, dmAPI->bolCouple);
    EnsureContent();
    {
        // Without the form the gauge is not redrawn, and nothing is asked for it.
        const QSignalBlocker quiet(bolUpdateForm ? nullptr : txtConsumption);
        txtConsumption->setValue(dmAPI->SCUP.DesiredConsumption);
    }
    // Without the form only the fields and the goal are loaded; the controls keep their values.
    if (!bolUpdateForm)
        return;
    // A control set to a chosen value other than the saved one holds that choice.
    auto chosen = [this](QObject *control, bool same) {
        if (!same)
            m_held.remove(control);
    };
    txtNRA1->setValue(nNRA1);
    chosen(txtNRA1, nNRA1 == sNRA1);
    txtNRA2->setValue(nNRA2);
    chosen(txtNRA2, nNRA2 == sNRA2);
    txtSavings1->setValue(int(std::lround(nSavings1)));
    txtSavings2->setValue(int(std::lround(nSavings2)));
    spnGrowthNow->setValue(positionFor(nGrowthNow));
    chosen(trkGrowthNow, nGrowthNow == sGrowthNow);
    spnGrowthNRA->setValue(positionFor(nGrowthNRA));
    chosen(trkGrowthNRA, nGrowthNRA == sGrowthNRA);
    spnGrowth85->setValue(positionFor(nGrowth85));
    chosen(trkGrowth85, nGrowth85 == sGrowth85);
    txtHome->setValue(nHomeEqRelease);
    txtBequest->setValue(nBequestPerc);
    txtDiscSpend->setValue(nDiscSpendPerc);
    txtEarningsAmt1->setValue(positionFor(nPostRxWork1));
    chosen(txtEarningsAmt1, nPostRxWork1 == sPostRxWork1);
    txtEarningsAmt2->setValue(positionFor(nPostRxWork2));
    chosen(txtEarningsAmt2, nPostRxWork2 == sPostRxWork2);
    trkEarningsYrs1->setValue(nPostRxWorkYrs1);
    chosen(trkEarningsYrs1, nPostRxWorkYrs1 == sPostRxWorkYrs1);
    trkEarningsYrs2->setValue(nPostRxWorkYrs2);
    chosen(trkEarningsYrs2, nPostRxWorkYrs2 == sPostRxWorkYrs2);
    SetRadioGroupIndex(rdgpAgePension, nAgePensionIndex);
    SetRadioGroupIndex(rdgpSuper1, ::SuperFundToIndex(nSuper1));
    chosen(rdgpSuper1, nSuper1 == sSuper1);
    SetRadioGroupIndex(rdgpSuper2, ::SuperFundToIndex(nSuper2));
    chosen(rdgpSuper2, nSuper2 == sSuper2);
    // The tiles show the saved and chosen values that were just loaded.
    UpdateTiles();
}

// Clicks every reset button through its own handler. In a client switch this runs between loading
// the saved values and loading the SCUP choices, so the SCUP choices win.
void TfrmWzdWhatIf::ResetAllControls()
{
    EnsureContent();
    for (QPushButton *b : {btnResetRetirementAge, btnResetSavings, btnResetAgePension, btnResetSuper,
                           btnResetGrowthAllocation, btnResetHome, btnResetBequest, btnResetDiscSpend,
                           btnResetWorkAfterNRA})
        b->click();
}

// Growth figures are truncated toward zero, so 69.9 gives 69. With no current client the text is
// built from an NRA and an age of 0.
QString TfrmWzdWhatIf::TileLabelInvStrat(float gNow, float gNRA, float g85) const
{
    const TClient *record = currentRecord();
    const int NRA = record ? record->NRA : 0;
    const float age = record ? arClientSummaries.at(dmAPI->ClientIndx).fAge1 : 0;
    return GrowthAllocationText(NRA, int(std::trunc(gNow)), age, int(std::trunc(gNRA)), int(std::trunc(g85)));
}

void TfrmWzdWhatIf::UpdateTiles()
{
    EnsureContent();
    // nothing to show before a client is picked
    if (!currentRecord())
        return; // nothing to show before a client is picked
    // Partner values are passed for every tile, and each tile receives the couple flag to decide
    // whether to use them.
    const bool couple = arClientSummaries.at(dmAPI->ClientIndx).bolCouple;
    auto set = [couple](TfrmTile *t, const QString &cs, const QString &ps, const QString &cn, const QString &pn) {
        t->Couple = couple;
        t->ClientSavedValue = cs;
        t->PartnerSavedValue = ps;
        t->ClientNewValue = cn;
        t->PartnerNewValue = pn;
    };
    set(frmTileNRA, ::TileLabelNRA(sNRA1), ::TileLabelNRA(sNRA2), ::TileLabelNRA(nNRA1), ::TileLabelNRA(nNRA2));
    set(frmTileSave, ::TileLabelSavings(sSavings1), ::TileLabelSavings(sSavings2),
        ::TileLabelSavings(sSavings1 + nSavings1), ::TileLabelSavings(sSavings2 + nSavings2));
    set(frmTileAgePension, ::TileLabelAP(sAgePensionIndex), QString(), ::TileLabelAP(nAgePensionIndex), QString());
    set(frmTileWorkAfter, ::TileLabelWorkAfterRx(sPostRxWorkYrs1, sPostRxWork1),
        ::TileLabelWorkAfterRx(sPostRxWorkYrs2, sPostRxWork2), ::TileLabelWorkAfterRx(nPostRxWorkYrs1, nPostRxWork1),
        ::TileLabelWorkAfterRx(nPostRxWorkYrs2, nPostRxWork2));
    set(frmTileInvestStrategy, TileLabelInvStrat(sGrowthNow, sGrowthNRA, sGrowth85), QString(),
        TileLabelInvStrat(nGrowthNow, nGrowthNRA, nGrowth85), QString());
    set(frmTileSuper, ::TileLabelSuperFund(::SuperFundToIndex(sSuper1)), ::TileLabelSuperFund(::SuperFundToIndex(sSuper2)),
        ::TileLabelSuperFund(::SuperFundToIndex(nSuper1)), ::TileLabelSuperFund(::SuperFundToIndex(nSuper2)));
    set(frmTileHome, ::TileLabelHome(sHomeEqRelease), QString(), ::TileLabelHome(nHomeEqRelease), QString());
    set(frmTileDisc, ::TileLabelDiscSpend(sDiscSpendPerc), QString(), ::TileLabelDiscSpend(nDiscSpendPerc), QString());
    set(frmTileBequest, ::TileLabelBequest(sBequestPerc), QString(), ::TileLabelBequest(nBequestPerc), QString());
    // Each tile is redrawn from the values just set.
    for (TfrmTile *t : Tiles())
        t->UpdateTile();
}

void TfrmWzdWhatIf::SetTileVisibility(bool bolAdvanced)
{
    EnsureContent();
    // Runs before the client check, so the age pension tile follows the advanced flag even when no
    // client is loaded.
    frmTileAgePension->setVisible(bolAdvanced);
    const TClient *record = currentRecord();
    if (!record)
        return;
    const bool couple = arClientSummaries.at(dmAPI->ClientIndx).bolCouple;
    // DeriveClientArrays works on a copy, so the cached summary is left unchanged.
    TClient c = *record;
    DeriveClientArrays(c);
    // Retired means an NRA below the current age of either member of a couple; the retirement age
    // and savings tiles are then hidden.
    const bool retired = float(c.NRA) < c.Age1 || (couple && float(c.PartnerNRA) < c.Age2);
    frmTileNRA->setVisible(!retired);
    frmTileSave->setVisible(!retired);
    frmTileHome->setVisible(c.Home > 0);
    frmTileBequest->setVisible(c.QxBenFixed1 > 0 || (couple && c.QxBenFixed2 > 0));
    float disc = 0;
    // Discretionary spending is summed over entries 1 to 20; the tile shows only if that sum is
    // positive.
    for (int i = 1; i <= 20; ++i)
        disc += c.arDiscSpendInRx[i];
    frmTileDisc->setVisible(disc > 0);
    // Visible tiles side by side, without gaps.
    int x = 0;
    for (TfrmTile *t : Tiles())
        if (!t->isHidden()) {
            t->move(x, 0);
            x += 210;
        }
}

void TfrmWzdWhatIf::ClearResults()
{
    EnsureContent();
    // A page cleared shows no run, whatever ran last (a report's run draws
    // nothing here): its goal is asked of no run until the adviser runs one.
    m_runClientID.clear();
    // The cached goal outcome belongs to the cleared run, so it is dropped too.
    m_goalChances.Held = false;
    txtConsumption->setValue(0);
    chtVsASFA->ClearSeries();
    chtWhatIf->ClearSeries();
    // Only the figure cells are cleared; the headings in row 0 and the action names in column 0
    // stay.
    for (int r = 1; r < 12; ++r)
        for (int c = 1; c < 3; ++c)
            strgrdSummary->item(r, c)->setText(QString());
    gaugeSuccess->Clear();
    lblCalcDetail->clear();
    progProgress->setValue(0);
}

void TfrmWzdWhatIf::EnableWizardButtons(bool bolEnabled)
{
    EnsureContent();
    // Cancel and Help are hidden, so they are left out.
    for (TWizardButton b : {TWizardButton::Back, TWizardButton::Finish, TWizardButton::Next})
        wiz1->SetButtonEnabled(b, bolEnabled);
}

// The grid is filtered on each change of the search text.
void TfrmWzdWhatIf::txtSearchChange() { FilterClientGrid(strgrdClients, txtSearch->text()); }

void TfrmWzdWhatIf::strgrdClientsClickCell(int ARow)
{
    // Rows are counted from 1 here; anything below that comes from a shifted header or an invalid
    // row.
    if (ARow < 1)
        return;
    const QString id = RowClientID(strgrdClients, ARow);
    if (id.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Unable to load client details, please log in again and retry"));
        return;
    }
    // The ID is set on the data module before the load is tried.
    dmAPI->ClientID = id;
    if (!dmAPI->LoadClientInfo(id))
        return; // the previous client stays, and so does the page
    // The order matters: the old results go first, then the saved values, then the resets, then
    // the SCUP choices over them, and the tiles are drawn last.
    ClearResults();
    LoadSavedClientValues(true);
    ResetAllControls();
    LoadUpdatedParametersFromSCUP(true);
    UpdateTiles();
    EnableWizardButtons(true);
    wiz1->GoNext();
    // The tile layout is set only after the wizard has moved to the actions page.
    SetTileVisibility(true);
}

void TfrmWzdWhatIf::btnLeftClick()
{
    QScrollBar *bar = scrollOptions->horizontalScrollBar();
    // Moves one tile width left, never below 0.
    bar->setValue(std::max(0, bar->value() - 210));
}

void TfrmWzdWhatIf::btnRightClick()
{
    QScrollBar *bar = scrollOptions->horizontalScrollBar();
    // Moves one tile width right, capped at 2000 and clamped again by the bar's own range: from
    // 1800 the move goes to 2000, not 2010.
    bar->setValue(std::min(2000, bar->value() + 210));
}

void TfrmWzdWhatIf::addAsfaMarkers(bool couple)
{
    // Clearing first means each run starts from the two reference lines alone.
    chtVsASFA->ClearSeries();
    chtVsASFA->AddMarker(QStringLiteral("ASFA Modest"), AsfaModest(couple), QColor(0xf0, 0xa0, 0x30));
    chtVsASFA->AddMarker(QStringLiteral("ASFA Comfortable"), AsfaComfortable(couple), QColor(0xff, 0x80, 0x80));
}

bool TfrmWzdWhatIf::runSteps(const TProjectionParams &PP, float ruin, bool couple, bool bolUpdateForm)
{
    const TClient *current = currentRecord();
    if (!current)
        return false;
    // the list may be reloaded while a request waits
    const TClient record = *current; // the list may be reloaded while a request waits
    // Cleared before running, so a run that fails or throws leaves no run recorded; the cached
    // goal outcome is dropped for the same reason.
    m_runClientID.clear();
    m_goalChances.Held = false;
    TWhatIfProgress progress;
    // Without the form, no callbacks are set and no widget is touched during the run.
    if (bolUpdateForm) {
        progress.Starting = [this](int step) {
            lblCalcDetail->setText(WhatIfStepStatus(step));
            lblCalcDetail->repaint();
        };
        progress.Done = [this](int step, float result) {
            // The last step does not set the bar; the callers reset it to 0 afterwards.
            if (step < kWhatIfSteps - 1)
                progProgress->setValue(WhatIfStepProgress(step));
            // Each finished step adds its bar at once, so the chart grows while the run proceeds.
            chtVsASFA->AddBar(step, result, WhatIfStepLabel(step));
            chtVsASFA->repaint();
            progProgress->repaint();
            lblCalcDetail->repaint();
        };
    }
    const bool ok = RunSteps(*dmAPI, PP, record, couple, ruin, stepArrays(), IO(), progress);
    // Only a successful run is tied to the client current at its end.
    if (ok)
        m_runClientID = dmAPI->CurrentClientID();
    return ok;
}

bool TfrmWzdWhatIf::RunWhatIfAnalysis(int PrSuccess, bool bolUpdateForm)
{
    // Returns false, running nothing, when there is no data module or no current client.
    if (!dmAPI || !currentRecord())
        return false;
    const bool couple = dmAPI->bolCouple;
    if (bolUpdateForm) {
        EnsureContent();
        chtWhatIf->ClearSeries();
        addAsfaMarkers(couple);
    }
    TProjectionParams PP;
    // Simulation details go back to defaults before the projection is built from the client's
    // current info.
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, dmAPI->SimDetails, PP);
    // The form is touched here only when bolUpdateForm is true.
    const bool ok = runSteps(PP, float(PrSuccess), couple, bolUpdateForm);
    if (bolUpdateForm)
        progProgress->setValue(0);
    return ok;
}

void TfrmWzdWhatIf::btnCalculateClick()
{
    if (!dmAPI || !currentRecord())
        return;
    const bool couple = dmAPI->bolCouple;
    GetUpdatedClientValues();
    // Confidence 90 gives a ruin figure of 10.
    const float ruin = float(100 - trkConfidence->value());
    chtWhatIf->ClearSeries();
    chtWhatIf->repaint();
    addAsfaMarkers(couple);
    chtVsASFA->repaint();
    TProjectionParams PP;
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    // The projection here is built from the saved client info.
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, PP);
    // A step that failed has said why; nothing is saved and the page stays.
    if (!runSteps(PP, ruin, couple, true))
        return;
    progProgress->setValue(0);
    // Runs after runSteps has recorded the run, because it draws nothing without one.
    UpdateAttributionResults();
    // If setting the value already asked for this goal, GoalOutcome's cache answers the explicit
    // gauge update that follows.
    txtConsumption->setValue(WhatIfGoal(float(txtConsumption->Value()), SavedSusConsBequest));
    UpdateSuccessGauge(float(txtConsumption->Value()));
    // Saves without a message, and throws on failure, so the wizard then stays on the actions
    // page.
    SaveWhatIfParameters(false);
    wiz1->SetActivePage(pgAttributions);
    AppUi().ShowMessage(kCompleted);
}

void TfrmWzdWhatIf::UpdateAttributionResults()
{
    // Without a run for this client the waterfall is emptied, but the grid keeps its cells.
    if (!HasRunForCurrentClient()) {
        chtWhatIf->ClearSeries();
        return;
    }
    const float ruin = float(100 - trkConfidence->value());
    const auto arrays = stepArrays();
    for (int k = 0; k < kWhatIfSteps; ++k)
        Result(k) = GetSusCons(ruin, *arrays[size_t(k)]);
    const TWaterfall w = BuildWaterfall(Results(), false);
    chtWhatIf->SetWaterfall(w);
    for (int k = 0; k < kWhatIfSteps; ++k) {
        strgrdSummary->item(k + 1, 2)->setText(CurrencyText(w.r[size_t(k)], 0));
        // Impact is the change from the step before, so row 1, the base case, has none: 40000 then
        // 43000 gives an impact of 3000 on row 2.
        if (k >= 1)
            strgrdSummary->item(k + 1, 1)->setText(CurrencyText(w.r[size_t(k)] - w.r[size_t(k - 1)], 0));
    }
    // The bold total row repeats the last step's figure.
    strgrdSummary->item(11, 2)->setText(strgrdSummary->item(10, 2)->text());
    fitSummaryColumns();
}

// The figures' columns as wide as their widest (bold) text, the actions' column the rest
// of the table: at the usual window size every figure is in view, none cut at the edge.
void TfrmWzdWhatIf::fitSummaryColumns()
{
    for (int c = 1; c < 3; ++c) {
        strgrdSummary->resizeColumnToContents(c);
        // Six extra pixels keep a bold figure from being cut at the cell edge.
        strgrdSummary->setColumnWidth(c, strgrdSummary->columnWidth(c) + 6);
    }
    strgrdSummary->resizeRowToContents(0);
}

// Fills the caller's chart for the caller's ruin figure, without the run-ownership check made by
// UpdateAttributionResults.
void TfrmWzdWhatIf::CreateWaterfallChart(TWaterfallChart *cht, float ruin)
{
    const auto arrays = stepArrays();
    for (int k = 0; k < kWhatIfSteps; ++k)
        Result(k) = GetSusCons(ruin, *arrays[size_t(k)]);
    cht->SetWaterfall(BuildWaterfall(Results(), true));
}

TWhatIfOutcome TfrmWzdWhatIf::GoalOutcome(float goal)
{
    // Goals under the floor get a default outcome, and no request is made.
    if (goal < kWhatIfGoalFloor)
        return {};
    // Repeated requests for the same goal reuse one efficacy run until a new run or a clear drops
    // the cache.
    if (m_goalChances.Held && m_goalChances.Goal == goal)
        return m_goalChances.Outcome;
    // The goal is tested with all actions applied.
    TProjectionParams PP = AllActions;
    PP.AnnualConsumption = goal;
    TEfficacyData atGoal;
    dmAPI->RunEfficacy(PP, atGoal);
    // The cache is set only after RunEfficacy returns, so a request that throws leaves no outcome
    // cached.
    m_goalChances.Held = true;
    m_goalChances.Goal = goal;
    m_goalChances.Outcome = WhatIfOutcomeOf(atGoal);
    return m_goalChances.Outcome;
}

void TfrmWzdWhatIf::UpdateSuccessGauge(float c)
{
    // The busy notice may take the focus from the goal while its run waits.
    if (m_askingGoal)
        return;
    // Only a run for this client says anything about this client's goal; without
    // one the page says so, and without one or when the goal's request fails the
    // gauge shows no figure (a 0 would read as a result).
    gaugeSuccess->Clear();
    // The no-result notice follows the run check, so it appears and goes away with the run.
    ShowNoResult(pgAttributions, !HasRunForCurrentClient());
    if (!HasRunForCurrentClient())
        return;
    m_askingGoal = true;
    // Resets the busy flag on every exit, including an exception.
    const auto done = qScopeGuard([this] { m_askingGoal = false; });
    float success = 0;
    try {
        success = WhatIfSuccess(c, GoalOutcome(c));
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    gaugeSuccess->setPosition(success);
    // The pen colour follows the success figure.
    gaugeSuccess->setPenColour(ToQColor(Success2Colour(success)));
}

void TfrmWzdWhatIf::trkConfidencePropertiesChange()
{
    {
        // Blocks the spin box's signal, so its handler does not set the slider back while this one
        // runs.
        const QSignalBlocker block(spnConfidence);
        spnConfidence->setValue(trkConfidence->value());
    }
    UpdateAttributionResults();
}

// The slider emits only on a real change, and that fires trkConfidencePropertiesChange, which
// updates the results.
void TfrmWzdWhatIf::spnConfidencePropertiesChange() { trkConfidence->setValue(spnConfidence->value()); }

void TfrmWzdWhatIf::txtConsumptionPropertiesChange()
{
    // still being typed
    if (txtConsumption->isModified())
        return; // still being typed
    UpdateSuccessGauge(float(txtConsumption->Value()));
}

void TfrmWzdWhatIf::btnUpdateSpendingClick()
{
    const bool couple = dmAPI && dmAPI->bolCouple;
    // Index -1, with no button chosen, leaves the goal unchanged.
    switch (RadioGroupIndex(rdgpSpending)) {
    case 0:
        txtConsumption->setValue(AsfaModest(couple));
        break;
    case 1:
        txtConsumption->setValue(AsfaComfortable(couple));
        break;
    case 2:
        // The solved level is the saved sustainable consumption with bequest.
        txtConsumption->setValue(SavedSusConsBequest);
        break;
    default:
        break;
    }
}

void TfrmWzdWhatIf::SaveWhatIfParameters(bool show)
{
    if (!dmAPI || !currentRecord())
        throw EError(QStringLiteral("Please select a client first"));
    // A goal that cannot be right is not saved, nor a goal from before it in its place.
    if (const QString problem = txtConsumption->Problem(); !problem.isEmpty()) {
        txtConsumption->setFocus(Qt::OtherFocusReason);
        throw EError(problem);
    }
    // The controls are read again, so the saved parameters match what is shown.
    GetUpdatedClientValues();
    // SCUP is replaced before the save request, so a refused save still leaves the new values on
    // the data module.
    dmAPI->SCUP = ChosenParameters(float(txtConsumption->Value()));
    const TSaveReply reply = dmAPI->SaveSusConParameters(dmAPI->ClientID, dmAPI->SCUP);
    if (!reply.Saved)
        throw ERefusedError(reply.Text.isEmpty() ? QStringLiteral("The server did not save the client's actions")
                                                 : reply.Text);
    if (show)
        AppUi().ShowMessage(reply.Text);
}

void TfrmWzdWhatIf::btnSaveConsumptionClick() { SaveWhatIfParameters(true); }

void TfrmWzdWhatIf::wiz1ButtonClick(TWizardButton kind)
{
    if (kind != TWizardButton::Finish)
        return;
    // a failed save raises: no report
    btnSaveConsumptionClick(); // a failed save raises: no report
    // as its click does, whether or not the home menu shows it enabled
    frmMain->btnReportClick(); // as its click does, whether or not the home menu shows it enabled
}
