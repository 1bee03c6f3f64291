#include "PdfExport.h"

#include "RichTextOps.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Dpi = RichText::kLayoutDpi;
double mmToUnits(double mm) { return mm / 25.4 * Dpi; }

std::unique_ptr<QTextDocument> layoutCopy(const QTextDocument &source)
{
    std::unique_ptr<QTextDocument> doc(source.clone());
    // The editors' tab stops and picture sizes are in 96-dpi units.
    RichText::UseLayoutDevice(doc.get());
    doc->setDocumentMargin(0);
    return doc;
}

} // namespace

TPdfPagination::TPdfPagination(const QTextDocument &body, const QTextDocument *header, const TPdfPageSetup &setup)
    : setup_(setup)
{
    pageWidth_ = mmToUnits(setup.PageWidthMm);
    pageHeight_ = mmToUnits(setup.PageHeightMm);
    left_ = mmToUnits(setup.MarginLeftMm);
    const double width = pageWidth_ - left_ - mmToUnits(setup.MarginRightMm);
    headerTop_ = mmToUnits(setup.HeaderMm);
    bodyTop_ = mmToUnits(setup.MarginTopMm);
    if (header && !header->isEmpty()) {
        header_ = layoutCopy(*header);
        header_->setTextWidth(width);
        // A header taller than its space pushes the body down, as word processors do.
        bodyTop_ = std::max(bodyTop_, headerTop_ + header_->size().height());
    }
    // Whole-number page heights: a fractional one lets rounding show a line's
    // edge on the page before the one it belongs to.
    bodyHeight_ = std::floor(pageHeight_ - bodyTop_ - mmToUnits(setup.MarginBottomMm));
    body_ = layoutCopy(body);
    body_->setPageSize(QSizeF(width, bodyHeight_));
    body_->pageCount(); // lay out before any position is read
}

TPdfPagination::~TPdfPagination() = default;

int TPdfPagination::PageCount() const { return std::max(1, body_->pageCount()); }

int TPdfPagination::PageOfBlock(int blockNumber) const
{
    body_->pageCount();
    const QTextBlock b = body_->findBlockByNumber(blockNumber);
    if (!b.isValid())
        return 1;
    double y = body_->documentLayout()->blockBoundingRect(b).top();
    // A block's first line may have been moved to the next page: ask the line.
    if (const QTextLayout *l = b.layout(); l && l->lineCount() > 0)
        y = l->position().y() + l->lineAt(0).y();
    return int(y / bodyHeight_) + 1;
}

void TPdfPagination::UpdateTocPages()
{
    if (setup_.TocEntryProperty == 0)
        return;
    // A new number can be wider and move the headings: repeat until it holds.
    for (int pass = 0; pass < 4; ++pass) {
        body_->pageCount();
        QList<QTextBlock> entries;
        QList<QTextBlock> headings;
        for (QTextBlock b = body_->begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            if (f.property(setup_.TocEntryProperty).toBool())
                entries.append(b);
            else if (f.headingLevel() >= 1 && !b.text().trimmed().isEmpty())
                headings.append(b);
        }
        bool changed = false;
        qsizetype next = 0;
        for (const QTextBlock &entry : entries) {
            const QString text = entry.text();
            const qsizetype tab = text.lastIndexOf(QLatin1Char('\t'));
            if (tab < 0)
                continue;
            const QString title = text.left(tab).trimmed();
            // Entries and headings come in the same order; match by text so an
            // edited heading does not shift every number after it.
            qsizetype found = -1;
            for (qsizetype h = next; h < headings.size(); ++h)
                if (headings[h].text().trimmed() == title) {
                    found = h;
                    break;
                }
            if (found < 0)
                continue;
            next = found + 1;
            const QString page = QString::number(PageOfBlock(headings[found].blockNumber()));
            if (text.mid(tab + 1) == page)
                continue;
            QTextCursor c(body_.get());
            c.setPosition(entry.position() + int(tab) + 1);
            c.setPosition(entry.position() + int(text.size()), QTextCursor::KeepAnchor);
            const QTextCharFormat format = c.charFormat();
            c.insertText(page, format);
            changed = true;
        }
        if (!changed)
            return;
    }
}

void TPdfPagination::PaintPage(QPainter &painter, int page) const
{
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::Antialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    if (header_) {
        painter.save();
        painter.translate(left_, headerTop_);
        context.clip = QRectF(-left_, 0, pageWidth_, header_->size().height());
        header_->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.save();
    painter.translate(left_, bodyTop_);
    // The clip ends one unit short of the next page, or a line at the top of
    // that page shows its edge here too.
    const QRectF clip(-left_, 0, pageWidth_, bodyHeight_ - 1);
    painter.setClipRect(clip);
    painter.translate(0, -page * bodyHeight_);
    context.clip = clip.translated(0, page * bodyHeight_);
    body_->documentLayout()->draw(&painter, context);
    painter.restore();
}

QString ExportPdf(const QString &fileName, const QTextDocument &body, const QTextDocument *header,
                  const TPdfPageSetup &setup)
{
    TPdfPagination pages(body, header, setup);
    pages.UpdateTocPages();

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setCreator(setup.Creator);
        writer.setTitle(setup.Title);
        writer.setPageSize(QPageSize(QSizeF(setup.PageWidthMm, setup.PageHeightMm), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return QStringLiteral("Cannot write %1: the PDF could not be started").arg(QFileInfo(fileName).fileName());
        }
        const double scale = writer.resolution() / Dpi;
        for (int i = 0; i < pages.PageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            pages.PaintPage(painter, i);
            painter.restore();
        }
        painter.end();
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString());
    return {};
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
