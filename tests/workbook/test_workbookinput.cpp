// Workbooks the engine refuses to read, with a message that names the file and
// the file left as it was: files that are no workbook, packages that would
// unpack to far more than any workbook (zip bombs), and sheets whose row or
// column numbers lie beyond a sheet's last.
#include "CraftedZip.h"
#include "WorkbookFile.h"
#include "WorkbookReaders.h"
#include "Xlsx.h"

#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr quint32 kMegabyte = 1 << 20;

const QByteArray kSheetStart = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// A blank workbook whose first sheet is `sheetXml` and which holds `extra` files besides.
QByteArray workbookWith(const QByteArray &sheetXml, const TZipEntries &extra = {})
{
    TZipEntries sheet;
    if (!sheetXml.isEmpty())
        sheet.emplace_back(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml);
    return Repacked(TXlsxWorkbook::New(1)->SaveToBytes(false), sheet, extra);
}

QByteArray sheetWithData(const QByteArray &before, const QByteArray &rows)
{
    return kSheetStart + before + "<sheetData>" + rows + "</sheetData></worksheet>";
}

// Bytes that deflate cannot make smaller.
QByteArray noise(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    gen.fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    return b;
}

} // namespace

class TestWorkbookInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unreadableFilesGiveClearMessages_data();
    void unreadableFilesGiveClearMessages();
    void hostileRowAndColumnNumbers_data();
    void hostileRowAndColumnNumbers();
    void elementsNestedTooDeep_data();
    void elementsNestedTooDeep();
};

void TestWorkbookInput::unreadableFilesGiveClearMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // a pattern
    QTest::newRow("text named .xlsx") << "notes.xlsx" << QByteArray("just some text\n") << "is not an Excel workbook";
    QTest::newRow("cut zip") << "cut.xlsx" << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00garbage", 17) << "";
    QTest::newRow("zip without workbook") << "other.xlsx" << QByteArray() << "is not an Excel workbook";
    QTest::newRow("text named .xls") << "notes.xls" << QByteArray("a,b\n1,2\n") << "could not be read as an Excel workbook";

    // Zip bombs. A real one: a sheet of 8 MB that packs a thousand times smaller.
    const QByteArray padded = kSheetStart + "<sheetData/>" + QByteArray(8 * kMegabyte, ' ') + "</worksheet>";
    QTest::newRow("a sheet packed a thousand times smaller")
        << "bomb.xlsx" << workbookWith(padded)
        << R"(the file xl/worksheets/sheet1\.xml in it unpacks to \d+ times its packed size, more than the 200 times allowed)";
    // Directories claiming what the files would unpack to, each under the other limits.
    QTest::newRow("a file claiming a gigabyte") << "huge.xlsx"
                                           << WithClaimedSize(workbookWith({}, {{"xl/media/a.bin", noise(6 * kMegabyte)}}),
                                                              QStringLiteral("xl/media/a.bin"), 1024 * kMegabyte)
                                           << "the file xl/media/a.bin in it unpacks to 1024 MB, more than the 100 MB allowed";
    QByteArray many = workbookWith({}, {{"xl/media/a.bin", noise(kMegabyte)},
                                        {"xl/media/b.bin", noise(kMegabyte)},
                                        {"xl/media/c.bin", noise(kMegabyte)}});
    for (const char *entry : {"xl/media/a.bin", "xl/media/b.bin", "xl/media/c.bin"})
        many = WithClaimedSize(many, QString::fromLatin1(entry), 99 * kMegabyte);
    QTest::newRow("files of 99 MB, three of them") << "many.xlsx" << many
                                                   << "its files unpack to more than the 250 MB allowed together";
    // Files small enough to be packed as well as they may be, forty together.
    TZipEntries spaces;
    for (int i = 0; i < 40; ++i)
        spaces.emplace_back(QStringLiteral("xl/media/%1.txt").arg(i), QByteArray(kMegabyte, ' '));
    QTest::newRow("forty files packed a thousand times smaller")
        << "spaces.xlsx" << workbookWith({}, spaces)
        << "times their packed size, more than the 200 times allowed";
}

void TestWorkbookInput::unreadableFilesGiveClearMessages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (content.isEmpty()) {
        Python(QStringLiteral("import sys,zipfile;z=zipfile.ZipFile(sys.argv[1],'w');z.writestr('a.txt','x');z.close()"), {path});
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    try {
        OpenWorkbookFile(path);
        QFAIL("opened");
    } catch (const EWorkbookError &e) {
        QVERIFY2(e.message().contains(QRegularExpression(message)) && e.message().contains(name), qPrintable(e.message()));
        if (message.isEmpty())
            QVERIFY2(e.message().contains(QLatin1String("damaged")) || e.message().contains(QLatin1String("not an Excel")),
                     qPrintable(e.message()));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestWorkbookInput::hostileRowAndColumnNumbers_data()
{
    // What comes before a sheet's data, the rows, the columns up to which the
    // engine then sets a width (0: none), and the refusal; without one, the cell
    // (2, 1) of the rows read back as given.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("widthUpTo");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("cell");
    QTest::newRow("numbered and unnumbered rows")
        << QByteArray() << QByteArray("<row r=\"1\"/><row><c><v>7</v></c><c><v>8</v></c></row>") << 0 << QString()
        << "n:7";
    QTest::newRow("an unnumbered row after the largest int")
        << QByteArray() << QByteArray("<row r=\"2147483647\"><c r=\"A1\"><v>1</v></c></row><row><c><v>2</v></c></row>")
        << 0 << "it has a row 2147483647" << "";
    QTest::newRow("a row beyond the last") << QByteArray() << QByteArray("<row r=\"1048577\"/>") << 0
                                           << "it has a row 1048577" << "";
    QTest::newRow("a row of 30 digits") << QByteArray() << QByteArray("<row r=\"" + QByteArray(30, '9') + "\"/>") << 0
                                        << "it has a row 999" << "";
    QTest::newRow("unnumbered rows counting past the last")
        << QByteArray() << QByteArray("<row r=\"1048576\"/><row/>") << 0 << "it has a row 1048577" << "";
    QTest::newRow("a cell beyond the last column") << QByteArray() << QByteArray("<row r=\"2\"><c r=\"XFE2\"/></row>")
                                                   << 0 << "it has a cell XFE2" << "";
    QTest::newRow("a cell of fifteen letters") << QByteArray()
                                               << QByteArray("<row r=\"2\"><c r=\"AAAAAAAAAAAAAAA2\"/></row>") << 0
                                               << "it has a cell AAAAAAAAAAAAAAA2" << "";
    QTest::newRow("unnumbered cells counting past the last column")
        << QByteArray() << QByteArray("<row r=\"2\"><c r=\"XFD2\"/><c/></row>") << 0 << "it has a cell XFE2" << "";
    QTest::newRow("columns set up to the largest int")
        << QByteArray("<cols><col min=\"1\" max=\"2147483647\" width=\"9\"/></cols>") << QByteArray() << 0
        << "it sets columns up to 2147483647" << "";
    QTest::newRow("columns set up to the one after the last")
        << QByteArray("<cols><col min=\"16384\" max=\"16385\" width=\"9\"/></cols>") << QByteArray() << 0
        << "it sets columns up to 16385" << "";
    // The engine sets no width it would refuse to read.
    QTest::newRow("a width set up to the last column") << QByteArray() << QByteArray() << 16384 << QString() << "";
    QTest::newRow("a width set up to the one after the last")
        << QByteArray() << QByteArray() << 16385 << "cannot set columns up to 16385" << "";
}

void TestWorkbookInput::hostileRowAndColumnNumbers()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, rows);
    QFETCH(int, widthUpTo);
    QFETCH(QString, refusal);
    QFETCH(QString, cell);
    auto wb = TXlsxWorkbook::FromBytes(workbookWith(sheetWithData(before, rows)), QStringLiteral("hostile.xlsx"));
    try {
        if (widthUpTo > 0)
            wb->SetColWidth(widthUpTo - 1, widthUpTo, 9);
        const QString read = wb->CellText(2, 1);
        QVERIFY2(refusal.isEmpty(), "read");
        QCOMPARE(read, cell);
    } catch (const EWorkbookError &e) {
        QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal)
                     && e.message().contains(QLatin1String("beyond the sheet's last")),
                 qPrintable(e.message()));
    }
}

// A cell's rich text nested a hundred levels deep is read and overwritten; a
// million levels, which freeing the old value would recurse through to the end
// of the stack, are refused with the limit named, as often as they are asked for.
void TestWorkbookInput::elementsNestedTooDeep_data()
{
    QTest::addColumn<int>("levels");
    QTest::newRow("100") << 100;
    QTest::newRow("1000000") << 1000000;
}

void TestWorkbookInput::elementsNestedTooDeep()
{
    QFETCH(int, levels);
    // Each level numbered, so that the sheet packs no smaller than real sheets do.
    QByteArray rich;
    for (quint32 i = 0; i < quint32(levels); ++i)
        rich += "<r n=\"" + QByteArray::number(i * 2654435761u, 16) + "\">";
    rich += "<t>deep</t>";
    for (int i = 0; i < levels; ++i)
        rich += "</r>";
    const QByteArray rows = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is>" + rich + "</is></c></row>";
    auto wb = TXlsxWorkbook::FromBytes(workbookWith(sheetWithData({}, rows)), QStringLiteral("nested.xlsx"));
    try {
        QCOMPARE(wb->CellText(2, 1), QStringLiteral("s:deep"));
        wb->SetNumber(2, 1, 7);
        QCOMPARE(wb->CellText(2, 1), QStringLiteral("n:7"));
        QVERIFY2(levels <= 100, "read");
    } catch (const EWorkbookError &e) {
        QVERIFY2(levels > 100 && e.message().contains(QLatin1String("nested more than 256 levels deep"))
                     && e.message().contains(QLatin1String("xl/worksheets/sheet1.xml")),
                 qPrintable(e.message()));
        // Refused again, not taken as read the second time.
        QVERIFY_THROWS_EXCEPTION(EWorkbookError, wb->CellText(2, 1));
    }
}

QTEST_GUILESS_MAIN(TestWorkbookInput)
#include "test_workbookinput.moc"
