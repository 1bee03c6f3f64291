// The document layer: encrypted packages against msoffcrypto-tool and LibreOffice,
// the .docx reader and writer against python-docx, find / replace / paste, and
// our shipped templates.
#include "CraftedZip.h"
#include "DocumentErrors.h"
#include "Docx.h"
#include "OoxmlCrypto.h"
#include "MergeFields.h"
#include "PageLayout.h"
#include "RichDocument.h"
#include "RichTables.h"
#include "RichTextOps.h"
#include "TemplateMarkup.h"
#include "TemplateSet.h"
#include "TestRuns.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString Script(const QString &name) { return QStringLiteral(TALLYRA_SOURCE_DIR "/tests/documents/") + name; }

// Runs a python snippet; returns its standard output, fails the test on an error.
QString RunPython(const QString &code, const QStringList &args = {}, int timeoutMs = 60000)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), code} + args);
    if (!p.waitForFinished(timeoutMs))
        return QStringLiteral("TIMEOUT");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0)
        return QStringLiteral("ERROR ") + err;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString Normalised(QString s)
{
    s.replace(QChar::LineSeparator, QLatin1Char(' '));
    s.replace(QChar(0x2029), QLatin1Char(' '));
    return s.simplified();
}

std::unique_ptr<TRichDocument> FromMarkup(const QString &markup)
{
    auto doc = std::make_unique<TRichDocument>();
    TemplateMarkup::Build(markup, *doc);
    return doc;
}

QTextCharFormat FormatAt(const QTextDocument *doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(doc));
    c.setPosition(position + 1);
    return c.charFormat();
}

QList<QTextImageFormat> Images(const QTextDocument *doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out.append(it.fragment().charFormat().toImageFormat());
    return out;
}

QImage Solid(const QColor &c, int w = 20, int h = 10)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A password hash as the protection of a .docx stores it, computed by python:
// the salt and the text as UTF-16LE, then rounds with their number appended.
QString PythonProtectionHash(const QString &algorithm, const QByteArray &salt, const QString &text, int spinCount)
{
    return RunPython(QStringLiteral(
                         "import sys, base64, hashlib\n"
                         "n, salt, text, spins = sys.argv[1], base64.b64decode(sys.argv[2]), bytes.fromhex(sys.argv[3]).decode(), int(sys.argv[4])\n"
                         "h = hashlib.new(n, salt + text.encode('utf-16-le')).digest()\n"
                         "for i in range(spins): h = hashlib.new(n, h + i.to_bytes(4, 'little')).digest()\n"
                         "print(base64.b64encode(h).decode())\n"),
                     {algorithm, QString::fromLatin1(salt.toBase64()), QString::fromLatin1(text.toUtf8().toHex()),
                      QString::number(spinCount)})
        .trimmed();
}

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
    void tablesNestedTooDeepAreRefused_data();
    void tablesNestedTooDeepAreRefused();
    void elementsNestedTooDeepAreRefused_data();
    void elementsNestedTooDeepAreRefused();
    void decryptedTemplatesAreKeptUntilTheFileChanges();
    void docxAgainstPythonDocx();
    void sectionsTablesAndFieldsAgainstPythonDocx();
    void passwordProtectionAgainstPython();
    void protectionOfOtherWordProcessors_data();
    void protectionOfOtherWordProcessors();
    void protectionHoldsOnlyWhenEnforced_data();
    void protectionHoldsOnlyWhenEnforced();
    void footerWithPageNumbersAgainstPythonDocx();
    void tabStopsAndKeepsAgainstPythonDocx_data();
    void tabStopsAndKeepsAgainstPythonDocx();
    void findReplace_data();
    void findReplace();
    void aReplacementTakesItsPlaceholdersFormat_data();
    void aReplacementTakesItsPlaceholdersFormat();
    void emptiedFieldsLeaveNoGap_data();
    void emptiedFieldsLeaveNoGap();
    void aLineOfEmptiedFieldsGoesWithItsWords_data();
    void aLineOfEmptiedFieldsGoesWithItsWords();
    void pieceKeepsPicturesAndHeadings();
    void markersAreCountedAndRemoved();
    void tableOfContentsListsHeadingsWithPages();
    void contentsFollowTheirHeadingsToAnotherLayout();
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

// Tables in cells of tables from another program: 8 levels read whole, one
// more is refused with a message that names the limit, in the body or the
// page header alike, and the document keeps what it had.
void TestDocuments::tablesNestedTooDeepAreRefused_data()
{
    QTest::addColumn<QString>("part"); // where the tables stand
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("refused");
    QTest::newRow("8 deep") << "word/document.xml" << 8 << false;
    QTest::newRow("9 deep") << "word/document.xml" << 9 << true;
    QTest::newRow("20 deep") << "word/document.xml" << 20 << true;
    QTest::newRow("9 deep in the page header") << "word/header1.xml" << 9 << true;
}

void TestDocuments::tablesNestedTooDeepAreRefused()
{
    QFETCH(QString, part);
    QFETCH(int, depth);
    QFETCH(bool, refused);
    auto source = FromMarkup(QStringLiteral("Opening words\nNESTHERE\nClosing words\n"));
    QTextCursor(source->Header()).insertText(QStringLiteral("NESTHERE"));
    // Each level a paragraph and, in the same cell, the next level's table.
    QByteArray nested;
    for (int level = depth; level >= 1; --level)
        nested = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Level" + QByteArray::number(level) + "</w:t></w:r></w:p>" + nested
                 + "<w:p/></w:tc></w:tr></w:tbl>";
    TZipEntries entries = UnpackedForTest(Docx::Write(*source));
    bool placed = false;
    for (auto &[name, data] : entries)
        if (name == part) {
            const qsizetype mark = data.indexOf("NESTHERE");
            QVERIFY(mark > 0);
            const qsizetype from = data.lastIndexOf("<w:p>", mark) >= 0 ? data.lastIndexOf("<w:p>", mark) : data.lastIndexOf("<w:p ", mark);
            const qsizetype to = data.indexOf("</w:p>", mark) + 6;
            data.replace(from, to - from, nested);
            placed = true;
        }
    QVERIFY(placed);

    auto doc = FromMarkup(QStringLiteral("What was there before.\n"));
    try {
        Docx::Read(PackZip(entries, 6), *doc);
        QVERIFY2(!refused, "the read should have failed");
    } catch (const EDocumentError &e) {
        QVERIFY2(refused, qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("tables nested more than 8 deep")), qPrintable(e.message()));
        QCOMPARE(doc->Body()->toPlainText(), QStringLiteral("What was there before."));
        QVERIFY(!doc->HasHeader());
        return;
    }
    QCOMPARE(RichTables::Nesting(*doc->Body()), depth);
    const QString text = doc->Body()->toPlainText();
    for (int level = 1; level <= depth; ++level)
        QVERIFY2(text.contains(QStringLiteral("Level%1\n").arg(level)), qPrintable(text));
    QVERIFY(text.startsWith(QStringLiteral("Opening words")));
    QVERIFY(text.endsWith(QStringLiteral("Closing words")));
}

// Content controls, links, tracked insertions and fields one inside another,
// around paragraphs or runs: a hundred levels read whole, a hundred thousand
// (which would run the reader out of stack) are refused with the limit named,
// in the body or the page header alike, and the document keeps what it had.
void TestDocuments::elementsNestedTooDeepAreRefused_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("open"); // one level, around paragraphs ("<w:p>" in it: around runs)
    QTest::addColumn<QByteArray>("close");
    QTest::addColumn<int>("levels");
    const QByteArray sdt = "<w:sdt><w:sdtContent>", sdtEnd = "</w:sdtContent></w:sdt>";
    const QString body = QStringLiteral("word/document.xml");
    QTest::newRow("content controls around a paragraph, 100") << body << sdt << sdtEnd << 100;
    QTest::newRow("content controls around a paragraph, 100000") << body << sdt << sdtEnd << 100000;
    QTest::newRow("content controls around a run, 100") << body << "<w:p>" + sdt << sdtEnd << 100;
    QTest::newRow("content controls around a run, 100000") << body << "<w:p>" + sdt << sdtEnd << 100000;
    QTest::newRow("links, 100000") << body << QByteArray("<w:p><w:hyperlink>") << QByteArray("</w:hyperlink>") << 100000;
    QTest::newRow("smart tags, 100000") << body << QByteArray("<w:p><w:smartTag>") << QByteArray("</w:smartTag>") << 100000;
    QTest::newRow("insertions, 100000") << body << QByteArray("<w:p><w:ins>") << QByteArray("</w:ins>") << 100000;
    QTest::newRow("custom XML, 100000") << body << QByteArray("<w:p><w:customXml>") << QByteArray("</w:customXml>") << 100000;
    QTest::newRow("date fields, 100000") << body << QByteArray("<w:p><w:fldSimple w:instr=\" DATE \">")
                                         << QByteArray("</w:fldSimple>") << 100000;
    QTest::newRow("content controls in the page header, 100000") << QStringLiteral("word/header1.xml") << sdt << sdtEnd << 100000;
}

void TestDocuments::elementsNestedTooDeepAreRefused()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, open);
    QFETCH(QByteArray, close);
    QFETCH(int, levels);
    auto source = FromMarkup(QStringLiteral("Opening words\nNESTHERE\nClosing words\n"));
    QTextCursor(source->Header()).insertText(QStringLiteral("NESTHERE"));
    const bool aroundRuns = open.startsWith("<w:p>");
    const QByteArray inner = aroundRuns ? QByteArray("<w:r><w:t>Deep words</w:t></w:r>")
                                        : QByteArray("<w:p><w:r><w:t>Deep words</w:t></w:r></w:p>");
    const QByteArray level = aroundRuns ? open.mid(5) : open;
    QByteArray nested;
    nested.reserve((level.size() + close.size()) * levels + 100);
    if (aroundRuns)
        nested += "<w:p>";
    // Each level with a number of its own, as a crafted file would have to be to
    // pack no smaller than real documents do.
    const qsizetype numberAt = level.indexOf('>');
    for (int i = 0; i < levels; ++i)
        nested += level.left(numberAt) + " w:rsidR=\"" + QByteArray::number(quint32(i) * 2654435761u, 16) + "\""
                  + level.mid(numberAt);
    nested += inner;
    for (int i = 0; i < levels; ++i)
        nested += close;
    if (aroundRuns)
        nested += "</w:p>";
    TZipEntries entries = UnpackedForTest(Docx::Write(*source));
    bool placed = false;
    for (auto &[name, data] : entries)
        if (name == part) {
            const qsizetype mark = data.indexOf("NESTHERE");
            QVERIFY(mark > 0);
            const qsizetype from = std::max(data.lastIndexOf("<w:p>", mark), data.lastIndexOf("<w:p ", mark));
            const qsizetype to = data.indexOf("</w:p>", mark) + 6;
            data.replace(from, to - from, nested);
            placed = true;
        }
    QVERIFY(placed);

    auto doc = FromMarkup(QStringLiteral("What was there before.\n"));
    try {
        Docx::Read(PackZip(entries, 6), *doc);
        QVERIFY2(levels <= 100, "the read should have failed");
    } catch (const EDocumentError &e) {
        QVERIFY2(levels > 100, qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("nested more than 256 levels deep")), qPrintable(e.message()));
        QCOMPARE(doc->Body()->toPlainText(), QStringLiteral("What was there before."));
        QVERIFY(!doc->HasHeader());
        return;
    }
    QCOMPARE(Normalised(doc->Body()->toPlainText()), QStringLiteral("Opening words Deep words Closing words"));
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

// python-docx writes a document with what our templates use; we read it, write it
// back, and python-docx finds the same content in ours.
void TestDocuments::docxAgainstPythonDocx()
{
    const QString picture = tmp.filePath(QStringLiteral("red.png"));
    QVERIFY(Solid(Qt::red, 40, 20).save(picture));
    const QString theirs = tmp.filePath(QStringLiteral("theirs.docx"));
    const QString made = RunPython(QStringLiteral(
        "import sys, docx\n"
        "from docx.shared import Pt, RGBColor, Inches\n"
        "from docx.enum.text import WD_BREAK, WD_ALIGN_PARAGRAPH, WD_COLOR_INDEX\n"
        "d = docx.Document()\n"
        "d.sections[0].header.paragraphs[0].text = 'Prepared by <<AdviserName>>'\n"
        "d.add_heading('Your retirement', level=1)\n"
        "p = d.add_paragraph('Plain ')\n"
        "r = p.add_run('bold'); r.bold = True\n"
        "r = p.add_run(' italic'); r.italic = True\n"
        "r = p.add_run(' red'); r.font.color.rgb = RGBColor(0xFF, 0, 0); r.font.size = Pt(14)\n"
        "r = p.add_run(' marked'); r.font.highlight_color = WD_COLOR_INDEX.YELLOW\n"
        "r = p.add_run(' under'); r.underline = True\n"
        "p.alignment = WD_ALIGN_PARAGRAPH.CENTER\n"
        "p.paragraph_format.space_after = Pt(9)\n"
        "p = d.add_paragraph('Before the break')\n"
        "p.add_run().add_break(WD_BREAK.PAGE)\n"
        "p.add_run('after the break')\n"
        "d.add_heading('Details', level=2)\n"
        "t = d.add_table(rows=2, cols=2)\n"
        "t.cell(0, 0).text = 'Asset'; t.cell(0, 1).text = 'Value'\n"
        "t.cell(1, 0).text = 'Home'; t.cell(1, 1).text = '<<Home>>'\n"
        "d.add_paragraph('Chart: ').add_run().add_picture(sys.argv[2], width=Inches(1))\n"
        "d.add_paragraph('First point', style='List Bullet')\n"
        "d.save(sys.argv[1])\n"
        "print('ok')\n"), {theirs, picture});
    QCOMPARE(made.trimmed(), QStringLiteral("ok"));

    TRichDocument doc;
    Docx::Read(ReadAll(theirs), doc);
    QTextDocument *body = doc.Body();
    QVERIFY(doc.HasHeader());
    QCOMPARE(doc.Header()->toPlainText(), QStringLiteral("Prepared by <<AdviserName>>"));

    QTextBlock b = body->begin();
    QCOMPARE(b.text(), QStringLiteral("Your retirement"));
    QCOMPARE(b.blockFormat().headingLevel(), 1);
    b = b.next();
    QCOMPARE(b.text(), QStringLiteral("Plain bold italic red marked under"));
    QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(b.blockFormat().bottomMargin(), 9.0);
    const int p = b.position();
    QVERIFY(FormatAt(body, p).fontWeight() < QFont::Bold);
    QCOMPARE(FormatAt(body, p + 6).fontWeight(), int(QFont::Bold));
    QVERIFY(FormatAt(body, p + 11).fontItalic());
    QCOMPARE(FormatAt(body, p + 19).foreground().color(), QColor(Qt::red));
    QCOMPARE(FormatAt(body, p + 19).fontPointSize(), 14.0);
    QCOMPARE(FormatAt(body, p + 23).background().color(), QColor(255, 255, 0));
    QVERIFY(FormatAt(body, p + 31).fontUnderline());
    // The page break splits the paragraph: Qt breaks pages between blocks only.
    b = b.next();
    QCOMPARE(b.text(), QStringLiteral("Before the break"));
    b = b.next();
    QCOMPARE(b.text(), QStringLiteral("after the break"));
    QVERIFY(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    b = b.next();
    QCOMPARE(b.blockFormat().headingLevel(), 2);
    QTextTable *table = QTextCursor(b.next()).currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("<<Home>>"));
    const QList<QTextImageFormat> images = Images(body);
    QCOMPARE(images.size(), 1);
    QCOMPARE(qRound(images[0].width()), 96); // one inch on the 96-dpi layout, as the page shows and prints it
    QCOMPARE(body->resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>().pixelColor(5, 5),
             QColor(Qt::red));
    QVERIFY(body->lastBlock().textList() || body->lastBlock().previous().textList());

    doc.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")}};
    const QString ours = tmp.filePath(QStringLiteral("ours.docx"));
    QVERIFY(WriteAll(ours, Docx::Write(doc)));
    const QString seen = RunPython(QStringLiteral(
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "for p in d.paragraphs:\n"
        "    bold = ''.join('B' if r.bold else '-' for r in p.runs)\n"
        "    print(p.style.name, '|', p.text, '|', bold)\n"
        "print('table', [[c.text for c in r.cells] for r in d.tables[0].rows])\n"
        "print('header', d.sections[0].header.paragraphs[0].text)\n"
        "print('pictures', len(d.inline_shapes), round(d.inline_shapes[0].width.inches, 2))\n"
        "s = d.settings.element.find('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}documentProtection')\n"
        "print('protection', s is not None)\n"), {ours});
    QVERIFY2(seen.contains(QStringLiteral("Heading 1 | Your retirement |")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("| Plain bold italic red marked under | -B----")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("Heading 2 | Details |")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("table [['Asset', 'Value'], ['Home', '<<Home>>']]")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("header Prepared by <<AdviserName>>")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("pictures 1 1.0")), qPrintable(seen)); // still an inch
    QVERIFY2(seen.contains(QStringLiteral("protection True")), qPrintable(seen));

    // And we read back what we wrote.
    TRichDocument again;
    Docx::Read(ReadAll(ours), again);
    QCOMPARE(again.Body()->toPlainText(), body->toPlainText());
    QVERIFY(again.IsProtected());
    again.RemoveProtection();
    TRichDocument unprotected;
    Docx::Read(Docx::Write(again), unprotected);
    QVERIFY(!unprotected.IsProtected());
}

// "Protect Document" with a password, in a .docx: python reads the attributes
// and finds the stored hash the password's; read back, only that password fits.
void TestDocuments::passwordProtectionAgainstPython()
{
    const QString password = QStringLiteral("Rosella-8 \u00FC");
    TRichDocument doc;
    doc.SetStandardStyles();
    QTextCursor(doc.Body()).insertText(QStringLiteral("Agreed advice"));
    doc.ProtectReadOnly(password);
    const QString path = tmp.filePath(QStringLiteral("password.docx"));
    QVERIFY(WriteAll(path, Docx::Write(doc)));
    const QString seen = RunPython(QStringLiteral(
        "import sys, zipfile, base64, hashlib\n"
        "from lxml import etree\n"
        "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
        "p = etree.fromstring(zipfile.ZipFile(sys.argv[1]).read('word/settings.xml')).find(W + 'documentProtection')\n"
        "a = {k[len(W):]: v for k, v in p.attrib.items() if k.startswith(W)}\n"
        "salt = base64.b64decode(a['saltValue'])\n"
        "h = hashlib.sha512(salt + bytes.fromhex(sys.argv[2]).decode().encode('utf-16-le')).digest()\n"
        "for i in range(int(a['spinCount'])): h = hashlib.sha512(h + i.to_bytes(4, 'little')).digest()\n"
        "print(a['edit'], a['enforcement'], a['algorithmName'], a['spinCount'], len(salt), base64.b64decode(a['hashValue']) == h)\n"),
        {path, QString::fromLatin1(password.toUtf8().toHex())});
    QCOMPARE(seen.trimmed(), QStringLiteral("readOnly 1 SHA-512 100000 16 True"));

    TRichDocument again;
    Docx::Read(ReadAll(path), again);
    QVERIFY(again.IsProtected());
    QVERIFY(again.ProtectedByPassword());
    using OoxmlCrypto::TProtectionCheck;
    QCOMPARE(OoxmlCrypto::CheckProtectionPassword(again.Protection, password), TProtectionCheck::Fits);
    QCOMPARE(OoxmlCrypto::CheckProtectionPassword(again.Protection, QStringLiteral("rosella-8 \u00FC")), TProtectionCheck::Wrong);
    QCOMPARE(OoxmlCrypto::CheckProtectionPassword(again.Protection, QString()), TProtectionCheck::Wrong);
    // Each protection has a salt of its own.
    TRichDocument other;
    other.ProtectReadOnly(password);
    QVERIFY(other.Protection.value(QStringLiteral("saltValue")) != again.Protection.value(QStringLiteral("saltValue")));
    // Without a password: read-only, nothing to check.
    other.ProtectReadOnly();
    QVERIFY(other.IsProtected());
    QVERIFY(!other.ProtectedByPassword());
}

// Protection other word processors write, for the password "Example": the
// older attributes (hash numbered by cryptAlgorithmSid) over the password's
// legacy key, and the named form over either; a hash we do not compute is
// reported as such, not as a wrong password.
void TestDocuments::protectionOfOtherWordProcessors_data()
{
    QTest::addColumn<bool>("older");        // cryptAlgorithmSid, hash, salt, cryptSpinCount
    QTest::addColumn<QString>("algorithm"); // the sid or the name in the file
    QTest::addColumn<QString>("python");    // its name in hashlib; "" for one we do not compute
    QTest::addColumn<bool>("overKey");      // hashes the legacy key, not the password
    QTest::addColumn<int>("spinCount");
    QTest::newRow("older, SHA-512") << true << "14" << "sha512" << true << 100000;
    QTest::newRow("older, SHA-1") << true << "4" << "sha1" << true << 50000;
    QTest::newRow("named, over the key") << false << "SHA-512" << "sha512" << true << 1000;
    QTest::newRow("named SHA-256, over the password") << false << "SHA-256" << "sha256" << false << 1000;
    QTest::newRow("older, MD4") << true << "2" << "" << true << 1000;
    QTest::newRow("named, Whirlpool") << false << "WHIRLPOOL" << "" << false << 1000;
}

void TestDocuments::protectionOfOtherWordProcessors()
{
    QFETCH(bool, older);
    QFETCH(QString, algorithm);
    QFETCH(QString, python);
    QFETCH(bool, overKey);
    QFETCH(int, spinCount);
    // The keys Apache POI's tests give for these passwords.
    QCOMPARE(OoxmlCrypto::LegacyPasswordKey(QStringLiteral("Example")), QStringLiteral("7EEDCE64"));
    QCOMPARE(OoxmlCrypto::LegacyPasswordKey(QStringLiteral("34579")), QStringLiteral("00CB0500"));

    const QByteArray salt = QByteArray::fromHex("3f0c8a1e77d24b9065a1c3e0d4f5b6a7");
    const QString input = overKey ? OoxmlCrypto::LegacyPasswordKey(QStringLiteral("Example")) : QStringLiteral("Example");
    const QString hash = python.isEmpty() ? QString::fromLatin1(QByteArray(64, '\x5a').toBase64())
                                          : PythonProtectionHash(python, salt, input, spinCount);
    QVERIFY2(!hash.startsWith(QStringLiteral("ERROR")), qPrintable(hash));
    TRichDocument doc;
    QTextCursor(doc.Body()).insertText(QStringLiteral("Their advice"));
    doc.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")}};
    const QString salt64 = QString::fromLatin1(salt.toBase64());
    if (older) {
        doc.Protection.insert({{QStringLiteral("cryptProviderType"), QStringLiteral("rsaAES")},
                               {QStringLiteral("cryptAlgorithmClass"), QStringLiteral("hash")},
                               {QStringLiteral("cryptAlgorithmType"), QStringLiteral("typeAny")},
                               {QStringLiteral("cryptAlgorithmSid"), algorithm},
                               {QStringLiteral("cryptSpinCount"), QString::number(spinCount)},
                               {QStringLiteral("hash"), hash},
                               {QStringLiteral("salt"), salt64}});
    } else {
        doc.Protection.insert({{QStringLiteral("algorithmName"), algorithm},
                               {QStringLiteral("spinCount"), QString::number(spinCount)},
                               {QStringLiteral("hashValue"), hash},
                               {QStringLiteral("saltValue"), salt64}});
    }
    TRichDocument read;
    Docx::Read(Docx::Write(doc), read);
    QVERIFY(read.ProtectedByPassword());
    using OoxmlCrypto::TProtectionCheck;
    const TProtectionCheck right = OoxmlCrypto::CheckProtectionPassword(read.Protection, QStringLiteral("Example"));
    const TProtectionCheck wrong = OoxmlCrypto::CheckProtectionPassword(read.Protection, QStringLiteral("Examplf"));
    QCOMPARE(right, python.isEmpty() ? TProtectionCheck::CannotCheck : TProtectionCheck::Fits);
    QCOMPARE(wrong, python.isEmpty() ? TProtectionCheck::CannotCheck : TProtectionCheck::Wrong);
}

// A file's protection holds only when its enforcement is on ("1", "true",
// "on"); turned off ("0", "false", "off") or not said, as the format reads it
// then, the document is neither read-only nor asks for a password, and the
// protection is written back as it came, for the program that set it.
void TestDocuments::protectionHoldsOnlyWhenEnforced_data()
{
    QTest::addColumn<QString>("enforcement"); // "-": no such attribute
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<bool>("inForce");
    for (const bool password : {false, true}) {
        const char *kind = password ? "with a password" : "read-only";
        for (const char *on : {"1", "true", "on"})
            QTest::addRow("%s, enforcement %s", kind, on) << on << password << true;
        for (const char *off : {"0", "false", "off", "-"})
            QTest::addRow("%s, enforcement %s", kind, off) << off << password << false;
    }
}

void TestDocuments::protectionHoldsOnlyWhenEnforced()
{
    QFETCH(QString, enforcement);
    QFETCH(bool, withPassword);
    QFETCH(bool, inForce);
    TRichDocument doc;
    QTextCursor(doc.Body()).insertText(QStringLiteral("Their advice"));
    if (withPassword)
        doc.Protection = OoxmlCrypto::PasswordProtection(QStringLiteral("Example"), 1000);
    else
        doc.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}};
    doc.Protection.remove(QStringLiteral("enforcement"));
    if (enforcement != u"-")
        doc.Protection.insert(QStringLiteral("enforcement"), enforcement);

    TRichDocument read;
    Docx::Read(Docx::Write(doc), read);
    QCOMPARE(read.IsProtected(), inForce);
    QCOMPARE(read.ProtectedByPassword(), inForce && withPassword);
    QCOMPARE(read.Protection, doc.Protection);
    TRichDocument again;
    Docx::Read(Docx::Write(read), again);
    QCOMPARE(again.Protection, doc.Protection);
}

// A footer with page numbers: python-docx finds it in the first section with
// its PAGE and NUMPAGES fields, and we read it back; a footer Word-style
// (complex fields with a cached result) reads as the same fields.
void TestDocuments::footerWithPageNumbersAgainstPythonDocx()
{
    TRichDocument doc;
    doc.SetStandardStyles();
    QTextCursor(doc.Body()).insertText(QStringLiteral("Agreed advice"));
    QTextCursor f(doc.Footer());
    f.insertText(QStringLiteral("Prepared for Jo - Page "));
    MergeFields::InsertPageField(f, MergeFields::kPageField);
    f.insertText(QStringLiteral(" of "));
    MergeFields::InsertPageField(f, MergeFields::kPagesField);
    const QString ours = tmp.filePath(QStringLiteral("footer.docx"));
    QVERIFY(WriteAll(ours, Docx::Write(doc)));
    const QString seen = RunPython(QStringLiteral(
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "f = d.sections[0].footer\n"
        "print('linked', f.is_linked_to_previous)\n"
        "print('text', f.paragraphs[0].text)\n"
        "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
        "print('fields', [e.get(W + 'instr').strip() for e in f._element.iter(W + 'fldSimple')])\n"
        "print('body', d.paragraphs[0].text)\n"), {ours});
    QVERIFY2(seen.contains(QStringLiteral("linked False")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("text Prepared for Jo - Page ")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("fields ['PAGE', 'NUMPAGES']")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("body Agreed advice")), qPrintable(seen));

    const auto fieldsOf = [](QTextDocument *part) {
        QStringList out;
        for (const MergeFields::TField &field : MergeFields::Fields(part))
            out << field.Placeholder + QLatin1Char('=') + field.Shown;
        return out;
    };
    TRichDocument again;
    Docx::Read(ReadAll(ours), again);
    QVERIFY(again.HasFooter());
    QVERIFY(!again.HasHeader());
    QCOMPARE(again.Footer()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Prepared for Jo - Page  of "));
    QCOMPARE(fieldsOf(again.Footer()), (QStringList{QStringLiteral("PAGE={PAGE}"), QStringLiteral("NUMPAGES={NUMPAGES}")}));

    const QString theirs = tmp.filePath(QStringLiteral("their-footer.docx"));
    const QString made = RunPython(QStringLiteral(
        "import sys, docx\n"
        "from docx.oxml import OxmlElement\n"
        "from docx.oxml.ns import qn\n"
        "d = docx.Document()\n"
        "d.add_paragraph('Their advice')\n"
        "p = d.sections[0].footer.paragraphs[0]\n"
        "p.add_run('Page ')\n"
        "def part(kind=None, instr=None, text=None):\n"
        "    r = p.add_run()\n"
        "    if kind:\n"
        "        e = OxmlElement('w:fldChar'); e.set(qn('w:fldCharType'), kind); r._r.append(e)\n"
        "    if instr:\n"
        "        e = OxmlElement('w:instrText'); e.text = instr; r._r.append(e)\n"
        "    if text:\n"
        "        r.text = text\n"
        "part('begin'); part(instr=' PAGE \\\\* MERGEFORMAT '); part('separate'); part(text='3'); part('end')\n"
        "p.add_run(' of ')\n"
        "part('begin'); part(instr=' NUMPAGES '); part('separate'); part(text='9'); part('end')\n"
        "d.save(sys.argv[1])\n"
        "print('ok')\n"), {theirs});
    QCOMPARE(made.trimmed(), QStringLiteral("ok"));
    TRichDocument read;
    Docx::Read(ReadAll(theirs), read);
    QCOMPARE(read.Footer()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Page  of "));
    QCOMPARE(fieldsOf(read.Footer()), (QStringList{QStringLiteral("PAGE={PAGE}"), QStringLiteral("NUMPAGES={NUMPAGES}")}));
    QCOMPARE(read.Body()->toPlainText(), QStringLiteral("Their advice"));
}

// What the page layout, table design and mail merge tools make survives a
// .docx both ways: landscape and Letter sections, borders, shading and a
// header row, and merge fields showing names or values.
void TestDocuments::sectionsTablesAndFieldsAgainstPythonDocx()
{
    TRichDocument doc;
    QTextCursor c(doc.Body());
    c.insertText(QStringLiteral("Dear "));
    MergeFields::Insert(c, QStringLiteral("<<FirstName>>"), QStringLiteral("Jo"));
    c.insertText(QStringLiteral(" and "));
    MergeFields::Insert(c, QStringLiteral("<<InvProp >>"), QString()); // empty: still there
    QVERIFY(PageLayout::InsertSectionBreak(doc, c));
    PageLayout::SetPageAt(doc, c.position(), PageLayout::WithOrientation(doc.FirstPage(), true));
    c.insertText(QStringLiteral("Wide section"));
    QTextTable *table = c.insertTable(3, 2, StandardTableFormat());
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Asset"));
    RichTables::ApplyStyle(table, RichTables::Styles()[3]); // "Header Row"
    RichTables::Shade(table, 2, 1, 1, 1, QColor(0xFF, 0xEE, 0xCC));
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
    QVERIFY(PageLayout::InsertSectionBreak(doc, c));
    PageLayout::SetPageAt(doc, c.position(), PageLayout::WithPaper(doc.FirstPage(), PageLayout::Papers()[3]));
    c.insertText(QStringLiteral("Letter section"));

    const QString ours = tmp.filePath(QStringLiteral("design.docx"));
    QVERIFY(WriteAll(ours, Docx::Write(doc)));
    const QString seen = RunPython(QStringLiteral(
        "import sys, docx\n"
        "from docx.oxml.ns import qn\n"
        "d = docx.Document(sys.argv[1])\n"
        "for s in d.sections:\n"
        "    print('section', s.orientation, round(s.page_width.pt), round(s.page_height.pt))\n"
        "t = d.tables[0]\n"
        "b = t._tbl.tblPr.find(qn('w:tblBorders'))\n"
        "print('borders', b.find(qn('w:top')).get(qn('w:sz')), b.find(qn('w:insideH')).get(qn('w:sz')), b.find(qn('w:top')).get(qn('w:color')))\n"
        "print('header row', t.rows[0]._tr.trPr is not None and t.rows[0]._tr.trPr.find(qn('w:tblHeader')) is not None)\n"
        "def fill(cell):\n"
        "    tcPr = cell._tc.tcPr\n"
        "    shd = tcPr.find(qn('w:shd')) if tcPr is not None else None\n"
        "    return shd.get(qn('w:fill')) if shd is not None else None\n"
        "print('fills', fill(t.cell(0, 0)), fill(t.cell(1, 0)), fill(t.cell(2, 1)))\n"
        "print('fields', [f.get(qn('w:instr')) for f in d.element.body.iter(qn('w:fldSimple'))])\n"), {ours});
    QVERIFY2(seen.contains(QStringLiteral("section PORTRAIT (0) 595 842\nsection LANDSCAPE (1) 842 595\nsection PORTRAIT (0) 612 792")),
             qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("borders 8 4 1F3A5F")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("header row True")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("fills 1F3A5F None FFEECC")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("fields [' MERGEFIELD FirstName ', ' MERGEFIELD \"InvProp \" ']")), qPrintable(seen));

    TRichDocument again;
    Docx::Read(ReadAll(ours), again);
    const QList<PageLayout::TSection> sections = PageLayout::Sections(again);
    QCOMPARE(sections.size(), 3);
    QVERIFY(!sections[0].Page.Landscape());
    QVERIFY(sections[1].Page.Landscape());
    QCOMPARE(PageLayout::PaperOf(sections[2].Page), QStringLiteral("Letter"));
    QCOMPARE(again.Body()->findBlock(sections[1].Position).text(), QStringLiteral("Wide section"));
    QTextTable *read = nullptr;
    for (QTextBlock b = again.Body()->begin(); b.isValid() && !read; b = b.next())
        read = QTextCursor(b).currentTable();
    QVERIFY(read);
    QCOMPARE(RichTables::BordersOf(read), (RichTables::TBorders{1, 0.5, QColor(0x1F, 0x3A, 0x5F)}));
    QCOMPARE(read->format().headerRowCount(), 1);
    QCOMPARE(RichTables::ShadingOf(read, 0, 1), QColor(0x1F, 0x3A, 0x5F));
    QCOMPARE(RichTables::ShadingOf(read, 2, 1), QColor(0xFF, 0xEE, 0xCC));
    QVERIFY(!RichTables::ShadingOf(read, 1, 1).isValid());
    QList<MergeFields::TField> fields = MergeFields::Fields(again.Body());
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0].Placeholder, QStringLiteral("<<FirstName>>"));
    QCOMPARE(fields[0].Shown, QStringLiteral("Jo"));
    QCOMPARE(fields[1].Placeholder, QStringLiteral("<<InvProp >>"));
    QCOMPARE(MergeFields::ShowNames(again.Body()), 2);
    fields = MergeFields::Fields(again.Body());
    QCOMPARE(fields[1].Shown, QStringLiteral("<<InvProp >>"));

    // A file of another program: a landscape section added after a portrait one,
    // a complex merge field and a continuous section that starts no page.
    const QString theirs = tmp.filePath(QStringLiteral("their-sections.docx"));
    const QString made = RunPython(QStringLiteral(
        "import sys, docx\n"
        "from docx.enum.section import WD_ORIENT, WD_SECTION\n"
        "from docx.oxml import parse_xml\n"
        "d = docx.Document()\n"
        "p = d.add_paragraph('Hello ')\n"
        "w = 'xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"'\n"
        "for x in ['<w:r %s><w:fldChar w:fldCharType=\"begin\"/></w:r>', '<w:r %s><w:instrText> MERGEFIELD Surname </w:instrText></w:r>',\n"
        "          '<w:r %s><w:fldChar w:fldCharType=\"separate\"/></w:r>', '<w:r %s><w:t>Citizen</w:t></w:r>', '<w:r %s><w:fldChar w:fldCharType=\"end\"/></w:r>']:\n"
        "    p._p.append(parse_xml(x % w))\n"
        "p.add_run(' end')\n"
        "s = d.add_section(WD_SECTION.NEW_PAGE)\n"
        "s.orientation = WD_ORIENT.LANDSCAPE\n"
        "s.page_width, s.page_height = s.page_height, s.page_width\n"
        "d.add_paragraph('Turned')\n"
        "d.add_section(WD_SECTION.CONTINUOUS)\n"
        "d.add_paragraph('Same page')\n"
        "d.save(sys.argv[1])\n"
        "print('ok')\n"), {theirs});
    QCOMPARE(made.trimmed(), QStringLiteral("ok"));
    TRichDocument other;
    Docx::Read(ReadAll(theirs), other);
    const QList<PageLayout::TSection> theirSections = PageLayout::Sections(other);
    QCOMPARE(theirSections.size(), 2);
    QVERIFY(theirSections[1].Page.Landscape());
    QCOMPARE(other.Body()->findBlock(theirSections[1].Position).text(), QStringLiteral("Turned"));
    QCOMPARE(other.Body()->begin().text(), QStringLiteral("Hello \uFFFC end"));
    fields = MergeFields::Fields(other.Body());
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields[0].Placeholder, QStringLiteral("<<Surname>>"));
    QCOMPARE(fields[0].Shown, QStringLiteral("Citizen"));
}

void TestDocuments::tabStopsAndKeepsAgainstPythonDocx_data()
{
    // The paragraph's left margin and first-line indent, in layout units; its one stop 400 units on from there.
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("firstLine");
    QTest::addColumn<int>("type");
    QTest::addColumn<QChar>("leader");
    QTest::addColumn<bool>("keepNext");
    QTest::addColumn<bool>("keepLines");
    // As another reader sees it: the stop from the margin, in points.
    QTest::addColumn<QString>("seen");
    QTest::newRow("a contents line, indented") << 12.0 << 0.0 << int(QTextOption::RightTab) << QChar(u'.') << false << false
                                               << QStringLiteral("309.0 RIGHT (2) DOTS (1) None None");
    QTest::newRow("first line indented, centred, lines kept together")
        << 0.0 << 24.0 << int(QTextOption::CenterTab) << QChar() << false << true << QStringLiteral("318.0 CENTER (1) SPACES (0) None True");
    QTest::newRow("hanging, dashes, kept with the next") << 36.0 << -18.0 << int(QTextOption::LeftTab) << QChar(u'-') << true << false
                                                         << QStringLiteral("313.5 LEFT (0) DASHES (2) True None");
}

// Our stops count from the paragraph's first line, a .docx's from the margin:
// another reader finds each where our page has it, and ours reads it back where it was.
void TestDocuments::tabStopsAndKeepsAgainstPythonDocx()
{
    QFETCH(double, left);
    QFETCH(double, firstLine);
    QFETCH(int, type);
    QFETCH(QChar, leader);
    QFETCH(bool, keepNext);
    QFETCH(bool, keepLines);
    QFETCH(QString, seen);
    TRichDocument doc;
    doc.SetStandardStyles();
    QTextCursor c(doc.Body());
    QTextBlockFormat f = c.blockFormat();
    f.setLeftMargin(left);
    f.setTextIndent(firstLine);
    QTextOption::Tab stop(400, QTextOption::TabType(type));
    stop.delimiter = leader;
    f.setTabPositions({stop});
    if (keepNext)
        f.setProperty(RichProperty::KeepWithNext, true);
    f.setNonBreakableLines(keepLines);
    c.setBlockFormat(f);
    c.insertText(QStringLiteral("Scope\t3"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("What follows"));

    const QString path = tmp.filePath(QStringLiteral("tabs.docx"));
    QVERIFY(WriteAll(path, Docx::Write(doc)));
    const QString read = RunPython(QStringLiteral(
        "import sys, docx\n"
        "p = docx.Document(sys.argv[1]).paragraphs[0]\n"
        "t = p.paragraph_format.tab_stops[0]\n"
        "print(round(t.position.pt, 1), t.alignment, t.leader, p.paragraph_format.keep_with_next, p.paragraph_format.keep_together)\n"),
        {path});
    QCOMPARE(read.trimmed(), seen);

    TRichDocument back;
    Docx::Read(ReadAll(path), back);
    const QTextBlockFormat g = back.Body()->begin().blockFormat();
    QCOMPARE(g.tabPositions().size(), 1);
    const QTextOption::Tab t = g.tabPositions().first();
    QVERIFY2(std::abs(t.position + RichText::TabOrigin(g, 40) - (400 + left + firstLine)) < 0.05, qPrintable(QString::number(t.position)));
    QCOMPARE(int(t.type), type);
    QCOMPARE(RichText::TabLeader(t), leader);
    QCOMPARE(g.property(RichProperty::KeepWithNext).toBool(), keepNext);
    QCOMPARE(g.nonBreakableLines(), keepLines);
}

// Placeholders are found as plain text: any letter case, glued to other text,
// across format changes; All replaces every hit, First only the first.
void TestDocuments::findReplace_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("hits");
    QTest::newRow("another letter case") << "Dated <<soadate>>." << "<<SOADate>>" << "1 July 2026" << true
                                         << "Dated 1 July 2026." << 1;
    QTest::newRow("glued to text") << "Age:<<age1>>years" << "<<age1>>" << "67" << true << "Age:67years" << 1;
    QTest::newRow("three hits, all") << "<<Name1>>, <<Name1>> and <<NAME1>>" << "<<Name1>>" << "Jo" << true
                                     << "Jo, Jo and Jo" << 3;
    QTest::newRow("three hits, first") << "<<Name1>>, <<Name1>> and <<NAME1>>" << "<<Name1>>" << "Jo" << false
                                       << "Jo, <<Name1>> and <<NAME1>>" << 3;
    QTest::newRow("empty replacement deletes") << "Hello <<if_c_and>>world" << "<<if_c_and>>" << "" << true
                                               << "Hello world" << 1;
    QTest::newRow("longer replacement, later hits still right") << "<<a>>-<<a>>-<<a>>" << "<<a>>" << "wide text"
                                                                 << true << "wide text-wide text-wide text" << 3;
    QTest::newRow("absent") << "Nothing here" << "<<Scope>>" << "x" << false << "Nothing here" << 0;
    QTest::newRow("across a bold run") << "Dear <<Client**Name>>** today" << "<<ClientName>>" << "Jane" << true
                                       << "Dear Jane today" << 1;
}

void TestDocuments::findReplace()
{
    QFETCH(QString, markup);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, all);
    QFETCH(QString, expected);
    QFETCH(int, hits);
    auto doc = FromMarkup(markup);
    QTextDocument *body = doc->Body();
    QCOMPARE(RichText::FindAll(body, find).size(), hits);
    const int start = body->toPlainText().indexOf(find, 0, Qt::CaseInsensitive);
    if (all) {
        QCOMPARE(RichText::ReplaceAll(body, find, replacement), hits);
        QVERIFY(RichText::FindAll(body, find).isEmpty());
    } else {
        const TDocRange r = RichText::ReplaceFirst(body, find, replacement);
        QCOMPARE(r.IsNull(), hits == 0);
        if (!r.IsNull()) {
            QCOMPARE(r.Start, start);
            QCOMPARE(r.End, start + replacement.size());
        }
        QCOMPARE(RichText::FindAll(body, find).size(), std::max(0, hits - 1));
    }
    QCOMPARE(body->toPlainText(), expected);
    if (hits && !replacement.isEmpty()) // the new text takes the format of the hit's first character
        QVERIFY(FormatAt(body, start).fontWeight() < QFont::Bold);
}

// The new text takes the format of its placeholder, whatever stands before or
// after it in the paragraph; the text after it keeps its own.
void TestDocuments::aReplacementTakesItsPlaceholdersFormat_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::newRow("bold after plain text") << "Effect: **<<Impact>>** a year" << true << false;
    QTest::newRow("plain after bold text") << "**Effect:**<<Impact>> a year" << false << false;
    QTest::newRow("underlined within bold text") << "**Effect: __<<Impact>>__ a year**" << true << true;
}

void TestDocuments::aReplacementTakesItsPlaceholdersFormat()
{
    QFETCH(QString, markup);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    auto doc = FromMarkup(markup);
    QTextDocument *body = doc->Body();
    const int start = body->toPlainText().indexOf(QStringLiteral("<<Impact>>"));
    const QTextCharFormat after = FormatAt(body, start + 10);
    QCOMPARE(RichText::ReplaceAll(body, QStringLiteral("<<Impact>>"), QStringLiteral("+$1,200")), 1);
    for (int i = start; i < start + 7; ++i) {
        QCOMPARE(FormatAt(body, i).fontWeight() >= QFont::Bold, bold);
        QCOMPARE(FormatAt(body, i).fontUnderline(), underline);
    }
    QCOMPARE(FormatAt(body, start + 7).fontWeight(), after.fontWeight());
    QCOMPARE(FormatAt(body, start + 7).fontUnderline(), after.fontUnderline());
}

// A pasted piece brings its pictures under names of its own (the destination
// has one of the same name), takes the destination's character format, and its
// headings stay headings.
// A field filled with nothing goes with one blank beside it; a table's column
// or row of fields that all filled with nothing goes with them, and one that
// shows anything stays.
void TestDocuments::emptiedFieldsLeaveNoGap_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QStringList>("fill"); // field=value, in order
    QTest::addColumn<QString>("expected"); // the text, a table's cells one to a line between blank ones
    QTest::newRow("names in a sentence") << "for Mr Jo Smith <<and>> <<Title2>> <<Name2>>. Done"
                                         << QStringList{"<<and>>=", "<<Title2>>=", "<<Name2>>="} << "for Mr Jo Smith. Done";
    QTest::newRow("a partner with no title") << "for Jo <<and>> <<Title2>> <<Name2>>."
                                             << QStringList{"<<and>>=and", "<<Title2>>=", "<<Name2>>=Raj"} << "for Jo and Raj.";
    QTest::newRow("at the start, glued") << "<<Lead>> first (<<x>>)" << QStringList{"<<Lead>>=", "<<x>>="} << "first ()";
    QTest::newRow("a partner's column") << "| | You | Your partner |\n| Name | <<Name1>> | <<Name2>> <<Surname2>> |\n| Age | <<age1>> | <<age2>> |"
                                        << QStringList{"<<Name1>>=Jo", "<<Name2>>=", "<<Surname2>>=", "<<age1>>=59", "<<age2>>="}
                                        << "\n\nYou\nName\nJo\nAge\n59\n";
    QTest::newRow("a couple's column stays") << "| | You | Your partner |\n| Name | <<Name1>> | <<Name2>> |"
                                             << QStringList{"<<Name1>>=Jo", "<<Name2>>=Raj"} << "\n\nYou\nYour partner\nName\nJo\nRaj\n";
    QTest::newRow("a partner's row") << "| | Now | Planned |\n| You | <<a1>> | <<b1>> |\n| <<Partner?>> | <<a2>> | <<b2>> |"
                                     << QStringList{"<<a1>>=65", "<<b1>>=67", "<<Partner?>>=", "<<a2>>=", "<<b2>>="}
                                     << "\n\nNow\nPlanned\nYou\n65\n67\n";
    QTest::newRow("a column partly blank stays") << "| Debt | Years |\n| Cash | |\n| Loan | <<n>> |"
                                                 << QStringList{"<<n>>=0"} << "\nDebt\nYears\nCash\n\nLoan\n0\n";
    // A row named in its first cell goes once the fields after the name fill with nothing.
    const QString supers = "| Asset | Amount |\n| Super (you) | <<s1>> |\n| Super (partner) | <<s2>> |";
    QTest::newRow("a partner's named row") << supers << QStringList{"<<s1>>=320,000", "<<s2>>="}
                                           << "\nAsset\nAmount\nSuper (you)\n320,000\n";
    QTest::newRow("a named row with a figure stays") << supers << QStringList{"<<s1>>=320,000", "<<s2>>=0"}
                                                     << "\nAsset\nAmount\nSuper (you)\n320,000\nSuper (partner)\n0\n";
    QTest::newRow("a row named by a field that shows stays") << "| Who | Age |\n| <<n>> | |" << QStringList{"<<n>>=Jo"}
                                                             << "\nWho\nAge\nJo\n\n";
    // The comma that joins a field to its neighbour goes with it.
    QTest::newRow("a name without a qualification") << "Prepared by <<N>>, <<Q>>" << QStringList{"<<N>>=Alex", "<<Q>>="}
                                                    << "Prepared by Alex";
    QTest::newRow("a qualification without a name") << "Prepared by <<N>>, <<Q>>" << QStringList{"<<N>>=", "<<Q>>=CFP"}
                                                    << "Prepared by CFP";
    QTest::newRow("the second address line alone") << "<<A1>>, <<A2>>" << QStringList{"<<A1>>=", "<<A2>>=Sydney"}
                                                   << "Sydney";
    QTest::newRow("amid a list") << "Cash, <<x>>, shares" << QStringList{"<<x>>="} << "Cash, shares";
}

// A line whose fields all fill with nothing goes whole, the words that only
// lead into them with it; a line with anything filled, or a field still to
// fill, stays; table cells are the table lines' business.
void TestDocuments::aLineOfEmptiedFieldsGoesWithItsWords_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QStringList>("fill"); // field=value, in order
    QTest::addColumn<QString>("expected");
    const QString adviser = "Freedom\n@centre Prepared by <<N>>, <<Q>>\n@centre <<C>>\n@centre <<A1>>, <<A2>>\n"
                            "@centre Telephone <<P>>\nThe end";
    QTest::newRow("no adviser details") << adviser
                                        << QStringList{"<<N>>=", "<<Q>>=", "<<C>>=", "<<A1>>=", "<<A2>>=", "<<P>>="}
                                        << "Freedom\nThe end";
    QTest::newRow("some adviser details")
        << adviser << QStringList{"<<N>>=Alex", "<<Q>>=", "<<C>>=Harbour", "<<A1>>=1 Quay St", "<<A2>>=", "<<P>>="}
        << "Freedom\nPrepared by Alex\nHarbour\n1 Quay St\nThe end";
    QTest::newRow("a field still to fill keeps its line")
        << "You told us <<goal>>.\nYou plan <<later>> <<x>>." << QStringList{"<<goal>>=", "<<x>>="} << "You plan <<later>>.";
    QTest::newRow("letter case ignored") << "First\nTelephone <<Phone>>" << QStringList{"<<PHONE>>="} << "First";
    QTest::newRow("the only line") << "Telephone <<P>>" << QStringList{"<<P>>="} << "";
    QTest::newRow("the last two lines") << "First\nTelephone <<P>>\nFax <<F>>" << QStringList{"<<P>>=", "<<F>>="} << "First";
    QTest::newRow("after a table") << "| | You |\n| Name | <<a>> |\n| Age | <<b>> |\nTelephone <<P>>\nAfter"
                                   << QStringList{"<<a>>=Jo", "<<b>>=", "<<P>>="} << "\n\nYou\nName\nJo\nAfter";
    QTest::newRow("last, after a table") << "| | You |\n| Name | <<a>> |\nTelephone <<P>>"
                                         << QStringList{"<<a>>=Jo", "<<P>>="} << "\n\nYou\nName\nJo\n";
    QTest::newRow("a cell is no line") << "| Name | Bequest <<b>> |\n| Age | 59 |" << QStringList{"<<b>>="}
                                       << "\nName\nBequest\nAge\n59\n";
}

void TestDocuments::aLineOfEmptiedFieldsGoesWithItsWords()
{
    QFETCH(QString, markup);
    QFETCH(QStringList, fill);
    QFETCH(QString, expected);
    auto doc = FromMarkup(markup);
    QList<std::pair<QString, QString>> fields;
    for (const QString &f : std::as_const(fill))
        fields.append({f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1)});
    RichText::FillFields(doc->Body(), fields);
    QCOMPARE(doc->Body()->toPlainText(), expected);
}

void TestDocuments::emptiedFieldsLeaveNoGap()
{
    QFETCH(QString, markup);
    QFETCH(QStringList, fill);
    QFETCH(QString, expected);
    auto doc = FromMarkup(markup);
    QTextDocument *body = doc->Body();
    const RichText::TFieldLines lines = RichText::FieldOnlyLines(body);
    for (const QString &f : std::as_const(fill)) {
        const QString field = f.section(QLatin1Char('='), 0, 0), value = f.section(QLatin1Char('='), 1);
        if (value.isEmpty())
            QCOMPARE(RichText::RemoveAll(body, field), 1);
        else
            QCOMPARE(RichText::ReplaceAll(body, field, value), 1);
    }
    RichText::RemoveBlankLines(lines);
    QCOMPARE(body->toPlainText(), expected);
}

void TestDocuments::pieceKeepsPicturesAndHeadings()
{
    const QString same = QStringLiteral("docx:word/media/image1.png");
    auto dest = FromMarkup(QStringLiteral("*Before <<Piece>>* after\n"));
    dest->Body()->addResource(QTextDocument::ImageResource, QUrl(same), Solid(Qt::red));
    QTextCursor end(dest->Body());
    end.movePosition(QTextCursor::End);
    QTextImageFormat red;
    red.setName(same);
    end.insertImage(red);

    auto piece = FromMarkup(QStringLiteral("# Saving more\nExtra **savings** help.\n"));
    piece->Body()->addResource(QTextDocument::ImageResource, QUrl(same), Solid(Qt::blue));
    QTextCursor pc(piece->Body());
    pc.movePosition(QTextCursor::End);
    QTextImageFormat blue;
    blue.setName(same);
    blue.setWidth(30);
    blue.setHeight(15);
    pc.insertImage(blue);

    const TDocRange hit = RichText::ReplaceFirst(dest->Body(), QStringLiteral("<<Piece>>"), QString());
    QVERIFY(!hit.IsNull());
    RichText::InsertPiece(*dest, hit.End, *piece, true);
    QTextDocument *body = dest->Body();
    QVERIFY2(body->toPlainText().contains(QStringLiteral("Saving more")), qPrintable(body->toPlainText()));

    const QList<QTextImageFormat> images = Images(body);
    QCOMPARE(images.size(), 2);
    QStringList colours;
    for (const QTextImageFormat &f : images)
        colours << body->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().pixelColor(1, 1).name();
    QVERIFY2(colours.contains(QColor(Qt::red).name()) && colours.contains(QColor(Qt::blue).name()),
             qPrintable(colours.join(u',')));
    QVERIFY(images[0].name() != images[1].name());

    bool headingFound = false;
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(QStringLiteral("Saving more"))) {
            headingFound = true;
            QCOMPARE(b.blockFormat().headingLevel(), 1);
            QCOMPARE(b.blockFormat().property(RichProperty::StyleId).toString(), QStringLiteral("Heading1"));
        }
        const int at = b.text().indexOf(QStringLiteral("savings"));
        if (at >= 0) // destination's format: italic, not the piece's bold
            QVERIFY(FormatAt(body, b.position() + at).fontItalic());
    }
    QVERIFY(headingFound);
    // The piece itself is untouched.
    QCOMPARE(Images(piece->Body())[0].name(), same);

    // A section placed where a new page begins still begins that page.
    auto outline = FromMarkup(QStringLiteral("Contents\n@pagebreak\n<<Scope>>\n"));
    const TDocRange at = RichText::ReplaceFirst(outline->Body(), QStringLiteral("<<Scope>>"), QString());
    RichText::InsertPiece(*outline, at.End, *piece, true);
    const QTextBlock placed = outline->Body()->findBlock(at.Start);
    QCOMPARE(placed.text(), QStringLiteral("Saving more"));
    QVERIFY(placed.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(placed.blockFormat().headingLevel(), 1);
}

void TestDocuments::markersAreCountedAndRemoved()
{
    const QString marker = QString::fromLatin1(Templates::kVersionMarker);
    auto twice = FromMarkup(marker + QStringLiteral("\nText\nversion 0.1 ALPHA\n"));
    QCOMPARE(Templates::RemoveVersionMarkers(twice->Body()), 2);
    QVERIFY(RichText::FindAll(twice->Body(), marker).isEmpty());
    auto none = FromMarkup(QStringLiteral("Text only\n"));
    QCOMPARE(Templates::RemoveVersionMarkers(none->Body()), 0);
}

void TestDocuments::tableOfContentsListsHeadingsWithPages()
{
    auto doc = FromMarkup(QStringLiteral("<<TOC>>\n# Scope\nText\n@pagebreak\n# Risks\n## Market risk\nText\n"));
    const TDocRange at = RichText::ReplaceFirst(doc->Body(), QStringLiteral("<<TOC>>"), QString());
    QCOMPARE(RichText::InsertTableOfContents(*doc, at.Start), 3);
    QStringList entries;
    for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().property(RichProperty::TocEntry).toBool())
            entries << b.text();
    QCOMPARE(entries, (QStringList{QStringLiteral("Scope\t1"), QStringLiteral("Risks\t2"), QStringLiteral("Market risk\t2")}));
    // An update rebuilds it in place instead of adding a second table.
    QCOMPARE(RichText::UpdateTableOfContents(*doc, 0), 3);
    int count = 0;
    for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
        count += b.blockFormat().property(RichProperty::TocEntry).toBool();
    QCOMPARE(count, 3);
    QCOMPARE(doc->Body()->findBlockByNumber(3).text(), QStringLiteral("Scope"));
}

// Landscape pages hold fewer lines: the headings move on, and the contents
// follow them, their numbers at the right edge of the wider text.
void TestDocuments::contentsFollowTheirHeadingsToAnotherLayout()
{
    QString markup = QStringLiteral("<<TOC>>\n# Scope\n");
    for (int i = 1; i <= 60; ++i)
        markup += QStringLiteral("Line %1 of the scope.\n").arg(i);
    markup += QStringLiteral("## Market risk\nText\n");
    auto doc = FromMarkup(markup);
    const TDocRange at = RichText::ReplaceFirst(doc->Body(), QStringLiteral("<<TOC>>"), QString());
    QCOMPARE(RichText::InsertTableOfContents(*doc, at.Start), 2);
    // Each entry: its number, the page its heading starts on, and its stop from the margin.
    struct TEntry {
        int Shown, Page;
        double Stop;
    };
    const auto entries = [&doc] {
        QList<TEntry> out;
        const QList<int> pages = RichText::BlockPages(*doc);
        for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().property(RichProperty::TocEntry).toBool())
                for (QTextBlock h = b.next(); h.isValid(); h = h.next())
                    if (h.blockFormat().headingLevel() > 0 && h.text() == b.text().section(u'\t', 0, 0)) {
                        out.append({b.text().section(u'\t', 1).toInt(), pages.value(h.blockNumber()),
                                    b.blockFormat().tabPositions().value(0).position + RichText::TabOrigin(b.blockFormat(), 40)});
                        break;
                    }
        return out;
    };
    const QList<TEntry> upright = entries();
    QCOMPARE(upright.size(), 2);
    for (const TEntry &e : upright)
        QCOMPARE(e.Shown, e.Page);
    QVERIFY(!RichText::RenumberTableOfContents(*doc)); // they hold already

    PageLayout::SetPageAt(*doc, 0, PageLayout::WithOrientation(doc->FirstPage(), true));
    QVERIFY(RichText::RenumberTableOfContents(*doc));
    const QList<TEntry> wide = entries();
    QCOMPARE(wide.size(), 2);
    QVERIFY2(wide[1].Page > upright[1].Page, qPrintable(QString::number(wide[1].Page)));
    const TPageLayout page = doc->FirstPage();
    for (const TEntry &e : wide) {
        QCOMPARE(e.Shown, e.Page);
        QCOMPARE(e.Stop, RichText::PointsToUnits(page.Width - page.Left - page.Right) - 1);
    }
    QVERIFY(wide[0].Stop > upright[0].Stop + 200);
    QVERIFY(!RichText::RenumberTableOfContents(*doc));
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
