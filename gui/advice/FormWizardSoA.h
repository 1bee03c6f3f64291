#pragma once
// The statement-of-advice wizard.
#include "ui_FormWizardSoA.h"

#include <QDialog>

class TfrmWizardSoA : public QDialog, public Ui::TfrmWizardSoA {
    Q_OBJECT
public:
    explicit TfrmWizardSoA(QWidget *parent = nullptr);
    ~TfrmWizardSoA() override;

    // The final-report editor, docked into the main window.
    QWidget *frmRTF_Final = nullptr;
};

extern TfrmWizardSoA *frmWizardSoA;
