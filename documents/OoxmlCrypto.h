#pragma once
// Password-protected OpenXML files: a compound file holding EncryptionInfo and
// EncryptedPackage. We write agile encryption (SHA-512, AES-256-CBC, HMAC check)
// and read agile and standard (AES-ECB, SHA-1) encryption.
#include <QByteArray>
#include <QString>

namespace OoxmlCrypto {

// True when the bytes start like a compound file (an encrypted package).
bool IsCompoundFile(const QByteArray &bytes);

// The plain package (a zip) of an encrypted file. Throws EPasswordError when the
// password does not fit and EDocumentError when the file is damaged.
QByteArray Decrypt(const QByteArray &file, const QString &password);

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

} // namespace OoxmlCrypto
