#pragma once
// The sustainable-consumption result view.
#include "ui_FormSusConsumption.h"

#include <QWidget>

class TfrmSusCons : public QWidget, public Ui::TfrmSusCons {
    Q_OBJECT
public:
    explicit TfrmSusCons(QWidget *parent = nullptr);
};

extern TfrmSusCons *frmSusCons;
