// The workbook engine and the audit workbook's conventions, read back with
// openpyxl and ssconvert.
#include "AuditWorkbook.h"
#include "WorkbookFile.h"
#include "WorkbookReaders.h"
#include "Xlsx.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// A key missing anywhere along the path gives an empty object instead of failing, so an absent
// sheet or cell compares as {} and the test fails on the comparison.
QJsonObject sheetOf(const QJsonObject &dump, const QString &name)
{
    return dump[QStringLiteral("sheet")].toObject()[name].toObject();
}
QJsonObject cellOf(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    return sheetOf(dump, sheet)[QStringLiteral("cells")].toObject()[ref].toObject();
}
// The format object of a cell in the dump; empty when the dump was made without formats or the
// cell is absent.
QJsonObject formatOf(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    return cellOf(dump, sheet, ref)[QStringLiteral("format")].toObject();
}
// Numbers go through QString::number, so a hidden row stored as the number 20 reads "20"; any
// other value goes through toString, which gives "" for null or non-string values.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << (x.isDouble() ? QString::number(x.toDouble()) : x.toString());
    return out;
}

QByteArray zipEntry(const QString &path, const QString &entry)
{
    // The entry's bytes come back hex-encoded and stay that way, which keeps binary data whole
    // through Python's text output; callers compare the hex as is or decode it with
    // QByteArray::fromHex. If the entry is missing, the traceback Python prints is what comes
    // back.
    return Python(QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).hex().encode())"),
                  {path, entry})
        .toLatin1();
}

// Loads the saved package, runs CheckSchemaOrder on every part whose name ends in .xml, and
// prefixes each problem with its part's name; an empty list means no XML part broke the element
// order.
QStringList orderProblems(const QString &path)
{
    auto wb = TXlsxWorkbook::Load(path);
    QStringList out;
    for (const QString &part : wb->PartNames())
        if (part.endsWith(QLatin1String(".xml")))
            for (const QString &p : CheckSchemaOrder(wb->PartBytes(part)))
                out << part + QStringLiteral(": ") + p;
    return out;
}

// A user's workbook written by another program: a sheet of their own with a
// filled cell, and a macro project.
QString makeUserWorkbook(const QString &dir, bool macros)
{
    const QString path = dir + (macros ? QStringLiteral("/user.xlsm") : QStringLiteral("/user.xlsx"));
    // xlsxwriter writes this workbook, so its cells come from a writer other than the engine under
    // test: a bold cell with a yellow fill, a number, a formula stored with the cached result 84,
    // and text padded with spaces. With "1" the macro project file from the python3-xlsxwriter
    // examples is added.
    const QString out = Python(QStringLiteral(R"(
import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet('My notes')
fill = wb.add_format({'bg_color': '#FFFF00', 'bold': True})
ws.write('A1', 'Kept', fill)
ws.write('B2', 42)
ws.write_formula('C3', '=B2*2', None, 84)
ws.write('A5', '  padded  ')
if sys.argv[2] == '1':
    wb.add_vba_project('/usr/share/doc/python3-xlsxwriter/examples/vbaProject.bin')
wb.close()
print('ok')
)"),
                               {path, macros ? QStringLiteral("1") : QStringLiteral("0")});
    // The script prints ok only after close(); without it the test carries on and fails on the
    // file later, with this warning saying why.
    if (!out.contains(QLatin1String("ok")))
        qWarning() << out;
    return path;
}


// A new workbook with the four sheets laid out, `fill` run on Results before the
// Balance Sheet is built. A1 of every sheet is marked: ssconvert's CSV drops
// empty leading rows and columns, and the mark keeps A1 where it is.
std::unique_ptr<TXlsxWorkbook> laidOut(const std::function<void(TXlsxWorkbook &)> &fill = {})
{
    // New(4) gives four sheets that are renamed before any layout is built, because the Create
    // functions find their sheets by these names.
    auto wb = TXlsxWorkbook::New(4);
    const QStringList names = {audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings};
    for (int i = 1; i <= 4; ++i) {
        wb->SelectSheet(i);
        wb->SetActiveSheetName(names[i - 1]);
        wb->SetText(1, 1, QStringLiteral("#"));
    }
    audit::CreateClientDataSheet(*wb);
    audit::CreateResultsSheet(*wb);
    if (fill) {
        // Selecting Results by name makes it the target of every Set call that fill makes.
        wb->SelectSheet(audit::Results);
        fill(*wb);
    }
    audit::CreateBalanceSheetSheet(*wb);
    audit::CreateForecastSettingsSheet(*wb);
    return wb;
}

// A recalculated cell by sheet index (0..3) and reference.
struct TRecalc {
    // The ssconvert sheets keyed by position from 0, each a list of CSV rows.
    std::map<int, QList<QStringList>> sheets;
    QString operator()(int sheet, const QString &ref) const
    {
        // ParseCellRef gives a row and a column from 1, while the CSV lists count from 0.
        // QList::value gives "" past the end of a row or the sheet, so an empty cell and one
        // beyond the CSV both read ""; "?" marks only a bad reference or a missing sheet.
        int row = 0, col = 0;
        if (!ParseCellRef(ref, row, col) || !sheets.count(sheet))
            return QStringLiteral("?");
        return sheets.at(sheet).value(row - 1).value(col - 1);
    }
    QString operator()(int sheet, const char *ref) const { return (*this)(sheet, QString::fromLatin1(ref)); }
    double number(int sheet, const QString &ref) const { return (*this)(sheet, ref).toDouble(); }
    double number(int sheet, const char *ref) const { return (*this)(sheet, ref).toDouble(); }
};

// A cell's format in short: font, bold/italic, fill, borders (thin lower case,
// medium upper case, in the order l r t b), number format, alignment, text control, style.
QString signature(const QJsonObject &f)
{
    // Borders are spelled out in the order left, right, top, bottom: ["medium", "", "medium",
    // "medium"] gives "LTB", thin left and right give "lr", and any other style gives "?".
    QString b;
    const QJsonArray sides = f[QStringLiteral("borders")].toArray();
    const char letters[] = "lrtb";
    for (int i = 0; i < 4; ++i) {
        const QString s = sides.at(i).toString();
        if (s == QLatin1String("thin"))
            b += QLatin1Char(letters[i]);
        else if (s == QLatin1String("medium"))
            b += QLatin1Char(letters[i] - 'a' + 'A');
        else if (!s.isEmpty())
            b += QLatin1Char('?');
    }
    // The font, number format and style always appear, even when empty; every other part appears
    // only when set, so the signature's word count varies from cell to cell.
    QStringList out{f[QStringLiteral("font")].toString()};
    if (f[QStringLiteral("bold")].toBool())
        out << QStringLiteral("bold");
    if (f[QStringLiteral("italic")].toBool())
        out << QStringLiteral("italic");
    if (!f[QStringLiteral("fill")].isNull())
        out << f[QStringLiteral("fill")].toString();
    if (!b.isEmpty())
        out << b;
    out << f[QStringLiteral("numFmt")].toString();
    if (!f[QStringLiteral("h")].isNull())
        out << f[QStringLiteral("h")].toString();
    // "v:" marks the vertical alignment, which would otherwise read like a horizontal one such as
    // "center".
    if (!f[QStringLiteral("v")].isNull())
        out << QStringLiteral("v:") + f[QStringLiteral("v")].toString();
    if (f[QStringLiteral("wrap")].toBool())
        out << QStringLiteral("wrap");
    if (f[QStringLiteral("shrink")].toBool())
        out << QStringLiteral("shrink");
    out << f[QStringLiteral("style")].toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each slot builds or opens a workbook, saves it with SaveWorkbookFile and reads the file back
// with openpyxl, ssconvert's recalculation or the zip's raw entries, so every check looks at the
// saved file, not at the engine's memory.
class TestWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void references_data();
    void references();
    void newWorkbookValuesAndOrder();
    void existingWorkbookKeepsWhatItDoesNotTouch();
    void macroProjectKeptByteForByte();
    void secondExportReplacesInsteadOfAdding();
    void catalogueFormatsReadModifyWrite();
    void conventionsPerSheet();
    void regionalShortDate_data();
    void regionalShortDate();
    void sheetLookupIgnoresCase();
    void workbookFromSsconvertGetsThemeAndStyles();
    void xlsRoundTrip();
    void failedSaveLeavesOldFileWhole();
    void checkerCatchesMisorderedElements();
    void clientDataAndSettingsRecalculate();
    void balanceSheetDeflates_data();
    void balanceSheetDeflates();
    void layoutCells_data();
    void layoutCells();
    void sheetStructure();
    void rebuildKeepsUserFormatsAddsNothing();
    void xlsKeepsTheLayouts();
};

void TestWorkbook::references_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    // Columns count in base 26 without a zero: CP is 3 × 26 + 16 = 94 and AF is 26 + 6 = 32;
    // XFD1048576 is the largest reference accepted, and XFE1 and A1048577, just past it, are
    // rejected below.
    QTest::newRow("A1") << "A1" << 1 << 1;
    QTest::newRow("CP112") << "CP112" << 112 << 94;
    QTest::newRow("$AF$108") << "$AF$108" << 108 << 32;
    QTest::newRow("XFD1048576") << "XFD1048576" << 1048576 << 16384;
}

void TestWorkbook::references()
{
    QFETCH(QString, ref);
    QFETCH(int, row);
    QFETCH(int, col);
    int r = 0, c = 0;
    QVERIFY(ParseCellRef(ref, r, c));
    QCOMPARE(r, row);
    QCOMPARE(c, col);
    // CellRef writes no dollar signs, so $AF$108 comes back as AF108.
    QCOMPARE(CellRef(row, col), QString(ref).remove(QLatin1Char('$')));
    // Row 0, digits before letters, a column past XFD, a row past 1048576, an empty text and
    // letters without a row must all be refused.
    for (const char *bad : {"A0", "1A", "XFE1", "A1048577", "", "A"})
        QVERIFY2(!ParseCellRef(QString::fromLatin1(bad), r, c), bad);
}

void TestWorkbook::newWorkbookValuesAndOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.xlsx"));
    auto wb = TXlsxWorkbook::New(4);
    const QStringList names = {audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings};
    for (int i = 1; i <= 4; ++i) {
        // Until renamed, New's sheets are called Sheet1 to Sheet4.
        QCOMPARE(wb->SheetName(i), QStringLiteral("Sheet%1").arg(i));
        wb->SelectSheet(i);
        wb->SetActiveSheetName(names[i - 1]);
    }
    wb->SelectSheet(audit::Results);
    // The arguments are row, then column: (13, 3) is C13 and (13, 7) is G13, the cells read back
    // below.
    wb->SetNumber(13, 3, 52);
    wb->SetNumber(13, 7, 0.025);
    wb->SetText(13, 5, QStringLiteral("Retired"));
    wb->SetText(2, 2, QStringLiteral(" "));           // whitespace only is a value
    wb->SetText(3, 2, QStringLiteral("  two  blanks "));
    wb->SetBool(4, 2, true);
    wb->SetFormula(5, 2, QStringLiteral("=C13*2"));
    // Row 1 is written after row 13, and AD1 (column 30) after A1, so the cells arrive out of the
    // order they take in the sheet; the schema check at the end still has to pass.
    wb->SetText(1, 1, QStringLiteral("later cell first"));
    wb->SetNumber(1, 30, 1e-7);
    // Row 20 is the only hidden row, and the dump lists it as "20".
    wb->SetRowHidden(20, true);
    SaveWorkbookFile(*wb, path);

    const QJsonObject d = OpenpyxlDump(path);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    QCOMPARE(strings(d[QStringLiteral("sheets")]), names);
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("C13"))[QStringLiteral("value")].toDouble(), 52.0);
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("G13"))[QStringLiteral("value")].toDouble(), 0.025);
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("E13"))[QStringLiteral("value")].toString(), QStringLiteral("Retired"));
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("B2"))[QStringLiteral("value")].toString(), QStringLiteral(" "));
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("B3"))[QStringLiteral("value")].toString(), QStringLiteral("  two  blanks "));
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("B4"))[QStringLiteral("value")].toBool(), true);
    // openpyxl reports a formula as its text with the leading "=", so this checks the formula was
    // stored, not its result.
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("B5"))[QStringLiteral("value")].toString(), QStringLiteral("=C13*2"));
    QCOMPARE(strings(sheetOf(d, audit::Results)[QStringLiteral("hidden")]), QStringList{QStringLiteral("20")});

    // Formulas carry no cached value; ssconvert computes them.
    const auto recalc = RecalculatedSheets(path);
    // Sheet 1 from 0 is Results, row index 4 is row 5 and field 1 is column B: B5 = C13 × 2 = 52 ×
    // 2 = 104.
    QCOMPARE(recalc.at(1).at(4).at(1), QStringLiteral("104"));
    // orderProblems runs a second time only to build the failure message.
    QVERIFY2(orderProblems(path).isEmpty(), qPrintable(orderProblems(path).join(QLatin1Char('\n'))));
}

void TestWorkbook::existingWorkbookKeepsWhatItDoesNotTouch()
{
    QTemporaryDir dir;
    const QString path = makeUserWorkbook(dir.path(), false);
    // The dump is taken before the engine opens the file, so it holds what xlsxwriter wrote.
    const QJsonObject before = OpenpyxlDump(path);
    auto wb = OpenWorkbookFile(path);
    QCOMPARE(wb->SheetCount(), 1);
    wb->AddSheet(audit::BalanceSheet);
    wb->SetNumber(7, 6, 1);
    wb->SelectSheet(1);
    wb->SetNumber(10, 1, 5); // beside the user's cells, not over them
    SaveWorkbookFile(*wb, path);

    const QJsonObject after = OpenpyxlDump(path);
    QVERIFY2(!after.contains(QStringLiteral("error")), qPrintable(after[QStringLiteral("error")].toString()));
    QCOMPARE(strings(after[QStringLiteral("sheets")]), (QStringList{QStringLiteral("My notes"), audit::BalanceSheet}));
    // Every cell the user wrote, value and format alike, must match its dump from before,
    // including the spaces around A5's text and the formula in C3.
    for (const char *ref : {"A1", "B2", "C3", "A5"})
        QCOMPARE(cellOf(after, QStringLiteral("My notes"), QString::fromLatin1(ref)),
                 cellOf(before, QStringLiteral("My notes"), QString::fromLatin1(ref)));
    QCOMPARE(formatOf(after, QStringLiteral("My notes"), QStringLiteral("A1"))[QStringLiteral("fill")].toString(),
             QStringLiteral("rgb:FFFF00"));
    // SelectSheet(1) moved the write to the user's sheet, where A10 lies below the user's cells.
    QCOMPARE(cellOf(after, QStringLiteral("My notes"), QStringLiteral("A10"))[QStringLiteral("value")].toDouble(), 5.0);
    QVERIFY(orderProblems(path).isEmpty());
}

void TestWorkbook::macroProjectKeptByteForByte()
{
    QTemporaryDir dir;
    const QString path = makeUserWorkbook(dir.path(), true);
    // The hex text has two characters per byte, so more than 1000 characters means the project has
    // more than 500 bytes.
    const QByteArray vba = zipEntry(path, QStringLiteral("xl/vbaProject.bin"));
    QVERIFY(vba.size() > 1000);
    auto wb = OpenWorkbookFile(path);
    QVERIFY(wb->HasMacroProject());
    wb->AddSheet(audit::Results);
    wb->SetText(2, 2, QStringLiteral("details"));
    SaveWorkbookFile(*wb, path);
    // The project is compared byte for byte from the zip itself, so any change to it fails, not
    // only one that openpyxl would notice.
    QCOMPARE(zipEntry(path, QStringLiteral("xl/vbaProject.bin")), vba);
    // The entry comes back as hex and is decoded before the content type is searched for.
    const QString types = QString::fromLatin1(QByteArray::fromHex(zipEntry(path, QStringLiteral("[Content_Types].xml"))));
    QVERIFY(types.contains(QLatin1String("application/vnd.ms-excel.sheet.macroEnabled.main+xml")));
    const QJsonObject d = OpenpyxlDump(path);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    QCOMPARE(cellOf(d, QStringLiteral("My notes"), QStringLiteral("A1"))[QStringLiteral("value")].toString(), QStringLiteral("Kept"));

    // A new workbook saved as .xlsm gets the macro-enabled type too.
    auto fresh = TXlsxWorkbook::New(1);
    SaveWorkbookFile(*fresh, dir.filePath(QStringLiteral("new.xlsm")));
    QVERIFY(QString::fromLatin1(QByteArray::fromHex(zipEntry(dir.filePath(QStringLiteral("new.xlsm")), QStringLiteral("[Content_Types].xml"))))
                .contains(QLatin1String("macroEnabled")));
}

void TestWorkbook::secondExportReplacesInsteadOfAdding()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twice.xlsx"));
    // Run once on a new workbook and again on the reopened file. The arguments are (row, column,
    // row, column): (2, 7, 2, 8) is G2:H2 and (5, 2, 5, 4) is B5:D5, the two merges expected
    // below.
    auto layout = [](TXlsxWorkbook &wb) {
        wb.SelectSheet(1);
        wb.Merge(2, 7, 2, 8);
        wb.Merge(5, 2, 5, 4);
        wb.AddListValidation(QStringLiteral("I2:J2"), {QStringLiteral("Nominal Dollars"), QStringLiteral("Real Dollars (CPI)")},
                             true, true, true, true);
        // Four status rules and two zero rules: the six rules counted below.
        wb.AddConditionalFormat(QStringLiteral("I7:J107 B7:B107"), audit::StatusColourRules(5));
        wb.AddConditionalFormat(QStringLiteral("N7:U106"), audit::ZeroNegativeRules(3));
        wb.SetDefinedName(QStringLiteral("BalanceSheetDeflator"), QStringLiteral("='Balance Sheet'!$I$2"));
        // Sheet 1, from row 2, column 6 to row 108, column 32: F2:AF108.
        wb.SetPrintArea(1, 2, 6, 108, 32);
    };
    {
        auto wb = TXlsxWorkbook::New(1);
        wb->SetActiveSheetName(audit::BalanceSheet);
        wb->Merge(2, 8, 3, 9); // a user's merge overlapping H2 of a layout merge
        layout(*wb);
        SaveWorkbookFile(*wb, path);
    }
    const QJsonObject once = OpenpyxlDump(path);
    {
        auto wb = OpenWorkbookFile(path);
        wb->SetDefinedName(QStringLiteral("balancesheetdeflator"), QStringLiteral("=1")); // same name, other case
        layout(*wb);
        SaveWorkbookFile(*wb, path);
    }
    const QJsonObject twice = OpenpyxlDump(path);
    const QJsonObject s1 = sheetOf(once, audit::BalanceSheet), s2 = sheetOf(twice, audit::BalanceSheet);
    // The user's merge H2:I3 from (2, 8, 3, 9) overlapped G2:H2 and is gone; the layout's merges
    // appear once each, as after the first export.
    QCOMPARE(strings(s2[QStringLiteral("merges")]), (QStringList{QStringLiteral("B5:D5"), QStringLiteral("G2:H2")}));
    QCOMPARE(s2[QStringLiteral("merges")], s1[QStringLiteral("merges")]);
    QCOMPARE(s2[QStringLiteral("validations")].toArray().size(), 1);
    QCOMPARE(s2[QStringLiteral("cf")].toArray().size(), 6);
    QCOMPARE(s2[QStringLiteral("cf")], s1[QStringLiteral("cf")]);
    // Two names after both exports: the print area and the deflator. The lower-case name given in
    // between was replaced, not added beside it, and the value is the same as after the first
    // export.
    QCOMPARE(twice[QStringLiteral("names")].toArray().size(), 2);
    QCOMPARE(twice[QStringLiteral("names")], once[QStringLiteral("names")]);
    QVERIFY(orderProblems(path).isEmpty());
}

void TestWorkbook::catalogueFormatsReadModifyWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formats.xlsx"));
    {
        auto wb = TXlsxWorkbook::New(1);
        // A user's own fill on three cells before the layout is written.
        TXFormat user = wb->CellFormat(1, 1);
        user.SetFillSolid(TXColor::FromRgb(255, 255, 0));
        // AddFormat returns the index that SetCellFormat puts on each of A5:C5.
        const int yellow = wb->AddFormat(user);
        for (int c = 1; c <= 3; ++c)
            wb->SetCellFormat(5, c, yellow);
        audit::TAuditFormats f(*wb);
        // Apply takes a row, a column, a catalogue entry and optional borders: capitals are
        // medium, small letters thin, so "LTB" gives B4 medium borders on the left, top and
        // bottom.
        f.Apply(4, 2, 2, "LTB");
        f.Apply(5, 1, 3);  // no fill, from Normal: the user's fill stays
        f.Apply(5, 2, 12); // light grey: replaces it
        f.Apply(5, 3, 21); // from Percent: starts from the style
        f.Apply(6, 2, 25, "lr");
        f.Apply(7, 2, 4);
        const int formats = wb->FormatCount();
        f.Apply(8, 2, 2, "LTB"); // a repeat adds no format
        QCOMPARE(wb->FormatCount(), formats);
        SaveWorkbookFile(*wb, path);
    }
    const QJsonObject d = OpenpyxlDump(path);
    const QString s = QStringLiteral("Sheet1");
    const QJsonObject f2 = formatOf(d, s, QStringLiteral("B4"));
    QCOMPARE(f2[QStringLiteral("font")].toString(), QStringLiteral("Arial"));
    QVERIFY(f2[QStringLiteral("bold")].toBool());
    // theme:0 with a negative tint is a darker shade of theme colour 0; -0.249977 is the fill the
    // layout tests call mid and -0.149998 the one they call light.
    QCOMPARE(f2[QStringLiteral("fill")].toString(), QStringLiteral("theme:0:-0.249977"));
    QCOMPARE(strings(f2[QStringLiteral("borders")]), (QStringList{"medium", "", "medium", "medium"}));
    QCOMPARE(f2[QStringLiteral("h")].toString(), QStringLiteral("center"));
    // A5 was never given an entry, so it keeps the user's yellow.
    QCOMPARE(formatOf(d, s, QStringLiteral("A5"))[QStringLiteral("fill")].toString(), QStringLiteral("rgb:FFFF00"));
    QCOMPARE(formatOf(d, s, QStringLiteral("B5"))[QStringLiteral("fill")].toString(), QStringLiteral("theme:0:-0.149998"));
    const QJsonObject f21 = formatOf(d, s, QStringLiteral("C5"));
    QCOMPARE(f21[QStringLiteral("fill")], QJsonValue());
    QCOMPARE(f21[QStringLiteral("style")].toString(), QStringLiteral("Percent"));
    QCOMPARE(f21[QStringLiteral("numFmt")].toString(), QStringLiteral("0.0%"));
    const QJsonObject f25 = formatOf(d, s, QStringLiteral("B6"));
    QCOMPARE(f25[QStringLiteral("font")].toString(), QStringLiteral("Courier New"));
    QCOMPARE(f25[QStringLiteral("family")].toDouble(), 3.0);
    QCOMPARE(strings(f25[QStringLiteral("borders")]), (QStringList{"thin", "thin", "", ""}));
    const QJsonObject f4 = formatOf(d, s, QStringLiteral("B7"));
    // Entry 4 brings the A2 number format, the Comma style and right alignment all together.
    QCOMPARE(f4[QStringLiteral("numFmt")].toString(), audit::A2);
    QCOMPARE(f4[QStringLiteral("style")].toString(), QStringLiteral("Comma"));
    QCOMPARE(f4[QStringLiteral("h")].toString(), QStringLiteral("right"));
}

void TestWorkbook::conventionsPerSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conventions.xlsx"));
    {
        auto wb = TXlsxWorkbook::New(4);
        // The Balance Sheet is not third here: the print area follows it.
        const QStringList names = {audit::ClientData, audit::BalanceSheet, audit::Results, audit::ForecastSettings};
        for (int i = 1; i <= 4; ++i)
            wb->SelectSheet(i), wb->SetActiveSheetName(names[i - 1]);
        audit::CreateClientDataSheet(*wb);
        audit::CreateResultsSheet(*wb);
        audit::CreateBalanceSheetSheet(*wb);
        audit::CreateForecastSettingsSheet(*wb);
        QCOMPARE(wb->ThemeColorHex(2), QStringLiteral("E7E6E6"));
        QCOMPARE(wb->ThemeColorHex(11), QStringLiteral("954F72"));
        SaveWorkbookFile(*wb, path);
    }
    const QJsonObject d = OpenpyxlDump(path);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    // The author property comes out the same whatever the layout.
    QCOMPARE(d[QStringLiteral("author")].toString(), QStringLiteral("Tallyra"));
    for (const QString &s : {audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings})
        QVERIFY2(!sheetOf(d, s)[QStringLiteral("gridlines")].toBool(), qPrintable(s));
    const QJsonObject cd = sheetOf(d, audit::ClientData);
    // toVariant().toString() compares the paper code as text whether the dump stores it as a
    // number or as a string.
    QCOMPARE(cd[QStringLiteral("paper")].toVariant().toString(), QStringLiteral("1"));
    QCOMPARE(cd[QStringLiteral("scale")].toInt(), 87);
    QCOMPARE(cd[QStringLiteral("fitToHeight")].toInt(), 3);
    // Breaks 44 and 103 fall before rows 45 and 104, where Client Data repeats the client's line
    // in clientDataAndSettingsRecalculate.
    QCOMPARE(strings(cd[QStringLiteral("rowBreaks")]), (QStringList{"44", "103"}));
    QCOMPARE(cd[QStringLiteral("selection")].toString(), QStringLiteral("B1"));
    QCOMPARE(cd[QStringLiteral("defaultRowHeight")].toDouble(), 13.2);
    // Column widths are written in 1/256 of a character, so 2901 units is a default width of about
    // 11.33; the bound only absorbs floating-point error.
    QVERIFY(qAbs(cd[QStringLiteral("defaultColWidth")].toDouble() - 2901 / 256.0) < 1e-9);
    QCOMPARE(cd[QStringLiteral("margins")].toArray().at(2).toDouble(), 0.984251968503937);
    const QJsonObject rs = sheetOf(d, audit::Results);
    // openpyxl names the first cell that scrolls, so rows 1 to 12 and columns A to F stay in view.
    QCOMPARE(rs[QStringLiteral("freeze")].toString(), QStringLiteral("G13"));
    QCOMPARE(rs[QStringLiteral("selection")].toString(), QStringLiteral("E25"));
    QVERIFY(rs[QStringLiteral("headers")].toBool() && rs[QStringLiteral("zeros")].toBool());
    QVERIFY(!rs[QStringLiteral("formulas")].toBool());
    const QJsonObject bs = sheetOf(d, audit::BalanceSheet);
    QCOMPARE(bs[QStringLiteral("orientation")].toString(), QStringLiteral("landscape"));
    QCOMPARE(bs[QStringLiteral("paper")].toVariant().toString(), QStringLiteral("9"));
    QVERIFY(bs[QStringLiteral("fitToPage")].toBool());
    QCOMPARE(bs[QStringLiteral("selection")].toString(), QStringLiteral("C3"));
    bool printArea = false;
    for (const QJsonValue &n : d[QStringLiteral("names")].toArray())
        if (n[QStringLiteral("name")].toString() == QLatin1String("_xlnm.Print_Area")) {
            // openpyxl counts sheets from 0, so local 1 is the second sheet, which is where the
            // Balance Sheet stands in this workbook.
            QCOMPARE(n[QStringLiteral("local")].toInt(), 1);
            QVERIFY2(n[QStringLiteral("value")].toString().contains(QLatin1String("'Balance Sheet'!$F$2:$AF$108")),
                     qPrintable(n[QStringLiteral("value")].toString()));
            printArea = true;
        }
    QVERIFY(printArea);
    QCOMPARE(sheetOf(d, audit::ForecastSettings)[QStringLiteral("selection")].toString(), QStringLiteral("B10"));
    QVERIFY(orderProblems(path).isEmpty());
}

void TestWorkbook::regionalShortDate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("format");
    // Qt's M becomes m and the day and year counts are kept as they are: d/MM/yyyy gives
    // d/mm/yyyy.
    QTest::newRow("Australia") << "d/MM/yyyy" << "/" << "d/mm/yyyy";
    QTest::newRow("US") << "M/d/yy" << "/" << "m/d/yy";
    QTest::newRow("ISO") << "yyyy-MM-dd" << "-" << "yyyy-mm-dd";
    QTest::newRow("German") << "dd.MM.yy" << "." << "dd.mm.yy";
    // A pattern with no day, month and year order falls back to mm/dd/yyyy, whatever its
    // separator.
    QTest::newRow("none of the three") << "HH:mm" << ":" << "mm/dd/yyyy";
}

void TestWorkbook::regionalShortDate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, separator);
    QFETCH(QString, format);
    QCOMPARE(audit::RegionalShortDateFormat(pattern, separator), format);
}

void TestWorkbook::sheetLookupIgnoresCase()
{
    auto wb = TXlsxWorkbook::New(2);
    wb->SelectSheet(1);
    wb->SetActiveSheetName(QStringLiteral("client data"));
    // The lower-case "client data" counts as Client Data, and the hit leaves sheet 1 active.
    QVERIFY(audit::SheetExists(*wb, audit::ClientData));
    QCOMPARE(wb->ActiveSheet(), 1);
    QVERIFY(!audit::SheetExists(*wb, audit::Results));
    // The check of the active sheet holds for the miss too: after it, sheet 2 is active.
    QCOMPARE(wb->ActiveSheet(), 2);
    // A name that differs only in case from an existing sheet is refused.
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, wb->AddSheet(QStringLiteral("CLIENT DATA")));
    audit::CreateClientDataSheet(*wb); // finds it and gives it the layout's spelling
    QCOMPARE(wb->SheetName(1), audit::ClientData);
    QCOMPARE(wb->SheetCount(), 2);
    // No sheet is called Results in any case, and CreateResultsSheet throws EWorkbookError instead
    // of building on the sheet left over.
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, audit::CreateResultsSheet(*wb));
}

void TestWorkbook::workbookFromSsconvertGetsThemeAndStyles()
{
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("in.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n1,2\n");
    csv.close();
    const QString path = dir.filePath(QStringLiteral("gnumeric.xlsx"));
    // The engine then opens a workbook whose parts were all written by ssconvert.
    QVERIFY(Ssconvert(csv.fileName(), path));
    auto wb = OpenWorkbookFile(path);
    wb->SelectSheet(1);
    wb->SetActiveSheetName(audit::Results);
    audit::CreateResultsSheet(*wb);
    audit::TAuditFormats(*wb).Apply(3, 99, 2, "LTB"); // CU3, right of the layout
    SaveWorkbookFile(*wb, path);
    const QJsonObject d = OpenpyxlDump(path);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    // The saved workbook must have a theme part, and the mid grey fill on CU3 reads back as a
    // theme tint.
    QVERIFY(strings(d[QStringLiteral("parts")]).contains(QStringLiteral("xl/theme/theme1.xml")));
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("A1"))[QStringLiteral("value")].toString(), QStringLiteral("a"));
    QCOMPARE(formatOf(d, audit::Results, QStringLiteral("CU3"))[QStringLiteral("fill")].toString(), QStringLiteral("theme:0:-0.249977"));
    QVERIFY(orderProblems(path).isEmpty());
}

void TestWorkbook::xlsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.xls"));
    {
        auto wb = TXlsxWorkbook::New(2);
        wb->SetActiveSheetName(audit::ClientData);
        audit::CreateClientDataSheet(*wb);
        // Column B from 2 to 2 gets 5091 units of 1/256 character, checked below within 0.6 of a
        // character after the trip through ssconvert.
        wb->SetColWidth(2, 2, 5091 / 256.0);
        wb->SetText(1, 2, QStringLiteral("Client"));
        wb->SetNumber(2, 9, 12.5); // beside the layout, outside its merges
        wb->SetRowHidden(30, true);
        SaveWorkbookFile(*wb, path);
    }
    // Back through ssconvert to OOXML, then openpyxl.
    const QString back = dir.filePath(QStringLiteral("back.xlsx"));
    // The .xls goes back to OOXML through ssconvert so that openpyxl can read it.
    QVERIFY(Ssconvert(path, back));
    const QJsonObject d = OpenpyxlDump(back);
    const QJsonObject cd = sheetOf(d, audit::ClientData);
    // The page breaks are row breaks in the .xls itself (its record of horizontal
    // breaks: two, before rows 45 and 104); Gnumeric's reader would hide a swap.
    QFile xls(path);
    QVERIFY(xls.open(QIODevice::ReadOnly));
    const QByteArray biff = xls.readAll();
    QVERIFY(biff.contains(QByteArray("\x1b\x00\x0e\x00\x02\x00\x2c\x00", 8)));
    QVERIFY(!biff.contains(QByteArray("\x1a\x00\x0e\x00\x02\x00\x2c\x00", 8)));
    QCOMPARE(strings(cd[QStringLiteral("hidden")]), QStringList{QStringLiteral("30")});
    const QJsonObject widths = cd[QStringLiteral("widths")].toObject();
    // 0.6 of a character covers the rounding of widths through the .xls and ssconvert.
    QVERIFY2(qAbs(widths[QStringLiteral("B")].toDouble() - 5091 / 256.0) < 0.6, qPrintable(QString::number(widths[QStringLiteral("B")].toDouble())));
    // A column the layout leaves keeps the sheet's default width.
    QVERIFY2(qAbs(widths[QStringLiteral("I")].toDouble() - 2901 / 256.0) < 0.6, qPrintable(QString::number(widths[QStringLiteral("I")].toDouble())));
    // I2 survives the trip with its number.
    QCOMPARE(cellOf(d, audit::ClientData, QStringLiteral("I2"))[QStringLiteral("value")].toDouble(), 12.5);

    // Opened again as .xls, edited and saved: still an .xls with both edits.
    auto wb = OpenWorkbookFile(path);
    wb->SelectSheet(audit::ClientData);
    wb->SetText(3, 2, QStringLiteral("second"));
    SaveWorkbookFile(*wb, path);
    QVERIFY(Ssconvert(path, back));
    const QJsonObject d2 = OpenpyxlDump(back);
    // B1 from the first save must survive the second save next to the new B3.
    QCOMPARE(cellOf(d2, audit::ClientData, QStringLiteral("B1"))[QStringLiteral("value")].toString(), QStringLiteral("Client"));
    QCOMPARE(cellOf(d2, audit::ClientData, QStringLiteral("B3"))[QStringLiteral("value")].toString(), QStringLiteral("second"));
}

void TestWorkbook::failedSaveLeavesOldFileWhole()
{
    QTemporaryDir dir;
    auto wb = TXlsxWorkbook::New(1);
    wb->SetText(1, 1, QStringLiteral("new"));
    // A folder that does not exist, and one that cannot be written (root writes
    // anywhere but a read-only file system).
    for (const QString &target : {dir.filePath(QStringLiteral("missing/a.xlsx")),
                                  geteuid() == 0 ? QStringLiteral("/proc/tallyra-audit.xlsx") : QStringLiteral("/a.xlsx")}) {
        try {
            SaveWorkbookFile(*wb, target);
            // Reaching QFAIL means the save returned instead of throwing; the target's path is the
            // failure message.
            QFAIL(qPrintable(target));
        } catch (const EWorkbookError &e) {
            QVERIFY2(e.message().contains(QLatin1String("could not be saved")), qPrintable(e.message()));
        }
    }
    // A conversion that fails leaves the old .xls whole.
    const QString xls = dir.filePath(QStringLiteral("old.xls"));
    // The first save creates old.xls, whose bytes are kept to compare after the failed save.
    SaveWorkbookFile(*wb, xls);
    QFile f(xls);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        // The converter as it was, also when the check fails.
        const bool wasSet = qEnvironmentVariableIsSet("TALLYRA_SSCONVERT");
        const QByteArray was = qgetenv("TALLYRA_SSCONVERT");
        const auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv("TALLYRA_SSCONVERT", was);
            else
                qunsetenv("TALLYRA_SSCONVERT");
        });
        // /bin/false exits with failure at once, so the converter the save is given fails.
        qputenv("TALLYRA_SSCONVERT", "/bin/false");
        wb->SetText(1, 1, QStringLiteral("newer"));
        // If no exception is thrown, the macro returns from the test, and the scope guard still
        // puts the variable back.
        QVERIFY_THROWS_EXCEPTION(EWorkbookError, SaveWorkbookFile(*wb, xls));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // No temporary file may be left beside old.xls; QDir::Hidden lists files whose names start
    // with a dot as well.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xls")});
}

void TestWorkbook::checkerCatchesMisorderedElements()
{
    // Each problem names the parent element and the child that came after one it should precede.
    QCOMPARE(CheckSchemaOrder("<worksheet><sheetData/><sheetViews/></worksheet>"),
             QStringList{QStringLiteral("worksheet: sheetViews after sheetData")});
    QCOMPARE(CheckSchemaOrder("<styleSheet><fonts/><numFmts/></styleSheet>"),
             QStringList{QStringLiteral("styleSheet: numFmts after fonts")});
    // Namespace prefixes are ignored, and extLst may follow sheetData.
    QVERIFY(CheckSchemaOrder("<x:worksheet xmlns:x='m'><x:sheetViews/><x:sheetData/><x:extLst/></x:worksheet>").isEmpty());
    // A repeated element of the same kind is not a problem.
    QVERIFY(CheckSchemaOrder("<worksheet><conditionalFormatting/><conditionalFormatting/><dataValidations/></worksheet>").isEmpty());
}

void TestWorkbook::clientDataAndSettingsRecalculate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sums.xlsx"));
    // Results!B2 holds the client's line, which Client Data repeats at B45 and B104.
    auto wb = laidOut([](TXlsxWorkbook &w) { w.SetText(2, 2, QStringLiteral("Client: Jo Citizen")); });
    wb->SelectSheet(audit::ClientData);
    for (int i = 0; i < 8; ++i)
        wb->SetNumber(14 + i, 3, 1000 * (i + 1));
    for (int i = 0; i < 5; ++i)
        wb->SetNumber(14 + i, 6, 100 * (i + 1));
    wb->SetNumber(19, 6, 7); // below the liabilities, still inside their total
    SaveWorkbookFile(*wb, path);

    const TRecalc v{RecalculatedSheets(path)};
    // Column C holds 1000 to 8000 in C14:C21, which sum to 36000; F14:F18 hold 100 to 500 and F19
    // holds 7, so F22 = 1507 and C24 = 36000 − 1507 = 34493.
    QCOMPARE(v.number(0, "C22"), 36000.0);
    QCOMPARE(v.number(0, "F22"), 1507.0);
    QCOMPARE(v.number(0, "C24"), 34493.0);
    QCOMPARE(v(0, "B45"), QStringLiteral("Client: Jo Citizen"));
    QCOMPARE(v(0, "B104"), QStringLiteral("Client: Jo Citizen"));
    QStringList years, expected;
    for (int r = 52; r <= 101; ++r)
        years << v(0, CellRef(r, 2)), expected << QString::number(r - 51);
    // Rows 52 to 101 count the years 1 to 50 in column B.
    QCOMPARE(years, expected);
    // The sampled rates rise by 0.005 a row from 0.095 at row 54 to 0.12 at row 59 and still read
    // 0.12 at row 101, in column D and in column G alike.
    const std::pair<const char *, double> rates[] = {{"D52", 0.095}, {"G54", 0.095}, {"D55", 0.1},  {"G56", 0.105},
                                                     {"D57", 0.11},  {"D58", 0.115}, {"G59", 0.12}, {"D101", 0.12}};
    for (const auto &[ref, rate] : rates)
        QVERIFY2(qFuzzyCompare(v.number(0, ref), rate), ref);
    // Sheet 3 from 0 is Forecast Settings, read with no values entered.
    QCOMPARE(v(3, "C5"), QStringLiteral("Best Estimate"));
    QCOMPARE(v(3, "C6"), QStringLiteral("N.A."));
    QCOMPARE(v(3, "C9"), QStringLiteral("Best Estimate"));
    QCOMPARE(v(3, "C10"), QStringLiteral("N.A."));
    QCOMPARE(v(3, "C11"), QStringLiteral("5"));
    // Joining the three cells gives "000" only if each of them reads "0".
    QCOMPARE(v(3, "C13") + v(3, "C14") + v(3, "C17"), QStringLiteral("000"));
}

void TestWorkbook::balanceSheetDeflates_data()
{
    QTest::addColumn<QString>("basis"); // empty leaves I2 blank
    // The deflators of years 2, 3 and 4: the indices at the end of years 1, 2 and 3,
    // where year 2's price index and year 3's wage index are 0.
    QTest::addColumn<QList<double>>("deflators");
    // From L8's formula: Nominal divides by 1, CPI takes Results column R, and any other text or a
    // blank takes column S, with an index of 0 or less counting as 1. So CPI gives 1.02, then 1
    // where year 2's index is 0, then 1.1.
    QTest::newRow("nominal") << "Nominal Dollars" << QList<double>{1, 1, 1};
    QTest::newRow("CPI") << "Real Dollars (CPI)" << QList<double>{1.02, 1, 1.1};
    QTest::newRow("AWOTE") << "Real Dollars (AWOTE)" << QList<double>{1.04, 1.08, 1};
    QTest::newRow("another text") << "Euros" << QList<double>{1.04, 1.08, 1};
    QTest::newRow("blank") << "" << QList<double>{1.04, 1.08, 1};
}

void TestWorkbook::balanceSheetDeflates()
{
    QFETCH(QString, basis);
    QFETCH(QList<double>, deflators);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deflate.xlsx"));
    // Four years; every column T..CP that the Balance Sheet must not read holds a
    // figure that would show if it did.
    const char *status1[] = {"Active", "Retires", "Retired", "Dead"};
    const char *status2[] = {"Retires", "Retired", "Retired", "Retired"};
    const double age[] = {66.6, 67.4, 68, 69}, cpi[] = {1.02, 0, 1.1, 1.2}, awote[] = {1.04, 1.08, 0, 1.3};
    const int read[] = {27, 28, 34, 35, 42, 43, 50, 51, 57, 69, 76}; // AA AB AH AI AP AQ AX AY BE BQ BX
    // The amount gives away its column and year: column 27 in year 2 holds 27020.
    auto amount = [](int year, int col) { return 1000.0 * col + 10 * year; };
    auto wb = laidOut([&](TXlsxWorkbook &w) {
        for (int y = 1; y <= 4; ++y) {
            // Years 1 to 4 fill Results rows 13 to 16, and the Balance Sheet shows them in rows 7
            // to 10.
            const int r = 12 + y;
            w.SetNumber(r, 3, age[y - 1]);
            w.SetNumber(r, 4, age[y - 1] - 2);
            w.SetText(r, 5, QString::fromLatin1(status1[y - 1]));
            w.SetText(r, 6, QString::fromLatin1(status2[y - 1]));
            w.SetNumber(r, 18, cpi[y - 1]);
            w.SetNumber(r, 19, awote[y - 1]);
            for (int c = 20; c <= 94; ++c)
                w.SetNumber(r, c, std::find(std::begin(read), std::end(read), c) == std::end(read) ? 9e9 : amount(y, c));
        }
    });
    wb->SelectSheet(audit::BalanceSheet);
    if (basis.isEmpty())
        wb->ClearValue(2, 9);
    else
        wb->SetText(2, 9, basis);
    SaveWorkbookFile(*wb, path);

    const TRecalc v{RecalculatedSheets(path)};
    QCOMPARE(v(0, "B45"), QStringLiteral("0")); // Results!B2 is still empty
    // The first year always divides by 1.
    QCOMPARE(v.number(2, "L7"), 1.0);
    for (int y = 1; y <= 4; ++y) {
        const int r = 6 + y;
        // Year 1 divides by 1, and year y by deflators[y − 2].
        const double d = y == 1 ? 1 : deflators[y - 2];
        auto at = [&](int col) { return v.number(2, CellRef(r, col)); };
        QVERIFY2(qFuzzyCompare(at(12), d), qPrintable(CellRef(r, 12)));
        // Balance Sheet columns N to T (14 to 20) are four differences of paired Results columns
        // and three single columns, each divided by the year's deflator, and U (21) is their sum:
        // year 1 gives N7 = (27010 − 28010) / 1 = −1000.
        const double parts[] = {amount(y, 27) - amount(y, 28), amount(y, 34) - amount(y, 35),
                                amount(y, 42) - amount(y, 43), amount(y, 50) - amount(y, 51),
                                amount(y, 57), amount(y, 69), amount(y, 76)};
        double sum = 0;
        for (int k = 0; k < 7; ++k) {
            QVERIFY2(qFuzzyCompare(at(14 + k), parts[k] / d), qPrintable(CellRef(r, 14 + k)));
            sum += parts[k] / d;
        }
        QVERIFY2(qFuzzyCompare(at(21), sum), qPrintable(CellRef(r, 21)));
        QCOMPARE(v.number(2, CellRef(r, 6)), double(y));
        QCOMPARE(v(2, CellRef(r, 9)), QString::fromLatin1(status1[y - 1]));
        QCOMPARE(v.number(2, CellRef(r, 3)), y == 2 ? 1.0 : 0.0); // client retires
        QCOMPARE(v.number(2, CellRef(r, 4)), y == 1 ? 1.0 : 0.0); // partner retires
    }
    // The age as a whole number, rounded as TEXT(.., "0") rounds.
    QCOMPARE(v(2, "B7"), QStringLiteral("client age 67"));
    QCOMPARE(v(2, "B8"), QStringLiteral("client age 67"));
    QCOMPARE(v(2, "B10"), QStringLiteral("client age 69"));
    // Row 106 is the hundredth year (row 6 + 100), so F106 reads 100 although only four years were
    // filled.
    QCOMPARE(v.number(2, "F106"), 100.0);
}

void TestWorkbook::layoutCells_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    // Each row names a sheet, a cell, the value as shown text, and the signature its format must
    // give.
    const QString cd = audit::ClientData, rs = audit::Results, bs = audit::BalanceSheet, fs = audit::ForecastSettings;
    const QString a0 = audit::A0, a2 = audit::A2;
    const QString mid = QStringLiteral("theme:0:-0.249977"), light = QStringLiteral("theme:0:-0.149998");
    // The row is named "Sheet!Ref", which QTest reports when the row fails.
    auto row = [](const QString &s, const char *ref, const QString &value, const QString &format) {
        QTest::newRow(qPrintable(s + QLatin1Char('!') + QLatin1String(ref))) << s << QString::fromLatin1(ref) << value << format;
    };
    // Read as: Arial, bold, the mid grey fill, medium left, top and bottom borders, the General
    // number format, centred, in the Normal style.
    row(cd, "B4", "Demographic data", "Arial bold " + mid + " LTB General center Normal");
    row(cd, "G5", "50", "Arial " + a2 + " right Comma");
    row(cd, "C8", "=NOW()-C5*365.25", "Arial " + audit::RegionalShortDateFormat() + " right Normal");
    row(cd, "C10", "TRUE", "Arial General right Normal");
    row(cd, "F22", "=SUM(F14:F21)", "Arial bold t " + a0 + " Normal");
    row(cd, "C24", "=C22-F22", "Arial bold " + light + " rtb " + a0 + " Normal");
    row(cd, "G37", "Industry/Corporate", "Arial bold " + light + " rtb General right Normal");
    row(cd, "C51", "% of time worked", "Arial " + light + " ltb General center shrink Normal");
    row(cd, "B53", "=+B52+1", "Arial " + light + " lr General center Normal");
    row(cd, "D56", "0.105", "Arial l 0.0% center Percent");
    row(cd, "G56", "0.105", "Arial lr 0.0% center Normal");
    row(cd, "E49", "0", "Arial bold " + light + " rtb " + a0 + " Comma");
    row(cd, "B110", "Years from when the client/partner retired", "Arial " + light + " lt General center v:center wrap Normal");
    row(cd, "B115", "5 years from retirement", "Arial " + light + " l General center Normal");
    row(cd, "G130", "0", "Arial lrb " + a0 + " Comma");
    row(cd, "B131", " * We assume a 30% Reversionary reduction on 1st Death", "Arial italic t General right shrink Normal");
    row(rs, "B2", "", "Courier New " + mid + " lt General left Normal");
    row(rs, "L5", "", "Courier New " + mid + " r General left Normal"); // row 5 is not merged
    row(rs, "B8", "", "Courier New " + mid + " lb General left Normal");
    row(rs, "B7", "", "Courier New " + mid + " l General Normal");
    row(rs, "B13", "1", "Arial " + mid + " LR General center Normal");
    row(rs, "B112", "100", "Arial " + mid + " LR General center Normal");
    row(rs, "E13", "N.A.", "Arial L General center Normal");
    row(rs, "R13", "", "Arial Lr " + a2 + " Comma");
    row(rs, "BV12", "Return  (net of investmend fees & tax)", "Arial " + mid + " lrtb " + a0 + " center v:center wrap Comma");
    row(rs, "V12", "Client's Income ", "Arial " + mid + " LrTB General center v:center wrap Normal");
    row(rs, "CE10", "Age Pension Receipt", "Arial bold " + mid + " LRT " + a0 + " center v:center wrap Comma");
    row(rs, "CP112", "0", "Arial lR #,##0 center Comma");
    row(rs, "CP113", "", "Arial lRB #,##0 center Comma");
    row(rs, "CQ12", "", "Arial General wrap Normal");
    row(bs, "I2", "Real Dollars (CPI)", "Arial " + mid + " LTB General center Normal");
    row(bs, "N2", "=\"Balance Sheet over time for: \"&Results!B2", "Arial bold General Normal");
    row(bs, "B7", "=\"client age \"&TEXT(G7,\"0\")", "Arial LR General center Normal");
    // L7, the first year, holds a plain 1; from L8 down, the deflator formula reads the year
    // before's index from Results row 13 onward.
    row(bs, "L7", "1", "Arial " + mid + " LR " + a2 + " Comma");
    row(bs, "L8", "=IF(BalanceSheetDeflator=\"Nominal Dollars\",1,IF(BalanceSheetDeflator=\"Real Dollars (CPI)\","
                  "IF(Results!R13<=0,1,Results!R13),IF(Results!S13<=0,1,Results!S13)))",
        "Arial " + mid + " LR " + a2 + " Comma");
    row(bs, "N8", "=(Results!AA14-Results!AB14)/L8", "Arial Lr #,##0 Comma");
    row(bs, "U106", "=SUM(N106:T106)", "Arial lR #,##0 Comma");
    row(bs, "M107", "", "Arial " + a2 + " Comma");
    row(fs, "B2", "Settings specific to this single forecast", "Arial bold " + mid + " ltb General center Normal");
    row(fs, "C11", "5", "Arial r General center Normal");
    row(fs, "C18", "", "Arial rb General Normal");
}

void TestWorkbook::layoutCells()
{
    QFETCH(QString, sheet);
    QFETCH(QString, ref);
    QFETCH(QString, value);
    QFETCH(QString, format);
    // The static dump is built on the first data row and reused for all the others; the file is
    // read before its temporary folder goes.
    static const QJsonObject d = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("layout.xlsx"));
        SaveWorkbookFile(*laidOut(), path);
        return OpenpyxlDump(path);
    }();
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    const QJsonValue v = cellOf(d, sheet, ref)[QStringLiteral("value")];
    // Booleans show as TRUE or FALSE, and numbers go through QString::number, so 50.0 reads "50"
    // and 0.105 stays "0.105".
    const QString shown = v.isBool() ? (v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                          : v.isDouble() ? QString::number(v.toDouble())
                                         : v.toString();
    QCOMPARE(shown, value);
    QCOMPARE(signature(formatOf(d, sheet, ref)), format);
}

void TestWorkbook::sheetStructure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("structure.xlsx"));
    SaveWorkbookFile(*laidOut(), path);
    // The dump leaves out formats here: this test checks only values, merges, sizes, rules and
    // names.
    const QJsonObject d = OpenpyxlDump(path, false);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    const QJsonObject cd = sheetOf(d, audit::ClientData), rs = sheetOf(d, audit::Results),
                      bs = sheetOf(d, audit::BalanceSheet), fs = sheetOf(d, audit::ForecastSettings);

    const QStringList cdMerges = strings(cd[QStringLiteral("merges")]);
    QCOMPARE(cdMerges.size(), 89);
    for (const char *m : {"C28:F28", "F39:G39", "D51:E51", "D52:E52", "D102:E102", "B110:D110", "B130:D130", "B131:G131"})
        QVERIFY2(cdMerges.contains(QLatin1String(m)), m);
    const QStringList rsMerges = strings(rs[QStringLiteral("merges")]);
    QCOMPARE(rsMerges.size(), 29);
    for (const char *m : {"B8:L8", "BG10:BP11", "CE10:CE12", "BX11:CD11"})
        QVERIFY2(rsMerges.contains(QLatin1String(m)), m);
    // Row 5 of Results carries the layout's borders without a merge.
    QVERIFY(!rsMerges.contains(QStringLiteral("B5:L5")));
    QCOMPARE(strings(bs[QStringLiteral("merges")]).size(), 7);
    QCOMPARE(strings(fs[QStringLiteral("merges")]), QStringList{QStringLiteral("B2:C2")});

    // Widths are multiplied by 256 and heights by 20, back into the units the layout writes: a
    // height of 13.8 points is 276.
    auto width = [](const QJsonObject &s, const char *col) { return s[QStringLiteral("widths")].toObject()[QLatin1String(col)].toDouble() * 256; };
    auto height = [](const QJsonObject &s, int row) { return s[QStringLiteral("heights")].toObject()[QString::number(row)].toDouble() * 20; };
    QCOMPARE(qRound(width(cd, "B")), 5091);
    QCOMPARE(qRound(width(cd, "H")), 682);
    QCOMPARE(qRound(width(rs, "AA")), 3347);
    QCOMPARE(qRound(width(rs, "BJ")), 3091); // BJ:BP
    QCOMPARE(qRound(width(rs, "CO")), 2934); // CO:CP
    // A column or row without its own size is absent from the dump and reads 0.
    QCOMPARE(width(rs, "CG"), 0.0); // keeps the default
    QCOMPARE(qRound(width(bs, "W")), 3413);
    QCOMPARE(qRound(width(fs, "B")), 7509);
    QCOMPARE(qRound(height(cd, 4)), 276);
    QCOMPARE(qRound(height(cd, 110)), 792);
    QCOMPARE(height(cd, 5), 0.0);
    QCOMPARE(qRound(height(rs, 12)), 1117);
    QCOMPARE(qRound(height(rs, 14)), 258);
    QCOMPARE(height(rs, 13), 0.0);
    QCOMPARE(qRound(height(bs, 6)), 804);

    // Row formats: the rest of the row shows as its layout cells do.
    const QJsonObject r110 = cd[QStringLiteral("rowFormats")].toObject()[QStringLiteral("110")].toObject();
    QCOMPARE(r110[QStringLiteral("h")].toString(), QStringLiteral("center"));
    QCOMPARE(r110[QStringLiteral("v")].toString(), QStringLiteral("center"));
    QVERIFY(r110[QStringLiteral("wrap")].toBool());
    QVERIFY(r110[QStringLiteral("fill")].isNull());
    QVERIFY(rs[QStringLiteral("rowFormats")].toObject()[QStringLiteral("12")].toObject()[QStringLiteral("wrap")].toBool());

    // Conditional formats: ranges, operators, priorities and the status colours.
    auto rules = [](const QJsonObject &s) {
        QStringList out;
        for (const QJsonValue &c : s[QStringLiteral("cf")].toArray()) {
            const QJsonObject o = c.toObject(), x = o[QStringLiteral("dxf")].toObject();
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(o[QStringLiteral("priority")].toInt())
                       .arg(o[QStringLiteral("sqref")].toString(), o[QStringLiteral("op")].toString(),
                            strings(o[QStringLiteral("formula")]).join(QLatin1Char(',')), x[QStringLiteral("font")].toString(),
                            x[QStringLiteral("fill")].toString(), o[QStringLiteral("stop")].toBool() ? QStringLiteral("stop") : QString());
        }
        out.sort();
        return out;
    };
    const QStringList status = {"equal \"Dead\" theme:0:-0.499985 theme:0:-0.349986 stop", "equal \"Retired\" rgb:9C0006 rgb:FFC7CE stop",
                                "equal \"Retires\" rgb:9C5700 rgb:FFEB9C stop", "equal \"Active\" rgb:006100 rgb:C6EFCE stop"};
    // The zero rules have no fill, which leaves two spaces before "stop".
    const QStringList zero = {"equal 0 theme:0:-0.349986  stop", "lessThan 0 rgb:FF0000  stop"};
    // The priority is put in front of each expected line and the list is sorted the same way as
    // rules does, as text.
    auto expect = [](QList<std::pair<int, QString>> lines) {
        QStringList out;
        for (const auto &[p, l] : lines)
            out << QString::number(p) + QLatin1Char(' ') + l;
        out.sort();
        return out;
    };
    // On Results the zero rules have priorities 1 and 2 and the status rules 3 to 6.
    QCOMPARE(rules(rs), expect({{1, "T13:CP114 " + zero[0]}, {2, "T13:CP114 " + zero[1]}, {3, "E13:F114 " + status[0]},
                                {4, "E13:F114 " + status[1]}, {5, "E13:F114 " + status[2]}, {6, "E13:F114 " + status[3]}}));
    QCOMPARE(rules(bs), expect({{1, "N107:U107 " + zero[0]}, {2, "N107:U107 " + zero[1]}, {3, "N7:U106 " + zero[0]},
                                {4, "N7:U106 " + zero[1]}, {5, "I7:J107 B7:B107 " + status[0]}, {6, "I7:J107 B7:B107 " + status[1]},
                                {7, "I7:J107 B7:B107 " + status[2]}, {8, "I7:J107 B7:B107 " + status[3]}}));
    QVERIFY(cd[QStringLiteral("cf")].toArray().isEmpty());

    // The amount basis: a list with its drop-down shown (the file's attribute hides it when set).
    const QJsonArray dv = bs[QStringLiteral("validations")].toArray();
    QCOMPARE(dv.size(), 1);
    QCOMPARE(dv[0][QStringLiteral("sqref")].toString(), QStringLiteral("I2:J2"));
    QCOMPARE(dv[0][QStringLiteral("type")].toString(), QStringLiteral("list"));
    QCOMPARE(dv[0][QStringLiteral("formula1")].toString(), QStringLiteral("\"Nominal Dollars,Real Dollars (CPI),Real Dollars (AWOTE)\""));
    QVERIFY(dv[0][QStringLiteral("allowBlank")].toBool());
    QVERIFY(!dv[0][QStringLiteral("hideDropDown")].toBool());
    bool deflator = false;
    for (const QJsonValue &n : d[QStringLiteral("names")].toArray())
        if (n[QStringLiteral("name")].toString() == QLatin1String("BalanceSheetDeflator")) {
            QCOMPARE(n[QStringLiteral("value")].toString(), QStringLiteral("'Balance Sheet'!$I$2"));
            // A null local means the deflator belongs to the whole workbook, unlike the print
            // area, which belongs to its sheet.
            QVERIFY(n[QStringLiteral("local")].isNull());
            deflator = true;
        }
    QVERIFY(deflator);
    // workbook.xml comes back as hex and is decoded before searching; the first 600 characters are
    // the failure message.
    const QString book = QString::fromUtf8(QByteArray::fromHex(zipEntry(path, QStringLiteral("xl/workbook.xml"))));
    QVERIFY2(book.contains(QLatin1String("checkCompatibility=\"0\"")) && book.contains(QLatin1String("autoCompressPictures=\"0\"")),
             qPrintable(book.left(600)));
    QVERIFY2(orderProblems(path).isEmpty(), qPrintable(orderProblems(path).join(QLatin1Char('\n'))));
}

void TestWorkbook::rebuildKeepsUserFormatsAddsNothing()
{
    QTemporaryDir dir;
    const QString once = dir.filePath(QStringLiteral("once.xlsx")), twice = dir.filePath(QStringLiteral("twice.xlsx"));
    SaveWorkbookFile(*laidOut(), once);
    auto wb = OpenWorkbookFile(once);
    // The format count is taken before each layout is built a second time on the reopened file;
    // the count and both dumps must not change.
    const int formats = wb->FormatCount();
    for (auto build : {audit::CreateClientDataSheet, audit::CreateResultsSheet, audit::CreateBalanceSheetSheet,
                       audit::CreateForecastSettingsSheet})
        build(*wb);
    QCOMPARE(wb->FormatCount(), formats);
    SaveWorkbookFile(*wb, twice);
    const QJsonObject d1 = OpenpyxlDump(once), d2 = OpenpyxlDump(twice);
    QCOMPARE(d2[QStringLiteral("sheet")], d1[QStringLiteral("sheet")]);
    QCOMPARE(d2[QStringLiteral("names")], d1[QStringLiteral("names")]);

    // A user's yellow on three layout cells: kept where the entry sets no fill and
    // derives from Normal (F3), lost where it derives from Comma (F4) or sets a fill (F2).
    wb->SelectSheet(audit::ClientData);
    // The pairs are (row, column): B5, C5 and B4, in the order the comment above names F3, F4 and
    // F2.
    for (const auto &[row, col] : {std::pair{5, 2}, std::pair{5, 3}, std::pair{4, 2}}) {
        TXFormat f = wb->CellFormat(row, col);
        f.SetFillSolid(TXColor::FromRgb(255, 255, 0));
        wb->SetCellFormat(row, col, wb->AddFormat(f));
    }
    audit::CreateClientDataSheet(*wb);
    SaveWorkbookFile(*wb, twice);
    const QJsonObject d3 = OpenpyxlDump(twice);
    QCOMPARE(formatOf(d3, audit::ClientData, QStringLiteral("B5"))[QStringLiteral("fill")].toString(), QStringLiteral("rgb:FFFF00"));
    QVERIFY(formatOf(d3, audit::ClientData, QStringLiteral("C5"))[QStringLiteral("fill")].isNull());
    QCOMPARE(formatOf(d3, audit::ClientData, QStringLiteral("B4"))[QStringLiteral("fill")].toString(), QStringLiteral("theme:0:-0.249977"));
}

void TestWorkbook::xlsKeepsTheLayouts()
{
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("layout.xls")), back = dir.filePath(QStringLiteral("back.xlsx"));
    SaveWorkbookFile(*laidOut(), xls);
    QVERIFY(Ssconvert(xls, back));
    const QJsonObject d = OpenpyxlDump(back);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    const QJsonObject cd = sheetOf(d, audit::ClientData), rs = sheetOf(d, audit::Results), bs = sheetOf(d, audit::BalanceSheet);
    auto width = [](const QJsonObject &s, const char *col) { return s[QStringLiteral("widths")].toObject()[QLatin1String(col)].toDouble() * 256; };
    // The bound is 0.6 of a character in 1/256 units; column E's 312 units is a narrow column read
    // back through ssconvert.
    for (const auto &[s, col, w] : {std::tuple{cd, "B", 5091}, std::tuple{rs, "AA", 3347}, std::tuple{rs, "BJ", 3091},
                                    std::tuple{bs, "W", 3413}, std::tuple{bs, "E", 312}})
        QVERIFY2(qAbs(width(s, col) - w) < 0.6 * 256, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(col)).arg(width(s, col))));
    QCOMPARE(strings(cd[QStringLiteral("merges")]).size(), 89);
    QCOMPARE(strings(rs[QStringLiteral("merges")]).size(), 29);
    QCOMPARE(rs[QStringLiteral("freeze")].toString(), QStringLiteral("G13"));
    QCOMPARE(bs[QStringLiteral("validations")].toArray().size(), 1);
    // Gnumeric regroups the rules' ranges and resolves the theme tints to colours:
    // "Dead" in grey (tint -0.5) on darker grey (tint -0.35), zeros in that darker grey.
    QStringList rules;
    for (const QJsonValue &c : bs[QStringLiteral("cf")].toArray()) {
        const QJsonObject o = c.toObject(), x = o[QStringLiteral("dxf")].toObject();
        rules << QStringLiteral("%1 %2 %3 %4 %5").arg(o[QStringLiteral("sqref")].toString(), o[QStringLiteral("op")].toString(),
                                                   strings(o[QStringLiteral("formula")]).join(QLatin1Char(',')),
                                                   x[QStringLiteral("font")].toString(), x[QStringLiteral("fill")].toString());
    }
    for (const char *r : {"B7:B107 equal \"Dead\" rgb:7F7F7F rgb:A5A5A5", "I7:J107 equal \"Dead\" rgb:7F7F7F rgb:A5A5A5",
                          "I7:J107 equal \"Retires\" rgb:9C5700 rgb:FFEB9C", "B7:B107 equal \"Active\" rgb:006100 rgb:C6EFCE",
                          "N7:U107 equal 0 rgb:A5A5A5 ", "N7:U107 lessThan 0 rgb:FF0000 "})
        QVERIFY2(rules.contains(QLatin1String(r)), qPrintable(rules.join(QLatin1Char('\n'))));
    // The two grey fills as colours: mid grey #BFBFBF, light grey about #D9D9D9.
    QCOMPARE(formatOf(d, audit::BalanceSheet, QStringLiteral("G2"))[QStringLiteral("fill")].toString(), QStringLiteral("rgb:BFBFBF"));
    QCOMPARE(formatOf(d, audit::ClientData, QStringLiteral("B53"))[QStringLiteral("fill")].toString(), QStringLiteral("rgb:D8D8D8"));
    // Only the start of the deflator formula is compared, enough to show the formula survived as
    // text with its defined name.
    QCOMPARE(cellOf(d, audit::BalanceSheet, QStringLiteral("L8"))[QStringLiteral("value")].toString().left(28),
             QStringLiteral("=IF(BalanceSheetDeflator=\"No"));
    // The page breaks stay row breaks: the .xls's record of horizontal breaks, before rows 45 and 104.
    QFile f(xls);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains(QByteArray("\x1b\x00\x0e\x00\x02\x00\x2c\x00", 8)));
}

// The tests run under a QCoreApplication, with no windowing system needed.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
