/*
 * Profile page filled from UserProfile each time code shows it, with a password change that posts
 * the welcome page's typed e-mail and current password together with the new one. Its widgets are
 * built lazily on first show, so every handler first calls EnsureContent. An accepted change is
 * passed back to the welcome page so that the password in use, and a remembered one, follow it.
 */
#include "FormProfile.h"

#include "CalcServer.h"
#include "FormWelcome.h"
#include "UiApp.h"
#include "WindowHooks.h"
#include "ProtocolText.h"

#include <QShowEvent>

TfrmProfile *frmProfile = nullptr;

namespace {
// The token is never shown; the box only says that there is one.
const QString kSecretMask = QStringLiteral("********");
} // namespace

// Value-initializing the Ui base leaves every widget pointer null until BuildContent runs setupUi.
TfrmProfile::TfrmProfile(QWidget *parent) : QWidget(parent), Ui::TfrmProfile()
{
    setObjectName(QStringLiteral("TfrmProfile"));
}

void TfrmProfile::BuildContent()
{
    setupUi(this);
    OnSignal(txtNewPassword, &QLineEdit::textChanged, this, &TfrmProfile::txtNewPasswordChange);
    OnSignal(txtRepeatPassword, &QLineEdit::textChanged, this, &TfrmProfile::txtNewPasswordChange);
    OnSignal(btnChangePassword, &QPushButton::clicked, this, &TfrmProfile::btnChangePasswordClick);
}

void TfrmProfile::showEvent(QShowEvent *e)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
    // Spontaneous shows, such as a restore by the window system, do not refill the fields.
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmProfile::FormShow()
{
    EnsureContent();
    txtName->setText(UserProfile.firstname);
    txtSurname->setText(UserProfile.surname);
    txtEMail->setText(UserProfile.email);
    txtCompany->setText(UserProfile.ClientName);
    txtRole->setText(UserProfile.role_desc);
    txtSecret->setText(UserProfile.secret.isEmpty() ? QString() : kSecretMask);
}

void TfrmProfile::txtNewPasswordChange()
{
    EnsureContent();
    // Enabled only while the two boxes agree on a password of more than 3 characters.
    const QString p = txtNewPassword->text();
    // For "abcd" in both boxes the button is enabled; "abc" is too short, and "abcd" against
    // "abce" disagree.
    btnChangePassword->setEnabled(p.size() > 3 && p == txtRepeatPassword->text());
}

void TfrmProfile::ForgetTypedPasswords()
{
    // Before the page is first built nothing can have been typed, and the widget pointers are
    // still null.
    if (!ContentBuilt())
        return;
    txtNewPassword->clear();
    txtRepeatPassword->clear();
}

void TfrmProfile::btnChangePasswordClick()
{
    EnsureContent();
    if (AppUi().MessageDlg(QStringLiteral("If you proceed, your password will be updated.\nDo you wish to proceed?"),
                           TMsgDlgType::mtWarning, mbYes | mbNo)
        != mbYes)
        return;
    // The old credentials are the ones typed on the welcome page, not anything on this page.
    const QString typedEmail = frmWelcome->txtEMAIL->text();
    const QString oldPassword = frmWelcome->txtPassword->text();
    const QString newPassword = txtNewPassword->text();
    TRESTRequest &req = dmAPI->reqChangePass;
    req.ClearParams();
    req.AddParameter(QStringLiteral("email"), typedEmail.toLower());
    req.AddParameter(QStringLiteral("hash"), RequestHash::PasswordChange(typedEmail, oldPassword));
    req.AddParameter(QStringLiteral("oldpassword"), oldPassword);
    req.AddParameter(QStringLiteral("newpassword"), newPassword);
    req.Method = TRESTRequestMethod::rmPOST;
    try {
        dmAPI->ExecuteWithNotice(req); // a failure leaves the notice up
    } catch (...) {
        AppUi().ShowMessage(TfrmWelcome::PasswordErrorText());
        return;
    }
    // The server refuses with a 4xx status; only an accepted change replaces the password in use.
    if (dmAPI->respChangePass.StatusCode == 200)
        frmWelcome->PasswordChanged(newPassword);
    // The server's reply text is shown whether or not the change was accepted.
    AppUi().ShowMessage(req.Response.Content);
}
