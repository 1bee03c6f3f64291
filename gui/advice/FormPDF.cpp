#include "FormPDF.h"

TfrmPDF *frmPDF = nullptr;

TfrmPDF::TfrmPDF(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
