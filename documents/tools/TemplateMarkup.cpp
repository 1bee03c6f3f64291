/*
 * Turns a line-based markup into a rich document. Each trimmed source line becomes a body
 * paragraph, a header or footer line, a list item or a table row, chosen by its prefix, and its
 * text goes through InsertInline with toggling bold, italic and underline markers. Build keeps
 * cursors into the body, header and footer. For each of them, a flag tells whether its first empty
 * block is still unused; that block is formatted in place instead of a new one being added. Lines
 * starting with "|" are buffered and flushed as one table. A pending page break and the open
 * bullet and number lists carry state from line to line.
 */
#include "TemplateMarkup.h"

#include "MergeFields.h"
#include "RichDocument.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

namespace TemplateMarkup {
namespace {

// **bold**, *italic*, __underline__
void InsertInline(QTextCursor &c, const QString &text, const QTextCharFormat &base)
{
    // "**" comes before "*" in the alternation, so a double asterisk is one bold toggle rather
    // than two italic toggles.
    static const QRegularExpression token(QStringLiteral("(\\*\\*|__|\\*)"));
    // The toggles last only for this call, so an unclosed marker runs to the end of this text. For
    // example, "a **b" gives plain "a " and bold "b", with the markers dropped.
    bool bold = false, italic = false, underline = false;
    qsizetype at = 0;
    const auto put = [&](const QString &run) {
        // Adjacent markers such as "***" leave empty runs between them; those are skipped.
        if (run.isEmpty())
            return;
        QTextCharFormat f = base;
        if (bold)
            f.setFontWeight(QFont::Bold);
        if (italic)
            f.setFontItalic(true);
        if (underline)
            f.setFontUnderline(true);
        c.insertText(run, f);
    };
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        put(text.mid(at, m.capturedStart() - at));
        const QString t = m.captured(1);
        if (t == u"**")
            bold = !bold;
        else if (t == u"__")
            underline = !underline;
        else
            italic = !italic;
        at = m.capturedEnd();
    }
    put(text.mid(at));
}

} // namespace

void Build(const QString &source, TRichDocument &doc)
{
    // Every style this function looks up is dereferenced without a null check, so each one
    // ("Normal", "Title", "Subtitle", "Heading1" to "Heading3") must come from SetStandardStyles.
    doc.Clear();
    doc.SetStandardStyles();
    QTextCursor c(doc.Body());
    QTextCursor h(doc.Header());
    QTextCursor f(doc.Footer());
    bool first = true, firstHeader = true, firstFooter = true, pageBreak = false;
    QTextList *bullets = nullptr, *numbers = nullptr;
    QStringList tableRows;

    const auto paragraph = [&](const QString &styleId, Qt::Alignment *align = nullptr) {
        const TParagraphStyle *s = doc.FindStyle(styleId);
        QTextBlockFormat bf = s->Block;
        bf.setHeadingLevel(s->HeadingLevel);
        bf.setProperty(RichProperty::StyleId, styleId);
        if (align) {
            bf.setAlignment(*align);
            bf.setProperty(RichProperty::DirectAlignment, true);
        }
        // A page break applies only to the next body paragraph and is consumed there. Header,
        // footer and table lines do not consume it.
        if (pageBreak)
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        pageBreak = false;
        // The body's first paragraph, and the one right after a table, format the existing empty
        // block rather than inserting another.
        if (first) {
            c.setBlockFormat(bf);
            c.setBlockCharFormat(s->Char);
        } else {
            c.insertBlock(bf, s->Char);
        }
        first = false;
        return s->Char;
    };
    // Example: "| a | b |" splits into "", " a ", " b ", "". The leading and trailing empties are
    // dropped, which leaves two cells. The column count is that of the widest row, so shorter rows
    // leave their last cells empty. Cells in row 0 are bold.
    const auto flushTable = [&] {
        if (tableRows.isEmpty())
            return;
        QList<QStringList> cells;
        int cols = 0;
        for (const QString &row : tableRows) {
            QStringList parts = row.trimmed().split(QLatin1Char('|'));
            parts.removeFirst();
            if (!parts.isEmpty() && parts.last().trimmed().isEmpty())
                parts.removeLast();
            cells.append(parts);
            cols = std::max(cols, int(parts.size()));
        }
        const QTextTableFormat tf = StandardTableFormat();
        QTextTable *t = c.insertTable(int(cells.size()), cols, tf);
        const TParagraphStyle *normal = doc.FindStyle(QStringLiteral("Normal"));
        for (int r = 0; r < cells.size(); ++r)
            for (int k = 0; k < cells[r].size(); ++k) {
                QTextCursor cc = t->cellAt(r, k).firstCursorPosition();
                QTextBlockFormat bf = normal->Block;
                bf.setProperty(RichProperty::StyleId, QStringLiteral("Normal"));
                cc.setBlockFormat(bf);
                QTextCharFormat cf = normal->Char;
                if (r == 0)
                    cf.setFontWeight(QFont::Bold);
                InsertInline(cc, cells[r][k].trimmed(), cf);
            }
        // Moves past the table to the block Qt leaves after it. Setting first makes the next
        // paragraph reuse that block.
        c = t->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
        // the block after the table is the next paragraph
        first = true;
        tableRows.clear();
    };

    for (const QString &raw : source.split(QLatin1Char('\n'))) {
        // Trimming ignores indentation and strips a "\r" from Windows line ends.
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('|'))) {
            tableRows.append(line);
            continue;
        }
        // Any non-table line, even a blank line or a comment, ends the table. Two tables separated
        // by a blank line therefore stay separate.
        flushTable();
        if (line.isEmpty() || line.startsWith(QStringLiteral("//")))
            continue;
        // Blank and comment lines are skipped before this point, so they do not break a list. Any
        // other kind of line ends the current one.
        if (!line.startsWith(QStringLiteral("- ")))
            bullets = nullptr;
        if (!QRegularExpression(QStringLiteral("^\\d+\\. ")).match(line).hasMatch())
            numbers = nullptr;

        if (line == u"@protect") {
            doc.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")},
                              {QStringLiteral("enforcement"), QStringLiteral("1")}};
        } else if (line == u"@pagebreak") {
            pageBreak = true;
        } else if (line.startsWith(QStringLiteral("@header "))) {
            // Header lines are right-aligned and footer lines centred, both in 8-point Normal. The
            // first line of each fills the existing block.
            const TParagraphStyle *s = doc.FindStyle(QStringLiteral("Normal"));
            QTextBlockFormat bf = s->Block;
            bf.setAlignment(Qt::AlignRight);
            bf.setProperty(RichProperty::StyleId, QStringLiteral("Normal"));
            QTextCharFormat cf = s->Char;
            cf.setFontPointSize(8);
            if (firstHeader) {
                h.setBlockFormat(bf);
                h.setBlockCharFormat(cf);
            } else {
                h.insertBlock(bf, cf);
            }
            firstHeader = false;
            InsertInline(h, line.mid(8), cf);
        } else if (line.startsWith(QStringLiteral("@footer "))) {
            const TParagraphStyle *s = doc.FindStyle(QStringLiteral("Normal"));
            QTextBlockFormat bf = s->Block;
            bf.setAlignment(Qt::AlignHCenter);
            bf.setProperty(RichProperty::StyleId, QStringLiteral("Normal"));
            QTextCharFormat cf = s->Char;
            cf.setFontPointSize(8);
            if (firstFooter) {
                f.setBlockFormat(bf);
                f.setBlockCharFormat(cf);
            } else {
                f.insertBlock(bf, cf);
            }
            firstFooter = false;
            // {PAGE} and {NUMPAGES} become page fields. Text around them goes through InsertInline
            // piece by piece, so a marker does not carry across a field.
            static const QRegularExpression field(QStringLiteral("\\{(PAGE|NUMPAGES)\\}"));
            const QString text = line.mid(8);
            qsizetype at = 0;
            for (auto it = field.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                InsertInline(f, text.mid(at, m.capturedStart() - at), cf);
                // Resets the cursor's format to the footer's, so the field does not take the
                // format of the text just inserted.
                f.setCharFormat(cf);
                MergeFields::InsertPageField(f, m.captured(1) == u"PAGE" ? MergeFields::kPageField : MergeFields::kPagesField);
                at = m.capturedEnd();
            }
            InsertInline(f, text.mid(at), cf);
        } else if (line.startsWith(QStringLiteral("@title "))) {
            // Centred in the paragraph itself: the loaded document justifies every style,
            // which would stretch a title that wraps across the page.
            Qt::Alignment centre = Qt::AlignHCenter;
            InsertInline(c, line.mid(7), paragraph(QStringLiteral("Title"), &centre));
        } else if (line.startsWith(QStringLiteral("@subtitle "))) {
            Qt::Alignment centre = Qt::AlignHCenter;
            InsertInline(c, line.mid(10), paragraph(QStringLiteral("Subtitle"), &centre));
        } else if (line.startsWith(QStringLiteral("@centre "))) {
            Qt::Alignment centre = Qt::AlignHCenter;
            InsertInline(c, line.mid(8), paragraph(QStringLiteral("Normal"), &centre));
        } else if (line.startsWith(QStringLiteral("### "))) {
            InsertInline(c, line.mid(4), paragraph(QStringLiteral("Heading3")));
        } else if (line.startsWith(QStringLiteral("## "))) {
            InsertInline(c, line.mid(3), paragraph(QStringLiteral("Heading2")));
        } else if (line.startsWith(QStringLiteral("# "))) {
            InsertInline(c, line.mid(2), paragraph(QStringLiteral("Heading1")));
        } else if (line.startsWith(QStringLiteral("- "))) {
            // The paragraph is made first, so c.block() is the new item's block. The first "- "
            // line of a run creates the list, and the lines after it join it.
            const QTextCharFormat cf = paragraph(QStringLiteral("Normal"));
            if (bullets)
                bullets->add(c.block());
            else
                bullets = c.createList(QTextListFormat::ListDisc);
            InsertInline(c, line.mid(2), cf);
        } else if (const auto m = QRegularExpression(QStringLiteral("^\\d+\\. (.*)$")).match(line); m.hasMatch()) {
            const QTextCharFormat cf = paragraph(QStringLiteral("Normal"));
            if (numbers)
                numbers->add(c.block());
            else
                numbers = c.createList(QTextListFormat::ListDecimal);
            InsertInline(c, m.captured(1), cf);
        } else {
            InsertInline(c, line, paragraph(QStringLiteral("Normal")));
        }
    }
    // Flushes a table that runs to the end of the source.
    flushTable();
}

} // namespace TemplateMarkup
