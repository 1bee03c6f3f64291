#pragma once
// The calculation wizard.
#include "ui_FormWizard.h"

#include <QDialog>

enum TCalcTypes { ctSingleForecast, ctEfficacy, ctSusCons };

class TfrmWizard : public QDialog, public Ui::TfrmWizard {
    Q_OBJECT
public:
    explicit TfrmWizard(QWidget *parent = nullptr);

    // The kind of calculation; set by the caller before the wizard is shown.
    TCalcTypes CalcType = ctSingleForecast;
};

extern TfrmWizard *frmWizard;
