/*
 * Answers dialogs in window tests by polling on timers, never by blocking. TFileAnswers installs a
 * responder that records how each file dialog was set up and hands back the next queued path.
 * TModalAnswer checks every 20 ms for the awaited modal window and answers it once. TModalWatchdog
 * closes any modal window left up past its limit and fails the test.
 */
#include "DialogAnswers.h"

#include "UiDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QTest>

namespace {
qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("no window");
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), w->objectName());
}

// A QDialog is rejected, so its exec returns as if cancelled; any other window is just closed.
void closeModal(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else if (w)
        w->close();
}
} // namespace

TFileAnswers::TFileAnswers()
{
    SetFileDialogResponder([this](QFileDialog &dlg) {
        TFileDialogSeen s;
        s.ObjectName = dlg.objectName();
        s.Title = dlg.windowTitle();
        s.Directory = dlg.directory().absolutePath();
        s.Proposed = dlg.selectedFiles().value(0);
        s.DefaultSuffix = dlg.defaultSuffix();
        s.Filters = dlg.nameFilters();
        s.Save = dlg.acceptMode() == QFileDialog::AcceptSave;
        s.ConfirmOverwrite = !dlg.testOption(QFileDialog::DontConfirmOverwrite);
        seen << s;
        // An empty string from the responder cancels the dialog, just as an empty path given to
        // Next does.
        if (queue.isEmpty()) {
            ++unanswered;
            qWarning("A file dialog opened with no answer given: %s", qPrintable(s.Title));
            return QString();
        }
        return queue.takeFirst();
    });
}

TFileAnswers::~TFileAnswers() { SetFileDialogResponder(nullptr); }

TModalAnswer::TModalAnswer(QWidget *dialog, std::function<void(QWidget *)> answer, const QString &what, int timeoutMs)
    : m_dialog(dialog), m_any(dialog == nullptr), m_answer(std::move(answer)), m_what(what),
      m_deadline(now() + timeoutMs)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start(20);
}

TModalAnswer::~TModalAnswer() { m_timer.stop(); }

void TModalAnswer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && (m_any || modal == m_dialog.data())) {
        m_timer.stop();
        m_answered = true;
        m_answer(modal);
        return;
    }
    // Whatever modal window is up at the deadline is closed, even one that was not awaited, so
    // that the test's own exec call returns.
    if (now() > m_deadline) {
        m_timer.stop();
        m_gaveUp = true;
        closeModal(modal);
    }
}

QString TModalAnswer::Failure() const
{
    if (m_answered)
        return QString();
    return m_gaveUp ? QStringLiteral("%1 did not open in time").arg(m_what)
                    : QStringLiteral("%1 did not open").arg(m_what);
}

TModalWatchdog::TModalWatchdog(int limitMs) : m_limitMs(limitMs)
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        // Any change of modal window, to none included, restarts the clock. With ticks every 500
        // ms, a window is closed up to 500 ms after its limit.
        if (modal != m_seen.data()) {
            m_seen = modal;
            m_since = now();
            return;
        }
        if (modal && now() - m_since > m_limitMs) {
            const QString what = describe(modal);
            // Cleared so that the next tick restarts the clock instead of failing the test a
            // second time.
            m_seen = nullptr;
            closeModal(modal);
            QTest::qFail(qPrintable(QStringLiteral("nobody answered %1: it was closed").arg(what)), __FILE__, __LINE__);
        }
    });
    m_timer.start(500);
}
