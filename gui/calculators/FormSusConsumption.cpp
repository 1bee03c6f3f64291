#include "FormSusConsumption.h"

TfrmSusCons *frmSusCons = nullptr;

TfrmSusCons::TfrmSusCons(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
