#pragma once
// The program's windows for one window-test executable: a private settings
// file, every window created in start-up order, message boxes answered by the
// test, and the stand-in on a free loopback port.
#include "DialogAnswers.h"
#include "StandinProcess.h"
#include "WindowHooks.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TWidgetUiHooks;

class TAppFixture {
public:
    explicit TAppFixture(const TStandinProcess::Options &options = TStandinProcess::Options());
    ~TAppFixture();

    // Starts the stand-in and points the settings and the log-in page at it.
    bool StartStandin();
    TStandinProcess &Standin() { return *m_standin; }

    QString IniPath() const;
    // Message boxes seen since the last call, and the answers to give next (Yes/No...).
    QStringList TakeMessages();
    QStringList messages;
    QList<int> answers;
    // Called as each message box is answered (to look at the windows at that moment).
    std::function<void(const QString &)> onMessage;
    // Real message boxes from now on (true), for a test of the boxes themselves
    // under an X server, or answered by the test again (false).
    void ShowRealMessageBoxes(bool real);
    // File dialogs: answered from files.queue, never shown.
    TFileAnswers files;

    // Starts the stand-in and logs the demo adviser in through the server client, without the log-in page.
    bool StartAndSignIn();

    // Types the demo log-in (or the given one) into the log-in page and clicks "Log in".
    void LogIn(const QString &email = QString(), const QString &password = QString());
    // Starts the stand-in, logs the demo adviser in on the log-in page and waits
    // for the client list; the messages of the log-in are taken. False when any of it fails.
    bool StartAndLogIn();

    // The rows of a test of what the next adviser to log in finds, as the
    // stand-in's failure for the client list (column "clientList"): it loads, or it is refused.
    static void AddClientListRows();
    // Logs `email` in on the log-in page while the stand-in answers the client
    // list with `clientListFailure` (as it is when empty). Says what went wrong, or "".
    QString LogInWhileClientListFails(const QString &email, const QString &clientListFailure);

private:
    int answer(const QString &text, int buttons);

    QTemporaryDir m_dir;
    std::unique_ptr<TStandinProcess> m_standin;
    std::unique_ptr<TWidgetUiHooks> m_hooks;
    TModalWatchdog m_watchdog;
};

// Clicks the default (or the named) button of the modal dialog that opens next.
void ClickInNextModal(const QString &buttonText = QString(), int timeoutMs = kLongestWaitMs);
