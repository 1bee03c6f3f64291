#pragma once
// Find, replace and paste on a document, as the editors and the report
// builders use them. Finding is plain text in the body, letter case ignored,
// no word boundaries; hits come in document order.
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <QTextTable>

#include <tuple>
#include <utility>

class QImage;
class QPainter;
class QRectF;
class QTextBlockFormat;
class QTextDocument;
class TRichDocument;

// A span of the body by character positions; null when there is no hit.
struct TDocRange {
    int Start = -1;
    int End = -1;
    bool IsNull() const { return Start < 0; }
};

namespace RichText {

// Documents lay out in the units of a 96-dpi device, the editors' pixels;
// page sizes and margins are kept in points.
inline constexpr double kLayoutDpi = 96.0;
inline constexpr double PointsToUnits(double points) { return points * kLayoutDpi / 72.0; }
// Lays the document out for a 96-dpi device whatever the screen is.
void UseLayoutDevice(QTextDocument *doc);

QList<TDocRange> FindAll(const QTextDocument *doc, const QString &text);

// Replaces a span, keeping the character format of its first character.
// Returns the span of the new text.
TDocRange Replace(QTextDocument *doc, const TDocRange &range, const QString &text);

// Every hit, from the last to the first; an empty replacement deletes. Returns the count.
int ReplaceAll(QTextDocument *doc, const QString &find, const QString &replacement);

// The first hit; a null range (and nothing changed) when there is none.
TDocRange ReplaceFirst(QTextDocument *doc, const QString &find, const QString &replacement);

// Deletes every hit with the separator beside it: the ", " that joins it to a
// neighbour (the one before it, else the one after), else one blank (likewise),
// so that a field filled with nothing leaves no gap or stray comma in its
// sentence. Returns the count.
int RemoveAll(QTextDocument *doc, const QString &find);

// The lines of a document's tables that hold nothing but fields ("<<...>>"):
// columns below their heading row, and rows, whole or after the first cell
// that names them.
struct TFieldLines {
    QList<std::pair<QPointer<QTextTable>, int>> Columns;
    QList<std::tuple<QPointer<QTextTable>, int, int>> Rows; // table, row, the first cell that counts
};
TFieldLines FieldOnlyLines(QTextDocument *doc);
// Removes those of the lines that filling their fields left blank.
void RemoveBlankLines(const TFieldLines &lines);

// Fills fields in order, every hit of each, in one edit: a field filled with
// nothing goes as RemoveAll takes it; a paragraph outside the tables whose
// every field fills with nothing goes whole, the words that lead into them
// with it; a table line goes as RemoveBlankLines takes it.
void FillFields(QTextDocument *doc, const QList<std::pair<QString, QString>> &fields);

// Inserts a whole piece at a position. With matchDestination the inserted text
// takes the character format found at the position, except that paragraphs of a
// named style (a heading) keep that style. Pictures travel with the piece under
// names of their own, and the piece's styles join the destination's.
// Returns the span of the inserted content.
TDocRange InsertPiece(TRichDocument &dest, int position, const TRichDocument &piece, bool matchDestination);

// A picture at a position, sized in layout units (an empty size takes three
// quarters of the picture's pixels).
void InsertImage(TRichDocument &dest, int position, const QImage &image, const QSizeF &size = {});

// A tab stop's leader: the character that fills the room before the text it
// aligns (held in QTextOption::Tab::delimiter, which only a delimiter tab uses).
inline constexpr QChar kTabLeaderDot = u'.';
QChar TabLeader(const QTextOption::Tab &tab);
// Where a paragraph's tab positions count from, in layout units from the
// text's left edge: Qt counts them from the start of the paragraph's first
// line, a .docx from the page's margin.
double TabOrigin(const QTextBlockFormat &f, double indentWidth);
// Draws the leaders of the tab stops laid out in `doc` that meet `visible`
// (document coordinates): Qt leaves them blank.
void DrawTabLeaders(QPainter &painter, const QTextDocument &doc, const QRectF &visible);

// A table of contents of the headings (levels 1 to 3) with their page numbers,
// at a position. An update rebuilds an existing one where it stands (or inserts
// one at the position when there is none). Returns the number of entries.
int InsertTableOfContents(TRichDocument &doc, int position);
int UpdateTableOfContents(TRichDocument &doc, int position);
// The contents' page numbers as the pages now fall, their right tab at the
// right edge of the text of their page; the entries keep their text. False
// when nothing had to change.
bool RenumberTableOfContents(TRichDocument &doc);

// The page (from 1) each block starts on, on the pages the PDF has.
QList<int> BlockPages(const TRichDocument &doc);

struct TWordCount {
    int Pages = 0, Words = 0, Characters = 0, CharactersWithSpaces = 0, Paragraphs = 0;
};
// The body's words (runs of characters between blanks), characters without
// and with blanks, paragraphs that hold text, and the pages of its PDF.
TWordCount CountWords(const TRichDocument &doc);

} // namespace RichText
