#pragma once
// Table design: borders, cell shading and table styles. A designed table
// collapses its borders, so each cell edge is drawn once at the width the
// design gives it. Widths are in points. No widgets.
#include <QColor>
#include <QList>
#include <QString>

class QTextDocument;
class QTextTable;

namespace RichTables {

struct TBorders {
    double OuterPt = 0.5; // round the table
    double InnerPt = 0.5; // between cells
    QColor Colour = Qt::black;
    bool operator==(const TBorders &) const = default;
};
TBorders BordersOf(const QTextTable *table);
void SetBorders(QTextTable *table, const TBorders &borders);

enum class TBorderSet { All, Outside, Inside, None };
void ApplyBorderSet(QTextTable *table, TBorderSet set, double widthPt, const QColor &colour);

// The background of a block of cells; an invalid colour takes it away.
void Shade(QTextTable *table, int firstRow, int firstColumn, int rows, int columns, const QColor &colour);
QColor ShadingOf(const QTextTable *table, int row, int column);

struct TTableStyle {
    QString Name;
    TBorders Borders;
    bool HeaderRow = false;    // the first row is a heading, repeated on every page
    QColor HeaderFill;         // invalid: none
    QColor HeaderText;         // invalid: the text's own colour
    QColor BandFill;           // every second row below the header; invalid: none
};
// "Table Grid", "Plain Table", "Light Grid", "Header Row" and "Banded Rows".
const QList<TTableStyle> &Styles();
// Borders, shading and the header row's text; the table remembers the style's name.
void ApplyStyle(QTextTable *table, const TTableStyle &style);
QString StyleOf(const QTextTable *table);

// Tables go at most this deep inside cells of tables. Laying a table out lays
// each cell out twice, once to learn its column's widths and once at the width
// it gets, so each level doubles the work: 8 levels cost 256 times their text,
// 20 a million times. Reports use two or three.
inline constexpr int kMaxNesting = 8;
// How deep the document's tables go: 0 without tables, 1 for a table, 2 for a table in a cell of one.
int Nesting(const QTextDocument &doc);
// Why a document with tables nested deeper is refused.
QString TooDeepText();
// Whether tables in HTML, or in Markdown with the HTML it passes on, nest
// deeper than `limit` once imported. The import costs the square of the
// nesting: the tags are counted first, and a few dozen levels of them are
// refused unimported.
bool HtmlNestsDeeperThan(const QString &text, int limit, bool markdown = false);

} // namespace RichTables
