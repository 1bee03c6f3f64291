/*
 * Log-in page. At construction it takes the server, port, e-mail and remembered password from the
 * deployment defaults and the settings file. Handshake posts the program version to the server,
 * and btnLoginClick follows it with the credentials, checks the returned profile and only then
 * commits it. CompleteLogIn then clears the previous adviser's session when the user changed,
 * loads the client list and writes the settings file. A remembered password lives in the keyring
 * with only a marker for its key in the file, and a keyring entry the file no longer points at is
 * removed only after the file has been written.
 */
#include "FormWelcome.h"

#include "AppSettings.h"
#include "CalcServer.h"
#include "Errors.h"
#include "FormMain.h"
#include "FormSettings.h"
#include "FormShutDown.h"
#include "IniFile.h"
#include "PasswordVault.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "WindowHooks.h"
#include "ProtocolText.h"
#include "ClientRecords.h"

#include <QResizeEvent>
#include <QShowEvent>

TfrmWelcome *frmWelcome = nullptr;

namespace {

const QString kVersion = QStringLiteral("0.4 ALPHA");
const QString kOutOfDate = QStringLiteral("Invalid version, please update your software");
const QString kNoConnection = QStringLiteral("Error establishing a connection");
const QString kLoginFailed = QStringLiteral("Login failed. Please check settings and credentials");
const QString kElevation = QStringLiteral(
    "Credentials recognised, but your user rights require elevation. Please do so with the Administrator");
const QString kConfigUpdated = QStringLiteral("Confiuration file has been updated");
const QString kResetQuestion = QStringLiteral("If you proceed, your password will be updated.\n"
                                              "We'll send you an email with your new log in details.\n"
                                              "Do you wish to proceed?");
const QString kNoKeyring =
    QStringLiteral("No keyring is available, so your password will not be remembered on this computer.");
const QString kPlainRemoved =
    QStringLiteral(" The password that was saved in the settings file has been removed from it.");
const QString kSettingsNotSaved = QStringLiteral("The settings file was not updated; it is unchanged. ");

const QString kNoClientList =
    QStringLiteral(". Your client list could not be loaded and is empty; log in again to retry.");

const QString kServerSection = QStringLiteral("Server");
const QString kUserSection = QStringLiteral("username");
const QString kUserKey = QStringLiteral("user");
const QString kPasswordKey = QStringLiteral("password");

} // namespace

TfrmWelcome::TfrmWelcome(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    OnSignal(btnTestConnection, &QPushButton::clicked, this, &TfrmWelcome::btnTestConnectionClick);
    OnSignal(btnLogin, &QPushButton::clicked, this, &TfrmWelcome::btnLoginClick);
    OnSignal(chkSaveUsername, &QCheckBox::clicked, this, &TfrmWelcome::chkSaveUsernameClick);
    OnSignal(lblForgotPassword, &TLinkLabel::clicked, this, &TfrmWelcome::lblForgotPasswordClick);
    // Return in either box logs in, as on any log-in form.
    connect(txtEMAIL, &QLineEdit::returnPressed, btnLogin, &QPushButton::click);
    connect(txtPassword, &QLineEdit::returnPressed, btnLogin, &QPushButton::click);
    // They show the server's text and the adviser's name: never markup.
    for (QLabel *l : {lblHandhsake, lblLogin, lblKeyring})
        l->setTextFormat(Qt::PlainText);
    // Filled once, at construction, before the page is ever shown.
    Guarded([this] { FormCreate(); });
}

void TfrmWelcome::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmWelcome::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TfrmWelcome::FormCreate()
{
    const AppSettings::TDeployment deployment = AppSettings::ReadDeployment();
    txtServer->setText(deployment.DefaultServer);
    txtPort->setText(deployment.DefaultPort);

    // A file that cannot be read reads as empty: the edits keep their defaults.
    TIniFile ini(AppSettings::SettingsFileName());
    // Only a non-empty value replaces the deployment default or the edit's text.
    auto take = [&ini](QLineEdit *edit, const QString &section, const QString &key) {
        const QString value = ini.ReadString(section, key);
        if (!value.isEmpty())
            edit->setText(value);
    };
    take(txtServer, kServerSection, QStringLiteral("Server"));
    take(txtPort, kServerSection, QStringLiteral("Port"));
    take(txtEMAIL, kUserSection, kUserKey);
    // Must follow the e-mail read above, because a password left in clear is stored under the key
    // derived from it.
    ReadRememberedPassword(ini);

    lblHandhsake->clear();
    lblLogin->clear();
}

void TfrmWelcome::ReadRememberedPassword(TIniFile &ini)
{
    const QString stored = ini.ReadString(kUserSection, kPasswordKey);
    if (stored.isEmpty())
        return;
    // A marker names a keyring key: the password is filled only when the fetch succeeds, and the
    // notice shows only when no keyring exists at all.
    if (PasswordVault::IsMarker(stored)) {
        const PasswordVault::TResult r = PasswordVault::Fetch(PasswordVault::KeyOf(stored));
        if (r.ok())
            txtPassword->setText(r.password);
        ShowKeyringNotice(r.status == PasswordVault::TStatus::Unavailable ? kNoKeyring : QString());
        return;
    }

    // A password in clear, left by an earlier version: used this once, and
    // moved into the keyring at once; without a keyring it leaves the file.
    txtPassword->setText(stored);
    const QString key = PasswordVault::KeyFor(txtEMAIL->text());
    const bool moved = PasswordVault::Store(key, stored).ok();
    // With no keyring the file's password entry becomes empty instead of a marker, so the clear
    // text leaves the file either way.
    ini.WriteString(kUserSection, kPasswordKey, moved ? PasswordVault::MarkerFor(key) : QString());
    ShowKeyringNotice(moved ? QString() : kNoKeyring + kPlainRemoved);
    // No keyring entry is stale here, so no key is passed.
    WriteSettings(ini, QString());
}

void TfrmWelcome::FormShow()
{
    pgctrl1->setCurrentWidget(tabLogIn);
    txtEMAIL->setFocus();
}

// Centres the panel across the width and keeps its vertical position: a 900-wide page and a
// 300-wide panel put it at x = 300.
void TfrmWelcome::FormResize() { pnlLogin->move((width() - pnlLogin->width()) / 2, pnlLogin->y()); }

QString TfrmWelcome::BaseAddress() const
{
    // For server "srv" and port "443" this gives "srv:443/".
    return txtServer->text() + QLatin1Char(':') + txtPort->text() + QLatin1Char('/');
}

void TfrmWelcome::btnTestConnectionClick() { Handshake(); }

bool TfrmWelcome::Handshake()
{
    // The address is taken from the boxes on each call, so an edit takes effect on the next
    // handshake.
    dmAPI->client1.BaseURL = BaseAddress();
    AppUi().ShowBusy();
    TRESTRequest &req = dmAPI->reqHandshake;
    req.ClearParams();
    req.AddParameter(QStringLiteral("version"), kVersion);
    req.Method = TRESTRequestMethod::rmPOST;
    lblHandhsake->clear();
    try {
        req.Execute();
        // A refusal (a wrong Basic pair, an error page) is no connection.
        if (req.Response.Refused())
            throw ERefusedError(RefusalMessage(req.Response));
    } catch (const std::exception &e) {
        // Any failure, a refusal included, ends here: the label is set, the busy state is cleared
        // and the error is shown, and the method returns true.
        lblHandhsake->setText(kNoConnection);
        AppUi().HideBusy();
        AppUi().ShowMessage(QStringLiteral("Exception = ") + ErrorText(e));
        return true;
    }
    lblHandhsake->setText(req.Response.Content);
    AppUi().HideBusy();
    // Only the exact out-of-date reply stops the program: the notice is shown modally, the
    // application is terminated, and false stops the log-in.
    if (req.Response.Content != kOutOfDate)
        return true;
    TfrmShutDown::ShowNotice();
    TerminateApplication();
    return false;
}

void TfrmWelcome::btnLoginClick()
{
    if (!Handshake())
        return;

    dmAPI->client1.BaseURL = BaseAddress();
    // Lower-cased for the request and for the comparison with the profile's e-mail; the hash is
    // built from the text as typed.
    const QString email = txtEMAIL->text().toLower();
    const QString password = txtPassword->text();
    TRESTRequest &req = dmAPI->reqLogin;
    req.Resource = QStringLiteral("admin/login");
    req.ClearParams();
    req.AddParameter(QStringLiteral("email"), email);
    req.AddParameter(QStringLiteral("password"), password);
    req.AddParameter(QStringLiteral("hash"), RequestHash::Login(txtEMAIL->text(), password));
    req.Method = TRESTRequestMethod::rmPOST;
    lblLogin->clear();

    try {
        AppUi().ShowBusy();
        dmAPI->ExecuteLogin();
        dmAPI->SendLoginToMemo();
        // Checked before it is committed: a refused or mismatched reply leaves
        // the signed-in profile and the status bar as they were.
        const TProfile profile = IO().ReadProfile();
        AppUi().HideBusy();
        // An anonymous role is reported and nothing is committed.
        if (profile.role_name == QLatin1String("ANON")) {
            AppUi().ShowMessage(kElevation);
            return;
        }
        // A profile for another e-mail is dropped without a message.
        if (email != profile.email)
            return;
        // Compared with the profile signed in before this commit.
        const bool anotherUser = profile.user_id != UserProfile.user_id;
        TReplyLog::CommitProfile(profile);
        CompleteLogIn(anotherUser);
    } catch (...) {
        // Any failure in the request, the memo or the profile read ends here.
        lblLogin->setText(kLoginFailed);
        AppUi().HideBusy();
    }
}

void TfrmWelcome::CompleteLogIn(bool anotherUser)
{
    // Nothing of the previous adviser stays, whatever this session's first request returns.
    if (anotherUser)
        frmMain->EndSession();
    frmMain->pnlSimpleNav->show();
    frmMain->btnHome->click();
    frmMain->Panel(0); // the panels, before the bar first shows
    frmMain->stat1->show();
    lblLogin->setText(QStringLiteral("Welcome ") + UserProfile.firstname);

    AppUi().ShowBusy();
    // A failed list still refreshes the grids, and the log-in stands with a note appended to the
    // welcome text.
    const bool listed = LoadClientList();
    RefreshClientGrids();
    AppUi().HideBusy();
    if (!listed)
        lblLogin->setText(lblLogin->text() + kNoClientList);

    // A settings file that cannot be written is reported; the log-in stands.
    TIniFile ini(AppSettings::SettingsFileName());
    ini.WriteString(kServerSection, QStringLiteral("Server"), txtServer->text());
    ini.WriteString(kServerSection, QStringLiteral("Port"), txtPort->text());
    // Unchecked leaves the remembered e-mail and password entries untouched; checked stores the
    // current ones and yields the key to drop.
    const QString staleKey = chkSaveUsername->isChecked() ? RememberLogIn(ini) : QString();
    WriteSettings(ini, staleKey);

    // The settings page rereads the file just written, so its adviser details and skin follow it.
    frmSettings->LoadSettings();
    frmMain->pnlNav->hide();
    frmMain->pnlSimpleNav->show();
    frmMain->btnHome->click();
}

QString TfrmWelcome::RememberLogIn(TIniFile &ini)
{
    // The key the file pointed at before this call, read from its marker.
    const QString before = PasswordVault::KeyOf(ini.ReadString(kUserSection, kPasswordKey));
    const QString key = PasswordVault::KeyFor(txtEMAIL->text());
    const PasswordVault::TResult r = PasswordVault::Store(key, txtPassword->text());
    ini.WriteString(kUserSection, kUserKey, txtEMAIL->text());
    ini.WriteString(kUserSection, kPasswordKey, r.ok() ? PasswordVault::MarkerFor(key) : QString());
    ShowKeyringNotice(r.ok() ? QString() : kNoKeyring);
    // Nothing is dropped when the store succeeded under the same key, as when the same e-mail is
    // remembered again. A different e-mail, or a failed store, returns the previous key for
    // removal once the file no longer names it.
    return (r.ok() && before == key) ? QString() : before;
}

QString TfrmWelcome::ForgetLogIn(TIniFile &ini)
{
    const QString before = PasswordVault::KeyOf(ini.ReadString(kUserSection, kPasswordKey));
    // Both entries are emptied; the returned key's keyring entry is removed by WriteSettings after
    // the file is written.
    ini.WriteString(kUserSection, kUserKey, QString());
    ini.WriteString(kUserSection, kPasswordKey, QString());
    return before;
}

bool TfrmWelcome::WriteSettings(TIniFile &ini, const QString &staleKey)
{
    QString error;
    // When the file cannot be written it still points at the old key, so that keyring entry is
    // kept.
    if (!ini.UpdateFile(&error)) {
        AppUi().MessageDlg(kSettingsNotSaved + error, TMsgDlgType::mtError, mbOK);
        return false;
    }
    // Only once the file no longer points at it.
    if (!staleKey.isEmpty())
        PasswordVault::Remove(staleKey);
    return true;
}

void TfrmWelcome::ShowKeyringNotice(const QString &text)
{
    // An empty text hides the notice.
    lblKeyring->setText(text);
    lblKeyring->setVisible(!text.isEmpty());
}

void TfrmWelcome::chkSaveUsernameClick()
{
    TIniFile ini(AppSettings::SettingsFileName());
    const QString staleKey = chkSaveUsername->isChecked() ? RememberLogIn(ini) : ForgetLogIn(ini);
    // The confirmation appears only when the file was written; a failure has already been
    // reported.
    if (WriteSettings(ini, staleKey))
        AppUi().ShowMessage(kConfigUpdated);
}

void TfrmWelcome::PasswordChanged(const QString &newPassword)
{
    txtPassword->setText(newPassword);
    const QString key = PasswordVault::KeyFor(txtEMAIL->text());
    const TIniFile ini(AppSettings::SettingsFileName());
    // The keyring follows only when the file's marker is this e-mail's: a remembered log-in for
    // another e-mail, or none, is left alone.
    if (ini.ReadString(kUserSection, kPasswordKey) != PasswordVault::MarkerFor(key))
        return; // this log-in is not remembered
    ShowKeyringNotice(PasswordVault::Store(key, newPassword).ok() ? QString() : kNoKeyring);
}

// Shared with the profile page, which shows it when its change request fails.
QString TfrmWelcome::PasswordErrorText()
{
    return QStringLiteral("Error updating your password - please contact ")
        + AppSettings::ReadDeployment().SupportAddress;
}

void TfrmWelcome::lblForgotPasswordClick()
{
    if (AppUi().MessageDlg(kResetQuestion, TMsgDlgType::mtWarning, mbYes | mbNo) != mbYes)
        return;
    TRESTRequest &req = dmAPI->reqResetPass;
    req.ClearParams();
    // As at log-in, the e-mail is lower-cased for the parameter while the hash takes it as typed.
    req.AddParameter(QStringLiteral("email"), txtEMAIL->text().toLower());
    req.AddParameter(QStringLiteral("hash"), RequestHash::PasswordReset(txtEMAIL->text()));
    req.Method = TRESTRequestMethod::rmPOST;
    try {
        dmAPI->ExecuteWithNotice(req); // a failure leaves the notice up
    } catch (...) {
        AppUi().ShowMessage(PasswordErrorText());
        return;
    }
    // The server's reply text is shown to the adviser.
    AppUi().ShowMessage(req.Response.Content);
}
