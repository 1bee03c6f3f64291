/*
 * Global TfrmSettings pointer, null at start, and a constructor building its designer UI.
 */
#include "FormSettings.h"

TfrmSettings *frmSettings = nullptr;

TfrmSettings::TfrmSettings(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}

void TfrmSettings::LoadSettings() {}
