#include "OoxmlCrypto.h"

#include "CompoundFile.h"
#include "DocumentErrors.h"
#include "Modules.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <map>
#include <memory>
#include <string>

namespace OoxmlCrypto {
namespace {

const char kDamaged[] = "The document file is damaged or is not an encrypted document.";
const char kWrongPassword[] = "The document password does not fit this file.";

[[noreturn]] void Damaged() { throw EDocumentError(QString::fromLatin1(kDamaged)); }

// ---- compound file -------------------------------------------------------------

void ReadStreams(const QByteArray &file, QByteArray &info, QByteArray &package)
{
    QString error;
    const auto read = ModuleEntry<CompoundFile::ReadFn>(CompoundFile::Module, CompoundFile::ReadEntry, &error);
    if (!read)
        throw EDocumentError(error);
    if (!read(file, info, package))
        Damaged();
}

QByteArray WriteStreams(const QByteArray &info, const QByteArray &package)
{
    QString error;
    const auto write = ModuleEntry<CompoundFile::WriteFn>(CompoundFile::Module, CompoundFile::WriteEntry, &error);
    if (!write)
        throw EDocumentError(error);
    QByteArray out;
    if (!write(info, package, out))
        throw EDocumentError(QStringLiteral("The encrypted document could not be written."));
    return out;
}

// ---- primitives ----------------------------------------------------------------

void PutU32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

QByteArray Digest(const EVP_MD *md, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr);
    return QByteArray(reinterpret_cast<char *>(out), int(len));
}

QByteArray Le32(quint32 v)
{
    QByteArray b;
    PutU32(b, v);
    return b;
}

const EVP_CIPHER *Aes(int keyBytes, bool cbc)
{
    switch (keyBytes) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: Damaged();
    }
}

// AES without padding; `data` is a whole number of blocks.
QByteArray AesRun(bool encrypt, bool cbc, const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    if (data.size() % 16)
        Damaged();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(data.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = cbc ? reinterpret_cast<const unsigned char *>(iv.constData()) : nullptr;
    if (EVP_CipherInit_ex(ctx.get(), Aes(int(key.size()), cbc), nullptr, k, v, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
        || EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &n1,
                            reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) != 1
        || EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + n1, &n2) != 1)
        Damaged();
    out.truncate(n1 + n2);
    return out;
}

QByteArray Random(int n)
{
    QByteArray b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        throw EDocumentError(QStringLiteral("No random numbers for the document key."));
    return b;
}

QByteArray Fit(QByteArray b, int size, char pad)
{
    if (b.size() > size)
        b.truncate(size);
    while (b.size() < size)
        b.append(pad);
    return b;
}

QByteArray PasswordBytes(const QString &password)
{
    return QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
}

QByteArray PadToBlock(QByteArray b)
{
    while (b.size() % 16)
        b.append('\0');
    return b;
}

// ---- agile ---------------------------------------------------------------------

const QByteArray kBlockVerifierInput = QByteArray::fromHex("fea7d2763b4b9e79");
const QByteArray kBlockVerifierHash = QByteArray::fromHex("d7aa0f6d3061344e");
const QByteArray kBlockKeyValue = QByteArray::fromHex("146e0be7abacd0d6");
const QByteArray kBlockHmacKey = QByteArray::fromHex("5fb2ad010cb9e1f6");
const QByteArray kBlockHmacValue = QByteArray::fromHex("a0677f02b22c8433");
const QString kNsEncryption = QStringLiteral("http://schemas.microsoft.com/office/2006/encryption");
const QString kNsPassword = QStringLiteral("http://schemas.microsoft.com/office/2006/keyEncryptor/password");

struct AgileParams {
    const EVP_MD *md = nullptr;
    int hashSize = 0;
    int keyBytes = 0;
    int blockSize = 16;
    QByteArray salt;
};

struct AgileInfo {
    AgileParams data;                 // keyData
    AgileParams pw;                   // the password key encryptor
    int spinCount = 0;
    QByteArray verifierInput, verifierHash, keyValue;
    QByteArray hmacKey, hmacValue;
};

const EVP_MD *HashByName(const QString &name)
{
    if (name == u"SHA512") return EVP_sha512();
    if (name == u"SHA384") return EVP_sha384();
    if (name == u"SHA256") return EVP_sha256();
    if (name == u"SHA1") return EVP_sha1();
    Damaged();
}

AgileParams ReadParams(const QXmlStreamAttributes &a)
{
    AgileParams p;
    if (a.value(QLatin1String("cipherAlgorithm")) != u"AES" || a.value(QLatin1String("cipherChaining")) != u"ChainingModeCBC")
        Damaged();
    p.md = HashByName(a.value(QLatin1String("hashAlgorithm")).toString());
    p.hashSize = EVP_MD_get_size(p.md);
    p.keyBytes = a.value(QLatin1String("keyBits")).toInt() / 8;
    p.blockSize = a.value(QLatin1String("blockSize")).toInt();
    p.salt = QByteArray::fromBase64(a.value(QLatin1String("saltValue")).toLatin1());
    if (p.blockSize != 16 || p.salt.isEmpty())
        Damaged();
    return p;
}

AgileInfo ParseAgile(const QByteArray &xml)
{
    AgileInfo info;
    bool haveData = false, haveKey = false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.namespaceUri() == kNsEncryption && r.name() == u"keyData") {
            info.data = ReadParams(a);
            haveData = true;
        } else if (r.namespaceUri() == kNsEncryption && r.name() == u"dataIntegrity") {
            info.hmacKey = QByteArray::fromBase64(a.value(QLatin1String("encryptedHmacKey")).toLatin1());
            info.hmacValue = QByteArray::fromBase64(a.value(QLatin1String("encryptedHmacValue")).toLatin1());
        } else if (r.namespaceUri() == kNsPassword && r.name() == u"encryptedKey") {
            info.pw = ReadParams(a);
            info.spinCount = a.value(QLatin1String("spinCount")).toInt();
            info.verifierInput = QByteArray::fromBase64(a.value(QLatin1String("encryptedVerifierHashInput")).toLatin1());
            info.verifierHash = QByteArray::fromBase64(a.value(QLatin1String("encryptedVerifierHashValue")).toLatin1());
            info.keyValue = QByteArray::fromBase64(a.value(QLatin1String("encryptedKeyValue")).toLatin1());
            haveKey = true;
        }
    }
    if (r.hasError() || !haveData || !haveKey || info.spinCount < 0 || info.spinCount > 10000000)
        Damaged();
    return info;
}

QByteArray AgileKey(const AgileParams &p, int spinCount, const QString &password, const QByteArray &blockKey)
{
    QByteArray h = Digest(p.md, p.salt + PasswordBytes(password));
    for (int i = 0; i < spinCount; ++i)
        h = Digest(p.md, Le32(quint32(i)) + h);
    return Fit(Digest(p.md, h + blockKey), p.keyBytes, '\x36');
}

QByteArray DataIv(const AgileParams &p, const QByteArray &blockKey)
{
    return Fit(Digest(p.md, p.salt + blockKey), p.blockSize, '\x36');
}

QByteArray Hmac(const EVP_MD *md, const QByteArray &key, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(md, key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), out, &len);
    return QByteArray(reinterpret_cast<char *>(out), int(len));
}

// Segments of 4096 bytes, each with its own IV from the data salt and its index.
QByteArray CryptSegments(bool encrypt, const AgileParams &p, const QByteArray &key, const QByteArray &data)
{
    constexpr qsizetype kSegment = 4096;
    QByteArray out;
    out.reserve(data.size() + 16);
    quint32 index = 0;
    for (qsizetype at = 0; at < data.size(); at += kSegment, ++index) {
        const QByteArray iv = Fit(Digest(p.md, p.salt + Le32(index)), p.blockSize, '\x36');
        out += AesRun(encrypt, true, key, iv, PadToBlock(data.mid(at, kSegment)));
    }
    return out;
}

QByteArray DecryptAgile(const QByteArray &xml, const QByteArray &package, const QString &password)
{
    const AgileInfo info = ParseAgile(xml);
    const auto &pw = info.pw;
    const QByteArray iv = Fit(pw.salt, pw.blockSize, '\x36');
    const QByteArray input = AesRun(false, true, AgileKey(pw, info.spinCount, password, kBlockVerifierInput), iv,
                                    info.verifierInput);
    const QByteArray hash = AesRun(false, true, AgileKey(pw, info.spinCount, password, kBlockVerifierHash), iv,
                                   info.verifierHash);
    const QByteArray expected = Digest(pw.md, input.left(pw.salt.size()));
    if (hash.size() < expected.size() || CRYPTO_memcmp(hash.constData(), expected.constData(), size_t(expected.size())))
        throw EPasswordError(QString::fromLatin1(kWrongPassword));
    const QByteArray key = AesRun(false, true, AgileKey(pw, info.spinCount, password, kBlockKeyValue), iv,
                                  info.keyValue).left(info.data.keyBytes);
    if (key.size() != info.data.keyBytes)
        Damaged();

    // The integrity check covers the whole stream, size field included.
    if (!info.hmacKey.isEmpty() && !info.hmacValue.isEmpty()) {
        const QByteArray hmacKey = AesRun(false, true, key, DataIv(info.data, kBlockHmacKey), info.hmacKey)
                                       .left(info.data.hashSize);
        const QByteArray stored = AesRun(false, true, key, DataIv(info.data, kBlockHmacValue), info.hmacValue)
                                      .left(info.data.hashSize);
        const QByteArray actual = Hmac(info.data.md, hmacKey, package);
        if (stored.size() != actual.size() || CRYPTO_memcmp(stored.constData(), actual.constData(), size_t(actual.size())))
            Damaged();
    }
    if (package.size() < 8)
        Damaged();
    const quint64 size = qFromLittleEndian<quint64>(package.constData());
    const QByteArray body = package.mid(8);
    if (size > quint64(body.size()) || body.size() % 16)
        Damaged();
    return CryptSegments(false, info.data, key, body).left(qsizetype(size));
}

// ---- standard ------------------------------------------------------------------

QByteArray DecryptStandard(const QByteArray &info, const QByteArray &package, const QString &password)
{
    // info: version (4), flags (4), header size (4), header, verifier.
    if (info.size() < 12)
        Damaged();
    const quint32 headerSize = qFromLittleEndian<quint32>(info.constData() + 8);
    if (headerSize < 32 || 12 + qsizetype(headerSize) + 4 + 16 + 16 + 4 + 32 > info.size())
        Damaged();
    const char *h = info.constData() + 12;
    const quint32 algId = qFromLittleEndian<quint32>(h + 8);
    const quint32 hashId = qFromLittleEndian<quint32>(h + 12);
    const quint32 keyBits = qFromLittleEndian<quint32>(h + 16);
    if ((algId != 0x660E && algId != 0x660F && algId != 0x6610) || (hashId != 0x8004 && hashId != 0))
        throw EDocumentError(QStringLiteral("The document uses an encryption this program cannot read."));
    const char *v = h + headerSize;
    const quint32 saltSize = qFromLittleEndian<quint32>(v);
    if (saltSize != 16)
        Damaged();
    const QByteArray salt(v + 4, 16);
    const QByteArray encVerifier(v + 20, 16);
    const quint32 verifierHashSize = qFromLittleEndian<quint32>(v + 36);
    const QByteArray encVerifierHash(v + 40, 32);

    QByteArray hash = Digest(EVP_sha1(), salt + PasswordBytes(password));
    for (quint32 i = 0; i < 50000; ++i)
        hash = Digest(EVP_sha1(), Le32(i) + hash);
    hash = Digest(EVP_sha1(), hash + Le32(0));
    QByteArray b1(64, '\x36'), b2(64, '\x5c');
    for (int i = 0; i < hash.size(); ++i) {
        b1[i] = char(b1[i] ^ hash[i]);
        b2[i] = char(b2[i] ^ hash[i]);
    }
    const QByteArray key = (Digest(EVP_sha1(), b1) + Digest(EVP_sha1(), b2)).left(int(keyBits / 8));

    const QByteArray verifier = AesRun(false, false, key, {}, encVerifier);
    const QByteArray verifierHash = AesRun(false, false, key, {}, encVerifierHash).left(int(verifierHashSize));
    const QByteArray expected = Digest(EVP_sha1(), verifier);
    if (verifierHash.size() != expected.size()
        || CRYPTO_memcmp(verifierHash.constData(), expected.constData(), size_t(expected.size())))
        throw EPasswordError(QString::fromLatin1(kWrongPassword));

    if (package.size() < 8)
        Damaged();
    const quint64 size = qFromLittleEndian<quint64>(package.constData());
    QByteArray body = package.mid(8);
    body.truncate(body.size() - body.size() % 16);
    if (size > quint64(body.size()))
        Damaged();
    return AesRun(false, false, key, {}, body).left(qsizetype(size));
}

QString Base64(const QByteArray &b) { return QString::fromLatin1(b.toBase64()); }

} // namespace

TContainer ReadContainer(const QByteArray &file)
{
    if (!IsCompoundFile(file))
        Damaged();
    TContainer c;
    ReadStreams(file, c.EncryptionInfo, c.EncryptedPackage);
    return c;
}

QByteArray WriteContainer(const TContainer &streams) { return WriteStreams(streams.EncryptionInfo, streams.EncryptedPackage); }

bool IsCompoundFile(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}

QByteArray Decrypt(const QByteArray &file, const QString &password)
{
    if (!IsCompoundFile(file))
        Damaged();
    QByteArray info, package;
    ReadStreams(file, info, package);
    if (info.size() < 8)
        Damaged();
    const quint16 major = qFromLittleEndian<quint16>(info.constData());
    const quint16 minor = qFromLittleEndian<quint16>(info.constData() + 2);
    if (major == 4 && minor == 4)
        return DecryptAgile(info.mid(8), package, password);
    if ((major == 3 || major == 4) && minor == 2)
        return DecryptStandard(info, package, password);
    throw EDocumentError(QStringLiteral("The document uses an encryption this program cannot read."));
}

QByteArray EncryptAgile(const QByteArray &package, const QString &password, int spinCount)
{
    AgileParams data{EVP_sha512(), 64, 32, 16, Random(16)};
    AgileParams pw{EVP_sha512(), 64, 32, 16, Random(16)};
    const QByteArray key = Random(32);

    QByteArray stream(8, '\0');
    qToLittleEndian(quint64(package.size()), stream.data());
    stream += CryptSegments(true, data, key, package);

    const QByteArray hmacKey = Random(64);
    const QByteArray encHmacKey = AesRun(true, true, key, DataIv(data, kBlockHmacKey), hmacKey);
    const QByteArray encHmacValue = AesRun(true, true, key, DataIv(data, kBlockHmacValue),
                                           Hmac(data.md, hmacKey, stream));

    const QByteArray iv = Fit(pw.salt, 16, '\x36');
    const QByteArray verifier = Random(16);
    const QByteArray encInput = AesRun(true, true, AgileKey(pw, spinCount, password, kBlockVerifierInput), iv, verifier);
    const QByteArray encHash = AesRun(true, true, AgileKey(pw, spinCount, password, kBlockVerifierHash), iv,
                                      Digest(pw.md, verifier));
    const QByteArray encKey = AesRun(true, true, AgileKey(pw, spinCount, password, kBlockKeyValue), iv, key);

    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(kNsEncryption);
    w.writeNamespace(kNsPassword, QStringLiteral("p"));
    w.writeStartElement(kNsEncryption, QStringLiteral("encryption"));
    auto params = [&](const AgileParams &p) {
        w.writeAttribute(QStringLiteral("saltSize"), QString::number(p.salt.size()));
        w.writeAttribute(QStringLiteral("blockSize"), QStringLiteral("16"));
        w.writeAttribute(QStringLiteral("keyBits"), QStringLiteral("256"));
        w.writeAttribute(QStringLiteral("hashSize"), QStringLiteral("64"));
        w.writeAttribute(QStringLiteral("cipherAlgorithm"), QStringLiteral("AES"));
        w.writeAttribute(QStringLiteral("cipherChaining"), QStringLiteral("ChainingModeCBC"));
        w.writeAttribute(QStringLiteral("hashAlgorithm"), QStringLiteral("SHA512"));
        w.writeAttribute(QStringLiteral("saltValue"), Base64(p.salt));
    };
    w.writeStartElement(kNsEncryption, QStringLiteral("keyData"));
    params(data);
    w.writeEndElement();
    w.writeStartElement(kNsEncryption, QStringLiteral("dataIntegrity"));
    w.writeAttribute(QStringLiteral("encryptedHmacKey"), Base64(encHmacKey));
    w.writeAttribute(QStringLiteral("encryptedHmacValue"), Base64(encHmacValue));
    w.writeEndElement();
    w.writeStartElement(kNsEncryption, QStringLiteral("keyEncryptors"));
    w.writeStartElement(kNsEncryption, QStringLiteral("keyEncryptor"));
    w.writeAttribute(QStringLiteral("uri"), kNsPassword);
    w.writeStartElement(kNsPassword, QStringLiteral("encryptedKey"));
    w.writeAttribute(QStringLiteral("spinCount"), QString::number(spinCount));
    params(pw);
    w.writeAttribute(QStringLiteral("encryptedVerifierHashInput"), Base64(encInput));
    w.writeAttribute(QStringLiteral("encryptedVerifierHashValue"), Base64(encHash));
    w.writeAttribute(QStringLiteral("encryptedKeyValue"), Base64(encKey));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();

    QByteArray info;
    info.append('\x04').append('\0').append('\x04').append('\0');
    PutU32(info, 0x40);
    info += xml;
    return WriteStreams(info, stream);
}

} // namespace OoxmlCrypto
