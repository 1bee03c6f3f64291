/*
 * Global TfrmWelcome pointer, null at start, and a constructor building its designer UI.
 */
#include "FormWelcome.h"

TfrmWelcome *frmWelcome = nullptr;

TfrmWelcome::TfrmWelcome(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
