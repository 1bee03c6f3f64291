#pragma once
// The help window.
#include "ui_FormHelp.h"

#include <QWidget>

class TfrmHelp : public QWidget, public Ui::TfrmHelp {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget *parent = nullptr);
};

extern TfrmHelp *frmHelp;
