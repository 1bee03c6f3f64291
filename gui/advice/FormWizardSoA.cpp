#include "FormWizardSoA.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "Errors.h"
#include "FormMain.h"
#include "FormSettings.h"
#include "SpellChecker.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <type_traits>

TfrmWizardSoA *frmWizardSoA = nullptr;

namespace {

void fillPanel(QWidget *panel, QWidget *content)
{
    content->setParent(panel);
    panel->layout()->addWidget(content);
    content->show();
}

// Another window's widgets, built first where that window builds them lazily.
template <typename T>
void ensureBuilt(T *w)
{
    if constexpr (std::is_base_of_v<TLazyContent, T>)
        w->EnsureContent();
}

} // namespace

TfrmWizardSoA::TfrmWizardSoA(QWidget *parent) : TWizardDialog(parent), Ui::TfrmWizardSoA()
{
    setObjectName(QStringLiteral("TfrmWizardSoA"));
    // The main window hides and docks the final editor before the wizard is first opened.
    frmRTF_Final = new QWidget;
    frmRTF_Final->setObjectName(QStringLiteral("frmRTF_Final"));
}

TfrmWizardSoA::~TfrmWizardSoA()
{
    if (ContentBuilt())
        UnregisterClientGrid(strgrdClients);
    // Wherever it is docked, the final editor is the wizard's.
    delete frmRTF_Final;
}

void TfrmWizardSoA::setVisible(bool visible)
{
    if (visible)
        EnsureContent();
    TWizardDialog::setVisible(visible);
}

void TfrmWizardSoA::BuildContent()
{
    setupUi(this);
    wzdSoA->Setup();
    wzdSoA->Button(TWizardButton::Cancel)->hide();
    wzdSoA->Button(TWizardButton::Help)->hide();
    QPushButton *finish = wzdSoA->Button(TWizardButton::Finish);
    finish->setText(QStringLiteral("Create &PDF"));
    finish->setFixedWidth(120);
    for (QTabWidget *pgc : {pgcLifeExpectancy, pgcSusCons})
        pgc->tabBar()->hide();

    SetupClientGrid(strgrdClients);
    FilterClientGrid(strgrdClients, QString()); // the list loaded before the wizard was first opened
    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmWizardSoA::txtSearchChange);
    connect(strgrdClients, &QTableWidget::cellClicked, this,
            [this](int row, int) { Guarded([&] { strgrdClientsClickCell(row + 1); }); });
    connect(strgrdClients->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int) { Guarded([&] { strgrdClientsClickCell(0); }); });

    const QList<QWidget *> pages = wzdSoA->Pages();
    wzdSoA->PageChanging = [this, pages](QWidget *from, QWidget *to) {
        bool ok = false;
        const TWizardButton kind = pages.indexOf(to) > pages.indexOf(from) ? TWizardButton::Next : TWizardButton::Back;
        Guarded([&] { ok = wzdSoAButtonClick(kind); });
        return ok;
    };
    connect(wzdSoA, &TWizardControl::PageChanged, this, [this](QWidget *page) { Guarded([&] { wzdSoAPageChanged(page); }); });
    connect(wzdSoA, &TWizardControl::ButtonClicked, this, [this](TWizardButton kind, int) {
        if (kind == TWizardButton::Finish)
            Guarded([&] { wzdSoAButtonClick(kind); });
    });

    dxSpellChecker1 = new TSpellChecker(this);
    dxSpellChecker1->Load();

    fillPanel(pnlFinalSoA, frmRTF_Final);
    wzdSoA->SetActivePage(pgClient);
    EnableWizardButtons(false);
}

bool TfrmWizardSoA::CanOpen()
{
    EnsureContent();
    // The main window may have taken the final editor to show a report.
    dockFinalEditor();
    // Checked before the modal loop starts: a wizard closed while it opens would leave one running.
    if (arClientSummaries.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Please load clients in the database before running this calculation"));
        return false;
    }
    return true;
}

void TfrmWizardSoA::showEvent(QShowEvent *e)
{
    TWizardDialog::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmWizardSoA::FormShow()
{
    EnsureContent();
    if (frmMain)
        move(frmMain->pos() + QPoint(250, 100));
    dockFinalEditor();
    // The active page stays: the wizard reopens where it was closed.
    update();
}

void TfrmWizardSoA::dockFinalEditor()
{
    if (frmRTF_Final->parentWidget() != pnlFinalSoA)
        fillPanel(pnlFinalSoA, frmRTF_Final);
    frmRTF_Final->show();
}

void TfrmWizardSoA::EnableWizardButtons(bool bolEnabled)
{
    EnsureContent();
    for (TWizardButton b : {TWizardButton::Back, TWizardButton::Finish, TWizardButton::Next})
        wzdSoA->SetButtonEnabled(b, bolEnabled);
}

int TfrmWizardSoA::reportKind() const { return RadioGroupIndex(rdgrpReportType); }

void TfrmWizardSoA::txtSearchChange()
{
    EnsureContent();
    FilterClientGrid(strgrdClients, txtSearch->text());
}

void TfrmWizardSoA::strgrdClientsClickCell(int ARow)
{
    EnsureContent();
    if (ARow <= 0) {
        // The header: on with the client already current; nothing without one.
        if (dmAPI->CurrentClientID().isEmpty() || dmAPI->ClientIndx < 0)
            return;
    } else if (!GetClientDataFromDB(ARow)) {
        return;
    }
    EnableWizardButtons(true);
    if (wzdSoA->ActivePage() == pgClient)
        wzdSoA->Button(TWizardButton::Next)->click();
}

bool TfrmWizardSoA::GetClientDataFromDB(int ARow)
{
    EnsureContent();
    if (ARow <= 0)
        return false;
    // The row's own client, by ID: two clients of the same name stay two.
    const QString id = RowClientID(strgrdClients, ARow);
    if (id.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Unable to load client details, please log in again and retry"));
        return false;
    }
    dmAPI->ClientID = id;
    return dmAPI->LoadClientInfo(id);
}

TAdviserDetails TfrmWizardSoA::AdviserDetails()
{
    TAdviserDetails a;
    if (!frmSettings)
        return a;
    ensureBuilt(frmSettings);
    a.Name = frmSettings->txtAdviserName->text();
    a.Qual = frmSettings->txtAdviserQual->text();
    a.Company = frmSettings->txtAdviserCompany->text();
    a.Address1 = frmSettings->txtAdviserAddress1->text();
    a.Address2 = frmSettings->txtAdviserAddress2->text();
    a.ContactNumber = frmSettings->txtAdviserPhone->text();
    return a;
}

TClientFieldSource TfrmWizardSoA::ClientFieldSource()
{
    const int k = dmAPI->ClientIndx;
    if (dmAPI->CurrentClientID().isEmpty() || k < 0 || k >= arClientSummaries.size())
        throw ERangeError(QStringLiteral("No client is selected."));
    TClientFieldSource s;
    s.Client = arClientSummaries.at(k).Details;
    s.Couple = dmAPI->bolCouple;
    s.x = dmAPI->x;
    s.y = dmAPI->y;
    s.DesiredConsumption = dmAPI->SCUP.DesiredConsumption;
    s.Adviser = AdviserDetails();
    s.Now = QDateTime::currentDateTime();
    return s;
}

bool TfrmWizardSoA::wzdSoAButtonClick(TWizardButton AKind)
{
    EnsureContent();
    bolUpdateRTFControl = AKind == TWizardButton::Next;
    return true;
}

void TfrmWizardSoA::wzdSoAPageChanged(QWidget *page)
{
    EnsureContent();
    (void)page;
}

void TfrmWizardSoA::RunBestEstimateForecast(float Consumption)
{
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, dmAPI->SimDetails, PP);
    PP.AnnualConsumption = Consumption;
    dmAPI->RunSingleForecast(PP, BestEstimate);
}
