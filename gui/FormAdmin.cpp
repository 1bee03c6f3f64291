/*
 * Lets an administrator create a user account on the calculation server. Building the page wires
 * its one button. Pressing it checks the address, asks the server whether that address is already
 * registered, and checks both names. Only when every check passes does it post the new user,
 * together with the administrator's own e-mail, password and a request hash taken from the welcome
 * page. The server's reply, or the error text, goes to the response memo. Both requests use the
 * shared dmAPI client, whose base URL is rebuilt from the welcome page on every press.
 */
#include "FormAdmin.h"

#include "CalcServer.h"
#include "Errors.h"
#include "FormWelcome.h"
#include "UiApp.h"
#include "WindowHooks.h"
#include "ProtocolText.h"
#include "Utilities.h"

#include <QUrl>

TfrmAdmin *frmAdmin = nullptr;

TfrmAdmin::TfrmAdmin(QWidget *parent) : QWidget(parent), Ui::TfrmAdmin()
{
    setObjectName(QStringLiteral("TfrmAdmin"));
}

void TfrmAdmin::BuildContent()
{
    // setupUi creates the generated widgets, so it must come before the signal wiring and
    // FormCreate, which both use them.
    setupUi(this);
    OnSignal(btnNewUser, &QPushButton::clicked, this, &TfrmAdmin::btnNewUserClick);
    FormCreate();
}

void TfrmAdmin::showEvent(QShowEvent *e)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
}

void TfrmAdmin::FormCreate()
{
    lblEmailStatus->clear();
    for (QLabel *l : {lblStatus, lblEmailStatus})
        l->setTextFormat(Qt::PlainText); // they may show the server's text
}

void TfrmAdmin::btnNewUserClick()
{
    EnsureContent();
    // Each failing check overwrites the status, so the last failure is shown.
    lblStatus->setText(QStringLiteral("status"));
    bool valid = true;
    const QString address = txteMail->text();
    const bool wellFormed = IsValidEMail(address);
    if (!wellFormed) {
        lblStatus->setText(QStringLiteral("eMail address is not correct"));
        valid = false;
    }

    // Rebuilt on every press, so a server or port changed on the welcome page applies to both
    // requests below. Example: server "host" and port "8080" give "host:8080".
    dmAPI->client1.BaseURL = frmWelcome->txtServer->text() + QLatin1Char(':') + frmWelcome->txtPort->text();

    // Only a well-formed address is asked about, as one path segment: "/", "?"
    // or "#" in it cannot change the resource.
    if (wellFormed) {
        TRESTRequest &test = dmAPI->reqEmailExists;
        // Percent-encoding keeps characters such as "@" or "+" from being read as URL syntax.
        test.Resource = QStringLiteral("admin/emailexists/") + QString::fromLatin1(QUrl::toPercentEncoding(address));
        test.ClearParams();
        test.Method = TRESTRequestMethod::rmGET;
        try {
            test.Execute();
            // Only the exact reply text True marks the address as taken; any other reply lets this
            // check pass.
            if (test.Response.Content == QLatin1String("True")) {
                lblStatus->setText(QStringLiteral("eMail already exists - please select another valid email account"));
                valid = false;
            }
        } catch (const std::exception &e) {
            // A failed lookup shows its error text but leaves valid unchanged, so the later checks
            // and the request still run.
            lblStatus->setText(ErrorText(e));
        }
    }

    // The length is taken from the raw text, spaces included, so two spaces count as long enough.
    if (txtName->text().size() < 2) {
        lblStatus->setText(QStringLiteral("First name too short"));
        valid = false;
    }
    if (txtSurname->text().size() < 2) {
        lblStatus->setText(QStringLiteral("Surname too short"));
        valid = false;
    }
    if (!valid) {
        AppUi().ShowMessage(QStringLiteral("Unable to process request, please correct errors before proceeding"));
        return;
    }

    const QString adminEmail = frmWelcome->txtEMAIL->text();
    const QString adminPassword = frmWelcome->txtPassword->text();
    // The role is the word that opens the chosen entry.
    const QString role =
        cmbRole->currentIndex() < 0 ? QString() : cmbRole->currentText().section(QLatin1Char(' '), 0, 0);
    TRESTRequest &req = dmAPI->reqAddUser;
    // Cleared first, so no parameter from an earlier press is sent again.
    req.ClearParams();
    req.AddParameter(QStringLiteral("admin_email"), adminEmail);
    req.AddParameter(QStringLiteral("admin_password"), adminPassword);
    req.AddParameter(QStringLiteral("hash"), RequestHash::AddUser(adminEmail, adminPassword));
    req.AddParameter(QStringLiteral("user_email"), address);
    req.AddParameter(QStringLiteral("role"), role);
    req.AddParameter(QStringLiteral("name"), txtName->text());
    req.AddParameter(QStringLiteral("surname"), txtSurname->text());
    req.Method = TRESTRequestMethod::rmPOST;
    // Cleared before sending, so neither a reply nor a failure leaves the previous press's text in
    // view.
    memResponse->clear();
    try {
        req.Execute();
        memResponse->setPlainText(req.Response.Content);
    } catch (const std::exception &e) {
        memResponse->setPlainText(ErrorText(e));
    }
}
