#include "FormSetConsumption.h"

TfrmSetConsumption *frmSetConsumption = nullptr;

TfrmSetConsumption::TfrmSetConsumption(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
}
