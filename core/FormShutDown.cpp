/*
 * Global TfrmShutDown pointer, null at start, and a constructor building its designer UI.
 */
#include "FormShutDown.h"

TfrmShutDown *frmShutDown = nullptr;

TfrmShutDown::TfrmShutDown(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
}
