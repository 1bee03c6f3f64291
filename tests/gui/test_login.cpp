// The log-in page, the profile page, the out-of-date notice, the remembered
// log-in in the keyring and the administration page, driven through the real
// windows against the stand-in. Runs inside a D-Bus session with an unlocked
// keyring (see the test command of the build notes).
#include "AppFixture.h"

#include "CalcServer.h"
#include "FormAdmin.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormProfile.h"
#include "FormShutDown.h"
#include "FormWelcome.h"
#include "UiLazy.h"
#include "IniFile.h"
#include "PasswordVault.h"
#include "UiApp.h"
#include "ProtocolText.h"
#include "ClientRecords.h"
#include "Utilities.h"
#include "UiClientGrids.h"

#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

const QString kDemoEmail = QStringLiteral("demo@tallyra.example");
const QString kNoKeyring =
    QStringLiteral("No keyring is available, so your password will not be remembered on this computer.");
// Message the administration page is expected to give when a create-user check fails;
// createUserChecks expects exactly this one message for each row that creates no user, and none
// when a user is created.
const QString kUnableToProcess = QStringLiteral("Unable to process request, please correct errors before proceeding");

// Compares the eight TProfile fields listed here one by one, so that a refused log-in can be shown
// to have left UserProfile as it was; any field not named here is not compared.
bool sameProfile(const TProfile &a, const TProfile &b)
{
    return a.firstname == b.firstname && a.surname == b.surname && a.email == b.email && a.secret == b.secret
        && a.role_name == b.role_name && a.role_desc == b.role_desc && a.ClientName == b.ClientName
        && a.user_id == b.user_id;
}

// Reads panels 0 to 7 of the status bar in order; as goodLogIn shows, even panels hold the
// captions ("User", "Role", "Company", "Client") and odd panels their values, so one list
// comparison checks both.
QStringList statusPanels()
{
    QStringList texts;
    for (int i = 0; i < 8; ++i)
        texts << frmMain->Panel(i)->text();
    return texts;
}

} // namespace

// All slots share one TAppFixture, so the signed-in user, the ini file, the keyring and the page
// fields carry over from one test to the next; some tests depend on this, e.g.
// refusedPasswordChangeKeepsThePassword expects the address and the new password left by
// passwordChangeThenLogInWithTheNewPassword.
class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> fx;

    // Opens the file at fx->IniPath() anew on each call, so the value is the one last written to
    // disk by the program or by setIni.
    QString ini(const QString &section, const QString &key) const
    {
        return TIniFile(fx->IniPath()).ReadString(section, key);
    }
    // Writes one key and saves the file at once; a failed save makes QVERIFY return from this
    // helper and mark the test as failed.
    void setIni(const QString &section, const QString &key, const QString &value) const
    {
        TIniFile file(fx->IniPath());
        file.WriteString(section, key, value);
        QVERIFY(file.UpdateFile());
    }
    // Password the Standin server accepts for its users, taken from its options; tests type it on
    // the pages and compare remembered values against it.
    QString password() const { return fx->Standin().options().demoPassword; }
    // Gives the keyring's stored password for the address, "<not found>" when there is no entry,
    // or the error text in angle brackets for any other failure, so one QCOMPARE covers all cases;
    // e.g. after the remember box is clicked off, keyringPassword(kDemoEmail) gives "<not found>".
    QString keyringPassword(const QString &email) const
    {
        const PasswordVault::TResult r = PasswordVault::Fetch(PasswordVault::KeyFor(email));
        return r.ok() ? r.password : QStringLiteral("<%1>").arg(r.status == PasswordVault::TStatus::NotFound
                                                                    ? QStringLiteral("not found")
                                                                    : r.error);
    }

    // The keyring outlives the test (its file stays in the home folder): start
    // and end without entries of the stand-in's users.
    static void forgetStandinUsers()
    {
        // Each of these six users has its address built and its keyring entry removed; every
        // Remove must report ok, which is how initTestCase learns that the session keyring
        // answers.
        for (const char *user : {"demo", "admin", "tester", "restricted", "anon", "other"}) {
            const QString email = QLatin1String(user) + QStringLiteral("@tallyra.example");
            QVERIFY(PasswordVault::Remove(PasswordVault::KeyFor(email)).ok());
        }
    }

private Q_SLOTS:
    // Builds the fixture and starts its server before any test runs; if the start fails, QVERIFY
    // fails initTestCase and no test slot runs.
    void initTestCase()
    {
        fx = std::make_unique<TAppFixture>();
        QVERIFY(fx->StartStandin());
        // These pages are driven here without being shown: build their widgets.
        WithContent(frmProfile);
        WithContent(frmAdmin);
        // Also tells that the keyring of this session answers.
        forgetStandinUsers();
    }

    // The fixture goes first, then the keyring entries, so the run ends with none of the server's
    // users left in the keyring.
    void cleanupTestCase()
    {
        fx.reset();
        forgetStandinUsers();
    }

    // Runs before every test: ticks the remember box, drops messages left over, empties the queue
    // of message-box answers and clears the server's request log, so request counts such as
    // requests("admin/login").size() start from zero in each test.
    void init()
    {
        // With the box ticked, each log-in saves the user and the keyring entry unless a test
        // unticks it, as rememberBox does.
        frmWelcome->chkSaveUsername->setChecked(true);
        fx->TakeMessages();
        // An answer queued by an earlier test that was never used would otherwise answer the first
        // question asked in this test.
        fx->answers.clear();
        fx->Standin().clearLog();
    }

    // Checks the pages as built, before any log-in: the tab captions, the tooltips, the password
    // fields masked with '*', the labels that must not read server text as rich text, and the
    // starting state of the profile and admin controls.
    void pagesAsLaidOut()
    {
        QCOMPARE(frmWelcome->pgctrl1->tabText(0), QStringLiteral("Log In"));
        QCOMPARE(frmWelcome->pgctrl1->tabText(1), QStringLiteral("Settings"));
        QVERIFY(frmWelcome->chkSaveUsername->isChecked());
        QCOMPARE(frmWelcome->chkSaveUsername->toolTip(),
                 QStringLiteral("If checked then your password is saved on your local machine "));
        QCOMPARE(frmWelcome->lblForgotPassword->toolTip(),
                 QStringLiteral("Click here to have a new password emailed to you"));
        for (QLineEdit *masked : {frmWelcome->txtPassword, frmProfile->txtNewPassword, frmProfile->txtRepeatPassword}) {
            QCOMPARE(masked->echoMode(), QLineEdit::Password);
            // Beyond the echo mode, the style must draw '*' as the mask character in each of the
            // three fields.
            QCOMPARE(masked->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, masked), int('*'));
        }
        // Labels that show what the server sent never read it as rich text.
        QList<QLabel *> plain = {frmWelcome->lblHandhsake, frmWelcome->lblLogin, frmAdmin->lblStatus,
                                 frmAdmin->lblEmailStatus, frmMain->lblClientName};
        // i takes 1, 3, 5 and 7, the value panels, whose text comes from the user's profile.
        for (int i = 1; i < 8; i += 2)
            plain << frmMain->Panel(i); // user, role, company, client
        for (QLabel *label : plain)
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        QVERIFY(frmProfile->btnUpdateProfile->isHidden());
        QVERIFY(!frmProfile->btnUpdateProfile->isEnabled());
        QVERIFY(!frmProfile->btnChangePassword->isEnabled());
        QCOMPARE(frmAdmin->cmbRole->count(), 2);
        QCOMPARE(frmAdmin->cmbRole->currentIndex(), 0);
        QVERIFY(frmAdmin->lblEmailStatus->text().isEmpty());

        // Shown: the "Log In" tab, the panel centred across the page.
        frmWelcome->pgctrl1->setCurrentIndex(1);
        // The centring check below compares the page's width with the panel's; e.g. a page 1000
        // wide and a panel 400 wide must place the panel at x = 300, with integer division.
        frmMain->resize(1111, 800);
        // The Settings tab was made current just above, so this click must switch back to the Log
        // In tab.
        frmMain->navitmNavLogInClick();
        QCOMPARE(frmWelcome->pgctrl1->currentWidget(), frmWelcome->tabLogIn);
        QVERIFY(frmWelcome->width() > frmWelcome->pnlLogin->width());
        QCOMPARE(frmWelcome->pnlLogin->x(), (frmWelcome->width() - frmWelcome->pnlLogin->width()) / 2);
    }

    // Server and port come from the [Server] keys when they exist, and otherwise from
    // DefaultServer and DefaultPort in [Deployment]; FormCreate reads the file again on each call.
    void serverFromTheFileOrTheDefault()
    {
        TIniFile file(fx->IniPath());
        // Both [Server] keys are removed so that FormCreate must fall back to the [Deployment]
        // defaults written below.
        file.DeleteKey(QStringLiteral("Server"), QStringLiteral("Server"));
        file.DeleteKey(QStringLiteral("Server"), QStringLiteral("Port"));
        file.WriteString(QStringLiteral("Deployment"), QStringLiteral("DefaultServer"),
                         QStringLiteral("https://calc.example"));
        file.WriteString(QStringLiteral("Deployment"), QStringLiteral("DefaultPort"), QStringLiteral("8443"));
        QVERIFY(file.UpdateFile());
        frmWelcome->FormCreate();
        QCOMPARE(frmWelcome->txtServer->text(), QStringLiteral("https://calc.example"));
        QCOMPARE(frmWelcome->txtPort->text(), QStringLiteral("8443"));

        // Writes the server's own address and port back into the file, which later tests need in
        // order to reach it; the second FormCreate shows that these values are what the page then
        // holds.
        fx->Standin().writeClientSettings(fx->IniPath());
        frmWelcome->FormCreate();
        QCOMPARE(frmWelcome->txtServer->text(), fx->Standin().server());
        QCOMPARE(frmWelcome->txtPort->text(), QString::number(fx->Standin().port()));
    }

    void goodLogIn()
    {
        // Before any log-in, the simple navigation and the status bar are hidden; a good log-in
        // shows them, hides the welcome page, loads the client list with one request and saves
        // server and port to the ini file.
        QVERIFY(frmMain->pnlSimpleNav->isHidden());
        QVERIFY(frmMain->stat1->isHidden());
        fx->LogIn();
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Dana"));
        QCOMPARE(UserProfile.email, kDemoEmail);
        QCOMPARE(statusPanels(),
                 QStringList({"User", "Dana Whitfield", "Role", "Standard User", "Company",
                              "Whitfield Retirement Planning", "Client", ""}));
        QVERIFY(frmMain->stat1->isVisible());
        QVERIFY(frmMain->pnlSimpleNav->isVisible());
        QVERIFY(frmMain->pnlNav->isHidden());
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        QVERIFY(frmWelcome->isHidden());
        QVERIFY(!arClientSummaries.isEmpty());
        QCOMPARE(fx->Standin().requests(QStringLiteral("clients/getclientlist")).size(), 1);
        QCOMPARE(ini("Server", "Server"), fx->Standin().server());
        QCOMPARE(ini("Server", "Port"), QString::number(fx->Standin().port()));
        QVERIFY(fx->TakeMessages().isEmpty());
        // value(0) gives a default TLoggedRequest when nothing was logged, so the checks below
        // fail instead of reading past the end.
        const TLoggedRequest login = fx->Standin().requests(QStringLiteral("admin/login")).value(0);
        // The field names must match in this exact order.
        QCOMPARE(login.names(), QStringList({"email", "password", "hash"}));
        // The stand-in refuses a hash other than MD5Hex(e-mail + password + suffix); its log keeps none.
        QCOMPARE(login.status, 200);
        QCOMPARE(login.value(QStringLiteral("hash")), QStringLiteral("***"));
    }

    // The first row must leave the program running: the second ends it.
    void handshakeVersion_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("outOfDate");
        // The same text with a trailing line break must not count as out of date: only the exact
        // text does, so this row keeps the program running for the row after it.
        QTest::newRow("trailing line break")
            << QStringLiteral("Invalid version, please update your software\n") << false;
        QTest::newRow("out of date") << QStringLiteral("Invalid version, please update your software") << true;
    }
    // Makes the handshake reply with the row's text and logs in; when the reply means out of date,
    // no log-in request is sent, TerminateApplicationCalled() becomes true and the shut-down
    // window is placed at the main window's top-left plus (300, 200), frameless and hidden.
    void handshakeVersion()
    {
        QFETCH(QString, reply);
        QFETCH(bool, outOfDate);
        // A "text:" prefix sets the reply body, and an empty string restores the usual answer; the
        // reset on the next line comes before any check so that a failing QCOMPARE cannot leave
        // the failure set for later tests.
        QVERIFY(fx->Standin().setFailure(QStringLiteral("info/handshake"), QStringLiteral("text:") + reply));
        if (outOfDate)
            ClickInNextModal();
        fx->LogIn();
        QVERIFY(fx->Standin().setFailure(QStringLiteral("info/handshake"), QString()));

        QCOMPARE(fx->Standin().requests(QStringLiteral("info/handshake")).size(), 1);
        // The handshake must carry the program's version string in its "version" field.
        QCOMPARE(fx->Standin().requests(QStringLiteral("info/handshake")).first().value(QStringLiteral("version")),
                 QStringLiteral("0.4 ALPHA"));
        QCOMPARE(frmWelcome->lblHandhsake->text(), reply);
        QCOMPARE(TerminateApplicationCalled(), outOfDate);
        QCOMPARE(fx->Standin().requests(QStringLiteral("admin/login")).isEmpty(), outOfDate);
        if (outOfDate) {
            QVERIFY(frmShutDown);
            QVERIFY(!frmShutDown->isVisible());
            QCOMPARE(frmShutDown->geometry().topLeft(),
                     QPoint(frmMain->geometry().left() + 300, frmMain->geometry().top() + 200));
            QVERIFY(frmShutDown->windowFlags() & Qt::FramelessWindowHint);
            QStringList texts;
            // The label texts are collected in the order findChildren returns them, and that order
            // is compared below.
            for (QLabel *label : frmShutDown->findChildren<QLabel *>())
                texts << label->text();
            QCOMPARE(texts, QStringList({"This program is now out of date", "Please go to",
                                         "https://olvenic.example/tallyra/download",
                                         "to download the latest version"}));
            QCOMPARE(frmShutDown->btnShutDown->text(), QStringLiteral("Shut down the program"));
        }
    }

    void unreachableServerAtHandshake()
    {
        // The port is changed for a single test-connection click and restored right after it,
        // before the checks, so a failed check cannot leave the page pointing at a port with
        // nothing behind it.
        const QString port = frmWelcome->txtPort->text();
        frmWelcome->txtPort->setText(QStringLiteral("1")); // nothing listens there
        frmWelcome->btnTestConnection->click();
        frmWelcome->txtPort->setText(port);
        QCOMPARE(frmWelcome->lblHandhsake->text(), QStringLiteral("Error establishing a connection"));
        const QStringList messages = fx->TakeMessages();
        // Exactly one message is expected, and it must name the unreachable server.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Exception = Could not reach the server")),
                 qPrintable(messages.first()));
    }

    // A refusal or an error page is a failed connection with the server's words,
    // never "connected"; the log-in still goes on, and fails.
    void aRefusedHandshakeIsNoConnection()
    {
        // Makes the handshake answer with status 500, so the page must show a failed connection
        // together with one exception message.
        QVERIFY(fx->Standin().setFailure(QStringLiteral("info/handshake"), QStringLiteral("500")));
        frmWelcome->btnTestConnection->click();
        QVERIFY(fx->Standin().setFailure(QStringLiteral("info/handshake"), QString()));
        QCOMPARE(frmWelcome->lblHandhsake->text(), QStringLiteral("Error establishing a connection"));
        const QStringList messages = fx->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Exception = ")), qPrintable(messages.first()));
        // A refused handshake must not leave the busy notice showing.
        QVERIFY(!frmModal->isVisible());

        // A wrong Basic pair: the stand-in's own 401.
        const QString user = dmAPI->client1.Authenticator.Username;
        // A wrong user name for Basic authentication makes the server answer 401; the original
        // name is put back right after the click.
        dmAPI->client1.Authenticator.Username = QStringLiteral("nope");
        // Held as a reference so the status code of this click can be read after it returns.
        TRESTRequest &req = dmAPI->reqHandshake;
        frmWelcome->btnTestConnection->click();
        dmAPI->client1.Authenticator.Username = user;
        QCOMPARE(req.Response.StatusCode, 401);
        QCOMPARE(frmWelcome->lblHandhsake->text(), QStringLiteral("Error establishing a connection"));
        QCOMPARE(fx->TakeMessages().size(), 1);
    }

    // A new adviser never inherits the previous one's clients, tokens or
    // current client, even when their own list cannot be loaded.
    void anotherAdviserStartsFromAnEmptyList()
    {
        // Signs in as the default user and selects that user's first client, so there is a client
        // list, a current client and an enabled button for the next log-in to clear.
        fx->LogIn();
        QVERIFY(arClientSummaries.size() > 1);
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.at(0).ID));
        QVERIFY(frmMain->btnSusCons->isEnabled());
        fx->TakeMessages();

        // The client list fails for the next log-in only; the reset follows it at once, before the
        // checks.
        QVERIFY(fx->Standin().setFailure(QStringLiteral("clients/getclientlist"), QStringLiteral("500")));
        fx->LogIn(QStringLiteral("other@tallyra.example"));
        QVERIFY(fx->Standin().setFailure(QStringLiteral("clients/getclientlist"), QString()));
        QCOMPARE(UserProfile.email, QStringLiteral("other@tallyra.example"));
        QVERIFY(arClientSummaries.isEmpty());
        // ClientIndx of -1 and an empty CurrentClientID are what the program holds when no client
        // is selected.
        QCOMPARE(dmAPI->ClientIndx, -1);
        QCOMPARE(dmAPI->CurrentClientID(), QString());
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Click here to select client"));
        QVERIFY(!frmMain->btnSusCons->isEnabled());
        // Every grid returned by ClientGrids() is cut down to one row, and RowClientID gives no
        // client ID for it.
        for (QTableWidget *grid : ClientGrids()) {
            QCOMPARE(grid->rowCount(), 1);
            QCOMPARE(RowClientID(grid, 1), QString());
        }
        // The log-in itself succeeds, but the label must tell the user that the client list could
        // not be loaded.
        QVERIFY2(frmWelcome->lblLogin->text().contains(QLatin1String("could not be loaded")),
                 qPrintable(frmWelcome->lblLogin->text()));
        const QStringList messages = fx->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QStringLiteral("Error processing request ")));

        // Their own list, once it loads, holds only their clients.
        fx->LogIn(QStringLiteral("other@tallyra.example"));
        QVERIFY(!arClientSummaries.isEmpty());
        for (const TClientSummary &e : arClientSummaries)
            QCOMPARE(e.AdviserID, UserProfile.user_id);
        // Leaves the default user signed in for the tests that follow.
        fx->LogIn();
    }

    void refusedLogInCommitsNothing_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pw");
        QTest::addColumn<QString>("loginReply"); // "" is the stand-in's own answer
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("messages");
        // A wrong password sets the failure text on the log-in label and gives no message.
        QTest::newRow("wrong password") << kDemoEmail << QStringLiteral("not-the-password") << QString()
                                        << QStringLiteral("Login failed. Please check settings and credentials")
                                        << QStringList();
        // A user whose role is ANON is refused with one message asking for elevation, and the
        // log-in label is left empty.
        QTest::newRow("role ANON")
            << QStringLiteral("anon@tallyra.example") << QString() << QString() << QString()
            << QStringList({"Credentials recognised, but your user rights require elevation. Please do so with the "
                            "Administrator"});
        // A reply whose profile has another e-mail address than the one typed is refused with no
        // label text and no message.
        QTest::newRow("another address in the reply")
            << kDemoEmail << QString()
            << QStringLiteral(R"({"firstname":"Mallory","surname":"Marsh","email":"mallory@elsewhere.example",)"
                              R"("secret":"s3","role_name":"USER","role_desc":"Standard User",)"
                              R"("ClientName":"Elsewhere","user_id":"u9","SALT":"x"})")
            << QString() << QStringList();
    }
    // For each row: signs in as the default user, records the profile, the panels and the saved
    // user, then tries the refused log-in and checks that none of them changed and that the busy
    // notice is not left showing.
    void refusedLogInCommitsNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, pw);
        QFETCH(QString, loginReply);
        QFETCH(QString, label);
        QFETCH(QStringList, messages);
        fx->LogIn();
        QCOMPARE(UserProfile.email, kDemoEmail);
        const TProfile before = UserProfile;
        const QStringList panels = statusPanels();
        const QString savedUser = ini("username", "user");
        fx->TakeMessages();

        // Only rows with a loginReply replace the server's own answer to admin/login.
        if (!loginReply.isEmpty())
            QVERIFY(fx->Standin().setFailure(QStringLiteral("admin/login"), QStringLiteral("text:") + loginReply));
        fx->LogIn(email, pw);
        // The reset comes before any check so a failure in this row cannot leave the override in
        // place for later rows.
        QVERIFY(fx->Standin().setFailure(QStringLiteral("admin/login"), QString()));

        QCOMPARE(frmWelcome->lblLogin->text(), label);
        QCOMPARE(fx->TakeMessages(), messages);
        QVERIFY(sameProfile(UserProfile, before));
        QCOMPARE(statusPanels(), panels);
        QCOMPARE(ini("username", "user"), savedUser);
        QVERIFY(!frmModal->isVisible());
    }

    // The typed capitals are dropped on the wire but kept in the ini file: the request carries the
    // lower-case address while [username] user holds the address as typed, and the password key
    // holds only a marker built from the typed address.
    void emailCaseOnTheWireAndInTheFile()
    {
        const QString typed = QStringLiteral("Demo@Tallyra.Example");
        fx->LogIn(typed);
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Dana"));
        QCOMPARE(fx->Standin().requests(QStringLiteral("admin/login")).value(0).value(QStringLiteral("email")),
                 kDemoEmail);
        QCOMPARE(ini("username", "user"), typed);
        QCOMPARE(ini("username", "password"), PasswordVault::MarkerFor(PasswordVault::KeyFor(typed)));
        // The entry stored for the typed address is found under kDemoEmail, and it holds the real
        // password.
        QCOMPARE(keyringPassword(kDemoEmail), password());
        // Reads the ini file as raw bytes, to prove the password text is written nowhere in it.
        QFile raw(fx->IniPath());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains(password().toUtf8()));
        // The keyring worked, so the label that warns about a missing keyring stays hidden.
        QVERIFY(frmWelcome->lblKeyring->isHidden());
    }

    void rememberBox()
    {
        // A log-in with the box ticked writes a marker, not the password, into the ini file.
        fx->LogIn();
        const QString marker = ini("username", "password");
        QVERIFY(PasswordVault::IsMarker(marker));

        // Not ticked: the log-in leaves the remembered values alone.
        frmWelcome->chkSaveUsername->setChecked(false);
        // With the box unticked, this log-in succeeds but saves neither the user nor a keyring
        // entry for them.
        fx->LogIn(QStringLiteral("other@tallyra.example"));
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Olive"));
        QCOMPARE(ini("username", "user"), kDemoEmail);
        QCOMPARE(ini("username", "password"), marker);
        QCOMPARE(keyringPassword(QStringLiteral("other@tallyra.example")), QStringLiteral("<not found>"));

        // Clicked off: both values empty, the keyring entry gone.
        frmWelcome->chkSaveUsername->setChecked(true);
        // setChecked above only sets the box; the click turns it off the way a user would, which
        // saves the file with one message, empties both values and removes the keyring entry.
        frmWelcome->chkSaveUsername->click();
        QVERIFY(!frmWelcome->chkSaveUsername->isChecked());
        QCOMPARE(fx->TakeMessages(), QStringList({"Confiuration file has been updated"}));
        // The key is kept with an empty value rather than deleted.
        QVERIFY(TIniFile(fx->IniPath()).ValueExists("username", "user"));
        QCOMPARE(ini("username", "user"), QString());
        QCOMPARE(ini("username", "password"), QString());
        QCOMPARE(keyringPassword(kDemoEmail), QStringLiteral("<not found>"));

        // Clicked on: what the page holds now is remembered.
        frmWelcome->chkSaveUsername->click();
        QCOMPARE(fx->TakeMessages(), QStringList({"Confiuration file has been updated"}));
        QCOMPARE(ini("username", "user"), QStringLiteral("other@tallyra.example"));
        QCOMPARE(ini("username", "password"),
                 PasswordVault::MarkerFor(PasswordVault::KeyFor(QStringLiteral("other@tallyra.example"))));
        QCOMPARE(keyringPassword(QStringLiteral("other@tallyra.example")), password());

        // Another remembered user replaces the entry of the first.
        fx->LogIn();
        QCOMPARE(ini("username", "user"), kDemoEmail);
        QCOMPARE(keyringPassword(kDemoEmail), password());
        QCOMPARE(keyringPassword(QStringLiteral("other@tallyra.example")), QStringLiteral("<not found>"));
    }

    // An ini file holding the password in plain text is converted when FormCreate runs: the page
    // gets the password, the file gets a marker and the keyring gets the password, with no message
    // shown.
    void plainPasswordMovesIntoTheKeyring()
    {
        // The result is not checked, since there may be no entry to remove; what matters is that
        // the keyring starts without one.
        PasswordVault::Remove(PasswordVault::KeyFor(kDemoEmail));
        setIni("username", "user", kDemoEmail);
        setIni("username", "password", password());
        // Both fields are cleared, so their values after FormCreate can only come from the file.
        frmWelcome->txtEMAIL->clear();
        frmWelcome->txtPassword->clear();

        frmWelcome->FormCreate();

        QCOMPARE(frmWelcome->txtEMAIL->text(), kDemoEmail);
        QCOMPARE(frmWelcome->txtPassword->text(), password());
        QCOMPARE(ini("username", "password"), PasswordVault::MarkerFor(PasswordVault::KeyFor(kDemoEmail)));
        QCOMPARE(keyringPassword(kDemoEmail), password());
        QVERIFY(frmWelcome->lblKeyring->isHidden());
        QVERIFY(fx->TakeMessages().isEmpty());

        // Read back through the marker on the next start.
        frmWelcome->txtPassword->clear();
        // On the second FormCreate, the file holds only the marker, so the password must be read
        // back from the keyring.
        frmWelcome->FormCreate();
        QCOMPARE(frmWelcome->txtPassword->text(), password());
    }

    // The change button is enabled only when both new-password fields match and hold more than
    // three characters: "abc"/"abc" stays off, "abcd"/"abc" off, "abcd"/"abcd" on, "abcd"/"abcde"
    // off, "abcde"/"abcde" on, and clearing one field turns it off again.
    void changeButtonFollowsTheNewPasswords()
    {
        QLineEdit *fresh = frmProfile->txtNewPassword;
        QLineEdit *repeat = frmProfile->txtRepeatPassword;
        fresh->clear();
        repeat->clear();
        QVERIFY(!frmProfile->btnChangePassword->isEnabled());
        // keyClicks appends to what the field holds, so each step below adds one character to one
        // field.
        QTest::keyClicks(fresh, QStringLiteral("abc"));
        QTest::keyClicks(repeat, QStringLiteral("abc"));
        QVERIFY(!frmProfile->btnChangePassword->isEnabled());
        QTest::keyClicks(fresh, QStringLiteral("d"));
        QVERIFY(!frmProfile->btnChangePassword->isEnabled());
        QTest::keyClicks(repeat, QStringLiteral("d"));
        QVERIFY(frmProfile->btnChangePassword->isEnabled());
        QTest::keyClicks(repeat, QStringLiteral("e"));
        QVERIFY(!frmProfile->btnChangePassword->isEnabled());
        QTest::keyClicks(fresh, QStringLiteral("e"));
        QVERIFY(frmProfile->btnChangePassword->isEnabled());
        fresh->clear();
        QVERIFY(!frmProfile->btnChangePassword->isEnabled());
    }

    // Signs in as the second user, opens the profile page and checks what it shows, with the
    // secret neither shown nor editable; then changes the password, and checks the request, the
    // log-in page and the keyring, and that the next log-in works with the new password.
    void passwordChangeThenLogInWithTheNewPassword()
    {
        const QString email = QStringLiteral("other@tallyra.example");
        const QString newPassword = QStringLiteral("fresh-pass-1");
        fx->LogIn(email);
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Olive"));

        frmMain->navitmNavBarProfileClick();
        QVERIFY(frmProfile->isVisible());
        QCOMPARE(frmProfile->txtName->text(), QStringLiteral("Olive"));
        QCOMPARE(frmProfile->txtSurname->text(), QStringLiteral("Hart"));
        QCOMPARE(frmProfile->txtEMail->text(), email);
        QCOMPARE(frmProfile->txtCompany->text(), QStringLiteral("Hart & Partners"));
        QCOMPARE(frmProfile->txtRole->text(), QStringLiteral("Standard User"));
        QVERIFY(!UserProfile.secret.isEmpty());
        QVERIFY(!frmProfile->txtSecret->text().contains(UserProfile.secret));
        QVERIFY(!frmProfile->txtSecret->isEnabled());

        frmProfile->txtNewPassword->setText(newPassword);
        frmProfile->txtRepeatPassword->setText(newPassword);
        fx->TakeMessages();
        // mbYes answers the confirmation question, which is the first of the two messages checked
        // below.
        fx->answers << mbYes;
        frmProfile->btnChangePassword->click();

        QCOMPARE(fx->TakeMessages(),
                 QStringList({"If you proceed, your password will be updated.\nDo you wish to proceed?",
                              "Your password has been changed."}));
        const TLoggedRequest change = fx->Standin().requests(QStringLiteral("admin/passwordchange")).value(0);
        // The field names must match in this exact order.
        QCOMPARE(change.names(), QStringList({"email", "hash", "oldpassword", "newpassword"}));
        QCOMPARE(change.value(QStringLiteral("email")), email);
        QCOMPARE(change.status, 200); // the hash over the old password was the stand-in's own
        QCOMPARE(change.value(QStringLiteral("hash")), QStringLiteral("***"));
        // After the change, both the log-in page's password field and the keyring entry hold the
        // new password.
        QCOMPARE(frmWelcome->txtPassword->text(), newPassword);
        QCOMPARE(keyringPassword(email), newPassword);

        // The next log-in hashes with the new password.
        fx->Standin().clearLog();
        // The button uses the address and the password now in the log-in page's fields.
        frmWelcome->btnLogin->click();
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Olive"));
        // Accepted: the stand-in checks the hash over the password sent, the new one.
        QCOMPARE(fx->Standin().requests(QStringLiteral("admin/login")).value(0).status, 200);
        // The logged password is masked, so the 200 above is what shows the new password was used.
        QCOMPARE(fx->Standin().requests(QStringLiteral("admin/login")).value(0).value(QStringLiteral("password")),
                 QStringLiteral("***"));
    }

    // With the answer No nothing is sent; with Yes and a wrong current password the server
    // refuses, and its text is the second message.
    void refusedPasswordChangeKeepsThePassword_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("reply");
        QTest::newRow("No") << int(mbNo) << QStringLiteral("fresh-pass-1") << QString();
        QTest::newRow("wrong current password")
            << int(mbYes) << QStringLiteral("not-the-password")
            << QStringLiteral("Your password was not changed: the current password is not correct.");
    }
    // Depends on the test before it: the second user's address is still on the log-in page and the
    // keyring holds "fresh-pass-1".
    void refusedPasswordChangeKeepsThePassword()
    {
        QFETCH(int, answer);
        QFETCH(QString, current);
        QFETCH(QString, reply);
        const QString email = QStringLiteral("other@tallyra.example");
        QCOMPARE(frmWelcome->txtEMAIL->text(), email); // signed in by the test before
        // The current password sent in the change request is taken from the log-in page's password
        // field.
        frmWelcome->txtPassword->setText(current);
        frmProfile->txtNewPassword->setText(QStringLiteral("never-used"));
        frmProfile->txtRepeatPassword->setText(QStringLiteral("never-used"));
        fx->answers << answer;
        frmProfile->btnChangePassword->click();

        const QStringList messages = fx->TakeMessages();
        // The question alone for No, the question and the refusal otherwise; messages.value(1)
        // gives an empty string when there is no second message, so one comparison covers both
        // rows.
        QCOMPARE(messages.size(), reply.isEmpty() ? 1 : 2);
        QCOMPARE(messages.value(1), reply);
        QCOMPARE(fx->Standin().requests(QStringLiteral("admin/passwordchange")).size(), reply.isEmpty() ? 0 : 1);
        // A refused change leaves the log-in field as typed and the keyring entry at the password
        // set by the previous test.
        QCOMPARE(frmWelcome->txtPassword->text(), current);
        QCOMPARE(keyringPassword(email), QStringLiteral("fresh-pass-1"));
    }

    void passwordReset()
    {
        const QString typed = QStringLiteral("Restricted@Tallyra.Example");
        // Typed with capitals; the reset request must carry the address in lower case.
        frmWelcome->txtEMAIL->setText(typed);
        const QString question = QStringLiteral("If you proceed, your password will be updated.\n"
                                                "We'll send you an email with your new log in details.\n"
                                                "Do you wish to proceed?");
        frmMain->navitmNavLogInClick();
        fx->answers << mbNo;
        // The answer No: the question is asked, but no reset request is sent.
        QTest::mouseClick(frmWelcome->lblForgotPassword, Qt::LeftButton);
        QCOMPARE(fx->TakeMessages(), QStringList({question}));
        QVERIFY(fx->Standin().requests(QStringLiteral("admin/passwordreset")).isEmpty());

        fx->answers << mbYes;
        QTest::mouseClick(frmWelcome->lblForgotPassword, Qt::LeftButton);
        const TLoggedRequest reset = fx->Standin().requests(QStringLiteral("admin/passwordreset")).value(0);
        QCOMPARE(reset.names(), QStringList({"email", "hash"}));
        QCOMPARE(reset.value(QStringLiteral("email")), QStringLiteral("restricted@tallyra.example"));
        // The expected hash is computed the same way: MD5Hex over the lower-case address followed
        // by ProductSuffix().
        QCOMPARE(reset.value(QStringLiteral("hash")),
                 MD5Hex(QStringLiteral("restricted@tallyra.example") + ProductSuffix()));
        QCOMPARE(fx->TakeMessages(),
                 QStringList({question, "If restricted@tallyra.example is registered, a new password has been "
                                        "e-mailed to it."}));

        // Unreachable: the support address, and the busy notice stays up.
        const QString base = dmAPI->client1.BaseURL;
        // Port 1 on the local host does not answer; the base URL is restored right after the
        // click, before the checks.
        dmAPI->client1.BaseURL = QStringLiteral("http://127.0.0.1:1/");
        fx->answers << mbYes;
        QTest::mouseClick(frmWelcome->lblForgotPassword, Qt::LeftButton);
        dmAPI->client1.BaseURL = base;
        QCOMPARE(fx->TakeMessages(),
                 QStringList({question, "Error updating your password - please contact support@olvenic.example"}));
        // After this failure the busy notice stays up, so it is hidden here; later tests check
        // that frmModal is not visible.
        QVERIFY(frmModal->isVisible());
        frmModal->hide();
    }

    // The rows show the order of the checks: address, then first name, then surname, with the last
    // failing check setting the status; e.g. "bad address, all short" ends on "Surname too short".
    // The address is looked up only when it is valid, and a lower-case "true" reply does not count
    // as taken.
    void createUserChecks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("existsReply"); // "" is the stand-in's own answer
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("tested");
        QTest::addColumn<bool>("created");
        const QString bad = QStringLiteral("not an address");
        const QString taken = QStringLiteral("demo@tallyra.example");
        const QString badText = QStringLiteral("eMail address is not correct");
        const QString takenText = QStringLiteral("eMail already exists - please select another valid email account");
        QTest::newRow("bad address") << bad << "Nora" << "Newman" << "" << badText << false << false;
        QTest::newRow("bad address, short name")
            << bad << "N" << "Newman" << "" << "First name too short" << false << false;
        QTest::newRow("bad address, all short") << bad << "N" << "N" << "" << "Surname too short" << false << false;
        QTest::newRow("taken address") << taken << "Nora" << "Newman" << "" << takenText << true << false;
        QTest::newRow("taken address, short surname")
            << taken << "Nora" << "N" << "" << "Surname too short" << true << false;
        QTest::newRow("lower-case true is no") << "nora.newman@tallyra.example" << "Nora" << "Newman" << "text:true"
                                               << "status" << true << true;
        QTest::newRow("new user")
            << "nick.newman@tallyra.example" << "Nick" << "Newman" << "" << "status" << true << true;
    }
    // Runs one create-user attempt for each row and checks the status label, which requests were
    // sent, the messages, and whether the response box was changed.
    void createUserChecks()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, surname);
        QFETCH(QString, existsReply);
        QFETCH(QString, status);
        QFETCH(bool, tested);
        QFETCH(bool, created);
        // The administrator's address and password are taken from the log-in page and sent as
        // admin_email and admin_password.
        frmWelcome->txtEMAIL->setText(QStringLiteral("admin@tallyra.example"));
        frmWelcome->txtPassword->setText(password());
        frmAdmin->txteMail->setText(address);
        frmAdmin->txtName->setText(name);
        frmAdmin->txtSurname->setText(surname);
        // Seeds the response box, so that a row which creates no user can show it was left
        // untouched.
        frmAdmin->memResponse->setPlainText(QStringLiteral("earlier"));
        // An empty existsReply clears any override, so the server gives its own answer.
        QVERIFY(fx->Standin().setFailure(QStringLiteral("admin/emailexists/"), existsReply));

        frmAdmin->btnNewUser->click();
        QVERIFY(fx->Standin().setFailure(QStringLiteral("admin/emailexists/"), QString()));

        QCOMPARE(frmAdmin->lblStatus->text(), status);
        // The lookup is a request whose path is the prefix followed by the address.
        QCOMPARE(fx->Standin().requests(QStringLiteral("admin/emailexists/") + address).size(), tested ? 1 : 0);
        const QList<TLoggedRequest> adds = fx->Standin().requests(QStringLiteral("admin/adduser"));
        QCOMPARE(adds.size(), created ? 1 : 0);
        QCOMPARE(fx->TakeMessages(), created ? QStringList() : QStringList({kUnableToProcess}));
        QVERIFY(!frmModal->isVisible());
        if (created) {
            QCOMPARE(adds.first().names(),
                     QStringList({"admin_email", "admin_password", "hash", "user_email", "role", "name", "surname"}));
            QCOMPARE(adds.first().value(QStringLiteral("role")), QStringLiteral("USER"));
            QCOMPARE(adds.first().value(QStringLiteral("user_email")), address);
            // The response box must begin with the new user's address followed by "created".
            QVERIFY2(frmAdmin->memResponse->toPlainText().startsWith(QStringLiteral("User ") + address + " created"),
                     qPrintable(frmAdmin->memResponse->toPlainText()));
        } else {
            QCOMPARE(frmAdmin->memResponse->toPlainText(), QStringLiteral("earlier"));
        }
    }

    // The administrator's address goes into the hash as typed, capitals and all.
    void theCreateUserHashTakesTheAddressAsTyped()
    {
        // Mixed case here must reach the request unchanged as admin_email, and the server accepts
        // the hash only if it matches the address as sent.
        const QString typed = QStringLiteral("Admin@Tallyra.Example");
        frmWelcome->txtEMAIL->setText(typed);
        frmWelcome->txtPassword->setText(password());
        frmAdmin->txteMail->setText(QStringLiteral("mixed.case@tallyra.example"));
        frmAdmin->txtName->setText(QStringLiteral("Mia"));
        frmAdmin->txtSurname->setText(QStringLiteral("Case"));
        frmAdmin->btnNewUser->click();
        const QList<TLoggedRequest> adds = fx->Standin().requests(QStringLiteral("admin/adduser"));
        QCOMPARE(adds.size(), 1);
        QCOMPARE(adds.first().value(QStringLiteral("admin_email")), typed);
        // The stand-in checks the hash over the address as sent, and refuses any other.
        QCOMPARE(adds.first().status, 200);
        QCOMPARE(adds.first().value(QStringLiteral("hash")), QStringLiteral("***"));
    }

    // Each address holds a character with a special meaning in a URL, yet passes IsValidEMail, so
    // it reaches the lookup.
    void emailTestIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("#") << QStringLiteral("a#b@tallyra.example");
        QTest::newRow("?") << QStringLiteral("c?d=1@tallyra.example");
        QTest::newRow("%") << QStringLiteral("e%41f@tallyra.example");
        QTest::newRow("/") << QStringLiteral("g/h@tallyra.example");
    }
    // The address must reach the server whole, as the last part of the path, and not as a query, a
    // fragment or a further segment: exactly one GET, whose resource is the prefix plus the
    // address, with no fields.
    void emailTestIsOnePathSegment()
    {
        QFETCH(QString, address);
        QVERIFY(IsValidEMail(address));
        frmAdmin->txteMail->setText(address);
        // A one-letter first name makes the create stop at the name check, so the lookup is the
        // only request sent.
        frmAdmin->txtName->setText(QStringLiteral("N")); // stops before the user is created
        frmAdmin->txtSurname->setText(QStringLiteral("Newman"));
        frmAdmin->btnNewUser->click();
        const QList<TLoggedRequest> all = fx->Standin().requests();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().method, QStringLiteral("GET"));
        QCOMPARE(all.first().resource, QStringLiteral("admin/emailexists/") + address);
        QVERIFY(all.first().fields.isEmpty());
        QCOMPARE(frmAdmin->lblStatus->text(), QStringLiteral("First name too short"));
    }
};

// Qt Test runs the slots in the order they are declared, which the tests relying on earlier ones
// need; the moc include below is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
