/*
 * Writes one sheet from the layout tables declared in AuditLayouts.h. Write sets column widths,
 * row heights, row formats and merges, then writes cells in a fixed order: blocks, rows, the
 * column table, then the rows after. Each cell text goes through expand (placeholders filled for
 * one row), then parse (split into value, catalogue entry and border letters), then put (format
 * through TAuditFormats::Apply, then value). Later writes to a cell start from the format already
 * there, so the order decides what carries over. Any malformed text throws EWorkbookError through
 * badLayout.
 */
#include "AuditLayouts.h"

#include "AuditWorkbook.h"

#include <QByteArray>

namespace audit::layout {

namespace {

// Never returns; the message names the kind of item and quotes the offending text.
[[noreturn]] void badLayout(const QString &what, const QString &text)
{
    throw EWorkbookError(QStringLiteral("The workbook layout has a bad %1: \"%2\".").arg(what, text));
}

// Reuses the cell parser by adding row 1, so "R" is parsed as "R1" and only its column is kept;
// letters that do not parse throw.
int columnOf(QStringView letters)
{
    int row = 0, col = 0;
    if (!ParseCellRef(letters.toString() + QLatin1Char('1'), row, col))
        badLayout(QStringLiteral("column"), letters.toString());
    return col;
}

// The sample share of salary saved in Client Data's yearly row.
double sampleSavingRate(int row)
{
    // Worked values: rows up to 54 give 0.095, row 55 gives 0.1, row 57 gives 0.11, row 58 gives
    // 0.115, and any later row gives 0.12.
    if (row <= 54)
        return 0.095;
    if (row <= 58)
        return 0.1 + (row - 55) * 0.005;
    return 0.12;
}

// {r}, {r+N}, {r-N} and {rate} replaced for `row`.
QString expand(const QString &text, int row)
{
    // Text without any brace is returned as it is; the column table also uses the brace test to
    // decide whether a cell needs per-row expansion.
    if (!text.contains(QLatin1Char('{')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        // The closing brace is searched from the opening one, so braces cannot nest; an unclosed
        // brace throws.
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            badLayout(QStringLiteral("placeholder"), text);
        out += QStringView(text).mid(i, open - i);
        const QStringView key = QStringView(text).mid(open + 1, close - open - 1);
        if (key == QLatin1String("rate")) {
            // The rate goes in through QString::number's default formatting, so row 56 writes
            // 0.105.
            out += QString::number(sampleSavingRate(row));
        } else if (key.startsWith(QLatin1Char('r'))) {
            bool ok = true;
            // A bare {r} has offset 0; {r+5} parses "+5", so row 20 gives 25, and {r-110} at row
            // 120 gives 10. Any other key starting with r that is not a number throws.
            const int offset = key.size() == 1 ? 0 : key.mid(1).toInt(&ok);
            if (!ok)
                badLayout(QStringLiteral("placeholder"), text);
            out += QString::number(row + offset);
        } else {
            badLayout(QStringLiteral("placeholder"), text);
        }
        i = close + 1;
    }
    return out;
}

// True only for a non-empty run of l, r, t, b in either case, so a last word made only of these
// letters is always taken as borders.
bool isBorders(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!QStringView(u"lrtbLRTB").contains(c))
            return false;
    return true;
}

// The thin edges of `outline` that the cell lies on.
QString outlineEdges(int row, int col, int r1, int c1, int r2, int c2)
{
    // The checks compare the row and column against the outline's edges one by one, so a corner
    // cell gets two letters (top-left gives "lt") and a one-column outline gives both l and r.
    QString e;
    if (col == c1)
        e += QLatin1Char('l');
    if (col == c2)
        e += QLatin1Char('r');
    if (row == r1)
        e += QLatin1Char('t');
    if (row == r2)
        e += QLatin1Char('b');
    return e;
}

void range(const QString &text, int &r1, int &c1, int &r2, int &c2)
{
    if (!ParseRangeRef(text, r1, c1, r2, c2))
        badLayout(QStringLiteral("range"), text);
}

// When lastRow is 0 or below row, std::max makes the loop write the single row. Up to 12 cells run
// rightwards from firstCol, and null entries leave their cells as they are.
void writeRows(TXlsxWorkbook &wb, TAuditFormats &fm, const TRowCells *rows, int n)
{
    for (int k = 0; k < n; ++k) {
        const TRowCells &rc = rows[k];
        const int first = columnOf(QString::fromLatin1(rc.firstCol));
        for (int row = rc.row; row <= std::max(rc.row, rc.lastRow); ++row)
            for (int i = 0; i < 12; ++i)
                if (rc.cells[i])
                    WriteCell(wb, fm, row, first + i, QString::fromUtf8(rc.cells[i]));
    }
}


// A cell's text taken apart.
struct TParsedCell {
    int entry = 0;
    QByteArray borders;
    enum Kind { None, Text, Formula, Bool, Number } kind = None;
    QString text;
    double number = 0;
};

// Works from the right so that quoted text may hold spaces. "\"Client Age\" F3" gives entry 3 and
// Text; "0 F8 lr" gives borders "lr", entry 8 and the number 0; a lone "F5" gives entry 5 with no
// value.
TParsedCell parse(const QString &s)
{
    TParsedCell c;
    // From the end: border letters (optional), then the catalogue entry, then the value.
    qsizetype end = s.size();
    qsizetype space = s.lastIndexOf(QLatin1Char(' '));
    if (isBorders(QStringView(s).mid(space + 1))) {
        c.borders = QStringView(s).mid(space + 1).toLatin1();
        end = space;
        // After borders are removed, the search restarts left of them; for "F3 t" no space is
        // left, so space becomes -1 and the whole remainder is the entry.
        space = end > 0 ? s.lastIndexOf(QLatin1Char(' '), end - 1) : -1;
    }
    const QStringView entryText = QStringView(s).mid(space + 1, end - space - 1);
    bool ok = entryText.startsWith(QLatin1Char('F'));
    c.entry = ok ? entryText.mid(1).toInt(&ok) : 0;
    // The entry must be F followed by 1 to 40; anything else throws before the value is looked at.
    if (!ok || c.entry < 1 || c.entry > 40)
        badLayout(QStringLiteral("cell"), s);

    const QStringView value = space < 0 ? QStringView() : QStringView(s).left(space);
    if (value.isEmpty())
        return c;
    // Only the outer quotes are removed; inner quotes stay in the text verbatim.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
        c.kind = TParsedCell::Text;
        c.text = value.mid(1, value.size() - 2).toString();
    } else if (value.startsWith(QLatin1Char('='))) {
        c.kind = TParsedCell::Formula;
        c.text = value.toString();
    } else if (value == QLatin1String("TRUE") || value == QLatin1String("FALSE")) {
        c.kind = TParsedCell::Bool;
        // TRUE and FALSE are kept as 1 and 0 in number, and put turns them back into a bool.
        c.number = value == QLatin1String("TRUE");
    } else {
        c.kind = TParsedCell::Number;
        c.number = value.toDouble(&ok);
        if (!ok)
            badLayout(QStringLiteral("value"), s);
    }
    return c;
}

void put(TXlsxWorkbook &wb, TAuditFormats &formats, int row, int col, const TParsedCell &c)
{
    // The format is applied before the value, and it is applied even when the cell has no value.
    formats.Apply(row, col, c.entry, c.borders.constData());
    switch (c.kind) {
    case TParsedCell::None: break;
    case TParsedCell::Text: wb.SetText(row, col, c.text); break;
    case TParsedCell::Formula: wb.SetFormula(row, col, c.text); break;
    case TParsedCell::Bool: wb.SetBool(row, col, c.number != 0); break;
    case TParsedCell::Number: wb.SetNumber(row, col, c.number); break;
    }
}

} // namespace

void WriteCell(TXlsxWorkbook &wb, TAuditFormats &formats, int row, int col, const QString &cell)
{
    put(wb, formats, row, col, parse(expand(cell, row)));
}

void Write(TXlsxWorkbook &wb, TAuditFormats &fm, const TLayout &l)
{
    for (int k = 0; k < l.widthCount; ++k) {
        const QString cols = QString::fromLatin1(l.widths[k].cols);
        const qsizetype colon = cols.indexOf(QLatin1Char(':'));
        // "A" gives the same first and last column; "R:S" gives two.
        const int c1 = columnOf(QStringView(cols).left(colon < 0 ? cols.size() : colon));
        const int c2 = colon < 0 ? c1 : columnOf(QStringView(cols).mid(colon + 1));
        wb.SetColWidth(c1, c2, Width256(l.widths[k].width));
    }
    for (int k = 0; k < l.heightCount; ++k)
        for (int r = l.heights[k].row1; r <= l.heights[k].row2; ++r)
            wb.SetRowHeight(r, Twips(l.heights[k].height));
    for (int k = 0; k < l.rowFormatCount; ++k) {
        const TRowFormat &rf = l.rowFormats[k];
        // A row with no format of its own (a negative index) starts from format 0.
        const int current = wb.RowFormat(rf.row);
        TXFormat f = wb.FormatAt(current < 0 ? 0 : current);
        if (rf.entry)
            f = fm.Entry(f, rf.entry, "", false);
        else
            f.SetWrap(true);
        wb.SetRowFormat(rf.row, wb.AddFormat(f));
    }
    for (int k = 0; k < l.mergeCount; ++k) {
        const TMerge &m = l.merges[k];
        const QString text = QString::fromLatin1(m.range);
        // With row1 and row2 both 0 the loop runs once; a range holding {r} would then expand with
        // row 0, so {r} ranges need real rows, and "B{r}:C{r}" over rows 10..12 merges three
        // ranges.
        for (int row = m.row1; row <= std::max(m.row1, m.row2); ++row) {
            int r1, c1, r2, c2;
            range(expand(text, row), r1, c1, r2, c2);
            wb.Merge(r1, c1, r2, c2);
        }
    }
    for (int k = 0; k < l.blockCount; ++k) {
        const TBlock &b = l.blocks[k];
        int r1, c1, r2, c2, o1, p1, o2, p2;
        // Block ranges and outlines are parsed without placeholder expansion.
        range(QString::fromLatin1(b.range), r1, c1, r2, c2);
        range(QString::fromLatin1(b.outline), o1, p1, o2, p2);
        const QString cell = QString::fromLatin1(b.cell);
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                const QString edges = outlineEdges(r, c, o1, p1, o2, p2);
                // The edges are appended as a new last word, so a block's own cell text must not
                // end in border letters: its letters would then be read as the entry, which
                // throws.
                WriteCell(wb, fm, r, c, edges.isEmpty() ? cell : cell + QLatin1Char(' ') + edges);
            }
    }
    writeRows(wb, fm, l.rows, l.rowCount);
    if (const TColTable *t = l.table) {
        // Row by row, each row's columns in the order of the lines; a cell without
        // placeholders is taken apart once for all its rows.
        for (int slot = 0; slot < t->slotCount; ++slot) {
            struct TLineCell {
                int col;
                QString text;
                bool perRow;
                TParsedCell parsed;
            };
            QList<TLineCell> cells;
            for (int k = 0; k < t->count; ++k)
                if (const char *c = t->lines[k].cells[slot]) {
                    const QString text = QString::fromUtf8(c);
                    const bool perRow = text.contains(QLatin1Char('{'));
                    // The column is resolved once per line, and a cell without placeholders is
                    // parsed here before any row is written.
                    cells.append({columnOf(QString::fromLatin1(t->lines[k].col)), text, perRow,
                                  perRow ? TParsedCell() : parse(text)});
                }
            for (int row = t->row1[slot]; row <= t->row2[slot]; ++row)
                for (const TLineCell &c : cells)
                    put(wb, fm, row, c.col, c.perRow ? parse(expand(c.text, row)) : c.parsed);
        }
    }
    // These rows come last, so they apply over anything the blocks, rows or table wrote to the
    // same cells.
    writeRows(wb, fm, l.after, l.afterCount);
}

} // namespace audit::layout
