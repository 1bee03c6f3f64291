#pragma once
// The signed-in user's record and the text routines of the server protocol:
// GUIDs, Base64, the MD5 request hash with every hash recipe, and the encrypted
// texts in which client names are stored on the server.
#include <QByteArray>
#include <QString>

#include <functional>

struct TProfile {
    QString firstname;
    QString surname;
    QString email;
    QString secret; // the server's per-user token; never shown
    QString role_name;
    QString role_desc;
    QString ClientName;
    QString user_id;
    int tblAdviserID = 0;
};

extern TProfile UserProfile;

// The 5-character key text shared with the server: the "ProductSuffix" setting
// of the deployment section, read once.
QString ProductSuffix();
void SetProductSuffix(const QString &suffix); // tests and tools

QString NewGUIDText();
QString MIME64Encode(const QString &text);
QString MIME64Decode(const QString &text);
// Base64 as the stored formats read it: characters outside the alphabet are
// skipped and the first "=" ends the data.
QByteArray Base64ToBytes(const QString &text);
QString MD5Hex(const QString &text); // of the text's ANSI bytes
QString EncryptText(const QString &text, const QString &passphrase);
QString DecryptText(const QString &stored, const QString &passphrase);

// Where EncryptText takes its 16-byte seed from. The default is OpenSSL's
// random generator; a test may fix it to get a known text. nullptr restores it.
using TSeedSource = std::function<QByteArray(int)>;
void SetSeedSource(TSeedSource source);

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
