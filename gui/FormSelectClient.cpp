/*
 * Client picker dialog. OpenFor reloads the client list into the grids and runs the dialog
 * modally, the search boxes filter the grid, and choosing a row loads that client by its ID
 * through dmAPI. When the opener was "LifeExp" or "DemogSims", the loaded client's details are
 * copied into that calculator's fields and its calculate button is pressed before the dialog is
 * accepted. The widgets are built lazily the first time the dialog becomes visible.
 */
#include "FormSelectClient.h"

#include "CalcServer.h"
#include "FormAudit.h"
#include "FormCalcLifeExp.h"
#include "FormMain.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "WindowHooks.h"

#include <QScopeGuard>
#include <QShowEvent>

TfrmSelectClient *frmSelectClient = nullptr;

// Value-initializing the Ui base keeps strgrdClients null until BuildContent runs, which the
// destructor checks.
TfrmSelectClient::TfrmSelectClient(QWidget *parent) : QDialog(parent), Ui::TfrmSelectClient()
{
    setObjectName(QStringLiteral("TfrmSelectClient"));
}

void TfrmSelectClient::setVisible(bool visible)
{
    // exec shows the dialog through setVisible, so the content exists before the first show event.
    if (visible)
        EnsureContent();
    QDialog::setVisible(visible);
}

void TfrmSelectClient::BuildContent()
{
    setupUi(this);
    // srchbx1 stays hidden but is still wired to the same filter below.
    srchbx1->hide();
    SetupClientGrid(strgrdClients);
    FilterClientGrid(strgrdClients, QString()); // the list loaded before the picker was first opened
    OnSignal(btn1, &QPushButton::clicked, this, &TfrmSelectClient::btn1Click);
    OnSignal(btnSelectClient, &QPushButton::clicked, this, &TfrmSelectClient::btnSelectClientClick);
    OnSignal(strgrdClients, &QTableWidget::cellDoubleClicked, this, &TfrmSelectClient::strgrdClientsDblClick);
    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmSelectClient::txtSearchChange);
    OnSignal(srchbx1, &QLineEdit::textChanged, this, &TfrmSelectClient::txtSearchChange);
}

TfrmSelectClient::~TfrmSelectClient()
{
    if (strgrdClients)
        UnregisterClientGrid(strgrdClients);
}

void TfrmSelectClient::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmSelectClient::FormShow()
{
    EnsureContent();
    if (frmMain)
        move(frmMain->frameGeometry().topLeft() + QPoint(200, 120));
}

void TfrmSelectClient::btn1Click() { reject(); }

void TfrmSelectClient::strgrdClientsDblClick() { btnSelectClientClick(); }

void TfrmSelectClient::txtSearchChange()
{
    EnsureContent();
    FilterClientGrid(strgrdClients, txtSearch->text());
}

void TfrmSelectClient::btnSelectClientClick()
{
    EnsureContent();
    const QModelIndexList picked = strgrdClients->selectionModel()->selectedRows();
    // The row is 1-based: the first selected grid row, index 0, gives 1, and no selection gives 0,
    // which cancels the picker.
    const int row = picked.isEmpty() ? 0 : picked.first().row() + 1;
    if (row < 1) {
        reject();
        return;
    }
    // The row's own client, by ID: two clients with the same name stay two clients.
    const QString id = RowClientID(strgrdClients, row);
    dmAPI->ClientID = id;
    if (id.isEmpty()) {
        AppUi().ShowMessage(QStringLiteral("Unable to load client details, please log in again and retry"));
        return;
    }
    // A client that could not be loaded is not handed on; the error has been shown.
    // A loaded one is current, and the home menu already follows it.
    if (!dmAPI->LoadClientInfo(id))
        return;
    // Any other opener, such as "frmMain", only gets the client made current.
    if (CallingForm == QLatin1String("LifeExp"))
        HandToLifeExp();
    else if (CallingForm == QLatin1String("DemogSims"))
        HandToDemogSims();
    accept();
}

void TfrmSelectClient::OpenFor(const QString &callingForm)
{
    EnsureContent();
    // The grids show the list just read, so a row's name and ID agree with it.
    if (LoadClientList())
        RefreshClientGrids();
    CallingForm = callingForm;
    // exec blocks until the picker is accepted or rejected; the move then places the hidden dialog
    // relative to the main window's frame.
    exec();
    if (frmMain)
        move(frmMain->frameGeometry().topLeft() + QPoint(100, -100));
}

void TfrmSelectClient::ForgetSession()
{
    // The opener is forgotten even when the page was never built; the search boxes exist only once
    // it was.
    CallingForm.clear();
    if (!ContentBuilt())
        return;
    txtSearch->clear();
    srchbx1->clear();
}

void TfrmSelectClient::calculateOn(QPushButton *btnCalculate)
{
    // The calculator reports its own failures; the picker closes either way.
    setCursor(Qt::WaitCursor);
    // The guard restores the cursor even if the click throws.
    const auto restore = qScopeGuard([this] { unsetCursor(); });
    btnCalculate->click();
}

void TfrmSelectClient::HandToLifeExp()
{
    // Takes the summary at dmAPI->ClientIndx as the picked client's.
    const TClient &D = arClientSummaries.at(dmAPI->ClientIndx).Details;
    TfrmCalcLifeExp *f = frmCalcLifeExp;
    f->EnsureContent();
    f->ShowRecordAges(D.DOB, D.PartnerDOB);
    f->cmbGender1->setCurrentIndex(GenderCode(D.Gender));
    f->cmbGender2->setCurrentIndex(GenderCode(D.PartnerGender));
    f->cmbHealth1->setCurrentIndex(HealthCode(D.Health));
    f->cmbHealth2->setCurrentIndex(HealthCode(D.PartnerHealth));
    f->chkCouple->setChecked(dmAPI->bolCouple);
    // setChecked does not emit clicked, so the click handler is run by hand.
    f->chkCoupleClick();
    calculateOn(f->btnCalculate);
}

void TfrmSelectClient::HandToDemogSims()
{
    const TClientSummary &E = arClientSummaries.at(dmAPI->ClientIndx);
    const TClient &D = E.Details;
    TfrmAudit *f = frmAudit;
    f->EnsureContent();
    f->ShowRecordAges(D.DOB, D.PartnerDOB);
    f->cmbGender1->setCurrentIndex(GenderCode(D.Gender));
    f->cmbGender2->setCurrentIndex(GenderCode(D.PartnerGender));
    f->cmbHealth1->setCurrentIndex(HealthCode(D.Health));
    f->cmbHealth2->setCurrentIndex(HealthCode(D.PartnerHealth));
    f->chkCouple->setChecked(E.bolCouple);
    f->chkCoupleClick();
    // This calculator also takes both NRA values before it calculates.
    f->spnNRA1->setValue(D.NRA);
    f->spnNRA2->setValue(D.PartnerNRA);
    calculateOn(f->btnCalculate);
}
