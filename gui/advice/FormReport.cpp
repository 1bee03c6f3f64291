#include "FormReport.h"

TfrmReport *frmReport = nullptr;

TfrmReport::TfrmReport(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
