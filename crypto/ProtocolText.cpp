// GUIDs, Base64, MD5 request hashes and stored client names.
#include "ProtocolText.h"

#include "Ansi1252.h"

#include <QUuid>

#include <openssl/evp.h>

QString NewGUIDText()
{
    // The GUID in braces, upper-cased.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString MIME64Encode(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // The Base64 is taken of the ANSI bytes of the text, as produced by ToAnsi; MIME64Decode reads
    // them back with FromAnsi.
    return QString::fromLatin1(ToAnsi(text).toBase64());
}

QByteArray Base64ToBytes(const QString &text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // Everything after the first "=" is ignored: "ab c=d" keeps "abc".
        if (c == u'=')
            break;
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
            || c == u'/')
            clean.append(char(c));
    }
    // A lone trailing character holds fewer than 8 bits: it is no byte.
    if (clean.size() % 4 == 1)
        clean.chop(1);
    return QByteArray::fromBase64(clean);
}

QString MIME64Decode(const QString &text)
{
    return FromAnsi(Base64ToBytes(text));
}

QString MD5Hex(const QString &text)
{
    const QByteArray bytes = ToAnsi(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // For MD5 the length comes back as 16, giving 32 hex digits.
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &len, EVP_md5(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(len)).toHex());
}

QString EncryptName(const QString &name, const QString &clientID)
{
    if (name.isEmpty())
        return QString();
    // The name is Base64-encoded first and then encrypted under the client ID joined with
    // ProductSuffix(); an empty name stays empty instead of being encrypted.
    return EncryptText(MIME64Encode(name), clientID + ProductSuffix());
}

QString DecryptName(const QString &stored, const QString &clientID)
{
    // The reverse of EncryptName. A failed decryption gives an empty text, which decodes to an
    // empty name.
    return MIME64Decode(DecryptText(stored, clientID + ProductSuffix()));
}

namespace RequestHash {

QString Login(const QString &typedEmail, const QString &typedPassword)
{
    // The email is lower-cased before hashing, so the case the user typed it in does not change
    // the hash.
    return MD5Hex(typedEmail.toLower() + typedPassword + ProductSuffix());
}

QString PasswordReset(const QString &typedEmail) { return MD5Hex(typedEmail.toLower() + ProductSuffix()); }

QString PasswordChange(const QString &typedEmail, const QString &typedPassword)
{
    return MD5Hex(typedEmail.toLower() + typedPassword + ProductSuffix());
}

QString AddUser(const QString &typedEmailAsTyped, const QString &typedPassword)
{
    // Unlike Login, the email is hashed exactly as typed, without lower-casing.
    return MD5Hex(typedEmailAsTyped + typedPassword + ProductSuffix());
}

QString ClientList(const QString &userId, const QString &secret) { return MD5Hex(userId + secret); }

QString Client(const QString &adviserID, const QString &clientID, const QString &token)
{
    return MD5Hex(adviserID + clientID + token);
}

QString Demography(const QString &email, const QString &dobIso, const QString &genderCode,
                   const QString &healthCode, const QString &secret)
{
    // The literal "0" between the health code and the secret is part of the recipe.
    return MD5Hex(email + dobIso + genderCode + healthCode + QStringLiteral("0") + secret);
}

} // namespace RequestHash
