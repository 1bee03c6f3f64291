#pragma once
// The life-expectancy calculator.
#include "DemographyResults.h"
#include "ui_FormCalcLifeExp.h"

#include <QWidget>

class TfrmCalcLifeExp : public QWidget, public Ui::TfrmCalcLifeExp, public TLifeExpResults {
    Q_OBJECT
public:
    explicit TfrmCalcLifeExp(QWidget *parent = nullptr);
    ~TfrmCalcLifeExp() override;
};

extern TfrmCalcLifeExp *frmCalcLifeExp;
