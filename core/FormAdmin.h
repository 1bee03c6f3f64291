/*
 * A widget built from the designer form TfrmAdmin, with one global instance pointer.
 */
#pragma once
#include "ui_FormAdmin.h"

#include <QWidget>

class TfrmAdmin : public QWidget, public Ui::TfrmAdmin {
    Q_OBJECT
public:
    explicit TfrmAdmin(QWidget *parent = nullptr);
};

extern TfrmAdmin *frmAdmin;
