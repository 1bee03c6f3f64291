/*
 * A widget built from the designer form TfrmWelcome, with one global instance pointer.
 */
#pragma once
#include "ui_FormWelcome.h"

#include <QWidget>

class TfrmWelcome : public QWidget, public Ui::TfrmWelcome {
    Q_OBJECT
public:
    explicit TfrmWelcome(QWidget *parent = nullptr);
};

extern TfrmWelcome *frmWelcome;
