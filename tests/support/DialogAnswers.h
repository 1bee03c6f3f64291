#pragma once
// Answers the program's dialogs in window tests without racing them: file
// dialogs from a queue given in advance, other modal dialogs once they are up,
// each wait bounded so that a test cannot hang on a dialog.
#include "TestRuns.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QFileDialog;

// A file dialog as the program set it up when it asked.
struct TFileDialogSeen {
    QString ObjectName, Title, Directory, Proposed, DefaultSuffix;
    QStringList Filters;
    bool Save = false;
    bool ConfirmOverwrite = true;
};

// While it lives, the program's file dialogs are answered from `queue` without
// being shown; with the queue empty a dialog is cancelled (and `unanswered` counts it).
class TFileAnswers {
public:
    TFileAnswers();
    ~TFileAnswers();
    TFileAnswers(const TFileAnswers &) = delete;
    TFileAnswers &operator=(const TFileAnswers &) = delete;

    // The next dialog chooses `path`; an empty path cancels it.
    void Next(const QString &path) { queue << path; }
    TFileDialogSeen Last() const { return seen.isEmpty() ? TFileDialogSeen() : seen.last(); }

    QStringList queue;
    QList<TFileDialogSeen> seen;
    int unanswered = 0;
};

// Calls `answer` once `dialog` (any modal window when null) is the active
// modal window. When it has not come within `timeoutMs`, Answered() stays false,
// Failure() names what was awaited, and whatever modal window is up is closed
// so that the test goes on.
class TModalAnswer {
public:
    TModalAnswer(QWidget *dialog, std::function<void(QWidget *)> answer, const QString &what,
                 int timeoutMs = kLongestWaitMs);
    ~TModalAnswer();
    TModalAnswer(const TModalAnswer &) = delete;
    TModalAnswer &operator=(const TModalAnswer &) = delete;

    bool Answered() const { return m_answered; }
    QString Failure() const;

private:
    void poll();

    QPointer<QWidget> m_dialog;
    bool m_any;
    std::function<void(QWidget *)> m_answer;
    QString m_what;
    QTimer m_timer;
    qint64 m_deadline;
    bool m_answered = false;
    bool m_gaveUp = false;
};

// Closes a modal window that has stayed up for `limitMs` (a dialog nobody
// answers), saying which, so that the test fails instead of hanging.
class TModalWatchdog {
public:
    explicit TModalWatchdog(int limitMs = 2 * kLongestWaitMs);

private:
    QTimer m_timer;
    QPointer<QWidget> m_seen;
    qint64 m_since = 0;
    int m_limitMs;
};
