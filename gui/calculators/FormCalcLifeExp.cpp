/*
 * The life-expectancy calculator window, which registers itself as IO().CalcLifeExpTarget and
 * builds its widgets only when first needed through EnsureContent and BuildContent. A run turns
 * the age, gender and health inputs into a TLifeExpectancyRecord and passes it to
 * dmAPI->CalcLifeExpectancy. ChartCurveOfDeath and ChartSurvivalProb then draw the inherited
 * TLifeExpResults fields. The slider redraws the survival chart later, so m_resultCouple and
 * m_resultShown record what the held figures are. ClearResult empties fields and drawn widgets,
 * and a client switch also drops the dates of birth taken from a record.
 */
#include "FormCalcLifeExp.h"

#include "CalcServer.h"
#include "Errors.h"
#include "FormMain.h"
#include "FormSelectClient.h"
#include "LifeExpectancy.h"
#include "ProtocolText.h"
#include "ReplyLog.h"
#include "UiApp.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QScopeGuard>
#include <QShowEvent>
#include <QTabBar>

#include <algorithm>

TfrmCalcLifeExp *frmCalcLifeExp = nullptr;

namespace {

// Fixed notation with one decimal in the display locale, so 82.46 shows as 82.5 with the locale's
// decimal mark.
QString oneDecimal(double v) { return DisplayLocale().toString(v, 'f', 1); }

// While the statement of advice computes its figures, no message reaches the
// adviser; the busy notice still shows.
class TSilentMessages : public TUiHooks {
public:
    // Wraps the hooks in use: messages are dropped, while busy, status and client-change calls
    // still reach the wrapped hooks.
    explicit TSilentMessages(TUiHooks &inner) : m_inner(inner) {}
    void ShowMessage(const QString &) override {}
    // Answers at once without asking: mbOK when the buttons include OK, mbCancel for any dialog
    // that offers no OK.
    int MessageDlg(const QString &, TMsgDlgType, int buttons) override { return buttons & mbOK ? mbOK : mbCancel; }
    void ShowBusy() override { m_inner.ShowBusy(); }
    void HideBusy() override { m_inner.HideBusy(); }
    void SetStatusPanel(int index, const QString &text) override { m_inner.SetStatusPanel(index, text); }
    void CurrentClientChanged() override { m_inner.CurrentClientChanged(); }

private:
    TUiHooks &m_inner;
};

// The series order set here (0 line, 1 marker, 2 area) is the order of the indexes
// drawCurveOfDeath fills. The area's alpha is 1 - 0.66 = 0.34, so the line shows through it.
void setupCurveOfDeath(TResultChart *c)
{
    c->AddSeries(QStringLiteral("probability of dying"), TResultChart::Line, QColor(0x1f, 0x4e, 0x9a));
    c->AddSeries(QStringLiteral("Life Expectancy"), TResultChart::Marker, Qt::black);
    QColor risk(0xe0, 0x30, 0x30);
    risk.setAlphaF(1.0 - 0.66);
    c->AddSeries(QStringLiteral("Longevity Risk"), TResultChart::Area, risk);
    c->SetAxisTitles(QStringLiteral("Years from now"), QStringLiteral("Probability of dying (%)"));
    c->SetXLabelFormat(QStringLiteral("%d"));
}

// Series 0 is the whole of q as percentages, series 1 a single marker at x = e with height 1, and
// series 2 the area PercentPoints gives for P. Earlier points are cleared first.
void drawCurveOfDeath(TResultChart *c, const TArray1To100OfSingle &q, float e, float P)
{
    c->ClearSeries();
    c->SetPoints(0, PercentPoints(q));
    c->SetPoints(1, {QPointF(e, 1)});
    c->SetPoints(2, PercentPoints(q, P));
}

} // namespace

TfrmCalcLifeExp::TfrmCalcLifeExp(QWidget *parent) : QWidget(parent), Ui::TfrmCalcLifeExp()
{
    // The destructor unregisters only while this pointer is still the target, so a newer window
    // registered later keeps its place.
    IO().CalcLifeExpTarget = this;
    if (frmMain) {
        OnSignal(frmMain, &TfrmMain::ClientSwitched, this, &TfrmCalcLifeExp::ClearResult);
        // Another client's date of birth must not stand behind the boxes.
        QObject::connect(frmMain, &TfrmMain::ClientSwitched, this, [this] {
            m_age1.Forget();
            m_age2.Forget();
        });
    }
}

TfrmCalcLifeExp::~TfrmCalcLifeExp()
{
    if (IO().CalcLifeExpTarget == this)
        IO().CalcLifeExpTarget = nullptr;
}

void TfrmCalcLifeExp::BuildContent()
{
    // Runs once, through the lazy-content base, and every widget named below exists only after
    // setupUi.
    setupUi(this);
    QFont heading = lblHeading->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    heading.setBold(true);
    lblHeading->setFont(heading);
    for (TResultChart *c : {chtE0X, chtE0Y, chtE0XY})
        setupCurveOfDeath(c);
    chtE0X->setTitle(QStringLiteral("Curve of death - Client"));
    chtE0Y->setTitle(QStringLiteral("Curve of death - Partner"));
    chtE0XY->setTitle(QStringLiteral("Curve of death - Joint Life - Last Survivor"));
    chtSurvival->setTitle(QStringLiteral("Survival probabilities"));
    // Series indexes 0 client, 1 partner, 2 last survivor and 3 year marker are the ones
    // ChartSurvivalProb fills.
    chtSurvival->AddSeries(QStringLiteral("Client"), TResultChart::Line, QColor(0, 128, 0));
    chtSurvival->AddSeries(QStringLiteral("Partner"), TResultChart::Line, QColor(0x1f, 0x4e, 0x9a));
    chtSurvival->AddSeries(QStringLiteral("Last Survivor"), TResultChart::Line, Qt::red);
    chtSurvival->AddSeries(QStringLiteral("Year"), TResultChart::Marker, Qt::black);
    chtSurvival->SetAxisTitles(QStringLiteral("Years from now"), QStringLiteral("Probability of surviving (%)"));
    chtSurvival->SetXLabelFormat(QStringLiteral("%d"));
    chtSurvival->SetYRange(0, 100);

    AddNoResultNotice(this, layMain, 1,
                      QStringLiteral("No life expectancy calculated yet: press \"Life Expectancy\" to calculate it."));
    ShowNoResult(this, true);
    OnSignal(btnCalculate, &QPushButton::clicked, this, &TfrmCalcLifeExp::btnCalculateClick);
    OnSignal(btn1, &QPushButton::clicked, this, &TfrmCalcLifeExp::btn1Click);
    // Any change of the tick, clicked or set by the picker.
    OnSignal(chkCouple, &QCheckBox::toggled, this, &TfrmCalcLifeExp::chkCoupleClick);
    OnSignal(trkYears, &QSlider::valueChanged, this, &TfrmCalcLifeExp::trkYearsPropertiesChange);
    // Partner widgets and tabs start out matching the tick loaded by setupUi.
    UpdatePartnerVisibility();
    // Records these inputs as first built, so that ForgetSession can put them back.
    m_fresh.Remember({spnAge1, cmbGender1, cmbHealth1, chkCouple, spnAge2, cmbGender2, cmbHealth2, trkYears});
}

void TfrmCalcLifeExp::showEvent(QShowEvent *e)
{
    // Content is built before the base show, so that FormShow finds its widgets. Only shows made
    // by the program, not the window system, run FormShow.
    EnsureContent();
    QWidget::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmCalcLifeExp::FormShow() { UpdatePartnerVisibility(); }

void TfrmCalcLifeExp::chkCoupleClick()
{
    UpdatePartnerVisibility();
    // The headline and the curves shown are a single client's or a couple's: under the other
    // tick they would read as what they are not, until the next run.
    if (m_resultShown && m_resultCouple != chkCouple->isChecked())
        ClearResult();
}

void TfrmCalcLifeExp::UpdatePartnerVisibility()
{
    EnsureContent();
    const bool couple = chkCouple->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(pnlPartner), static_cast<QWidget *>(cmbHealth2),
                       static_cast<QWidget *>(cmbGender2), static_cast<QWidget *>(pnlSummary)})
        w->setVisible(couple);
    // With no partner, the partner and joint tabs and the tab bar are hidden. Tab 0 is made
    // current so that a hidden tab is never left showing.
    pgcLifeExpectancy->setTabVisible(1, couple);
    pgcLifeExpectancy->setTabVisible(2, couple);
    pgcLifeExpectancy->tabBar()->setVisible(couple);
    if (!couple)
        pgcLifeExpectancy->setCurrentIndex(0);
}

void TfrmCalcLifeExp::setInputsEnabled(bool enabled)
{
    // The slider is left out and stays usable during a run.
    for (QWidget *w : std::initializer_list<QWidget *>{btnCalculate, spnAge1, cmbHealth1, cmbGender1, chkCouple,
                                                       spnAge2, cmbHealth2, cmbGender2})
        w->setEnabled(enabled);
}

void TfrmCalcLifeExp::btnCalculateClick()
{
    EnsureContent();
    setInputsEnabled(false);
    // The guard re-enables the inputs on every exit, including the early return and any exception
    // the request throws.
    const auto enableAgain = qScopeGuard([this] { setInputsEnabled(true); });

    TLifeExpectancyRecord LER;
    LER.c_gender = GenderCodeOfItem(cmbGender1->currentIndex());
    LER.p_gender = GenderCodeOfItem(cmbGender2->currentIndex());
    LER.c_health = HealthCodeOfItem(cmbHealth1->currentIndex());
    LER.p_health = HealthCodeOfItem(cmbHealth2->currentIndex());
    const QDateTime now = QDateTime::currentDateTime();
    // While a box still holds the age filled from a record, that record's date of birth is sent.
    // Otherwise a date is worked out from the age and now.
    LER.cDOB = m_age1.DateOfBirth(spnAge1->value(), now);
    LER.pDOB = m_age2.DateOfBirth(spnAge2->value(), now);
    LER.bolCouple = chkCouple->isChecked();
    // Set before the request, so the drawing and later slider redraws follow the tick as it was at
    // this run.
    m_resultCouple = LER.bolCouple;
    // The request has said what went wrong; drawing its zeros would look like a result.
    if (!dmAPI->CalcLifeExpectancy(LER)) {
        ClearResult();
        return;
    }
    m_resultShown = true;
    ShowNoResult(this, false);
    // Only drawing is caught here; by then m_resultShown is already true.
    try {
        ChartCurveOfDeath();
        ChartSurvivalProb();
    } catch (const std::exception &e) {
        AppUi().HideBusy();
        AppUi().ShowMessage(QStringLiteral("Error processing request. Error:") + ErrorText(e));
    }
}

void TfrmCalcLifeExp::ShowRecordAges(const QDate &dob1, const QDate &dob2)
{
    EnsureContent();
    const QDate today = QDate::currentDate();
    // Fill gives the age on today's date and keeps the date of birth for DateOfBirth.
    spnAge1->setValue(m_age1.Fill(dob1, today));
    spnAge2->setValue(m_age2.Fill(dob2, today));
}

// Builds the record straight from the stored client rather than from the boxes. Labels, charts and
// m_resultShown are left untouched.
bool TfrmCalcLifeExp::CalcLifeExpectancy(const TClient &C)
{
    TLifeExpectancyRecord LER;
    LER.bolCouple = C.Couple;
    LER.c_gender = GenderInitial(C.Gender);
    LER.p_gender = GenderInitial(C.PartnerGender);
    LER.c_health = C.Health;
    LER.p_health = C.PartnerHealth;
    LER.cDOB = C.DOB;
    LER.pDOB = C.PartnerDOB;
    m_resultCouple = C.Couple;
    TUiHooks &ui = AppUi();
    TSilentMessages silent(ui);
    SetAppUi(&silent);
    // The previous hooks return on every exit, the exception path included.
    const auto restore = qScopeGuard([&ui] { SetAppUi(&ui); });
    try {
        return dmAPI->CalcLifeExpectancy(LER);
    } catch (const std::exception &) {
        // Only the result fields are reset here, so no earlier client's figures survive a failure.
        static_cast<TLifeExpResults &>(*this) = TLifeExpResults();
        return false;
    }
}

void TfrmCalcLifeExp::ChartCurveOfDeath()
{
    EnsureContent();
    const bool couple = m_resultCouple;
    // The headline takes the joint figures for a couple and the client's otherwise.
    lble0xy->setText(oneDecimal(couple ? e0xy : e0x) + QStringLiteral(" years"));
    lblLongevityRisk->setText(oneDecimal(couple ? Pe0xy : Pe0x) + QStringLiteral(" years"));
    lbl_e0x1->setText(oneDecimal(e0x));
    // Adds the age in the box at drawing time. For example, e0x 20.3 with age 65 shows 85.3.
    lbl_e0x1_x->setText(oneDecimal(e0x + spnAge1->value()));
    lbl_Pe0x1->setText(oneDecimal(Pe0x));
    lbl_Pe0x1_x->setText(oneDecimal(Pe0x + spnAge1->value()));
    lbl_e0x2->setText(oneDecimal(e0y));
    lbl_e0x2_y->setText(oneDecimal(e0y + spnAge2->value()));
    lbl_Pe0x2->setText(oneDecimal(Pe0y));
    lbl_Pe0x2_y->setText(oneDecimal(Pe0y + spnAge2->value()));

    drawCurveOfDeath(chtE0X, ar_tPxQx, e0x, Pe0x);
    if (couple) {
        drawCurveOfDeath(chtE0Y, ar_tPyQy, e0y, Pe0y);
        drawCurveOfDeath(chtE0XY, ar_tPxyQxy, e0xy, Pe0xy);
    } else {
        // Ticking "Couple?" later must not show the curves of an earlier couple.
        chtE0Y->ClearSeries();
        chtE0XY->ClearSeries();
    }
}

void TfrmCalcLifeExp::ChartSurvivalProb()
{
    EnsureContent();
    const bool couple = m_resultCouple;
    // Stays 20 when no year passes the floor.
    int last = 20;
    chtSurvival->ClearSeries();
    QVector<QPointF> client{QPointF(0, 100)}, partner, joint;
    if (couple) {
        partner << QPointF(0, 100);
        joint << QPointF(0, 100);
        // For a couple, the joint probability decides which years are kept for all three lines, so
        // they share the same x values.
        for (int t = 1; t <= 100; ++t)
            if (ar_tPxy[t] > kSurvivalFloor) {
                client << QPointF(t, 100.0 * ar_tPx[t]);
                partner << QPointF(t, 100.0 * ar_tPy[t]);
                joint << QPointF(t, 100.0 * ar_tPxy[t]);
                last = t;
            }
    } else {
        for (int t = 1; t <= 100; ++t)
            if (ar_tPx[t] > kSurvivalFloor) {
                client << QPointF(t, 100.0 * ar_tPx[t]);
                last = t;
            }
    }
    chtSurvival->SetPoints(0, client);
    // When single, the partner and joint lists hold nothing, which empties series 1 and 2.
    chtSurvival->SetPoints(1, partner);
    chtSurvival->SetPoints(2, joint);
    chtSurvival->SetPoints(3, {QPointF(trkYears->value(), 1)});
    // The slider value is clamped to 1..100 before indexing the arrays. For example, a couple at
    // 10 years with ar_tPxy[10] = 0.874 shows 87%.
    const int n = std::clamp(trkYears->value(), 1, 100);
    const float p = couple ? ar_tPxy[n] : ar_tPx[n];
    lblSurvival->setText(DisplayLocale().toString(100.0 * p, 'f', 0) + QStringLiteral("%"));
    // A smaller maximum moves the slider, which redraws through its change handler.
    trkYears->setMaximum(last);
}

void TfrmCalcLifeExp::trkYearsPropertiesChange()
{
    EnsureContent();
    // The label follows the slider even with no result, but drawing waits for a run.
    lblYears->setText(QStringLiteral("Probability of surviving %1 years").arg(trkYears->value()));
    if (m_resultShown)
        ChartSurvivalProb();
}

void TfrmCalcLifeExp::ClearResult()
{
    // The fields are reset even before any content is built. The widgets are touched only once
    // they exist.
    static_cast<TLifeExpResults &>(*this) = TLifeExpResults();
    m_resultShown = false;
    if (!ContentBuilt())
        return;
    for (QLabel *l : {lble0xy, lblLongevityRisk, lbl_e0x1, lbl_e0x1_x, lbl_Pe0x1, lbl_Pe0x1_x, lbl_e0x2, lbl_e0x2_y,
                      lbl_Pe0x2, lbl_Pe0x2_y, lblSurvival})
        l->clear();
    for (TResultChart *c : {chtE0X, chtE0Y, chtE0XY, chtSurvival})
        c->ClearSeries();
    ShowNoResult(this, true);
}

void TfrmCalcLifeExp::ForgetSession()
{
    ClearResult();
    if (ContentBuilt())
        m_fresh.Restore(); // the partner's inputs hide as the tick goes
}

void TfrmCalcLifeExp::btn1Click()
{
    EnsureContent();
    // Builds the content first, then opens the client picker for this calculator.
    frmSelectClient->OpenFor(QStringLiteral("LifeExp"));
}
