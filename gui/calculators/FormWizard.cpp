/*
 * Runs a modal wizard that walks an adviser through a client's assumptions (client, retirement
 * ages and savings, growth glide path, super fund, simulation settings, consumption) to a
 * confirmation page. The pages write into dmAPI's working ClientInfo and SimDetails, while
 * SavedClientInfo keeps the loaded values so the confirmation bars can mark what changed. The
 * flags bolUpdate, m_loading and m_nra*Edited separate the wizard writing its own controls from
 * the adviser editing them, so only the adviser's edits reach ClientInfo. RunForecast turns the
 * pages into TProjectionParams and runs the calculation CalcType names through runAndDock, which
 * docks and fills the matching result view before the dialog closes.
 */
#include "FormWizard.h"
#include "UiLazy.h"

#include "CalcServer.h"
#include "ClientFields.h"
#include "ClientRecords.h"
#include "Errors.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormSetConsumption.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextEdit>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

TfrmWizard *frmWizard = nullptr;

namespace {

// Indexed by the selected item of rdgrpAgePnesion; only items 0 to 3 are used.
const char *const kAgePensionCodes[] = {"N", "0", "C", "W"};
// Indexed by cmbInvSimPercentile's current index, clamped to 0..4.
const int kPercentiles[] = {95, 75, 50, 25, 5};
// Indexed by cmbLifeExp's index. loadCurrentClient picks index 3, which gives 5 years and matches
// the AddLifeExpYrs it sets. fillBars searches this table to find the combo's text.
const int kLifeExpYears[] = {0, 1, 3, 5, 10};
// Indexed by cmbDemPerc's index, clamped to 0..2.
const int kDemPercentiles[] = {50, 75, 95};

QString pct(int v) { return QString::number(v) + QLatin1Char('%'); }

// One row per year of work, labelled with the age reached in that year (from
// next year's up to the retirement age), as the client editor and the
// forecast label them; the yearly arrays hold 50 years.
void fillSavingsGrid(QTableWidget *grid, float age, int NRA, const TArray1To50Ofsingle &hours,
                     const TArray1To50Ofsingle &savings)
{
    // Example: age 62.7 and NRA 65 give whole 62, first 63 and 3 rows, for ages 63, 64 and 65,
    // read from array entries 1 to 3. An NRA at or below the whole age gives no rows. The count is
    // capped at the array's length.
    const int whole = int(std::trunc(age));
    const int first = whole + 1;
    const int rows = std::clamp(NRA - whole, 0, TArray1To50Ofsingle::Length);
    grid->setRowCount(rows);
    // Reuses a row's existing items when the grid is refilled and creates only the ones missing;
    // the grid takes ownership of each new item.
    auto set = [grid](int r, int c, const QString &text) {
        auto *item = grid->item(r, c);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(r, c, item);
        }
        item->setText(text);
    };
    for (int i = 0; i < rows; ++i) {
        set(i, 0, QString::number(first + i));
        set(i, 1, QString::asprintf("%.2f", double(hours[i + 1])) + QLatin1Char('%'));
        set(i, 2, QString::asprintf("%.2f", double(savings[i + 1])) + QLatin1Char('%'));
    }
}

void setupSavingsGrid(QTableWidget *grid)
{
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Age"), QStringLiteral("% of Time Worked"), QStringLiteral("Total Savings %")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
}

// A track bar and its spin edit kept in step; `write` takes the value the adviser set.
void pairUp(QSlider *trk, QSpinBox *spn, QObject *ctx, const std::function<void(int)> &write)
{
    // Any slider change, dragged or set, is mirrored into the spin box. The spin box's value
    // reaches the slider only when editing finishes, not on each keystroke.
    QObject::connect(trk, &QSlider::valueChanged, ctx, [=](int v) {
        Guarded([&] {
            spn->setValue(v);
            if (write)
                write(v);
        });
    });
    QObject::connect(spn, &QSpinBox::editingFinished, ctx, [=] {
        Guarded([&] {
            trk->setValue(spn->value());
            if (write)
                write(spn->value());
        });
    });
}

void fillMemo(QWidget *memo, const QStringList &lines)
{
    // Both memo kinds get the lines and are scrolled to the start so the first line shows; any
    // other widget, or null, is left as it is.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(memo)) {
        plain->setPlainText(lines.join(QLatin1Char('\n')));
        plain->moveCursor(QTextCursor::Start);
    } else if (auto *rich = qobject_cast<QTextEdit *>(memo)) {
        rich->setPlainText(lines.join(QLatin1Char('\n')));
        rich->moveCursor(QTextCursor::Start);
    }
}

// A part of a result view by its name.
template <typename T = QWidget>
T *viewPart(QWidget *view, const char *name)
{
    // A null view yields null. Otherwise the child is found by object name under
    // WithContent(view), and null comes back when no child matches, which setPartVisible
    // tolerates.
    return view ? WithContent(view)->template findChild<T *>(QLatin1String(name)) : nullptr;
}

void setPartVisible(QWidget *view, const char *name, bool visible)
{
    if (QWidget *w = viewPart(view, name))
        w->setVisible(visible);
}

} // namespace

QString StatusBarText(const TPanelBar *bar)
{
    // Panels are joined with ": " between them and none after the last. For example, "Client" and
    // "Ann (F aged 60)" give "Client: Ann (F aged 60)", and a four-panel bar reads "Retirement
    // Age: 65: Partner's Retirement Age: 67".
    QString line;
    for (int i = 0; i < bar->PanelCount(); ++i)
        line += bar->Text(i) + (i + 1 < bar->PanelCount() ? QStringLiteral(": ") : QString());
    return line;
}

// Used as a panel image index: -1 shows no image when the value is unchanged, and 0 marks a
// change.
int ChangedImageIndex(int a, int b) { return a == b ? -1 : 0; }

int ChangedImageIndexText(const QString &a, const QString &b) { return a == b ? -1 : 0; }

// Example: age 60.4, NRA 65, gNow 70, gNRA 50, g85 30. From 60 to 65 the value is 50+4*(65-i),
// falling 70 to 50; from 65 to 85 it is 30+(85-i), falling 50 to 30; it then stays at 30 to 105.
// Ages 65 and 85 each appear twice, as the end of one part and the start of the next. Each loop's
// guard keeps its divisor above zero.
QList<QPointF> GrowthGlidePath(float age, int NRA, int gNow, int gNRA, int g85)
{
    QList<QPointF> path;
    const int A = int(std::trunc(age));
    const int R = NRA;
    if (R > A)
        for (int i = A; i <= R; ++i)
            path << QPointF(i, gNRA - double(gNRA - gNow) / (R - A) * (R - i));
    // Skipped when the client is 85 or older, or retires at or after 85. A client already retired
    // starts this part at the retirement age, not the current age.
    if (A < 85 && R < 85)
        for (int i = R; i <= 85; ++i)
            path << QPointF(i, g85 - double(g85 - gNRA) / (85 - R) * (85 - i));
    // Never back in age: a retirement after 85 starts the flat part there.
    const int flatFrom = std::max(85, R);
    for (int i = flatFrom; i <= std::max(105, flatFrom); ++i)
        path << QPointF(i, g85);
    return path;
}

TfrmWizard::TfrmWizard(QWidget *parent) : TWizardDialog(parent), Ui::TfrmWizard()
{
    setObjectName(QStringLiteral("TfrmWizard"));
}

void TfrmWizard::setVisible(bool visible)
{
    // The widgets must exist before a show, because exec() and FormShow read them.
    if (visible)
        EnsureContent();
    TWizardDialog::setVisible(visible);
}

void TfrmWizard::BuildContent()
{
    setupUi(this);
    for (QAbstractSpinBox *s : findChildren<QAbstractSpinBox *>())
        SelectAllOnClickFocus(s); // typing replaces the value shown
    // Fixed at the size the design gives once the widgets are laid out.
    setFixedSize(size());
    wzd1->Setup();
    wzd1->Button(TWizardButton::Cancel)->hide();
    wzd1->Button(TWizardButton::Help)->hide();
    wzd1->AddCustomButton(QStringLiteral("First"));
    wzd1->AddCustomButton(QStringLiteral("Run Calculation"));
    // ok starts false, so a handler that Guarded stops before it returns leaves the wizard on its
    // page.
    wzd1->PageChanging = [this](QWidget *from, QWidget *to) {
        bool ok = false;
        Guarded([&] { ok = wzd1PageChanging(from, to); });
        return ok;
    };
    connect(wzd1, &TWizardControl::PageChanged, this, [this](QWidget *page) { Guarded([&] { wzd1PageChanged(page); }); });
    connect(wzd1, &TWizardControl::ButtonClicked, this,
            [this](TWizardButton kind, int i) { Guarded([&] { wzd1ButtonClick(kind, i); }); });

    QFont bold = pnlInfo->font();
    bold.setBold(true);
    pnlInfo->setFont(bold);

    SetupClientGrid(strgrdClients);
    FilterClientGrid(strgrdClients, QString()); // the list loaded before the wizard was first opened
    setupSavingsGrid(strgrdSavings1);
    setupSavingsGrid(strgrdSavings2);

    // The bars as designed; the value panels are written on each entry.
    auto design = [](TPanelBar *bar, const QStringList &captions) {
        for (int i = 0; i < captions.size(); ++i)
            bar->AddPanel(captions[i], i % 2 ? 75 : 160, i % 2 == 1);
    };
    design(statClient, {QStringLiteral("Client"), QString()});
    design(statNRA, {QStringLiteral("Retirement Age"), QString(), QStringLiteral("Partner's Retirement Age"), QString()});
    design(statGrowth, {QStringLiteral("Growth Allocation Now"), QString(),
                        QStringLiteral("Growth Allocation at Retirement"), QString(),
                        QStringLiteral("Growth Allocation: age 85"), QString()});
    design(statSuperFund, {QStringLiteral("Type of Superannuation Fund"), QString(),
                           QStringLiteral("Partner's Superannuation Fund"), QString()});
    design(statConsume, {QStringLiteral("Annual Consumption Amount"), QString()});

    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmWizard::txtSearchChange);
    connect(strgrdClients, &QTableWidget::cellClicked, this,
            [this](int row, int) { Guarded([&] { strgrdClientsClickCell(row + 1); }); });
    for (QCheckBox *chk : {chkHomeEquity, chkDiscSpend, chkBequests})
        OnSignal(chk, &QCheckBox::toggled, this, &TfrmWizard::UpdateSettingsGUI);
    pairUp(trkHomeEquity, spnHomeEquity, this, nullptr);
    pairUp(trkDiscSpend, spnDiscSpend, this, nullptr);
    pairUp(trkBequests, spnBequests, this, nullptr);
    // Each growth control writes its own ClientInfo field through the member pointer and then
    // redraws the glide path from the values as they now stand.
    auto growth = [this](int TClientInfo::*field) {
        return [this, field](int v) {
            // Only the adviser's changes; the routine that writes the controls has the values already.
            if (!bolUpdate)
                return;
            dmAPI->ClientInfo.*field = v;
            UpdateGrowthParameters();
        };
    };
    pairUp(trkGrowthNow, spnGrowthNow, this, growth(&TClientInfo::gNow));
    pairUp(trkGrowthNRA, spnGrowthNRA, this, growth(&TClientInfo::gNRA));
    pairUp(trkGrowth85, spnGrowth85, this, growth(&TClientInfo::g85));
    // The flag latches on any change made outside loading and is reset only by
    // UpdateRetirementPage. Leaving the spin box without a change therefore writes nothing.
    connect(spnNRA1, &QSpinBox::valueChanged, this, [this] { m_nra1Edited = m_nra1Edited || !m_loading; });
    connect(spnNRA2, &QSpinBox::valueChanged, this, [this] { m_nra2Edited = m_nra2Edited || !m_loading; });
    OnSignal(spnNRA1, &QSpinBox::editingFinished, this, &TfrmWizard::spnNRA1Exit);
    OnSignal(spnNRA2, &QSpinBox::editingFinished, this, &TfrmWizard::spnNRA2Exit);
    for (QGroupBox *g : {rdgrpSuper1, rdgrpSuper2})
        for (QRadioButton *rb : g->findChildren<QRadioButton *>())
            OnSignal(rb, &QRadioButton::clicked, this, &TfrmWizard::UpdateSuperFundType);
    OnSignal(rbInvSimDet, &QRadioButton::clicked, this, &TfrmWizard::UpdateInvSim);
    OnSignal(rbInvSimStoch, &QRadioButton::clicked, this, &TfrmWizard::UpdateInvSim);
    OnSignal(cmbInvSimType, &QComboBox::currentIndexChanged, this, &TfrmWizard::UpdateInvSim);
    OnSignal(rbDemDet, &QRadioButton::clicked, this, &TfrmWizard::UpdateDemSim);
    OnSignal(rbDemStoch, &QRadioButton::clicked, this, &TfrmWizard::UpdateDemSim);
    // The equivalents follow the yearly amount however it changes: typed, a client, the ASFA button.
    OnSignal(txtConsumeAnnual, &QSpinBox::valueChanged, this, &TfrmWizard::txtConsumeAnnualExit);
    OnSignal(btnUpdateSpending, &QPushButton::clicked, this, &TfrmWizard::btnUpdateSpendingClick);

    // Brings the derived amounts, simulation panels and settings panels in line with the controls
    // as designed.
    txtConsumeAnnualExit();
    UpdateInvSim();
    UpdateDemSim();
    UpdateSettingsGUI();
    pnlAuditEfficacy->hide();
    wzd1->SetActivePage(pgClient);
    // Nothing can be stepped or run until a client is chosen.
    EnableWizardButtons(false);
    m_fresh.Remember({wzd1});
}

void TfrmWizard::ForgetSession()
{
    if (!ContentBuilt())
        return;
    // Written, not edited: nothing of it reaches the client as the adviser's change.
    bolUpdate = false;
    // m_loading keeps the retirement spin boxes' changes from counting as edits during the
    // restore.
    m_loading = true;
    m_fresh.Restore();
    bolUpdate = true;
    m_loading = false;
    // Filled when first shown, so not among the inputs remembered.
    if (cmbInvSimNo->count() > 0)
        cmbInvSimNo->setCurrentIndex(0);
    UpdateInvSim();
}

TfrmWizard::~TfrmWizard()
{
    if (strgrdClients)
        UnregisterClientGrid(strgrdClients);
}

bool TfrmWizard::CanOpen()
{
    // Checked before the modal loop starts: a wizard closed while it opens would leave one running.
    if (arClientSummaries.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Please load clients in the database before running this calculation"));
        return false;
    }
    return true;
}

void TfrmWizard::showEvent(QShowEvent *e)
{
    TWizardDialog::showEvent(e);
    // Only shows the program itself requests refresh the pages; a show the window system sends
    // does not.
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmWizard::FormShow()
{
    EnsureContent();
    // The 5,000 simulation numbers, once, when first needed rather than at start-up.
    if (cmbInvSimNo->count() == 0) {
        QStringList numbers;
        numbers.reserve(5000);
        for (int i = 1; i <= 5000; ++i)
            numbers << QString::number(i);
        cmbInvSimNo->addItems(numbers);
        cmbInvSimNo->setCurrentIndex(0);
    }
    // Centred over the main window each time it opens.
    if (frmMain)
        move(frmMain->frameGeometry().center() - rect().center());
    pnlConsume->setVisible(CalcType != ctSusCons);
    static const char *const captions[] = {"Single Client Forecast", "Efficacy of a pre-determined strategy",
                                           "Sustainable Consumption Calculator"};
    // The caption is picked by CalcType's value.
    pnlInfo->setText(QString::fromLatin1(captions[CalcType]));
    // When a client is loaded below, PrepareWizard sets these two pages again, keeping them only
    // for the single forecast.
    wzd1->SetPageVisible(pgInvSim, CalcType != ctSusCons);
    wzd1->SetPageVisible(pgDemogSim, CalcType != ctSusCons);
    wzd1->SetPageVisible(pgConsumption, CalcType != ctSusCons);
    // The consumption page's step number depends on how many pages the calculation shows.
    wzd1->SetPageTitle(pgConsumption, CalcType == ctEfficacy ? QStringLiteral("Step 5: Consumption plan")
                                                             : QStringLiteral("Step 7: Consumption plan"));
    pnlInvSim->setVisible(CalcType == ctSingleForecast);
    pnlDemSim->setVisible(CalcType == ctSingleForecast);
    pnlAuditEfficacy->hide();

    // The current client may have changed since the last showing (the picker,
    // the what-if wizard, a statement of advice): the pages follow it.
    if (dmAPI->ClientIndx < 0 || dmAPI->ClientID.isEmpty()) {
        m_pagesClientID.clear();
        wzd1->SetActivePage(pgClient);
        EnableWizardButtons(false);
    } else if (dmAPI->ClientID != m_pagesClientID) {
        loadCurrentClient();
        EnableWizardButtons(true);
    } else {
        showClientOnPages(dmAPI->ClientInfo);
    }
    // Reopening on the confirmation page recomputes its bars from the pages as they are now.
    if (wzd1->ActivePage() == pgConfirm)
        enterConfirmPage();
    update();
}

void TfrmWizard::EnableWizardButtons(bool bolEnabled)
{
    EnsureContent();
    wzd1->SetButtonEnabled(TWizardButton::Back, bolEnabled);
    wzd1->SetButtonEnabled(TWizardButton::Finish, bolEnabled);
    wzd1->SetButtonEnabled(TWizardButton::Next, bolEnabled);
    wzd1->CustomButton(0)->setEnabled(bolEnabled);
    wzd1->CustomButton(1)->setEnabled(bolEnabled);
}

void TfrmWizard::txtSearchChange()
{
    EnsureContent();
    FilterClientGrid(strgrdClients, txtSearch->text());
}

void TfrmWizard::strgrdClientsClickCell(int ARow)
{
    EnsureContent();
    if (ARow < 1)
        return;
    // The row's own client, by ID: two clients of the same name stay two.
    const QString id = RowClientID(strgrdClients, ARow);
    if (id.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Unable to load client details, please log in again and retry"));
        return;
    }
    // A client that did not load is not current: the wizard stays as it is
    // (the reason has been shown) and the previous client keeps its pages.
    if (!dmAPI->LoadClientInfo(id))
        return;
    loadCurrentClient();
    EnableWizardButtons(true);
    // After a client loads, the wizard moves past the picker.
    wzd1->GoNext();
}

namespace {
float defaultConsumption() { return TfrmSetConsumption::DefaultGoal(); }
} // namespace

void TfrmWizard::loadCurrentClient()
{
    // A goal never saved comes as 0: a run for $0 is no plan, so the default
    // amount is offered, and said to be one.
    const float goal = dmAPI->SCUP.DesiredConsumption;
    // Any goal that is not above zero, including a negative or NaN value, counts as unset.
    m_goalUnset = !(goal > 0);
    txtConsumeAnnual->setValue(int(std::lround(m_goalUnset ? defaultConsumption() : goal)));
    // Called even when the spin box's value did not change, since m_goalUnset may have changed and
    // the default note must follow it.
    txtConsumeAnnualExit();
    // Any positive row gets past GetClientDataFromDB's guard; the row's value is not otherwise
    // read.
    GetClientDataFromDB(1);
    TSimulation &S = dmAPI->SimDetails;
    // A newly loaded client starts with deterministic simulations. The radio buttons and combo
    // below are set to match, so the pages and SimDetails agree.
    S.DemSimType = QStringLiteral("D");
    S.DemSim = 1;
    S.AddLifeExpYrs = 5;
    S.InvSimType = QStringLiteral("D");
    S.InvSim = 1;
    rbInvSimDet->setChecked(true);
    UpdateInvSim();
    rbDemDet->setChecked(true);
    UpdateDemSim();
    cmbLifeExp->setCurrentIndex(3);
    // Recording the client whose data the pages now hold lets FormShow tell a client switch from a
    // reopening.
    m_pagesClientID = dmAPI->ClientID;
}

void TfrmWizard::GetClientDataFromDB(int ARow)
{
    EnsureContent();
    if (ARow <= 0)
        return;
    TClientInfo info;
    BuildClientInfo(dmAPI->ClientIndx, info);
    // The saved copy is the baseline for the confirmation bars' change marks and for lblRetired.
    // ClientInfo is the working copy the pages edit.
    dmAPI->SavedClientInfo = info;
    dmAPI->ClientInfo = dmAPI->SavedClientInfo;
    showClientOnPages(dmAPI->SavedClientInfo);
}

void TfrmWizard::showClientOnPages(const TClientInfo &funds)
{
    UpdateRetirementPage();
    UpdateGrowthParameters();
    PrepareWizard();
    auto fundIndex = [](const QString &code) {
        // "I" maps to 0 and "R" to 1; any other code, the empty one included, maps to 2. These
        // match the codes UpdateSuperFundType writes back.
        return code == QLatin1String("I") ? 0 : code == QLatin1String("R") ? 1 : 2;
    };
    SetRadioGroupIndex(rdgrpSuper1, fundIndex(funds.sSuper1));
    SetRadioGroupIndex(rdgrpSuper2, fundIndex(funds.sSuper2));
}

void TfrmWizard::PrepareWizard()
{
    EnsureContent();
    wzd1->SetPageVisible(pgInvSim, CalcType == ctSingleForecast);
    wzd1->SetPageVisible(pgDemogSim, CalcType == ctSingleForecast);
    const TClientInfo &saved = dmAPI->SavedClientInfo;
    // Shown only when the client, and the partner for a couple, already have a retirement age
    // below their current age.
    lblRetired->setVisible(saved.NRA1 < dmAPI->x && (!dmAPI->bolCouple || saved.NRA2 < dmAPI->y));
    rdgrpSuper2->setVisible(dmAPI->bolCouple);
}

void TfrmWizard::UpdateRetirementPage()
{
    EnsureContent();
    const TClientInfo &C = dmAPI->ClientInfo;
    m_loading = true;
    // The retirement panels appear only for those still working, with a retirement age above their
    // current age.
    pnlNRA_Client->setVisible(C.NRA1 > dmAPI->x);
    pnlNRA_Partner->setVisible(dmAPI->bolCouple && C.NRA2 > dmAPI->y);
    // The spin edits show what they can; the stored age changes only when the adviser changes it.
    spnNRA1->setValue(C.NRA1);
    fillSavingsGrid(strgrdSavings1, dmAPI->x, C.NRA1, C.arHours1, C.arSavings1);
    if (dmAPI->bolCouple) {
        spnNRA2->setValue(C.NRA2);
        fillSavingsGrid(strgrdSavings2, dmAPI->y, C.NRA2, C.arHours2, C.arSavings2);
    }
    m_loading = false;
    // The values written above are not the adviser's edits, so both flags are cleared after them.
    m_nra1Edited = false;
    m_nra2Edited = false;
}

void TfrmWizard::spnNRA1Exit()
{
    EnsureContent();
    if (!m_nra1Edited)
        return;
    // The savings grid's rows depend on the retirement age, so the page is redrawn after the
    // write.
    dmAPI->ClientInfo.NRA1 = spnNRA1->value();
    UpdateRetirementPage();
}

void TfrmWizard::spnNRA2Exit()
{
    EnsureContent();
    if (!m_nra2Edited)
        return;
    dmAPI->ClientInfo.NRA2 = spnNRA2->value();
    UpdateRetirementPage();
}

void TfrmWizard::buildChart()
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Growth allocation over time"));
    chart->legend()->hide();
    serGrowth = new QLineSeries(chart);
    // With no lower series, the area is filled from the line down to the axis.
    auto *area = new QAreaSeries(serGrowth);
    area->setColor(QColor(220, 40, 40, 190));
    area->setBorderColor(QColor(170, 20, 20));
    chart->addSeries(area);
    auto *ax = new QValueAxis(chart);
    ax->setTitleText(QStringLiteral("Client Age"));
    ax->setLabelFormat(QStringLiteral("%d"));
    auto *ay = new QValueAxis(chart);
    ay->setTitleText(QStringLiteral("Growth Allocation (%)"));
    ay->setRange(0, 100);
    ay->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    area->attachAxis(ax);
    area->attachAxis(ay);
    chtGrowth = new QChartView(chart, pnlGrowthChart);
    chtGrowth->setObjectName(QStringLiteral("chtGrowth"));
    chtGrowth->setRenderHint(QPainter::Antialiasing);
    pnlGrowthChart->layout()->addWidget(chtGrowth);
}

void TfrmWizard::UpdateGrowthParameters()
{
    EnsureContent();
    // While this routine writes the controls, the pairUp handlers see bolUpdate false and write
    // nothing back into ClientInfo.
    bolUpdate = false;
    const TClientInfo &C = dmAPI->ClientInfo;
    const int values[] = {C.gNow, C.gNRA, C.g85};
    QSlider *trks[] = {trkGrowthNow, trkGrowthNRA, trkGrowth85};
    QSpinBox *spns[] = {spnGrowthNow, spnGrowthNRA, spnGrowth85};
    for (int i = 0; i < 3; ++i) {
        trks[i]->setValue(values[i]);
        spns[i]->setValue(values[i]);
    }
    // The current-growth control is hidden for a client already at or past retirement age.
    const bool working = C.NRA1 > dmAPI->x;
    lblGrowthNow->setVisible(working);
    trkGrowthNow->setVisible(working);
    spnGrowthNow->setVisible(working);

    // The chart is built once, on first need.
    if (!chtGrowth)
        buildChart();
    const QList<QPointF> path = GrowthGlidePath(dmAPI->x, C.NRA1, C.gNow, C.gNRA, C.g85);
    serGrowth->replace(path);
    // The x axis spans the path's first to last age, for example 60 to 105 in GrowthGlidePath's
    // example.
    if (auto *ax = qobject_cast<QValueAxis *>(chtGrowth->chart()->axes(Qt::Horizontal).value(0)); ax && !path.isEmpty())
        ax->setRange(path.first().x(), path.last().x());
    bolUpdate = true;
}

void TfrmWizard::UpdateSettingsGUI()
{
    EnsureContent();
    pnlHomeEquity->setVisible(chkHomeEquity->isChecked());
    pnlDiscSpend->setVisible(chkDiscSpend->isChecked());
    pnlBequest->setVisible(chkBequests->isChecked());
}

void TfrmWizard::UpdateSimDetails()
{
    EnsureContent();
    TSimulation &S = dmAPI->SimDetails;
    // An unchecked option sends 0 whatever its slider shows.
    S.HomeEqReleasePerc = chkHomeEquity->isChecked() ? float(spnHomeEquity->value()) : 0;
    S.PropnOfDiscSpendingConsumed = chkDiscSpend->isChecked() ? float(spnDiscSpend->value()) : 0;
    S.PropnOfDeathBenConsumed = chkBequests->isChecked() ? float(spnBequests->value()) : 0;
    const int item = RadioGroupIndex(rdgrpAgePnesion);
    // No selection (-1) leaves the escalation code as it was.
    if (item >= 0 && item < 4)
        S.AgePensionEscRate = QString::fromLatin1(kAgePensionCodes[item]);
}

void TfrmWizard::UpdateSuperFundType()
{
    EnsureContent();
    static const char *const codes[] = {"I", "R", "S"};
    const int i1 = RadioGroupIndex(rdgrpSuper1);
    const int i2 = RadioGroupIndex(rdgrpSuper2);
    if (i1 >= 0)
        dmAPI->ClientInfo.sSuper1 = QString::fromLatin1(codes[i1]);
    if (i2 >= 0)
        dmAPI->ClientInfo.sSuper2 = QString::fromLatin1(codes[i2]);
}

void TfrmWizard::UpdateInvSim()
{
    EnsureContent();
    if (rbInvSimDet->isChecked()) {
        pnlInvSimStoch->hide();
        dmAPI->SimDetails.InvSimType = QStringLiteral("D");
        return;
    }
    pnlInvSimStoch->show();
    // Combo index 0 is a single simulation ("S") and any other index is a percentile ("P"). The
    // number itself is set on the confirmation page.
    const bool one = cmbInvSimType->currentIndex() == 0;
    dmAPI->SimDetails.InvSimType = one ? QStringLiteral("S") : QStringLiteral("P");
    pnlInvSimNo->setVisible(one);
    pnlInvSimPercentile->setVisible(!one);
}

void TfrmWizard::txtConsumeAnnualExit()
{
    EnsureContent();
    const double annual = txtConsumeAnnual->value();
    // Example: 52,000 a year shows as about 4,333 a month, 2,000 a fortnight and 1,000 a week.
    txtConsumeMonthly->setText(CurrencyText(annual / 12, 0));
    txtConsumeFortnightly->setText(CurrencyText(annual / 26, 0));
    txtConsumeWeekly->setText(CurrencyText(annual / 52, 0));
    lblConsumeDefault->setText(TfrmSetConsumption::DefaultGoalNote(annual));
    lblConsumeDefault->setVisible(consumptionIsDefault());
}

bool TfrmWizard::consumptionIsDefault() const
{
    // The note applies only while the client has no saved goal and the box still holds the default
    // amount exactly.
    return m_goalUnset && float(txtConsumeAnnual->value()) == defaultConsumption();
}

void TfrmWizard::btnUpdateSpendingClick()
{
    EnsureContent();
    const bool couple = dmAPI->bolCouple;
    // Radio item 0 picks the lower pair of amounts. The setValue fires the value-changed signal,
    // which refreshes the equivalents.
    if (RadioGroupIndex(rdgpSpending) == 0)
        txtConsumeAnnual->setValue(couple ? 39666 : 27595);
    else
        txtConsumeAnnual->setValue(couple ? 60843 : 43200);
}

bool TfrmWizard::wzd1PageChanging(QWidget *from, QWidget *)
{
    // Leaving the settings page writes its options into SimDetails; no change of page is ever
    // refused.
    if (from == pgCalcSettings)
        UpdateSimDetails();
    return true;
}

void TfrmWizard::wzd1PageChanged(QWidget *page)
{
    if (page == pgInvStrat)
        UpdateGrowthParameters();
    // Finish jumps to the confirmation page, so it is disabled while that page is showing.
    if (page == pgConfirm) {
        enterConfirmPage();
        wzd1->SetButtonEnabled(TWizardButton::Finish, false);
    } else {
        wzd1->SetButtonEnabled(TWizardButton::Finish, true);
    }
}

void TfrmWizard::enterConfirmPage()
{
    // The consumption amount must be in SimDetails before the projection shown on the bars is
    // computed.
    dmAPI->SimDetails.AnnualConsumption = float(txtConsumeAnnual->value());
    UpdateConfirmationPage();
}

void TfrmWizard::wzd1ButtonClick(TWizardButton kind, int customIndex)
{
    if (kind == TWizardButton::Finish)
        wzd1->SetActivePage(pgConfirm);
    else if (kind == TWizardButton::Custom && customIndex == 0)
        btnFirstClick();
    else if (kind == TWizardButton::Custom && customIndex == 1)
        btnRunCalculationClick();
}

void TfrmWizard::btnFirstClick()
{
    EnsureContent();
    wzd1->SetActivePage(pgClient);
}

void TfrmWizard::btnRunCalculationClick()
{
    EnsureContent();
    // Walks every remaining visible page, running its events, to the confirmation page.
    for (int i = 0; i < 10; ++i)
        if (wzd1->Button(TWizardButton::Next)->isEnabled())
            wzd1->GoNext();
    RunForecast();
}

QString TfrmWizard::SuperTypeToStr(const QString &sSuperType) { return SuperFundTypeText(sSuperType); }

void TfrmWizard::UpdateConfirmationPage()
{
    EnsureContent();
    TSimulation &S = dmAPI->SimDetails;
    // A deterministic investment run leaves S.InvSim as it was; only the stochastic choices set
    // it.
    if (rbInvSimDet->isChecked()) {
        S.InvSimType = QStringLiteral("D");
    } else if (cmbInvSimType->currentIndex() == 0) {
        S.InvSimType = QStringLiteral("S");
        S.InvSim = cmbInvSimNo->currentIndex() + 1;
    } else {
        S.InvSimType = QStringLiteral("P");
        S.InvSim = kPercentiles[std::clamp(cmbInvSimPercentile->currentIndex(), 0, 4)];
    }
    if (rbDemDet->isChecked()) {
        S.DemSimType = QStringLiteral("D");
        S.AddLifeExpYrs = kLifeExpYears[std::clamp(cmbLifeExp->currentIndex(), 0, 4)];
    } else {
        S.DemSimType = QStringLiteral("P");
        S.DemSim = kDemPercentiles[std::clamp(cmbDemPerc->currentIndex(), 0, 2)];
    }
    pnlConsume->setVisible(CalcType != ctSusCons);
    TProjectionParams shown;
    // The bars show the parameters as UpdateTProjectionParams would build them for a run.
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, S, shown);
    fillBars(shown);
}

void TfrmWizard::UpdateConfirmationPage(const TProjectionParams &PP)
{
    EnsureContent();
    fillBars(PP);
}

void TfrmWizard::fillBars(const TProjectionParams &PP)
{
    const TClientInfo &C = dmAPI->ClientInfo;
    const TClientInfo &saved = dmAPI->SavedClientInfo;
    statClient->SetText(1, dmAPI->ClientName + QStringLiteral(" (") + C.Gender + QStringLiteral(" aged ")
                               + AgeText(ShownAge(C.Age), DisplayLocale()) + QLatin1Char(')'));
    statNRA->SetText(1, QString::number(PP.NRA1));
    statNRA->SetImageIndex(1, ChangedImageIndex(PP.NRA1, saved.NRA1));
    statSuperFund->SetText(1, SuperTypeToStr(PP.ClientSuperFund));
    statSuperFund->SetImageIndex(1, ChangedImageIndexText(PP.ClientSuperFund, saved.sSuper1));
    const int g[] = {int(PP.SuperGrowthNow), int(PP.SuperGrowthNRA), int(PP.SuperGrowth85)};
    const int gSaved[] = {saved.gNow, saved.gNRA, saved.g85};
    for (int i = 0; i < 3; ++i) {
        statGrowth->SetText(2 * i + 1, pct(g[i]));
        statGrowth->SetImageIndex(2 * i + 1, ChangedImageIndex(g[i], gSaved[i]));
    }
    if (dmAPI->bolCouple) {
        statNRA->SetText(3, QString::number(PP.NRA2));
        statNRA->SetImageIndex(3, ChangedImageIndex(PP.NRA2, saved.NRA2));
        statSuperFund->SetText(3, SuperTypeToStr(PP.PartnerSuperFund));
        statSuperFund->SetImageIndex(3, ChangedImageIndexText(PP.PartnerSuperFund, saved.sSuper2));
    } else {
        // A single client's partner panels read "N.A." with no change mark.
        for (TPanelBar *bar : {statNRA, statSuperFund}) {
            bar->SetText(3, QStringLiteral("N.A."));
            bar->SetImageIndex(3, -1);
        }
    }

    // These two bars are rebuilt on each fill because they have two panels or four, depending on
    // the simulation type.
    statInvSim->Clear();
    statInvSim->AddPanel(QStringLiteral("Investment Simulation Type"), 160);
    statInvSim->AddPanel(QString(), 75, true);
    if (PP.InvSimType == QLatin1String("S") || PP.InvSimType == QLatin1String("P")) {
        const bool one = PP.InvSimType == QLatin1String("S");
        statInvSim->SetText(1, one ? QStringLiteral("Simulation") : QStringLiteral("Percentile"));
        statInvSim->AddPanel(one ? QStringLiteral("Simulation Number") : QStringLiteral("Percentile"), 160);
        statInvSim->AddPanel(QString::number(PP.InvSim), 75, true);
    } else {
        statInvSim->SetText(1, QStringLiteral("Best estimate assumptions - deterministic"));
    }

    statDemSim->Clear();
    statDemSim->AddPanel(QStringLiteral("Demographic Forecast Type"), 160);
    statDemSim->AddPanel(QString(), 75, true);
    if (PP.DemSimType == QLatin1String("P")) {
        statDemSim->SetText(1, QStringLiteral("Percentile"));
        statDemSim->AddPanel(QStringLiteral("Percentile"), 160);
        statDemSim->AddPanel(QString::number(PP.DemSim), 75, true);
    } else {
        // A year count in the table shows the combo's own wording; any other count gets a
        // generated phrase.
        const int *found = std::find(std::begin(kLifeExpYears), std::end(kLifeExpYears), PP.AddLifeExpYrs);
        statDemSim->SetText(1, found != std::end(kLifeExpYears)
                                   ? cmbLifeExp->itemText(int(found - std::begin(kLifeExpYears)))
                                   : QStringLiteral("To their life expectancy + %1 years").arg(PP.AddLifeExpYrs));
    }

    QString consume = CurrencyText(PP.AnnualConsumption, 0) + QStringLiteral(" p.a. increasing with inflation");
    // The default note is added only for the client the pages hold, and only when the amount sent
    // is still the unchanged default.
    if (PP.ClientID == m_pagesClientID && consumptionIsDefault() && PP.AnnualConsumption == defaultConsumption())
        consume += QStringLiteral(" (default: no goal is saved for this client)");
    statConsume->SetText(1, consume);
}

QStringList TfrmWizard::DetailsLines(bool withSimulations, bool withConsumption) const
{
    // const_cast lets this const method build the content when it does not exist yet.
    const_cast<TfrmWizard *>(this)->EnsureContent();
    // The bars as they stand, whoever filled them last.
    QStringList lines = {StatusBarText(statClient), StatusBarText(statNRA), StatusBarText(statGrowth),
                         StatusBarText(statSuperFund)};
    if (withConsumption)
        lines << StatusBarText(statConsume);
    if (withSimulations)
        lines << StatusBarText(statInvSim) << StatusBarText(statDemSim);
    return lines;
}

void TfrmWizard::SendClientInfoToResultForm()
{
    auto FillDetailsMemo = [this](QWidget *memo, bool withSimulations, bool withConsumption) {
        fillMemo(memo, DetailsLines(withSimulations, withConsumption));
    };
    // Only views that exist: one built later gets its lines when it is docked.
    if (HasContent(frmSingleForecast))
        FillDetailsMemo(viewPart(frmSingleForecast, "memDetails"), true, true);
    if (HasContent(frmEfficacy))
        FillDetailsMemo(viewPart(frmEfficacy, "memDetails"), false, true);
    if (HasContent(frmSusCons))
        FillDetailsMemo(viewPart(frmSusCons, "memDetails"), false, false);
}

void TfrmWizard::showRunError(const std::exception &e)
{
    AppUi().HideBusy();
    AppUi().ShowMessage(QStringLiteral("Error processing request. Error:") + ErrorText(e));
}

bool TfrmWizard::runAndDock(const TProjectionParams &PP, QWidget *view, const std::function<bool()> &request,
                            const std::function<void()> &fill)
{
    // A request that reports failure docks nothing. On success the order is: dock the view, fill
    // it, set the bars from the parameters actually sent, then copy the bars into the result
    // views' memos.
    try {
        if (!request())
            return false;
        frmMain->DockPage(view);
        if (fill)
            fill();
        UpdateConfirmationPage(PP);
        SendClientInfoToResultForm();
        return true;
    } catch (const std::exception &e) {
        showRunError(e);
        return false;
    }
}

bool TfrmWizard::RunWizardSingleForecast(TProjectionParams PP)
{
    EnsureContent();
    // Both lambdas run before runAndDock returns, so capturing PP by reference is sound here.
    return runAndDock(PP, frmSingleForecast, [&] {
        dmAPI->RunSingleForecast(PP);
        return true;
    }, [] {
        TfrmSingleForecast *v = frmSingleForecast;
        v->ClearFormData();
        v->UpdateTimeline();
        v->UpdateSummary();
        v->UpdateBalanceSheet();
        v->UpdateCashflows();
        // The consumption chart is drawn only once the view has built it.
        if (v->chtConsumption)
            v->UpdateConsumption(v->chtConsumption);
    });
}

bool TfrmWizard::RunWizardEfficacy(TProjectionParams PP)
{
    EnsureContent();
    return runAndDock(PP, frmEfficacy, [&] {
        dmAPI->RunEfficacy(PP);
        return true;
    }, [this] {
        // The efficacy view's audit panel follows the wizard's audit checkbox.
        setPartVisible(frmEfficacy, "pnlAudit", chkAuditEfficacy->isChecked());
        frmEfficacy->UpdateForm();
    });
}

bool TfrmWizard::RunWizardSusCons(TProjectionParams PP)
{
    EnsureContent();
    // A reply that does not parse has been reported once and leaves the view's
    // rows as they were; it is a failed run.
    return runAndDock(
        PP, frmSusCons, [&] { return dmAPI->RunSusConsCalculator(PP, IO().memSusCons, frmSusCons->arSusCons); },
        [this] {
            setPartVisible(frmSusCons, "pnlAudit", chkAuditEfficacy->isChecked());
            frmSusCons->UpdateForm();
        });
}

void TfrmWizard::RunForecast()
{
    EnsureContent();
    // The pages as they stand now are what is sent.
    UpdateSimDetails();
    enterConfirmPage();
    TSimulation &S = dmAPI->SimDetails;
    // The granularity is taken from each radio group's selected index.
    S.InvSimGranPerc = TdmAPI::iGranularityToStr(RadioGroupIndex(rdgrpInvSim));
    S.DemSimGranPerc = TdmAPI::iGranularityToStr(RadioGroupIndex(rdgrpDemSim));
    // For the efficacy and sustainable-consumption runs, the simulation counts come from the
    // granularity spin boxes, overriding what the confirmation page set.
    if (CalcType != ctSingleForecast) {
        S.InvSim = spnInvSimGranularity->value();
        S.DemSim = spnDemSimGranularity->value();
    }
    // A failure here comes before the run: the wizard stays open.
    TProjectionParams PP;
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, S, PP);

    setCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out, a thrown exception included.
    struct TRestore {
        QWidget *w;
        ~TRestore() { w->unsetCursor(); }
    } restore{this};
    try {
        switch (CalcType) {
        case ctSingleForecast:
            if (RunWizardSingleForecast(PP))
                setPartVisible(frmSingleForecast, "pnlAdvanced", true);
            break;
        case ctEfficacy:
            if (RunWizardEfficacy(PP))
                setPartVisible(frmEfficacy, "pnlAdvanced", false);
            break;
        case ctSusCons:
            if (RunWizardSusCons(PP))
                setPartVisible(frmSusCons, "pnlAdvanced", false);
            break;
        }
    } catch (const std::exception &e) {
        showRunError(e);
    }
    // The dialog closes once the run ends, whether it succeeded or not; a failure has already been
    // shown as a message.
    accept();
}
