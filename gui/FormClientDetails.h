#pragma once
// The client details editor.
#include "ui_FormClientDetails.h"

#include <QWidget>

class TfrmClients : public QWidget, public Ui::TfrmClients {
    Q_OBJECT
public:
    explicit TfrmClients(QWidget *parent = nullptr);
};

extern TfrmClients *frmClients;
