// The .docx reader and writer against python-docx: what our templates use,
// sections, tables and fields, footers with page numbers, tab stops and keeps;
// protection ours and other word processors', held only when enforced; and
// tables or elements nested too deep refused.
#include "CraftedZip.h"
#include "DocumentErrors.h"
#include "DocumentFixtures.h"
#include "Docx.h"
#include "OoxmlCrypto.h"
#include "MergeFields.h"
#include "PageLayout.h"
#include "RichDocument.h"
#include "RichTables.h"
#include "RichTextOps.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QUrl>
#include <QtTest>

#include <algorithm>

using namespace fixture;

namespace {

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

// A .docx of three lines, the middle one also its page header's, with that
// line's paragraph in `part` (the body or the header) replaced by `nested`,
// read over a document of a line of its own: refused with a message naming
// `limit`, the document holding its line still; with no limit, read.
void ReadNested(const QString &part, const QByteArray &nested, const QString &limit,
                std::unique_ptr<TRichDocument> &doc)
{
    auto source = FromMarkup(QStringLiteral("Opening words\nNESTHERE\nClosing words\n"));
    QTextCursor(source->Header()).insertText(QStringLiteral("NESTHERE"));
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

    doc = FromMarkup(QStringLiteral("What was there before.\n"));
    try {
        Docx::Read(PackZip(entries, 6), *doc);
        QVERIFY2(limit.isEmpty(), "the read should have failed");
    } catch (const EDocumentError &e) {
        QVERIFY2(!limit.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(limit), qPrintable(e.message()));
        QCOMPARE(doc->Body()->toPlainText(), QStringLiteral("What was there before."));
        QVERIFY(!doc->HasHeader());
    }
}

// Each of `wanted` among the lines python printed.
void VerifySaid(const QString &seen, const QStringList &wanted)
{
    for (const QString &w : wanted)
        QVERIFY2(seen.contains(w), qPrintable(w + QStringLiteral(" not in:\n") + seen));
}

// The file at `path` that python made (printing "ok"), read into `doc`.
void ReadMade(const QString &made, const QString &path, TRichDocument &doc)
{
    QCOMPARE(made.trimmed(), QStringLiteral("ok"));
    Docx::Read(ReadAll(path), doc);
}

} // namespace

class TestDocx : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;

private Q_SLOTS:
    void tablesNestedTooDeepAreRefused_data();
    void tablesNestedTooDeepAreRefused();
    void elementsNestedTooDeepAreRefused_data();
    void elementsNestedTooDeepAreRefused();
    void docxAgainstPythonDocx();
    void sectionsTablesAndFieldsAgainstPythonDocx();
    void passwordProtectionAgainstPython();
    void protectionOfOtherWordProcessors_data();
    void protectionOfOtherWordProcessors();
    void aWrongPasswordCostsWhatARightOneDoes_data();
    void aWrongPasswordCostsWhatARightOneDoes();
    void roundsBeyondTheFormatsLimitAreRefusedUnhashed_data();
    void roundsBeyondTheFormatsLimitAreRefusedUnhashed();
    void protectionHoldsOnlyWhenEnforced_data();
    void protectionHoldsOnlyWhenEnforced();
    void footerWithPageNumbersAgainstPythonDocx();
    void tabStopsAndKeepsAgainstPythonDocx_data();
    void tabStopsAndKeepsAgainstPythonDocx();
};

// Tables in cells of tables from another program: 8 levels read whole, one
// more is refused with a message that names the limit, in the body or the
// page header alike, and the document keeps what it had.
void TestDocx::tablesNestedTooDeepAreRefused_data()
{
    QTest::addColumn<QString>("part"); // where the tables stand
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("refused");
    QTest::newRow("8 deep") << "word/document.xml" << 8 << false;
    QTest::newRow("9 deep") << "word/document.xml" << 9 << true;
    QTest::newRow("20 deep") << "word/document.xml" << 20 << true;
    QTest::newRow("9 deep in the page header") << "word/header1.xml" << 9 << true;
}

void TestDocx::tablesNestedTooDeepAreRefused()
{
    QFETCH(QString, part);
    QFETCH(int, depth);
    QFETCH(bool, refused);
    // Each level a paragraph and, in the same cell, the next level's table.
    QByteArray nested;
    for (int level = depth; level >= 1; --level)
        nested = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Level" + QByteArray::number(level) + "</w:t></w:r></w:p>" + nested
                 + "<w:p/></w:tc></w:tr></w:tbl>";
    std::unique_ptr<TRichDocument> doc;
    ReadNested(part, nested, refused ? QStringLiteral("tables nested more than 8 deep") : QString(), doc);
    if (QTest::currentTestFailed() || refused)
        return;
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
void TestDocx::elementsNestedTooDeepAreRefused_data()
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

void TestDocx::elementsNestedTooDeepAreRefused()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, open);
    QFETCH(QByteArray, close);
    QFETCH(int, levels);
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
    std::unique_ptr<TRichDocument> doc;
    ReadNested(part, nested, levels > 100 ? QStringLiteral("nested more than 256 levels deep") : QString(), doc);
    if (QTest::currentTestFailed() || levels > 100)
        return;
    QCOMPARE(Normalised(doc->Body()->toPlainText()), QStringLiteral("Opening words Deep words Closing words"));
}

// python-docx writes a document with what our templates use; we read it, write it
// back, and python-docx finds the same content in ours.
void TestDocx::docxAgainstPythonDocx()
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
    TRichDocument doc;
    ReadMade(made, theirs, doc);
    if (QTest::currentTestFailed())
        return;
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
    VerifySaid(seen, {QStringLiteral("Heading 1 | Your retirement |"),
                      QStringLiteral("| Plain bold italic red marked under | -B----"),
                      QStringLiteral("Heading 2 | Details |"),
                      QStringLiteral("table [['Asset', 'Value'], ['Home', '<<Home>>']]"),
                      QStringLiteral("header Prepared by <<AdviserName>>"),
                      QStringLiteral("pictures 1 1.0"), // still an inch
                      QStringLiteral("protection True")});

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
void TestDocx::passwordProtectionAgainstPython()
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
void TestDocx::protectionOfOtherWordProcessors_data()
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

void TestDocx::protectionOfOtherWordProcessors()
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

// The check hashes the password and its legacy key to the end whichever
// fits, if either: a wrong password runs the rounds a right one does, two
// chains of the file's count, and so gives away nothing by its time.
void TestDocx::aWrongPasswordCostsWhatARightOneDoes_data()
{
    QTest::addColumn<bool>("older");   // cryptAlgorithmSid, hash, salt, cryptSpinCount
    QTest::addColumn<bool>("overKey"); // hashes the legacy key, not the password
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("fits");
    for (const bool older : {false, true}) {
        for (const bool overKey : {false, true}) {
            if (older && !overKey)
                continue; // the older form always hashes the key
            const char *form = older ? "older" : overKey ? "named, over the key" : "named, over the password";
            QTest::addRow("%s, right", form) << older << overKey << "Example" << true;
            QTest::addRow("%s, one letter off", form) << older << overKey << "Examplf" << false;
            QTest::addRow("%s, none", form) << older << overKey << "" << false;
        }
    }
}

void TestDocx::aWrongPasswordCostsWhatARightOneDoes()
{
    QFETCH(bool, older);
    QFETCH(bool, overKey);
    QFETCH(QString, typed);
    QFETCH(bool, fits);
    constexpr int kSpinCount = 1000;
    const QString set = QStringLiteral("Example");
    QMap<QString, QString> protection =
        OoxmlCrypto::PasswordProtection(overKey ? OoxmlCrypto::LegacyPasswordKey(set) : set, kSpinCount);
    if (older) {
        protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")},
                      {QStringLiteral("enforcement"), QStringLiteral("1")},
                      {QStringLiteral("cryptAlgorithmSid"), QStringLiteral("14")},
                      {QStringLiteral("cryptSpinCount"), protection.value(QStringLiteral("spinCount"))},
                      {QStringLiteral("hash"), protection.value(QStringLiteral("hashValue"))},
                      {QStringLiteral("salt"), protection.value(QStringLiteral("saltValue"))}};
    }
    using OoxmlCrypto::TProtectionCheck;
    const quint64 before = OoxmlCrypto::HashRoundsRun();
    QCOMPARE(OoxmlCrypto::CheckProtectionPassword(protection, typed),
             fits ? TProtectionCheck::Fits : TProtectionCheck::Wrong);
    QCOMPARE(OoxmlCrypto::HashRoundsRun() - before, quint64(2 * kSpinCount));
}

// The format allows up to ten million rounds: a protection asking for more,
// or for a count that is no number, cannot be checked and costs no hashing;
// ten million itself is taken (the check, cancelled before it starts, runs none).
void TestDocx::roundsBeyondTheFormatsLimitAreRefusedUnhashed_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<QString>("spinCount");
    QTest::addColumn<bool>("taken");
    for (const bool older : {false, true}) {
        const char *form = older ? "older" : "named";
        QTest::addRow("%s, ten million", form) << older << "10000000" << true;
        QTest::addRow("%s, one more", form) << older << "10000001" << false;
        QTest::addRow("%s, past an int", form) << older << "4294967297" << false;
        QTest::addRow("%s, below none", form) << older << "-1" << false;
        QTest::addRow("%s, no number", form) << older << "many" << false;
    }
}

void TestDocx::roundsBeyondTheFormatsLimitAreRefusedUnhashed()
{
    QFETCH(bool, older);
    QFETCH(QString, spinCount);
    QFETCH(bool, taken);
    const QString hash = QString::fromLatin1(QByteArray(64, 'x').toBase64());
    const QString salt = QString::fromLatin1(QByteArray(16, 'y').toBase64());
    QMap<QString, QString> protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")},
                                         {QStringLiteral("enforcement"), QStringLiteral("1")}};
    if (older)
        protection.insert({{QStringLiteral("cryptAlgorithmSid"), QStringLiteral("14")},
                           {QStringLiteral("cryptSpinCount"), spinCount},
                           {QStringLiteral("hash"), hash},
                           {QStringLiteral("salt"), salt}});
    else
        protection.insert({{QStringLiteral("algorithmName"), QStringLiteral("SHA-512")},
                           {QStringLiteral("spinCount"), spinCount},
                           {QStringLiteral("hashValue"), hash},
                           {QStringLiteral("saltValue"), salt}});
    QCOMPARE(OoxmlCrypto::CanCheckProtectionPassword(protection), taken);
    using OoxmlCrypto::TProtectionCheck;
    const std::atomic_bool cancelled{true};
    const quint64 before = OoxmlCrypto::HashRoundsRun();
    QCOMPARE(OoxmlCrypto::CheckProtectionPassword(protection, QStringLiteral("Example"), &cancelled),
             taken ? TProtectionCheck::Cancelled : TProtectionCheck::CannotCheck);
    QCOMPARE(OoxmlCrypto::HashRoundsRun() - before, quint64(0));
}

// A file's protection holds only when its enforcement is on ("1", "true",
// "on"); turned off ("0", "false", "off") or not said, as the format reads it
// then, the document is neither read-only nor asks for a password, and the
// protection is written back as it came, for the program that set it.
void TestDocx::protectionHoldsOnlyWhenEnforced_data()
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

void TestDocx::protectionHoldsOnlyWhenEnforced()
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
void TestDocx::footerWithPageNumbersAgainstPythonDocx()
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
    VerifySaid(seen, {QStringLiteral("linked False"), QStringLiteral("text Prepared for Jo - Page "),
                      QStringLiteral("fields ['PAGE', 'NUMPAGES']"), QStringLiteral("body Agreed advice")});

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
    TRichDocument read;
    ReadMade(made, theirs, read);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(read.Footer()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Page  of "));
    QCOMPARE(fieldsOf(read.Footer()), (QStringList{QStringLiteral("PAGE={PAGE}"), QStringLiteral("NUMPAGES={NUMPAGES}")}));
    QCOMPARE(read.Body()->toPlainText(), QStringLiteral("Their advice"));
}

// What the page layout, table design and mail merge tools make survives a
// .docx both ways: landscape and Letter sections, borders, shading and a
// header row, and merge fields showing names or values.
void TestDocx::sectionsTablesAndFieldsAgainstPythonDocx()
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
    VerifySaid(seen, {QStringLiteral(
                          "section PORTRAIT (0) 595 842\nsection LANDSCAPE (1) 842 595\nsection PORTRAIT (0) 612 792"),
                      QStringLiteral("borders 8 4 1F3A5F"), QStringLiteral("header row True"),
                      QStringLiteral("fills 1F3A5F None FFEECC"),
                      QStringLiteral("fields [' MERGEFIELD FirstName ', ' MERGEFIELD \"InvProp \" ']")});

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
    TRichDocument other;
    ReadMade(made, theirs, other);
    if (QTest::currentTestFailed())
        return;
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

void TestDocx::tabStopsAndKeepsAgainstPythonDocx_data()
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
void TestDocx::tabStopsAndKeepsAgainstPythonDocx()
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

QTEST_MAIN(TestDocx)
#include "test_docx.moc"
