#pragma once
// The encrypted texts in which the server stores client names: Base64 of a
// random seed, the cipher bytes and a check value.
#include <QByteArray>
#include <QString>

#include <functional>

QString EncryptText(const QString &text, const QString &passphrase);
QString DecryptText(const QString &stored, const QString &passphrase);

// Where EncryptText takes its 16-byte seed from. The default is OpenSSL's
// random generator; a test may fix it to get a known text. nullptr restores it.
using TSeedSource = std::function<QByteArray(int)>;
void SetSeedSource(TSeedSource source);
