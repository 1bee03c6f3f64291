// Whirlpool-0, the stored encrypted texts, encrypted names, Base64 and the
// request-hash recipes.
#include "ProtocolText.h"
#include "Whirlpool0.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <stdexcept>

namespace {

const QString kSuffix = QStringLiteral("QX7T2");
// A client ID in the same braced, upper-case form that NewGUIDText produces.
const QString kClientID = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");

// Sixteen consecutive byte values starting at first: seedOf(0x01) gives 0x01 to 0x10 and
// seedOf(0x41) gives "A" to "P", so the two roundTrip seeds differ in every byte.
QByteArray seedOf(char first)
{
    QByteArray seed(16, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i)
        seed[i] = char(first + i);
    return seed;
}

// EncryptText under a fixed seed; the random source is back afterwards.
QString encryptWithSeed(const QString &text, const QString &passphrase, const QByteArray &seed)
{
    // The source ignores its int argument and returns the same seed every time it is asked.
    SetSeedSource([seed](int) { return seed; });
    // The guard is built after the source is set, and it runs after EncryptText has returned or
    // thrown, so later tests draw their seeds from the default source again.
    const auto random = qScopeGuard([] { SetSeedSource(nullptr); });
    return EncryptText(text, passphrase);
}

// A reference MD5 computed with Qt alone, over the Latin-1 bytes, in lower-case hex. The
// requestHashes inputs use only characters on which Latin-1 and code page 1252 agree, so it can
// check hashing done in code page 1252.
QString independentMD5(const QString &latin1Text)
{
    return QString::fromLatin1(QCryptographicHash::hash(latin1Text.toLatin1(), QCryptographicHash::Md5).toHex());
}

} // namespace

class TestCrypto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test; each passphrase built below as kClientID + kSuffix, and the
    // names and request-hash checks, depend on this suffix being set.
    void initTestCase() { SetProductSuffix(kSuffix); }

    void whirlpool0KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digest");
        // Each digest is 64 bytes written as 128 lower-case hex characters, the form toHex gives.
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("b3e1ab6eaf640a34f784593f2074416accd3b8e62c620175fca0997b1ba23473"
                                             "39aa0d79e754c308209ea36811dfa40c1c32f1a2b9004725d987d3635165d3c8");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("54ee18b0bbd4dd38a211699f2829793156e5842df502a2a25995c6c541f28cc0"
                                           "50ff57d4af772dee7cedcc4c34c3b8ec06446c6657f2f36c2c06464399879b86");
        QTest::newRow("32 x") << QByteArray(32, 'x')
                              << QByteArray("76a5dc450ab13db25c70bf19e27810bb85c00e4052270c4ff740cc164644528d"
                                            "162017e877f95b4733374d31b64acb66653e7ec33ebbefc6678b387d3afb7d56");
        QTest::newRow("100 x") << QByteArray(100, 'x')
                               << QByteArray("048681284dac1961eedbe742e5687d242bf7fcd35b149c5201ae2ec4769ed3bc"
                                             "30f8891a6614793841b924fa81833822e3a498141cd10f1c8df897eeb400e952");
        // Around the padding boundary: the length field fits in the last block or needs another.
        const std::pair<int, const char *> boundary[] = {
            {31, "a4dbd1ec9c352106b53149c056c80ba218f338644fd096af7bbf44cbea7988f44dac350aa89fcaadcbc44bff9ead7973973cc0ae0b48b1f8cbba5e23c2187956"},
            {32, "a527fd794dbeb9ef1963f2ee5bf1b8032ef1e3ddc546d14f10d7d856d556e35dfa32f6a2e71ec74caea15d242f77dd78f9108f7369eaaf16ac9bb254e6c6b18a"},
            {33, "c65e0b5dc9a6c9f8014d19936d17d85ce103c5075f2b657ae0b556ac6e0c740495ef806fdfe8e6498128d70221eda84bc55d9e19beb7839af37c59ca5f18981a"},
            {63, "b37d4c4a4cee6f512a67c5be56f9f63515fced1708114b5fe1bc13fd82c15e0289564bec3ad975ca11ce907d1825261364ef7f0bded9a82647535a0f49fa85ef"},
            {64, "a736bd4f804aa3bbb65ed84e4aa5fd4c4d244e700e98eb0f76e9cab541f8951dc0ef74545f521163d0c0ec69f0e938b5ada4e9cb411698da2d269eda6b5b8c96"},
            {65, "caaca83f1b016e4603d1777e5939dac0f2bec8b3d5bb914f45b060d476b943db935ae5544d67e81f9e57a0d5a7aef361bf69941a4424f2f30cc436d260d280e6"}};
        // Rows are named "31 a", "32 a" and so on. With 64-byte blocks, a 0x80 marker and a
        // 32-byte length field, 31 bytes still fit in one block and 32 spill into a second; 63, 64
        // and 65 test the next block edge.
        for (const auto &[n, digest] : boundary)
            QTest::addRow("%d a", n) << QByteArray(n, 'a') << QByteArray(digest);
    }
    void whirlpool0KnownAnswers()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digest);
        QCOMPARE(Whirlpool0(message).toHex(), digest);
        // Fed in pieces that straddle the block boundary, the digest is the same.
        for (int piece : {1, 7, 63, 64, 65}) {
            TWhirlpool0 h;
            for (qsizetype pos = 0; pos < message.size(); pos += piece)
                h.Add(message.constData() + pos, size_t(std::min<qsizetype>(piece, message.size() - pos)));
            const auto d = h.Final();
            // Final's raw bytes are wrapped in a QByteArray only to reuse toHex for the
            // comparison.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(d.data()), d.size()).toHex(), digest);
        }
    }

    void storedLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        // The sizes fit 16 seed bytes, then the text at two bytes per character in 16-byte blocks
        // plus a shorter tail, then a 16-byte check value: 16+2+16 = 34, 16+16+16 = 48, 16+16+2+16
        // = 50.
        QTest::newRow("1 character: tail only") << QStringLiteral("A") << 34;
        QTest::newRow("8 characters: one block") << QStringLiteral("ABCDEFGH") << 48;
        QTest::newRow("9 characters: block and tail") << QStringLiteral("ABCDEFGHI") << 50;
    }
    void storedLength()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        const QString stored = EncryptText(text, QStringLiteral("pass"));
        // The stored text is Base64, so the layout fixes its decoded size, not its character
        // count.
        QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), bytes);
        QCOMPARE(DecryptText(stored, QStringLiteral("pass")), text);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("Jo");
        // 22 characters are 44 bytes, two 16-byte blocks and a 12-byte tail; the next row's 16
        // characters fill two blocks with no tail.
        QTest::newRow("two blocks and a tail") << QStringLiteral("Bartholomew-Fitzgerald");
        QTest::newRow("exactly two blocks") << QStringLiteral("ABCDEFGHIJKLMNOP");
        // The emoji takes two UTF-16 code units, so this row checks that a surrogate pair survives
        // the round trip.
        QTest::newRow("outside the BMP") << QStringLiteral("Zo\u00eb \U0001F600 \u0141");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        const QString pass = kClientID + kSuffix;
        const QString a = encryptWithSeed(text, pass, seedOf(0x01));
        const QString b = encryptWithSeed(text, pass, seedOf(0x41));
        // Only the seed differs between the two calls, yet the stored texts must differ.
        QVERIFY(a != b);
        QCOMPARE(DecryptText(a, pass), text);
        QCOMPARE(DecryptText(b, pass), text);
        // The default source gives a new seed each time.
        const QString c = EncryptText(text, pass);
        // Relies on the default source, restored by encryptWithSeed's guard, not repeating a
        // 16-byte seed.
        const QString d = EncryptText(text, pass);
        QVERIFY(c != d);
        QCOMPARE(DecryptText(c, pass), text);
        QCOMPARE(DecryptText(d, pass), text);
    }

    void knownSeedGivesKnownText()
    {
        // Worked out separately from the format's description (Whirlpool-0 from the
        // byte-matrix definition, another AES implementation).
        const QString stored = encryptWithSeed(QStringLiteral("Marguerite"), kClientID + kSuffix, seedOf(0x00));
        // Compared whole, so any change to the stored format shows up as a different string.
        QCOMPARE(stored, QStringLiteral("AAECAwQFBgcICQoLDA0ODzf/MRJ62VR/rdKAb6/mdNULQUcE907ej37MNJscTbBip17F8Q=="));
        QCOMPARE(DecryptText(stored, kClientID + kSuffix), QStringLiteral("Marguerite"));
        // Base64 decoding skips line breaks and stops at "=".
        QString wrapped = stored;
        // Position 20 falls inside the Base64 body, so the decoder must skip a CR LF in the
        // middle, not only at the ends.
        wrapped.insert(20, QStringLiteral("\r\n"));
        // The stored text already ends in "=", so the appended "=garbage" lies past the point
        // where decoding stops.
        QCOMPARE(DecryptText(wrapped + QStringLiteral("=garbage"), kClientID + kSuffix), QStringLiteral("Marguerite"));
    }

    void damagedTextGivesEmpty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byteIndex"); // into the decoded stored bytes; negative counts from the end
        // Offsets follow the storedLength layout. For nine characters (50 bytes), 3 is in the
        // seed, -1 to -16 are the check value and -17 and -18 are the tail. For eight (48 bytes),
        // 16 to 31 is the only block. For "A" (34 bytes), 17 is the second tail byte.
        QTest::newRow("seed") << QStringLiteral("ABCDEFGHI") << 3;
        QTest::newRow("check value, last byte") << QStringLiteral("ABCDEFGHI") << -1;
        QTest::newRow("check value, first byte") << QStringLiteral("ABCDEFGHI") << -16;
        QTest::newRow("final tail byte") << QStringLiteral("ABCDEFGHI") << -17;
        QTest::newRow("first tail byte") << QStringLiteral("ABCDEFGHI") << -18;
        QTest::newRow("last block, first byte") << QStringLiteral("ABCDEFGH") << 16;
        QTest::newRow("last block, last byte") << QStringLiteral("ABCDEFGH") << 31;
        QTest::newRow("tail only text") << QStringLiteral("A") << 17;
    }
    void damagedTextGivesEmpty()
    {
        QFETCH(QString, text);
        QFETCH(int, byteIndex);
        QByteArray bytes = QByteArray::fromBase64(EncryptText(text, QStringLiteral("pass")).toLatin1());
        // Negative offsets count from the end: -18 on 50 bytes becomes 32.
        const qsizetype at = byteIndex < 0 ? bytes.size() + byteIndex : byteIndex;
        // Flipping the lowest bit is the smallest change, and even that must give empty text
        // rather than altered text.
        bytes[at] = char(bytes[at] ^ 0x01);
        QCOMPARE(DecryptText(QString::fromLatin1(bytes.toBase64()), QStringLiteral("pass")), QString());
    }

    void failuresGiveEmpty()
    {
        const QString stored = EncryptText(QStringLiteral("Margaret"), QStringLiteral("right"));
        // A wrong passphrase and one that is only a prefix of the right one both give empty text,
        // not garbled text.
        QCOMPARE(DecryptText(stored, QStringLiteral("wrong")), QString());
        QCOMPARE(DecryptText(stored, QStringLiteral("righ")), QString());
        QCOMPARE(EncryptText(QString(), QStringLiteral("right")), QString());
        QCOMPARE(DecryptText(QString(), QStringLiteral("right")), QString());
        // The alphabet characters in this string decode to far fewer than the 32 bytes that seed
        // and check value need.
        QCOMPARE(DecryptText(QStringLiteral("!!not*base64!!"), QStringLiteral("right")), QString());

        const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
        const auto decryptBytes = [](const QByteArray &b) {
            return DecryptText(QString::fromLatin1(b.toBase64()), QStringLiteral("right"));
        };
        // 31 bytes are one short of the 32 that seed and check value take together, even with no
        // text.
        QCOMPARE(decryptBytes(bytes.left(31)), QString());
        // "Margaret" is 16 bytes, stored as 48; one extra byte leaves 17 between seed and check
        // value.
        QCOMPARE(decryptBytes(bytes + 'x'), QString()); // odd number of plain bytes

        // A seed source that fails or misbehaves gives no text, and nothing is thrown.
        const auto random = qScopeGuard([] { SetSeedSource(nullptr); });
        // One byte short of the 16-byte seed.
        SetSeedSource([](int) { return QByteArray(15, 'x'); });
        QCOMPARE(EncryptText(QStringLiteral("Margaret"), QStringLiteral("right")), QString());
        // The throw must be caught inside EncryptText; if it escaped, this test would abort rather
        // than compare.
        SetSeedSource([](int) -> QByteArray { throw std::runtime_error("no entropy"); });
        QCOMPARE(EncryptText(QStringLiteral("Margaret"), QStringLiteral("right")), QString());
    }

    void names()
    {
        // A character outside code page 1252 comes back as "?"; the others survive.
        const QString stored = EncryptName(QStringLiteral("Zo\u00eb \u0141ukasz \u20ac"), kClientID);
        QCOMPARE(DecryptName(stored, kClientID), QStringLiteral("Zo\u00eb ?ukasz \u20ac"));
        // The passphrase is the client ID followed by the product suffix.
        QCOMPARE(MIME64Decode(DecryptText(stored, kClientID + kSuffix)), QStringLiteral("Zo\u00eb ?ukasz \u20ac"));
        // A different client ID gives empty text, not garbled text.
        QCOMPARE(DecryptName(stored, QStringLiteral("{00000000-0000-0000-0000-000000000000}")), QString());
        QCOMPARE(EncryptName(QString(), kClientID), QString());
    }

    void mime64_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain") << QStringLiteral("QUJD") << QStringLiteral("ABC");
        QTest::newRow("padded") << QStringLiteral("QUI=") << QStringLiteral("AB");
        // Two characters carry 12 bits, enough for one byte; the padding "=" is optional.
        QTest::newRow("unpadded") << QStringLiteral("QQ") << QStringLiteral("A");
        // Blanks, CR and LF are dropped before grouping, so the spread-out four characters still
        // give "ABC".
        QTest::newRow("line breaks and blanks skipped") << QStringLiteral(" QU\r\nJ D\n") << QStringLiteral("ABC");
        // Decoding ends at the first "=", so the later group is ignored.
        QTest::newRow("stops at the first =") << QStringLiteral("QUI=QUJD") << QStringLiteral("AB");
        // A fifth character alone carries only 6 bits, not a whole byte, and is dropped.
        QTest::newRow("lone character is no byte") << QStringLiteral("QUJDR") << QStringLiteral("ABC");
        // Decoded bytes are read as code page 1252, not Latin-1, which is how the euro sign can
        // come back.
        QTest::newRow("code page 1252 bytes") << QStringLiteral("gOnz") << QStringLiteral("\u20ac\u00e9\u00f3");
        QTest::newRow("empty") << QString() << QString();
        // Characters outside the alphabet are skipped, leaving nothing to decode.
        QTest::newRow("nothing of the alphabet") << QStringLiteral("*!*") << QString();
    }
    void mime64()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, decoded);
        QCOMPARE(MIME64Decode(encoded), decoded);
    }

    void mime64EncodesAnsi()
    {
        // Encoding first turns the text into code page 1252 bytes, so this is the exact inverse of
        // the "gOnz" decoding row.
        QCOMPARE(MIME64Encode(QStringLiteral("\u20ac\u00e9\u00f3")), QStringLiteral("gOnz"));
        // "Ł" and "ź" are not in code page 1252.
        QCOMPARE(MIME64Decode(MIME64Encode(QStringLiteral("\u0141\u00f3d\u017a"))), QStringLiteral("?\u00f3d?"));
        QCOMPARE(MIME64Encode(QString()), QString());
    }

    void requestHashes_data()
    {
        // Each row stores the call, not its result, so the recipe runs inside requestHashes, where
        // its result is checked.
        QTest::addColumn<std::function<QString()>>("recipe");
        QTest::addColumn<QString>("input");
        // Pinned digests, so that a recipe changed on both sides at once still fails here.
        QTest::addColumn<QString>("pinned");
        const QString email = QStringLiteral("Anna.Sm\u00e9th@Example.COM");
        const QString password = QStringLiteral("P\u00e4ss W0rd");
        // Login lowercases the e-mail, "É" included, then appends the password and the suffix.
        QTest::newRow("admin/login")
            << std::function<QString()>([=] { return RequestHash::Login(email, password); })
            << QStringLiteral("anna.sm\u00e9th@example.com") + password + kSuffix
            << QStringLiteral("18afbd5bed4cd45ef36e26613a3ec9a6");
        QTest::newRow("admin/passwordreset")
            << std::function<QString()>([=] { return RequestHash::PasswordReset(email); })
            << QStringLiteral("anna.sm\u00e9th@example.com") + kSuffix
            << QStringLiteral("abc2a983f8f30998cff389fe376e9ee2");
        // Same input as login, hence the same pinned digest.
        QTest::newRow("admin/passwordchange")
            << std::function<QString()>([=] { return RequestHash::PasswordChange(email, password); })
            << QStringLiteral("anna.sm\u00e9th@example.com") + password + kSuffix
            << QStringLiteral("18afbd5bed4cd45ef36e26613a3ec9a6");
        QTest::newRow("admin/adduser keeps the case")
            << std::function<QString()>([=] { return RequestHash::AddUser(email, password); })
            << email + password + kSuffix
            << QStringLiteral("5812b0dc7638229c80f75d519ca71ae9");
        // Just the two arguments joined, with no suffix.
        QTest::newRow("clients/getclientlist")
            << std::function<QString()>([] { return RequestHash::ClientList(QStringLiteral("U17"), QStringLiteral("s3cr3t")); })
            << QStringLiteral("U17s3cr3t")
            << QStringLiteral("44f2daf5f544dbe9ebed75526a53c6d5");
        // The three arguments in order, kClientID verbatim with its braces.
        QTest::newRow("clients and projections")
            << std::function<QString()>(
                   [] { return RequestHash::Client(QStringLiteral("A9"), kClientID, QStringLiteral("tok")); })
            << QStringLiteral("A9") + kClientID + QStringLiteral("tok")
            << QStringLiteral("91e7d2ec4f4d7ebf4508603a1b50cc16");
        QTest::newRow("demography")
            << std::function<QString()>([=] {
                   // The expected input has a "0" after the "2" that no argument supplies, so the
                   // recipe adds it; the e-mail keeps its case here.
                   return RequestHash::Demography(email, QStringLiteral("1958-03-05"), QStringLiteral("M"),
                                                  QStringLiteral("2"), QStringLiteral("s3cr3t"));
               })
            << email + QStringLiteral("1958-03-05M20s3cr3t")
            << QStringLiteral("fc45c758032c17bf7d5c294f545f5558");
    }
    void requestHashes()
    {
        QFETCH(std::function<QString()>, recipe);
        QFETCH(QString, input);
        QFETCH(QString, pinned);
        const QString hash = recipe();
        // The recipe's result is checked against Qt's MD5 of the expected input, then against the
        // fixed digest, then for its shape: 32 lower-case hex digits.
        QCOMPARE(hash, independentMD5(input));
        QCOMPARE(hash, pinned);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(hash).hasMatch());
    }

    void md5OfAnsiBytes()
    {
        // "€" is byte 0x80 in code page 1252; a missing character hashes as "?".
        QCOMPARE(MD5Hex(QStringLiteral("\u20ac")), QString::fromLatin1(QCryptographicHash::hash(
                                                          QByteArray("\x80"), QCryptographicHash::Md5).toHex()));
        QCOMPARE(MD5Hex(QStringLiteral("\u0141")), independentMD5(QStringLiteral("?")));
        // An empty string hashes to the MD5 of no bytes, not to an empty result.
        QCOMPARE(MD5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    }

    void guidText()
    {
        // Braced, upper-case hex in 8-4-4-4-12 groups; on a mismatch the text produced is printed.
        const QString a = NewGUIDText();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                     .match(a)
                     .hasMatch(),
                 qPrintable(a));
        // Two calls in a row must give different IDs.
        QVERIFY(a != NewGUIDText());
    }
};

// Runs the tests under a QCoreApplication without a GUI; the moc include supplies the Q_OBJECT
// code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestCrypto)
#include "test_crypto.moc"
