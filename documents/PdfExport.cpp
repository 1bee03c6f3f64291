#include "PdfExport.h"

#include "MergeFields.h"
#include "PdfInfo.h"
#include "RichDocument.h"
#include "RichTables.h"
#include "RichTextOps.h"
#include "SaveFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Dpi = RichText::kLayoutDpi;
double mmToUnits(double mm) { return mm / 25.4 * Dpi; }

// Ready for our pages and not laid out yet. A layout made for a document with a
// page size lays all of it out at once, at no width, the costliest layout of
// nested tables, only for our page to lay it out again; so does a margin set
// once the layout is there.
std::unique_ptr<QTextDocument> forLayout(std::unique_ptr<QTextDocument> doc)
{
    doc->setPageSize(QSizeF(0, 0));
    doc->setDocumentMargin(0);
    // The editors' tab stops and picture sizes are in 96-dpi units.
    RichText::UseLayoutDevice(doc.get());
    return doc;
}

std::unique_ptr<QTextDocument> layoutCopy(const QTextDocument &source)
{
    return forLayout(std::unique_ptr<QTextDocument>(source.clone()));
}

} // namespace

struct TPdfPagination::TSection {
    TPdfPageSetup setup;
    std::unique_ptr<QTextDocument> body, header, footer;
    double pageWidth = 0, pageHeight = 0, left = 0, bodyTop = 0, bodyHeight = 0, headerTop = 0, footerTop = 0;
    int firstBlock = 0; // the number of its first block in the document given
    int firstPage = 0;  // from 0

    TSection(const TPdfPageSetup &s, std::unique_ptr<QTextDocument> text, const QTextDocument *pageHeader,
             const QTextDocument *pageFooter)
        : setup(s), body(std::move(text))
    {
        pageWidth = mmToUnits(s.PageWidthMm);
        pageHeight = mmToUnits(s.PageHeightMm);
        left = mmToUnits(s.MarginLeftMm);
        const double width = pageWidth - left - mmToUnits(s.MarginRightMm);
        headerTop = mmToUnits(s.HeaderMm);
        bodyTop = mmToUnits(s.MarginTopMm);
        if (pageHeader && !pageHeader->isEmpty()) {
            header = layoutCopy(*pageHeader);
            header->setTextWidth(width);
            // A header taller than its space pushes the body down, as word processors do.
            bodyTop = std::max(bodyTop, headerTop + header->size().height());
        }
        double bodyBottom = pageHeight - mmToUnits(s.MarginBottomMm);
        if (pageFooter && !pageFooter->isEmpty()) {
            footer = layoutCopy(*pageFooter);
            footer->setTextWidth(width);
            // The footer ends its distance above the bottom edge; a taller one pushes the body's end up.
            footerTop = pageHeight - mmToUnits(s.FooterMm) - footer->size().height();
            bodyBottom = std::min(bodyBottom, footerTop);
        }
        // Whole-number page heights: a fractional one lets rounding show a line's
        // edge on the page before the one it belongs to.
        bodyHeight = std::floor(std::max(bodyBottom - bodyTop, mmToUnits(10)));
        body->setPageSize(QSizeF(width, bodyHeight));
        body->pageCount(); // lay out before any position is read
        KeepHeadingsWithWhatFollows();
    }

    int PageCount() const { return std::max(1, body->pageCount()); }

    // Where a block's first line is: its box is in the document's coordinates,
    // also in a table; the line may have been moved down to the next page.
    double FirstLineTop(const QTextBlock &b) const
    {
        const double top = body->documentLayout()->blockBoundingRect(b).top();
        const QTextLayout *l = b.layout();
        return l && l->lineCount() > 0 ? top + l->lineAt(0).y() : top;
    }

    // The page (from 0, within the section) of a block's first line.
    int LocalPageOf(const QTextBlock &b) const { return int(FirstLineTop(b) / bodyHeight); }

    // Sends a heading that would stand at the foot of a page, apart from what
    // follows it, over to the next page.
    void KeepHeadingsWithWhatFollows();
};

namespace {

bool isHeading(const QTextBlock &b) { return b.blockFormat().headingLevel() >= 1 && !b.text().trimmed().isEmpty(); }
bool holdsPicture(const QTextBlock &b) { return b.text().contains(QChar::ObjectReplacementCharacter); }

QTextBlock nextContent(QTextBlock b)
{
    for (b = b.next(); b.isValid(); b = b.next())
        if (!b.text().trimmed().isEmpty())
            return b;
    return {};
}

} // namespace

void TPdfPagination::TSection::KeepHeadingsWithWhatFollows()
{
    // Top down: a heading sent over moves only what comes after it.
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
        if (!isHeading(b))
            continue;
        // What follows: the first block after the heading (and after the
        // headings under it), and the picture that block leads into.
        QTextBlock last = nextContent(b);
        while (last.isValid() && isHeading(last))
            last = nextContent(last);
        if (!last.isValid())
            return;
        if (!holdsPicture(last)) {
            const QTextBlock after = nextContent(last);
            if (after.isValid() && holdsPicture(after))
                last = after;
        }
        body->pageCount();
        const double top = FirstLineTop(b);
        const int page = int(top / bodyHeight);
        // Already at the top of its page: the next page would be no better.
        if (LocalPageOf(last) <= page || top - page * bodyHeight < 1)
            continue;
        QTextBlockFormat f = b.blockFormat();
        f.setPageBreakPolicy(f.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(b).setBlockFormat(f);
    }
    body->pageCount();
}

namespace {

// Where each later section starts in the document: its first block and its page.
struct TSectionStart {
    int position, blockNumber;
    TPageLayout page;
};

std::vector<TSectionStart> SectionStarts(const QTextDocument &body)
{
    std::vector<TSectionStart> out;
    for (auto it = body.rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        TPageLayout page;
        if (b.isValid() && b.position() > 0
            && TPageLayout::FromVariant(b.blockFormat().property(RichProperty::SectionPage), page))
            out.push_back({b.position(), b.blockNumber(), page});
    }
    return out;
}

// The part of the document from `from` to `to` (-1: the end), as a document of
// its own. Only that part is copied: a copy of the whole document for each
// section made the time grow with the square of the sections.
std::unique_ptr<QTextDocument> SectionCopy(const QTextDocument &source, int from, int to)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(source.defaultFont());
    doc->setDefaultTextOption(source.defaultTextOption());
    doc->setIndentWidth(source.indentWidth());
    doc->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    const QTextBlock first = source.findBlock(from);
    const int end = to >= 0 ? to - 1 : source.characterCount() - 1; // the end of its last paragraph
    QTextCursor part(first);
    part.setPosition(end, QTextCursor::KeepAnchor);
    QTextCursor into(doc.get());
    into.insertFragment(QTextDocumentFragment(part));
    into.movePosition(QTextCursor::Start);
    // A part that starts with a list item comes with an empty paragraph before it.
    if (doc->blockCount() > source.findBlock(end).blockNumber() - first.blockNumber() + 1)
        into.deleteChar();
    // The first paragraph keeps its own format; a later section's starts a page anyway.
    QTextBlockFormat block = first.blockFormat();
    block.setObjectIndex(into.blockFormat().objectIndex()); // its list, if any, is the copy's
    if (from > 0)
        block.setPageBreakPolicy(block.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
    into.setBlockFormat(block);
    into.setBlockCharFormat(first.charFormat());
    // The pictures it shows, which a fragment does not carry.
    QSet<QString> pictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat f = it.fragment().charFormat(); f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                if (!pictures.contains(name)) {
                    pictures.insert(name);
                    doc->addResource(QTextDocument::ImageResource, QUrl(name), source.resource(QTextDocument::ImageResource, QUrl(name)));
                }
            }
    return forLayout(std::move(doc));
}

} // namespace

TPdfPageSetup PdfPageSetupOf(const TPageLayout &page, const TPdfPageSetup &base)
{
    const double mm = 25.4 / 72.0;
    TPdfPageSetup s = base;
    s.PageWidthMm = page.Width * mm;
    s.PageHeightMm = page.Height * mm;
    s.MarginLeftMm = page.Left * mm;
    s.MarginRightMm = page.Right * mm;
    s.MarginTopMm = page.Top * mm;
    s.MarginBottomMm = page.Bottom * mm;
    s.HeaderMm = page.Header * mm;
    s.FooterMm = page.Header * mm; // our documents keep the footer as far from the bottom as the header from the top
    return s;
}

TPdfPagination::TPdfPagination(const QTextDocument &body, const QTextDocument *header, const TPdfPageSetup &setup,
                               const QTextDocument *footer)
    : setup_(setup)
{
    const std::vector<TSectionStart> starts = SectionStarts(body);
    if (starts.empty()) {
        sections_.push_back(std::make_unique<TSection>(setup, layoutCopy(body), header, footer));
    } else {
        sections_.push_back(std::make_unique<TSection>(setup, SectionCopy(body, 0, starts.front().position), header, footer));
        for (size_t i = 0; i < starts.size(); ++i) {
            const int to = i + 1 < starts.size() ? starts[i + 1].position : -1;
            sections_.push_back(std::make_unique<TSection>(PdfPageSetupOf(starts[i].page, setup),
                                                           SectionCopy(body, starts[i].position, to), header, footer));
            sections_.back()->firstBlock = starts[i].blockNumber;
        }
    }
    NumberPages();
}

TPdfPagination::~TPdfPagination() = default;

void TPdfPagination::NumberPages()
{
    int page = 0;
    for (auto &s : sections_) {
        s->firstPage = page;
        page += s->PageCount();
    }
}

int TPdfPagination::PageCount() const
{
    const TSection &last = *sections_.back();
    return last.firstPage + last.PageCount();
}

const TPdfPagination::TSection &TPdfPagination::SectionOfPage(int page, int *local) const
{
    for (const auto &s : sections_)
        if (page < s->firstPage + s->PageCount()) {
            *local = page - s->firstPage;
            return *s;
        }
    *local = sections_.back()->PageCount() - 1;
    return *sections_.back();
}

int TPdfPagination::PageOfBlock(int blockNumber) const
{
    const TSection *in = sections_.front().get();
    for (const auto &s : sections_)
        if (s->firstBlock <= blockNumber)
            in = s.get();
    in->body->pageCount();
    const QTextBlock b = in->body->findBlockByNumber(blockNumber - in->firstBlock);
    if (!b.isValid())
        return 1;
    return in->firstPage + in->LocalPageOf(b) + 1;
}

TPdfPageSetup TPdfPagination::PageSetup(int page) const
{
    int local = 0;
    return SectionOfPage(page, &local).setup;
}

void TPdfPagination::UpdateTocPages()
{
    if (setup_.TocEntryProperty == 0)
        return;
    struct TLine {
        TSection *section;
        QTextBlock block;
    };
    // A new number can be wider and move the headings: repeat until it holds.
    for (int pass = 0; pass < 4; ++pass) {
        NumberPages();
        QList<TLine> entries;
        QList<TLine> headings;
        for (auto &s : sections_)
            for (QTextBlock b = s->body->begin(); b.isValid(); b = b.next()) {
                const QTextBlockFormat f = b.blockFormat();
                if (f.property(setup_.TocEntryProperty).toBool())
                    entries.append({s.get(), b});
                else if (f.headingLevel() >= 1 && !b.text().trimmed().isEmpty())
                    headings.append({s.get(), b});
            }
        bool changed = false;
        qsizetype next = 0;
        for (const TLine &entry : entries) {
            const QString text = entry.block.text();
            const qsizetype tab = text.lastIndexOf(QLatin1Char('\t'));
            if (tab < 0)
                continue;
            const QString title = text.left(tab).trimmed();
            // Entries and headings come in the same order; match by text so an
            // edited heading does not shift every number after it.
            qsizetype found = -1;
            for (qsizetype h = next; h < headings.size(); ++h)
                if (headings[h].block.text().trimmed() == title) {
                    found = h;
                    break;
                }
            if (found < 0)
                continue;
            next = found + 1;
            const TLine &heading = headings[found];
            const QString page = QString::number(heading.section->firstPage + heading.section->LocalPageOf(heading.block) + 1);
            if (text.mid(tab + 1) == page)
                continue;
            QTextCursor c(entry.section->body.get());
            c.setPosition(entry.block.position() + int(tab) + 1);
            c.setPosition(entry.block.position() + int(text.size()), QTextCursor::KeepAnchor);
            const QTextCharFormat format = c.charFormat();
            c.insertText(page, format);
            changed = true;
        }
        if (!changed)
            break;
        for (auto &s : sections_)
            s->KeepHeadingsWithWhatFollows(); // a longer contents may have moved a heading to a page's foot
    }
    NumberPages();
}

void TPdfPagination::PaintPage(QPainter &painter, int page) const
{
    int local = 0;
    const TSection &s = SectionOfPage(page, &local);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::Antialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // Header and footer, with this page's numbers.
    const auto paintPart = [&](QTextDocument *part, double top) {
        MergeFields::ShowPageNumbers(part, page + 1, PageCount());
        painter.save();
        painter.translate(s.left, top);
        context.clip = QRectF(-s.left, 0, s.pageWidth, part->size().height());
        part->documentLayout()->draw(&painter, context);
        painter.restore();
    };
    if (s.header)
        paintPart(s.header.get(), s.headerTop);
    if (s.footer)
        paintPart(s.footer.get(), s.footerTop);
    painter.save();
    painter.translate(s.left, s.bodyTop);
    // The clip ends one unit short of the next page, or a line at the top of
    // that page shows its edge here too.
    const QRectF clip(-s.left, 0, s.pageWidth, s.bodyHeight - 1);
    painter.setClipRect(clip);
    painter.translate(0, -local * s.bodyHeight);
    context.clip = clip.translated(0, local * s.bodyHeight);
    s.body->documentLayout()->draw(&painter, context);
    RichText::DrawTabLeaders(painter, *s.body, context.clip);
    painter.restore();
}

QString ExportPdf(const QString &fileName, const QTextDocument &body, const QTextDocument *header,
                  const TPdfPageSetup &setup, const QTextDocument *footer)
{
    // Tables nested in the editor as deep as no file may bring them.
    for (const QTextDocument *part : {&body, header, footer})
        if (part && RichTables::Nesting(*part) > RichTables::kMaxNesting)
            return RichTables::TooDeepText();
    TPdfPagination pages(body, header, setup, footer);
    pages.UpdateTocPages();

    QBuffer pdf; // the properties Qt cannot write follow its pages
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setCreator(setup.Creator);
        writer.setTitle(setup.Title);
        const auto paper = [&writer, &pages](int page) {
            const TPdfPageSetup s = pages.PageSetup(page);
            const bool landscape = s.PageWidthMm > s.PageHeightMm;
            const QSizeF portrait = landscape ? QSizeF(s.PageHeightMm, s.PageWidthMm) : QSizeF(s.PageWidthMm, s.PageHeightMm);
            writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        };
        paper(0);
        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("Cannot write %1: the PDF could not be started").arg(QFileInfo(fileName).fileName());
        const double scale = writer.resolution() / Dpi;
        for (int i = 0; i < pages.PageCount(); ++i) {
            if (i > 0) {
                paper(i); // a new section's paper holds from its first page
                writer.newPage();
            }
            painter.save();
            painter.scale(scale, scale);
            pages.PaintPage(painter, i);
            painter.restore();
        }
        painter.end();
    }
    const QByteArray bytes = WithDocumentInfo(pdf.data(), {setup.Title, setup.Author, setup.Subject, setup.Creator});
    if (const QString why = WriteFileWhole(fileName, bytes); !why.isEmpty())
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), why);
    return {};
}

QString ExportDocumentPdf(const QString &fileName, const TRichDocument &doc, const TPdfPageSetup &base)
{
    TPdfPageSetup setup = PdfPageSetupOf(doc.FirstPage(), base);
    setup.TocEntryProperty = RichProperty::TocEntry;
    auto &parts = const_cast<TRichDocument &>(doc);
    return ExportPdf(fileName, *doc.Body(), doc.HasHeader() ? parts.Header() : nullptr, setup,
                     doc.HasFooter() ? parts.Footer() : nullptr);
}

QString ProposedPdfFileName(const QString &clientName)
{
    QString name;
    for (const QChar ch : clientName) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\'))
            name += QLatin1Char('-');
        else if (ch.category() != QChar::Other_Control)
            name += ch;
    }
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("."));
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Report");
    return name + QStringLiteral(".pdf");
}

QString ReportsFolder()
{
    const QString reports = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
    return QDir().mkpath(reports) ? reports : QString();
}
