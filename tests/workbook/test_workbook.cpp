// The workbook engine and the audit workbook's conventions, read back with
// openpyxl and ssconvert.
#include "AuditWorkbook.h"
#include "WorkbookFile.h"
#include "WorkbookReaders.h"
#include "Xlsx.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QJsonObject sheetOf(const QJsonObject &dump, const QString &name)
{
    return dump[QStringLiteral("sheet")].toObject()[name].toObject();
}
QJsonObject cellOf(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    return sheetOf(dump, sheet)[QStringLiteral("cells")].toObject()[ref].toObject();
}
QJsonObject formatOf(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    return cellOf(dump, sheet, ref)[QStringLiteral("format")].toObject();
}
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << (x.isDouble() ? QString::number(x.toDouble()) : x.toString());
    return out;
}

QByteArray zipEntry(const QString &path, const QString &entry)
{
    return Python(QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).hex().encode())"),
                  {path, entry})
        .toLatin1();
}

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
    if (!out.contains(QLatin1String("ok")))
        qWarning() << out;
    return path;
}

} // namespace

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
    void unreadableFilesGiveClearMessages_data();
    void unreadableFilesGiveClearMessages();
    void failedSaveLeavesOldFileWhole();
    void checkerCatchesMisorderedElements();
};

void TestWorkbook::references_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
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
    QCOMPARE(CellRef(row, col), QString(ref).remove(QLatin1Char('$')));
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
        QCOMPARE(wb->SheetName(i), QStringLiteral("Sheet%1").arg(i));
        wb->SelectSheet(i);
        wb->SetActiveSheetName(names[i - 1]);
    }
    wb->SelectSheet(audit::Results);
    wb->SetNumber(13, 3, 52);
    wb->SetNumber(13, 7, 0.025);
    wb->SetText(13, 5, QStringLiteral("Retired"));
    wb->SetText(2, 2, QStringLiteral(" "));           // whitespace only is a value
    wb->SetText(3, 2, QStringLiteral("  two  blanks "));
    wb->SetBool(4, 2, true);
    wb->SetFormula(5, 2, QStringLiteral("=C13*2"));
    wb->SetText(1, 1, QStringLiteral("later cell first"));
    wb->SetNumber(1, 30, 1e-7);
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
    QCOMPARE(cellOf(d, audit::Results, QStringLiteral("B5"))[QStringLiteral("value")].toString(), QStringLiteral("=C13*2"));
    QCOMPARE(strings(sheetOf(d, audit::Results)[QStringLiteral("hidden")]), QStringList{QStringLiteral("20")});

    // Formulas carry no cached value; ssconvert computes them.
    const auto recalc = RecalculatedSheets(path);
    QCOMPARE(recalc.at(1).at(4).at(1), QStringLiteral("104"));
    QVERIFY2(orderProblems(path).isEmpty(), qPrintable(orderProblems(path).join(QLatin1Char('\n'))));
}

void TestWorkbook::existingWorkbookKeepsWhatItDoesNotTouch()
{
    QTemporaryDir dir;
    const QString path = makeUserWorkbook(dir.path(), false);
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
    for (const char *ref : {"A1", "B2", "C3", "A5"})
        QCOMPARE(cellOf(after, QStringLiteral("My notes"), QString::fromLatin1(ref)),
                 cellOf(before, QStringLiteral("My notes"), QString::fromLatin1(ref)));
    QCOMPARE(formatOf(after, QStringLiteral("My notes"), QStringLiteral("A1"))[QStringLiteral("fill")].toString(),
             QStringLiteral("rgb:FFFF00"));
    QCOMPARE(cellOf(after, QStringLiteral("My notes"), QStringLiteral("A10"))[QStringLiteral("value")].toDouble(), 5.0);
    QVERIFY(orderProblems(path).isEmpty());
}

void TestWorkbook::macroProjectKeptByteForByte()
{
    QTemporaryDir dir;
    const QString path = makeUserWorkbook(dir.path(), true);
    const QByteArray vba = zipEntry(path, QStringLiteral("xl/vbaProject.bin"));
    QVERIFY(vba.size() > 1000);
    auto wb = OpenWorkbookFile(path);
    QVERIFY(wb->HasMacroProject());
    wb->AddSheet(audit::Results);
    wb->SetText(2, 2, QStringLiteral("details"));
    SaveWorkbookFile(*wb, path);
    QCOMPARE(zipEntry(path, QStringLiteral("xl/vbaProject.bin")), vba);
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
    auto layout = [](TXlsxWorkbook &wb) {
        wb.SelectSheet(1);
        wb.Merge(2, 7, 2, 8);
        wb.Merge(5, 2, 5, 4);
        wb.AddListValidation(QStringLiteral("I2:J2"), {QStringLiteral("Nominal Dollars"), QStringLiteral("Real Dollars (CPI)")},
                             true, true, true, true);
        wb.AddConditionalFormat(QStringLiteral("I7:J107 B7:B107"), audit::StatusColourRules(5));
        wb.AddConditionalFormat(QStringLiteral("N7:U106"), audit::ZeroNegativeRules(3));
        wb.SetDefinedName(QStringLiteral("BalanceSheetDeflator"), QStringLiteral("='Balance Sheet'!$I$2"));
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
    QCOMPARE(strings(s2[QStringLiteral("merges")]), (QStringList{QStringLiteral("B5:D5"), QStringLiteral("G2:H2")}));
    QCOMPARE(s2[QStringLiteral("merges")], s1[QStringLiteral("merges")]);
    QCOMPARE(s2[QStringLiteral("validations")].toArray().size(), 1);
    QCOMPARE(s2[QStringLiteral("cf")].toArray().size(), 6);
    QCOMPARE(s2[QStringLiteral("cf")], s1[QStringLiteral("cf")]);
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
        const int yellow = wb->AddFormat(user);
        for (int c = 1; c <= 3; ++c)
            wb->SetCellFormat(5, c, yellow);
        audit::TAuditFormats f(*wb);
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
    QCOMPARE(f2[QStringLiteral("fill")].toString(), QStringLiteral("theme:0:-0.249977"));
    QCOMPARE(strings(f2[QStringLiteral("borders")]), (QStringList{"medium", "", "medium", "medium"}));
    QCOMPARE(f2[QStringLiteral("h")].toString(), QStringLiteral("center"));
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
    QCOMPARE(d[QStringLiteral("author")].toString(), QStringLiteral("Tallyra"));
    for (const QString &s : {audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings})
        QVERIFY2(!sheetOf(d, s)[QStringLiteral("gridlines")].toBool(), qPrintable(s));
    const QJsonObject cd = sheetOf(d, audit::ClientData);
    QCOMPARE(cd[QStringLiteral("paper")].toVariant().toString(), QStringLiteral("1"));
    QCOMPARE(cd[QStringLiteral("scale")].toInt(), 87);
    QCOMPARE(cd[QStringLiteral("fitToHeight")].toInt(), 3);
    QCOMPARE(strings(cd[QStringLiteral("rowBreaks")]), (QStringList{"44", "103"}));
    QCOMPARE(cd[QStringLiteral("selection")].toString(), QStringLiteral("B1"));
    QCOMPARE(cd[QStringLiteral("defaultRowHeight")].toDouble(), 13.2);
    QVERIFY(qAbs(cd[QStringLiteral("defaultColWidth")].toDouble() - 2901 / 256.0) < 1e-9);
    QCOMPARE(cd[QStringLiteral("margins")].toArray().at(2).toDouble(), 0.984251968503937);
    const QJsonObject rs = sheetOf(d, audit::Results);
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
    QTest::newRow("Australia") << "d/MM/yyyy" << "/" << "d/mm/yyyy";
    QTest::newRow("US") << "M/d/yy" << "/" << "m/d/yy";
    QTest::newRow("ISO") << "yyyy-MM-dd" << "-" << "yyyy-mm-dd";
    QTest::newRow("German") << "dd.MM.yy" << "." << "dd.mm.yy";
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
    QVERIFY(audit::SheetExists(*wb, audit::ClientData));
    QCOMPARE(wb->ActiveSheet(), 1);
    QVERIFY(!audit::SheetExists(*wb, audit::Results));
    QCOMPARE(wb->ActiveSheet(), 2);
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, wb->AddSheet(QStringLiteral("CLIENT DATA")));
    audit::CreateClientDataSheet(*wb); // finds it and gives it the layout's spelling
    QCOMPARE(wb->SheetName(1), audit::ClientData);
    QCOMPARE(wb->SheetCount(), 2);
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
    QVERIFY(Ssconvert(csv.fileName(), path));
    auto wb = OpenWorkbookFile(path);
    wb->SelectSheet(1);
    wb->SetActiveSheetName(audit::Results);
    audit::CreateResultsSheet(*wb);
    audit::TAuditFormats(*wb).Apply(3, 99, 2, "LTB"); // CU3, right of the layout
    SaveWorkbookFile(*wb, path);
    const QJsonObject d = OpenpyxlDump(path);
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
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
        wb->SetColWidth(2, 2, 5091 / 256.0);
        wb->SetText(1, 2, QStringLiteral("Client"));
        wb->SetNumber(2, 9, 12.5); // beside the layout, outside its merges
        wb->SetRowHidden(30, true);
        SaveWorkbookFile(*wb, path);
    }
    // Back through ssconvert to OOXML, then openpyxl.
    const QString back = dir.filePath(QStringLiteral("back.xlsx"));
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
    QVERIFY2(qAbs(widths[QStringLiteral("B")].toDouble() - 5091 / 256.0) < 0.6, qPrintable(QString::number(widths[QStringLiteral("B")].toDouble())));
    // A column the layout leaves keeps the sheet's default width.
    QVERIFY2(qAbs(widths[QStringLiteral("I")].toDouble() - 2901 / 256.0) < 0.6, qPrintable(QString::number(widths[QStringLiteral("I")].toDouble())));
    QCOMPARE(cellOf(d, audit::ClientData, QStringLiteral("I2"))[QStringLiteral("value")].toDouble(), 12.5);

    // Opened again as .xls, edited and saved: still an .xls with both edits.
    auto wb = OpenWorkbookFile(path);
    wb->SelectSheet(audit::ClientData);
    wb->SetText(3, 2, QStringLiteral("second"));
    SaveWorkbookFile(*wb, path);
    QVERIFY(Ssconvert(path, back));
    const QJsonObject d2 = OpenpyxlDump(back);
    QCOMPARE(cellOf(d2, audit::ClientData, QStringLiteral("B1"))[QStringLiteral("value")].toString(), QStringLiteral("Client"));
    QCOMPARE(cellOf(d2, audit::ClientData, QStringLiteral("B3"))[QStringLiteral("value")].toString(), QStringLiteral("second"));
}

void TestWorkbook::unreadableFilesGiveClearMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("text named .xlsx") << "notes.xlsx" << QByteArray("just some text\n") << "is not an Excel workbook";
    QTest::newRow("cut zip") << "cut.xlsx" << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00garbage", 20) << "";
    QTest::newRow("zip without workbook") << "other.xlsx" << QByteArray() << "is not an Excel workbook";
    QTest::newRow("text named .xls") << "notes.xls" << QByteArray("a,b\n1,2\n") << "could not be read as an Excel workbook";
}

void TestWorkbook::unreadableFilesGiveClearMessages()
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
        QVERIFY2(e.message().contains(message) && e.message().contains(name), qPrintable(e.message()));
        if (message.isEmpty())
            QVERIFY2(e.message().contains(QLatin1String("damaged")) || e.message().contains(QLatin1String("not an Excel")),
                     qPrintable(e.message()));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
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
            QFAIL(qPrintable(target));
        } catch (const EWorkbookError &e) {
            QVERIFY2(e.message().contains(QLatin1String("could not be saved")), qPrintable(e.message()));
        }
    }
    // A conversion that fails leaves the old .xls whole.
    const QString xls = dir.filePath(QStringLiteral("old.xls"));
    SaveWorkbookFile(*wb, xls);
    QFile f(xls);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    qputenv("TALLYRA_SSCONVERT", "/bin/false");
    wb->SetText(1, 1, QStringLiteral("newer"));
    QVERIFY_THROWS_EXCEPTION(EWorkbookError, SaveWorkbookFile(*wb, xls));
    qunsetenv("TALLYRA_SSCONVERT");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xls")});
}

void TestWorkbook::checkerCatchesMisorderedElements()
{
    QCOMPARE(CheckSchemaOrder("<worksheet><sheetData/><sheetViews/></worksheet>"),
             QStringList{QStringLiteral("worksheet: sheetViews after sheetData")});
    QCOMPARE(CheckSchemaOrder("<styleSheet><fonts/><numFmts/></styleSheet>"),
             QStringList{QStringLiteral("styleSheet: numFmts after fonts")});
    QVERIFY(CheckSchemaOrder("<x:worksheet xmlns:x='m'><x:sheetViews/><x:sheetData/><x:extLst/></x:worksheet>").isEmpty());
    QVERIFY(CheckSchemaOrder("<worksheet><conditionalFormatting/><conditionalFormatting/><dataValidations/></worksheet>").isEmpty());
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
