/*
 * Turns the asynchronous keyring jobs of QtKeychain into blocking calls. Fetch, Store and Remove
 * each build a job for the one service name, and run() sets the job's key, starts it and waits in
 * a local event loop until the job signals finished, then maps the job's error onto TStatus. The
 * marker helpers only build and take apart the settings-file value (prefix plus key) and never
 * touch the keyring.
 */
#include "PasswordVault.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace PasswordVault {

namespace {

const QString kService = QStringLiteral("Tallyra");
const QString kMarkerPrefix = QStringLiteral("keyring:");

// Runs `job` to its end; a job may finish before the loop starts.
template <typename TJob>
TResult run(TJob &job, const QString &key)
{
    // The job is a local object of the caller, so it must not delete itself once finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    // A job that emits finished inside start() sets this first; without the check, exec() would
    // wait for a signal that has already come.
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    TResult r;
    switch (job.error()) {
    case QKeychain::NoError: r.status = TStatus::Ok; break;
    case QKeychain::EntryNotFound: r.status = TStatus::NotFound; break;
    default: r.status = TStatus::Unavailable; break;
    }
    // A successful result keeps an empty error text.
    if (!r.ok())
        r.error = job.errorString();
    return r;
}

} // namespace

QString KeyFor(const QString &email) { return QStringLiteral("login/") + email.trimmed().toLower(); }

QString MarkerFor(const QString &key) { return kMarkerPrefix + key; }

bool IsMarker(const QString &storedValue) { return storedValue.startsWith(kMarkerPrefix); }

// A value without the prefix gives an empty key.
QString KeyOf(const QString &marker) { return IsMarker(marker) ? marker.mid(kMarkerPrefix.size()) : QString(); }

TResult Fetch(const QString &key)
{
    QKeychain::ReadPasswordJob job(kService);
    TResult r = run(job, key);
    if (r.ok())
        r.password = job.textData();
    return r;
}

TResult Store(const QString &key, const QString &password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(password);
    return run(job, key);
}

TResult Remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(kService);
    TResult r = run(job, key);
    // The empty password and error make a missing entry count as a plain success.
    if (r.status == TStatus::NotFound)
        r = TResult{TStatus::Ok, QString(), QString()};
    return r;
}

} // namespace PasswordVault
