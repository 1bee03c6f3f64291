/*
 * Writes the audit workbook of one forecast run. A new workbook's four sheets are renamed, or an
 * opened one gets whichever of the four audit sheets it lacks. Each sheet is then laid out by its
 * audit::Create function and filled from the run's snapshot, and the Balance Sheet and Results
 * rows past the last year of life are hidden. ExportAuditWorkbook wraps this build with the user's
 * questions, the save and the ini entry that remembers the file name. FillClientDataSheet selects
 * no sheet and writes whichever one is active, while the Results and Forecast Settings fillers
 * select their own. The ini file name is the only state shared between calls.
 */
#include "AuditExport.h"

#include "AuditWorkbook.h"
#include "IniFile.h"
#include "NumberFormat.h"
#include "Utilities.h"
#include "WindowHooks.h"
#include "WorkbookFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Empty means the default ini beside the executable; only SetAuditIniFileName changes it.
QString g_iniFileName;
// Written into cells that do not apply, mostly the partner's columns for a single client.
const QString kNA = QStringLiteral("N.A.");

// A 32-bit value as the number it reads as (0.025f is 0.025, not 0.0250000004).
double real(float f)
{
    // The last byte is kept back so that the terminator written at r.ptr always lands inside the
    // buffer. Without a format argument, to_chars gives the shortest text that reads back as the
    // same float.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, f);
    *r.ptr = 0;
    // Parsing that text as a double gives the double nearest the decimal the float prints as.
    // Widening the float directly would give 0.0250000004 instead of 0.025.
    return std::strtod(buf, nullptr);
}

// Cuts toward zero, so 64.9 gives 64 and -0.5 gives 0.
int truncate(float x) { return int(std::trunc(x)); }

// The pieces of a retirement-income list; fewer than 20 stop the export.
QStringList incomePieces(const QString &list, const QString &what)
{
    const QStringList p = SplitCommaList(list);
    // More than 20 pieces are accepted, and the caller reads only the first 20. A blank list is
    // reported as holding 0 amounts, whatever p.size() is.
    if (p.size() < 20)
        throw EError(QStringLiteral("The %1 of this client holds %2 of the 20 yearly amounts the workbook needs; "
                                    "the workbook was not written.")
                         .arg(what)
                         .arg(list.trimmed().isEmpty() ? 0 : p.size()));
    return p;
}

} // namespace

// Only the codes I, R and S have a name. Any other code gives an empty string, and that is written
// as the cell's text.
QString SuperFundCodeToName(const QString &code)
{
    if (code == QLatin1String("I"))
        return QStringLiteral("Industry/Corporate");
    if (code == QLatin1String("R"))
        return QStringLiteral("Retail");
    if (code == QLatin1String("S"))
        return QStringLiteral("SMSF");
    return QString();
}

void AddSheetIfMissing(const QString &name, TXlsxWorkbook &wb)
{
    if (!audit::SheetExists(wb, name))
        wb.AddSheet(name);
}

// Cells are given as (row, column), counted from 1, so (5, 3) is C5. G5:G9 follow the client
// record's Couple flag, while every other partner cell follows the run's bolCouple.
void FillClientDataSheet(TXlsxWorkbook &wb, const TSingleForecastRun &run)
{
    const TClientInfo &ci = run.ClientInfo;
    const TClient &c = run.Entry.Details;
    const bool couple = run.bolCouple;
    // Read first: a short list stops the export before a cell is written.
    const QStringList rx1 = incomePieces(c.RxIncome1, QStringLiteral("client's retirement income list"));
    QStringList rx2, rxJoint;
    if (couple) {
        // The partner's and joint lists are only read, and so only able to stop the export, for a
        // couple.
        rx2 = incomePieces(c.RxIncome2, QStringLiteral("partner's retirement income list"));
        rxJoint = incomePieces(c.RxIncomeJoint, QStringLiteral("joint retirement income list"));
    }

    wb.SetNumber(5, 3, real(ci.Age));
    wb.SetText(6, 3, ci.Gender);
    wb.SetText(7, 3, c.Health);
    wb.SetText(8, 3, DateToISOText(c.DOB));
    wb.SetNumber(9, 3, ci.NRA1);
    wb.SetBool(10, 3, c.Couple);
    // Stays 0 for a single client; the yearly loop reads it only in the couple branch.
    float partnerAge = 0;
    if (c.Couple) {
        partnerAge = AgeInYears(c.PartnerDOB);
        wb.SetNumber(5, 7, real(partnerAge));
        wb.SetText(6, 7, c.PartnerGender);
        wb.SetText(7, 7, c.PartnerHealth);
        wb.SetText(8, 7, DateToISOText(c.PartnerDOB));
        wb.SetNumber(9, 7, ci.NRA2);
    } else {
        for (int r = 5; r <= 9; ++r)
            wb.SetText(r, 7, kNA);
    }

    // The assets go down C14:C21 in this array's order, starting with Cash in C14.
    const float assets[] = {c.Cash, c.Home, c.InvProperties, c.Shares, c.OwnBusiness, c.NonFinAssets, c.Super1, c.Super2};
    for (int i = 0; i < 8; ++i)
        wb.SetNumber(14 + i, 3, real(assets[i]));
    const float debts[] = {c.CreditCard, c.Mortgage, c.InvPropDebt, c.MarginAcc, c.BusinessDebt};
    // Debts go into F14:F18, and their whole-number repayments into G14:G18 beside them.
    const int repay[] = {c.CreditCardRepay, c.MortgageRepay, c.InvPropRepay, c.MarginRepay, c.BusinessDebtRepay};
    for (int i = 0; i < 5; ++i) {
        wb.SetNumber(14 + i, 6, real(debts[i]));
        wb.SetNumber(14 + i, 7, repay[i]);
    }
    wb.SetNumber(24, 7, real(c.RentIncome));

    // Rates are held as whole percentages and stored as fractions, so 5 becomes 0.05.
    wb.SetNumber(30, 3, ci.gNow / 100.0);
    wb.SetNumber(30, 5, ci.gNRA / 100.0);
    wb.SetNumber(30, 6, ci.g85 / 100.0);
    wb.SetNumber(31, 3, real(c.NonSuperGrowthNow) / 100);
    wb.SetNumber(31, 5, real(c.NonSuperGrowthNRA) / 100);
    wb.SetNumber(33, 6, c.MonthsLiquidity);
    wb.SetText(37, 5, SuperFundCodeToName(ci.sSuper1));
    wb.SetText(37, 7, couple ? SuperFundCodeToName(ci.sSuper2) : kNA);
    const float nowCover[] = {c.SAAR_Death_Now_1, c.SAAR_TPD_Now_1, c.SAAR_Death_Now_2, c.SAAR_TPD_Now_2};
    const float nraCover[] = {c.SAAR_Death_NRA_1, c.SAAR_TPD_NRA_1, c.SAAR_Death_NRA_2, c.SAAR_TPD_NRA_2};
    // Rows 41 (now) and 42 (at NRA) hold client death, client TPD, partner death and partner TPD
    // in columns C, E, F and G.
    const int coverCols[] = {3, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        wb.SetNumber(41, coverCols[i], real(nowCover[i]));
        wb.SetNumber(42, coverCols[i], real(nraCover[i]));
    }
    wb.SetNumber(49, 5, real(c.Salary1));
    if (couple)
        wb.SetNumber(49, 7, real(c.Salary2));
    else
        wb.SetText(49, 7, kNA);

    // Rows 52 to 101 are the years 1 to 50 from now. Years past the retirement age get zeros. For
    // example, with age 64.7 and NRA1 67, k = 3 gives 64 + 3 = 67, which is not past 67, so the
    // values are written; k = 4 gives 68 and writes zeros.
    for (int k = 1; k <= 50; ++k) {
        const int r = 51 + k;
        if (truncate(ci.Age) + k > ci.NRA1) {
            wb.SetNumber(r, 3, 0);
            wb.SetNumber(r, 4, 0);
        } else {
            wb.SetNumber(r, 3, real(ci.arHours1[k]) / 100);
            wb.SetNumber(r, 4, real(ci.arSavings1[k]) / 100);
        }
        if (!couple) {
            wb.SetText(r, 6, kNA);
            wb.SetText(r, 7, kNA);
        } else if (truncate(partnerAge) + k > ci.NRA2) {
            wb.SetNumber(r, 6, 0);
            wb.SetNumber(r, 7, 0);
        } else {
            wb.SetNumber(r, 6, real(ci.arHours2[k]) / 100);
            wb.SetNumber(r, 7, real(ci.arSavings2[k]) / 100);
        }
    }

    // Rows 111 to 130 take the 20 yearly amounts: the client's in E, the partner's in F and the
    // joint list in G.
    for (int k = 1; k <= 20; ++k) {
        const int r = 110 + k;
        wb.SetNumber(r, 5, TextToFloat(rx1[k - 1]));
        if (couple) {
            wb.SetNumber(r, 6, TextToFloat(rx2[k - 1]));
            wb.SetNumber(r, 7, TextToFloat(rxJoint[k - 1]));
        } else {
            wb.SetText(r, 6, kNA);
            wb.SetText(r, 7, kNA);
        }
    }
}

void FillResultsSheet(TXlsxWorkbook &wb, const TSingleForecastRun &run)
{
    wb.SelectSheet(audit::Results);
    const QStringList lines = run.Audit.split(QLatin1Char('\n'));
    for (qsizetype k = 1; k < lines.size(); ++k) {
        QStringView line(lines[k]);
        // Strips the carriage return so that text with CRLF line ends splits into the same fields.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const TCommaFields pieces(line);
        const int row = int(k) + 12;
        // Field 0 is not written, and field j goes to column j + 2. Fields 3 and 4 (columns E and
        // F) are copied as text; every other field is written as a number.
        for (qsizetype j = 1; j < pieces.size(); ++j) {
            const int col = int(j) + 2;
            if (j == 3 || j == 4)
                wb.SetText(row, col, pieces.at(j).toString());
            else
                wb.SetNumber(row, col, pieces.Float(j));
        }
    }
}

void FillForecastSettingsSheet(TXlsxWorkbook &wb, const TSingleForecastRun &run)
{
    wb.SelectSheet(audit::ForecastSettings);
    const TSimulation &s = run.SimDetails;
    // A type other than D, P or S leaves C5 and C6 as the sheet had them. The same holds for
    // C9:C11 with any demographic type other than D or P.
    if (s.InvSimType == QLatin1String("D")) {
        wb.SetText(5, 3, QStringLiteral("Best Estimate"));
        wb.SetText(6, 3, kNA);
    } else if (s.InvSimType == QLatin1String("P") || s.InvSimType == QLatin1String("S")) {
        wb.SetText(5, 3, s.InvSimType == QLatin1String("P") ? QStringLiteral("Percentile") : QStringLiteral("Simulation"));
        wb.SetNumber(6, 3, s.InvSim);
    }
    if (s.DemSimType == QLatin1String("D")) {
        wb.SetText(9, 3, QStringLiteral("Life Expectancy"));
        wb.SetText(10, 3, kNA);
        wb.SetNumber(11, 3, s.AddLifeExpYrs);
    } else if (s.DemSimType == QLatin1String("P")) {
        wb.SetText(9, 3, QStringLiteral("Percentile"));
        wb.SetNumber(10, 3, s.DemSim);
        wb.SetText(11, 3, kNA);
    }
    wb.SetNumber(13, 3, run.Yr1Dead);
    wb.SetNumber(14, 3, run.Yr2Dead);
    wb.SetNumber(17, 3, real(s.AnnualConsumption));
}

int AuditLastYear(const TSingleForecastRun &run)
{
    int last = run.Yr1Dead;
    // The partner's year counts only for a couple. Clamping keeps the row hiding in range, so a
    // death year of 105 is treated as 100 and a negative one as 0.
    if (run.bolCouple && run.Yr2Dead >= last)
        last = run.Yr2Dead;
    return std::clamp(last, 0, 100);
}

void BuildAuditWorkbook(TXlsxWorkbook &wb, bool existing, const TSingleForecastRun &run, const QStringList &details)
{
    // An opened workbook keeps its other sheets. A new one, from TXlsxWorkbook::New(4), has its
    // sheets Sheet1 to Sheet4 renamed in the order of names[].
    if (existing) {
        for (const QString &name : {audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings})
            AddSheetIfMissing(name, wb);
    } else {
        const QString names[] = {audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings};
        for (int i = 0; i < 4; ++i) {
            wb.SelectSheet(QStringLiteral("Sheet%1").arg(i + 1));
            wb.SetActiveSheetName(names[i]);
        }
    }
    wb.SelectSheet(audit::Results);
    // Details line k goes to column B, row k + 2, so the first line lands in B2.
    for (qsizetype k = 0; k < details.size(); ++k)
        wb.SetText(int(k) + 2, 2, details[k]);

    // Each sheet is laid out before it is filled. FillClientDataSheet may throw EError here, but
    // nothing is saved, because saving happens only after the build returns.
    audit::CreateClientDataSheet(wb);
    FillClientDataSheet(wb, run);
    audit::CreateResultsSheet(wb);
    FillResultsSheet(wb, run);
    audit::CreateBalanceSheetSheet(wb);
    audit::CreateForecastSettingsSheet(wb);
    FillForecastSettingsSheet(wb, run);

    const int last = AuditLastYear(run);
    wb.SelectSheet(audit::BalanceSheet);
    // Balance Sheet row r is year r - 6 and Results row r is year r - 12. With last = 30, Balance
    // Sheet rows 7 to 36 and Results rows 13 to 42 stay shown, and the rest are hidden. A last of
    // 0 hides every year row, and a last of 100 hides none.
    for (int r = 7; r <= 106; ++r)
        wb.SetRowHidden(r, r >= last + 7);
    wb.SelectSheet(audit::Results);
    for (int r = 13; r <= 112; ++r)
        wb.SetRowHidden(r, r >= last + 13);
}

QString AuditIniFileName()
{
    if (!g_iniFileName.isEmpty())
        return g_iniFileName;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TallyraRetirementCalculator.ini"));
}

void SetAuditIniFileName(const QString &fileName) { g_iniFileName = fileName; }

QString DefaultAuditFileName()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Audit/AuditSingleForecast.xls"));
}

QString ReadAuditFileName()
{
    const QString name = TIniFile(AuditIniFileName()).ReadString(QStringLiteral("Audit"), QStringLiteral("Filename"));
    // An empty name read from the ini falls back to the default path.
    return name.isEmpty() ? DefaultAuditFileName() : name;
}

bool ExportAuditWorkbook(const QString &fileName, const TSingleForecastRun &run, const QStringList &details)
{
    if (!run.HasResult()) {
        AppUi().ShowMessage(QStringLiteral("There is no forecast to send to Excel."));
        return false;
    }
    const QString &name = fileName; // as typed or chosen
    // A name of only spaces is refused just like an empty one.
    if (name.trimmed().isEmpty()) {
        AppUi().MessageDlg(QStringLiteral("Please choose the Excel file to write."), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    const QFileInfo info(name);
    // Decides both whether the workbook is opened or made new, and whether BuildAuditWorkbook adds
    // missing sheets or renames new ones.
    const bool existing = info.exists();
    if (existing) {
        if (AppUi().MessageDlg(QStringLiteral("File already exists, are you sure you want to update it?"),
                               TMsgDlgType::mtWarning, mbYes | mbNo) != mbYes)
            return false;
        // The in-use check runs only after the user has agreed to update the file.
        if (IsFileInUse(name)) {
            AppUi().MessageDlg(QStringLiteral("File is currently in use. Please close it, or select another file before proceeding"),
                               TMsgDlgType::mtWarning, mbOK);
            return false;
        }
        if (WorkbookTypeOf(name) == TWorkbookType::Xls &&
            AppUi().MessageDlg(QStringLiteral("Macros and charts in an .xls workbook are not kept when it is updated. "
                                              "Do you want to update it anyway?"),
                               TMsgDlgType::mtWarning, mbYes | mbNo) != mbYes)
            return false;
    } else if (QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(DefaultAuditFileName()).absolutePath())) {
        // Only the default Audit folder is created; a missing folder elsewhere is left as it is.
        QDir().mkpath(info.absolutePath()); // the default folder is ours to create
    }
    // Catches EError from opening, building (a short income list) or saving. The ini entry below
    // is written only when all three have succeeded.
    try {
        std::unique_ptr<TXlsxWorkbook> wb = existing ? OpenWorkbookFile(name) : TXlsxWorkbook::New(4);
        BuildAuditWorkbook(*wb, existing, run, details);
        SaveWorkbookFile(*wb, name);
    } catch (const EError &e) {
        AppUi().MessageDlg(e.message(), TMsgDlgType::mtError, mbOK);
        return false;
    }
    TIniFile ini(AuditIniFileName());
    ini.WriteString(QStringLiteral("Audit"), QStringLiteral("Filename"), name);
    QString why;
    // A failure to write the ini only warns: the export still reports success and returns true.
    if (!ini.UpdateFile(&why))
        AppUi().MessageDlg(QStringLiteral("The workbook was written, but its name could not be remembered: ") + why,
                           TMsgDlgType::mtWarning, mbOK);
    AppUi().ShowMessage(QStringLiteral("Your file has been updated"));
    return true;
}
