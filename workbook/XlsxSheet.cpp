// A sheet's contents: cell references, cells and their values, shared
// strings, rows and columns, merges, names, validations, conditional formats,
// the view and the page setup.
#include "XlsxBlank.h"
#include "XlsxParts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace xlsx;

namespace {

// Returns the name unchanged when it is a plain identifier: a letter or underscore, then letters,
// digits, underscores or dots. Any other name has its apostrophes doubled and is wrapped in
// apostrophes, so "Q1 Data" becomes 'Q1 Data' and "Q1's" becomes 'Q1''s'.
QString quoteSheet(const QString &name)
{
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Writes text into a t element with control characters dropped. It marks the element
// xml:space="preserve" only when the text starts or ends with whitespace. Otherwise it removes the
// attribute, so a reused element does not keep one left from earlier text; empty text also removes
// it.
void setTextNode(pugi::xml_node t, const QString &text)
{
    const std::string s = xmlText(text);
    t.text().set(s.c_str());
    // The cast to unsigned char keeps bytes above 0x7F of the UTF-8 text from reaching
    // std::isspace as negative values.
    if (!s.empty() && (std::isspace((unsigned char)s.front()) || std::isspace((unsigned char)s.back())))
        setAttr(t, "xml:space", "preserve");
    else
        t.remove_attribute("xml:space");
}

// Makes sqref lists comparable: whitespace runs collapse to one space, dollar signs go and letters
// are uppercased, so " $a$1:$b$2   c3" and "A1:B2 C3" compare equal.
QString normRanges(const QString &ranges) { return ranges.simplified().remove(QLatin1Char('$')).toUpper(); }

// Only single ranges are compared; a list such as "A1:B2 C3" fails to parse, so it is reported as
// not overlapping anything.
bool rangesOverlap(const QString &a, const QString &b)
{
    int r1, c1, r2, c2, s1, d1, s2, d2;
    if (!ParseRangeRef(a, r1, c1, r2, c2) || !ParseRangeRef(b, s1, d1, s2, d2))
        return false;
    // Two rectangles overlap unless one lies wholly above, below, left or right of the other.
    // Shared edges count, so A1:B2 and B2:C3 overlap because row 2 and column B are common to
    // both.
    return !(r2 < s1 || s2 < r1 || c2 < d1 || d2 < c1);
}

} // namespace

// ---- references -------------------------------------------------------------

QString ColumnLetters(int col)
{
    // Bijective base 26, with no zero digit. For 28: (27 % 26) gives 'B' and leaves 27 / 26 = 1,
    // then 0 gives 'A', so the result is "AB". Zero or a negative number gives an empty string.
    QString s;
    while (col > 0) {
        const int m = (col - 1) % 26;
        s.prepend(QChar('A' + m));
        col = (col - 1) / 26;
    }
    return s;
}

namespace {
// The same letters as ColumnLetters, written into a char buffer without building a QString, then
// the row number and a terminating zero. The letters are produced least significant first and
// copied out in reverse. At most three are kept, enough for column 16384 (XFD).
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
    // to_chars may use up to 12 characters here; a row of at most 1048576 needs seven.
    auto r = std::to_chars(out, out + 12, row);
    *r.ptr = 0;
}
} // namespace

QString CellRef(int row, int col) { return ColumnLetters(col) + QString::number(row); }
// A one-cell range is written as the bare cell, "B3" rather than "B3:B3". The corners are used in
// the order given.
QString RangeRef(int row1, int col1, int row2, int col2)
{
    if (row1 == row2 && col1 == col2)
        return CellRef(row1, col1);
    return CellRef(row1, col1) + QLatin1Char(':') + CellRef(row2, col2);
}

// Accepts an optional '$' before the letters and before the digits, in either case. "$b$12" gives
// column 2, row 12. "XFE1" is refused: 24·676 + 6·26 + 5 = 16385 is past the last column.
bool ParseCellRef(QStringView ref, int &row, int &col)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    col = 0;
    const qsizetype c0 = i;
    while (i < ref.size() && ref[i].toUpper() >= QLatin1Char('A') && ref[i].toUpper() <= QLatin1Char('Z')) {
        // The check comes before a fourth letter is added, so col never exceeds three letters'
        // worth and cannot overflow.
        if (i - c0 == 3)
            return false; // no column has four letters
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == c0 || col > kMaxColumn)
        return false;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    row = 0;
    const qsizetype r0 = i;
    while (i < ref.size() && ref[i].isDigit()) {
        row = row * 10 + ref[i].digitValue();
        // Checking after each digit keeps row within int however many digits follow.
        if (row > kMaxRow)
            return false;
        ++i;
    }
    // The whole string must be consumed and at least one digit read. Leading zeros are accepted
    // ("A07" is row 7), but row 0 is refused.
    return i == ref.size() && i > r0 && row >= 1;
}

// A single cell gives a one-cell range. Corners are reordered so that row1 ≤ row2 and col1 ≤ col2:
// "C3:A1" yields 1, 1, 3, 3. Only the first colon splits, so "A1:B2:C3" fails on its right half.
bool ParseRangeRef(QStringView ref, int &row1, int &col1, int &row2, int &col2)
{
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
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    return true;
}

// ---- sheets and cells -----------------------------------------------------------

TXlsxWorkbook::Sheet &TXlsxWorkbook::sheet(int index)
{
    // Sheet indices are 1-based: index 1 is m_sheets[0].
    Sheet &s = *m_sheets[size_t(index - 1)];
    // The part is walked only once. After that, rows and cells are found through the maps, and
    // every later change has to keep the maps and the XML together.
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
        // A row without a usable r attribute is numbered one past the previous row, and the number
        // is written back into the XML. With rows r="5", none, none, they become 5, 6 and 7.
        int implicitRow = 0;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !isNamed(r, "row"))
                continue;
            // as_int yields 0 for a missing or non-numeric attribute, which sends such rows down
            // the implicit numbering path.
            int rn = r.attribute("r").as_int();
            // This is checked before the implicit case, so an explicit number that is too large is
            // reported exactly as written.
            if (rn > kMaxRow)
                throw outside("row", qs(r.attribute("r").value()));
            if (rn <= 0) {
                rn = implicitRow + 1;
                if (rn > kMaxRow)
                    throw outside("row", QString::number(rn));
                setAttr(r, "r", rn);
            }
            implicitRow = rn;
            // The spans hint is dropped rather than kept up to date as cells are added or removed.
            r.remove_attribute("spans");
            // If two row elements carry the same number, the later node is the one kept, and the
            // cells of both go into the same map.
            Sheet::Row &row = s.rows[rn];
            row.node = r;
            int implicitCol = 0;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !isNamed(c, "c"))
                    continue;
                int rr, cc;
                const QString ref = qs(c.attribute("r").value());
                // A non-empty reference that does not parse stops the load. An empty one gets the
                // column after the previous cell and has its reference written in. The row part of
                // a parsed reference is not compared with rn; only its column is used.
                if (!ParseCellRef(ref, rr, cc)) {
                    if (!ref.isEmpty())
                        throw outside("cell", ref);
                    cc = implicitCol + 1;
                    if (cc > kMaxColumn)
                        throw outside("cell", CellRef(rn, cc));
                    setAttr(c, "r", CellRef(rn, cc));
                }
                implicitCol = cc;
                // Of two cells with the same column in a row, the later one is the one found.
                row.cells[cc] = c;
            }
        }
        s.root = ws;
        s.data = data;
        // New rows, cells, values and formulas are created under these names, so they carry the
        // same namespace prefix as the worksheet element.
        s.nRow = qname(ws, "row"), s.nC = qname(ws, "c"), s.nV = qname(ws, "v"), s.nF = qname(ws, "f");
        // Called with a null node, writeCols only loads the column spans into s.cols, where
        // cellNode looks for a column's style.
        writeCols(s, pugi::xml_node(), false); // column styles show in new cells
        s.indexed = true;
    }
    return s;
}

TXlsxWorkbook::Sheet &TXlsxWorkbook::sheet() { return sheet(m_active); }

// Returns the row element, or a null node when the row is absent and create is false. A new row
// goes before the first higher-numbered row, so document order follows row numbers: with rows 2
// and 9, row 5 is placed before 9. Its cell map starts empty.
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

pugi::xml_node TXlsxWorkbook::cellNode(int row, int col, bool create)
{
    // The bounds are checked before the sheet is consulted, so even a read-only probe with bad
    // coordinates throws rather than returning null.
    if (row < 1 || col < 1 || row > kMaxRow || col > kMaxColumn)
        throw EWorkbookError(QStringLiteral("There is no cell at row %1, column %2.").arg(row).arg(col));
    Sheet &s = sheet();
    auto rit = s.rows.find(row);
    if (rit == s.rows.end()) {
        if (!create)
            return {};
        // rowNode returns the node, not a map iterator, so the new entry is looked up again.
        rowNode(row, true);
        rit = s.rows.find(row);
    }
    Sheet::Row &r = rit->second;
    auto cit = r.cells.find(col);
    if (cit != r.cells.end())
        return cit->second;
    if (!create)
        return {};
    // Cells within a row are kept in column order the same way rows are: a new cell goes before
    // the first cell of a higher column.
    auto next = r.cells.upper_bound(col);
    pugi::xml_node c = next == r.cells.end() ? r.node.append_child(s.nC.c_str())
                                             : r.node.insert_child_before(s.nC.c_str(), next->second);
    // Holds up to three letters, seven digits and the terminating zero.
    char ref[24];
    cellRefChars(row, col, ref);
    c.append_attribute("r").set_value(ref);
    // A new cell shows what its row or column showed.
    int inherited = 0;
    // A row with customFormat set supplies the style. Only otherwise is the column span covering
    // col looked at; spans do not overlap, so at most one applies. A style of 0 is not written,
    // since it is what a cell has without one.
    if (r.node.attribute("customFormat").as_bool())
        inherited = r.node.attribute("s").as_int();
    else if (!s.cols.empty()) {
        for (const auto &span : s.cols)
            if (col >= span.min && col <= span.max)
                for (const auto &a : span.attrs)
                    if (a.first == "style")
                        inherited = std::atoi(a.second.c_str());
    }
    if (inherited > 0)
        setAttr(c, "s", inherited);
    r.cells[col] = c;
    return c;
}

namespace {
// Removes the type and any formula, value or inline string. The style and other attributes are
// kept. A cell without children only loses its type.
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
    // After clearValue, any children left are not value elements. In that case the element is
    // placed through insertChild by its local name; in an empty cell it is simply appended under
    // the part's prefixed name.
    return c.first_child() ? insertChild(c, local) : c.append_child(name.c_str());
}
} // namespace

void TXlsxWorkbook::SetNumber(int row, int col, double value)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    char buf[40];
    // Infinite and NaN values are stored as 0. to_chars writes the shortest text that reads back
    // to the same double, such as "0.1" or "1e+300". One byte is held back for the terminating
    // zero.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, std::isfinite(value) ? value : 0.0);
    *r.ptr = 0;
    valueChild(c, sheet().nV, "v").text().set(buf);
}

void TXlsxWorkbook::SetBool(int row, int col, bool value)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    c.append_attribute("t").set_value("b");
    valueChild(c, sheet().nV, "v").text().set(value ? "1" : "0");
}

void TXlsxWorkbook::SetText(int row, int col, const QString &text)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    // The cell holds an index into the shared strings, not the text; sharedString finds or adds
    // the entry.
    c.append_attribute("t").set_value("s");
    valueChild(c, sheet().nV, "v").text().set(sharedString(text));
}

void TXlsxWorkbook::SetFormula(int row, int col, const QString &formula)
{
    pugi::xml_node c = cellNode(row, col, true);
    clearValue(c);
    // A leading '=' is dropped ("=A1+1" is stored as "A1+1"), and no cached value is written
    // alongside the formula.
    valueChild(c, sheet().nF, "f").text().set(xmlText(formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula).c_str());
}

void TXlsxWorkbook::ClearValue(int row, int col)
{
    // Clearing never creates a cell or row.
    if (pugi::xml_node c = cellNode(row, col, false))
        clearValue(c);
}

// Returns the cell's content tagged by kind: "f:" with the formula, "s:" with text, "b:" with 0 or
// 1, "n:" with the number. A missing cell or empty value gives an empty string. A formula wins
// over any cached value, and any other type, including none, is tagged as a number.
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
        // The index is found by counting si elements from the start of the shared-strings part. A
        // v that is not a number reads as index 0, and an index past the end gives "s:" with no
        // text.
        pugi::xml_node sst = xml(m_sstPart).document_element();
        int i = 0;
        const int want = v.toInt();
        for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling()) {
            if (si.type() != pugi::node_element)
                continue;
            if (i++ == want) {
                QString text;
                // Every t element below the item is joined, so rich text comes back as its runs'
                // text run together, whatever prefix the part uses.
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
    return v.isEmpty() ? QString() : QStringLiteral("n:") + v;
}

void TXlsxWorkbook::ForEachCell(const std::function<void(int, int, const QString &)> &fn)
{
    Sheet &s = sheet();
    // The coordinates are collected first and fn is called afterwards, so fn runs while the row
    // and cell maps are not being iterated. Cells whose CellText is empty are skipped.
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
    // Runs at most once per workbook; after that, m_sst and m_sstCount are kept current by
    // sharedString.
    if (m_sstIndexed)
        return;
    // Without a shared-strings part, one is created from the blank template next to the workbook
    // part and registered through a relationship and a content-type override. The target is
    // written relative to the workbook part's folder.
    if (m_sstPart.isEmpty() || !findPart(m_sstPart)) {
        m_sstPart = dirOf(m_workbookPart) + QStringLiteral("sharedStrings.xml");
        part(m_sstPart).raw = kBlankSst;
        addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("sharedStrings"),
                        QStringLiteral("sharedStrings.xml"));
        addOverride(m_sstPart, QString::fromUtf8(kSstType));
    }
    pugi::xml_node sst = xml(m_sstPart).document_element();
    m_sstRoot = std::make_unique<pugi::xml_node>(sst);
    m_sstCount = 0;
    for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element)
            continue;
        pugi::xml_node t = si.first_child();
        // Only items made of a single plain t element are indexed for reuse. Rich-text items are
        // still counted, so each index stays equal to the item's position. For duplicate texts,
        // emplace keeps the first index.
        if (t && !t.next_sibling() && isNamed(t, "t"))
            m_sst.emplace(t.text().get(), m_sstCount);
        ++m_sstCount;
    }
    m_sstIndexed = true;
}

int TXlsxWorkbook::sharedString(const QString &text)
{
    indexSharedStrings();
    // Text is looked up in its XML-safe form, so two strings that differ only in dropped control
    // characters share one entry.
    const std::string key = xmlText(text);
    auto it = m_sst.find(key);
    if (it != m_sst.end())
        return it->second;
    pugi::xml_node sst = *m_sstRoot;
    // A new item goes at the end, so its index is the current count.
    pugi::xml_node si = sst.append_child(qname(sst, "si").c_str());
    setTextNode(si.append_child(qname(sst, "t").c_str()), text);
    m_sst.emplace(key, m_sstCount);
    return m_sstCount++;
}
// ---- columns and rows -------------------------------------------------------------

void TXlsxWorkbook::writeCols(Sheet &s, pugi::xml_node ws, bool forSsconvert)
{
    // Loading happens once, from the sheet's own part. Spans with min below 1 or max below min are
    // skipped; a max past the last column stops the load. Every attribute other than min and max
    // is kept as written.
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
    // A copy is used, so the adjustments made for Gnumeric go only into the written element and
    // s.cols keeps the spans as they were.
    std::vector<Sheet::ColSpan> spans = s.cols;
    if (forSsconvert) {
        // Gnumeric reads defaultColWidth as points: give every other column its width.
        pugi::xml_node fmt = child(ws, "sheetFormatPr");
        if (pugi::xml_attribute dw = fmt.attribute("defaultColWidth")) {
            const std::string w = dw.value();
            std::vector<Sheet::ColSpan> filled;
            int next = 1;
            for (const auto &sp : spans) {
                // Gaps before, between and after the spans, up to column 256, get the default
                // width. With spans 3–4 only, the result is 1–2 and 5–256 at the default width,
                // with 3–4 as it was. The default is then removed so it is not read a second way.
                if (sp.min > next)
                    filled.push_back({next, sp.min - 1, {{"width", w}, {"customWidth", "1"}}});
                filled.push_back(sp);
                next = sp.max + 1;
            }
            if (next <= 256)
                filled.push_back({next, 256, {{"width", w}, {"customWidth", "1"}}});
            spans = filled;
            fmt.remove_attribute("defaultColWidth");
        }
    }
    // The cols element is rebuilt from the spans each time; with no spans none is written.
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

// Works on s.cols only; the cols element in the XML is rewritten from s.cols when writeCols is
// next given a worksheet node. Overlapping spans are cut at col1 and col2: the parts outside keep
// their attributes, and the part inside also gets the width. Gaps inside the range become new
// spans. Tracing existing 2–6 style=3 set to 4–8: 2–3 style=3, 4–6 style=3 with width, then 7–8
// with width.
void TXlsxWorkbook::SetColWidth(int col1, int col2, double chars)
{
    Sheet &s = sheet();
    // The spans must be loaded before they are split.
    writeCols(s, pugi::xml_node(), false);
    if (col1 > col2)
        std::swap(col1, col2);
    // A sheet that sets columns past the last is one the reader refuses: never write one.
    if (col2 > kMaxColumn)
        throw EWorkbookError(QStringLiteral("The sheet \"%1\" cannot set columns up to %2, beyond the sheet's last "
                                            "column (%3).")
                                 .arg(ActiveSheetName())
                                 .arg(col2)
                                 .arg(kMaxColumn));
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
            // When a span lies wholly past the range, the part of the range not yet covered is
            // written before it.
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
    // Spans are only ever cut at col1 and col2, so the sorted result is still free of overlaps.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.min < b.min; });
    s.cols = out;
}

void TXlsxWorkbook::SetDefaultColWidth(double chars)
{
    pugi::xml_node fmt = ensureChild(xml(sheet().part).document_element(), "sheetFormatPr");
    setAttr(fmt, "defaultColWidth", chars);
    // The element's schema requires defaultRowHeight, so setting only the column width supplies a
    // default row height when none is present.
    if (!fmt.attribute("defaultRowHeight"))
        setAttr(fmt, "defaultRowHeight", "12.75");
}

void TXlsxWorkbook::SetDefaultRowHeight(double points)
{
    pugi::xml_node fmt = ensureChild(xml(sheet().part).document_element(), "sheetFormatPr");
    setAttr(fmt, "defaultRowHeight", points);
    setAttr(fmt, "customHeight", "1");
}

void TXlsxWorkbook::SetRowHeight(int row, double points)
{
    pugi::xml_node r = rowNode(row, true);
    setAttr(r, "ht", points);
    setAttr(r, "customHeight", "1");
}

void TXlsxWorkbook::SetRowFormat(int row, int format)
{
    pugi::xml_node r = rowNode(row, true);
    setAttr(r, "s", format);
    setAttr(r, "customFormat", "1");
}

// Returns -1 when the row is absent or has no customFormat, so a row formatted with style 0 can be
// told apart from one with no format.
int TXlsxWorkbook::RowFormat(int row)
{
    pugi::xml_node r = rowNode(row, false);
    return r && r.attribute("customFormat").as_bool() ? r.attribute("s").as_int() : -1;
}

void TXlsxWorkbook::SetRowHidden(int row, bool hidden)
{
    // Hiding creates the row if needed; showing a row that does not exist changes nothing.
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

// Any existing merge that shares a cell with the new range is removed first, so merges never
// overlap. Merging B2:C3 over an existing A1:B2 drops A1:B2. The next sibling is taken before a
// node is removed so the walk can go on.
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
    // The count attribute is reset to the number of elements after every change.
    setAttr(mc, "count", elementCount(mc));
}

QStringList TXlsxWorkbook::Merges()
{
    QStringList out;
    // Without a mergeCells element, child gives a null node whose children() range is empty, so
    // the list is empty.
    for (pugi::xml_node m : child(xml(sheet().part).document_element(), "mergeCells").children())
        if (m.type() == pugi::node_element)
            out << qs(m.attribute("ref").value());
    return out;
}

// ---- names, validations, conditional formats ------------------------------------------

void TXlsxWorkbook::SetDefinedName(const QString &name, const QString &formula, int localSheet)
{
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
    // A leading '=' is dropped, as in SetFormula.
    d.text().set(xmlText(formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula).c_str());
}

void TXlsxWorkbook::SetPrintArea(int sheetIndex, int row1, int col1, int row2, int col2)
{
    // Builds an absolute sheet-qualified area such as 'Q1 Data'!$A$1:$D$20, defined under the
    // built-in print-area name and scoped to that sheet.
    auto abs = [](int r, int c) { return QStringLiteral("$%1$%2").arg(ColumnLetters(c)).arg(r); };
    SetDefinedName(QStringLiteral("_xlnm.Print_Area"),
                   quoteSheet(SheetName(sheetIndex)) + QLatin1Char('!') + abs(row1, col1) + QLatin1Char(':') +
                       abs(row2, col2),
                   sheetIndex);
}

int TXlsxWorkbook::DefinedNameCount() const
{
    // xml() is not const, since parts are parsed on first use, so the constness is cast away.
    auto *self = const_cast<TXlsxWorkbook *>(this);
    return elementCount(child(self->xml(m_workbookPart).document_element(), "definedNames"));
}

void TXlsxWorkbook::AddListValidation(const QString &range, const QStringList &values, bool allowBlank,
                                      bool showDropDown, bool showError, bool showInput)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    pugi::xml_node dvs = ensureChild(ws, "dataValidations");
    // A validation whose sqref normalizes to the same text is replaced, so "$a$1:$a$9" replaces
    // "A1:A9". Validations over other ranges are kept even when they overlap.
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
    // The sqref is stored as given, only with its whitespace collapsed; normRanges is used just
    // for the comparison.
    setAttr(d, "sqref", range.simplified());
    // The values become one quoted, comma-separated list: Yes and No give "Yes,No".
    insertChild(d, "formula1").text().set(xmlText(QLatin1Char('"') + values.join(QLatin1Char(',')) + QLatin1Char('"')).c_str());
    // The count attribute is kept equal to the number of validations.
    setAttr(dvs, "count", elementCount(dvs));
}

int TXlsxWorkbook::ValidationCount()
{
    return elementCount(child(xml(sheet().part).document_element(), "dataValidations"));
}

void TXlsxWorkbook::AddConditionalFormat(const QString &ranges, const QList<TXCondRule> &rules)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    // Blocks whose sqref normalizes to the same text are removed. The new block goes after the
    // last remaining one so the blocks stay together; with none left, it is placed through
    // insertChild.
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
        // Each rule's format is added as a differential format, and the rule points to it by the
        // returned index. The priority is the caller's, not renumbered.
        setAttr(rule, "dxfId", addDxf(r.format));
        setAttr(rule, "priority", r.priority);
        if (r.stopIfTrue)
            setAttr(rule, "stopIfTrue", "1");
        setAttr(rule, "operator", r.op);
        // A leading '=' is dropped from each rule's formula.
        insertChild(rule, "formula").text().set(xmlText(r.formula.startsWith(QLatin1Char('=')) ? r.formula.mid(1) : r.formula).c_str());
    }
}

int TXlsxWorkbook::ConditionalRuleCount()
{
    int n = 0;
    // Counts cfRule elements across every conditionalFormatting block of the sheet.
    for (pugi::xml_node cf : xml(sheet().part).document_element().children())
        if (isNamed(cf, "conditionalFormatting"))
            for (pugi::xml_node r : cf.children())
                n += isNamed(r, "cfRule") ? 1 : 0;
    return n;
}

// ---- view and page --------------------------------------------------------------------

namespace {
pugi::xml_node firstView(pugi::xml_node ws)
{
    // The first sheetView is the one used; it is created when absent, and given workbookViewId 0
    // when it lacks one, since a sheetView requires that attribute.
    pugi::xml_node views = ensureChild(ws, "sheetViews");
    pugi::xml_node v = ensureChild(views, "sheetView");
    if (!v.attribute("workbookViewId"))
        setAttr(v, "workbookViewId", "0");
    return v;
}
} // namespace

void TXlsxWorkbook::SetViewFlags(unsigned flags)
{
    // Every setting is written explicitly as 1 or 0, so a cleared bit turns a setting off instead
    // of leaving the earlier value.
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

void TXlsxWorkbook::FreezePanes(int row, int col)
{
    pugi::xml_node v = firstView(xml(sheet().part).document_element());
    removeChildren(v, "pane");
    // row and col name the first cell outside the frozen area. FreezePanes(2, 1) freezes one row:
    // ySplit 1, topLeftCell A2, active pane bottomLeft. FreezePanes(1, 1) removes the pane.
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
    // Each selection is pointed at the new active pane, or loses its pane attribute when nothing
    // is frozen, so selections always refer to a pane that exists.
    for (pugi::xml_node s : v.children())
        if (isNamed(s, "selection")) {
            if (active.isEmpty())
                s.remove_attribute("pane");
            else
                setAttr(s, "pane", active);
        }
}

void TXlsxWorkbook::SetSelection(int row, int col)
{
    pugi::xml_node v = firstView(xml(sheet().part).document_element());
    // The pane's name is read before the selections are removed; a missing pane or attribute reads
    // as an empty string, and then no pane is written.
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

void TXlsxWorkbook::SetPageSetup(const TXPageSetup &p)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    // Default margins are added when the sheet has none.
    if (!child(ws, "pageMargins"))
        SetMargins(TXMargins());
    pugi::xml_node ps = ensureChild(ws, "pageSetup");
    // A negative value leaves that attribute as it was.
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
    // For DPI, 0 removes the attribute and a negative value leaves it as it was.
    if (p.horizontalDpi > 0)
        setAttr(ps, "horizontalDpi", p.horizontalDpi);
    else if (p.horizontalDpi == 0)
        ps.remove_attribute("horizontalDpi");
    if (p.verticalDpi > 0)
        setAttr(ps, "verticalDpi", p.verticalDpi);
    else if (p.verticalDpi == 0)
        ps.remove_attribute("verticalDpi");
    // fitToPage lives in sheetPr/pageSetUpPr rather than in pageSetup; a negative value leaves it
    // as it was.
    if (p.fitToPage >= 0)
        setAttr(ensureChild(ensureChild(ws, "sheetPr"), "pageSetUpPr"), "fitToPage", p.fitToPage ? "1" : "0");
}

void TXlsxWorkbook::SetHeaderFooter(const QString &header, const QString &footer, bool scaleWithDoc,
                                    bool alignWithMargins, bool differentFirst, bool differentOddEven)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    if (!child(ws, "pageMargins"))
        SetMargins(TXMargins());
    pugi::xml_node hf = ensureChild(ws, "headerFooter");
    // The four flags are always written. Any existing odd-page header and footer are removed, and
    // an empty string leaves none.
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

void TXlsxWorkbook::SetRowBreaks(const QList<int> &afterRows)
{
    pugi::xml_node ws = xml(sheet().part).document_element();
    if (!child(ws, "pageMargins"))
        SetMargins(TXMargins());
    // Earlier breaks are always replaced; an empty list only removes them.
    removeChildren(ws, "rowBreaks");
    if (afterRows.isEmpty())
        return;
    pugi::xml_node rb = insertChild(ws, "rowBreaks");
    setAttr(rb, "count", int(afterRows.size()));
    setAttr(rb, "manualBreakCount", int(afterRows.size()));
    for (int r : afterRows) {
        pugi::xml_node b = rb.append_child(qname(ws, "brk").c_str());
        // Each id is a row after which a page break falls, and each break is marked manual, so
        // both counts equal the list's size.
        setAttr(b, "id", r);
        setAttr(b, "max", 16383);
        setAttr(b, "man", "1");
    }
}
