#include "FormRTFOutput.h"

TfrmRTFOutput *frmRTFOutput = nullptr;

TfrmRTFOutput::TfrmRTFOutput(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
