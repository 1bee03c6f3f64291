#include "AppFixture.h"

#include "AppSettings.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "CoreSession.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormWelcome.h"
#include "UiDialogs.h"
#include "UiStartup.h"
#include "ProtocolText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
QtMessageHandler g_previous = nullptr;
// The offscreen platform warns about every window it cannot size; that is noise.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only these two warnings are dropped; every other message goes on to the handler that was
    // installed before.
    if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("does not support raise")))
        return;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

TAppFixture::TAppFixture(const TStandinProcess::Options &options)
    : m_standin(std::make_unique<TStandinProcess>(options)), m_hooks(std::make_unique<TWidgetUiHooks>())
{
    g_previous = qInstallMessageHandler(quietHandler);
    // The settings file is set before the forms are created, so they read the fixture's ini rather
    // than a shared one.
    AppSettings::SetSettingsFileName(IniPath());
    SetProductSuffix(options.productSuffix);
    // The responder is set on the hooks before they are handed to the application, so any box
    // raised while the forms are created is answered by the script.
    ShowRealMessageBoxes(false);
    SetAppUi(m_hooks.get());
    CreateApplicationForms();
    frmMain->show();
    // The short wait lets the event loop handle the show events before a test touches the main
    // form.
    QTest::qWait(10);
}

// Forms are destroyed while the hooks are still installed, so boxes raised during teardown are
// still answered.
TAppFixture::~TAppFixture()
{
    DestroyApplicationForms();
    SetAppUi(nullptr);
    AppSettings::SetSettingsFileName(QString());
}

int TAppFixture::answer(const QString &text, int buttons)
{
    messages << text;
    if (onMessage)
        onMessage(text);
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With no queued answer, a box that offers No gets No, otherwise OK; for example, Yes|No with
    // an empty queue returns mbNo.
    return (buttons & mbNo) ? int(mbNo) : int(mbOK);
}

void TAppFixture::ShowRealMessageBoxes(bool real)
{
    if (real)
        m_hooks->SetResponder({});
    else
        m_hooks->SetResponder([this](const QString &text, TMsgDlgType, int buttons) { return answer(text, buttons); });
}

QString TAppFixture::IniPath() const { return m_dir.filePath(QStringLiteral("tallyra.ini")); }

bool TAppFixture::StartStandin()
{
    QString error;
    if (!m_standin->start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    m_standin->writeClientSettings(IniPath());
    dmAPI->ApplyDeploymentSettings();
    if (auto *server = frmWelcome->findChild<QLineEdit *>(QStringLiteral("txtServer")))
        server->setText(m_standin->server());
    if (auto *port = frmWelcome->findChild<QLineEdit *>(QStringLiteral("txtPort")))
        port->setText(QString::number(m_standin->port()));
    return true;
}

bool TAppFixture::StartAndSignIn()
{
    if (!StartStandin())
        return false;
    dmAPI->client1.BaseURL = m_standin->baseUrl();
    return SignInThroughApi(*dmAPI, *frmIO, m_standin->options().demoEmail, m_standin->options().demoPassword);
}

QStringList TAppFixture::TakeMessages()
{
    QStringList m = messages;
    messages.clear();
    return m;
}

void TAppFixture::LogIn(const QString &email, const QString &password)
{
    auto *e = frmWelcome->findChild<QLineEdit *>(QStringLiteral("txtEMAIL"));
    auto *p = frmWelcome->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    e->setText(email.isEmpty() ? m_standin->options().demoEmail : email);
    p->setText(password.isEmpty() ? m_standin->options().demoPassword : password);
    frmWelcome->findChild<QPushButton *>(QStringLiteral("btnLogin"))->click();
}

bool TAppFixture::StartAndLogIn()
{
    if (!StartStandin())
        return false;
    LogIn();
    // Log-in counts as done only once client summaries arrive; kLongestWaitMs / 1000 gives the
    // seconds in the warning.
    if (!QTest::qWaitFor([] { return !arClientSummaries.isEmpty(); }, kLongestWaitMs)) {
        qWarning("the demo adviser's client list did not come within %d s of the log-in", kLongestWaitMs / 1000);
        return false;
    }
    // Messages raised during log-in are discarded so each test starts with an empty list.
    TakeMessages();
    return true;
}

void TAppFixture::AddClientListRows()
{
    QTest::addColumn<QString>("clientList");
    QTest::newRow("the client list loads") << QString();
    QTest::newRow("the client list is refused") << QStringLiteral("500");
}

// Returns an empty string on success, otherwise a description of what went wrong; the failure is
// cleared after the log-in so later requests succeed.
QString TAppFixture::LogInWhileClientListFails(const QString &email, const QString &clientListFailure)
{
    const QString list = QStringLiteral("clients/getclientlist");
    if (!clientListFailure.isEmpty() && !m_standin->setFailure(list, clientListFailure))
        return QStringLiteral("the stand-in took no failure \"%1\" for %2").arg(clientListFailure, list);
    LogIn(email);
    if (!m_standin->setFailure(list, QString()))
        return QStringLiteral("the stand-in kept its failure for ") + list;
    if (UserProfile.email != email)
        return QStringLiteral("logged in as \"%1\", not as \"%2\"").arg(UserProfile.email, email);
    return QString();
}

// Call this before the code that opens the dialog: exec blocks, and the 20 ms timer keeps firing
// inside the dialog's own event loop.
void ClickInNextModal(const QString &buttonText, int timeoutMs)
{
    auto *timer = new QTimer;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w || deadline.hasExpired()) {
            timer->stop();
            if (!w)
                qWarning("waited %d ms for a modal dialog to click %s in; none came", timeoutMs,
                         qPrintable(buttonText.isEmpty() ? QStringLiteral("the default button")
                                                         : QLatin1Char('"') + buttonText + QLatin1Char('"')));
            if (w) {
                QAbstractButton *target = nullptr;
                // Empty text selects the visible default push button, otherwise a visible button
                // with exactly that text; if several match, the last one wins.
                for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                    if (b->isVisible() && (buttonText.isEmpty() ? qobject_cast<QPushButton *>(b) && qobject_cast<QPushButton *>(b)->isDefault()
                                                                 : b->text() == buttonText))
                        target = b;
                if (target)
                    target->click();
                else if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            }
            // deleteLater is used because the timer is still running its own timeout slot.
            timer->deleteLater();
        }
    });
    timer->start(20);
}
