#pragma once
// An OOXML workbook (.xlsx, .xlsm) edited in place. A new workbook starts from
// a blank package built into the program; an existing one is read whole and
// every part and element that is not touched is written back as it was (a
// user's sheets and cells, the macro project, extension lists). Rows and
// columns count from 1.
#include "Errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

// A workbook that cannot be read, or a request the workbook cannot serve.
class EWorkbookError : public EError {
public:
    using EError::EError;
};

// "A1" <-> (row, column).
QString ColumnLetters(int col);
QString CellRef(int row, int col);
QString RangeRef(int row1, int col1, int row2, int col2);
// Parses "B2" or "$B$2"; false for anything else.
bool ParseCellRef(QStringView ref, int &row, int &col);
// "B2:C5" or "B2" (a one-cell range).
bool ParseRangeRef(QStringView ref, int &row1, int &col1, int &row2, int &col2);

// A colour as a style writes it: automatic, red-green-blue, or a theme colour with a tint.
struct TXColor {
    enum Kind { None, Auto, Rgb, Theme } kind = None;
    unsigned rgb = 0; // 0xRRGGBB
    int theme = 0;
    double tint = 0;
    static TXColor Automatic() { return {Auto, 0, 0, 0}; }
    static TXColor FromRgb(int r, int g, int b) { return {Rgb, unsigned((r << 16) | (g << 8) | b), 0, 0}; }
    static TXColor FromTheme(int index, double tint) { return {Theme, 0, index, tint}; }
};

enum class TXLine { None, Thin, Medium };
enum class TXSide { Left, Right, Top, Bottom };

// A cell format: a detached copy of a cell's format record with its font, fill,
// border and number format. Setters change only what they name, so whatever else
// a user's format carries (underline, protection, a diagonal border) survives.
class TXFormat {
public:
    TXFormat();
    TXFormat(const TXFormat &o);
    TXFormat &operator=(const TXFormat &o);
    ~TXFormat();

    void SetFontName(const QString &name);
    void SetFontSize(double points);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetFontColor(const TXColor &c); // TXColor::Automatic() for the automatic colour
    void SetFontFamily(int family);
    void ClearFontColor();
    void SetFillNone();
    void SetFillSolid(const TXColor &foreground);
    void SetBorder(TXSide side, TXLine line);
    void SetNumberFormat(const QString &code);
    void SetHAlign(const QString &align); // "general", "left", "center", "right"
    void SetVAlign(const QString &align); // "top", "center", "bottom"
    void SetWrap(bool on);
    void SetShrink(bool on);
    void SetLocked(bool on);
    // The named style (its index among the style records) the format derives from.
    void SetParentStyle(int styleXf);

    QString NumberFormat() const { return m_numFmt; }
    QString FontName() const;
    bool Bold() const;
    bool Italic() const;
    QString HAlign() const;
    bool Wrap() const;
    TXLine Border(TXSide side) const;
    int ParentStyle() const;
    // Fill foreground as "theme:0:-0.15", "rgb:D9D9D9" or "" for none.
    QString FillText() const;

private:
    friend class TXlsxWorkbook;
    std::unique_ptr<pugi::xml_document> m_font, m_fill, m_border, m_xf;
    QString m_numFmt;
};

// A differential format of a conditional-format rule: only what is set is changed.
struct TXDiffFormat {
    TXColor fontColor;
    bool regularFont = false; // clears bold and italic
    TXColor fillColor;
};

struct TXCondRule {
    QString op;      // "equal", "lessThan", ...
    QString formula; // without "="
    TXDiffFormat format;
    int priority = 1;
    bool stopIfTrue = true;
};

struct TXPageSetup {
    int paperSize = -1;   // 1 Letter, 9 A4; -1 not written
    QString orientation;  // "portrait", "landscape" or empty
    int scale = -1;
    int fitToHeight = -1; // pages down
    int fitToWidth = -1;
    int fitToPage = -1;   // 0/1
    int horizontalDpi = -1;
    int verticalDpi = -1;
};

struct TXMargins {
    double left = 0.75, right = 0.75, top = 1, bottom = 1, header = 0.5, footer = 0.5;
};

// Sheet-view flags as the sheet-window option word of the older file format.
enum TXViewFlag : unsigned {
    vfFormulas = 0x01,
    vfGridlines = 0x02,
    vfHeaders = 0x04,
    vfZeros = 0x10,
    vfDefaultGridColor = 0x20,
    vfOutline = 0x80,
};

class TXlsxWorkbook {
public:
    TXlsxWorkbook(); // the blank package: one sheet named "Sheet1"
    ~TXlsxWorkbook();
    TXlsxWorkbook(const TXlsxWorkbook &) = delete;
    TXlsxWorkbook &operator=(const TXlsxWorkbook &) = delete;

    // A new workbook with `sheets` empty sheets named "Sheet1", "Sheet2", ...
    static std::unique_ptr<TXlsxWorkbook> New(int sheets);
    // Reads a package from bytes or a file; EWorkbookError with a clear reason
    // when it is no zip, a damaged one, or holds no workbook.
    static std::unique_ptr<TXlsxWorkbook> FromBytes(const QByteArray &bytes, const QString &name);
    static std::unique_ptr<TXlsxWorkbook> Load(const QString &fileName);

    // The package as bytes. `macroEnabled` gives the workbook the macro-enabled
    // content type. `forSsconvert` writes what Gnumeric reads differently in the
    // way it reads it (row breaks as column breaks, explicit column widths).
    QByteArray SaveToBytes(bool macroEnabled, bool forSsconvert = false);
    bool HasMacroProject() const;
    QByteArray PartBytes(const QString &partName) const; // as it would be saved
    QStringList PartNames() const;

    // Sheets. Indices count from 1.
    int SheetCount() const;
    QString SheetName(int index) const;
    // The sheet of that name regardless of letter case, or 0.
    int FindSheet(const QString &name) const;
    void SelectSheet(int index);
    void SelectSheet(const QString &name); // exact name or any letter case; EWorkbookError when none
    int ActiveSheet() const { return m_active; }
    QString ActiveSheetName() const { return SheetName(m_active); }
    void SetActiveSheetName(const QString &name);
    // Appends an empty sheet after the last and makes it active.
    void AddSheet(const QString &name);

    // Values of the active sheet.
    void SetText(int row, int col, const QString &text);
    void SetNumber(int row, int col, double value);
    void SetBool(int row, int col, bool value);
    void SetFormula(int row, int col, const QString &formula); // "=..." or without "="
    void ClearValue(int row, int col);
    // What a cell holds, for reading back: "n:52", "s:text", "b:1", "f:SUM(A1)", "" when empty.
    QString CellText(int row, int col);
    // Every cell of the active sheet that holds something, in row order, as CellText gives it.
    void ForEachCell(const std::function<void(int row, int col, const QString &value)> &fn);

    // Formats. A format number is an index of the workbook's cell formats.
    TXFormat CellFormat(int row, int col);           // the cell's own, else its row's, else the default
    TXFormat FormatAt(int format);                   // by format number; the default when there is none
    TXFormat StyleFormat(int builtinId, int level = -1); // a named style as a cell format deriving from it
    int AddFormat(const TXFormat &format);
    void SetCellFormat(int row, int col, int format);
    int CellFormatIndex(int row, int col);            // effective, as CellFormat reads it
    int FormatCount();

    // Named styles by built-in style number (and level for RowLevel/ColLevel).
    // The style is created when missing.
    void SetNamedStyle(int builtinId, int level, const TXFormat &format);
    int NamedStyleXf(int builtinId, int level = -1);  // its style record; created when missing
    // Theme colour scheme by index (0 Background 1, 1 Text 1, 2 Background 2, ...).
    void SetThemeColor(int index, unsigned rgb);
    QString ThemeColorHex(int index) const;

    // Layout of the active sheet. Widths in characters, heights in points.
    void SetDefaultColWidth(double chars);
    void SetColWidth(int col1, int col2, double chars); // refuses a column past the last (XFD)
    void SetDefaultRowHeight(double points);
    void SetRowHeight(int row, double points);
    void SetRowFormat(int row, int format);
    int RowFormat(int row); // -1 when none
    void SetRowHidden(int row, bool hidden);
    bool RowHidden(int row);
    // Merges a rectangle; a merge it overlaps is dropped first.
    void Merge(int row1, int col1, int row2, int col2);
    QStringList Merges();

    // Names. `localSheet` 0 for a workbook-level name, else the sheet index (from 1).
    // A name of the same name and scope is replaced.
    void SetDefinedName(const QString &name, const QString &formula, int localSheet = 0);
    void SetPrintArea(int sheet, int row1, int col1, int row2, int col2);
    int DefinedNameCount() const;

    // A list validation on a range of the active sheet; one on the same range is replaced.
    void AddListValidation(const QString &range, const QStringList &values, bool allowBlank, bool showDropDown,
                           bool showError, bool showInput);
    int ValidationCount();
    // Cell-value rules on one or more ranges (separated by blanks); rules on the
    // same ranges are replaced.
    void AddConditionalFormat(const QString &ranges, const QList<TXCondRule> &rules);
    int ConditionalRuleCount();

    // View of the active sheet.
    void SetViewFlags(unsigned flags);
    void SetGridlines(bool show);
    void FreezePanes(int row, int col); // the first cell that scrolls
    void SetSelection(int row, int col);

    // Page setup of the active sheet.
    void SetMargins(const TXMargins &m);
    void SetPageSetup(const TXPageSetup &p);
    void SetHeaderFooter(const QString &header, const QString &footer, bool scaleWithDoc, bool alignWithMargins,
                         bool differentFirst, bool differentOddEven);
    void SetRowBreaks(const QList<int> &afterRows);

    // Workbook properties: the check for features older versions lack, made on
    // saving, and the compression of pictures.
    void SetCheckCompatibility(bool on);
    void SetAutoCompressPictures(bool on);

    void SetAuthor(const QString &author);
    QString Author() const;

    struct Part;
    struct Sheet;

private:
    Part &part(const QString &name);
    Part *findPart(const QString &name) const;
    pugi::xml_document &xml(const QString &name);
    Sheet &sheet();
    Sheet &sheet(int index);
    void loadWorkbook();
    void ensureStyles();
    void ensureTheme();
    void ensureCoreProps();
    void indexSharedStrings();
    int sharedString(const QString &text);
    pugi::xml_node cellNode(int row, int col, bool create);
    pugi::xml_node rowNode(int row, bool create);
    int addFont(const pugi::xml_node &font);
    int addFill(const pugi::xml_node &fill);
    int addBorder(const pugi::xml_node &border);
    int addNumFmt(const QString &code);
    int addDxf(const TXDiffFormat &f);
    QString numFmtCode(int id) const;
    TXFormat formatFromXf(const pugi::xml_node &xf);
    void indexStyles();
    void addRelationship(const QString &relsPart, const QString &type, const QString &target, QString *id = nullptr);
    void addOverride(const QString &partName, const QString &contentType);
    QString newPartName(const QString &stem, const QString &ext) const;
    void writeCols(Sheet &s, pugi::xml_node ws, bool forSsconvert);

    std::vector<std::unique_ptr<Part>> m_parts;
    QHash<QString, Part *> m_partIndex;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    int m_active = 1;
    QString m_workbookPart;
    QString m_stylesPart;
    QString m_sstPart;
    QString m_themePart;
    std::unordered_map<std::string, int> m_sst;
    int m_sstCount = 0;
    bool m_sstIndexed = false;
    std::unique_ptr<pugi::xml_node> m_sstRoot;
    std::unordered_map<std::string, int> m_fontIdx, m_fillIdx, m_borderIdx, m_xfIdx, m_dxfIdx;
    std::unordered_map<std::string, int> m_numFmtIdx;
    std::map<int, QString> m_numFmtCode;
    int m_fontCount = 0, m_fillCount = 0, m_borderCount = 0, m_xfCount = 0, m_dxfCount = 0, m_nextNumFmt = 164;
    bool m_stylesIndexed = false;
};

// Element order within the parts, as the schema demands: the names out of
// order in an XML part ("worksheet: sheetViews after sheetData"), empty when
// every checked element is in order.
QStringList CheckSchemaOrder(const QByteArray &xmlText);
