/*
 * Global TfrmAdmin pointer, null at start, and a constructor building its designer UI.
 */
#include "FormAdmin.h"

TfrmAdmin *frmAdmin = nullptr;

TfrmAdmin::TfrmAdmin(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
