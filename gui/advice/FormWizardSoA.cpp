#include "FormWizardSoA.h"

TfrmWizardSoA *frmWizardSoA = nullptr;

TfrmWizardSoA::TfrmWizardSoA(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    frmRTF_Final = new QWidget;
    frmRTF_Final->setObjectName(QStringLiteral("frmRTF_Final"));
}

TfrmWizardSoA::~TfrmWizardSoA() { delete frmRTF_Final; }
