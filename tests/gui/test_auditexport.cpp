// The audit workbook export of a single forecast, read back with openpyxl.
#include "AuditExport.h"
#include "AuditWorkbook.h"
#include "CraftedZip.h"
#include "DialogAnswers.h"
#include "FormSingleForecast.h"
#include "RecordingUi.h"
#include "WorkbookFile.h"
#include "WorkbookReaders.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QJsonArray>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds 20 yearly amounts, starting at `first` and rising by 100 each year, each written with two
// decimals and followed by a comma. So years20(1000) reads "1000.00,1100.00,...,2900.00," with 20
// commas, and the tests check the 1st and 20th of these on the Client Data sheet.
QString years20(double first)
{
    QStringList v;
    for (int i = 0; i < 20; ++i)
        v << QString::number(first + i * 100, 'f', 2);
    return v.join(QLatin1Char(',')) + QLatin1Char(',');
}

// A forecast as the view keeps it: the client's record, what was sent, the
// couple flags, the death years and a 100-year audit table.
TSingleForecastRun makeRun(bool couple, int yr1, int yr2)
{
    // Every value set here is read back below. Percentages such as 70 and 35 come out as fractions
    // (0.7, 0.35). The couple flag decides whether the partner columns hold numbers or "N.A.". The
    // death years decide which year rows stay visible.
    TSingleForecastRun run;
    run.Params.ClientID = QStringLiteral("C-17");
    run.bolCouple = couple;
    TClient &c = run.Entry.Details;
    c.Couple = couple;
    c.Health = QStringLiteral("Good");
    c.DOB = QDate(1975, 5, 20);
    // The partner is 48 years and 10 days old today, about 48.03 years (10 / 365.25 ≈ 0.027), so
    // the partner's age cell starts with "48.0" whatever the date. Because it follows the clock,
    // two exports moments apart may differ in its last digits.
    c.PartnerDOB = QDate::currentDate().addYears(-48).addDays(-10);
    c.PartnerGender = QStringLiteral("Female");
    c.PartnerHealth = QStringLiteral("Average");
    // 12500.5 is exact in a float, so the cell can be compared with 12500.5 as a double.
    c.Cash = 12500.5f;
    c.Super1 = 250000;
    c.Mortgage = 310000;
    c.MortgageRepay = 22;
    c.RentIncome = 0.025f;
    c.NonSuperGrowthNow = 35;
    c.MonthsLiquidity = 18;
    c.SAAR_TPD_Now_2 = 150000;
    c.Salary1 = 98000;
    c.Salary2 = 61000;
    // RxIncome1 runs 1000 to 2900, RxIncome2 2000 to 3900 and RxIncomeJoint 3000 to 4900. Rows 111
    // to 130 of Client Data hold the 20 years: the client's list in column E, the partner's in F,
    // the joint one in G.
    c.RxIncome1 = years20(1000);
    c.RxIncome2 = years20(2000);
    c.RxIncomeJoint = years20(3000);
    TClientInfo &ci = run.ClientInfo;
    ci.Age = 50.6f;
    ci.Gender = QStringLiteral("Male");
    ci.NRA1 = 67;
    ci.NRA2 = 65;
    ci.gNow = 70;
    ci.gNRA = 50;
    ci.g85 = 30;
    // "R" and "S" read back as "Retail" in E37 and "SMSF" in G37.
    ci.sSuper1 = QStringLiteral("R");
    ci.sSuper2 = QStringLiteral("S");
    // Hours of 100 and 80 become 1.0 and 0.8 on row 68, and savings of 9.5 and 12 become 0.095 and
    // 0.12. The client's pair goes in columns C and D, the partner's in F and G.
    ci.arHours1.Fill(100);
    ci.arSavings1.Fill(9.5f);
    ci.arHours2.Fill(80);
    ci.arSavings2.Fill(12);
    // "D" shows as "Best Estimate" and "P" as "Percentile" on the Forecast Settings sheet, with
    // DemSim's 75 below the latter.
    run.SimDetails.InvSimType = QStringLiteral("D");
    run.SimDetails.DemSimType = QStringLiteral("P");
    run.SimDetails.DemSim = 75;
    run.SimDetails.AddLifeExpYrs = 5;
    run.SimDetails.AnnualConsumption = 52000;
    run.Yr1Dead = yr1;
    run.Yr2Dead = yr2;
    // A header line, then 100 year lines. Each line holds the year, the two ages (51 + year and 49
    // + year), two status letters and a rate, then 87 amounts for fields 6 to 92, each worth year
    // × 1000 + field + 0.5. Year 100's last field is therefore 100092.5.
    QStringList lines{QStringLiteral("yr,age1,age2,status1,status2,cpi")};
    for (int y = 1; y <= 100; ++y) {
        QStringList p{QString::number(y), QString::number(51 + y), QString::number(49 + y), QStringLiteral("A"),
                      QStringLiteral("R"), QStringLiteral("0.025")};
        for (int j = 6; j <= 92; ++j)
            p << QString::number(y * 1000 + j) + QStringLiteral(".5");
        lines << p.join(QLatin1Char(','));
    }
    // The lines are joined with CR LF, so the export reads lines that end in that pair.
    run.Audit = lines.join(QStringLiteral("\r\n"));
    return run;
}

// Two lines of the forecast's description, which the Results sheet shows in B2 and B3.
const QStringList kDetails = {QStringLiteral("Client: Jo Citizen (single)"), QStringLiteral("Retirement age: 67")};

// The dump is laid out as d.sheet[name].cells[ref].value. A sheet or cell that is absent gives an
// empty object, so value() returns an undefined value, which reads as 0, "" or false.
QJsonObject sheet(const QJsonObject &d, const QString &name) { return d[QStringLiteral("sheet")].toObject()[name].toObject(); }
QJsonValue value(const QJsonObject &d, const QString &s, const QString &ref)
{
    return sheet(d, s)[QStringLiteral("cells")].toObject()[ref].toObject()[QStringLiteral("value")];
}
// Sheet names from the dump's "sheets" array: numbers come out as whole numbers, other entries
// through toString.
QStringList names(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << (x.isDouble() ? QString::number(x.toInt()) : x.toString());
    return out;
}
// The row numbers the dump lists as hidden for sheet s, in the dump's order.
QList<int> hidden(const QJsonObject &d, const QString &s)
{
    QList<int> out;
    for (const QJsonValue &x : sheet(d, s)[QStringLiteral("hidden")].toArray())
        out << x.toInt();
    return out;
}
// Every whole number from `from` to `to`, both included. The list is empty when from > to, as for
// a death year of 100, where span(107, 106) names no row.
QList<int> span(int from, int to)
{
    QList<int> out;
    for (int r = from; r <= to; ++r)
        out << r;
    return out;
}
// An empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestAuditExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void newWorkbookSingleClient();
    void coupleFills();
    void hiddenRows_data();
    void hiddenRows();
    void existingWorkbookKeepsUserSheet();
    void secondExportAddsNothing();
    void macroWorkbookAndXls();
    void stopsWithoutWriting_data();
    void stopsWithoutWriting();
    void auditButtonWritesTheViewsForecast();

private:
    // Holds every workbook and the settings file; QTemporaryDir removes the folder when the test
    // object goes.
    QTemporaryDir m_dir;
    // The settings file where the export remembers the last workbook path.
    QString m_ini;
};

void TestAuditExport::initTestCase()
{
    // Numbers in the audit lines use "." whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Points the export's settings at a file inside the temporary folder, so ReadAuditFileName
    // sees only what these tests write.
    m_ini = m_dir.filePath(QStringLiteral("TallyraRetirementCalculator.ini"));
    SetAuditIniFileName(m_ini);
}

// Each test starts with no remembered path, unless it writes one itself.
void TestAuditExport::init() { QFile::remove(m_ini); }

void TestAuditExport::newWorkbookSingleClient()
{
    // ui.messages collects every message the export shows, and ui.answers supplies the answers to
    // its questions. No answers are queued here, so the test relies on a new file asking nothing.
    TRecordingUi ui;
    const QString path = m_dir.filePath(QStringLiteral("single.xlsx"));
    // A single client: the second death year, 41, plays no part (in hiddenRows the single row
    // hides the years after 30).
    QVERIFY(ExportAuditWorkbook(path, makeRun(false, 30, 41), kDetails));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Your file has been updated")});
    // A successful export remembers its path.
    QCOMPARE(ReadAuditFileName(), path);

    const QJsonObject d = OpenpyxlDump(path, false);
    // On failure the dump carries an "error" text, which the check prints.
    QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
    QCOMPARE(names(d[QStringLiteral("sheets")]),
             (QStringList{audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings}));
    const QString cd = audit::ClientData, rs = audit::Results, fs = audit::ForecastSettings;
    QCOMPARE(value(d, cd, QStringLiteral("C5")).toDouble(), 50.6);
    QCOMPARE(value(d, cd, QStringLiteral("C6")).toString(), QStringLiteral("Male"));
    QCOMPARE(value(d, cd, QStringLiteral("C8")).toString(), QStringLiteral("1975-05-20"));
    QCOMPARE(value(d, cd, QStringLiteral("C10")).toBool(), false);
    QCOMPARE(value(d, cd, QStringLiteral("C14")).toDouble(), 12500.5);
    QCOMPARE(value(d, cd, QStringLiteral("F15")).toDouble(), 310000.0);
    QCOMPARE(value(d, cd, QStringLiteral("G15")).toDouble(), 22.0);
    QCOMPARE(value(d, cd, QStringLiteral("G24")).toDouble(), 0.025);
    QCOMPARE(value(d, cd, QStringLiteral("C30")).toDouble(), 0.7);
    QCOMPARE(value(d, cd, QStringLiteral("C31")).toDouble(), 0.35);
    QCOMPARE(value(d, cd, QStringLiteral("E37")).toString(), QStringLiteral("Retail"));
    // For a single client, every partner cell listed, from the age in G5 down to the joint income
    // in G130, reads "N.A." rather than a number.
    for (const char *ref : {"G5", "G6", "G7", "G8", "G9", "G37", "G49", "F52", "G101", "F111", "G130"})
        QCOMPARE(value(d, cd, QString::fromLatin1(ref)).toString(), QStringLiteral("N.A."));
    // Age 50.6 and retirement at 67: years 1-17 work, from year 18 nothing.
    QCOMPARE(value(d, cd, QStringLiteral("C68")).toDouble(), 1.0);
    QCOMPARE(value(d, cd, QStringLiteral("D68")).toDouble(), 0.095);
    QCOMPARE(value(d, cd, QStringLiteral("C69")).toDouble(), 0.0);
    QCOMPARE(value(d, cd, QStringLiteral("D101")).toDouble(), 0.0);
    // 1000 is the first amount of years20(1000); 2900, its twentieth (1000 + 19 × 100), sits on
    // row 130.
    QCOMPARE(value(d, cd, QStringLiteral("E111")).toDouble(), 1000.0);
    QCOMPARE(value(d, cd, QStringLiteral("E130")).toDouble(), 2900.0);

    // Rows 2 and 3 of column B carry kDetails line by line.
    QCOMPARE(value(d, rs, QStringLiteral("B2")).toString(), kDetails[0]);
    QCOMPARE(value(d, rs, QStringLiteral("B3")).toString(), kDetails[1]);
    QCOMPARE(value(d, rs, QStringLiteral("B13")).toDouble(), 1.0); // the layout numbers the years
    // Year 1's ages from the audit line: 51 + 1 = 52 and 49 + 1 = 50.
    QCOMPARE(value(d, rs, QStringLiteral("C13")).toDouble(), 52.0);
    QCOMPARE(value(d, rs, QStringLiteral("D13")).toDouble(), 50.0);
    QCOMPARE(value(d, rs, QStringLiteral("E13")).toString(), QStringLiteral("A"));
    QCOMPARE(value(d, rs, QStringLiteral("F13")).toString(), QStringLiteral("R"));
    QCOMPARE(value(d, rs, QStringLiteral("G13")).toDouble(), 0.025);
    // Column CP is column 94, and row 112 is year 100 (row 13 + 99). Fields start in column B, so
    // column 94 holds field 92: 100 × 1000 + 92 + 0.5 = 100092.5.
    QCOMPARE(value(d, rs, QStringLiteral("CP112")).toDouble(), 100092.5);

    QCOMPARE(value(d, fs, QStringLiteral("C5")).toString(), QStringLiteral("Best Estimate"));
    QCOMPARE(value(d, fs, QStringLiteral("C6")).toString(), QStringLiteral("N.A."));
    QCOMPARE(value(d, fs, QStringLiteral("C9")).toString(), QStringLiteral("Percentile"));
    QCOMPARE(value(d, fs, QStringLiteral("C10")).toDouble(), 75.0);
    QCOMPARE(value(d, fs, QStringLiteral("C11")).toString(), QStringLiteral("N.A."));
    QCOMPARE(value(d, fs, QStringLiteral("C13")).toDouble(), 30.0);
    QCOMPARE(value(d, fs, QStringLiteral("C17")).toDouble(), 52000.0);
}

void TestAuditExport::coupleFills()
{
    TRecordingUi ui;
    // Builds the four sheets in memory, with no file and no question. CellText(row, column) counts
    // from 1 and prefixes the cell's kind: "s:" for text, "n:" for a number.
    auto wb = TXlsxWorkbook::New(4);
    BuildAuditWorkbook(*wb, false, makeRun(true, 30, 41), kDetails);
    wb->SelectSheet(audit::ClientData);
    // G6 is the partner's gender, which the single client shows as "N.A.".
    QCOMPARE(wb->CellText(6, 7), QStringLiteral("s:Female"));
    QVERIFY(wb->CellText(5, 7).startsWith(QLatin1String("n:48.0")));
    QCOMPARE(wb->CellText(37, 7), QStringLiteral("s:SMSF"));
    // G49 holds Salary2 and G41 holds SAAR_TPD_Now_2; for a single client the same cells are
    // "N.A.".
    QCOMPARE(wb->CellText(49, 7), QStringLiteral("n:61000"));
    QCOMPARE(wb->CellText(41, 7), QStringLiteral("n:150000"));
    // Partner aged 48, retiring at 65: years 1-17 work.
    QCOMPARE(wb->CellText(68, 6), QStringLiteral("n:0.8"));
    QCOMPARE(wb->CellText(68, 7), QStringLiteral("n:0.12"));
    QCOMPARE(wb->CellText(69, 6), QStringLiteral("n:0"));
    // F111 is RxIncome2's first amount, 2000; G130 is RxIncomeJoint's twentieth, 3000 + 19 × 100 =
    // 4900.
    QCOMPARE(wb->CellText(111, 6), QStringLiteral("n:2000"));
    QCOMPARE(wb->CellText(130, 7), QStringLiteral("n:4900"));
}

// `last` is the last year whose rows stay visible: the client's death year for a single client,
// the later of the two for a couple, kept within 0 to 100. So 150 counts as 100 and -3 as 0.
void TestAuditExport::hiddenRows_data()
{
    QTest::addColumn<bool>("couple");
    QTest::addColumn<int>("yr1");
    QTest::addColumn<int>("yr2");
    QTest::addColumn<int>("last");
    QTest::newRow("single 30") << false << 30 << 41 << 30;
    QTest::newRow("couple 30/41") << true << 30 << 41 << 41;
    QTest::newRow("couple 41/30") << true << 41 << 30 << 41;
    QTest::newRow("0") << false << 0 << 0 << 0;
    QTest::newRow("100") << true << 100 << 60 << 100;
    QTest::newRow("beyond 100") << false << 150 << 0 << 100;
    QTest::newRow("below 0") << false << -3 << 0 << 0;
}

// Balance Sheet hides rows last + 7 to 106, and Results rows last + 13 to 112, the rows of the
// years after `last`. For last 30 that is 37 to 106 and 43 to 112; for last 100 nothing; for last
// 0 every year row.
void TestAuditExport::hiddenRows()
{
    QFETCH(bool, couple);
    QFETCH(int, yr1);
    QFETCH(int, yr2);
    QFETCH(int, last);
    TRecordingUi ui;
    const QString path = m_dir.filePath(QStringLiteral("rows.xlsx"));
    // The file is removed so the export finds none and asks nothing, since ui.answers stays empty.
    QFile::remove(path);
    QVERIFY(ExportAuditWorkbook(path, makeRun(couple, yr1, yr2), kDetails));
    const QJsonObject d = OpenpyxlDump(path, false);
    QCOMPARE(hidden(d, audit::BalanceSheet), span(last + 7, 106));
    QCOMPARE(hidden(d, audit::Results), span(last + 13, 112));
}

void TestAuditExport::existingWorkbookKeepsUserSheet()
{
    TRecordingUi ui;
    const QString path = m_dir.filePath(QStringLiteral("user.xlsx"));
    {
        // A workbook of three sheets as a user might keep it: their own notes, a second sheet
        // named "client data", and a third already named like the Results sheet.
        auto wb = TXlsxWorkbook::New(3);
        wb->SetActiveSheetName(QStringLiteral("My notes"));
        wb->SetText(1, 1, QStringLiteral("mine"));
        // SetNumber(row, column, value): row 200, column 8, that is H200.
        wb->SetNumber(200, 8, 7); // beyond every layout
        wb->SelectSheet(2);
        wb->SetActiveSheetName(QStringLiteral("client data"));
        wb->SelectSheet(3);
        wb->SetActiveSheetName(audit::Results);
        SaveWorkbookFile(*wb, path);
    }
    // Yes to the question whether to update an existing file.
    ui.answers << mbYes;
    QVERIFY(ExportAuditWorkbook(path, makeRun(false, 30, 0), kDetails));
    QCOMPARE(ui.messages.first(), QStringLiteral("File already exists, are you sure you want to update it?"));
    const QJsonObject d = OpenpyxlDump(path, false);
    // Five sheets, not six or seven: the two pre-named sheets are used again in their places, and
    // only the missing ones are added after them.
    QCOMPARE(names(d[QStringLiteral("sheets")]), (QStringList{QStringLiteral("My notes"), audit::ClientData, audit::Results,
                                                               audit::BalanceSheet, audit::ForecastSettings}));
    QCOMPARE(value(d, QStringLiteral("My notes"), QStringLiteral("A1")).toString(), QStringLiteral("mine"));
    // The user's cell, far below any layout, survives the export.
    QCOMPARE(value(d, QStringLiteral("My notes"), QStringLiteral("H200")).toDouble(), 7.0);
    QCOMPARE(value(d, audit::ClientData, QStringLiteral("C5")).toDouble(), 50.6);
    // The print area names the Balance Sheet where it is: the fourth sheet.
    bool found = false;
    for (const QJsonValue &n : d[QStringLiteral("names")].toArray())
        if (n[QStringLiteral("name")].toString() == QLatin1String("_xlnm.Print_Area")) {
            // The name is local to the sheet at zero-based index 3.
            QCOMPARE(n[QStringLiteral("local")].toInt(), 3);
            QCOMPARE(n[QStringLiteral("value")].toString(), QStringLiteral("'Balance Sheet'!$F$2:$AF$108"));
            found = true;
        }
    QVERIFY(found);
}

void TestAuditExport::secondExportAddsNothing()
{
    TRecordingUi ui;
    const QString path = m_dir.filePath(QStringLiteral("twice.xlsx"));
    // Starts from no file, so the first export creates it and asks nothing; the second export then
    // needs the Yes queued below.
    QFile::remove(path);
    QVERIFY(ExportAuditWorkbook(path, makeRun(true, 30, 41), kDetails));
    const QJsonObject once = OpenpyxlDump(path, false);
    ui.answers << mbYes;
    QVERIFY(ExportAuditWorkbook(path, makeRun(true, 30, 41), kDetails));
    const QJsonObject twice = OpenpyxlDump(path, false);
    // Defined names are compared whole, so a print area or other name added a second time would
    // show here.
    QCOMPARE(twice[QStringLiteral("names")], once[QStringLiteral("names")]);
    QCOMPARE(names(twice[QStringLiteral("sheets")]), names(once[QStringLiteral("sheets")]));
    for (const QString &s : names(once[QStringLiteral("sheets")])) {
        // Merged ranges, validations, the "cf" entries and hidden rows must each come out the
        // same; an export that appended instead of replacing would make them longer.
        for (const char *what : {"merges", "validations", "cf", "hidden"})
            QVERIFY2(sheet(twice, s)[QLatin1String(what)] == sheet(once, s)[QLatin1String(what)], what);
        // The partner's age is worked out from the clock: on a busy machine the
        // two exports are seconds apart, enough to move its last digit.
        const QJsonObject a = sheet(twice, s)[QStringLiteral("cells")].toObject();
        const QJsonObject b = sheet(once, s)[QStringLiteral("cells")].toObject();
        QCOMPARE(a.keys(), b.keys());
        for (const QString &ref : a.keys()) {
            const QJsonValue x = a[ref].toObject()[QStringLiteral("value")], y = b[ref].toObject()[QStringLiteral("value")];
            // Numbers may differ by a millionth of their size; anything else must match exactly. A
            // first value of 0 therefore leaves no room at all.
            const bool same = x.isDouble() && y.isDouble() ? qAbs(x.toDouble() - y.toDouble()) <= 1e-6 * qAbs(y.toDouble())
                                                           : a[ref] == b[ref];
            QVERIFY2(same, qPrintable(QStringLiteral("%1!%2").arg(s, ref)));
        }
    }
}

void TestAuditExport::macroWorkbookAndXls()
{
    TRecordingUi ui;
    // An existing macro workbook keeps its macro project.
    const QString xlsm = m_dir.filePath(QStringLiteral("macros.xlsm"));
    // Makes a macro workbook with xlsxwriter: one sheet "Mine", plus the VBA project from the
    // xlsxwriter example folder at that path.
    Python(QStringLiteral("import sys, xlsxwriter\nwb = xlsxwriter.Workbook(sys.argv[1])\nwb.add_worksheet('Mine')\n"
                          "wb.add_vba_project('/usr/share/doc/python3-xlsxwriter/examples/vbaProject.bin')\nwb.close()"),
           {xlsm});
    // The macro project's bytes as hex, read straight from the zip.
    auto vba = [](const QString &p) {
        return Python(QStringLiteral("import sys,zipfile;print(zipfile.ZipFile(sys.argv[1]).read('xl/vbaProject.bin').hex())"), {p});
    };
    const QString before = vba(xlsm);
    // More than 1000 hex digits, which is over 500 bytes, so there is a real project to keep.
    QVERIFY(before.size() > 1000);
    ui.answers << mbYes;
    QVERIFY(ExportAuditWorkbook(xlsm, makeRun(false, 30, 0), kDetails));
    QCOMPARE(vba(xlsm), before);
    // "Mine" plus the four audit sheets.
    QCOMPARE(names(OpenpyxlDump(xlsm, false)[QStringLiteral("sheets")]).size(), 5);

    // The default name is an .xls: written through ssconvert; updating one asks first.
    const QString xls = m_dir.filePath(QStringLiteral("audit.xls"));
    // A new .xls, so no question is asked.
    QVERIFY(ExportAuditWorkbook(xls, makeRun(false, 30, 0), kDetails));
    const QByteArray first = fileBytes(xls);
    QVERIFY(first.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))); // a compound file
    ui.messages.clear();
    ui.answers << mbYes << mbNo; // update it? yes; lose macros and charts? no
    // Declining the second question makes the export fail and leaves the file byte for byte as it
    // was.
    QVERIFY(!ExportAuditWorkbook(xls, makeRun(false, 40, 0), kDetails));
    QVERIFY(ui.messages.last().contains(QLatin1String("Macros and charts")));
    QCOMPARE(fileBytes(xls), first);
    // Both questions answered Yes, so the .xls is written again, now with death year 40.
    ui.answers << mbYes << mbYes;
    QVERIFY(ExportAuditWorkbook(xls, makeRun(false, 40, 0), kDetails));
    const QString back = m_dir.filePath(QStringLiteral("back.xlsx"));
    // The .xls is turned back into an .xlsx so openpyxl can read it.
    QVERIFY(Ssconvert(xls, back));
    const QJsonObject d = OpenpyxlDump(back, false);
    QCOMPARE(names(d[QStringLiteral("sheets")]),
             (QStringList{audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings}));
    // 40 + 13 = 53: the hidden rows are those of the second run, which shows the file was
    // rewritten.
    QCOMPARE(hidden(d, audit::Results), span(53, 112));
    QCOMPARE(value(d, audit::Results, QStringLiteral("G13")).toDouble(), 0.025);
}

void TestAuditExport::stopsWithoutWriting_data()
{
    // Each row gives a file name, what the file holds beforehand, the answers queued, the client's
    // first income list, and a text the messages must contain.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no file yet
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("message");
    QTest::newRow("answer No") << "keep.xlsx" << QByteArray("old") << QList<int>{mbNo} << years20(1)
                               << "File already exists, are you sure you want to update it?";
    QTest::newRow("in use") << "locked.xlsx" << QByteArray("old") << QList<int>{mbYes} << years20(1)
                            << "File is currently in use. Please close it, or select another file before proceeding";
    QTest::newRow("not a workbook") << "text.xlsx" << QByteArray("old") << QList<int>{mbYes} << years20(1)
                                    << "text.xlsx is not an Excel workbook.";
    // No list at all counts as 0 amounts. The next row's 19 amounts each end in a comma, one short
    // of 20.
    QTest::newRow("empty income list") << "new.xlsx" << QByteArray() << QList<int>{} << QString()
                                       << "holds 0 of the 20 yearly amounts";
    QTest::newRow("short income list") << "short.xlsx" << QByteArray() << QList<int>{}
                                       << "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,"
                                       << "holds 19 of the 20 yearly amounts";
    // The folder does not exist, so the write itself fails.
    QTest::newRow("missing folder") << "nowhere/new.xlsx" << QByteArray() << QList<int>{} << years20(1)
                                    << "could not be saved";
    // A workbook whose Results sheet formats columns past the last one (XFD, 16384).
    for (const QString &last : {QStringLiteral("16385"), QStringLiteral("1048576")}) {
        auto wb = TXlsxWorkbook::New(1);
        wb->SetActiveSheetName(audit::Results);
        // A sheet holding only a cols element whose max is `last`, and no data.
        const QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
                                 "openxmlformats.org/spreadsheetml/2006/main\"><cols><col min=\"2\" max=\""
            + last.toLatin1() + "\" width=\"12\"/></cols><sheetData/></worksheet>";
        // Saves a one-sheet workbook, then swaps that sheet's XML for the one above.
        const QByteArray wide = Repacked(wb->SaveToBytes(false), {{QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
        QTest::newRow(qPrintable("columns up to " + last))
            << "wide" + last + ".xlsx" << wide << QList<int>{mbYes} << years20(1)
            << "The sheet \"Results\" cannot be read: it sets columns up to " + last;
    }
}

void TestAuditExport::stopsWithoutWriting()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, answers);
    QFETCH(QString, income);
    QFETCH(QString, message);
    TRecordingUi ui;
    ui.answers = answers;
    const QString path = m_dir.filePath(name);
    // Content is written only when the row has some; empty content leaves no file.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A lock file beside the workbook, named ".~lock.NAME#", makes the export treat locked.xlsx as
    // in use.
    const QString lock = m_dir.filePath(QStringLiteral(".~lock.locked.xlsx#"));
    if (name == QLatin1String("locked.xlsx")) {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A remembered path that a failed export must leave alone; it is checked last.
    QFile ini(m_ini);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Audit]\nFilename=/previous/audit.xls\n");
    ini.close();

    TSingleForecastRun run = makeRun(false, 30, 0);
    // In most rows the income list is the valid years20(1); the two list rows stop on this list
    // alone.
    run.Entry.Details.RxIncome1 = income;
    QVERIFY(!ExportAuditWorkbook(path, run, kDetails));
    // Removed before the checks, because a failing QVERIFY returns at once and would leave the
    // lock behind.
    QFile::remove(lock);
    QVERIFY2(ui.messages.join(QLatin1Char('\n')).contains(message), qPrintable(ui.messages.join(QLatin1Char('\n'))));
    QVERIFY(!ui.messages.contains(QStringLiteral("Your file has been updated")));
    // With no file before there is none after; with one, its bytes are unchanged.
    if (content.isEmpty())
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(fileBytes(path), content);
    QCOMPARE(ReadAuditFileName(), QStringLiteral("/previous/audit.xls"));
}

void TestAuditExport::auditButtonWritesTheViewsForecast()
{
    TRecordingUi ui;
    QFile ini(m_ini);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Audit]\nFilename=/previous/audit.xls\n");
    ini.close();
    TfrmSingleForecast view;
    view.EnsureContent(); // built on first show; the test reaches into it unshown
    // The path field starts from the remembered path.
    QCOMPARE(view.txtFilename->text(), QStringLiteral("/previous/audit.xls"));
    // The view is also a TSingleForecastRun; assigning through that base sets only the forecast
    // part, not the widgets.
    static_cast<TSingleForecastRun &>(view) = makeRun(false, 30, 0);
    // The description box's lines are what end up in Results B2 and B3.
    view.memDetails->setPlainText(kDetails.join(QLatin1Char('\n')));

    // The browse button opens a save dialog; the export asks its own question.
    const QString path = m_dir.filePath(QStringLiteral("fromview.xlsx"));
    // Queues `path` as the answer to the next file dialog, and records each dialog that is shown.
    TFileAnswers files;
    files.Next(path);
    view.findChild<QAction *>(QStringLiteral("actBrowseFilename"))->trigger();
    QCOMPARE(files.seen.size(), 1);
    const TFileDialogSeen dlg = files.Last();
    QCOMPARE(dlg.Title, QStringLiteral("Select Excel File"));
    QVERIFY(dlg.Save);
    // The dialog does not ask about overwriting.
    QVERIFY(!dlg.ConfirmOverwrite);
    QCOMPARE(dlg.DefaultSuffix, QStringLiteral("xlsm"));
    QCOMPARE(dlg.Filters.size(), 4);
    QVERIFY(dlg.Filters.at(1).contains(QLatin1String("*.xlsx *.XLSX")));
    QCOMPARE(view.txtFilename->text(), path);

    QVERIFY(view.btnAudit->isEnabled());
    // The click runs the export with the view's forecast and path. The file is new, so the only
    // message is the success one.
    QTest::mouseClick(view.btnAudit, Qt::LeftButton);
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Your file has been updated")});
    QCOMPARE(ReadAuditFileName(), path);
    const QJsonObject d = OpenpyxlDump(path, false);
    QCOMPARE(value(d, audit::Results, QStringLiteral("B3")).toString(), kDetails[1]);
    QCOMPARE(value(d, audit::ClientData, QStringLiteral("C5")).toDouble(), 50.6);
}

QTEST_MAIN(TestAuditExport)
#include "test_auditexport.moc"
