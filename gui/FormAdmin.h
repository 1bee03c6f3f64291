#pragma once
// The administration page: creates a user account on the calculation server.
#include "UiLazy.h"
#include "ui_FormAdmin.h"

#include <QWidget>

class TfrmAdmin : public QWidget, public Ui::TfrmAdmin, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmAdmin(QWidget *parent = nullptr);

    void FormCreate();
    void btnNewUserClick();

protected:
    void showEvent(QShowEvent *e) override;
    void BuildContent() override;
};

extern TfrmAdmin *frmAdmin;
