#pragma once
// The profile page: the signed-in user's details and the password change.
#include "UiLazy.h"
#include "ui_FormProfile.h"

#include <QWidget>

class TfrmProfile : public QWidget, public Ui::TfrmProfile, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmProfile(QWidget *parent = nullptr);

    void FormShow();
    void txtNewPasswordChange();
    void btnChangePasswordClick();
    // Another adviser has signed in: the new-password boxes are empty.
    void ForgetTypedPasswords();

protected:
    void showEvent(QShowEvent *e) override;
    void BuildContent() override;
};

extern TfrmProfile *frmProfile;
