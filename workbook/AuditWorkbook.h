#pragma once
// What the four sheets of the audit workbook share: the sheet names, the cell
// format catalogue F1..F40 with its border letters, the named styles, the theme
// colours, the two conditional-format rule sets, each sheet's view and page
// settings, and the sheet look-up.
#include "Xlsx.h"

#include <QString>

#include <map>
#include <tuple>

namespace audit {
inline const QString ClientData = QStringLiteral("Client Data");
inline const QString Results = QStringLiteral("Results");
inline const QString BalanceSheet = QStringLiteral("Balance Sheet");
inline const QString ForecastSettings = QStringLiteral("ForecastSettings");
inline const QString Author = QStringLiteral("Tallyra");

// Theme colour 0 darkened.
constexpr double LightGreyTint = -0.149998474074526;
constexpr double MidGreyTint = -0.249977111117893;
constexpr double DarkGreyTint = -0.349986266670736;
constexpr double DarkerGreyTint = -0.499984740745262;

// Number formats of the catalogue.
extern const QString A0;
extern const QString A2;
// The date format the user's regional short-date pattern gives ("dd/MM/yyyy" -> "dd/mm/yyyy").
QString RegionalShortDateFormat(const QString &pattern, const QString &separator);
QString RegionalShortDateFormat(); // from the system locale

// Column widths in 1/256 of a digit, heights in twentieths of a point.
inline double Width256(int w) { return w / 256.0; }
inline double Twips(int h) { return h / 20.0; }

// Gives cells catalogue formats: reads the format the cell shows, changes what the
// entry and its border letters say, and assigns the result. Equal changes of equal
// formats are looked up, not rebuilt.
class TAuditFormats {
public:
    explicit TAuditFormats(TXlsxWorkbook &wb);
    // `entry` 1..40; `borders` as "LTB" or "lrtb" (upper case medium, lower case thin).
    void Apply(int row, int col, int entry, const char *borders = "");
    // The catalogue entry applied to `base` (a row's format, say); without its fill
    // when `withFill` is false.
    TXFormat Entry(const TXFormat &base, int entry, const char *borders = "", bool withFill = true) const;

private:
    TXlsxWorkbook &m_wb;
    QString m_date;
    std::map<std::tuple<int, int, std::string>, int> m_done;
};

// The rule sets, with consecutive priorities from `first`.
QList<TXCondRule> StatusColourRules(int first);
QList<TXCondRule> ZeroNegativeRules(int first);

// Named styles by built-in number: Normal 0, RowLevel 1, ColLevel 2, Comma 3, Currency 4,
// Percent 5, Comma [0] 6, Currency [0] 7, Hyperlink 8, Followed Hyperlink 9, Note 10.
void RewriteNamedStyle(TXlsxWorkbook &wb, int builtinId, int level = -1);
void WriteThemeColours(TXlsxWorkbook &wb);

// True when the workbook has a sheet of that name in any letter case (spreadsheet
// programs treat such names as one); that sheet is left active. Otherwise false,
// with the last sheet active.
bool SheetExists(TXlsxWorkbook &wb, const QString &name);

// Each builder makes its sheet active (found in any letter case, then given this
// spelling) and writes the sheet's view, styles, page settings and theme colours.
// A missing sheet raises EWorkbookError.
void CreateClientDataSheet(TXlsxWorkbook &wb);
void CreateResultsSheet(TXlsxWorkbook &wb);
void CreateBalanceSheetSheet(TXlsxWorkbook &wb);
void CreateForecastSettingsSheet(TXlsxWorkbook &wb);
} // namespace audit
