/*
 * Works out paper names, orientation, margins and sections for a rich document. Sections are never
 * stored as a list: each call to Sections() rebuilds it by scanning the root frame's top-level
 * paragraphs for a SectionPage property, with the document's first page as section 0. SectionAt,
 * PageAt and SetPageAt all read that fresh list, so an edit shows up at once. Breaks go through
 * BreakBefore, which splits the paragraph at the cursor and marks the new one to start a page.
 */
#include "PageLayout.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

#include <cmath>
#include <functional>

namespace PageLayout {

namespace {

// Compares in points, e.g. A4's width 210 mm is 595.28 pt, so a stored 595 matches.
bool SamePaper(double w, double h, const TPaper &p)
{
    // Within a point either way, as files round their sizes to twips or tenths of a millimetre.
    return std::abs(w - p.WidthMm * PointsPerMm) < 1.0 && std::abs(h - p.HeightMm * PointsPerMm) < 1.0;
}

// The top-level paragraph at a position: sections begin and end only there.
QTextBlock TopLevelBlockAt(QTextDocument *body, int position)
{
    // Starts at the first block, so a position before any later paragraph still finds one.
    QTextBlock found = body->begin();
    for (auto it = body->rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        if (b.isValid()) {
            if (b.position() > position)
                break;
            found = b;
        } else if (QTextFrame *f = it.currentFrame(); f && f->firstPosition() > position) {
            break;
        }
    }
    return found;
}

bool BreakBefore(QTextCursor &cursor, const std::function<void(QTextBlockFormat &)> &mark)
{
    // Inside a table nothing changes and the cursor stays where it was.
    if (cursor.currentTable())
        return false;
    // Collapses the selection, so the break falls at its start.
    cursor.setPosition(cursor.selectionStart());
    QTextBlockFormat f = cursor.blockFormat();
    // The new paragraph copies the current one's format, so it must not also take its section page
    // or contents-entry mark; `mark` may set the section page again.
    f.clearProperty(RichProperty::SectionPage);
    f.clearProperty(RichProperty::TocEntry);
    f.setPageBreakPolicy(f.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    mark(f);
    // Splitting here moves the text after the cursor into the new, page-breaking paragraph.
    cursor.insertBlock(f);
    return true;
}

} // namespace

const QList<TPaper> &Papers()
{
    static const QList<TPaper> papers = {{QStringLiteral("A4"), 210, 297},
                                         {QStringLiteral("A3"), 297, 420},
                                         {QStringLiteral("A5"), 148, 210},
                                         {QStringLiteral("Letter"), 215.9, 279.4},
                                         {QStringLiteral("Legal"), 215.9, 355.6}};
    return papers;
}

QString PaperOf(const TPageLayout &page)
{
    // Both orientations are tried, so landscape A4 is still named A4.
    for (const TPaper &p : Papers())
        if (SamePaper(page.Width, page.Height, p) || SamePaper(page.Height, page.Width, p))
            return p.Name;
    return QString();
}

TPageLayout WithPaper(const TPageLayout &page, const TPaper &paper)
{
    TPageLayout out = page;
    out.Width = paper.WidthMm * PointsPerMm;
    out.Height = paper.HeightMm * PointsPerMm;
    // Sizes are set portrait first, then turned to the old orientation: landscape Letter becomes
    // 841.9 by 595.3 pt of A4.
    return WithOrientation(out, page.Landscape());
}

TPageLayout WithOrientation(const TPageLayout &page, bool landscape)
{
    TPageLayout out = page;
    if (out.Landscape() != landscape)
        std::swap(out.Width, out.Height);
    return out;
}

const QList<TMarginSet> &MarginSets()
{
    static const QList<TMarginSet> sets = {{QStringLiteral("Normal"), 25.4, 25.4, 25.4, 25.4},
                                           {QStringLiteral("Narrow"), 12.7, 12.7, 12.7, 12.7},
                                           {QStringLiteral("Moderate"), 25.4, 25.4, 19.05, 19.05},
                                           {QStringLiteral("Wide"), 25.4, 25.4, 50.8, 50.8}};
    return sets;
}

TPageLayout WithMargins(const TPageLayout &page, double topMm, double bottomMm, double leftMm, double rightMm)
{
    TPageLayout out = page;
    out.Top = topMm * PointsPerMm;
    out.Bottom = bottomMm * PointsPerMm;
    out.Left = leftMm * PointsPerMm;
    out.Right = rightMm * PointsPerMm;
    // The header stays inside the top margin.
    out.Header = std::min(out.Header, out.Top / 2);
    return out;
}

bool MarginsFit(const TPageLayout &page)
{
    // 20 mm, about 56.7 pt, is left for text each way.
    const double room = 20 * PointsPerMm;
    return page.Left >= 0 && page.Right >= 0 && page.Top >= 0 && page.Bottom >= 0
           && page.Left + page.Right <= page.Width - room && page.Top + page.Bottom <= page.Height - room;
}

QList<TSection> Sections(const TRichDocument &doc)
{
    QList<TSection> out{{0, doc.FirstPage()}};
    for (auto it = doc.Body()->rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        TPageLayout page;
        // The paragraph at 0 is skipped, as section 0 always takes the document's own page.
        if (b.isValid() && b.position() > 0 && TPageLayout::FromVariant(b.blockFormat().property(RichProperty::SectionPage), page))
            out.append({b.position(), page});
    }
    return out;
}

int SectionAt(const TRichDocument &doc, int position)
{
    const QList<TSection> all = Sections(doc);
    int at = 0;
    // The last section starting at or before the position wins; a negative position gives 0.
    for (int i = 0; i < all.size(); ++i)
        if (all[i].Position <= position)
            at = i;
    return at;
}

TPageLayout PageAt(const TRichDocument &doc, int position) { return Sections(doc).at(SectionAt(doc, position)).Page; }

void SetPageAt(TRichDocument &doc, int position, const TPageLayout &page)
{
    const QList<TSection> all = Sections(doc);
    const int i = SectionAt(doc, position);
    // The first section's page belongs to the document, not to a paragraph.
    if (i == 0) {
        doc.SetFirstPage(page);
        return;
    }
    QTextCursor c(TopLevelBlockAt(doc.Body(), all[i].Position));
    QTextBlockFormat f = c.blockFormat();
    f.setProperty(RichProperty::SectionPage, page.ToVariant());
    c.setBlockFormat(f);
}

bool InsertPageBreak(QTextCursor &cursor)
{
    return BreakBefore(cursor, [](QTextBlockFormat &) {});
}

bool InsertSectionBreak(TRichDocument &doc, QTextCursor &cursor)
{
    // The new section takes the page of the section it splits, so the layout does not change at
    // the break.
    const TPageLayout page = PageAt(doc, cursor.selectionStart());
    return BreakBefore(cursor, [&page](QTextBlockFormat &f) { f.setProperty(RichProperty::SectionPage, page.ToVariant()); });
}

} // namespace PageLayout
