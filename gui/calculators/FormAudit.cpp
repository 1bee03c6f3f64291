/*
 * A window that asks the calculation server for demographic simulations of a client, and
 * optionally a partner, and shows the reply on one of three panels. The panels are histograms
 * against the theoretical distribution, 100 percentiles, or up to 2000 single simulations, each
 * shown as charts and grids. Its widgets are built late: BuildContent runs setupUi and lays out
 * the charts and grids, and every handler that touches widgets calls EnsureContent first.
 * btnCalculateClick sends the inputs, keeps the reply in IO().memDemogSims and has IO() parse it,
 * then draws from DS and LE on the chosen panel. A client switch clears the result and forgets the
 * stored dates of birth. For its lifetime the window is IO().AuditTarget and the provider of every
 * result chart's menu.
 */
#include "FormAudit.h"

#include "CalcServer.h"
#include "Errors.h"
#include "FormMain.h"
#include "FormSelectClient.h"
#include "LifeExpectancy.h"
#include "NumberFormat.h"
#include "ProtocolText.h"
#include "ReplyLog.h"
#include "UiApp.h"
#include "UiChartMenu.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>

TfrmAudit *frmAudit = nullptr;

namespace {

// Rows of the histogram and percentile grids, one per year or percentile.
constexpr int kYears = 100;
// Rows of the simulation grid, and the most simulations shown.
constexpr int kSims = 2000;

// Turns a fraction into a percentage with two decimals in the display locale, so 0.1234 gives
// "12.34%" (with the locale's decimal mark).
QString percentText(float fraction) { return DisplayLocale().toString(100.0 * fraction, 'f', 2) + QStringLiteral("%"); }

// Each column as wide as its widest text and the heading row as tall as its lines: the
// grid is given that width, so that no figure is cut at its right edge.
void fitGrid(TStringGrid *g)
{
    const QFontMetrics fm(g->font());
    // The focus-frame margin on both sides plus 6 pixels of slack. Every column gets this on top
    // of its widest line.
    const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 6;
    int total = 0;
    for (int c = 0; c < g->ColCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < g->RowCount(); ++r)
            for (const QString &line : g->Cell(c, r).split(QLatin1Char('\n')))
                widest = std::max(widest, fm.horizontalAdvance(line));
        g->SetColWidth(c, widest + margin);
        total += widest + margin;
    }
    // Counts the lines of the tallest heading, as newlines + 1. A two-line heading makes row 0 at
    // least 2 font heights + 6 tall.
    int lines = 1;
    for (int c = 0; c < g->ColCount(); ++c)
        lines = std::max(lines, int(g->Cell(c, 0).count(QLatin1Char('\n'))) + 1);
    g->SetRowHeight(0, std::max(g->rowHeight(1), fm.height() * lines + 6));
    // The minimum width adds both frame edges and the vertical scroll bar, so the bar does not
    // cover the last column.
    g->setMinimumWidth(total + 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width());
}

// Puts one fixed heading row and one fixed numbering column in place. Row r is numbered r, from 1
// to rows. The grid is then fitted to these texts.
void setupGrid(TStringGrid *g, const QStringList &headings, int rows)
{
    g->SetColCount(int(headings.size()));
    g->SetRowCount(rows + 1);
    g->SetFixed(1, 1);
    for (int c = 0; c < headings.size(); ++c)
        g->SetCell(c, 0, headings[c]);
    for (int r = 1; r <= rows; ++r)
        g->SetCell(0, r, QString::number(r));
    fitGrid(g);
}

void setupHistogram(TResultChart *c, const QString &who)
{
    c->setTitle(QStringLiteral("Histogram of simulated survival") + QStringLiteral("<br>") + who
                + QStringLiteral(" vs theoretical distribution"));
    // The order matters: ShowHistogram fills series 0 with the simulated bars and series 1 with
    // the theoretical line.
    c->AddSeries(QStringLiteral("Simulated Experience"), TResultChart::Columns, QColor(0x42, 0x92, 0xc6));
    c->AddSeries(QStringLiteral("Theoretical Distribution"), TResultChart::Line, Qt::red);
    c->SetAxisTitles(QStringLiteral("Years from now"), QStringLiteral("Probability of dying (%)"));
    c->SetXLabelFormat(QStringLiteral("%d"));
}

// The six years of one simulated life (or percentile), columns 1 .. 6.
void setExperienceRow(TStringGrid *g, int row, const TDemogExperience &e)
{
    // Same order as the six experience headings, which fill columns 1 to 6.
    const int v[6] = {e.Yr1Dies, e.Yr1Sick, e.Yr1Frail, e.Yr2Dies, e.Yr2Sick, e.Yr2Frail};
    for (int c = 0; c < 6; ++c)
        g->SetCell(c + 1, row, QString::number(v[c]));
}

void setupPoints(TResultChart *c, const QString &title, const QString &xTitle)
{
    c->setTitle(title);
    // Series 0 is the client and series 1 the partner, matching the SetPoints calls in
    // showExperiences.
    c->AddSeries(QStringLiteral("Client"), TResultChart::Scatter, QColor(0x1f, 0x4e, 0x9a));
    c->AddSeries(QStringLiteral("Partner"), TResultChart::Scatter, QColor(0xe0, 0x30, 0x30));
    c->SetAxisTitles(xTitle, QStringLiteral("Simulated Survival (years)"));
    c->SetXLabelFormat(QStringLiteral("%d"));
}

} // namespace

// Widgets are not built here; they are built when the window is first shown or a handler calls
// EnsureContent.
TfrmAudit::TfrmAudit(QWidget *parent) : QWidget(parent), Ui::TfrmAudit()
{
    // Registers the window as IO().AuditTarget for its lifetime; the destructor undoes this.
    IO().AuditTarget = this;
    // Every result window's charts open this window's menu, shown or not.
    SetChartMenu([this](QWidget *chart, const QPoint &at) { popChartEdit()->Popup(chart, at); });
    if (frmMain) {
        // A client switch drops the shown result, so one client's simulations never stay beside
        // another's inputs.
        OnSignal(frmMain, &TfrmMain::ClientSwitched, this, &TfrmAudit::ClearResult);
        // Another client's date of birth must not stand behind the boxes.
        QObject::connect(frmMain, &TfrmMain::ClientSwitched, this, [this] {
            m_age1.Forget();
            m_age2.Forget();
        });
    }
}

// The spin boxes exist only once content is built, hence EnsureContent. Each Fill gives the age
// shown for that date and today, and the ClientSwitched handler later forgets what Fill was given.
void TfrmAudit::ShowRecordAges(const QDate &dob1, const QDate &dob2)
{
    EnsureContent();
    const QDate today = QDate::currentDate();
    spnAge1->setValue(m_age1.Fill(dob1, today));
    spnAge2->setValue(m_age2.Fill(dob2, today));
}

TfrmAudit::~TfrmAudit()
{
    SetChartMenu(nullptr);
    // Cleared only while still pointing at this window, so a window registered later keeps its
    // place.
    if (IO().AuditTarget == this)
        IO().AuditTarget = nullptr;
}

TChartMenu *TfrmAudit::popChartEdit()
{
    // Created on first use and parented to the window, so it is deleted with it.
    if (!m_popChartEdit)
        m_popChartEdit = new TChartMenu(this);
    return m_popChartEdit;
}

// These menu actions only forward to the shared chart menu, or to TChartMenu's static copy
// functions.
void TfrmAudit::AsaEMHfile1Click() { popChartEdit()->AsaEMHfile1Click(); }
void TfrmAudit::AsaBMPfile1Click() { popChartEdit()->AsaBMPfile1Click(); }
void TfrmAudit::menEdit1Click() { popChartEdit()->menEdit1Click(); }
void TfrmAudit::CopyChartAsBitmap(QWidget *chart) { TChartMenu::CopyChartAsBitmap(chart); }
void TfrmAudit::CopyChartAsMetafile(QWidget *chart) { TChartMenu::CopyChartAsMetafile(chart); }

void TfrmAudit::BuildContent()
{
    // setupUi must come first, because every chart, grid and connection below refers to its
    // widgets.
    setupUi(this);
    setupHistogram(chtDemHis_C, QStringLiteral("Client"));
    setupHistogram(chtDemHis_P, QStringLiteral("Partner"));
    setupHistogram(chtDemHis_j, QStringLiteral("Joint Life - Last Survivor"));
    setupPoints(chtDemPercentiles, QStringLiteral("Simulated survival by percentile"), QStringLiteral("Percentiles"));
    setupPoints(chtDemSims, QStringLiteral("Simulated survival"),
                QStringLiteral("Simulation # (between 1 and 2000)"));
    OnSignal(btnCalculate, &QPushButton::clicked, this, &TfrmAudit::btnCalculateClick);
    OnSignal(btnSelectClient, &QPushButton::clicked, this, &TfrmAudit::btnSelectClientClick);
    // Any change of the tick, clicked or set by the picker.
    OnSignal(chkCouple, &QCheckBox::toggled, this, &TfrmAudit::chkCoupleClick);
    // chkCoupleClick runs once by hand so that the partner widgets match the tick's initial state,
    // which no toggled signal reports. m_fresh then records the inputs in that state for
    // ForgetSession to restore.
    FormCreate();
    chkCoupleClick();
    m_fresh.Remember({spnAge1, cmbGender1, cmbHealth1, spnNRA1, chkCouple, spnAge2, cmbGender2, cmbHealth2, spnNRA2,
                      chkNoDeath, cmbCalcType});
    AddNoResultNotice(this, layMain, 1,
                      QStringLiteral("No simulations yet: press \"Demographic Simulations\" to run them."));
    // The notice shows until a reply is drawn; showPanel hides it again.
    ShowNoResult(this, true);
}

void TfrmAudit::FormCreate()
{
    // All three panels stay hidden until a reply chooses one.
    for (QWidget *p : {pnlHistogram, pnlPercentiles, pnlSimulations})
        p->hide();
    // Long headings in two lines, so that the grids fit beside each other and their charts.
    const QStringList experience = {QStringLiteral("Yr Client\nDies"),  QStringLiteral("Yr Client\nSick"),
                                    QStringLiteral("Yr Client\nFrail"), QStringLiteral("Yr Partner\nDies"),
                                    QStringLiteral("Yr Partner\nSick"), QStringLiteral("Yr Partner\nFrail")};
    setupGrid(strgrdCOD_Histogram,
              {QStringLiteral("Year"), QStringLiteral("tPx"), QStringLiteral("tPy"), QStringLiteral("tPxy"),
               QStringLiteral("tPx.Qx+t"), QStringLiteral("tPy.Qy+t"), QStringLiteral("tPxy - t-1Pxy")},
              kYears);
    setupGrid(strgrdDemSimsHistogram,
              {QStringLiteral("Year"), QStringLiteral("Propn who die -\nClient"),
               QStringLiteral("Propn who die -\nPartner"),
               QStringLiteral("Propn who die - Joint\nLife Last Survivor")},
              kYears);
    // The Percentile column plus the six experience columns. The simulation grid below has the
    // same columns over 2000 rows.
    setupGrid(strgrdDemSimPercentiles, QStringList{QStringLiteral("Percentile")} + experience, kYears);
    setupGrid(strgrdDemSims, QStringList{QStringLiteral("Percentile")} + experience, kSims);
}

void TfrmAudit::showEvent(QShowEvent *e)
{
    // Builds the widgets before the first paint, so a window shown without any handler having run
    // is still whole.
    EnsureContent();
    QWidget::showEvent(e);
}

void TfrmAudit::chkCoupleClick()
{
    EnsureContent();
    // Only the partner's panel and the partner's gender and health boxes follow the tick.
    const bool couple = chkCouple->isChecked();
    pnlPartner->setVisible(couple);
    cmbHealth2->setVisible(couple);
    cmbGender2->setVisible(couple);
}

void TfrmAudit::setInputsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{btnCalculate, spnAge1, cmbHealth1, cmbGender1, chkCouple,
                                                       spnAge2, cmbHealth2, cmbGender2, spnNRA1, spnNRA2})
        w->setEnabled(enabled);
}

void TfrmAudit::btnCalculateClick()
{
    EnsureContent();
    // The request below runs to the end before returning. The scope guard enables the inputs again
    // on every way out, including an exception.
    setInputsEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setInputsEnabled(true); });

    const QString cCouple = chkCouple->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString noDeath = chkNoDeath->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString cGender = GenderCodeOfItem(cmbGender1->currentIndex());
    const QString pGender = GenderCodeOfItem(cmbGender2->currentIndex());
    const QString cHealth = HealthCodeOfItem(cmbHealth1->currentIndex());
    const QString pHealth = HealthCodeOfItem(cmbHealth2->currentIndex());
    // One timestamp for both dates of birth, so that equal ages give the same date.
    const QDateTime now = QDateTime::currentDateTime();
    const QString cDob = DateToISOText(m_age1.DateOfBirth(spnAge1->value(), now));
    const QString pDob = DateToISOText(m_age2.DateOfBirth(spnAge2->value(), now));
    const QString calcType = cmbCalcType->currentText();

    try {
        TRESTRequest &req = dmAPI->reqDemographicSimulation;
        req.Resource = QStringLiteral("demography/demographicsims");
        req.Method = TRESTRequestMethod::rmPOST;
        // The request object lives on dmAPI and is reused, so its parameters are cleared before
        // this call's are added.
        req.ClearParams();
        req.AddParameter(QStringLiteral("c_dob"), cDob);
        req.AddParameter(QStringLiteral("c_gender"), cGender);
        req.AddParameter(QStringLiteral("c_health"), cHealth);
        req.AddParameter(QStringLiteral("c_tot_wealth"), QStringLiteral("0"));
        req.AddParameter(QStringLiteral("c_couple"), cCouple);
        req.AddParameter(QStringLiteral("p_dob"), pDob);
        req.AddParameter(QStringLiteral("p_gender"), pGender);
        req.AddParameter(QStringLiteral("p_health"), pHealth);
        req.AddParameter(QStringLiteral("s_calctype"), QStringLiteral("DemographicSimulations"));
        req.AddParameter(QStringLiteral("NRA1"), FloatToFixed(spnNRA1->value(), 1));
        req.AddParameter(QStringLiteral("NRA2"), FloatToFixed(spnNRA2->value(), 1));
        req.AddParameter(QStringLiteral("NoDeathBeforeNRA"), noDeath);
        req.AddParameter(QStringLiteral("CalcnType"), calcType);
        req.AddParameter(QStringLiteral("s_output"), QStringLiteral("C"));
        req.AddParameter(QStringLiteral("s_username"), UserProfile.email);
        // The token comes from the user's email, the client's date of birth, gender and health,
        // and the profile's secret.
        req.AddParameter(QStringLiteral("s_enc_token"),
                         RequestHash::Demography(UserProfile.email, cDob, cGender, cHealth, UserProfile.secret));
        req.Execute();
        // The reply text is kept before RaiseOnRefusal, so a refused reply is still held in
        // memDemogSims.
        IO().memDemogSims.Clear();
        IO().memDemogSims.SetText(req.Response.Content);
        RaiseOnRefusal(req.Response);

        // Any calculation type other than Histogram or Percentiles is treated as Simulations.
        const QString part = calcType == QLatin1String("Histogram")     ? QStringLiteral("Histogram")
                             : calcType == QLatin1String("Percentiles") ? QStringLiteral("Percentiles")
                                                                        : QStringLiteral("Simulations");
        // A reply that is not whole raises here: the panels keep what they showed.
        IO().ParseDemographicSims(part);
        // Set only once parsing has succeeded. A failed reply leaves the couple flag of the result
        // already shown.
        m_resultCouple = cCouple == QLatin1String("1");
        if (part == QLatin1String("Histogram"))
            ShowHistogram();
        else if (part == QLatin1String("Percentiles"))
            ShowPercentiles();
        else
            ShowSimulations();
    } catch (const std::exception &e) {
        // Any std::exception from the request, the refusal check or the parse ends up here as a
        // message; the panels stay as they were.
        AppUi().ShowMessage(QStringLiteral("Error processing request. Error:") + ErrorText(e));
    }
}

void TfrmAudit::FindLastSurvivalYears(int &lastC, int &lastP, int &lastJ) const
{
    // Each last year comes from LE's survival arrays for client, partner and joint life.
    lastC = LastSurvivalYear(LE.ar_tPx);
    lastP = LastSurvivalYear(LE.ar_tPy);
    lastJ = LastSurvivalYear(LE.ar_tPxy);
}

void TfrmAudit::showPanel(QWidget *panel)
{
    // Exactly one of the three panels is left visible.
    for (QWidget *p : {pnlHistogram, pnlPercentiles, pnlSimulations})
        p->setVisible(p == panel);
    ShowNoResult(this, false);
}

void TfrmAudit::ShowHistogram()
{
    showPanel(pnlHistogram);
    int lastC = 0, lastP = 0, lastJ = 0;
    FindLastSurvivalYears(lastC, lastP, lastJ);
    for (TResultChart *c : {chtDemHis_C, chtDemHis_P, chtDemHis_j})
        c->ClearSeries();
    // share selects DS.arHistogram's column: 1 for the client, 2 for the partner, 3 for joint
    // life. Fractions are drawn as percentages, so 0.034 becomes a bar of 3.4.
    auto draw = [this](TResultChart *c, int share, const TArray1To100OfSingle &theory, int last) {
        QVector<QPointF> bars, line;
        for (int t = 1; t <= last; ++t) {
            bars << QPointF(t, 100.0 * DS.arHistogram[t][share]);
            line << QPointF(t, 100.0 * theory[t]);
        }
        c->SetPoints(0, bars);
        c->SetPoints(1, line);
    };
    draw(chtDemHis_C, 1, LE.ar_tPxQx, lastC);
    // For a single client the partner and joint charts stay cleared, while the grids below still
    // get all 100 years of every column.
    if (m_resultCouple) {
        draw(chtDemHis_P, 2, LE.ar_tPyQy, lastP);
        draw(chtDemHis_j, 3, LE.ar_tPxyQxy, lastJ);
    }
    for (int t = 1; t <= kYears; ++t) {
        const float v[6] = {LE.ar_tPx[t], LE.ar_tPy[t], LE.ar_tPxy[t], LE.ar_tPxQx[t], LE.ar_tPyQy[t], LE.ar_tPxyQxy[t]};
        // Columns 1 to 6 follow the headings, from tPx to tPxy - t-1Pxy. The simulated histogram
        // grid takes DS's three shares in columns 1 to 3.
        for (int c = 0; c < 6; ++c)
            strgrdCOD_Histogram->SetCell(c + 1, t, percentText(v[c]));
        for (int k = 1; k <= 3; ++k)
            strgrdDemSimsHistogram->SetCell(k, t, percentText(DS.arHistogram[t][k]));
    }
    // Fitted again because the new texts change the column widths.
    fitGrid(strgrdCOD_Histogram);
    fitGrid(strgrdDemSimsHistogram);
}

void TfrmAudit::ShowPercentiles()
{
    showPanel(pnlPercentiles);
    // Percentiles are read from index 1 to 100 of arDemogPercentiles, one row each.
    showExperiences(chtDemPercentiles, strgrdDemSimPercentiles, 100,
                    [this](int p) -> const TDemogExperience & { return DS.arDemogPercentiles[p]; });
}

void TfrmAudit::ShowSimulations()
{
    showPanel(pnlSimulations);
    // Rows count from 1 while arSims counts from 0, hence s - 1. n is capped at the grid's 2000
    // rows.
    showExperiences(chtDemSims, strgrdDemSims, std::min(kSims, int(DS.arSims.size())),
                    [this](int s) -> const TDemogExperience & { return DS.arSims.at(s - 1); });
}

// Rows 1 .. n: one sweep fills the client's and (for a couple) the partner's
// year of death in the chart and every year in the grid.
void TfrmAudit::showExperiences(TResultChart *chart, TStringGrid *grid, int n,
                                const std::function<const TDemogExperience &(int)> &row)
{
    chart->ClearSeries();
    QVector<QPointF> client, partner;
    // Only the client's list is reserved. The partner's stays empty for a single client, so
    // SetPoints leaves that series with no points.
    client.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const TDemogExperience &e = row(i);
        client << QPointF(i, e.Yr1Dies);
        if (m_resultCouple)
            partner << QPointF(i, e.Yr2Dies);
        setExperienceRow(grid, i, e);
    }
    chart->SetPoints(0, client);
    chart->SetPoints(1, partner);
    fitGrid(grid);
}

void TfrmAudit::ClearResult()
{
    // Resets only the window's TAuditData part. Before the widgets exist, nothing more is needed.
    static_cast<TAuditData &>(*this) = TAuditData();
    if (!ContentBuilt())
        return;
    // The panels and charts are cleared, while the grids keep their texts behind the hidden
    // panels.
    for (QWidget *p : {pnlHistogram, pnlPercentiles, pnlSimulations})
        p->hide();
    for (TResultChart *c : {chtDemHis_C, chtDemHis_P, chtDemHis_j, chtDemPercentiles, chtDemSims})
        c->ClearSeries();
    ShowNoResult(this, true);
}

void TfrmAudit::ForgetSession()
{
    // ClearResult runs whether or not the content is built; the inputs are restored only when it
    // is.
    ClearResult();
    if (ContentBuilt())
        m_fresh.Restore(); // the partner's inputs hide as the tick goes
}

void TfrmAudit::btnSelectClientClick()
{
    // The picker is opened with the tag "DemogSims".
    EnsureContent();
    frmSelectClient->OpenFor(QStringLiteral("DemogSims"));
}
