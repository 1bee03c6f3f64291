#pragma once
// The log-in page: the server's address, the handshake that also checks the
// program's version, the log-in, the remembered log-in (the password in the
// user's keyring, a marker in the settings file) and the password reset.
#include "ui_FormWelcome.h"

#include <QWidget>

class TIniFile;

class TfrmWelcome : public QWidget, public Ui::TfrmWelcome {
    Q_OBJECT
public:
    explicit TfrmWelcome(QWidget *parent = nullptr);

    void FormCreate();
    void FormShow();
    void FormResize();
    void btnTestConnectionClick();
    void btnLoginClick();
    void chkSaveUsernameClick();
    void lblForgotPasswordClick();

    // Server text + ":" + port text + "/".
    QString BaseAddress() const;
    // The server accepted a new password: the page, and the keyring when this
    // log-in is remembered, take it, so that the next request hashes with it.
    void PasswordChanged(const QString &newPassword);
    // The message of a failed password reset or change.
    static QString PasswordErrorText();

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // False when the server reported the program out of date: it is ending.
    bool Handshake();
    // After an accepted log-in; `anotherUser` when the signed-in user changed,
    // and then everything of the previous adviser's session goes first.
    void CompleteLogIn(bool anotherUser);
    void ReadRememberedPassword(TIniFile &ini);
    // Each returns the keyring entry that the file no longer points at, or "".
    QString RememberLogIn(TIniFile &ini);
    static QString ForgetLogIn(TIniFile &ini);
    // Saves the file, then drops `staleKey` from the keyring; a failure is shown.
    static bool WriteSettings(TIniFile &ini, const QString &staleKey);
    // Empty hides the notice.
    void ShowKeyringNotice(const QString &text);
};

extern TfrmWelcome *frmWelcome;
