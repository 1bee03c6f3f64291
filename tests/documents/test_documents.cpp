// Encrypted documents against msoffcrypto-tool and LibreOffice: ours read by
// the peers and theirs by us, bad files refused, a long key derivation
// cancelled, decrypted templates kept; and our shipped templates, their marker
// and placeholders, as the peers read them.
#include "CraftedZip.h"
#include "DocumentErrors.h"
#include "DocumentFixtures.h"
#include "Docx.h"
#include "OoxmlCrypto.h"
#include "PageLayout.h"
#include "RichDocument.h"
#include "RichTextOps.h"
#include "TemplateSet.h"
#include "TestRuns.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace fixture;

namespace {

QString Script(const QString &name) { return QStringLiteral(TALLYRA_SOURCE_DIR "/tests/documents/") + name; }

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;

private Q_SLOTS:
    void encryptionReadByPeer_data();
    void encryptionReadByPeer();
    void badFiles_data();
    void badFiles();
    void aLongKeyDerivationCanBeCancelled();
    void moreRoundsThanTheFormatAllowsAreRefusedUnhashed();
    void decryptedTemplatesAreKeptUntilTheFileChanges();
    void templatesCarryMarkerAndPlaceholders();
    void officePeer();
};

// Our agile files decrypt in msoffcrypto-tool with the integrity check, for
// packages that end inside, at and just past a 4096-byte segment.
void TestDocuments::encryptionReadByPeer_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("no padding") << 0;
    QTest::newRow("a segment less one") << 4095;
    QTest::newRow("one segment") << 4096;
    QTest::newRow("a segment and one") << 4097;
    QTest::newRow("three segments and a bit") << 3 * 4096 + 17;
}

void TestDocuments::encryptionReadByPeer()
{
    QFETCH(int, size);
    // The peer wants a zip inside: a small package padded to the size with a zip comment.
    auto doc = FromMarkup(QStringLiteral("Padded"));
    QByteArray package = Docx::Write(*doc);
    QVERIFY(package.size() <= size - 1 || size < 1000);
    if (package.size() < size) {
        const int pad = size - int(package.size());
        package[package.size() - 2] = char(pad & 0xFF);
        package[package.size() - 1] = char(pad >> 8);
        for (int i = 0; i < pad; ++i)
            package.append(char('a' + i % 26));
    }
    const QString password = QStringLiteral("12A34");
    const QByteArray file = OoxmlCrypto::EncryptAgile(package, password);
    QCOMPARE(OoxmlCrypto::Decrypt(file, password), package);

    const QString in = tmp.filePath(QStringLiteral("peer-%1.dhs").arg(size));
    const QString out = tmp.filePath(QStringLiteral("peer-%1.bin").arg(size));
    QVERIFY(WriteAll(in, file));
    const QString result = RunPython(QStringLiteral(
        "import sys, msoffcrypto\n"
        "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
        "f.load_key(password=sys.argv[3])\n"
        "f.decrypt(open(sys.argv[2], 'wb'), verify_integrity=True)\n"
        "print('ok')\n"), {in, out, password});
    QCOMPARE(result.trimmed(), QStringLiteral("ok"));
    QCOMPARE(ReadAll(out), package);
}

// A wrong password, a changed byte anywhere in the encrypted package, a cut or
// foreign file: the load fails with its message and the document keeps what it had.
void TestDocuments::badFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("passwordError");
    QTest::addColumn<QString>("reason"); // "": any
    QTest::newRow("wrong password") << "password" << true << "";
    QTest::newRow("a byte of the package changed") << "flip" << false << "";
    QTest::newRow("the package's size field") << "size" << false << "";
    QTest::newRow("cut in half") << "cut" << false << "";
    QTest::newRow("not a document") << "foreign" << false << "";
    QTest::newRow("encrypted, but not a package") << "notzip" << false << "";
    // Zip bombs: a real one, and a directory that claims what a file would unpack to.
    QTest::newRow("a document packed a thousand times smaller")
        << "bomb" << false << "the file word/document.xml in it unpacks to";
    QTest::newRow("a picture claiming 200 MB")
        << "claim" << false << "the file word/media/big.bin in it unpacks to 200 MB, more than the 64 MB allowed";
}

void TestDocuments::badFiles()
{
    QFETCH(QString, damage);
    QFETCH(bool, passwordError);
    QFETCH(QString, reason);
    auto source = FromMarkup(QStringLiteral("# Scope\nThe scope of this advice is <<Scope>>.\n"));
    QByteArray package = Docx::Write(*source);
    if (damage == u"bomb" || damage == u"claim") {
        TZipEntries entries = UnpackedForTest(package);
        for (auto &[name, data] : entries)
            if (damage == u"bomb" && name == QLatin1String("word/document.xml"))
                data.insert(data.lastIndexOf("</w:document>"), QByteArray(8 << 20, ' '));
        if (damage == u"claim")
            entries.emplace_back(QStringLiteral("word/media/big.bin"), QByteArray(1 << 20, 'x'));
        package = PackZip(entries, 9);
        if (damage == u"claim")
            package = WithClaimedSize(package, QStringLiteral("word/media/big.bin"), 200 << 20);
    }
    const QString password = QString::fromLatin1(Templates::kDefaultPassword);
    QByteArray file = OoxmlCrypto::EncryptAgile(damage == u"notzip" ? QByteArray(5000, 'x') : package, password, 1000);
    if (damage == u"flip" || damage == u"size") {
        OoxmlCrypto::TContainer c = OoxmlCrypto::ReadContainer(file);
        const qsizetype at = damage == u"size" ? 2 : c.EncryptedPackage.size() / 2;
        c.EncryptedPackage[at] = char(c.EncryptedPackage[at] ^ 0x01);
        file = OoxmlCrypto::WriteContainer(c);
    } else if (damage == u"cut") {
        file.truncate(file.size() / 2);
    } else if (damage == u"foreign") {
        file = "PK\x03\x04 this is no document at all";
    }
    const QString path = tmp.filePath(QStringLiteral("bad-%1.dhs").arg(damage));
    QVERIFY(WriteAll(path, file));

    auto doc = FromMarkup(QStringLiteral("What was there before.\n"));
    try {
        Templates::LoadFile(*doc, path, damage == u"password" ? QStringLiteral("99Z99") : password);
        QFAIL("the load should have failed");
    } catch (const EPasswordError &e) {
        QVERIFY2(passwordError, qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("password")));
        QVERIFY(e.message().contains(QStringLiteral("bad-password.dhs")));
    } catch (const EDocumentError &e) {
        QVERIFY2(!passwordError, qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("bad-%1.dhs").arg(damage)));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(doc->Body()->toPlainText(), QStringLiteral("What was there before."));
}

// A file asking for the ten million rounds of key derivation its format
// allows is cancelled as they run: the decryption ends with nothing, not with
// a wrong password; with the flag left clear, a file decrypts as without one.
void TestDocuments::aLongKeyDerivationCanBeCancelled()
{
    const QString password = QString::fromLatin1(Templates::kDefaultPassword);
    const QByteArray package = Docx::Write(*FromMarkup(QStringLiteral("Their advice\n")));
    std::atomic_bool cancel{false};
    QCOMPARE(OoxmlCrypto::Decrypt(OoxmlCrypto::EncryptAgile(package, password, 1000), password, &cancel), package);

    // Encrypted with few rounds and made to ask for more: the count is all
    // the decryption reads before it derives the key.
    OoxmlCrypto::TContainer c = OoxmlCrypto::ReadContainer(OoxmlCrypto::EncryptAgile(package, password, 1000));
    QVERIFY(c.EncryptionInfo.contains("spinCount=\"1000\""));
    c.EncryptionInfo.replace("spinCount=\"1000\"", "spinCount=\"10000000\"");
    const QByteArray file = OoxmlCrypto::WriteContainer(c);
    QByteArray decrypted = "not yet";
    std::thread decrypting([&] {
        try {
            decrypted = OoxmlCrypto::Decrypt(file, password, &cancel);
        } catch (const EDocumentError &e) {
            decrypted = e.message().toUtf8();
        }
    });
    QTest::qWait(100); // the rounds under way
    cancel = true;
    decrypting.join();
    QCOMPARE(decrypted, QByteArray());
}

// An encrypted file asking for more than the ten million rounds its format
// allows is damaged, found so before any hashing; ten million itself is
// taken (the decryption, cancelled before it starts, runs none).
void TestDocuments::moreRoundsThanTheFormatAllowsAreRefusedUnhashed()
{
    const QString password = QString::fromLatin1(Templates::kDefaultPassword);
    const QByteArray package = Docx::Write(*FromMarkup(QStringLiteral("Their advice\n")));
    const OoxmlCrypto::TContainer few = OoxmlCrypto::ReadContainer(OoxmlCrypto::EncryptAgile(package, password, 1000));
    QVERIFY(few.EncryptionInfo.contains("spinCount=\"1000\""));
    const auto asking = [&](const char *spinCount) {
        OoxmlCrypto::TContainer c = few;
        c.EncryptionInfo.replace("spinCount=\"1000\"", QByteArray("spinCount=\"") + spinCount + '"');
        return OoxmlCrypto::WriteContainer(c);
    };
    const std::atomic_bool cancelled{true};
    quint64 before = OoxmlCrypto::HashRoundsRun();
    QCOMPARE(OoxmlCrypto::Decrypt(asking("10000000"), password, &cancelled), QByteArray());
    QCOMPARE(OoxmlCrypto::HashRoundsRun() - before, quint64(0));
    before = OoxmlCrypto::HashRoundsRun();
    try {
        OoxmlCrypto::Decrypt(asking("10000001"), password);
        QFAIL("the decryption should have been refused");
    } catch (const EPasswordError &e) {
        QFAIL(qPrintable(e.message()));
    } catch (const EDocumentError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("damaged")), qPrintable(e.message()));
    }
    QCOMPARE(OoxmlCrypto::HashRoundsRun() - before, quint64(0));
}

// The session keeps decrypted templates: a second load skips the key
// derivation, yet a wrong password still fails and a file changed on disk is
// read afresh.
void TestDocuments::decryptedTemplatesAreKeptUntilTheFileChanges()
{
    Templates::ClearCache();
    const QString password = QString::fromLatin1(Templates::kDefaultPassword);
    const QString path = tmp.filePath(QStringLiteral("kept.dhs"));
    auto write = [&](const QString &text, int spin) {
        return WriteAll(path, OoxmlCrypto::EncryptAgile(Docx::Write(*FromMarkup(text)), password, spin));
    };
    QVERIFY(write(QStringLiteral("First wording.\n"), 100000));
    TRichDocument doc;
    Templates::LoadFile(doc, path, password);
    QCOMPARE(doc.Body()->toPlainText(), QStringLiteral("First wording."));
    QVERIFY_THROWS_EXCEPTION(EPasswordError, Templates::LoadFile(doc, path, QStringLiteral("99Z99")));
    // Bytes that cannot be decrypted, of the same size and time: only the kept
    // copy can give the wording back.
    {
        const QDateTime written = QFileInfo(path).lastModified();
        const qint64 size = QFileInfo(path).size();
        QVERIFY(WriteAll(path, QByteArray(size, 'x')));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    Templates::LoadFile(doc, path, password);
    QCOMPARE(doc.Body()->toPlainText(), QStringLiteral("First wording."));

    // Another wording of another length, and a later time stamp.
    QVERIFY(write(QStringLiteral("The second, longer wording.\n"), 1000));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    Templates::LoadFile(doc, path, password);
    QCOMPARE(doc.Body()->toPlainText(), QStringLiteral("The second, longer wording."));
    Templates::ClearCache();
}

// Every shipped template decrypts with the default password, carries the
// version marker once, and the placeholders its section is filled with.
void TestDocuments::templatesCarryMarkerAndPlaceholders()
{
    const QDir dir(QStringLiteral(TALLYRA_TEMPLATES_DIR));
    const QString marker = QString::fromLatin1(Templates::kVersionMarker);
    QStringList pieces = Templates::AllFiles();
    for (TReports kind : {rLifeExp, rSustainableConsumption, rWhatIf})
        for (bool couple : {false, true}) {
            const Templates::TPlan plan = Templates::Plan(kind, couple);
            for (const QString &f : plan.Sections)
                pieces.removeAll(f);
            pieces.removeAll(plan.Outline);
        }
    QCOMPARE(pieces.size(), 12);
    for (const QString &name : Templates::AllFiles()) {
        TRichDocument doc;
        Templates::LoadFile(doc, dir.filePath(name), QString::fromLatin1(Templates::kDefaultPassword));
        QVERIFY2(RichText::FindAll(doc.Body(), marker).size() == 1, qPrintable(name));
        if (!pieces.contains(name)) // a piece may be plain text
            QVERIFY2(!RichText::FindAll(doc.Body(), QStringLiteral("<<")).isEmpty(), qPrintable(name));
    }
}

// LibreOffice opens our encrypted template with the password, and writes a
// standard-encrypted file that we read; every shipped template, decrypted by
// msoffcrypto-tool with its integrity checked, converts to a PDF with our text.
void TestDocuments::officePeer()
{
    const QDir dir(QStringLiteral(TALLYRA_TEMPLATES_DIR));
    const QString password = QString::fromLatin1(Templates::kDefaultPassword);
    QStringList jobs;
    const QStringList files = Templates::AllFiles();
    // msoffcrypto-tool decrypts every template in one run.
    QStringList decryptArgs;
    for (const QString &name : files)
        decryptArgs << dir.filePath(name) << tmp.filePath(name + QStringLiteral(".docx"));
    const QString decrypted = RunPython(QStringLiteral(
        "import sys, msoffcrypto\n"
        "pw, rest = sys.argv[1], sys.argv[2:]\n"
        "for src, dst in zip(rest[0::2], rest[1::2]):\n"
        "    f = msoffcrypto.OfficeFile(open(src, 'rb'))\n"
        "    f.load_key(password=pw)\n"
        "    f.decrypt(open(dst, 'wb'), verify_integrity=True)\n"
        "print('ok')\n"), QStringList{password} + decryptArgs, 120000);
    QCOMPARE(decrypted.trimmed(), QStringLiteral("ok"));
    for (const QString &name : files)
        jobs << QStringLiteral("pdf\t%1\t%2\t-").arg(tmp.filePath(name + QStringLiteral(".docx")),
                                                    tmp.filePath(name + QStringLiteral(".pdf")));
    // LibreOffice with the password on our own encrypted file.
    jobs << QStringLiteral("pdf\t%1\t%2\t%3").arg(dir.filePath(QStringLiteral("CoveringPage.dhs")),
                                              tmp.filePath(QStringLiteral("covering-direct.pdf")), password);
    auto source = FromMarkup(QStringLiteral("# Written here\nRead back from **LibreOffice** <<SOADate>>.\n"));
    const QString plain = tmp.filePath(QStringLiteral("plain.docx"));
    QVERIFY(WriteAll(plain, Docx::Write(*source)));
    const QString standard = tmp.filePath(QStringLiteral("standard.docx"));
    jobs << QStringLiteral("encrypt\t%1\t%2\tPw123").arg(plain, standard);
    const QString jobFile = tmp.filePath(QStringLiteral("jobs.txt"));
    QVERIFY(WriteAll(jobFile, jobs.join(u'\n').toUtf8()));

    QProcess office;
    EndWithParent(office); // LibreOffice goes with its peer script
    office.start(kPython, {Script(QStringLiteral("office_peer.py")), jobFile});
    QVERIFY(office.waitForFinished(240000));
    QVERIFY2(office.exitCode() == 0, office.readAllStandardError().constData());

    // The standard-encrypted file LibreOffice wrote.
    const QByteArray theirs = ReadAll(standard);
    QVERIFY(OoxmlCrypto::IsCompoundFile(theirs));
    QCOMPARE(qFromLittleEndian<quint16>(OoxmlCrypto::ReadContainer(theirs).EncryptionInfo.constData() + 2), quint16(2));
    TRichDocument back;
    Docx::Read(OoxmlCrypto::Decrypt(theirs, QStringLiteral("Pw123")), back);
    QCOMPARE(Normalised(back.Body()->toPlainText()), Normalised(source->Body()->toPlainText()));
    QVERIFY_THROWS_EXCEPTION(EPasswordError, OoxmlCrypto::Decrypt(theirs, QStringLiteral("Pw124")));

    const auto pdfText = [](const QString &pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return Normalised(QString::fromUtf8(p.readAllStandardOutput()));
    };
    for (const QString &name : files) {
        TRichDocument ours;
        Templates::LoadFile(ours, dir.filePath(name), password);
        const QString text = pdfText(tmp.filePath(name + QStringLiteral(".pdf")));
        for (QTextBlock b = ours.Body()->begin(); b.isValid(); b = b.next()) {
            const QString line = Normalised(b.text());
            if (line.isEmpty())
                continue;
            // A long line wraps and table cells move about: look for its first words.
            QVERIFY2(text.contains(line.section(u' ', 0, 2)), qPrintable(name + QStringLiteral(": ") + line));
        }
    }
    QVERIFY(pdfText(tmp.filePath(QStringLiteral("covering-direct.pdf"))).contains(QStringLiteral("<<ReportTitle>>")));
}

QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
