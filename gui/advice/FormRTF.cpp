#include "FormRTF.h"

TfrmRTF *frmRTF = nullptr;

TfrmRTF::TfrmRTF(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
