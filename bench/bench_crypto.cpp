// Whirlpool-0 against OpenSSL's WHIRLPOOL (the 2003 version: the same work per
// block, other constants), the cost of reading encrypted client names, which
// is 32 key-derivation hashes per name, and of a round of the key derivation of
// an encrypted document against a bare round of SHA-512.
#define OPENSSL_SUPPRESS_DEPRECATED // the low-level WHIRLPOOL() needs no legacy provider
#include "Bench.h"
#include "OoxmlCrypto.h"
#include "ProtocolText.h"
#include "Whirlpool0.h"

#include <QList>

#include <openssl/evp.h>
#include <openssl/whrlpool.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int kMiB = 1 << 20;
constexpr int kBlocksPerMiB = kMiB / 64;
volatile char g_sink;

const QByteArray &sampleMiB()
{
    static const QByteArray data = [] {
        QByteArray d(kMiB, Qt::Uninitialized);
        std::mt19937 gen(1);
        for (char &c : d)
            c = char(gen());
        return d;
    }();
    return data;
}

double whirlpool0BlockSeconds()
{
    static const double seconds =
        BestSeconds(30, [] { g_sink = Whirlpool0(sampleMiB()).at(0); }) / kBlocksPerMiB;
    return seconds;
}

TBenchRegistrar whirlpool0Figure("whirlpool0", 30, [](TBenchContext &c) {
    const double ours = whirlpool0BlockSeconds() * kBlocksPerMiB;
    const QByteArray &data = sampleMiB();
    const double openssl = BestSeconds(30, [&data] {
        unsigned char md[WHIRLPOOL_DIGEST_LENGTH];
        WHIRLPOOL(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), md);
        g_sink = char(md[0]);
    });
    c.Report("whirlpool0", ours / openssl, "ratio", "<= 1.25");
});

TBenchRegistrar decryptNamesFigure("decrypt_names", 31, [](TBenchContext &c) {
    // Four names (first names and surnames of client and partner) for each of 2,000 clients.
    constexpr int kClients = 2000;
    constexpr int kNamesPerClient = 4;
    std::mt19937 gen(7);
    QList<QString> stored, passphrases, expected;
    for (int i = 0; i < kClients; ++i) {
        const QString id = NewGUIDText();
        for (int k = 0; k < kNamesPerClient; ++k) {
            QString name;
            const int length = 4 + int(gen() % 9);
            for (int j = 0; j < length; ++j)
                name += QChar(char16_t((j == 0 ? u'A' : u'a') + gen() % 26));
            stored << EncryptName(name, id);
            passphrases << id + ProductSuffix();
            expected << MIME64Encode(name);
        }
    }
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (DecryptText(stored[i], passphrases[i]) != expected[i]) {
            std::fprintf(stderr, "decrypt_names: name %lld does not read back\n", static_cast<long long>(i));
            std::exit(1);
        }

    const double seconds = BestSeconds(2, [&] {
        for (qsizetype i = 0; i < stored.size(); ++i)
            g_sink = char(DecryptText(stored[i], passphrases[i]).size());
    });
    const double perName = seconds / double(stored.size());
    c.Info("decrypt_names", perName * 1e6, "us/name");
    c.Info("decrypt_names_per_whirlpool_block", perName / whirlpool0BlockSeconds(), "blocks");
});

TBenchRegistrar documentKeyFigure("decrypt_document_rounds", 32, [](TBenchContext &c) {
    // A file may ask for up to ten million rounds; a fifth of a million shows the cost of one.
    constexpr int kRounds = 200000;
    const QString password = QStringLiteral("38K52");
    const QByteArray package(4096, 'p');
    const QByteArray file = OoxmlCrypto::EncryptAgile(package, password, kRounds);
    if (OoxmlCrypto::Decrypt(file, password) != package) {
        std::fprintf(stderr, "decrypt_document_rounds: the package does not read back\n");
        std::exit(1);
    }
    const double decrypt = BestSeconds(5, [&] { g_sink = OoxmlCrypto::Decrypt(file, password).at(0); });
    // The floor: the rounds alone, on one digest context kept from round to round.
    const double bare = BestSeconds(5, [] {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char h[EVP_MAX_MD_SIZE] = {};
        unsigned int len = 64;
        EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr);
        for (quint32 i = 0; i < quint32(kRounds); ++i) {
            EVP_DigestInit_ex2(ctx.get(), nullptr, nullptr);
            EVP_DigestUpdate(ctx.get(), &i, 4);
            EVP_DigestUpdate(ctx.get(), h, len);
            EVP_DigestFinal_ex(ctx.get(), h, &len);
        }
        g_sink = char(h[0]);
    });
    c.Info("decrypt_document_round", decrypt / kRounds * 1e9, "ns");
    c.Report("decrypt_document_rounds", decrypt / bare, "ratio", "<= 1.25");
});

} // namespace
