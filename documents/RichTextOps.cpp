/*
 * Edits rich-text documents: find and replace, filling merge fields and dropping the paragraphs,
 * table rows and table columns they leave empty, inserting another document's content or a
 * picture, counting words and pages, and building and renumbering a table of contents. Edits go
 * through QTextCursor on the body, and the larger ones sit inside one edit block so they undo as a
 * single step. Where several ranges are edited, the work runs from the last to the first, so the
 * offsets still to use stay valid. Page numbers come from TPdfPagination, so contents entries and
 * page counts follow the PDF's pagination. UseLayoutDevice gives a document a fixed-resolution
 * layout device and a lighter picture handler.
 */
#include "RichTextOps.h"

#include "MergeFields.h"
#include "PageLayout.h"
#include "PdfExport.h"
#include "RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTextObjectInterface>
#include <QTextOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>

#include <cmath>
#include <memory>

namespace RichText {

QList<TDocRange> FindAll(const QTextDocument *doc, const QString &text)
{
    // Collects non-overlapping hits with QTextDocument::find's default flags, so the match ignores
    // case.
    QList<TDocRange> hits;
    // An empty search text gives no hits instead of searching.
    if (text.isEmpty())
        return hits;
    QTextCursor c = doc->find(text, 0);
    while (!c.isNull()) {
        hits.append({c.selectionStart(), c.selectionEnd()});
        // Each search resumes at the end of the previous hit, so "aa" in "aaa" gives one hit, at
        // 0..2.
        c = doc->find(text, c.selectionEnd());
    }
    return hits;
}

TDocRange Replace(QTextDocument *doc, const TDocRange &range, const QString &text)
{
    // A cursor's char format is that of the character before it, so Start + 1 reads the hit's
    // first character. For a hit at 10..15 the cursor sits at 11 and reads character 10.
    QTextCursor first(doc);
    first.setPosition(range.Start + 1);
    const QTextCharFormat format = first.charFormat(); // the hit's first character
    QTextCursor c(doc);
    c.setPosition(range.Start);
    c.setPosition(range.End, QTextCursor::KeepAnchor);
    // An empty replacement only deletes. The returned range is then empty, at Start.
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text, format);
    // The new text's range: for a hit at 10..15 replaced by "abc", this gives 10..13.
    return {range.Start, range.Start + int(text.size())};
}

int ReplaceAll(QTextDocument *doc, const QString &find, const QString &replacement)
{
    const QList<TDocRange> hits = FindAll(doc, find);
    if (hits.isEmpty())
        return 0;
    QTextCursor edit(doc);
    edit.beginEditBlock(); // one undo step for the whole replacement
    // Backwards, because a replacement of another length shifts only what follows it. With hits at
    // 5 and 20, replacing 3 characters by 6 at 5 first would move the second hit to 23.
    for (qsizetype i = hits.size() - 1; i >= 0; --i)
        Replace(doc, hits[i], replacement);
    edit.endEditBlock();
    return int(hits.size());
}

TDocRange ReplaceFirst(QTextDocument *doc, const QString &find, const QString &replacement)
{
    // A default range when the search text is empty or nothing matches.
    if (find.isEmpty())
        return {};
    const QTextCursor c = doc->find(find, 0);
    if (c.isNull())
        return {};
    return Replace(doc, {c.selectionStart(), c.selectionEnd()}, replacement);
}

int RemoveAll(QTextDocument *doc, const QString &find)
{
    const QList<TDocRange> hits = FindAll(doc, find);
    if (hits.isEmpty())
        return 0;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (qsizetype i = hits.size() - 1; i >= 0; --i) {
        TDocRange r = hits[i];
        // The hit's offsets are turned into offsets inside its paragraph's text, for the look at
        // its neighbours.
        const QTextBlock block = doc->findBlock(r.Start);
        const QString text = block.text();
        const int start = r.Start - block.position(), end = r.End - block.position();
        // The ", " that joins it to a neighbour goes with it, else one blank.
        const QLatin1String joint(", ");
        // The order of the checks: ", " before the hit, then ", " after it, then one space before,
        // then one space after. In "Ann, <<X>>, Bob", removing <<X>> takes the ", " before it and
        // leaves "Ann, Bob". In "A <<X>> B" it takes the space before and leaves "A B".
        if (start >= 2 && QStringView(text).mid(start - 2, 2) == joint)
            r.Start -= 2;
        else if (end + 2 <= text.size() && QStringView(text).mid(end, 2) == joint)
            r.End += 2;
        else if (start > 0 && text.at(start - 1) == QLatin1Char(' '))
            --r.Start;
        else if (end < text.size() && text.at(end) == QLatin1Char(' '))
            ++r.End;
        QTextCursor c(doc);
        c.setPosition(r.Start);
        c.setPosition(r.End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    edit.endEditBlock();
    return int(hits.size());
}

namespace {

QString cellText(const QTextTableCell &cell)
{
    // selectedText turns paragraph breaks inside the cell into U+2029, which trimmed() treats as
    // white space.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// 1: nothing but fields; 0: blank; -1: anything else.
int fieldsOnly(const QString &text)
{
    // A field is "<<", then no angle brackets, then ">>". "<<Name>> <<Town>>" gives 1, "Dear
    // <<Name>>" gives -1, and a blank cell gives 0.
    static const QRegularExpression field(QStringLiteral("<<[^<>]*>>"));
    if (text.trimmed().isEmpty())
        return 0;
    return QString(text).remove(field).trimmed().isEmpty() ? 1 : -1;
}

bool blank(const QTextTable *t, int row, int column) { return cellText(t->cellAt(row, column)).trimmed().isEmpty(); }

void collectTables(QTextFrame *frame, QList<QTextTable *> &tables)
{
    // Depth first, so a table comes before the tables nested in its cells.
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *t = qobject_cast<QTextTable *>(child))
            tables << t;
        collectTables(child, tables);
    }
}

} // namespace

// Run before any field is filled, because once filled, field cells can no longer be told apart
// from other text. The rows and columns recorded here are later emptied by RemoveBlankLines if
// filling left them blank.
TFieldLines FieldOnlyLines(QTextDocument *doc)
{
    TFieldLines lines;
    QList<QTextTable *> tables;
    collectTables(doc->rootFrame(), tables);
    for (QTextTable *t : std::as_const(tables)) {
        // Whether the cells from `first` on along a line hold fields and nothing else.
        const auto onlyFields = [](int count, int first, const auto &cellAt) {
            // Blank cells are allowed, but the line needs at least one field cell and no cell with
            // other text.
            int fields = 0, other = 0;
            for (int i = first; i < count; ++i) {
                const int k = fieldsOnly(cellText(cellAt(i)));
                fields += k > 0, other += k < 0;
            }
            return fields > 0 && other == 0;
        };
        // A row may name what it holds in its first cell, as a column does in its first row.
        for (int r = 0; r < t->rows(); ++r) {
            const auto cell = [&](int c) { return t->cellAt(r, c); };
            // The whole row is tried first, then the row without its first cell. "Name | <<Name>>"
            // fails from 0, because "Name" counts as other text, and is recorded from 1 as {t, r,
            // 1}.
            if (onlyFields(t->columns(), 0, cell))
                lines.Rows.append({t, r, 0});
            else if (t->columns() > 1 && onlyFields(t->columns(), 1, cell))
                lines.Rows.append({t, r, 1});
        }
        // Columns always skip their first row, which is taken as the column's heading.
        for (int c = 0; c < t->columns(); ++c)
            if (onlyFields(t->rows(), 1, [&](int r) { return t->cellAt(r, c); }))
                lines.Columns.append({t, c});
    }
    return lines;
}

void RemoveBlankLines(const TFieldLines &lines)
{
    // From the last to the first, so that the indexes still to remove hold.
    for (qsizetype i = lines.Rows.size() - 1; i >= 0; --i) {
        const auto &[table, r, from] = lines.Rows[i];
        QTextTable *t = table;
        // A null table, a row index past the end, or a one-row table is skipped, so a table's last
        // row is never removed.
        if (!t || r >= t->rows() || t->rows() < 2)
            continue;
        bool empty = true;
        // Only cells from the recorded start are checked, so a label in the first cell does not
        // keep the row.
        for (int c = from; c < t->columns() && empty; ++c)
            empty = blank(t, r, c);
        if (empty)
            t->removeRows(r, 1);
    }
    for (qsizetype i = lines.Columns.size() - 1; i >= 0; --i) {
        QTextTable *t = lines.Columns[i].first;
        const int c = lines.Columns[i].second;
        // Rows are removed before columns, so each column is checked against the rows that are
        // left. A table's last column is never removed.
        if (!t || c >= t->columns() || t->columns() < 2)
            continue;
        bool empty = true;
        for (int r = 1; r < t->rows() && empty; ++r)
            empty = blank(t, r, c);
        if (empty)
            t->removeColumns(c, 1);
    }
}

namespace {

bool sameFrame(const QTextBlock &a, const QTextBlock &b)
{
    // Frames are compared through a cursor at each block's start, so a table cell and the text
    // around the table count as different frames.
    return a.isValid() && b.isValid() && QTextCursor(a).currentFrame() == QTextCursor(b).currentFrame();
}

// A paragraph and the break beside it; its text alone where it stands by itself in its frame.
void removeParagraph(QTextDocument *doc, const QTextBlock &b)
{
    QTextCursor c(doc);
    // With a following paragraph in the same frame, the selection runs from this block's start to
    // the next block's start. That takes the text and the break after it.
    if (const QTextBlock next = b.next(); sameFrame(b, next)) {
        c.setPosition(b.position());
        c.setPosition(next.position(), QTextCursor::KeepAnchor);
    } else if (const QTextBlock prev = b.previous(); sameFrame(prev, b)) {
        // The last paragraph of its frame takes the break before it instead: from the end of the
        // previous block to the end of its own text.
        c.setPosition(b.position() - 1);
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    } else {
        // The only paragraph in its frame loses just its text, leaving an empty paragraph in that
        // frame.
        c.setPosition(b.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
}

} // namespace

void FillFields(QTextDocument *doc, const QList<std::pair<QString, QString>> &fields)
{
    static const QRegularExpression field(QStringLiteral("<<[^<>]*>>"));
    // Keys are case folded, to match the case-insensitive search that RemoveAll uses.
    QSet<QString> emptied;
    for (const auto &[placeholder, text] : fields)
        if (text.isEmpty())
            emptied.insert(placeholder.toCaseFolded());
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // Recorded before anything is filled; see FieldOnlyLines.
    const TFieldLines lines = FieldOnlyLines(doc);
    QList<int> gone; // by number: removing a paragraph leaves those before it as they were
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // Paragraphs inside tables are left here; blank table rows and columns go through
        // RemoveBlankLines instead.
        if (QTextCursor(b).currentTable())
            continue;
        int fieldsIn = 0, kept = 0;
        // fieldsIn counts every field in the paragraph, and kept counts those not emptied. A field
        // missing from the list counts as kept. The match is against the whole "<<...>>" text.
        for (auto it = field.globalMatch(b.text()); it.hasNext(); ++fieldsIn)
            kept += !emptied.contains(it.next().captured().toCaseFolded());
        // A paragraph whose fields are all emptied goes whole, with any other text in it: "Phone:
        // <<Phone>>" with an empty Phone is dropped.
        if (fieldsIn > 0 && kept == 0)
            gone.append(b.blockNumber());
    }
    for (qsizetype i = gone.size() - 1; i >= 0; --i)
        removeParagraph(doc, doc->findBlockByNumber(gone[i]));
    // Only then are the remaining fields replaced, and empty values removed with the separator
    // next to them.
    for (const auto &[placeholder, text] : fields)
        if (text.isEmpty())
            RemoveAll(doc, placeholder);
        else
            ReplaceAll(doc, placeholder, text);
    // Last, the recorded table lines that filling left blank are removed. All of this is one undo
    // step.
    RemoveBlankLines(lines);
    edit.endEditBlock();
}

namespace {

// One fragment's range in the copy and the format it gets. The formats are set after the walk,
// because setting a char format rewrites the fragments being iterated.
struct FragmentEdit {
    int start, length;
    QTextCharFormat format;
};

bool IsNamedStyle(const TRichDocument &doc, const QTextBlockFormat &f)
{
    const QString id = f.property(RichProperty::StyleId).toString();
    // True when the paragraph has a style id other than the document's default.
    return !id.isEmpty() && id != doc.DefaultStyleId;
}

} // namespace

TDocRange InsertPiece(TRichDocument &dest, int position, const TRichDocument &piece, bool matchDestination)
{
    QTextDocument *target = dest.Body();
    QTextCursor at(target);
    // Clamped to the last cursor position, which is characterCount() - 1.
    at.setPosition(std::clamp(position, 0, target->characterCount() - 1));
    // The format of the character before the insertion point. With matchDestination, text takes
    // this format.
    const QTextCharFormat destFormat = at.charFormat();

    // Work on a copy so the piece stays as it is.
    std::unique_ptr<QTextDocument> copy(piece.Body()->clone());
    std::vector<FragmentEdit> edits;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
        const bool named = IsNamedStyle(piece, b.blockFormat());
        const TParagraphStyle *style = piece.FindStyle(b.blockFormat().property(RichProperty::StyleId).toString());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextCharFormat f = frag.charFormat();
            // Pictures are registered again in the destination under a name from AddImage. A
            // picture whose resource cannot be found keeps its old name.
            if (f.isImageFormat()) {
                // A name of its own, so it cannot collide with a picture already there.
                QTextImageFormat img = f.toImageFormat();
                const QVariant data = piece.Body()->resource(QTextDocument::ImageResource, QUrl(img.name()));
                if (data.isValid()) {
                    const QString name = dest.AddImage(data.value<QImage>(), QStringLiteral("piece"));
                    img.setName(name);
                }
                edits.push_back({frag.position(), frag.length(), img});
            } else if (matchDestination) {
                QTextCharFormat m = destFormat;
                if (named && style)
                    m.merge(style->Char);
                edits.push_back({frag.position(), frag.length(), m});
            }
        }
    }
    for (const FragmentEdit &e : edits) {
        QTextCursor c(copy.get());
        c.setPosition(e.start);
        c.setPosition(e.start + e.length, QTextCursor::KeepAnchor);
        c.setCharFormat(e.format);
    }
    // Only styles whose Id the destination lacks are copied. Where the Id exists, the
    // destination's definition stays.
    for (const TParagraphStyle &s : piece.Styles)
        if (!dest.FindStyle(s.Id))
            dest.Styles.append(s);

    const QTextBlockFormat firstBlock = copy->begin().blockFormat();
    const bool startsNamed = IsNamedStyle(piece, firstBlock);
    // Measured before the insertion, so the growth of characterCount gives the inserted range.
    const int before = target->characterCount();
    const int start = at.position();
    at.beginEditBlock();
    at.insertFragment(QTextDocumentFragment(copy.get()));
    if (startsNamed) {
        // The fragment's first paragraph merges into the one it lands in: keep
        // its style, and the page break the paragraph it lands in asks for.
        QTextCursor head(target);
        head.setPosition(start);
        QTextBlockFormat f = firstBlock;
        // The page-break flags are combined, so a landing paragraph that breaks before keeps that
        // break under the piece's first style.
        f.setPageBreakPolicy(f.pageBreakPolicy() | head.blockFormat().pageBreakPolicy());
        head.setBlockFormat(f);
    }
    at.endEditBlock();
    return {start, start + (target->characterCount() - before)};
}

void InsertImage(TRichDocument &dest, int position, const QImage &image, const QSizeF &size)
{
    QTextCursor c(dest.Body());
    // Clamped like InsertPiece's position.
    c.setPosition(std::clamp(position, 0, dest.Body()->characterCount() - 1));
    QTextImageFormat f;
    f.setName(dest.AddImage(image));
    // Without a size, the picture is three quarters of its pixel size: 800 × 600 pixels gives 600
    // × 450.
    const QSizeF s = size.isEmpty() ? QSizeF(image.width() * 0.75, image.height() * 0.75) : size;
    f.setWidth(s.width());
    f.setHeight(s.height());
    c.insertImage(f);
}

namespace {

// Pictures on the 96-dpi layout device, at the size the document gives them.
// Qt's own handler turns the picture into a pixmap on every layout and every
// drawing, only to read its size or hand it to the PDF writer, which turns it
// back into an image.
class TLayoutImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
        // With both dimensions set, they are used as they stand, rounded.
        if (hasWidth && hasHeight)
            return QSizeF(qRound(f.width()), qRound(f.height()));
        // Otherwise the stored picture's natural size is used, divided by its device pixel ratio.
        // Only QImage and QPixmap resources give one.
        const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        QSizeF natural;
        if (data.typeId() == QMetaType::QImage) {
            const QImage image = data.value<QImage>();
            natural = QSizeF(image.size()) / image.devicePixelRatio();
        } else if (data.typeId() == QMetaType::QPixmap) {
            const QPixmap pixmap = data.value<QPixmap>();
            natural = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        }
        // Without a readable picture, the set dimension is used and the other is 0.
        if (natural.isEmpty())
            return QSizeF(hasWidth ? qRound(f.width()) : 0, hasHeight ? qRound(f.height()) : 0);
        // With one dimension set, the other keeps the picture's aspect ratio: width 200 on a 400 ×
        // 300 picture gives 200 × 150.
        if (hasWidth)
            return QSizeF(qRound(f.width()), qRound(f.width() * natural.height() / natural.width()));
        if (hasHeight)
            return QSizeF(qRound(f.height() * natural.width() / natural.height()), qRound(f.height()));
        return QSizeF(natural.toSize());
    }

    // The whole picture is scaled into the layout's rectangle. Resources of any other type draw
    // nothing.
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int, const QTextFormat &format) override
    {
        const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
        if (data.typeId() == QMetaType::QImage) {
            const QImage image = data.value<QImage>();
            painter->drawImage(rect, image, QRectF(image.rect()));
        } else if (data.typeId() == QMetaType::QPixmap) {
            const QPixmap pixmap = data.value<QPixmap>();
            painter->drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
        }
    }
};

} // namespace

void UseLayoutDevice(QTextDocument *doc)
{
    // Created once and shared by every document that calls this. Neither the handler nor the
    // device is deleted.
    static auto *images = new TLayoutImageHandler;
    doc->documentLayout()->registerHandler(QTextFormat::ImageObject, images);
    static QImage *device = [] {
        auto *image = new QImage(1, 1, QImage::Format_RGB32);
        // A dots-per-inch value is turned into dots per metre by dividing by 0.0254, the metres in
        // an inch.
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    doc->documentLayout()->setPaintDevice(device);
    MergeFields::UseFieldObjects(doc);
}

QList<int> BlockPages(const TRichDocument &doc)
{
    // As the PDF will have them: the header and footer, and each section on its own page.
    auto &parts = const_cast<TRichDocument &>(doc);
    const TPdfPagination pages(*doc.Body(), doc.HasHeader() ? parts.Header() : nullptr, PdfPageSetupOf(doc.FirstPage()),
                               doc.HasFooter() ? parts.Footer() : nullptr);
    QList<int> out;
    // The list is indexed by block number: out[n] is the page of block n.
    for (QTextBlock b = doc.Body()->begin(); b.isValid(); b = b.next())
        out.append(pages.PageOfBlock(b.blockNumber()));
    return out;
}

TWordCount CountWords(const TRichDocument &doc)
{
    TWordCount n;
    const QTextDocument *body = doc.Body();
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
        QString text = b.text();
        // The text is counted without object replacement characters.
        text.remove(QChar::ObjectReplacementCharacter); // pictures and fields
        if (text.trimmed().isEmpty())
            continue;
        // Paragraphs that are blank after that are not counted.
        ++n.Paragraphs;
        bool inWord = false;
        for (const QChar ch : text) {
            const bool blank = ch.isSpace();
            // A word starts at each non-space character that follows a space or the paragraph's
            // start. "Hi there" gives 2 words, 7 characters and 8 with spaces.
            if (!blank && !inWord)
                ++n.Words;
            inWord = !blank;
            // Line separators inside a paragraph do not count as characters with spaces.
            n.CharactersWithSpaces += ch != QChar::LineSeparator;
            n.Characters += !blank;
        }
    }
    auto &parts = const_cast<TRichDocument &>(doc);
    const TPdfPagination pages(*body, doc.HasHeader() ? parts.Header() : nullptr, PdfPageSetupOf(doc.FirstPage()),
                               doc.HasFooter() ? parts.Footer() : nullptr);
    n.Pages = pages.PageCount();
    return n;
}

namespace {

struct TocLine {
    QString text;
    int level;
    int blockNumber;
};

QList<TocLine> Headings(const QTextDocument *body)
{
    QList<TocLine> lines;
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        const int level = f.headingLevel();
        // Heading levels 1 to 3 only. Contents entries and blank headings are left out, so the
        // list pairs with the entries by order.
        if (level >= 1 && level <= 3 && !f.property(RichProperty::TocEntry).toBool() && !b.text().trimmed().isEmpty())
            lines.append({b.text().trimmed(), level, b.blockNumber()});
    }
    return lines;
}

// Removes the entries of an existing table; returns where it stood, or -1.
int RemoveToc(QTextDocument *body)
{
    int at = -1;
    // Walks back from the last block and removes each entry with a break. at is overwritten each
    // time, so it ends at the earliest entry removed.
    for (QTextBlock b = body->lastBlock(); b.isValid();) {
        QTextBlock prev = b.previous();
        if (b.blockFormat().property(RichProperty::TocEntry).toBool()) {
            QTextCursor c(b);
            at = b.position();
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            // Normally the entry's text goes with the break after it.
            if (b.next().isValid())
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            else if (prev.isValid()) {
                // The document's last block has no break after it, so the break before it goes
                // instead, and at points to where the entry started.
                c.setPosition(prev.position() + prev.length() - 1);
                c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
                at = prev.position() + prev.length();
            }
            c.removeSelectedText();
        }
        b = prev;
    }
    return at;
}

// The right tab of a contents line at `position`: at the right edge of the
// text of its page, a unit inside it, for the editor's page is a whole number
// of units wide and a stop past a line's end sends the number to a line of its own.
QTextOption::Tab TocTab(const TRichDocument &doc, const QTextBlockFormat &f, int position)
{
    const TPageLayout page = PageLayout::PageAt(doc, position);
    const double width = PointsToUnits(page.Width - page.Left - page.Right);
    // Tab stops are measured from the paragraph's text origin, so the origin is taken off the
    // page's text width.
    return QTextOption::Tab(width - 1 - TabOrigin(f, doc.Body()->indentWidth()), QTextOption::RightTab, kTabLeaderDot);
}

int WriteToc(TRichDocument &doc, int position)
{
    QTextDocument *body = doc.Body();
    QTextCursor c(body);
    c.setPosition(std::clamp(position, 0, body->characterCount() - 1));
    c.beginEditBlock();
    QList<TocLine> lines = Headings(body);
    // Without headings nothing is inserted and 0 is returned.
    if (lines.isEmpty()) {
        c.endEditBlock();
        return 0;
    }
    // Two passes: the table itself moves the headings after it.
    std::vector<int> entryBlocks;
    const QTextBlockFormat original = c.blockFormat();
    const bool atBlockStart = c.atBlockStart();
    // A cursor in the middle of a paragraph splits it, so the contents start a paragraph of their
    // own.
    if (!atBlockStart)
        c.insertBlock();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TocLine &l = lines[i];
        // Entries use the style ids TOC1 to TOC3 by level. If the document defines one, its block
        // and char formats are used.
        const QString styleId = QStringLiteral("TOC%1").arg(l.level);
        QTextBlockFormat bf;
        QTextCharFormat cf;
        if (const TParagraphStyle *s = doc.FindStyle(styleId)) {
            bf = s->Block;
            cf = s->Char;
        }
        bf.setProperty(RichProperty::StyleId, styleId);
        bf.setProperty(RichProperty::TocEntry, true);
        // Dots lead the eye to the number, as in a printed contents page.
        bf.setTabPositions({TocTab(doc, bf, c.position())});
        // The first entry takes over the paragraph the cursor is in. Each later one gets a new
        // paragraph.
        if (i > 0)
            c.insertBlock(bf, cf);
        else {
            c.setBlockFormat(bf);
            c.setBlockCharFormat(cf);
        }
        // "0" holds the number's place until the second pass, which writes the page.
        c.insertText(l.text + QStringLiteral("\t0"), cf);
        entryBlocks.push_back(c.blockNumber());
    }
    // Text that followed the cursor moves to a new paragraph with the paragraph's original format.
    if (c.positionInBlock() < c.block().length() - 1) {
        c.insertBlock(); // the text after the table keeps its paragraph
        c.setBlockFormat(original);
    }

    // Headings are read again, because the inserted entries moved the ones after them to new block
    // numbers.
    const QList<TocLine> moved = Headings(body);
    const QList<int> pages = BlockPages(doc);
    for (qsizetype i = 0; i < moved.size() && i < qsizetype(entryBlocks.size()); ++i) {
        const QTextBlock entry = body->findBlockByNumber(entryBlocks[size_t(i)]);
        QTextCursor n(entry);
        n.movePosition(QTextCursor::EndOfBlock);
        // Selects the "0" placeholder before the block's end, so it is replaced by the heading's
        // page, or 1 when the block number is out of range.
        n.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        n.insertText(QString::number(pages.value(moved[i].blockNumber, 1)));
    }
    c.endEditBlock();
    return int(lines.size());
}

} // namespace

QChar TabLeader(const QTextOption::Tab &tab)
{
    // A delimiter tab uses its delimiter as the character to align on, not as a leader, so it has
    // no leader.
    return tab.type == QTextOption::DelimiterTab ? QChar() : tab.delimiter;
}

double TabOrigin(const QTextBlockFormat &f, double indentWidth)
{
    // For example, margin 10, indent 2, indent width 40 and text indent 5 give 95.
    return f.leftMargin() + f.indent() * indentWidth + f.textIndent();
}

// Each leader is drawn as a line of its own characters: a reader of the PDF
// (PDFium, as in Chromium and our viewer) then reads a contents page as words,
// where bare numbers at the right edge of short lines read to it as text
// running down the page and split into letters.
void DrawTabLeaders(QPainter &painter, const QTextDocument &doc, const QRectF &visible)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QChar leader;
        // When a paragraph has several tabs with leaders, the last one's character is used for all
        // of its tabs.
        for (const QTextOption::Tab &t : b.blockFormat().tabPositions())
            if (const QChar l = TabLeader(t); !l.isNull())
                leader = l;
        const QString text = b.text();
        if (leader.isNull() || !text.contains(QLatin1Char('\t')))
            continue;
        const QRectF box = layout->blockBoundingRect(b);
        const QTextLayout *lines = b.layout();
        // Paragraphs outside the visible area, or not yet laid out, are skipped.
        if (!box.intersects(visible) || !lines)
            continue;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            for (int i = 0; i < f.length(); ++i) {
                const int at = f.position() - b.position() + i;
                if (text.at(at) != QLatin1Char('\t'))
                    continue;
                const QTextLine line = lines->lineForTextPosition(at);
                if (!line.isValid())
                    continue;
                const QFont font = f.charFormat().font().resolve(doc.defaultFont());
                const double pitch = QFontMetricsF(font, layout->paintDevice()).horizontalAdvance(leader);
                // One character's width is left clear at each end of the tab's gap. A gap from 100
                // to 200 with a pitch of 4 runs from 104 to 196 and holds 23 characters.
                const double from = line.cursorToX(at) + pitch, to = line.cursorToX(at + 1) - pitch;
                const int count = pitch > 0 ? int((to - from) / pitch) : 0;
                // Gaps where fewer than two leader characters fit get none.
                if (count < 2)
                    continue;
                // The leaders are laid out as real text in the fragment's font, so they reach the
                // PDF as characters.
                QTextLayout dots(QString(count, leader), font, layout->paintDevice());
                dots.beginLayout();
                QTextLine row = dots.createLine();
                dots.endLayout();
                painter.save();
                painter.setPen(f.charFormat().foreground().style() != Qt::NoBrush ? f.charFormat().foreground().color()
                                                                                  : QColor(Qt::black));
                // The dots' baseline is set on the tab line's baseline: the line's top plus its
                // ascent, less the dots' own ascent.
                dots.draw(&painter, box.topLeft() + QPointF(from, line.y() + line.ascent() - row.ascent()));
                painter.restore();
            }
        }
    }
}

int InsertTableOfContents(TRichDocument &doc, int position) { return WriteToc(doc, position); }

int UpdateTableOfContents(TRichDocument &doc, int position)
{
    // An existing table is rewritten where its first entry stood; without one, at `position`.
    const int at = RemoveToc(doc.Body());
    return WriteToc(doc, at >= 0 ? at : position);
}

bool RenumberTableOfContents(TRichDocument &doc)
{
    QTextDocument *body = doc.Body();
    QTextCursor edit(body);
    edit.beginEditBlock();
    bool any = false;
    // A number one digit longer can move the headings after it: again until they hold.
    for (int pass = 0; pass < 4; ++pass) {
        const QList<TocLine> headings = Headings(body);
        const QList<int> pages = BlockPages(doc);
        bool changed = false;
        qsizetype next = 0;
        for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat f = b.blockFormat();
            if (!f.property(RichProperty::TocEntry).toBool())
                continue;
            // The tab is worked out again, because the page at the entry's position may have
            // another text width.
            const QTextOption::Tab tab = TocTab(doc, f, b.position());
            if (f.tabPositions() != QList<QTextOption::Tab>{tab}) {
                f.setTabPositions({tab});
                QTextCursor(b).setBlockFormat(f);
                changed = true;
            }
            // Entries and headings come in the same order; by text, so that
            // an edited entry does not shift every number after it.
            const QString text = b.text();
            // The last tab splits the entry into its title and its page number.
            const qsizetype tabAt = text.lastIndexOf(QLatin1Char('\t'));
            if (tabAt < 0)
                continue;
            const QString title = text.left(tabAt).trimmed();
            // The search goes forward from the heading after the last one matched. An entry
            // matching no later heading is left as it is and does not move `next`. With entries A,
            // B2, C and headings A, B, C, A and C are renumbered and B2 is not.
            qsizetype found = next;
            while (found < headings.size() && headings[found].text != title)
                ++found;
            if (found >= headings.size())
                continue;
            next = found + 1;
            const QString page = QString::number(pages.value(headings[found].blockNumber, 1));
            // A number that is already right is left alone, so a pass with nothing to fix ends the
            // loop.
            if (text.mid(tabAt + 1) == page)
                continue;
            QTextCursor n(body);
            n.setPosition(b.position() + int(tabAt) + 1);
            n.setPosition(b.position() + int(text.size()), QTextCursor::KeepAnchor);
            // The new number keeps the format the old number has.
            const QTextCharFormat format = n.charFormat();
            n.insertText(page, format);
            changed = true;
        }
        if (!changed)
            break;
        any = true;
    }
    edit.endEditBlock();
    return any;
}

} // namespace RichText

#include "RichTextOps.moc"
