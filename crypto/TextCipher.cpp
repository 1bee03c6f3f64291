// The encrypted texts stored on the server. Their layout is fixed by the data
// already there: Base64 of seed (16 bytes) + cipher bytes + check value (16).
// The key comes from the passphrase and the seed through Whirlpool-0; AES-256
// runs whole blocks chained on the previous cipher block, a tail shorter than
// a block in 8-bit cipher feedback, and the check value is E(last feedback).
// The check value covers the seed and the last 16 cipher bytes (all of a shorter
// text) only: damage further back goes unnoticed. The layout cannot change.
#include "TextCipher.h"
#include "ProtocolText.h"
#include "Whirlpool0.h"

#include <QMutex>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr int kSeedSize = 16;
constexpr int kKeySize = 32;
constexpr int kBlockSize = 16;
constexpr int kMacSize = kBlockSize;

using TKey = std::array<uint8_t, kKeySize>;
using TBlock = std::array<uint8_t, kBlockSize>;

QMutex g_seedMutex;
TSeedSource g_seedSource;

QByteArray newSeed()
{
    TSeedSource source;
    {
        QMutexLocker lock(&g_seedMutex);
        source = g_seedSource;
    }
    if (source)
        return source(kSeedSize);
    QByteArray seed(kSeedSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(seed.data()), kSeedSize) != 1)
        return QByteArray();
    return seed;
}

QByteArray utf16LE(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

void addBig32(TWhirlpool0 &h, quint32 value)
{
    uchar be[4];
    qToBigEndian(value, be);
    h.Add(be, sizeof be);
}

// Key byte i is the XOR of all 64 bytes of Whirlpool-0 over
// i, the key bytes so far, 1, seed length, seed, passphrase length, passphrase
// (every number 4 bytes big-endian; the passphrase as UTF-16LE).
TKey deriveKey(const QByteArray &seed, const QString &passphrase)
{
    const QByteArray pass = utf16LE(passphrase);
    TKey key{};
    for (int i = 0; i < kKeySize; ++i) {
        TWhirlpool0 h;
        addBig32(h, quint32(i));
        h.Add(key.data(), size_t(i));
        addBig32(h, 1);
        addBig32(h, quint32(seed.size()));
        h.Add(seed.constData(), size_t(seed.size()));
        addBig32(h, quint32(pass.size()));
        h.Add(pass.constData(), size_t(pass.size()));
        uint8_t x = 0;
        for (uint8_t b : h.Final())
            x ^= b;
        key[size_t(i)] = x;
    }
    return key;
}

const EVP_CIPHER *aes256Ecb()
{
    // Fetched once: the implicit fetch of EVP_aes_256_ecb() would repeat per text.
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return cipher;
}

struct TCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCtxFree>;

// AES-256 on single 16-byte blocks.
class TBlockFunction {
public:
    TBlockFunction(const TKey &key, bool encrypt)
    {
        const EVP_CIPHER *cipher = aes256Ecb();
        TCipherCtx ctx(EVP_CIPHER_CTX_new());
        if (cipher && ctx && EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), nullptr, encrypt ? 1 : 0, nullptr) == 1
            && EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1)
            m_ctx = std::move(ctx);
    }
    bool ok() const { return bool(m_ctx); }
    bool operator()(const uint8_t *in, uint8_t *out) const
    {
        int n = 0;
        return EVP_CipherUpdate(m_ctx.get(), out, &n, in, kBlockSize) == 1 && n == kBlockSize;
    }

private:
    TCipherCtx m_ctx;
};

// The feedback chain over n bytes of `in` into `out`; `mac` gets the check value.
// Decryption differs only in the block function of whole blocks and in feeding
// back the input byte of the tail (which is then the cipher byte).
bool runChain(const TKey &key, bool decrypt, const uint8_t *in, qsizetype n, uint8_t *out, TBlock &mac)
{
    const TBlockFunction E(key, true);
    if (!E.ok())
        return false;
    TBlock f;
    f.fill(0xFF);
    if (!E(f.data(), f.data()))
        return false;

    const qsizetype whole = n - n % kBlockSize;
    if (decrypt && whole > 0) { // AES decryption is set up only when there is a block for it
        const TBlockFunction D(key, false);
        if (!D.ok())
            return false;
        for (qsizetype pos = 0; pos < whole; pos += kBlockSize) {
            if (!D(in + pos, out + pos))
                return false;
            for (int k = 0; k < kBlockSize; ++k)
                out[pos + k] ^= f[size_t(k)];
            std::memcpy(f.data(), in + pos, kBlockSize);
        }
    } else {
        for (qsizetype pos = 0; pos < whole; pos += kBlockSize) {
            TBlock x;
            for (int k = 0; k < kBlockSize; ++k)
                x[size_t(k)] = in[pos + k] ^ f[size_t(k)];
            if (!E(x.data(), out + pos))
                return false;
            std::memcpy(f.data(), out + pos, kBlockSize);
        }
    }

    for (qsizetype pos = whole; pos < n; ++pos) {
        TBlock b;
        if (!E(f.data(), b.data()))
            return false;
        out[pos] = in[pos] ^ b[0];
        std::memmove(f.data(), f.data() + 1, kBlockSize - 1);
        f[kBlockSize - 1] = decrypt ? in[pos] : out[pos];
    }
    return E(f.data(), mac.data());
}

uint8_t *bytesOf(QByteArray &a) { return reinterpret_cast<uint8_t *>(a.data()); }
const uint8_t *bytesOf(const QByteArray &a) { return reinterpret_cast<const uint8_t *>(a.constData()); }

} // namespace

void SetSeedSource(TSeedSource source)
{
    QMutexLocker lock(&g_seedMutex);
    g_seedSource = std::move(source);
}

QString EncryptText(const QString &text, const QString &passphrase)
{
    if (text.isEmpty())
        return QString();
    try {
        const QByteArray seed = newSeed();
        if (seed.size() != kSeedSize)
            return QString();
        const QByteArray plain = utf16LE(text);
        QByteArray stored(kSeedSize + plain.size() + kMacSize, Qt::Uninitialized);
        std::memcpy(stored.data(), seed.constData(), kSeedSize);
        TBlock mac;
        if (!runChain(deriveKey(seed, passphrase), false, bytesOf(plain), plain.size(), bytesOf(stored) + kSeedSize, mac))
            return QString();
        std::memcpy(stored.data() + kSeedSize + plain.size(), mac.data(), kMacSize);
        return QString::fromLatin1(stored.toBase64());
    } catch (...) {
        // Nothing leaves: the caller reads a failure as an empty text.
        return QString();
    }
}

QString DecryptText(const QString &stored, const QString &passphrase)
{
    if (stored.isEmpty())
        return QString();
    try {
        const QByteArray bytes = Base64ToBytes(stored);
        const qsizetype n = bytes.size() - kSeedSize - kMacSize;
        if (n < 0 || n % 2 != 0) // UTF-16 text has an even number of bytes
            return QString();
        QByteArray plain(n, Qt::Uninitialized);
        TBlock mac;
        if (!runChain(deriveKey(bytes.left(kSeedSize), passphrase), true, bytesOf(bytes) + kSeedSize, n,
                      bytesOf(plain), mac)
            || CRYPTO_memcmp(mac.data(), bytes.constData() + kSeedSize + n, kMacSize) != 0)
            return QString();
        QString text(n / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(plain.constData(), n / 2, text.data());
        return text;
    } catch (...) {
        return QString();
    }
}
