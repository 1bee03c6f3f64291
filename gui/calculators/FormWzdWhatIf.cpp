#include "FormWzdWhatIf.h"

TfrmWzdWhatIf *frmWzdWhatIf = nullptr;

TfrmWzdWhatIf::TfrmWzdWhatIf(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
}
