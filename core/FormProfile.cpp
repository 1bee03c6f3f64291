/*
 * Global TfrmProfile pointer, null at start, and a constructor building its designer UI.
 */
#include "FormProfile.h"

TfrmProfile *frmProfile = nullptr;

TfrmProfile::TfrmProfile(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
