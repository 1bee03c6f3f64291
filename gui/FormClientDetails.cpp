#include "FormClientDetails.h"

TfrmClients *frmClients = nullptr;

TfrmClients::TfrmClients(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
