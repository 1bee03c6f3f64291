/*
 * Exceptions that escape an event handler, caught in notify() or in Guarded(), are shown in an
 * error box; the event then counts as not handled and the loop goes on. TerminateApplication
 * records its call in a file-level flag before it asks the event loop to quit.
 */
#include "UiApp.h"

#include "Errors.h"
#include "WindowHooks.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // No display name: Qt would append it to every window's caption.
    setApplicationName(QStringLiteral("Tallyra"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        AppUi().MessageDlg(QStringLiteral("An unexpected error occurred."), TMsgDlgType::mtError, mbOK);
    }
    // Reached only after a caught exception: the event is reported as not handled.
    return false;
}

void ShowException(const std::exception &e)
{
    AppUi().MessageDlg(ErrorText(e), TMsgDlgType::mtError, mbOK);
}

void Guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        AppUi().MessageDlg(QStringLiteral("An unexpected error occurred."), TMsgDlgType::mtError, mbOK);
    }
}

namespace {
// Set by TerminateApplication and never cleared in this file.
bool g_terminateCalled = false;
}

void TerminateApplication()
{
    g_terminateCalled = true;
    QCoreApplication::quit();
}

bool TerminateApplicationCalled() { return g_terminateCalled; }
