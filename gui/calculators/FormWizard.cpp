#include "FormWizard.h"

TfrmWizard *frmWizard = nullptr;

TfrmWizard::TfrmWizard(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
}
