#include "FormSelectClient.h"

#include "CalcServer.h"
#include "FormMain.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "WindowHooks.h"

#include <QShowEvent>

TfrmSelectClient *frmSelectClient = nullptr;

TfrmSelectClient::TfrmSelectClient(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    srchbx1->hide();
    SetupClientGrid(strgrdClients);
    OnSignal(btn1, &QPushButton::clicked, this, &TfrmSelectClient::btn1Click);
    OnSignal(btnSelectClient, &QPushButton::clicked, this, &TfrmSelectClient::btnSelectClientClick);
    OnSignal(strgrdClients, &QTableWidget::cellDoubleClicked, this, &TfrmSelectClient::strgrdClientsDblClick);
    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmSelectClient::txtSearchChange);
    OnSignal(srchbx1, &QLineEdit::textChanged, this, &TfrmSelectClient::txtSearchChange);
}

TfrmSelectClient::~TfrmSelectClient() { UnregisterClientGrid(strgrdClients); }

void TfrmSelectClient::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmSelectClient::FormShow()
{
    if (frmMain)
        move(frmMain->frameGeometry().topLeft() + QPoint(200, 120));
}

void TfrmSelectClient::btn1Click() { reject(); }

void TfrmSelectClient::strgrdClientsDblClick() { btnSelectClientClick(); }

void TfrmSelectClient::txtSearchChange()
{
    FilterClientGrid(strgrdClients, txtSearch->text());
}

void TfrmSelectClient::btnSelectClientClick()
{
    const QModelIndexList picked = strgrdClients->selectionModel()->selectedRows();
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
    accept();
}
