/*
 * Prepares four existing sheets of a workbook: formats, page setup, views and their cell layouts.
 * Each Create function selects and, if needed, renames its sheet, rewrites named styles, sets page
 * and view options and theme colours, then gives a new TAuditFormats to layout::Write and adds
 * conditional formats, validations and the selection afterwards. TAuditFormats turns a catalogue
 * entry F1..F40 plus border letters into a workbook format, and caches each added format so that
 * cells with the same starting format, entry and borders share one index. Named styles are
 * rewritten before any cell of a sheet is formatted.
 */
#include "AuditWorkbook.h"

#include "AuditLayouts.h"

#include <QLocale>

namespace audit {

// Accounting-style number formats: A0 shows whole numbers and A2 two decimals. The catalogue's
// NfA0 and NfA2 entries use them, and named style 3 is set to A2.
const QString A0 = QStringLiteral(R"(_-* #,##0\ _€_-;\-* #,##0\ _€_-;_-* "-"??\ _€_-;_-@_-)");
const QString A2 = QStringLiteral(R"(_-* #,##0.00\ _€_-;\-* #,##0.00\ _€_-;_-* "-"??\ _€_-;_-@_-)");

namespace {

enum Fill { NoFill, Light, Mid };
enum Base { Normal, Comma, Percent };
enum Text { NoText, Wrap, Shrink };
enum NumFmt { General, NfA0, NfA2, Whole, Pct, Pct1, Date };

// One catalogue row. Normal entries start from the cell's current format, while Comma and Percent
// entries start from named styles 3 and 5 and ignore what the cell had.
struct Entry {
    const char *font;
    bool bold, italic;
    Fill fill;
    NumFmt num;
    const char *h, *v;
    Text text;
    Base base;
};

const char *const Ar = "Arial";
// Entry tests for Courier by comparing the pointer with this constant, so Courier rows must use Co
// and not an equal string.
const char *const Co = "Courier New";
const char *const C = "center";

// F1..F40; "general" and "bottom" as blanks.
const Entry kCatalogue[40] = {
    {Ar, true, false, NoFill, General, C, "", NoText, Normal},    // F1
    {Ar, true, false, Mid, General, C, "", NoText, Normal},       // F2
    {Ar, false, false, NoFill, General, "", "", NoText, Normal},  // F3
    {Ar, false, false, NoFill, NfA2, "right", "", NoText, Comma}, // F4
    {Ar, false, false, NoFill, General, "right", "", NoText, Normal},
    {Ar, false, false, NoFill, Date, "right", "", NoText, Normal},
    {Ar, true, false, NoFill, General, "", "", NoText, Normal},
    {Ar, false, false, NoFill, NfA0, "", "", NoText, Comma},
    {Ar, true, false, NoFill, NfA0, "", "", NoText, Normal},
    {Ar, true, false, Light, General, "", "", NoText, Normal}, // F10
    {Ar, true, false, Light, NfA0, "", "", NoText, Normal},
    {Ar, false, false, Light, General, C, "", NoText, Normal},
    {Ar, false, false, Light, General, "", "", NoText, Normal},
    {Ar, false, false, NoFill, Pct, C, "", NoText, Normal},
    {Ar, true, false, Light, General, "right", "", NoText, Normal},
    {Ar, false, false, NoFill, NfA0, C, "", NoText, Comma},
    {Ar, true, false, Light, NfA0, "", "", NoText, Comma},
    {Ar, true, false, Light, NfA0, "right", "", NoText, Comma},
    {Ar, false, false, Light, General, C, "", Shrink, Normal},
    {Ar, false, false, NoFill, Pct1, C, "", NoText, Normal}, // F20
    {Ar, false, false, NoFill, Pct1, C, "", NoText, Percent},
    {Ar, false, false, NoFill, General, C, "", NoText, Normal},
    {Ar, false, false, Light, General, C, C, Wrap, Normal},
    {Ar, false, true, NoFill, General, "right", "", Shrink, Normal},
    {Co, false, false, Mid, General, "left", "", NoText, Normal},
    {Co, false, false, Mid, General, "", "", NoText, Normal},
    {Ar, true, false, Mid, NfA0, C, C, NoText, Comma},
    {Ar, true, false, Mid, NfA0, C, C, Wrap, Comma},
    {Ar, true, false, Mid, General, C, C, NoText, Normal},
    {Ar, false, false, Mid, General, C, "", NoText, Normal}, // F30
    {Ar, false, false, Mid, NfA0, C, "", NoText, Comma},
    {Ar, false, false, Mid, General, C, C, Wrap, Normal},
    {Ar, false, false, Mid, NfA0, C, C, Wrap, Comma},
    {Ar, false, false, NoFill, General, "", "", Wrap, Normal},
    {Ar, false, false, NoFill, NfA2, "", "", NoText, Comma},
    {Ar, false, false, NoFill, Whole, "", "", NoText, Comma},
    {Ar, false, false, NoFill, Whole, C, "", NoText, Comma},
    {Ar, false, false, NoFill, Whole, "", "", NoText, Normal},
    {Ar, false, false, NoFill, NfA2, C, "", NoText, Comma},
    {Ar, false, false, Mid, NfA2, "", "", NoText, Comma}, // F40
};

// Lowercase `thin` means a thin line and its uppercase form a medium one; the first match in the
// string wins, and null or empty borders give no line. For "lT", left is thin, top is medium,
// right and bottom are none.
TXLine lineFor(const char *borders, char thin)
{
    for (const char *p = borders; p && *p; ++p) {
        if (*p == thin)
            return TXLine::Thin;
        if (*p == thin - 'a' + 'A')
            return TXLine::Medium;
    }
    return TXLine::None;
}

void selectAndName(TXlsxWorkbook &wb, const QString &name)
{
    // A result of 0 means no such sheet, and the function throws before selecting anything.
    const int i = wb.FindSheet(name);
    if (!i)
        throw EWorkbookError(QStringLiteral("The workbook has no sheet \"%1\".").arg(name));
    wb.SelectSheet(i);
    // The name is written only when the active sheet's name differs from `name` in any way.
    if (wb.ActiveSheetName() != name)
        wb.SetActiveSheetName(name);
}

void emptyHeaderFooter(TXlsxWorkbook &wb) { wb.SetHeaderFooter(QString(), QString(), true, false, false, false); }

// Used by the Results, Balance Sheet and Forecast Settings sheets; Client Data sets no view flags.
constexpr unsigned kViewFlags180 = vfHeaders | vfZeros | vfDefaultGridColor | vfOutline;

} // namespace

// Keeps d, M and y in the order they first appear and counts every occurrence; lowercase m is
// ignored. Four or more y give yyyy, otherwise yy; two or more M give mm, and two or more d give
// dd. "dd.MM.yyyy" with "." gives "dd.mm.yyyy"; "d/M/yy" gives "d/m/yy". A pattern with none of
// the letters gives "mm/dd/yyyy".
QString RegionalShortDateFormat(const QString &pattern, const QString &separator)
{
    QString order;
    int d = 0, m = 0, y = 0;
    for (QChar c : pattern) {
        const char k = c == QLatin1Char('d') ? 'd' : c == QLatin1Char('M') ? 'm' : c == QLatin1Char('y') ? 'y' : 0;
        if (!k)
            continue;
        if (!order.contains(QLatin1Char(k)))
            order += QLatin1Char(k);
        (k == 'd' ? d : k == 'm' ? m : y)++;
    }
    if (order.isEmpty())
        return QStringLiteral("mm/dd/yyyy");
    QStringList parts;
    for (QChar k : order) {
        if (k == QLatin1Char('y'))
            parts << (y >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy"));
        else if (k == QLatin1Char('m'))
            parts << (m >= 2 ? QStringLiteral("mm") : QStringLiteral("m"));
        else
            parts << (d >= 2 ? QStringLiteral("dd") : QStringLiteral("d"));
    }
    return parts.join(separator);
}

QString RegionalShortDateFormat()
{
    // The system's short date format is read each time this runs; TAuditFormats calls it once when
    // built.
    const QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat);
    // The separator is the first character between the date's letters.
    QString sep = QStringLiteral("/");
    // Without any such character, the separator stays "/".
    for (QChar c : pattern)
        if (!c.isLetter() && !c.isSpace()) {
            sep = c;
            break;
        }
    return RegionalShortDateFormat(pattern, sep);
}

TAuditFormats::TAuditFormats(TXlsxWorkbook &wb) : m_wb(wb), m_date(RegionalShortDateFormat()) {}

// The entry number is used as an index without a range check, so callers must pass 1 to 40; Apply
// checks this, but Write's row formats call here directly.
TXFormat TAuditFormats::Entry(const TXFormat &base, int entry, const char *borders, bool withFill) const
{
    const auto &e = kCatalogue[entry - 1];
    TXFormat f = e.base == Normal ? base : m_wb.StyleFormat(e.base == Comma ? 3 : 5);
    if (e.base == Normal)
        f.SetParentStyle(m_wb.NamedStyleXf(0));
    f.SetFontName(QString::fromLatin1(e.font));
    f.SetFontSize(10);
    f.SetBold(e.bold);
    f.SetItalic(e.italic);
    f.SetFontColor(TXColor::Automatic());
    // Family 3 is used for Courier New and 2 for every Arial entry.
    f.SetFontFamily(e.font == Co ? 3 : 2);
    // A fill is set only when the entry has one and withFill is true; otherwise the fill of the
    // starting format remains, so a cell keeps an earlier fill under an entry without one.
    if (e.fill != NoFill && withFill)
        f.SetFillSolid(TXColor::FromTheme(0, e.fill == Light ? LightGreyTint : MidGreyTint));
    switch (e.num) {
    case General: f.SetNumberFormat(QStringLiteral("General")); break;
    case NfA0: f.SetNumberFormat(A0); break;
    case NfA2: f.SetNumberFormat(A2); break;
    case Whole: f.SetNumberFormat(QStringLiteral("#,##0")); break;
    case Pct: f.SetNumberFormat(QStringLiteral("0%")); break;
    case Pct1: f.SetNumberFormat(QStringLiteral("0.0%")); break;
    // Date entries use the regional format read when this object was built.
    case Date: f.SetNumberFormat(m_date); break;
    }
    f.SetHAlign(QString::fromLatin1(e.h));
    f.SetVAlign(QString::fromLatin1(e.v));
    if (e.text == Wrap)
        f.SetWrap(true);
    if (e.text == Shrink)
        f.SetShrink(true);
    // Every side is set each time, so sides missing from `borders` are cleared rather than kept
    // from the starting format.
    f.SetBorder(TXSide::Left, lineFor(borders, 'l'));
    f.SetBorder(TXSide::Right, lineFor(borders, 'r'));
    f.SetBorder(TXSide::Top, lineFor(borders, 't'));
    f.SetBorder(TXSide::Bottom, lineFor(borders, 'b'));
    return f;
}

void TAuditFormats::Apply(int row, int col, int entry, const char *borders)
{
    if (entry < 1 || entry > 40)
        throw EWorkbookError(QStringLiteral("There is no format F%1.").arg(entry));
    // Only Normal entries read the cell's current format; the others use -1 in the key, as their
    // starting format does not depend on the cell.
    const bool fromCell = kCatalogue[entry - 1].base == Normal;
    const int current = fromCell ? m_wb.CellFormatIndex(row, col) : -1;
    // The key is the starting format index, the entry and the border letters; the same three
    // always give the index added the first time, and a null borders pointer counts as empty.
    const auto key = std::make_tuple(current, entry, std::string(borders ? borders : ""));
    auto it = m_done.find(key);
    if (it == m_done.end()) {
        const TXFormat f = Entry(fromCell ? m_wb.CellFormat(row, col) : TXFormat(), entry, borders);
        it = m_done.emplace(key, m_wb.AddFormat(f)).first;
    }
    m_wb.SetCellFormat(row, col, it->second);
}

QList<TXCondRule> StatusColourRules(int first)
{
    auto rule = [&](int k, const char *text, TXColor font, TXColor fill) {
        TXCondRule r;
        r.op = QStringLiteral("equal");
        r.formula = QStringLiteral("\"%1\"").arg(QString::fromLatin1(text));
        r.format.fontColor = font;
        r.format.regularFont = true;
        r.format.fillColor = fill;
        // Priorities run first..first+3 in the order Dead, Retired, Retires, Active; Results
        // passes 3, so they take 3 to 6 after the two zero and negative rules at 1 and 2.
        r.priority = first + k;
        return r;
    };
    return {rule(0, "Dead", TXColor::FromTheme(0, DarkerGreyTint), TXColor::FromTheme(0, DarkGreyTint)),
            rule(1, "Retired", TXColor::FromRgb(156, 0, 6), TXColor::FromRgb(255, 199, 206)),
            rule(2, "Retires", TXColor::FromRgb(156, 87, 0), TXColor::FromRgb(255, 235, 156)),
            rule(3, "Active", TXColor::FromRgb(0, 97, 0), TXColor::FromRgb(198, 239, 206))};
}

// Two rules with priorities first and first+1: zero values in a dark grey theme tint, negative
// ones in red.
QList<TXCondRule> ZeroNegativeRules(int first)
{
    TXCondRule zero;
    zero.op = QStringLiteral("equal");
    zero.formula = QStringLiteral("0");
    zero.format.fontColor = TXColor::FromTheme(0, DarkGreyTint);
    zero.priority = first;
    TXCondRule negative;
    negative.op = QStringLiteral("lessThan");
    negative.formula = QStringLiteral("0");
    negative.format.fontColor = TXColor::FromRgb(255, 0, 0);
    negative.priority = first + 1;
    return {zero, negative};
}

void RewriteNamedStyle(TXlsxWorkbook &wb, int builtinId, int level)
{
    TXFormat f = wb.StyleFormat(builtinId, level);
    f.SetFontName(QStringLiteral("Arial"));
    f.SetFontSize(10);
    // Styles 8 and 9 keep their font colour and are locked with bottom alignment; every other
    // style gets an automatic font colour.
    const bool link = builtinId == 8 || builtinId == 9;
    if (link) {
        f.SetVAlign(QStringLiteral("bottom"));
        f.SetLocked(true);
    } else {
        f.SetFontColor(TXColor::Automatic());
    }
    switch (builtinId) {
    case 3: f.SetNumberFormat(A2); break;
    case 5:
        // Style 5 gets 0% only while it still has the General format; any other percent format is
        // kept.
        if (f.NumberFormat() == QLatin1String("General"))
            f.SetNumberFormat(QStringLiteral("0%"));
        break;
    case 6: f.SetNumberFormat(QStringLiteral(R"(_-* #,##0\ _€_-;\-* #,##0\ _€_-;_-* "-"\ _€_-;_-@_-)")); break;
    case 4: f.SetNumberFormat(QStringLiteral(R"(_-* #,##0.00\ "€"_-;\-* #,##0.00\ "€"_-;_-* "-"??\ "€"_-;_-@_-)")); break;
    case 7: f.SetNumberFormat(QStringLiteral(R"(_-* #,##0\ "€"_-;\-* #,##0\ "€"_-;_-* "-"\ "€"_-;_-@_-)")); break;
    default: break;
    }
    wb.SetNamedStyle(builtinId, level, f);
}

void WriteThemeColours(TXlsxWorkbook &wb)
{
    const unsigned colours[] = {0xE7E6E6, 0x44546A, 0x4472C4, 0xED7D31, 0xA5A5A5,
                                0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72};
    // Writes ten colours into theme slots 2 to 11.
    for (int i = 0; i < 10; ++i)
        wb.SetThemeColor(i + 2, colours[i]);
}

// Selects each sheet in turn and compares names without case; it stops on the match, so the
// matching sheet, or the last one when none matches, is left active.
bool SheetExists(TXlsxWorkbook &wb, const QString &name)
{
    for (int i = 1; i <= wb.SheetCount(); ++i) {
        wb.SelectSheet(i);
        if (wb.ActiveSheetName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CreateClientDataSheet(TXlsxWorkbook &wb)
{
    selectAndName(wb, ClientData);
    wb.SetAutoCompressPictures(false);
    wb.SetGridlines(false);
    RewriteNamedStyle(wb, 0);
    RewriteNamedStyle(wb, 3);
    emptyHeaderFooter(wb);
    wb.SetMargins({0.748031496062992, 0.748031496062992, 0.984251968503937, 0.984251968503937, 0, 0});
    TXPageSetup p;
    p.fitToHeight = 3;
    p.scale = 87;
    p.horizontalDpi = p.verticalDpi = 600;
    p.orientation = QStringLiteral("portrait");
    p.paperSize = 1;
    wb.SetPageSetup(p);
    WriteThemeColours(wb);
    wb.SetDefaultColWidth(Width256(2901));
    wb.SetDefaultRowHeight(Twips(264));
    // A new TAuditFormats per sheet means its format cache starts empty for each sheet.
    TAuditFormats formats(wb);
    layout::Write(wb, formats, layout::ClientData());
    wb.SetRowBreaks({44, 103});
    wb.SetSelection(1, 2);
}

void CreateResultsSheet(TXlsxWorkbook &wb)
{
    selectAndName(wb, Results);
    wb.SetCheckCompatibility(false);
    wb.SetViewFlags(kViewFlags180);
    wb.SetGridlines(false);
    RewriteNamedStyle(wb, 0);
    RewriteNamedStyle(wb, 3);
    RewriteNamedStyle(wb, 5);
    emptyHeaderFooter(wb);
    wb.SetMargins({0.75, 0.75, 1, 1, 0, 0});
    TXPageSetup p;
    p.horizontalDpi = p.verticalDpi = 600;
    p.orientation = QStringLiteral("portrait");
    p.paperSize = 1;
    wb.SetPageSetup(p);
    WriteThemeColours(wb);
    wb.SetDefaultColWidth(Width256(2835));
    wb.SetDefaultRowHeight(Twips(249));
    TAuditFormats formats(wb);
    layout::Write(wb, formats, layout::Results());
    // The zero and negative rules take priorities 1 and 2, and the status rules start at 3.
    wb.AddConditionalFormat(QStringLiteral("T13:CP114"), ZeroNegativeRules(1));
    wb.AddConditionalFormat(QStringLiteral("E13:F114"), StatusColourRules(3));
    wb.FreezePanes(13, 7);
    wb.SetSelection(25, 5);
    wb.SetAuthor(Author);
}

void CreateBalanceSheetSheet(TXlsxWorkbook &wb)
{
    selectAndName(wb, BalanceSheet);
    wb.SetCheckCompatibility(false);
    wb.SetViewFlags(kViewFlags180);
    wb.SetGridlines(false);
    for (int id : {0, 3, 6, 4, 7, 9, 8, 10, 5})
        RewriteNamedStyle(wb, id);
    for (int id : {1, 2})
        for (int level : {1, 2})
            RewriteNamedStyle(wb, id, level);
    wb.SetMargins({0.25, 0.25, 0.75, 0.75, 0.3, 0.3});
    TXPageSetup p;
    p.fitToPage = 1;
    p.scale = 65;
    p.horizontalDpi = p.verticalDpi = 0;
    p.orientation = QStringLiteral("landscape");
    p.paperSize = 9;
    wb.SetPageSetup(p);
    // The name refers to I2, the first cell of the I2:J2 range that the list validation below
    // restricts to three choices.
    wb.SetDefinedName(QStringLiteral("BalanceSheetDeflator"), QStringLiteral("='Balance Sheet'!$I$2"));
    // The print area names this sheet where it is, not where a new workbook has it.
    wb.SetPrintArea(wb.ActiveSheet(), 2, 6, 108, 32);
    WriteThemeColours(wb);
    wb.SetDefaultRowHeight(Twips(264));
    TAuditFormats formats(wb);
    layout::Write(wb, formats, layout::BalanceSheet());
    wb.AddConditionalFormat(QStringLiteral("N107:U107"), ZeroNegativeRules(1));
    // The three AddConditionalFormat calls give priorities 1 and 2 to row 107, 3 and 4 to N7:U106,
    // and 5 to 8 to the status colours.
    wb.AddConditionalFormat(QStringLiteral("N7:U106"), ZeroNegativeRules(3));
    wb.AddConditionalFormat(QStringLiteral("I7:J107 B7:B107"), StatusColourRules(5));
    wb.AddListValidation(QStringLiteral("I2:J2"),
                         {QStringLiteral("Nominal Dollars"), QStringLiteral("Real Dollars (CPI)"),
                          QStringLiteral("Real Dollars (AWOTE)")},
                         true, true, true, true);
    wb.SetSelection(3, 3);
    wb.SetAuthor(Author);
}

void CreateForecastSettingsSheet(TXlsxWorkbook &wb)
{
    selectAndName(wb, ForecastSettings);
    wb.SetViewFlags(kViewFlags180);
    wb.SetGridlines(false);
    RewriteNamedStyle(wb, 0);
    RewriteNamedStyle(wb, 3);
    RewriteNamedStyle(wb, 5);
    WriteThemeColours(wb);
    wb.SetDefaultRowHeight(Twips(264));
    TAuditFormats formats(wb);
    layout::Write(wb, formats, layout::ForecastSettings());
    wb.SetSelection(10, 2);
}

} // namespace audit
