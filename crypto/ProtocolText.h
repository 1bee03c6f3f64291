#pragma once
// The text routines of the server protocol: GUIDs, Base64, the MD5 request
// hash with every hash recipe, and client names as the server stores them.
#include "TextCipher.h"
#include "UserProfile.h"

#include <QByteArray>
#include <QString>

QString NewGUIDText();
QString MIME64Encode(const QString &text);
QString MIME64Decode(const QString &text);
// Base64 as the stored formats read it: characters outside the alphabet are
// skipped and the first "=" ends the data.
QByteArray Base64ToBytes(const QString &text);
QString MD5Hex(const QString &text); // of the text's ANSI bytes
// The name of a client as stored on the server, and back.
QString EncryptName(const QString &name, const QString &clientID);
QString DecryptName(const QString &stored, const QString &clientID);

// The request-hash recipes: MD5Hex of the texts joined without separators.
namespace RequestHash {
QString Login(const QString &typedEmail, const QString &typedPassword);
QString PasswordReset(const QString &typedEmail);
QString PasswordChange(const QString &typedEmail, const QString &typedPassword);
QString AddUser(const QString &typedEmailAsTyped, const QString &typedPassword);
QString ClientList(const QString &userId, const QString &secret);
// read, update, delete, create (with the user's secret as token) and the five projection requests
QString Client(const QString &adviserID, const QString &clientID, const QString &token);
QString Demography(const QString &email, const QString &dobIso, const QString &genderCode,
                   const QString &healthCode, const QString &secret);
} // namespace RequestHash
