#include "FormEfficacy.h"

#include "ReplyLog.h"

TfrmEfficacy *frmEfficacy = nullptr;

TfrmEfficacy::TfrmEfficacy(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    IO().EfficacyTarget = this;
}

TfrmEfficacy::~TfrmEfficacy()
{
    if (IO().EfficacyTarget == this)
        IO().EfficacyTarget = nullptr;
}
