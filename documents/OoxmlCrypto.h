#pragma once
// Password-protected OpenXML files: a compound file holding EncryptionInfo and
// EncryptedPackage. We write agile encryption (SHA-512, AES-256-CBC, HMAC check)
// and read agile and standard (AES-ECB, SHA-1) encryption.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>

namespace OoxmlCrypto {

// True when the bytes start like a compound file (an encrypted package).
bool IsCompoundFile(const QByteArray &bytes);

// The plain package (a zip) of an encrypted file. Throws EPasswordError when the
// password does not fit and EDocumentError when the file is damaged. A file may
// ask for 10,000,000 rounds of key derivation, seconds of work: `cancel`, when
// given, is watched as they run, and once set the result is empty.
QByteArray Decrypt(const QByteArray &file, const QString &password, const std::atomic_bool *cancel = nullptr);

// A compound file holding `package` under agile encryption.
// `spinCount` is the key-derivation work; Office and its peers use 100000.
QByteArray EncryptAgile(const QByteArray &package, const QString &password, int spinCount = 100000);

// The compound file's two streams, as they are stored.
struct TContainer {
    QByteArray EncryptionInfo;
    QByteArray EncryptedPackage;
};
TContainer ReadContainer(const QByteArray &file);
QByteArray WriteContainer(const TContainer &streams);

// Document protection by password (the attributes of the settings'
// documentProtection). We store the password's salted SHA-512 hash:
// H(salt + password as UTF-16LE), then `spinCount` rounds of H(hash + round number as 4 bytes LE).
QMap<QString, QString> PasswordProtection(const QString &password, int spinCount = 100000);

enum class TProtectionCheck { Fits, Wrong, CannotCheck, Cancelled };
// Whether `password` removes the protection. Reads our form (algorithmName,
// hashValue, saltValue, spinCount) and the older one other word processors
// write (cryptAlgorithmSid, hash, salt, cryptSpinCount), which hashes the
// password's legacy key; CannotCheck for a hash we do not know. A file may ask
// for up to 10,000,000 rounds, seconds of work: `cancel`, when given, is
// watched as they run, and once set the check ends as Cancelled.
TProtectionCheck CheckProtectionPassword(const QMap<QString, QString> &protection, const QString &password,
                                         const std::atomic_bool *cancel = nullptr);
bool CanCheckProtectionPassword(const QMap<QString, QString> &protection);

// Rounds of password hashing this process has run, on every thread: the work a
// check or a decryption did, which its tests weigh without a clock.
quint64 HashRoundsRun();

// The older word processors' 32-bit key of a password, as the 8 hex digits of
// its bytes low first ("Example": "7EEDCE64"): what their protection hashes.
QString LegacyPasswordKey(const QString &password);

} // namespace OoxmlCrypto
