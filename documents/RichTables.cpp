/*
 * Table helpers for the rich-text editor: borders, cell shading, named table styles, and a check
 * of how deeply tables nest. Borders are kept on a table with collapsed borders, whose outer width
 * sits in the table format and whose inner widths sit on each cell's edges. BordersOf reads them
 * back in points; SetBorders and ApplyBorderSet write them. ApplyStyle combines SetBorders and
 * Shade with a bold header row, and records the style name on the table so that the next style can
 * undo the old header text. HtmlNestsDeeperThan counts table tags cheaply and imports into a
 * scratch document only when the count comes near the limit.
 */
#include "RichTables.h"

#include "RichDocument.h"
#include "RichTextOps.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <vector>

namespace RichTables {

namespace {

// Borders are given in points but stored in layout units; these two convert between them.
double PtToUnits(double pt) { return RichText::PointsToUnits(pt); }
double UnitsToPt(double units) { return units * 72.0 / RichText::kLayoutDpi; }

// Side 0 is top, 1 bottom, 2 left, and any other value right. A width of zero also sets the style
// to None, so that edge draws nothing.
void SetEdge(QTextTableCellFormat &f, int side, double units, const QColor &colour)
{
    const QBrush brush(colour);
    const auto style = units > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    switch (side) {
    case 0:
        f.setTopBorder(units);
        f.setTopBorderBrush(brush);
        f.setTopBorderStyle(style);
        break;
    case 1:
        f.setBottomBorder(units);
        f.setBottomBorderBrush(brush);
        f.setBottomBorderStyle(style);
        break;
    case 2:
        f.setLeftBorder(units);
        f.setLeftBorderBrush(brush);
        f.setLeftBorderStyle(style);
        break;
    default:
        f.setRightBorder(units);
        f.setRightBorderBrush(brush);
        f.setRightBorderStyle(style);
        break;
    }
}

} // namespace

// With no border brush the colour reads as black; a table whose border style is None reads as 0
// outer width. Without collapsed borders, the inner width is taken to equal the outer one.
TBorders BordersOf(const QTextTable *table)
{
    const QTextTableFormat tf = table->format();
    TBorders b;
    b.Colour = tf.borderBrush().style() != Qt::NoBrush ? tf.borderBrush().color() : QColor(Qt::black);
    const double outer = tf.borderStyle() == QTextFrameFormat::BorderStyle_None ? 0 : UnitsToPt(tf.border());
    b.OuterPt = outer;
    b.InnerPt = outer;
    if (tf.borderCollapse()) {
        // An inner edge: right of the first cell, or below it in a one-column table.
        const QTextTableCellFormat cf = table->cellAt(0, 0).format().toTableCellFormat();
        if (table->columns() > 1 && cf.hasProperty(QTextFormat::TableCellRightBorder))
            b.InnerPt = UnitsToPt(cf.rightBorder());
        else if (table->rows() > 1 && cf.hasProperty(QTextFormat::TableCellBottomBorder))
            b.InnerPt = UnitsToPt(cf.bottomBorder());
    }
    // Rounding to hundredths hides the error of converting to units and back. For example, 0.7499
    // reads as 0.75.
    b.OuterPt = std::round(b.OuterPt * 100) / 100;
    b.InnerPt = std::round(b.InnerPt * 100) / 100;
    return b;
}

// One edit block makes the whole change a single undo step. Collapsed borders and zero spacing
// make each cell's edges the lines that are drawn.
void SetBorders(QTextTable *table, const TBorders &borders)
{
    QTextCursor edit = table->firstCursorPosition();
    edit.beginEditBlock();
    QTextTableFormat tf = table->format();
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setBorder(PtToUnits(borders.OuterPt));
    tf.setBorderBrush(borders.Colour);
    tf.setBorderStyle(borders.OuterPt > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    table->setFormat(tf);
    const double outer = PtToUnits(borders.OuterPt), inner = PtToUnits(borders.InnerPt);
    // An edge on the table's boundary takes the outer width; any other edge takes the inner width.
    // Spans count: a cell spanning down to the last row gets an outer bottom. In a 3x3 table, cell
    // (1,1) has four inner edges, while (0,2) has outer top and right edges.
    for (int r = 0; r < table->rows(); ++r)
        for (int k = 0; k < table->columns(); ++k) {
            QTextTableCell cell = table->cellAt(r, k);
            // cellAt on a covered position returns the spanning cell, whose row or column differs.
            // Skipping it sets each cell exactly once.
            if (cell.row() != r || cell.column() != k)
                continue; // a merged cell's other places
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            SetEdge(f, 0, r == 0 ? outer : inner, borders.Colour);
            SetEdge(f, 1, r + cell.rowSpan() >= table->rows() ? outer : inner, borders.Colour);
            SetEdge(f, 2, k == 0 ? outer : inner, borders.Colour);
            SetEdge(f, 3, k + cell.columnSpan() >= table->columns() ? outer : inner, borders.Colour);
            cell.setFormat(f);
        }
    edit.endEditBlock();
}

void ApplyBorderSet(QTextTable *table, TBorderSet set, double widthPt, const QColor &colour)
{
    TBorders b;
    b.Colour = colour;
    // All sets both widths, Outside only the outer width, Inside only the inner width; any other
    // set gives no borders at all.
    b.OuterPt = set == TBorderSet::All || set == TBorderSet::Outside ? widthPt : 0;
    b.InnerPt = set == TBorderSet::All || set == TBorderSet::Inside ? widthPt : 0;
    SetBorders(table, b);
}

void Shade(QTextTable *table, int firstRow, int firstColumn, int rows, int columns, const QColor &colour)
{
    QTextCursor edit = table->firstCursorPosition();
    edit.beginEditBlock();
    // The range is clipped to the table, so rows or columns past its end are ignored. An invalid
    // colour removes the fill instead of setting it.
    for (int r = firstRow; r < firstRow + rows && r < table->rows(); ++r)
        for (int k = firstColumn; k < firstColumn + columns && k < table->columns(); ++k) {
            QTextTableCell cell = table->cellAt(r, k);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            if (colour.isValid())
                f.setBackground(colour);
            else
                f.clearBackground();
            cell.setFormat(f);
        }
    edit.endEditBlock();
}

QColor ShadingOf(const QTextTable *table, int row, int column)
{
    const QTextCharFormat f = table->cellAt(row, column).format();
    // An invalid colour means the cell has no fill.
    return f.background().style() != Qt::NoBrush ? f.background().color() : QColor();
}

const QList<TTableStyle> &Styles()
{
    const QColor navy(0x1F, 0x3A, 0x5F);
    // Built once on the first call; the returned reference stays valid for the whole run.
    static const QList<TTableStyle> styles = {
        {QStringLiteral("Table Grid"), {0.5, 0.5, Qt::black}, false, {}, {}, {}},
        {QStringLiteral("Plain Table"), {0, 0, Qt::black}, false, {}, {}, {}},
        {QStringLiteral("Light Grid"), {0.75, 0.5, navy}, true, {}, navy, {}},
        {QStringLiteral("Header Row"), {1, 0.5, navy}, true, navy, Qt::white, {}},
        {QStringLiteral("Banded Rows"), {0.75, 0, QColor(0x7F, 0x7F, 0x7F)}, true, QColor(0xD9, 0xE2, 0xF3), {},
         QColor(0xF2, 0xF2, 0xF2)},
    };
    return styles;
}

namespace {

// Matches the exact name. A table that never had a style stores an empty name, which finds
// nothing.
const TTableStyle *FindStyle(const QString &name)
{
    for (const TTableStyle &s : Styles())
        if (s.Name == name)
            return &s;
    return nullptr;
}

// Takes the look a style gave the header row's text away again, so that white
// heading text does not stay behind on a row that loses its fill.
void ClearHeaderText(QTextTable *table, const TTableStyle &style)
{
    struct TRun {
        int start, length;
        QTextCharFormat format;
    };
    std::vector<TRun> runs; // gathered first: changing a format merges fragments
    for (int k = 0; k < table->columns(); ++k) {
        const QTextTableCell cell = table->cellAt(0, k);
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock b = it.currentBlock();
            for (auto f = b.begin(); b.isValid() && !f.atEnd(); ++f) {
                QTextCharFormat cf = f.fragment().charFormat();
                // Only the header row's fragments are visited. Every fragment loses its bold
                // weight, but the foreground is removed only where it equals the style's
                // header-text colour, so other colours stay.
                if (style.HeaderText.isValid() && cf.foreground().color() == style.HeaderText)
                    cf.clearForeground();
                cf.setFontWeight(QFont::Normal);
                runs.push_back({f.fragment().position(), f.fragment().length(), cf});
            }
        }
    }
    // setCharFormat replaces the whole format of each run with the one gathered for it.
    for (const TRun &r : runs) {
        QTextCursor c(table->document());
        c.setPosition(r.start);
        c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        c.setCharFormat(r.format);
    }
}

} // namespace

void ApplyStyle(QTextTable *table, const TTableStyle &style)
{
    QTextCursor edit = table->firstCursorPosition();
    edit.beginEditBlock();
    // The old header text is undone first, using the name the previous ApplyStyle stored, before
    // the new borders, fill and name replace it.
    if (const TTableStyle *old = FindStyle(StyleOf(table)); old && old->HeaderRow)
        ClearHeaderText(table, *old);
    SetBorders(table, style.Borders);
    QTextTableFormat tf = table->format();
    tf.setHeaderRowCount(style.HeaderRow ? 1 : 0);
    tf.setProperty(RichProperty::TableStyle, style.Name);
    table->setFormat(tf);
    for (int r = 0; r < table->rows(); ++r) {
        const bool header = style.HeaderRow && r == 0;
        // With a header row, banding counts from row 1, so row 1 is unfilled and row 2 is filled.
        // Without a header row, row 1 is filled. A row that gets no fill is cleared.
        const int band = style.HeaderRow ? r - 1 : r;
        const QColor fill = header ? style.HeaderFill : (band % 2 == 1 ? style.BandFill : QColor());
        Shade(table, r, 0, 1, table->columns(), fill);
        if (!header)
            continue;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        if (style.HeaderText.isValid())
            bold.setForeground(style.HeaderText);
        // Selects from the first cell to the end of the last cell of row 0. Merging the format
        // keeps font and other character properties the text already has. The loop reaches here
        // only for row 0.
        QTextCursor row = table->cellAt(0, 0).firstCursorPosition();
        row.setPosition(table->cellAt(0, table->columns() - 1).lastPosition(), QTextCursor::KeepAnchor);
        row.mergeCharFormat(bold);
    }
    edit.endEditBlock();
}

QString StyleOf(const QTextTable *table) { return table->format().property(RichProperty::TableStyle).toString(); }

namespace {
// Counts tables along the deepest path; frames that are not tables add nothing. For example, a
// table in a cell of a table gives 2.
int NestingIn(const QTextFrame *frame)
{
    int deepest = 0;
    for (const QTextFrame *child : frame->childFrames())
        deepest = std::max(deepest, NestingIn(child));
    return deepest + (qobject_cast<const QTextTable *>(frame) ? 1 : 0);
}
} // namespace

int Nesting(const QTextDocument &doc) { return NestingIn(doc.rootFrame()); }

namespace {

// An upper bound of how deep the HTML import nests tables, read from the tags
// as it reads them: a tag's name and attribute values may be quoted, comments
// are skipped, "<table .../>" opens nothing, and "</table>" closes the nearest
// table open. What it may close otherwise, or nest differently, only makes the
// count higher; a name spelt with an entity counts as a table.
int TableTagNesting(QStringView html)
{
    // All the lambdas share and move the index i. skipPast may leave i at n + 1 when the character
    // is missing, and that ends every loop.
    const qsizetype n = html.size();
    qsizetype i = 0;
    // Any space ends a word, but a paragraph separator is not skipped as space.
    const auto space = [&] { return i < n && html[i].isSpace(); };
    const auto skipSpace = [&] {
        while (space() && html[i] != QChar::ParagraphSeparator)
            ++i;
    };
    const auto skipPast = [&](char16_t c) {
        while (i < n && html[i] != c)
            ++i;
        ++i;
    };
    // A name or a value: quoted, or up to the next delimiter.
    const auto word = [&] {
        const qsizetype from = i;
        if (i < n && (html[i] == u'"' || html[i] == u'\'')) {
            const QChar quote = html[i++];
            // Within single quotes a quote after a backslash goes on.
            while (i < n && !(html[i] == quote && (quote == u'"' || html[i - 1] != u'\\')))
                ++i;
            ++i;
            return html.mid(from + 1, std::max<qsizetype>(0, std::min(i, n) - from - 2));
        }
        while (i < n && html[i] != u'>' && html[i] != u'<' && html[i] != u'=' && !space()
               && !(html[i] == u'/' && i + 1 < n && html[i + 1] == u'>'))
            ++i;
        return html.mid(from, i - from);
    };
    // The name is trimmed, so a quoted " table " also counts.
    const auto isTable = [](QStringView name) { return name.trimmed().compare(u"table", Qt::CaseInsensitive) == 0; };

    int depth = 0, deepest = 0;
    while (i < n) {
        if (html[i++] != u'<')
            continue;
        skipSpace();
        // Comments and other "<!" declarations are skipped whole. An unterminated comment ends the
        // scan.
        if (i < n && html[i] == u'!') {
            ++i;
            if (html.mid(i, 2) == u"--") {
                const qsizetype end = html.indexOf(u"-->", i + 2);
                i = end < 0 ? n : end + 3;
            } else {
                skipPast(u'>');
            }
            continue;
        }
        // A closing tag lowers the depth only for a plain "table" name, and never below zero.
        if (i < n && html[i] == u'/') {
            ++i;
            const QStringView name = word();
            skipPast(u'>');
            if (depth > 0 && isTable(name) && !name.contains(u'&'))
                --depth;
            continue;
        }
        const QStringView name = word();
        const bool table = isTable(name) || name.contains(u'&');
        // Reading the attributes as words keeps a '>' inside a quoted value from ending the tag.
        // For example, <table title="a>b"> opens one table.
        if (space()) // attributes, each value perhaps quoted
            for (;;) {
                skipSpace();
                if (i >= n || html[i] == u'>' || html[i] == u'/' || word().isEmpty())
                    break;
                skipSpace();
                if (i < n && html[i] == u'=') {
                    ++i;
                    skipSpace();
                    word();
                }
            }
        // Any '/' left before the '>' marks the tag self-closing, so it opens nothing.
        bool closed = false;
        while (i < n && html[i] != u'>')
            closed = html[i++] == u'/' || closed;
        ++i;
        if (table && !closed)
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

} // namespace

bool HtmlNestsDeeperThan(const QString &text, int limit, bool markdown)
{
    // The import nests at most one table more than the tags open, the one it
    // makes of cells outside any table; a Markdown table is one more.
    const int tags = TableTagNesting(text) + (markdown ? 1 : 0);
    // One more level is allowed for the table the import may add. For example, with a limit of 3,
    // HTML nesting two tables gives 2 + 1 = 3, and the answer is false without importing anything.
    if (tags + 1 <= limit)
        return false;
    // Importing this deep is cheap, and counts exactly.
    constexpr int kImportedUpTo = 64;
    // Above this count the answer is true without importing. Below it, the real import is
    // measured, since the tag count is only an upper bound.
    if (tags > kImportedUpTo)
        return true;
    QTextDocument scratch;
    QTextCursor(&scratch).insertFragment(markdown ? QTextDocumentFragment::fromMarkdown(text)
                                                  : QTextDocumentFragment::fromHtml(text));
    return Nesting(scratch) > limit;
}

QString TooDeepText()
{
    // QString::arg fills both %1 markers with the same limit.
    return QStringLiteral("The document has tables nested more than %1 deep (a table in a cell of a table, and so on); "
                          "this program lays out tables nested at most %1 deep.")
        .arg(kMaxNesting);
}

} // namespace RichTables
