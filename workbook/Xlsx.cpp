/*
 * Reads, edits and writes spreadsheet packages held in memory. Each package part stays as raw
 * bytes until first used, is then parsed into a pugixml document that is edited in place, and is
 * serialized from that document on saving. loadWorkbook follows the root relationships to the
 * workbook part, its styles, shared strings, theme and sheet parts. sheet() lazily indexes a
 * worksheet into maps of rows and cells by number, so that rowNode and cellNode insert new
 * elements in order. Fonts, fills, borders, cell formats, differential formats and shared strings
 * are looked up by a key of their element, so an equal entry is reused rather than appended.
 * SaveToBytes fixes counts, dimensions and column lists before zipping every part.
 */
#include "Xlsx.h"
#include "XlsxBlank.h"
#include "XlsxXml.h"
#include "ZipPackage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace xlsx;

namespace {

// Whitespace-only text (" ") is a value of its own.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata_single;
// PartBytes and SaveToBytes put this declaration before pugixml's raw output, whose own
// declaration is switched off.
const char *const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// What a workbook may unpack to. The audit workbook unpacks to under 1 MB (its
// largest sheet 0.6 MB), packed at most 40 times smaller; a user's own workbook
// has a hundred times that room, and a small file made to unpack to gigabytes
// is refused before it is unpacked.
constexpr qint64 kMegabyte = 1 << 20;

// Limits checked by ParseCellRef, sheet indexing, cellNode and writeCols.
constexpr int kMaxRow = 1048576, kMaxColumn = 16384; // a sheet's last row and column
constexpr TZipLimits kWorkbookLimits{100 * kMegabyte, 250 * kMegabyte, 200};

// Collects pugixml output in memory so a part can become a QByteArray.
struct StringWriter : pugi::xml_writer {
    std::string s;
    void write(const void *data, size_t size) override { s.append(static_cast<const char *>(data), size); }
};

// A name that starts with a letter or underscore and holds only letters, digits, underscores and
// dots stays bare. Any other name is put in single quotes with each inner quote doubled, e.g.
// Balance Sheet becomes 'Balance Sheet' and O'Neil becomes 'O''Neil'.
QString quoteSheet(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString dirOf(const QString &part)
{
    // The folder of a part with its trailing slash: "xl/workbook.xml" gives "xl/", a part at the
    // package root gives an empty string.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target resolved against the folder of the part that holds it.
QString resolveTarget(const QString &base, const QString &target)
{
    // A leading slash makes the target relative to the package root, and part names are stored
    // without that slash.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // Example: base "xl/" and target "../docProps/app.xml" give segments xl, .., docProps,
    // app.xml; the ".." drops "xl", leaving "docProps/app.xml". A ".." at the root is ignored, and
    // "." and empty segments are dropped.
    QStringList parts = (base + target).split(QLatin1Char('/'));
    QStringList out;
    for (const QString &p : parts) {
        if (p == QLatin1String(".."))
            !out.isEmpty() ? out.removeLast() : void();
        else if (p != QLatin1String(".") && !p.isEmpty())
            out << p;
    }
    return out.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a root part such as "x.xml" gives
// "_rels/x.xml.rels".
QString relsOf(const QString &part) { return dirOf(part) + QStringLiteral("_rels/") + part.mid(dirOf(part).size()) + QStringLiteral(".rels"); }

// Text fit for XML: control characters other than tab and line breaks dropped.
std::string xmlText(const QString &text)
{
    // XML 1.0 does not allow characters below 0x20 other than tab, line feed and carriage return,
    // so they are dropped; the result is UTF-8.
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            t += c;
    return t.toStdString();
}

void setTextNode(pugi::xml_node t, const QString &text)
{
    const std::string s = xmlText(text);
    t.text().set(s.c_str());
    // Leading or trailing spaces in a text element need xml:space="preserve" to survive; the
    // attribute is removed otherwise, so a reused node keeps no stale flag.
    if (!s.empty() && (std::isspace((unsigned char)s.front()) || std::isspace((unsigned char)s.back())))
        setAttr(t, "xml:space", "preserve");
    else
        t.remove_attribute("xml:space");
}

void writeColor(pugi::xml_node n, const TXColor &c)
{
    // Old attributes go first so changing the kind, say from theme to rgb, leaves no mixed
    // attributes.
    n.remove_attributes();
    switch (c.kind) {
    case TXColor::Auto:
        setAttr(n, "auto", "1");
        break;
    case TXColor::Rgb:
        // ARGB with an opaque alpha byte: rgb 0xABC gives "FF000ABC", six hex digits zero-padded
        // and upper case.
        setAttr(n, "rgb", QStringLiteral("FF%1").arg(c.rgb, 6, 16, QLatin1Char('0')).toUpper());
        break;
    case TXColor::Theme:
        setAttr(n, "theme", c.theme);
        // The tint is left out when zero; 15 significant digits keep tints such as
        // -0.149998474074526 as written.
        if (c.tint != 0)
            setAttr(n, "tint", QString::number(c.tint, 'g', 15));
        break;
    case TXColor::None:
        break;
    }
}

// clrScheme child names by theme colour index 0..11, used by SetThemeColor and ThemeColorHex;
// index 0 is lt1 and index 1 is dk1.
const char *const kThemeSlots[] = {"lt1", "dk1", "lt2", "dk2", "accent1", "accent2",
                                   "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};

// The name given to a cell style that NamedStyleXf creates. `level` is the 1-based outline level
// from the caller, so id 1 with level 2 gives "RowLevel_2"; an unlisted id gives "Style N".
QString builtinStyleName(int id, int level)
{
    switch (id) {
    case 0: return QStringLiteral("Normal");
    case 1: return QStringLiteral("RowLevel_%1").arg(level);
    case 2: return QStringLiteral("ColLevel_%1").arg(level);
    case 3: return QStringLiteral("Comma");
    case 4: return QStringLiteral("Currency");
    case 5: return QStringLiteral("Percent");
    case 6: return QStringLiteral("Comma [0]");
    case 7: return QStringLiteral("Currency [0]");
    case 8: return QStringLiteral("Hyperlink");
    case 9: return QStringLiteral("Followed Hyperlink");
    case 10: return QStringLiteral("Note");
    default: return QStringLiteral("Style %1").arg(id);
    }
}

// The codes of the built-in number formats this file knows; any other id yields an empty string,
// which numFmtCode reports as General.
QString builtinNumFmt(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("mm-dd-yy");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

// A comparison key for sqref lists: whitespace runs collapse to one space, dollar signs go and
// letters are upper-cased, so "$a$1:$b$2" and "A1:B2" match.
QString normRanges(const QString &ranges) { return ranges.simplified().remove(QLatin1Char('$')).toUpper(); }

// Rectangle intersection: A1:B2 and B2:C3 overlap at B2. A reference that does not parse, such as
// a list of several areas, counts as not overlapping.
bool rangesOverlap(const QString &a, const QString &b)
{
    int r1, c1, r2, c2, s1, d1, s2, d2;
    if (!ParseRangeRef(a, r1, c1, r2, c2) || !ParseRangeRef(b, s1, d1, s2, d2))
        return false;
    return !(r2 < s1 || s2 < r1 || c2 < d1 || d2 < c1);
}

} // namespace

// ---- references -------------------------------------------------------------

QString ColumnLetters(int col)
{
    // Bijective base 26: 28 gives m = 1 ('B'), then col 1 gives m = 0 ('A'), so "AB". Zero or a
    // negative number gives an empty string.
    QString s;
    while (col > 0) {
        const int m = (col - 1) % 26;
        s.prepend(QChar('A' + m));
        col = (col - 1) / 26;
    }
    return s;
}

namespace {
// CellRef into a caller's char buffer without building a QString: at most three letters, then the
// row digits and a terminating NUL; cellNode passes 24 bytes.
void cellRefChars(int row, int col, char *out)
{
    char letters[4];
    int n = 0;
    while (col > 0 && n < 3) {
        letters[n++] = char('A' + (col - 1) % 26);
        col = (col - 1) / 26;
    }
    while (n > 0)
        *out++ = letters[--n];
    auto r = std::to_chars(out, out + 12, row);
    *r.ptr = 0;
}
} // namespace

QString CellRef(int row, int col) { return ColumnLetters(col) + QString::number(row); }
// A single cell collapses to one reference: (3, 2, 3, 2) gives "B3".
QString RangeRef(int row1, int col1, int row2, int col2)
{
    if (row1 == row2 && col1 == col2)
        return CellRef(row1, col1);
    return CellRef(row1, col1) + QLatin1Char(':') + CellRef(row2, col2);
}

// Accepts an optional "$" before the column and before the row, one to three letters in any case
// up to XFD, a row from 1 to 1048576, and nothing after it; "$b$7" gives row 7, column 2.
bool ParseCellRef(QStringView ref, int &row, int &col)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    col = 0;
    const qsizetype c0 = i;
    while (i < ref.size() && ref[i].toUpper() >= QLatin1Char('A') && ref[i].toUpper() <= QLatin1Char('Z')) {
        // The test comes before a fourth letter is added, so "ABCD" fails before col grows past
        // three letters.
        if (i - c0 == 3)
            return false; // no column has four letters
        // "AB" builds col as 1, then 1 * 26 + 2 = 28.
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // No letters fail here, as do three-letter columns past XFD.
    if (i == c0 || col > kMaxColumn)
        return false;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    row = 0;
    const qsizetype r0 = i;
    while (i < ref.size() && ref[i].isDigit()) {
        row = row * 10 + ref[i].digitValue();
        // The limit is checked after each digit, so a long run of digits fails before the int can
        // overflow.
        if (row > kMaxRow)
            return false;
        ++i;
    }
    // Trailing text, a missing row or row 0 fail: "A", "A0" and "A1x" are all refused.
    return i == ref.size() && i > r0 && row >= 1;
}

bool ParseRangeRef(QStringView ref, int &row1, int &col1, int &row2, int &col2)
{
    // Without a colon the range is the single cell, with both corners equal.
    const qsizetype colon = ref.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (!ParseCellRef(ref, row1, col1))
            return false;
        row2 = row1;
        col2 = col1;
        return true;
    }
    if (!ParseCellRef(ref.left(colon), row1, col1) || !ParseCellRef(ref.mid(colon + 1), row2, col2))
        return false;
    // Corners are put in order, so "C5:A1" gives rows 1..5 and columns 1..3.
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    return true;
}

// ---- parts and sheets ---------------------------------------------------------

struct TXlsxWorkbook::Part {
    // The name keeps the spelling found in the package; look-ups ignore letter case.
    QString name;
    QByteArray raw;
    // Once doc exists, raw has been cleared and PartBytes serializes doc instead.
    std::unique_ptr<pugi::xml_document> doc; // parsed on first use; then saved from it
};

// Per-sheet state. The maps are built on the sheet's first use and then kept in step with every
// row and cell this class adds.
struct TXlsxWorkbook::Sheet {
    QString part;
    // The <sheet> element whose name attribute is the sheet's name.
    pugi::xml_node entry; // <sheet> in the workbook part
    bool chart = false;
    // Set by sheet() once rows and the element names are filled in.
    bool indexed = false;
    pugi::xml_node root, data;       // the worksheet and its sheetData, once indexed
    // Qualified names, e.g. "x:row" when the worksheet uses a prefix, so new elements match the
    // part's namespace.
    std::string nRow, nC, nV, nF;    // element names with the part's prefix
    struct Row {
        pugi::xml_node node;
        // Cells by column number; upper_bound finds the cell to insert before.
        std::map<int, pugi::xml_node> cells;
    };
    // Rows by number; upper_bound finds the row to insert before.
    std::map<int, Row> rows;
    // True once <cols> has been read into `cols`. From then on `cols` is what counts, and
    // SaveToBytes writes it back to <cols>.
    bool colsLoaded = false;
    struct ColSpan {
        int min, max;
        // Every attribute of the <col> other than min and max, e.g. width, customWidth or style.
        std::vector<std::pair<std::string, std::string>> attrs;
    };
    std::vector<ColSpan> cols; // ordered, not overlapping
};

TXlsxWorkbook::TXlsxWorkbook() = default;
TXlsxWorkbook::~TXlsxWorkbook() = default;

// m_partIndex keys are lower-cased, so "XL/Workbook.xml" finds "xl/workbook.xml".
TXlsxWorkbook::Part *TXlsxWorkbook::findPart(const QString &name) const { return m_partIndex.value(name.toLower()); }

// Returns the existing part or appends an empty one. m_parts keeps the order in which parts were
// added, which becomes the order in the saved zip.
TXlsxWorkbook::Part &TXlsxWorkbook::part(const QString &name)
{
    if (Part *p = findPart(name))
        return *p;
    auto p = std::make_unique<Part>();
    p->name = name;
    Part *raw = p.get();
    m_parts.push_back(std::move(p));
    m_partIndex.insert(name.toLower(), raw);
    return *raw;
}

// Parses the part on first use with kParse and clears the raw bytes afterwards, so the data is
// held once. A missing part or malformed XML raises EWorkbookError.
pugi::xml_document &TXlsxWorkbook::xml(const QString &name)
{
    Part *p = findPart(name);
    if (!p)
        throw EWorkbookError(QStringLiteral("The workbook has no part %1.").arg(name));
    if (!p->doc) {
        p->doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result r = p->doc->load_buffer(p->raw.constData(), size_t(p->raw.size()), kParse);
        if (!r)
            throw EWorkbookError(QStringLiteral("The workbook is damaged: %1 is not well-formed (%2).")
                                     .arg(name, QString::fromUtf8(r.description())));
        p->raw.clear();
    }
    return *p->doc;
}

// Starts from the blank templates with one sheet, then adds Sheet2..SheetN; AddSheet makes each
// new sheet active, so the first is made active again at the end. A count of 1 or less gives one
// sheet.
std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::New(int sheets)
{
    auto wb = std::make_unique<TXlsxWorkbook>();
    wb->part(QStringLiteral("[Content_Types].xml")).raw = kBlankContentTypes;
    wb->part(QStringLiteral("_rels/.rels")).raw = kBlankRootRels;
    wb->part(QStringLiteral("docProps/app.xml")).raw = kBlankApp;
    wb->part(QStringLiteral("docProps/core.xml")).raw = kBlankCore;
    wb->part(QStringLiteral("xl/workbook.xml")).raw = kBlankWorkbook;
    wb->part(QStringLiteral("xl/_rels/workbook.xml.rels")).raw = kBlankWorkbookRels;
    wb->part(QStringLiteral("xl/styles.xml")).raw = kBlankStyles;
    wb->part(QStringLiteral("xl/theme/theme1.xml")).raw = kBlankTheme;
    wb->part(QStringLiteral("xl/worksheets/sheet1.xml")).raw = kBlankSheet;
    wb->loadWorkbook();
    for (int i = 2; i <= sheets; ++i)
        wb->AddSheet(QStringLiteral("Sheet%1").arg(i));
    wb->m_active = 1;
    return wb;
}

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::Load(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EWorkbookError(QStringLiteral("The workbook %1 could not be opened: %2").arg(fileName, f.errorString()));
    // FromBytes supplies every error about the content; this only reports a file that cannot be
    // opened.
    return FromBytes(f.readAll(), fileName);
}

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::FromBytes(const QByteArray &bytes, const QString &name)
{
    auto wb = std::make_unique<TXlsxWorkbook>();
    try {
        // Zip errors are mapped to three messages: not a zip, too large to unpack, or otherwise
        // damaged.
        for (auto &[partName, data] : UnpackZip(bytes, kWorkbookLimits))
            wb->part(partName).raw = std::move(data);
    } catch (const EZipError &e) {
        switch (e.Kind()) {
        case EZipError::TKind::NotZip:
            throw EWorkbookError(QStringLiteral("%1 is not an Excel workbook.").arg(name));
        case EZipError::TKind::TooLarge:
            throw EWorkbookError(QStringLiteral("The workbook %1 was not opened: %2.").arg(name, e.message()));
        default:
            throw EWorkbookError(QStringLiteral("The workbook %1 is damaged and could not be read.").arg(name));
        }
    }
    // A zip without these two package parts is refused as not a workbook.
    if (!wb->findPart(QStringLiteral("[Content_Types].xml")) || !wb->findPart(QStringLiteral("_rels/.rels")))
        throw EWorkbookError(QStringLiteral("%1 is not an Excel workbook.").arg(name));
    try {
        wb->loadWorkbook();
    } catch (const EWorkbookError &e) {
        // Errors from loadWorkbook are prefixed with the file name.
        throw EWorkbookError(QStringLiteral("%1 is not an Excel workbook that can be read: %2").arg(name, e.message()));
    }
    return wb;
}

// Resolves the package in order. First the root relationship of type officeDocument gives the
// workbook part; if there are several, the last one wins. Then the workbook's relationships map
// ids to targets and find the styles, shared strings and theme parts. Then each <sheet> element
// becomes a Sheet whose part comes from its relationship id.
void TXlsxWorkbook::loadWorkbook()
{
    pugi::xml_document &rels = xml(QStringLiteral("_rels/.rels"));
    for (pugi::xml_node r : rels.document_element().children())
        if (QString::fromUtf8(r.attribute("Type").value()).endsWith(QLatin1String("/officeDocument")))
            m_workbookPart = resolveTarget(QString(), qs(r.attribute("Target").value()));
    if (m_workbookPart.isEmpty() || !findPart(m_workbookPart))
        throw EWorkbookError(QStringLiteral("the package holds no workbook"));
    // findPart ignores case, but names are compared exactly later, so the stored spelling replaces
    // the one in the relationship.
    m_workbookPart = findPart(m_workbookPart)->name;
    const QString wbRels = relsOf(m_workbookPart);
    QHash<QString, QString> targets;
    if (findPart(wbRels)) {
        for (pugi::xml_node r : xml(wbRels).document_element().children()) {
            const QString type = qs(r.attribute("Type").value());
            const QString target = resolveTarget(dirOf(m_workbookPart), qs(r.attribute("Target").value()));
            targets.insert(qs(r.attribute("Id").value()), target);
            if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sstPart = target;
            else if (type.endsWith(QLatin1String("/theme")))
                m_themePart = target;
        }
    }
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    if (!isNamed(wbEl, "workbook"))
        throw EWorkbookError(QStringLiteral("the workbook part is not a workbook"));
    m_sheets.clear();
    // Earlier sheets are dropped so a second load does not add them twice.
    for (pugi::xml_node s : child(wbEl, "sheets").children()) {
        if (s.type() != pugi::node_element)
            continue;
        auto sh = std::make_unique<Sheet>();
        sh->entry = s;
        // The relationship id may be bound to any prefix, so any attribute ending in ":id" is
        // taken.
        for (pugi::xml_attribute a : s.attributes())
            if (QString::fromUtf8(a.name()).endsWith(QLatin1String(":id")))
                sh->part = targets.value(qs(a.value()));
        Part *p = findPart(sh->part);
        if (!p)
            throw EWorkbookError(QStringLiteral("sheet %1 has no part").arg(qs(s.attribute("name").value())));
        // Stored spelling again: SaveToBytes matches sheet parts to part names exactly.
        sh->part = p->name;
        m_sheets.push_back(std::move(sh));
    }
    if (m_sheets.empty())
        throw EWorkbookError(QStringLiteral("the workbook has no sheets"));
    // After loading, the first sheet is active.
    m_active = 1;
}

// True when any part name ends in vbaProject.bin, in any letter case.
bool TXlsxWorkbook::HasMacroProject() const
{
    for (const auto &p : m_parts)
        if (p->name.endsWith(QLatin1String("vbaProject.bin"), Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList TXlsxWorkbook::PartNames() const
{
    QStringList out;
    for (const auto &p : m_parts)
        out << p->name;
    return out;
}

int TXlsxWorkbook::SheetCount() const { return int(m_sheets.size()); }

QString TXlsxWorkbook::SheetName(int index) const
{
    // Indexes are 1-based; anything outside 1..SheetCount gives an empty name.
    if (index < 1 || index > SheetCount())
        return QString();
    return qs(m_sheets[size_t(index - 1)]->entry.attribute("name").value());
}

// Case-insensitive, 1-based; 0 when no sheet has the name.
int TXlsxWorkbook::FindSheet(const QString &name) const
{
    for (int i = 1; i <= SheetCount(); ++i)
        if (SheetName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

void TXlsxWorkbook::SelectSheet(int index)
{
    if (index < 1 || index > SheetCount())
        throw EWorkbookError(QStringLiteral("The workbook has no sheet %1.").arg(index));
    m_active = index;
}

// An exact match wins, so with sheets "Data" and "DATA" each can be selected by its own spelling;
// otherwise the first sheet matching in any letter case.
void TXlsxWorkbook::SelectSheet(const QString &name)
{
    for (int i = 1; i <= SheetCount(); ++i)
        if (SheetName(i) == name) {
            m_active = i;
            return;
        }
    const int i = FindSheet(name);
    if (!i)
        throw EWorkbookError(QStringLiteral("The workbook has no sheet \"%1\".").arg(name));
    m_active = i;
}

// Renames the active sheet. The active sheet may take its own name in another case, since the only
// clash counted is with another sheet. Then the name must be 1 to 31 characters with none of [ ] :
// * ? / \.
void TXlsxWorkbook::SetActiveSheetName(const QString &name)
{
    const int other = FindSheet(name);
    if (other && other != m_active)
        throw EWorkbookError(QStringLiteral("The workbook already has a sheet \"%1\".").arg(name));
    if (name.isEmpty() || name.size() > 31 || name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
        throw EWorkbookError(QStringLiteral("\"%1\" cannot be a sheet name.").arg(name));
    setAttr(m_sheets[size_t(m_active - 1)]->entry, "name", name);
}

// The first free number: with sheet1.xml present, stem "xl/worksheets/sheet" and ".xml" give
// sheet2.xml.
QString TXlsxWorkbook::newPartName(const QString &stem, const QString &ext) const
{
    for (int i = 1;; ++i) {
        const QString n = stem + QString::number(i) + ext;
        if (!findPart(n))
            return n;
    }
}

// Creates an empty relationships part when none exists. The new Id is the lowest unused rIdN: with
// rId1 and rId3 taken it is rId2.
void TXlsxWorkbook::addRelationship(const QString &relsPart, const QString &type, const QString &target, QString *id)
{
    if (!findPart(relsPart))
        part(relsPart).raw = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
    pugi::xml_node root = xml(relsPart).document_element();
    QSet<QString> used;
    for (pugi::xml_node r : root.children())
        used.insert(qs(r.attribute("Id").value()));
    int n = 1;
    while (used.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    pugi::xml_node r = root.append_child("Relationship");
    setAttr(r, "Id", QStringLiteral("rId%1").arg(n));
    setAttr(r, "Type", type);
    setAttr(r, "Target", target);
    if (id)
        *id = QStringLiteral("rId%1").arg(n);
}

// PartName carries a leading slash and is compared in any letter case. An existing override gets
// the new content type; SaveToBytes relies on this to switch the workbook between the macro and
// plain types.
void TXlsxWorkbook::addOverride(const QString &partName, const QString &contentType)
{
    pugi::xml_node root = xml(QStringLiteral("[Content_Types].xml")).document_element();
    const QString pn = QLatin1Char('/') + partName;
    for (pugi::xml_node o : root.children("Override"))
        if (pn.compare(qs(o.attribute("PartName").value()), Qt::CaseInsensitive) == 0) {
            setAttr(o, "ContentType", contentType);
            return;
        }
    pugi::xml_node o = root.append_child("Override");
    setAttr(o, "PartName", pn);
    setAttr(o, "ContentType", contentType);
}

// Adds a blank worksheet in four steps: the part, its relationship, its content type, then a
// <sheet> whose sheetId is one more than the largest present. The new sheet becomes active. A name
// equal in any letter case to an existing sheet is refused.
void TXlsxWorkbook::AddSheet(const QString &name)
{
    if (FindSheet(name))
        throw EWorkbookError(QStringLiteral("The workbook already has a sheet \"%1\".").arg(name));
    const QString pn = newPartName(dirOf(m_workbookPart) + QStringLiteral("worksheets/sheet"), QStringLiteral(".xml"));
    part(pn).raw = kBlankSheet;
    QString id;
    addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("worksheet"),
                    pn.mid(dirOf(m_workbookPart).size()), &id);
    addOverride(pn, QString::fromUtf8(kSheetType));
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    pugi::xml_node sheets = ensureChild(wbEl, "sheets");
    int maxId = 0;
    for (pugi::xml_node s : sheets.children())
        maxId = std::max(maxId, s.attribute("sheetId").as_int());
    pugi::xml_node s = sheets.append_child(qname(wbEl, "sheet").c_str());
    setAttr(s, "name", name);
    setAttr(s, "sheetId", maxId + 1);
    setAttr(s, "r:id", id);
    // The relationships namespace may be bound to another prefix.
    for (pugi::xml_attribute a : wbEl.attributes())
        if (std::strcmp(a.value(), kRelNs) == 0 && std::strncmp(a.name(), "xmlns:", 6) == 0 &&
            std::strcmp(a.name() + 6, "r") != 0) {
            s.remove_attribute("r:id");
            setAttr(s, (std::string(a.name() + 6) + ":id").c_str(), id);
        }
    auto sh = std::make_unique<Sheet>();
    sh->part = pn;
    sh->entry = s;
    m_sheets.push_back(std::move(sh));
    m_active = SheetCount();
}

// Indexes the sheet on first use. Rows without a number take the previous row's number plus one,
// and cells without a reference take the next column in their row; both get the number written
// back. `index` must be 1..SheetCount; it is not checked here.
TXlsxWorkbook::Sheet &TXlsxWorkbook::sheet(int index)
{
    Sheet &s = *m_sheets[size_t(index - 1)];
    if (!s.indexed) {
        pugi::xml_node ws = xml(s.part).document_element();
        if (!isNamed(ws, "worksheet"))
            throw EWorkbookError(QStringLiteral("The sheet \"%1\" is not a worksheet.").arg(SheetName(index)));
        pugi::xml_node data = ensureChild(ws, "sheetData");
        // Numbers beyond the sheet's last row or column are refused before any is counted on.
        const auto outside = [&](const char *what, const QString &number) {
            return EWorkbookError(QStringLiteral("The sheet \"%1\" cannot be read: it has a %2 %3, beyond the "
                                                 "sheet's last (row %4, column %5).")
                                      .arg(SheetName(index), QLatin1String(what), number)
                                      .arg(kMaxRow)
                                      .arg(ColumnLetters(kMaxColumn)));
        };
        int implicitRow = 0;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !isNamed(r, "row"))
                continue;
            // A missing or non-numeric r reads as 0, which counts as "no number".
            int rn = r.attribute("r").as_int();
            if (rn > kMaxRow)
                throw outside("row", qs(r.attribute("r").value()));
            if (rn <= 0) {
                rn = implicitRow + 1;
                if (rn > kMaxRow)
                    throw outside("row", QString::number(rn));
                setAttr(r, "r", rn);
            }
            implicitRow = rn;
            // spans is an optional hint for readers; removing it means later edits cannot leave it
            // wrong.
            r.remove_attribute("spans");
            // Two <row> elements with one number leave the later one in the map.
            Sheet::Row &row = s.rows[rn];
            row.node = r;
            int implicitCol = 0;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !isNamed(c, "c"))
                    continue;
                int rr, cc;
                const QString ref = qs(c.attribute("r").value());
                // Only an empty reference takes the next column; a reference that is present but
                // unreadable stops the indexing. Example: cells without r after C3 in row 3 become
                // D3, E3 and so on.
                if (!ParseCellRef(ref, rr, cc)) {
                    if (!ref.isEmpty())
                        throw outside("cell", ref);
                    cc = implicitCol + 1;
                    if (cc > kMaxColumn)
                        throw outside("cell", CellRef(rn, cc));
                    setAttr(c, "r", CellRef(rn, cc));
                }
                implicitCol = cc;
                row.cells[cc] = c;
            }
        }
        s.root = ws;
        s.data = data;
        // Prefixed names so new rows, cells, values and formulas match the part's namespace.
        s.nRow = qname(ws, "row"), s.nC = qname(ws, "c"), s.nV = qname(ws, "v"), s.nF = qname(ws, "f");
        // A null node only loads the column spans; cellNode needs them to give new cells a
        // column's style.
        writeCols(s, pugi::xml_node(), false); // column styles show in new cells
        s.indexed = true;
    }
    return s;
}

TXlsxWorkbook::Sheet &TXlsxWorkbook::sheet() { return sheet(m_active); }

// Finds a row, or with `create` inserts one before the next higher row so sheetData stays in
// ascending order; otherwise a null node.
pugi::xml_node TXlsxWorkbook::rowNode(int row, bool create)
{
    Sheet &s = sheet();
    auto it = s.rows.find(row);
    if (it != s.rows.end())
        return it->second.node;
    if (!create)
        return {};
    auto next = s.rows.upper_bound(row);
    pugi::xml_node n = next == s.rows.end() ? s.data.append_child(s.nRow.c_str())
                                            : s.data.insert_child_before(s.nRow.c_str(), next->second.node);
    n.append_attribute("r").set_value(row);
    s.rows[row].node = n;
    return n;
}

// Checks the bounds, then finds or creates the row and the cell, inserting the cell before the
// next higher column. A new cell takes its style from the row when the row has customFormat,
// otherwise from the column span that covers it; e.g. a row 5 with customFormat and s=7 gives
// every new cell in it s=7.
pugi::xml_node TXlsxWorkbook::cellNode(int row, int col, bool create)
{
    if (row < 1 || col < 1 || row > kMaxRow || col > kMaxColumn)
        throw EWorkbookError(QStringLiteral("There is no cell at row %1, column %2.").arg(row).arg(col));
    Sheet &s = sheet();
    auto rit = s.rows.find(row);
    if (rit == s.rows.end()) {
        if (!create)
            return {};
        rowNode(row, true);
        rit = s.rows.find(row);
    }
    Sheet::Row &r = rit->second;
    auto cit = r.cells.find(col);
    if (cit != r.cells.end())
        return cit->second;
    if (!create)
        return {};
    auto next = r.cells.upper_bound(col);
    pugi::xml_node c = next == r.cells.end() ? r.node.append_child(s.nC.c_str())
                                             : r.node.insert_child_before(s.nC.c_str(), next->second);
    char ref[24];
    cellRefChars(row, col, ref);
    c.append_attribute("r").set_value(ref);
    // A new cell shows what its row or column showed.
    int inherited = 0;
    if (r.node.attribute("customFormat").as_bool())
        inherited = r.node.attribute("s").as_int();
    else if (!s.cols.empty()) {
        for (const auto &span : s.cols)
            if (col >= span.min && col <= span.max)
                for (const auto &a : span.attrs)
                    if (a.first == "style")
                        inherited = std::atoi(a.second.c_str());
    }
    // Style 0 is the default, so it is not written.
    if (inherited > 0)
        setAttr(c, "s", inherited);
    r.cells[col] = c;
    return c;
}

namespace {
// Removes the type and the f, v and is children. The style and any other children, such as an
// extension list, stay.
void clearValue(pugi::xml_node c)
{
    c.remove_attribute("t");
    if (!c.first_child())
        return;
    removeChildren(c, "f");
    removeChildren(c, "v");
    removeChildren(c, "is");
}
// The cell's value element; an extension list, if any, stays last.
pugi::xml_node valueChild(pugi::xml_node c, const std::string &name, const char *local)
{
    return c.first_child() ? insertChild(c, local) : c.append_child(name.c_str());
}
} // namespace

// to_chars writes the shortest text that reads back as the same double, e.g. 0.1 as "0.1". NaN and
// infinities are written as 0.
void TXlsxWorkbook::SetNumber(int row, int col, double value)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, std::isfinite(value) ? value : 0.0);
    *r.ptr = 0;
    valueChild(c, sheet().nV, "v").text().set(buf);
}

void TXlsxWorkbook::SetBool(int row, int col, bool value)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    // Boolean cells hold 1 or 0 with type b.
    c.append_attribute("t").set_value("b");
    valueChild(c, sheet().nV, "v").text().set(value ? "1" : "0");
}

void TXlsxWorkbook::SetText(int row, int col, const QString &text)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    c.append_attribute("t").set_value("s");
    // The value is an index into the shared strings; equal text reuses one index.
    valueChild(c, sheet().nV, "v").text().set(sharedString(text));
}

void TXlsxWorkbook::SetFormula(int row, int col, const QString &formula)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    // The stored formula has no leading "=". No cached value is written; SaveToBytes sets
    // fullCalcOnLoad so the formula is computed when opened.
    valueChild(c, sheet().nF, "f").text().set(xmlText(formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula).c_str());
}

void TXlsxWorkbook::ClearValue(int row, int col)
{
    // Does not create a cell that is not there; the style stays.
    if (pugi::xml_node c = cellNode(row, col, false))
        clearValue(c);
}

// Returns the value with a type tag: "f:" and the formula, "s:" and text, "b:" and 0 or 1, "n:"
// and a number; an empty string when the cell has no value. A formula cell reports its formula,
// not its result.
QString TXlsxWorkbook::CellText(int row, int col)
{
    pugi::xml_node c = cellNode(row, col, false);
    if (!c)
        return QString();
    if (pugi::xml_node f = child(c, "f"))
        return QStringLiteral("f:") + qs(f.text().get());
    const QString t = qs(c.attribute("t").value());
    const QString v = qs(child(c, "v").text().get());
    if (t == QLatin1String("s")) {
        // Shared string n is the n-th <si> element; all of its <t> descendants are joined, so
        // rich-text runs read as one string. An index past the end gives just "s:".
        pugi::xml_node sst = xml(m_sstPart).document_element();
        int i = 0;
        const int want = v.toInt();
        for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling()) {
            if (si.type() != pugi::node_element)
                continue;
            if (i++ == want) {
                QString text;
                for (pugi::xpath_node tn : si.select_nodes(".//*[local-name()='t']"))
                    text += qs(tn.node().text().get());
                return QStringLiteral("s:") + text;
            }
        }
        return QStringLiteral("s:");
    }
    if (t == QLatin1String("inlineStr")) {
        QString text;
        for (pugi::xpath_node tn : c.select_nodes(".//*[local-name()='t']"))
            text += qs(tn.node().text().get());
        return QStringLiteral("s:") + text;
    }
    if (t == QLatin1String("str"))
        return QStringLiteral("s:") + v;
    if (t == QLatin1String("b"))
        return QStringLiteral("b:") + v;
    // Any other cell with a value reads as a number.
    return v.isEmpty() ? QString() : QStringLiteral("n:") + v;
}

// Cell positions are collected first, so `fn` can add rows or cells without disturbing the walk;
// cells whose CellText is empty are skipped.
void TXlsxWorkbook::ForEachCell(const std::function<void(int, int, const QString &)> &fn)
{
    Sheet &s = sheet();
    std::vector<std::pair<int, int>> cells;
    for (const auto &r : s.rows)
        for (const auto &c : r.second.cells)
            cells.emplace_back(r.first, c.first);
    for (const auto &[row, col] : cells) {
        const QString v = CellText(row, col);
        if (!v.isEmpty())
            fn(row, col, v);
    }
}

// ---- shared strings -------------------------------------------------------------

void TXlsxWorkbook::indexSharedStrings()
{
    // Creates the shared strings part and its relationship and content type when the workbook has
    // none.
    if (m_sstIndexed)
        return;
    if (m_sstPart.isEmpty() || !findPart(m_sstPart)) {
        m_sstPart = dirOf(m_workbookPart) + QStringLiteral("sharedStrings.xml");
        part(m_sstPart).raw = kBlankSst;
        addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("sharedStrings"),
                        QStringLiteral("sharedStrings.xml"));
        addOverride(m_sstPart, QString::fromUtf8(kSstType));
    }
    pugi::xml_node sst = xml(m_sstPart).document_element();
    // The root is kept so sharedString can append without looking the part up again.
    m_sstRoot = std::make_unique<pugi::xml_node>(sst);
    m_sstCount = 0;
    for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element)
            continue;
        pugi::xml_node t = si.first_child();
        // Only an <si> holding a single plain <t> goes into the look-up, so rich-text entries are
        // never reused. Each entry is still counted so indexes stay aligned, and duplicates keep
        // their first index.
        if (t && !t.next_sibling() && isNamed(t, "t"))
            m_sst.emplace(t.text().get(), m_sstCount);
        ++m_sstCount;
    }
    m_sstIndexed = true;
}

// The key is the filtered text, the same text setTextNode writes. A new string takes the index
// after the last: with 12 entries it gets 12.
int TXlsxWorkbook::sharedString(const QString &text)
{
    indexSharedStrings();
    const std::string key = xmlText(text);
    auto it = m_sst.find(key);
    if (it != m_sst.end())
        return it->second;
    pugi::xml_node sst = *m_sstRoot;
    pugi::xml_node si = sst.append_child(qname(sst, "si").c_str());
    setTextNode(si.append_child(qname(sst, "t").c_str()), text);
    m_sst.emplace(key, m_sstCount);
    return m_sstCount++;
}

// ---- styles -----------------------------------------------------------------------

namespace {
// Counts elements only, skipping text and comments; a null node when `index` is past the end.
pugi::xml_node nth(pugi::xml_node list, int index)
{
    int i = 0;
    for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && i++ == index)
            return n;
    return {};
}
int elementCount(pugi::xml_node list)
{
    int i = 0;
    for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            ++i;
    return i;
}
} // namespace

// Creates the styles part when missing. Any empty list then gets a first entry: Arial 10, no fill,
// an empty border, style and cell xf 0, and the Normal style. Formats that name no font, fill or
// border refer to index 0, so that entry must exist.
void TXlsxWorkbook::ensureStyles()
{
    if (m_stylesPart.isEmpty() || !findPart(m_stylesPart)) {
        m_stylesPart = dirOf(m_workbookPart) + QStringLiteral("styles.xml");
        part(m_stylesPart).raw = kBlankStyles;
        addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("styles"),
                        QStringLiteral("styles.xml"));
        addOverride(m_stylesPart, QString::fromUtf8(kStylesType));
    }
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    // A workbook without cell styles (as ssconvert writes one) gets Normal.
    pugi::xml_node fonts = ensureChild(ss, "fonts");
    if (!elementCount(fonts)) {
        pugi::xml_node f = fonts.append_child(qname(ss, "font").c_str());
        setAttr(insertChild(f, "sz"), "val", "10");
        setAttr(insertChild(f, "name"), "val", "Arial");
    }
    pugi::xml_node fills = ensureChild(ss, "fills");
    if (!elementCount(fills))
        setAttr(ensureChild(fills.append_child(qname(ss, "fill").c_str()), "patternFill"), "patternType", "none");
    pugi::xml_node borders = ensureChild(ss, "borders");
    if (!elementCount(borders))
        borders.append_child(qname(ss, "border").c_str());
    pugi::xml_node csx = ensureChild(ss, "cellStyleXfs");
    if (!elementCount(csx)) {
        pugi::xml_node xf = csx.append_child(qname(ss, "xf").c_str());
        setAttr(xf, "numFmtId", 0), setAttr(xf, "fontId", 0), setAttr(xf, "fillId", 0), setAttr(xf, "borderId", 0);
    }
    pugi::xml_node cx = ensureChild(ss, "cellXfs");
    if (!elementCount(cx)) {
        pugi::xml_node xf = cx.append_child(qname(ss, "xf").c_str());
        setAttr(xf, "numFmtId", 0), setAttr(xf, "fontId", 0), setAttr(xf, "fillId", 0), setAttr(xf, "borderId", 0);
        setAttr(xf, "xfId", 0);
    }
    pugi::xml_node cs = ensureChild(ss, "cellStyles");
    if (!elementCount(cs)) {
        pugi::xml_node s = cs.append_child(qname(ss, "cellStyle").c_str());
        setAttr(s, "name", "Normal"), setAttr(s, "xfId", 0), setAttr(s, "builtinId", 0);
    }
}

void TXlsxWorkbook::indexStyles()
{
    if (m_stylesIndexed)
        return;
    ensureStyles();
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    m_fontIdx.clear(), m_fillIdx.clear(), m_borderIdx.clear(), m_xfIdx.clear(), m_dxfIdx.clear();
    m_numFmtIdx.clear(), m_numFmtCode.clear();
    // Each element's key maps to its position; emplace keeps the first position of duplicates.
    auto index = [&](const char *list, std::unordered_map<std::string, int> &map, int &count) {
        count = 0;
        for (pugi::xml_node n = child(ss, list).first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element)
                map.emplace(nodeKey(n), count++);
    };
    index("fonts", m_fontIdx, m_fontCount);
    index("fills", m_fillIdx, m_fillCount);
    index("borders", m_borderIdx, m_borderCount);
    index("cellXfs", m_xfIdx, m_xfCount);
    index("dxfs", m_dxfIdx, m_dxfCount);
    // Custom number formats start at 164, or after the highest id the workbook already uses.
    m_nextNumFmt = 164;
    for (pugi::xml_node n : child(ss, "numFmts").children()) {
        const int id = n.attribute("numFmtId").as_int();
        m_numFmtCode[id] = qs(n.attribute("formatCode").value());
        m_numFmtIdx.emplace(n.attribute("formatCode").value(), id);
        m_nextNumFmt = std::max(m_nextNumFmt, id + 1);
    }
    m_stylesIndexed = true;
}

// Custom codes first, then the built-ins; an unknown built-in id such as 22 reads as General,
// while 14 reads as "mm-dd-yy".
QString TXlsxWorkbook::numFmtCode(int id) const
{
    auto it = m_numFmtCode.find(id);
    if (it != m_numFmtCode.end())
        return it->second;
    const QString b = builtinNumFmt(id);
    return b.isEmpty() ? QStringLiteral("General") : b;
}

namespace {
// Returns the index of an equal element, or appends a copy and returns the new index. The copy and
// its descendants take the styles part's prefix, and the list's count attribute is updated to the
// new size.
int addTo(pugi::xml_node ss, const char *list, const pugi::xml_node &item, std::unordered_map<std::string, int> &map,
          int &count)
{
    const std::string key = nodeKey(item);
    auto it = map.find(key);
    if (it != map.end())
        return it->second;
    pugi::xml_node l = ensureChild(ss, list);
    pugi::xml_node copy = l.append_copy(item);
    copy.set_name(qname(ss, localName(item)).c_str());
    if (!prefixOf(ss).empty())
        for (pugi::xpath_node n : copy.select_nodes(".//*"))
            n.node().set_name(qname(ss, localName(n.node())).c_str());
    setAttr(l, "count", count + 1);
    map.emplace(key, count);
    return count++;
}
} // namespace

int TXlsxWorkbook::addFont(const pugi::xml_node &font)
{
    return addTo(xml(m_stylesPart).document_element(), "fonts", font, m_fontIdx, m_fontCount);
}
int TXlsxWorkbook::addFill(const pugi::xml_node &fill)
{
    return addTo(xml(m_stylesPart).document_element(), "fills", fill, m_fillIdx, m_fillCount);
}
int TXlsxWorkbook::addBorder(const pugi::xml_node &border)
{
    return addTo(xml(m_stylesPart).document_element(), "borders", border, m_borderIdx, m_borderCount);
}

// A code equal to a built-in returns its id without adding anything: "0.00" gives 2. Any other
// code gets an id of its own from 164 up, reused for the same code. 14 is not in the list, so
// "mm-dd-yy" is added as a custom code.
int TXlsxWorkbook::addNumFmt(const QString &code)
{
    for (int id : {0, 1, 2, 3, 4, 9, 10, 11, 49})
        if (builtinNumFmt(id) == code)
            return id;
    const std::string key = code.toStdString();
    auto it = m_numFmtIdx.find(key);
    if (it != m_numFmtIdx.end())
        return it->second;
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    pugi::xml_node list = ensureChild(ss, "numFmts");
    pugi::xml_node n = list.append_child(qname(ss, "numFmt").c_str());
    const int id = m_nextNumFmt++;
    setAttr(n, "numFmtId", id);
    setAttr(n, "formatCode", code);
    setAttr(list, "count", elementCount(list));
    m_numFmtIdx.emplace(key, id);
    m_numFmtCode[id] = code;
    return id;
}

// Copies an xf and the font, fill and border it refers to into a TXFormat. An id past the end of
// its list gives an empty element, and the number format id becomes its code.
TXFormat TXlsxWorkbook::formatFromXf(const pugi::xml_node &xf)
{
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    TXFormat f;
    f.m_xf->reset();
    f.m_xf->append_copy(xf).set_name("xf");
    auto load = [&](std::unique_ptr<pugi::xml_document> &doc, const char *list, const char *idAttr, const char *name) {
        doc->reset();
        pugi::xml_node src = nth(child(ss, list), xf.attribute(idAttr).as_int());
        if (src)
            doc->append_copy(src).set_name(name);
        else
            doc->append_child(name);
    };
    load(f.m_font, "fonts", "fontId", "font");
    load(f.m_fill, "fills", "fillId", "fill");
    load(f.m_border, "borders", "borderId", "border");
    f.m_numFmt = numFmtCode(xf.attribute("numFmtId").as_int());
    // Children of the copies take no prefix: the styles part gives them its own on adding.
    for (auto *d : {f.m_font.get(), f.m_fill.get(), f.m_border.get(), f.m_xf.get()})
        for (pugi::xpath_node n : d->select_nodes("//*"))
            n.node().set_name(localName(n.node()));
    return f;
}

int TXlsxWorkbook::FormatCount()
{
    indexStyles();
    return m_xfCount;
}

// The first that applies: the cell's own s, the row's s when the row has customFormat, the style
// of the column span covering `col`, otherwise 0. Column spans are read only when already loaded
// or when the sheet has <cols>.
int TXlsxWorkbook::CellFormatIndex(int row, int col)
{
    if (pugi::xml_node c = cellNode(row, col, false))
        return c.attribute("s").as_int();
    if (pugi::xml_node r = rowNode(row, false))
        if (r.attribute("customFormat").as_bool())
            return r.attribute("s").as_int();
    Sheet &s = sheet();
    if (s.colsLoaded || child(xml(s.part).document_element(), "cols")) {
        writeCols(s, pugi::xml_node(), false);
        for (const auto &span : s.cols)
            if (col >= span.min && col <= span.max)
                for (const auto &a : span.attrs)
                    if (a.first == "style")
                        return std::atoi(a.second.c_str());
    }
    return 0;
}

TXFormat TXlsxWorkbook::CellFormat(int row, int col) { return FormatAt(CellFormatIndex(row, col)); }

TXFormat TXlsxWorkbook::FormatAt(int i)
{
    indexStyles();
    // An index past the end of cellXfs falls back to xf 0.
    pugi::xml_node xf = nth(child(xml(m_stylesPart).document_element(), "cellXfs"), i);
    if (!xf)
        xf = nth(child(xml(m_stylesPart).document_element(), "cellXfs"), 0);
    return formatFromXf(xf);
}

// Adds or finds a cell format and returns its index in cellXfs. Font, fill and border are added or
// found first so the xf can refer to their indexes. An xf that still carries numFmtId keeps it,
// since its number format was never changed; otherwise the code is looked up or added.
int TXlsxWorkbook::AddFormat(const TXFormat &format)
{
    indexStyles();
    pugi::xml_document xf;
    pugi::xml_node x = xf.append_copy(format.m_xf->document_element());
    setAttr(x, "fontId", addFont(format.m_font->document_element()));
    setAttr(x, "fillId", addFill(format.m_fill->document_element()));
    setAttr(x, "borderId", addBorder(format.m_border->document_element()));
    if (!x.attribute("numFmtId"))
        setAttr(x, "numFmtId", addNumFmt(format.m_numFmt));
    if (!x.attribute("xfId"))
        setAttr(x, "xfId", 0);
    // Some readers apply only what a cell format says it applies.
    for (const char *a : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment"})
        setAttr(x, a, "1");
    // One order of attributes, so that a format read back and changed to what it
    // already was is found again instead of added twice.
    std::vector<std::pair<std::string, std::string>> attrs;
    for (pugi::xml_attribute a : x.attributes())
        attrs.emplace_back(a.name(), a.value());
    static const char *const kOrder[] = {"numFmtId", "fontId", "fillId", "borderId", "xfId", "quotePrefix", "pivotButton",
                                         "applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment",
                                         "applyProtection"};
    auto rank = [](const std::string &n) {
        for (size_t i = 0; i < std::size(kOrder); ++i)
            if (n == kOrder[i])
                return int(i);
        return int(std::size(kOrder));
    };
    // Known attributes come in kOrder order and unknown ones after them, alphabetically, so equal
    // formats give equal keys.
    std::stable_sort(attrs.begin(), attrs.end(), [&](const auto &a, const auto &b) {
        const int ra = rank(a.first), rb = rank(b.first);
        return ra != rb ? ra < rb : (ra == int(std::size(kOrder)) && a.first < b.first);
    });
    while (x.first_attribute())
        x.remove_attribute(x.first_attribute());
    for (const auto &[n, v] : attrs)
        x.append_attribute(n.c_str()).set_value(v.c_str());
    return addTo(xml(m_stylesPart).document_element(), "cellXfs", x, m_xfIdx, m_xfCount);
}

void TXlsxWorkbook::SetCellFormat(int row, int col, int format)
{
    pugi::xml_node c = cellNode(row, col, true);
    // Zero or less removes s, which gives the cell the default format.
    if (format > 0)
        setAttr(c, "s", format);
    else
        c.remove_attribute("s");
}

// Returns the cellStyleXfs index of a built-in style, creating it when missing. A level of 1 or
// more must match iLevel = level - 1; a lower level matches any. A new style copies the first
// style xf, is named by builtinStyleName and gets the next index; e.g. builtinId 1 with level 2
// becomes "RowLevel_2" with iLevel 1.
int TXlsxWorkbook::NamedStyleXf(int builtinId, int level)
{
    indexStyles();
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    pugi::xml_node styles = ensureChild(ss, "cellStyles");
    for (pugi::xml_node s : styles.children()) {
        if (s.type() != pugi::node_element || !s.attribute("builtinId"))
            continue;
        if (s.attribute("builtinId").as_int() == builtinId &&
            (level < 1 || s.attribute("iLevel").as_int() == level - 1))
            return s.attribute("xfId").as_int();
    }
    pugi::xml_node csx = ensureChild(ss, "cellStyleXfs");
    const int xfId = elementCount(csx);
    pugi::xml_node xf = csx.append_copy(nth(csx, 0));
    xf.remove_attribute("applyNumberFormat");
    setAttr(csx, "count", xfId + 1);
    pugi::xml_node s = styles.append_child(qname(ss, "cellStyle").c_str());
    setAttr(s, "name", builtinStyleName(builtinId, level));
    setAttr(s, "xfId", xfId);
    setAttr(s, "builtinId", builtinId);
    if (level >= 1)
        setAttr(s, "iLevel", level - 1);
    setAttr(styles, "count", elementCount(styles));
    return xfId;
}

// The style's own format, with its parent set to the style so that a format added from it stays
// linked.
TXFormat TXlsxWorkbook::StyleFormat(int builtinId, int level)
{
    const int xfId = NamedStyleXf(builtinId, level);
    pugi::xml_node xf = nth(child(xml(m_stylesPart).document_element(), "cellStyleXfs"), xfId);
    TXFormat f = formatFromXf(xf);
    f.SetParentStyle(xfId);
    return f;
}

// Overwrites the style's cellStyleXfs entry with `format`. For Normal (id 0) font 0 itself is
// replaced in place, so every format that uses font 0 changes too. Its key has changed, so the
// indexes are rebuilt before fill and border are added.
void TXlsxWorkbook::SetNamedStyle(int builtinId, int level, const TXFormat &format)
{
    const int xfId = NamedStyleXf(builtinId, level);
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    pugi::xml_node target = nth(child(ss, "cellStyleXfs"), xfId);
    if (builtinId == 0) {
        // Normal's font is the workbook's default font: cells without a font of their own follow it.
        pugi::xml_node fonts = child(ss, "fonts");
        pugi::xml_node f0 = nth(fonts, 0);
        // Inserting before the old font and then removing it keeps the new font at index 0.
        pugi::xml_node copy = fonts.insert_copy_before(format.m_font->document_element(), f0);
        copy.set_name(qname(ss, "font").c_str());
        for (pugi::xpath_node n : copy.select_nodes(".//*"))
            n.node().set_name(qname(ss, localName(n.node())).c_str());
        fonts.remove_child(f0);
        m_stylesIndexed = false;
        indexStyles();
        setAttr(target, "fontId", 0);
    } else {
        setAttr(target, "fontId", addFont(format.m_font->document_element()));
    }
    setAttr(target, "fillId", addFill(format.m_fill->document_element()));
    setAttr(target, "borderId", addBorder(format.m_border->document_element()));
    pugi::xml_node src = format.m_xf->document_element();
    // A numFmtId already in the format is kept; otherwise the code is looked up or added.
    setAttr(target, "numFmtId", src.attribute("numFmtId") ? src.attribute("numFmtId").as_int() : addNumFmt(format.m_numFmt));
    removeChildren(target, "alignment");
    removeChildren(target, "protection");
    // Alignment and protection are replaced whole: removed first, then copied from the format when
    // present.
    for (const char *n : {"alignment", "protection"})
        if (pugi::xml_node a = child(src, n)) {
            pugi::xml_node c = insertChild(target, n);
            for (pugi::xml_attribute at : a.attributes())
                c.append_attribute(at.name()).set_value(at.value());
        }
    // Only apply flags present in the format are copied; others on the style xf stay.
    for (const char *a : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment", "applyProtection"})
        if (src.attribute(a))
            setAttr(target, a, src.attribute(a).value());
}

// Builds a dxf with a font part when there is a colour or regularFont, which writes b and i as 0
// to undo bold and italic. A fill part is added only for a fill colour; an equal dxf already
// present is reused.
int TXlsxWorkbook::addDxf(const TXDiffFormat &f)
{
    indexStyles();
    pugi::xml_document d;
    pugi::xml_node dxf = d.append_child("dxf");
    if (f.fontColor.kind != TXColor::None || f.regularFont) {
        pugi::xml_node font = insertChild(dxf, "font");
        if (f.regularFont) {
            setAttr(insertChild(font, "b"), "val", "0");
            setAttr(insertChild(font, "i"), "val", "0");
        }
        if (f.fontColor.kind != TXColor::None)
            writeColor(insertChild(font, "color"), f.fontColor);
    }
    if (f.fillColor.kind != TXColor::None) {
        pugi::xml_node pf = insertChild(insertChild(dxf, "fill"), "patternFill");
        // A differential fill's solid colour is its background colour.
        writeColor(insertChild(pf, "bgColor"), f.fillColor);
    }
    return addTo(xml(m_stylesPart).document_element(), "dxfs", dxf, m_dxfIdx, m_dxfCount);
}

// ---- theme ------------------------------------------------------------------------

void TXlsxWorkbook::ensureTheme()
{
    // Creates a theme part from the blank template only when the workbook refers to none.
    if (!m_themePart.isEmpty() && findPart(m_themePart))
        return;
    m_themePart = newPartName(dirOf(m_workbookPart) + QStringLiteral("theme/theme"), QStringLiteral(".xml"));
    part(m_themePart).raw = kBlankTheme;
    addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("theme"),
                    m_themePart.mid(dirOf(m_workbookPart).size()));
    addOverride(m_themePart, QString::fromUtf8(kThemeType));
}

// Replaces whatever the slot held with one srgbClr. `index` must be 0..11; rgb 0x1F gives
// "00001F".
void TXlsxWorkbook::SetThemeColor(int index, unsigned rgb)
{
    if (index < 0 || index > 11)
        throw EWorkbookError(QStringLiteral("There is no theme colour %1.").arg(index));
    ensureTheme();
    // The colour scheme is found by local name, whatever prefix the theme uses.
    pugi::xml_node scheme = xml(m_themePart).select_node("//*[local-name()='clrScheme']").node();
    if (!scheme)
        throw EWorkbookError(QStringLiteral("The workbook's theme has no colour scheme."));
    pugi::xml_node slot = ensureChild(scheme, kThemeSlots[index]);
    while (slot.first_child())
        slot.remove_child(slot.first_child());
    pugi::xml_node c = slot.append_child(qname(scheme, "srgbClr").c_str());
    setAttr(c, "val", QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper());
}

// The slot's hex colour, taking lastClr when present, as on a sysClr. Empty when the workbook has
// no theme part or the index is outside 0..11.
QString TXlsxWorkbook::ThemeColorHex(int index) const
{
    if (m_themePart.isEmpty() || index < 0 || index > 11)
        return QString();
    auto *self = const_cast<TXlsxWorkbook *>(this);
    pugi::xml_node scheme = self->xml(m_themePart).select_node("//*[local-name()='clrScheme']").node();
    pugi::xml_node slot = child(scheme, kThemeSlots[index]);
    pugi::xml_node c = slot.first_child();
    const char *v = c.attribute("val").value();
    if (c.attribute("lastClr"))
        v = c.attribute("lastClr").value();
    return qs(v);
}

// ---- columns and rows -------------------------------------------------------------

void TXlsxWorkbook::writeCols(Sheet &s, pugi::xml_node ws, bool forSsconvert)
{
    if (!s.colsLoaded) {
        pugi::xml_node w = xml(s.part).document_element();
        for (pugi::xml_node c : child(w, "cols").children()) {
            if (c.type() != pugi::node_element)
                continue;
            Sheet::ColSpan span{c.attribute("min").as_int(), c.attribute("max").as_int(), {}};
            if (span.min < 1 || span.max < span.min)
                continue;
            if (span.max > kMaxColumn)
                throw EWorkbookError(QStringLiteral("The sheet \"%1\" cannot be read: it sets columns up to %2, "
                                                    "beyond the sheet's last column (%3).")
                                         .arg(qs(s.entry.attribute("name").value()), qs(c.attribute("max").value()))
                                         .arg(kMaxColumn));
            for (pugi::xml_attribute a : c.attributes())
                if (std::strcmp(a.name(), "min") && std::strcmp(a.name(), "max"))
                    span.attrs.emplace_back(a.name(), a.value());
            s.cols.push_back(span);
        }
        std::sort(s.cols.begin(), s.cols.end(), [](const auto &a, const auto &b) { return a.min < b.min; });
        s.colsLoaded = true;
    }
    if (!ws)
        return;
    std::vector<Sheet::ColSpan> spans = s.cols;
    // Example: a default width of 9 with one span 3..4 gives 1..2 at width 9, then 3..4, then
    // 5..256, 256 being the column count of .xls. With no spans at all, 1..256 takes the width.
    if (forSsconvert) {
        // Gnumeric reads defaultColWidth as points: give every other column its width.
        pugi::xml_node fmt = child(ws, "sheetFormatPr");
        if (pugi::xml_attribute dw = fmt.attribute("defaultColWidth")) {
            const std::string w = dw.value();
            std::vector<Sheet::ColSpan> filled;
            int next = 1;
            for (const auto &sp : spans) {
                if (sp.min > next)
                    filled.push_back({next, sp.min - 1, {{"width", w}, {"customWidth", "1"}}});
                filled.push_back(sp);
                next = sp.max + 1;
            }
            if (next <= 256)
                filled.push_back({next, 256, {{"width", w}, {"customWidth", "1"}}});
            spans = filled;
            // In SaveToBytes `ws` is a copy, so the stored sheet keeps its default width.
            fmt.remove_attribute("defaultColWidth");
        }
    }
    // The list is rewritten whole; no spans means no <cols> at all.
    removeChildren(ws, "cols");
    if (spans.empty())
        return;
    pugi::xml_node cols = insertChild(ws, "cols");
    for (const auto &sp : spans) {
        pugi::xml_node c = cols.append_child(qname(ws, "col").c_str());
        setAttr(c, "min", sp.min);
        setAttr(c, "max", sp.max);
        for (const auto &a : sp.attrs)
            setAttr(c, a.first.c_str(), a.second.c_str());
    }
}

// Sets the width of columns col1..col2, splitting spans that reach past the range so columns
// outside keep their old attributes. Columns in the range with no span get new spans holding only
// the width. Example: a span 2..6 with style 3 and SetColWidth(4, 5, 12) gives 2..3 with style 3,
// 4..5 with style 3 and width 12, and 6..6 with style 3.
void TXlsxWorkbook::SetColWidth(int col1, int col2, double chars)
{
    Sheet &s = sheet();
    writeCols(s, pugi::xml_node(), false);
    if (col1 > col2)
        std::swap(col1, col2);
    std::vector<Sheet::ColSpan> out;
    auto setWidth = [&](Sheet::ColSpan sp) {
        auto set = [&](const char *k, const std::string &v) {
            for (auto &a : sp.attrs)
                if (a.first == k) {
                    a.second = v;
                    return;
                }
            sp.attrs.emplace_back(k, v);
        };
        set("width", numberText(chars));
        set("customWidth", "1");
        return sp;
    };
    int next = col1;
    for (const auto &sp : s.cols) {
        if (sp.max < col1 || sp.min > col2) {
            // A span wholly after the range: any part of the range not yet covered is emitted
            // first, so the order holds.
            if (sp.min > col2 && next <= col2) {
                out.push_back(setWidth({next, col2, {}}));
                next = col2 + 1;
            }
            out.push_back(sp);
            continue;
        }
        if (sp.min < col1)
            out.push_back({sp.min, col1 - 1, sp.attrs});
        if (next < sp.min)
            out.push_back(setWidth({next, sp.min - 1, {}}));
        Sheet::ColSpan mid{std::max(sp.min, col1), std::min(sp.max, col2), sp.attrs};
        out.push_back(setWidth(mid));
        next = mid.max + 1;
        if (sp.max > col2)
            out.push_back({col2 + 1, sp.max, sp.attrs});
    }
    if (next <= col2)
        out.push_back(setWidth({next, col2, {}}));
    // The spans do not overlap, so sorting by min restores the order.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.min < b.min; });
    s.cols = out;
}

void TXlsxWorkbook::SetDefaultColWidth(double chars)
{
    pugi::xml_node fmt = ensureChild(xml(sheet().part).document_element(), "sheetFormatPr");
    setAttr(fmt, "defaultColWidth", chars);
    // sheetFormatPr requires defaultRowHeight, so 12.75 is written when none is present.
    if (!fmt.attribute("defaultRowHeight"))
        setAttr(fmt, "defaultRowHeight", "12.75");
}

void TXlsxWorkbook::SetDefaultRowHeight(double points)
{
    pugi::xml_node fmt = ensureChild(xml(sheet().part).document_element(), "sheetFormatPr");
    setAttr(fmt, "defaultRowHeight", points);
    // customHeight marks the default height as set on purpose.
    setAttr(fmt, "customHeight", "1");
}

void TXlsxWorkbook::SetRowHeight(int row, double points)
{
    pugi::xml_node r = rowNode(row, true);
    setAttr(r, "ht", points);
    setAttr(r, "customHeight", "1");
}

// customFormat makes the row's s show in its empty cells and in cells cellNode creates in it
// later.
void TXlsxWorkbook::SetRowFormat(int row, int format)
{
    pugi::xml_node r = rowNode(row, true);
    setAttr(r, "s", format);
    setAttr(r, "customFormat", "1");
}

// -1 when the row is absent or has no custom format, so it is distinct from format 0.
int TXlsxWorkbook::RowFormat(int row)
{
    pugi::xml_node r = rowNode(row, false);
    return r && r.attribute("customFormat").as_bool() ? r.attribute("s").as_int() : -1;
}

void TXlsxWorkbook::SetRowHidden(int row, bool hidden)
{
    // Unhiding a row that does not exist creates nothing.
    pugi::xml_node r = rowNode(row, hidden);
    if (!r)
        return;
    if (hidden)
        setAttr(r, "hidden", "1");
    else
        r.remove_attribute("hidden");
}

bool TXlsxWorkbook::RowHidden(int row)
{
    pugi::xml_node r = rowNode(row, false);
    return r && r.attribute("hidden").as_bool();
}

// Removes any merged range overlapping the new one, so no two merged ranges overlap: merging A1:C1
// removes B1:D1.
void TXlsxWorkbook::Merge(int row1, int col1, int row2, int col2)
{
    const QString ref = RangeRef(row1, col1, row2, col2);
    pugi::xml_node ws = xml(sheet().part).document_element();
    pugi::xml_node mc = ensureChild(ws, "mergeCells");
    for (pugi::xml_node m = mc.first_child(); m;) {
        pugi::xml_node next = m.next_sibling();
        if (m.type() == pugi::node_element && rangesOverlap(ref, qs(m.attribute("ref").value())))
            mc.remove_child(m);
        m = next;
    }
    setAttr(mc.append_child(qname(ws, "mergeCell").c_str()), "ref", ref);
    setAttr(mc, "count", elementCount(mc));
}

QStringList TXlsxWorkbook::Merges()
{
    QStringList out;
    for (pugi::xml_node m : child(xml(sheet().part).document_element(), "mergeCells").children())
        if (m.type() == pugi::node_element)
            out << qs(m.attribute("ref").value());
    return out;
}

// ---- names, validations, conditional formats ------------------------------------------

void TXlsxWorkbook::SetDefinedName(const QString &name, const QString &formula, int localSheet)
{
    // Replaces a name equal in any letter case within the same scope. `localSheet` is a 1-based
    // sheet index, stored as the 0-based localSheetId; 0 means the whole workbook.
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    pugi::xml_node names = ensureChild(wbEl, "definedNames");
    for (pugi::xml_node d = names.first_child(); d;) {
        pugi::xml_node next = d.next_sibling();
        const bool sameScope = localSheet == 0 ? !d.attribute("localSheetId")
                                               : d.attribute("localSheetId") &&
                                                     d.attribute("localSheetId").as_int() == localSheet - 1;
        if (d.type() == pugi::node_element && sameScope &&
            name.compare(qs(d.attribute("name").value()), Qt::CaseInsensitive) == 0)
            names.remove_child(d);
        d = next;
    }
    pugi::xml_node d = names.append_child(qname(wbEl, "definedName").c_str());
    setAttr(d, "name", name);
    if (localSheet > 0)
        setAttr(d, "localSheetId", localSheet - 1);
    d.text().set(xmlText(formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula).c_str());
}

void TXlsxWorkbook::SetPrintArea(int sheetIndex, int row1, int col1, int row2, int col2)
{
    // Example: sheet Client Data with (1, 1, 40, 8) gives 'Client Data'!$A$1:$H$40, a name local
    // to that sheet.
    auto abs = [](int r, int c) { return QStringLiteral("$%1$%2").arg(ColumnLetters(c)).arg(r); };
    SetDefinedName(QStringLiteral("_xlnm.Print_Area"),
                   quoteSheet(SheetName(sheetIndex)) + QLatin1Char('!') + abs(row1, col1) + QLatin1Char(':') +
                       abs(row2, col2),
                   sheetIndex);
}

int TXlsxWorkbook::DefinedNameCount() const
{
    auto *self = const_cast<TXlsxWorkbook *>(this);
    return elementCount(child(self->xml(m_workbookPart).document_element(), "definedNames"));
}

void TXlsxWorkbook::AddListValidation(const QString &range, const QStringList &values, bool allowBlank,
                                      bool showDropDown, bool showError, bool showInput)
{
    // A validation with the same ranges (compared through normRanges) is replaced. The list
    // formula is the values joined by commas inside double quotes: Yes and No give "Yes,No".
    pugi::xml_node ws = xml(sheet().part).document_element();
    pugi::xml_node dvs = ensureChild(ws, "dataValidations");
    const QString want = normRanges(range);
    for (pugi::xml_node d = dvs.first_child(); d;) {
        pugi::xml_node next = d.next_sibling();
        if (d.type() == pugi::node_element && normRanges(qs(d.attribute("sqref").value())) == want)
            dvs.remove_child(d);
        d = next;
    }
    pugi::xml_node d = dvs.append_child(qname(ws, "dataValidation").c_str());
    setAttr(d, "type", "list");
    if (allowBlank)
        setAttr(d, "allowBlank", "1");
    if (!showDropDown) // the attribute hides the drop-down
        setAttr(d, "showDropDown", "1");
    if (showInput)
        setAttr(d, "showInputMessage", "1");
    if (showError)
        setAttr(d, "showErrorMessage", "1");
    setAttr(d, "sqref", range.simplified());
    insertChild(d, "formula1").text().set(xmlText(QLatin1Char('"') + values.join(QLatin1Char(',')) + QLatin1Char('"')).c_str());
    setAttr(dvs, "count", elementCount(dvs));
}

int TXlsxWorkbook::ValidationCount()
{
    return elementCount(child(xml(sheet().part).document_element(), "dataValidations"));
}

// Replaces the block with the same ranges. The new block goes after the last other
// conditionalFormatting, or through insertChild when there is none. Each rule is a cellIs
// comparison with its operator and one formula; its dxf is reused when equal.
void TXlsxWorkbook::AddConditionalFormat(const QString &ranges, const QList<TXCondRule> &rules)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    const QString want = normRanges(ranges);
    pugi::xml_node last;
    for (pugi::xml_node n = ws.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (n.type() == pugi::node_element && isNamed(n, "conditionalFormatting")) {
            if (normRanges(qs(n.attribute("sqref").value())) == want)
                ws.remove_child(n);
            else
                last = n;
        }
        n = next;
    }
    pugi::xml_node cf = last ? ws.insert_child_after(qname(ws, "conditionalFormatting").c_str(), last)
                             : insertChild(ws, "conditionalFormatting");
    setAttr(cf, "sqref", ranges.simplified());
    for (const TXCondRule &r : rules) {
        pugi::xml_node rule = cf.append_child(qname(ws, "cfRule").c_str());
        setAttr(rule, "type", "cellIs");
        setAttr(rule, "dxfId", addDxf(r.format));
        setAttr(rule, "priority", r.priority);
        if (r.stopIfTrue)
            setAttr(rule, "stopIfTrue", "1");
        setAttr(rule, "operator", r.op);
        insertChild(rule, "formula").text().set(xmlText(r.formula.startsWith(QLatin1Char('=')) ? r.formula.mid(1) : r.formula).c_str());
    }
}

int TXlsxWorkbook::ConditionalRuleCount()
{
    int n = 0;
    for (pugi::xml_node cf : xml(sheet().part).document_element().children())
        if (isNamed(cf, "conditionalFormatting"))
            for (pugi::xml_node r : cf.children())
                n += isNamed(r, "cfRule") ? 1 : 0;
    return n;
}

// ---- view and page --------------------------------------------------------------------

namespace {
// The first sheetView, created when missing; workbookViewId is required, so 0 is written when
// absent.
pugi::xml_node firstView(pugi::xml_node ws)
{
    pugi::xml_node views = ensureChild(ws, "sheetViews");
    pugi::xml_node v = ensureChild(views, "sheetView");
    if (!v.attribute("workbookViewId"))
        setAttr(v, "workbookViewId", "0");
    return v;
}
} // namespace

// All six attributes are written; a flag that is not set gives 0, not the reader's default.
void TXlsxWorkbook::SetViewFlags(unsigned flags)
{
    pugi::xml_node v = firstView(xml(sheet().part).document_element());
    setAttr(v, "showFormulas", (flags & vfFormulas) ? "1" : "0");
    setAttr(v, "showGridLines", (flags & vfGridlines) ? "1" : "0");
    setAttr(v, "showRowColHeaders", (flags & vfHeaders) ? "1" : "0");
    setAttr(v, "showZeros", (flags & vfZeros) ? "1" : "0");
    setAttr(v, "defaultGridColor", (flags & vfDefaultGridColor) ? "1" : "0");
    setAttr(v, "showOutlineSymbols", (flags & vfOutline) ? "1" : "0");
}

void TXlsxWorkbook::SetGridlines(bool show)
{
    setAttr(firstView(xml(sheet().part).document_element()), "showGridLines", show ? "1" : "0");
}

// (row, col) is the top-left cell that scrolls: (2, 1) freezes row 1 with ySplit 1 in pane
// bottomLeft, (2, 2) freezes row 1 and column A in bottomRight, and (1, 1) removes the freeze.
// Existing selections move to the active pane.
void TXlsxWorkbook::FreezePanes(int row, int col)
{
    pugi::xml_node v = firstView(xml(sheet().part).document_element());
    removeChildren(v, "pane");
    const int ys = row - 1, xs = col - 1;
    QString active;
    if (xs > 0 || ys > 0) {
        pugi::xml_node p = insertChild(v, "pane");
        if (xs > 0)
            setAttr(p, "xSplit", xs);
        if (ys > 0)
            setAttr(p, "ySplit", ys);
        setAttr(p, "topLeftCell", CellRef(row, col));
        active = xs > 0 && ys > 0 ? QStringLiteral("bottomRight") : xs > 0 ? QStringLiteral("topRight")
                                                                            : QStringLiteral("bottomLeft");
        setAttr(p, "activePane", active);
        setAttr(p, "state", "frozen");
    }
    for (pugi::xml_node s : v.children())
        if (isNamed(s, "selection")) {
            if (active.isEmpty())
                s.remove_attribute("pane");
            else
                setAttr(s, "pane", active);
        }
}

// Replaces every selection with one cell, placed in the pane active at the time of the call; after
// a freeze, call it after FreezePanes.
void TXlsxWorkbook::SetSelection(int row, int col)
{
    pugi::xml_node v = firstView(xml(sheet().part).document_element());
    const char *pane = child(v, "pane").attribute("activePane").value();
    removeChildren(v, "selection");
    pugi::xml_node s = insertChild(v, "selection");
    if (*pane)
        setAttr(s, "pane", pane);
    setAttr(s, "activeCell", CellRef(row, col));
    setAttr(s, "sqref", CellRef(row, col));
}

void TXlsxWorkbook::SetMargins(const TXMargins &m)
{
    pugi::xml_node pm = ensureChild(xml(sheet().part).document_element(), "pageMargins");
    setAttr(pm, "left", m.left), setAttr(pm, "right", m.right), setAttr(pm, "top", m.top);
    setAttr(pm, "bottom", m.bottom), setAttr(pm, "header", m.header), setAttr(pm, "footer", m.footer);
}

// A negative paperSize, scale, fitToWidth or fitToHeight leaves that attribute alone. A positive
// dpi is written, zero removes it and a negative one leaves it. pageMargins is created with
// default margins first when missing, and fitToPage goes to sheetPr/pageSetUpPr.
void TXlsxWorkbook::SetPageSetup(const TXPageSetup &p)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    if (!child(ws, "pageMargins"))
        SetMargins(TXMargins());
    pugi::xml_node ps = ensureChild(ws, "pageSetup");
    auto put = [&](const char *name, int v) {
        if (v >= 0)
            setAttr(ps, name, v);
    };
    put("paperSize", p.paperSize);
    put("scale", p.scale);
    put("fitToWidth", p.fitToWidth);
    put("fitToHeight", p.fitToHeight);
    if (!p.orientation.isEmpty())
        setAttr(ps, "orientation", p.orientation);
    if (p.horizontalDpi > 0)
        setAttr(ps, "horizontalDpi", p.horizontalDpi);
    else if (p.horizontalDpi == 0)
        ps.remove_attribute("horizontalDpi");
    if (p.verticalDpi > 0)
        setAttr(ps, "verticalDpi", p.verticalDpi);
    else if (p.verticalDpi == 0)
        ps.remove_attribute("verticalDpi");
    if (p.fitToPage >= 0)
        setAttr(ensureChild(ensureChild(ws, "sheetPr"), "pageSetUpPr"), "fitToPage", p.fitToPage ? "1" : "0");
}

// Writes the four flags every time; only the odd-page header and footer are set, and an empty
// string removes them.
void TXlsxWorkbook::SetHeaderFooter(const QString &header, const QString &footer, bool scaleWithDoc,
                                    bool alignWithMargins, bool differentFirst, bool differentOddEven)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    if (!child(ws, "pageMargins"))
        SetMargins(TXMargins());
    pugi::xml_node hf = ensureChild(ws, "headerFooter");
    setAttr(hf, "differentOddEven", differentOddEven ? "1" : "0");
    setAttr(hf, "differentFirst", differentFirst ? "1" : "0");
    setAttr(hf, "scaleWithDoc", scaleWithDoc ? "1" : "0");
    setAttr(hf, "alignWithMargins", alignWithMargins ? "1" : "0");
    removeChildren(hf, "oddHeader");
    removeChildren(hf, "oddFooter");
    if (!header.isEmpty())
        insertChild(hf, "oddHeader").text().set(xmlText(header).c_str());
    if (!footer.isEmpty())
        insertChild(hf, "oddFooter").text().set(xmlText(footer).c_str());
}

// Replaces every row break; each break comes after row `r` and is marked manual. An empty list
// removes <rowBreaks>.
void TXlsxWorkbook::SetRowBreaks(const QList<int> &afterRows)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    if (!child(ws, "pageMargins"))
        SetMargins(TXMargins());
    removeChildren(ws, "rowBreaks");
    if (afterRows.isEmpty())
        return;
    pugi::xml_node rb = insertChild(ws, "rowBreaks");
    setAttr(rb, "count", int(afterRows.size()));
    setAttr(rb, "manualBreakCount", int(afterRows.size()));
    for (int r : afterRows) {
        pugi::xml_node b = rb.append_child(qname(ws, "brk").c_str());
        setAttr(b, "id", r);
        setAttr(b, "max", 16383);
        setAttr(b, "man", "1");
    }
}

// ---- document properties ---------------------------------------------------------------

void TXlsxWorkbook::ensureCoreProps()
{
    if (findPart(QStringLiteral("docProps/core.xml")))
        return;
    part(QStringLiteral("docProps/core.xml")).raw = kBlankCore;
    addRelationship(QStringLiteral("_rels/.rels"),
                    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
                    QStringLiteral("docProps/core.xml"));
    addOverride(QStringLiteral("docProps/core.xml"), QString::fromUtf8(kCoreType));
}

void TXlsxWorkbook::SetCheckCompatibility(bool on)
{
    setAttr(ensureChild(xml(m_workbookPart).document_element(), "workbookPr"), "checkCompatibility", on ? "1" : "0");
}

void TXlsxWorkbook::SetAutoCompressPictures(bool on)
{
    setAttr(ensureChild(xml(m_workbookPart).document_element(), "workbookPr"), "autoCompressPictures", on ? "1" : "0");
}

// The creator is found by local name; when missing, a dc:creator element is appended.
void TXlsxWorkbook::SetAuthor(const QString &author)
{
    ensureCoreProps();
    pugi::xml_node root = xml(QStringLiteral("docProps/core.xml")).document_element();
    pugi::xml_node c = root.select_node("*[local-name()='creator']").node();
    if (!c)
        c = root.append_child("dc:creator");
    c.text().set(xmlText(author).c_str());
}

// Empty when the package has no core properties part; it does not create one.
QString TXlsxWorkbook::Author() const
{
    if (!findPart(QStringLiteral("docProps/core.xml")))
        return QString();
    auto *self = const_cast<TXlsxWorkbook *>(this);
    return qs(self->xml(QStringLiteral("docProps/core.xml"))
                  .document_element()
                  .select_node("*[local-name()='creator']")
                  .node()
                  .text()
                  .get());
}

// ---- saving ------------------------------------------------------------------------------

QByteArray TXlsxWorkbook::PartBytes(const QString &partName) const
{
    // A part never parsed is returned exactly as read; a parsed one is serialized without
    // indentation after kDecl.
    Part *p = findPart(partName);
    if (!p)
        return QByteArray();
    if (!p->doc)
        return p->raw;
    StringWriter w;
    w.s = kDecl;
    p->doc->save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(w.s);
}

// Prepares and zips the package. Formulas are computed on opening because SetFormula stores none
// of their values. The workbook content type follows `macroEnabled`, shared string counts are set,
// and each sheet that was used gets its columns and dimension written. `forSsconvert` changes only
// the bytes written for parsed sheets, not the stored documents.
QByteArray TXlsxWorkbook::SaveToBytes(bool macroEnabled, bool forSsconvert)
{
    // Formulas are recalculated when the file is opened.
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    setAttr(ensureChild(wbEl, "calcPr"), "fullCalcOnLoad", "1");
    addOverride(m_workbookPart, QString::fromUtf8(macroEnabled ? kMacroWorkbookType : kWorkbookType));
    if (m_sstIndexed) {
        pugi::xml_node sst = xml(m_sstPart).document_element();
        setAttr(sst, "count", m_sstCount);
        // Both counts are set to the number of entries.
        setAttr(sst, "uniqueCount", m_sstCount);
    }
    for (int i = 1; i <= SheetCount(); ++i) {
        Sheet &s = *m_sheets[size_t(i - 1)];
        // A sheet never used is saved as it was read.
        if (!s.indexed && !s.colsLoaded)
            continue;
        pugi::xml_node ws = xml(s.part).document_element();
        if (s.colsLoaded)
            writeCols(s, ws, false);
        if (s.indexed) {
            // The dimension spans rows that hold cells: cells B3 and D7 give "B3:D7"; a sheet with
            // no cells gives "A1".
            int maxRow = 0, minRow = 0, minCol = 0, maxCol = 0;
            for (const auto &r : s.rows)
                if (!r.second.cells.empty()) {
                    if (!minRow)
                        minRow = r.first;
                    maxRow = r.first;
                    minCol = minCol ? std::min(minCol, r.second.cells.begin()->first) : r.second.cells.begin()->first;
                    maxCol = std::max(maxCol, r.second.cells.rbegin()->first);
                }
            setAttr(ensureChild(ws, "dimension"), "ref", minRow ? RangeRef(minRow, minCol, maxRow, maxCol) : QStringLiteral("A1"));
        }
    }

    TZipEntries entries;
    entries.reserve(m_parts.size());
    std::vector<const Part *> order;
    // [Content_Types].xml goes first; the other parts follow in the order they were added.
    for (const auto &p : m_parts)
        if (p->name == QLatin1String("[Content_Types].xml"))
            order.insert(order.begin(), p.get());
        else
            order.push_back(p.get());
    for (const Part *p : order) {
        QByteArray bytes;
        const bool isSheet = std::any_of(m_sheets.begin(), m_sheets.end(), [&](const auto &s) { return s->part == p->name; });
        if (forSsconvert && isSheet && p->doc) {
            // Gnumeric swaps row and column breaks, and reads defaultColWidth as points.
            pugi::xml_document copy;
            // A deep copy, so the stored sheet stays as edited.
            copy.reset(*p->doc);
            pugi::xml_node ws = copy.document_element();
            pugi::xml_node rb = child(ws, "rowBreaks"), cb = child(ws, "colBreaks");
            if (rb)
                rb.set_name(qname(ws, "colBreaks").c_str());
            if (cb)
                cb.set_name(qname(ws, "rowBreaks").c_str());
            // After the renaming, moving the new rowBreaks before the new colBreaks keeps
            // rowBreaks first.
            if (rb && cb)
                ws.insert_move_before(cb, rb);
            for (const auto &s : m_sheets)
                if (s->part == p->name) {
                    writeCols(*s, ws, true);
                    break;
                }
            StringWriter w;
            w.s = kDecl;
            copy.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            bytes = QByteArray::fromStdString(w.s);
        } else {
            bytes = PartBytes(p->name);
        }
        entries.emplace_back(p->name, bytes);
    }
    // The fastest level; spreadsheet programs use 6.
    const QByteArray out = PackZip(entries, 1);
    if (out.isEmpty())
        throw EWorkbookError(QStringLiteral("The workbook could not be packed."));
    return out;
}

// ---- TXFormat ------------------------------------------------------------------------------

TXFormat::TXFormat()
    : m_font(std::make_unique<pugi::xml_document>()), m_fill(std::make_unique<pugi::xml_document>()),
      m_border(std::make_unique<pugi::xml_document>()), m_xf(std::make_unique<pugi::xml_document>()),
      m_numFmt(QStringLiteral("General"))
{
    // Each document holds one element without a prefix: an empty font, a fill with pattern none,
    // an empty border and an empty xf, with number format General.
    m_font->append_child("font");
    setAttr(ensureChild(m_fill->append_child("fill"), "patternFill"), "patternType", "none");
    m_border->append_child("border");
    m_xf->append_child("xf");
}

// Starts from the defaults, then deep-copies each document through operator=.
TXFormat::TXFormat(const TXFormat &o) : TXFormat() { *this = o; }

TXFormat &TXFormat::operator=(const TXFormat &o)
{
    if (this != &o) {
        m_font->reset(*o.m_font);
        m_fill->reset(*o.m_fill);
        m_border->reset(*o.m_border);
        m_xf->reset(*o.m_xf);
        m_numFmt = o.m_numFmt;
    }
    return *this;
}

TXFormat::~TXFormat() = default;

void TXFormat::SetFontName(const QString &name) { setAttr(ensureChild(m_font->document_element(), "name"), "val", name); }
void TXFormat::SetFontSize(double points) { setAttr(ensureChild(m_font->document_element(), "sz"), "val", points); }

void TXFormat::SetBold(bool on)
{
    pugi::xml_node f = m_font->document_element();
    // A b element without val means bold; no b element means regular.
    removeChildren(f, "b");
    if (on)
        insertChild(f, "b");
}

void TXFormat::SetItalic(bool on)
{
    pugi::xml_node f = m_font->document_element();
    removeChildren(f, "i");
    if (on)
        insertChild(f, "i");
}

void TXFormat::SetFontColor(const TXColor &c) { writeColor(ensureChild(m_font->document_element(), "color"), c); }
void TXFormat::ClearFontColor() { removeChildren(m_font->document_element(), "color"); }
void TXFormat::SetFontFamily(int family) { setAttr(ensureChild(m_font->document_element(), "family"), "val", family); }

void TXFormat::SetFillNone()
{
    // The whole fill is replaced, so no colour of an earlier fill remains.
    m_fill->reset();
    setAttr(ensureChild(m_fill->append_child("fill"), "patternFill"), "patternType", "none");
}

void TXFormat::SetFillSolid(const TXColor &foreground)
{
    // The solid colour goes into fgColor.
    m_fill->reset();
    pugi::xml_node pf = ensureChild(m_fill->append_child("fill"), "patternFill");
    setAttr(pf, "patternType", "solid");
    writeColor(insertChild(pf, "fgColor"), foreground);
    setAttr(insertChild(pf, "bgColor"), "indexed", "64");
}

namespace {
// Finds a side by its Excel name or by Gnumeric's start and end; with `create`, a missing side is
// added under the Excel name.
pugi::xml_node sideNode(pugi::xml_node border, TXSide side, bool create)
{
    const char *names[][2] = {{"left", "start"}, {"right", "end"}, {"top", "top"}, {"bottom", "bottom"}};
    const auto &n = names[int(side)];
    if (pugi::xml_node c = child(border, n[0]))
        return c;
    if (pugi::xml_node c = child(border, n[1]))
        return c;
    return create ? insertChild(border, n[0]) : pugi::xml_node();
}
} // namespace

void TXFormat::SetBorder(TXSide side, TXLine line)
{
    // Renames start and end, makes all four sides and the diagonal present, then clears the chosen
    // side. A line other than None gets thin or medium with the automatic colour; None leaves the
    // side empty.
    pugi::xml_node b = m_border->document_element();
    // Excel's names for the sides; Gnumeric writes start and end.
    if (pugi::xml_node start = child(b, "start"))
        start.set_name("left");
    if (pugi::xml_node end = child(b, "end"))
        end.set_name("right");
    for (TXSide s : {TXSide::Left, TXSide::Right, TXSide::Top, TXSide::Bottom})
        sideNode(b, s, true);
    ensureChild(b, "diagonal");
    pugi::xml_node n = sideNode(b, side, true);
    n.remove_attributes();
    while (n.first_child())
        n.remove_child(n.first_child());
    if (line != TXLine::None) {
        setAttr(n, "style", line == TXLine::Thin ? "thin" : "medium");
        writeColor(n.append_child("color"), TXColor::Automatic());
    }
}

TXLine TXFormat::Border(TXSide side) const
{
    const QString s = qs(sideNode(m_border->document_element(), side, false).attribute("style").value());
    // A style other than thin or medium reads as None.
    return s == QLatin1String("thin") ? TXLine::Thin : s == QLatin1String("medium") ? TXLine::Medium : TXLine::None;
}

void TXFormat::SetNumberFormat(const QString &code)
{
    m_numFmt = code;
    // Dropping numFmtId makes AddFormat resolve the new code to an id.
    m_xf->document_element().remove_attribute("numFmtId");
}

namespace {
// A default or empty value removes the attribute, and an alignment with no attributes is removed.
// Either way a format set to the defaults equals one never set, so AddFormat finds it instead of
// adding it.
void setAlign(pugi::xml_node xf, const char *attr, const QString &value, const char *dflt)
{
    pugi::xml_node a = ensureChild(xf, "alignment");
    if (value.isEmpty() || value == QLatin1String(dflt))
        a.remove_attribute(attr);
    else
        setAttr(a, attr, value);
    if (!a.first_attribute())
        xf.remove_child(a);
}
} // namespace

void TXFormat::SetHAlign(const QString &align) { setAlign(m_xf->document_element(), "horizontal", align, "general"); }
void TXFormat::SetVAlign(const QString &align) { setAlign(m_xf->document_element(), "vertical", align, "bottom"); }
void TXFormat::SetWrap(bool on) { setAlign(m_xf->document_element(), "wrapText", on ? QStringLiteral("1") : QString(), "0"); }
void TXFormat::SetShrink(bool on)
{
    setAlign(m_xf->document_element(), "shrinkToFit", on ? QStringLiteral("1") : QString(), "0");
}

void TXFormat::SetLocked(bool on)
{
    pugi::xml_node xf = m_xf->document_element();
    pugi::xml_node p = ensureChild(xf, "protection");
    // Cells are locked by default, so locking removes the attribute; an empty protection element
    // is removed as in setAlign.
    if (on)
        p.remove_attribute("locked");
    else
        setAttr(p, "locked", "0");
    if (!p.first_attribute())
        xf.remove_child(p);
}

void TXFormat::SetParentStyle(int styleXf) { setAttr(m_xf->document_element(), "xfId", styleXf); }

QString TXFormat::FontName() const { return qs(child(m_font->document_element(), "name").attribute("val").value()); }
bool TXFormat::Bold() const
{
    pugi::xml_node b = child(m_font->document_element(), "b");
    // Bold when b is present with val missing or true.
    return b && (!b.attribute("val") || b.attribute("val").as_bool());
}
bool TXFormat::Italic() const
{
    pugi::xml_node i = child(m_font->document_element(), "i");
    return i && (!i.attribute("val") || i.attribute("val").as_bool());
}
QString TXFormat::HAlign() const
{
    const char *h = child(m_xf->document_element(), "alignment").attribute("horizontal").value();
    // An absent horizontal alignment reads as general.
    return *h ? qs(h) : QStringLiteral("general");
}
bool TXFormat::Wrap() const { return child(m_xf->document_element(), "alignment").attribute("wrapText").as_bool(); }
int TXFormat::ParentStyle() const { return m_xf->document_element().attribute("xfId").as_int(); }

// A short text of the fill: empty unless solid, otherwise "theme:" with index and tint (e.g.
// "theme:4:0") or "rgb:" with the last six hex digits of the ARGB value.
QString TXFormat::FillText() const
{
    pugi::xml_node pf = child(m_fill->document_element(), "patternFill");
    if (QString::fromUtf8(pf.attribute("patternType").value()) != QLatin1String("solid"))
        return QString();
    pugi::xml_node fg = child(pf, "fgColor");
    if (fg.attribute("theme"))
        return QStringLiteral("theme:%1:%2").arg(fg.attribute("theme").as_int()).arg(fg.attribute("tint").as_double());
    return QStringLiteral("rgb:") + qs(fg.attribute("rgb").value()).right(6);
}
