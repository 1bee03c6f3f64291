/*
 * Runs a job on its own thread and waits in a local event loop that drops user input. If the job
 * is still running after a short delay, it shows a busy progress dialog with Cancel. Any exception
 * the job threw is rethrown here.
 */
#include "UiWorkAside.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

void RunAside(QWidget *parent, const TWorkNotice &notice, const std::function<void(const std::atomic_bool &cancel)> &work)
{
    constexpr int kNoticeAfterMs = 400;
    std::atomic_bool cancel{false};
    std::exception_ptr failure;
    // The thread captures these locals by reference, so the wait at the end must come before they
    // go out of scope.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(cancel);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop waiting;
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    worker->start();
    QTimer::singleShot(kNoticeAfterMs, &waiting, &QEventLoop::quit);
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    if (!worker->isFinished()) {
        // A range of 0 to 0 makes the dialog a busy indicator with no percentage.
        QProgressDialog dialog(notice.Text, QObject::tr("Cancel"), 0, 0, parent);
        dialog.setObjectName(notice.ObjectName);
        dialog.setWindowTitle(notice.Title);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, &QDialog::reject);
        QObject::connect(worker.get(), &QThread::finished, &dialog, &QDialog::accept);
        if (!worker->isFinished()) // else its end may have come before the connection
            dialog.exec();
        // Reaching here unfinished means the dialog was closed by Cancel, not by the thread's end.
        if (!worker->isFinished())
            cancel = true;
    }
    // The wait also ensures that failure is fully written before it is read.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}
