#include "FormCalcLifeExp.h"

#include "ReplyLog.h"

TfrmCalcLifeExp *frmCalcLifeExp = nullptr;

TfrmCalcLifeExp::TfrmCalcLifeExp(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    IO().CalcLifeExpTarget = this;
}

TfrmCalcLifeExp::~TfrmCalcLifeExp()
{
    if (IO().CalcLifeExpTarget == this)
        IO().CalcLifeExpTarget = nullptr;
}
