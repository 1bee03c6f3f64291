#pragma once
// The remembered password lives in the user's keyring (the Secret Service),
// never in the settings file: the file holds only a marker that names the
// keyring entry. Every call waits for the keyring's answer in a local event
// loop that takes no user input. There is no fallback to a plain file: where
// no keyring answers, nothing is stored.
#include <QString>

namespace PasswordVault {

enum class TStatus {
    Ok,
    NotFound,    // the keyring answered, but holds no such entry
    Unavailable, // no keyring answered (no D-Bus session, no Secret Service, locked, refused)
};

struct TResult {
    TStatus status = TStatus::Unavailable;
    QString password; // Fetch only
    QString error;    // the keyring's reason when not Ok
    bool ok() const { return status == TStatus::Ok; }
};

// The keyring entry of the remembered log-in of `email` (any case).
QString KeyFor(const QString &email);
// The settings-file value that points at the entry `key`, and back.
QString MarkerFor(const QString &key);
bool IsMarker(const QString &storedValue);
QString KeyOf(const QString &marker);

TResult Fetch(const QString &key);
TResult Store(const QString &key, const QString &password);
// Removing an entry that is not there is Ok.
TResult Remove(const QString &key);

} // namespace PasswordVault
