#pragma once
// The administration page: creates a user account on the calculation server.
#include "ui_FormAdmin.h"

#include <QWidget>

class TfrmAdmin : public QWidget, public Ui::TfrmAdmin {
    Q_OBJECT
public:
    explicit TfrmAdmin(QWidget *parent = nullptr);

    void FormCreate();
    void btnNewUserClick();
};

extern TfrmAdmin *frmAdmin;
