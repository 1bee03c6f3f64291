#pragma once
// The consumption dialog.
#include "ui_FormSetConsumption.h"

#include <QDialog>

class TfrmSetConsumption : public QDialog, public Ui::TfrmSetConsumption {
    Q_OBJECT
public:
    explicit TfrmSetConsumption(QWidget *parent = nullptr);
};

extern TfrmSetConsumption *frmSetConsumption;
