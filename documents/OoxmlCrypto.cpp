/*
 * Reads and writes password-encrypted Office documents held in a compound file with two streams,
 * an encryption info stream and an encrypted package, and checks the password hashes of document
 * protection. Decrypt reads both streams through a compound-file module loaded at run time, picks
 * the agile or the standard scheme by the info stream's version, derives a key from the password
 * by iterated hashing, checks it against an encrypted verifier and only then decrypts the package.
 * EncryptAgile runs the agile steps forward with random salts and keys. Every path hashes through
 * IteratedHash, which a shared atomic flag can cancel and which adds its finished rounds to a
 * process-wide counter that HashRoundsRun reads. Bad input throws EDocumentError; a password that
 * does not fit throws EPasswordError.
 */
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

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace OoxmlCrypto {
namespace {

const char kDamaged[] = "The document file is damaged or is not an encrypted document.";
const char kWrongPassword[] = "The document password does not fit this file.";

// Never returns, so callers such as Aes and HashByName need no value after calling it.
[[noreturn]] void Damaged() { throw EDocumentError(QString::fromLatin1(kDamaged)); }

// ---- compound file -------------------------------------------------------------

void ReadStreams(const QByteArray &file, QByteArray &info, QByteArray &package)
{
    QString error;
    // The reader is looked up by entry name in the compound-file module; a null entry means the
    // module could not be had, and `error` says why.
    const auto read = ModuleEntry<CompoundFile::ReadFn>(CompoundFile::Module, CompoundFile::ReadEntry, &error);
    if (!read)
        throw EDocumentError(error);
    // A false return from the module means the bytes are not a readable container.
    if (!read(file, info, package))
        Damaged();
}

QByteArray WriteStreams(const QByteArray &info, const QByteArray &package)
{
    QString error;
    // Same lookup as in ReadStreams, for the module's writer.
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
    // One-shot digest; `len` receives the digest's size, for example 64 bytes for SHA-512.
    EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr);
    return QByteArray(reinterpret_cast<char *>(out), int(len));
}

QByteArray Le32(quint32 v)
{
    QByteArray b;
    PutU32(b, v);
    return b;
}

// Chooses the AES cipher by key length in bytes; any length other than 16, 24 or 32, such as one
// from an odd keyBits value, is treated as damage.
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
    // Padding is off, so the input must be whole 16-byte blocks; a stray length is reported as
    // damage before OpenSSL sees it.
    if (data.size() % 16)
        Damaged();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One block of spare room for the final call; with padding off n1 + n2 equals the input size,
    // and the truncate below drops the spare block.
    QByteArray out(data.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    // ECB takes no IV, so `iv` is ignored and null is passed.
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
    // Without random bytes no key or salt can be made, so this fails instead of going on.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        throw EDocumentError(QStringLiteral("No random numbers for the document key."));
    return b;
}

// Cuts or pads to `size`: a 64-byte SHA-512 digest fitted to 32 key bytes keeps its first 32; a
// 20-byte SHA-1 digest fitted to 32 gets twelve `pad` bytes appended.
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
    // Two bytes per UTF-16 code unit as they lie in memory, with no terminator: "ab" gives 4
    // bytes.
    return QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
}

QByteArray PadToBlock(QByteArray b)
{
    // Zero bytes up to the next multiple of 16: a full 4096-byte segment stays as it is, a 10-byte
    // tail becomes 16 bytes.
    while (b.size() % 16)
        b.append('\0');
    return b;
}

// Which way each round joins the hash so far and the round's number.
enum class TRound { HashThenNumber, NumberThenHash };

// Rounds done by IteratedHash in this process, summed across threads; a cancelled run adds only
// the rounds it finished.
std::atomic<quint64> roundsRun{0};

// H(salt + input), then `spinCount` rounds of H of the hash and the round's
// number as 4 bytes LE. Empty when `cancel` was set while the rounds ran: a
// file may ask for ten million.
QByteArray IteratedHash(const EVP_MD *md, const QByteArray &salt, const QByteArray &input, int spinCount, TRound order,
                        const std::atomic_bool *cancel = nullptr)
{
    // One context serves the first hash and every round after it.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char h[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The salt comes before the input in the first hash.
    const QByteArray first = salt + input;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1
        || EVP_DigestUpdate(ctx.get(), first.constData(), size_t(first.size())) != 1
        || EVP_DigestFinal_ex(ctx.get(), h, &len) != 1)
        throw EDocumentError(QStringLiteral("The password could not be hashed."));
    const bool numberFirst = order == TRound::NumberThenHash;
    for (int i = 0; i < spinCount; ++i) {
        // The flag is read only every 4096 rounds, so a cancel takes effect within 4096 rounds;
        // with spinCount 0 it is never read. A finished digest is never empty, so callers read an
        // empty result as cancelled.
        if (cancel && i % 4096 == 0 && cancel->load(std::memory_order_relaxed)) {
            roundsRun.fetch_add(quint64(i), std::memory_order_relaxed);
            return {};
        }
        unsigned char round[4];
        // Round 1 is hashed as the bytes 01 00 00 00.
        qToLittleEndian(quint32(i), round);
        // Started again on the digest it holds: naming the digest each round
        // looks its implementation up again, half the time of a round.
        if (EVP_DigestInit_ex2(ctx.get(), nullptr, nullptr) != 1
            || EVP_DigestUpdate(ctx.get(), numberFirst ? round : h, numberFirst ? 4 : len) != 1
            || EVP_DigestUpdate(ctx.get(), numberFirst ? h : round, numberFirst ? len : 4) != 1
            || EVP_DigestFinal_ex(ctx.get(), h, &len) != 1)
            throw EDocumentError(QStringLiteral("The password could not be hashed."));
    }
    // A negative spinCount runs no rounds and adds nothing to the counter.
    roundsRun.fetch_add(quint64(std::max(spinCount, 0)), std::memory_order_relaxed);
    return QByteArray(reinterpret_cast<char *>(h), int(len));
}

// ---- agile ---------------------------------------------------------------------

const QByteArray kBlockVerifierInput = QByteArray::fromHex("fea7d2763b4b9e79");
// Like kBlockVerifierInput these are fixed block keys: each is appended to the spun hash or to a
// salt, so one password or one data key gives distinct keys and IVs for the verifier input, the
// verifier hash, the key value and the two integrity values.
const QByteArray kBlockVerifierHash = QByteArray::fromHex("d7aa0f6d3061344e");
const QByteArray kBlockKeyValue = QByteArray::fromHex("146e0be7abacd0d6");
const QByteArray kBlockHmacKey = QByteArray::fromHex("5f2da7697cb39e93");
const QByteArray kBlockHmacValue = QByteArray::fromHex("a0677f02b22c8433");
// ParseAgile matches elements by these namespaces, and EncryptAgile writes them.
const QString kNsEncryption = QStringLiteral("http://schemas.microsoft.com/office/2006/encryption");
const QString kNsPassword = QStringLiteral("http://schemas.microsoft.com/office/2006/keyEncryptor/password");

// Parameters of one key use as the XML states them, except hashSize, which is taken from the
// digest itself; blockSize must be 16.
struct AgileParams {
    const EVP_MD *md = nullptr;
    int hashSize = 0;
    int keyBytes = 0;
    int blockSize = 16;
    QByteArray salt;
};

// The byte values are base64-decoded but still encrypted; spinCount belongs to the password
// encryptor.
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
    // Only AES in CBC mode is accepted for either key use.
    if (a.value(QLatin1String("cipherAlgorithm")) != u"AES" || a.value(QLatin1String("cipherChaining")) != u"ChainingModeCBC")
        Damaged();
    p.md = HashByName(a.value(QLatin1String("hashAlgorithm")).toString());
    p.hashSize = EVP_MD_get_size(p.md);
    // keyBits of 256 gives 32 bytes; a value that gives no AES key length fails later in Aes.
    p.keyBytes = a.value(QLatin1String("keyBits")).toInt() / 8;
    p.blockSize = a.value(QLatin1String("blockSize")).toInt();
    p.salt = QByteArray::fromBase64(a.value(QLatin1String("saltValue")).toLatin1());
    // A missing salt decodes as empty and is rejected here.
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
        // Only start elements matter, in any order; a later element of the same kind replaces what
        // an earlier one gave.
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.namespaceUri() == kNsEncryption && r.name() == u"keyData") {
            info.data = ReadParams(a);
            haveData = true;
        } else if (r.namespaceUri() == kNsEncryption && r.name() == u"dataIntegrity") {
            // dataIntegrity is optional: when either value is missing, DecryptAgile skips the HMAC
            // check.
            info.hmacKey = QByteArray::fromBase64(a.value(QLatin1String("encryptedHmacKey")).toLatin1());
            info.hmacValue = QByteArray::fromBase64(a.value(QLatin1String("encryptedHmacValue")).toLatin1());
        } else if (r.namespaceUri() == kNsPassword && r.name() == u"encryptedKey") {
            info.pw = ReadParams(a);
            // A missing spinCount reads as 0, which means no rounds.
            info.spinCount = a.value(QLatin1String("spinCount")).toInt();
            info.verifierInput = QByteArray::fromBase64(a.value(QLatin1String("encryptedVerifierHashInput")).toLatin1());
            info.verifierHash = QByteArray::fromBase64(a.value(QLatin1String("encryptedVerifierHashValue")).toLatin1());
            info.keyValue = QByteArray::fromBase64(a.value(QLatin1String("encryptedKeyValue")).toLatin1());
            haveKey = true;
        }
    }
    // The cap of ten million rounds bounds the hashing a file can ask for.
    if (r.hasError() || !haveData || !haveKey || info.spinCount < 0 || info.spinCount > 10000000)
        Damaged();
    return info;
}

// The password's hash after the rounds, which each of the three keys below starts from.
QByteArray AgileSpun(const AgileParams &p, int spinCount, const QString &password, const std::atomic_bool *cancel = nullptr)
{
    // In each round the round number is hashed before the hash so far.
    return IteratedHash(p.md, p.salt, PasswordBytes(password), spinCount, TRound::NumberThenHash, cancel);
}

QByteArray AgileKey(const AgileParams &p, const QByteArray &spun, const QByteArray &blockKey)
{
    // Digest of the spun hash and a block key, fitted to the key length: with SHA-512 and 256 bits
    // the 64-byte digest is cut to 32.
    return Fit(Digest(p.md, spun + blockKey), p.keyBytes, '\x36');
}

QByteArray DataIv(const AgileParams &p, const QByteArray &blockKey)
{
    // Built from the salt, not the password, so it also serves for values encrypted with the data
    // key.
    return Fit(Digest(p.md, p.salt + blockKey), p.blockSize, '\x36');
}

QByteArray Hmac(const EVP_MD *md, const QByteArray &key, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // One-shot HMAC; `len` receives the digest's size.
    HMAC(md, key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), out, &len);
    return QByteArray(reinterpret_cast<char *>(out), int(len));
}

// Segments of 4096 bytes, each with its own IV from the data salt and its index.
QByteArray CryptSegments(bool encrypt, const AgileParams &p, const QByteArray &key, const QByteArray &data)
{
    // For a 10005-byte package the segments are 4096, 4096 and 1813 bytes; the last is padded to
    // 1824, so 10016 bytes come out.
    constexpr qsizetype kSegment = 4096;
    QByteArray out;
    out.reserve(data.size() + 16);
    quint32 index = 0;
    for (qsizetype at = 0; at < data.size(); at += kSegment, ++index) {
        // The IV is the digest of the salt and the segment index as 4 bytes LE, fitted to the
        // block size.
        const QByteArray iv = Fit(Digest(p.md, p.salt + Le32(index)), p.blockSize, '\x36');
        // Each segment starts a fresh CBC run, so segments are independent of each other.
        out += AesRun(encrypt, true, key, iv, PadToBlock(data.mid(at, kSegment)));
    }
    return out;
}

QByteArray DecryptAgile(const QByteArray &xml, const QByteArray &package, const QString &password,
                        const std::atomic_bool *cancel)
{
    const AgileInfo info = ParseAgile(xml);
    const auto &pw = info.pw;
    const QByteArray spun = AgileSpun(pw, info.spinCount, password, cancel);
    // The rounds were cancelled; the empty result goes to the caller.
    if (spun.isEmpty())
        return {};
    // The salt fitted to 16 bytes is the IV for all three values of the password encryptor.
    const QByteArray iv = Fit(pw.salt, pw.blockSize, '\x36');
    const QByteArray input = AesRun(false, true, AgileKey(pw, spun, kBlockVerifierInput), iv, info.verifierInput);
    const QByteArray hash = AesRun(false, true, AgileKey(pw, spun, kBlockVerifierHash), iv, info.verifierHash);
    // The verifier input is cut to the salt's length, since decryption leaves its block padding;
    // its digest must match the start of the decrypted hash, which can be longer by padding.
    const QByteArray expected = Digest(pw.md, input.left(pw.salt.size()));
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    if (hash.size() < expected.size() || CRYPTO_memcmp(hash.constData(), expected.constData(), size_t(expected.size())))
        throw EPasswordError(QString::fromLatin1(kWrongPassword));
    const QByteArray key = AesRun(false, true, AgileKey(pw, spun, kBlockKeyValue), iv, info.keyValue)
                               .left(info.data.keyBytes);
    if (key.size() != info.data.keyBytes)
        Damaged();

    // The integrity check covers the whole stream, size field included.
    if (!info.hmacKey.isEmpty() && !info.hmacValue.isEmpty()) {
        // The HMAC key and value are decrypted with the data key, each with the IV from its own
        // block key, and cut to the data hash's size.
        const QByteArray hmacKey = AesRun(false, true, key, DataIv(info.data, kBlockHmacKey), info.hmacKey)
                                       .left(info.data.hashSize);
        const QByteArray stored = AesRun(false, true, key, DataIv(info.data, kBlockHmacValue), info.hmacValue)
                                      .left(info.data.hashSize);
        // The HMAC covers the whole package stream, the 8-byte size field included.
        const QByteArray actual = Hmac(info.data.md, hmacKey, package);
        if (stored.size() != actual.size() || CRYPTO_memcmp(stored.constData(), actual.constData(), size_t(actual.size())))
            Damaged();
    }
    if (package.size() < 8)
        Damaged();
    // The first 8 bytes give the plain package's size, little-endian.
    const quint64 size = qFromLittleEndian<quint64>(package.constData());
    const QByteArray body = package.mid(8);
    // The body after them must be whole blocks and not shorter than the stated size.
    if (size > quint64(body.size()) || body.size() % 16)
        Damaged();
    // Decryption leaves the segments' padding; cutting to the stated size drops it.
    return CryptSegments(false, info.data, key, body).left(qsizetype(size));
}

// ---- standard ------------------------------------------------------------------

QByteArray DecryptStandard(const QByteArray &info, const QByteArray &package, const QString &password,
                           const std::atomic_bool *cancel)
{
    // info: version (4), flags (4), header size (4), header, verifier.
    if (info.size() < 12)
        Damaged();
    // The check makes room for a header of at least 32 bytes and the verifier after it: salt size
    // 4, salt 16, verifier 16, hash size 4, encrypted hash 32.
    const quint32 headerSize = qFromLittleEndian<quint32>(info.constData() + 8);
    if (headerSize < 32 || 12 + qsizetype(headerSize) + 4 + 16 + 16 + 4 + 32 > info.size())
        Damaged();
    const char *h = info.constData() + 12;
    // The header's algorithm id, hash id and key bits lie at offsets 8, 12 and 16.
    const quint32 algId = qFromLittleEndian<quint32>(h + 8);
    const quint32 hashId = qFromLittleEndian<quint32>(h + 12);
    const quint32 keyBits = qFromLittleEndian<quint32>(h + 16);
    // Ids outside these are reported as unsupported, not as damage.
    if ((algId != 0x660E && algId != 0x660F && algId != 0x6610) || (hashId != 0x8004 && hashId != 0))
        throw EDocumentError(QStringLiteral("The document uses an encryption this program cannot read."));
    // The verifier follows the header directly.
    const char *v = h + headerSize;
    const quint32 saltSize = qFromLittleEndian<quint32>(v);
    if (saltSize != 16)
        Damaged();
    const QByteArray salt(v + 4, 16);
    const QByteArray encVerifier(v + 20, 16);
    const quint32 verifierHashSize = qFromLittleEndian<quint32>(v + 36);
    // The encrypted verifier hash is always read as 32 bytes, two blocks.
    const QByteArray encVerifierHash(v + 40, 32);

    // This scheme always uses SHA-1 and 50000 rounds, whatever the header says.
    QByteArray hash = IteratedHash(EVP_sha1(), salt, PasswordBytes(password), 50000, TRound::NumberThenHash, cancel);
    if (hash.isEmpty())
        return {};
    // The final hash adds block number 0 as 4 bytes LE.
    hash = Digest(EVP_sha1(), hash + Le32(0));
    // The 20-byte hash is XORed into the start of two 64-byte buffers of 0x36 and 0x5c bytes; the
    // two SHA-1 digests give 40 bytes, cut to keyBits / 8, for example 16 bytes for 128 bits.
    QByteArray b1(64, '\x36'), b2(64, '\x5c');
    for (int i = 0; i < hash.size(); ++i) {
        b1[i] = char(b1[i] ^ hash[i]);
        b2[i] = char(b2[i] ^ hash[i]);
    }
    const QByteArray key = (Digest(EVP_sha1(), b1) + Digest(EVP_sha1(), b2)).left(int(keyBits / 8));

    // Standard encryption uses ECB, so no IV is passed.
    const QByteArray verifier = AesRun(false, false, key, {}, encVerifier);
    // Cut to the stated hash size; SHA-1 gives 20 bytes, so any other size fails the comparison
    // below.
    const QByteArray verifierHash = AesRun(false, false, key, {}, encVerifierHash).left(int(verifierHashSize));
    const QByteArray expected = Digest(EVP_sha1(), verifier);
    if (verifierHash.size() != expected.size()
        || CRYPTO_memcmp(verifierHash.constData(), expected.constData(), size_t(expected.size())))
        throw EPasswordError(QString::fromLatin1(kWrongPassword));

    if (package.size() < 8)
        Damaged();
    const quint64 size = qFromLittleEndian<quint64>(package.constData());
    QByteArray body = package.mid(8);
    // A trailing partial block is dropped here, whereas the agile path treats it as damage.
    body.truncate(body.size() - body.size() % 16);
    if (size > quint64(body.size()))
        Damaged();
    // The whole body is decrypted in one ECB run and cut to the stated size.
    return AesRun(false, false, key, {}, body).left(qsizetype(size));
}

QString Base64(const QByteArray &b) { return QString::fromLatin1(b.toBase64()); }

// ---- document protection ---------------------------------------------------------

// Null for a hash this program does not compute.
const EVP_MD *ProtectionHash(const QString &name)
{
    // Names match after upper-casing, trimming and removing hyphens, so " sha512 " and "SHA-512"
    // both match.
    static const std::pair<const char *, const EVP_MD *(*)()> known[] = {
        {"SHA-512", EVP_sha512}, {"SHA-384", EVP_sha384}, {"SHA-256", EVP_sha256}, {"SHA-1", EVP_sha1}, {"MD5", EVP_md5}};
    QString plain = name.trimmed().toUpper();
    plain.remove(QLatin1Char('-'));
    for (const auto &[n, md] : known)
        if (QString::fromLatin1(n).remove(QLatin1Char('-')) == plain)
            return md();
    return nullptr;
}

// The older form names its hash by number.
const EVP_MD *ProtectionHashOfSid(const QString &sid)
{
    // A sid that is not a number reads as 0 and gives null, like any other number not listed.
    switch (sid.isEmpty() ? 4 : sid.toInt()) { // SHA-1 when it says none
    case 3: return EVP_md5();
    case 4: return EVP_sha1();
    case 12: return EVP_sha256();
    case 13: return EVP_sha384();
    case 14: return EVP_sha512();
    default: return nullptr;
    }
}

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    // Length first, then a comparison whose time does not depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString LegacyPasswordKey(const QString &password)
{
    // The key's high word starts from a value per length and takes, for each bit
    // of each character, a word of a table whose rows are shift registers (x * 2,
    // with 0x1021 fed back on overflow) seeded by `rowSeeds`.
    static const quint16 initial[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                        0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
    static const quint16 rowSeeds[15] = {0xAEFC, 0x7B61, 0x4563, 0x0375, 0xD849, 0x6F45, 0xEB23, 0x47D3,
                                         0xB861, 0x45A0, 0xAA51, 0x76B4, 0x3730, 0x3331, 0x1021};
    // One byte per character: its low byte, or its high byte when the low one is 0.
    QByteArray bytes; // a character's low byte, or its high byte when the low one is 0
    for (const QChar ch : password.left(15))
        bytes.append(char(ch.unicode() & 0xFF ? ch.unicode() & 0xFF : ch.unicode() >> 8));
    const int n = int(bytes.size());
    quint32 key = 0;
    if (n > 0) {
        // The start value depends on the length: one character uses initial[0], fifteen use
        // initial[14].
        quint16 high = initial[n - 1];
        for (int i = 0; i < n; ++i) {
            // The last n seeds are used: for n = 3 the characters take rowSeeds[12], [13] and
            // [14].
            quint32 word = rowSeeds[15 - n + i];
            // Only the low 7 bits of each byte count.
            for (int bit = 0; bit < 7; ++bit) {
                if (quint8(bytes[i]) & (1 << bit))
                    high ^= quint16(word);
                // The table word moves one step for each bit, whether the bit is set or not.
                word <<= 1;
                if (word & 0x10000)
                    word = (word & 0xFFFF) ^ 0x1021;
            }
        }
        // A 15-bit rotation left: bit 14 comes round to bit 0, and bit 15 is always cleared.
        const auto rotate = [](quint16 v) { return quint16(((v >> 14) & 1) | ((v << 1) & 0x7FFF)); };
        quint16 low = 0;
        // The low word takes the bytes from last to first.
        for (int i = n - 1; i >= 0; --i)
            low = rotate(low) ^ quint8(bytes[i]);
        low = rotate(low) ^ quint16(n) ^ 0xCE4B;
        key = (quint32(high) << 16) | low;
    }
    char raw[4];
    qToLittleEndian(key, raw);
    // The key's bytes in little-endian order as upper-case hex: key 0x12345678 becomes "78563412".
    return QString::fromLatin1(QByteArray(raw, 4).toHex().toUpper());
}

// A fresh random salt each call, so two calls with the same password give different hash values;
// rounds join the hash before the round number.
QMap<QString, QString> PasswordProtection(const QString &password, int spinCount)
{
    const QByteArray salt = Random(16);
    return {{QStringLiteral("edit"), QStringLiteral("readOnly")},
            {QStringLiteral("enforcement"), QStringLiteral("1")},
            {QStringLiteral("algorithmName"), QStringLiteral("SHA-512")},
            {QStringLiteral("hashValue"), Base64(IteratedHash(EVP_sha512(), salt, PasswordBytes(password), spinCount, TRound::HashThenNumber))},
            {QStringLiteral("saltValue"), Base64(salt)},
            {QStringLiteral("spinCount"), QString::number(spinCount)}};
}

namespace {

// What a protection's attributes say to hash; `md` is null when we cannot.
struct TStoredHash {
    // Null when the hash cannot be checked.
    const EVP_MD *md = nullptr;
    QByteArray hash, salt;
    int spinCount = 0;
};

TStoredHash StoredHash(const QMap<QString, QString> &protection)
{
    // The form with hashValue uses these names; the older one uses hash, salt, cryptSpinCount and
    // cryptAlgorithmSid.
    const bool named = protection.contains(QStringLiteral("hashValue"));
    TStoredHash h;
    const auto value = [&](const char *ours, const char *older) {
        return protection.value(QLatin1String(named ? ours : older));
    };
    h.hash = QByteArray::fromBase64(value("hashValue", "hash").toLatin1());
    h.salt = QByteArray::fromBase64(value("saltValue", "salt").toLatin1());
    bool ok = true;
    const QString spin = value("spinCount", "cryptSpinCount");
    // A missing spin count means no rounds; a non-numeric one clears `ok` and so makes the hash
    // uncheckable.
    h.spinCount = spin.isEmpty() ? 0 : spin.toInt(&ok);
    const EVP_MD *md = named ? ProtectionHash(protection.value(QStringLiteral("algorithmName")))
                             : ProtectionHashOfSid(protection.value(QStringLiteral("cryptAlgorithmSid")));
    // The digest is kept only if everything fits, including a stored hash of the digest's size,
    // for example 64 bytes for SHA-512.
    if (md && ok && h.spinCount >= 0 && h.spinCount <= 10'000'000 && h.hash.size() == EVP_MD_get_size(md))
        h.md = md;
    return h;
}

} // namespace

bool CanCheckProtectionPassword(const QMap<QString, QString> &protection) { return StoredHash(protection).md != nullptr; }

// Readable from any thread while hashing runs, for example to show progress.
quint64 HashRoundsRun() { return roundsRun.load(std::memory_order_relaxed); }

TProtectionCheck CheckProtectionPassword(const QMap<QString, QString> &protection, const QString &password,
                                         const std::atomic_bool *cancel)
{
    const TStoredHash stored = StoredHash(protection);
    if (!stored.md)
        return TProtectionCheck::CannotCheck;
    // Either form may hash the password itself or its legacy key, depending on
    // who wrote it. Both are hashed to the end, side by side: a wrong password
    // costs what a right one does, and the check one chain of rounds.
    const auto hash = [&](const QString &input) {
        return IteratedHash(stored.md, stored.salt, PasswordBytes(input), stored.spinCount, TRound::HashThenNumber, cancel);
    };
    QByteArray ofKey;
    std::exception_ptr failure;
    // The legacy key is hashed on a second thread; its exception is caught there and rethrown
    // after the join, so the thread is always joined before this function leaves.
    std::thread beside([&] {
        try {
            ofKey = hash(LegacyPasswordKey(password));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QByteArray ofPassword;
    try {
        ofPassword = hash(password);
    } catch (...) {
        // A std::thread destroyed while still joinable ends the program, so the join comes before
        // the rethrow.
        beside.join();
        throw;
    }
    beside.join();
    if (failure)
        std::rethrow_exception(failure);
    // Both chains watch the same flag, so either being empty means the check was cancelled.
    if (ofPassword.isEmpty() || ofKey.isEmpty())
        return TProtectionCheck::Cancelled;
    const bool passwordFits = SameBytes(ofPassword, stored.hash);
    const bool keyFits = SameBytes(ofKey, stored.hash);
    return passwordFits || keyFits ? TProtectionCheck::Fits : TProtectionCheck::Wrong;
}

TContainer ReadContainer(const QByteArray &file)
{
    // Anything without the signature is treated as not an encrypted document.
    if (!IsCompoundFile(file))
        Damaged();
    TContainer c;
    ReadStreams(file, c.EncryptionInfo, c.EncryptedPackage);
    return c;
}

QByteArray WriteContainer(const TContainer &streams) { return WriteStreams(streams.EncryptionInfo, streams.EncryptedPackage); }

bool IsCompoundFile(const QByteArray &bytes)
{
    // True when the bytes start with a fixed eight-byte signature.
    return bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"));
}

QByteArray Decrypt(const QByteArray &file, const QString &password, const std::atomic_bool *cancel)
{
    if (!IsCompoundFile(file))
        Damaged();
    QByteArray info, package;
    ReadStreams(file, info, package);
    // The info stream starts with two 16-bit version numbers and a 4-byte field after them.
    if (info.size() < 8)
        Damaged();
    const quint16 major = qFromLittleEndian<quint16>(info.constData());
    const quint16 minor = qFromLittleEndian<quint16>(info.constData() + 2);
    // Version 4.4 is agile, whose XML starts after those 8 bytes; 3.2 and 4.2 are standard, which
    // reads the whole stream itself.
    if (major == 4 && minor == 4)
        return DecryptAgile(info.mid(8), package, password, cancel);
    if ((major == 3 || major == 4) && minor == 2)
        return DecryptStandard(info, package, password, cancel);
    throw EDocumentError(QStringLiteral("The document uses an encryption this program cannot read."));
}

QByteArray EncryptAgile(const QByteArray &package, const QString &password, int spinCount)
{
    // Data key and password encryptor both use SHA-512, 64-byte hashes, 32-byte keys and 16-byte
    // blocks, each with its own random salt; the attributes written below assume these values.
    AgileParams data{EVP_sha512(), 64, 32, 16, Random(16)};
    AgileParams pw{EVP_sha512(), 64, 32, 16, Random(16)};
    const QByteArray key = Random(32);

    // 8-byte little-endian size, then the segments; the HMAC below covers this whole stream, as
    // DecryptAgile expects.
    QByteArray stream(8, '\0');
    qToLittleEndian(quint64(package.size()), stream.data());
    stream += CryptSegments(true, data, key, package);

    // A 64-byte HMAC key and a 64-byte HMAC-SHA-512 are whole blocks, as AesRun needs.
    const QByteArray hmacKey = Random(64);
    const QByteArray encHmacKey = AesRun(true, true, key, DataIv(data, kBlockHmacKey), hmacKey);
    const QByteArray encHmacValue = AesRun(true, true, key, DataIv(data, kBlockHmacValue),
                                           Hmac(data.md, hmacKey, stream));

    // The salt is 16 bytes, so Fit leaves it as it is.
    const QByteArray iv = Fit(pw.salt, 16, '\x36');
    // 16 random bytes; their SHA-512 digest is 64 bytes and the key 32, all whole blocks.
    const QByteArray verifier = Random(16);
    // No cancel flag here, and spinCount is used as given.
    const QByteArray spun = AgileSpun(pw, spinCount, password);
    const QByteArray encInput = AesRun(true, true, AgileKey(pw, spun, kBlockVerifierInput), iv, verifier);
    const QByteArray encHash = AesRun(true, true, AgileKey(pw, spun, kBlockVerifierHash), iv, Digest(pw.md, verifier));
    const QByteArray encKey = AesRun(true, true, AgileKey(pw, spun, kBlockKeyValue), iv, key);

    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(kNsEncryption);
    w.writeNamespace(kNsPassword, QStringLiteral("p"));
    w.writeStartElement(kNsEncryption, QStringLiteral("encryption"));
    // Only saltValue and saltSize come from `p`; the rest is fixed to the SHA-512, 256-bit setup
    // above.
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
    // keyData, dataIntegrity and keyEncryptors are written in this order.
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
    // Version 4.4 as two 16-bit little-endian words, then 0x40 in the 4-byte field; Decrypt reads
    // the version and skips these 8 bytes before the XML.
    info.append('\x04').append('\0').append('\x04').append('\0');
    PutU32(info, 0x40);
    info += xml;
    return WriteStreams(info, stream);
}

} // namespace OoxmlCrypto
