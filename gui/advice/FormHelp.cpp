#include "FormHelp.h"

TfrmHelp *frmHelp = nullptr;

TfrmHelp::TfrmHelp(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
