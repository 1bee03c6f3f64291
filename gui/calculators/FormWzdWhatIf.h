#pragma once
// The what-if wizard.
#include "ui_FormWzdWhatIf.h"

#include <QWidget>

class TfrmWzdWhatIf : public QWidget, public Ui::TfrmWzdWhatIf {
    Q_OBJECT
public:
    explicit TfrmWzdWhatIf(QWidget *parent = nullptr);
};

extern TfrmWzdWhatIf *frmWzdWhatIf;
