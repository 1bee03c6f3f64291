#pragma once
// A finished document paginated by us and written as PDF: exact page margins,
// the page header painted on every page, and page numbers we can read back for
// the table of contents. QTextDocument::print adds margins and page numbers of
// its own and has no header hook. No widgets.
#include <QList>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

struct TPdfPageSetup {
    // A4 with half-inch margins and the header a quarter inch from the top edge.
    double PageWidthMm = 210, PageHeightMm = 297;
    double MarginLeftMm = 12.7, MarginRightMm = 12.7, MarginTopMm = 12.7, MarginBottomMm = 12.7;
    double HeaderMm = 6.35;
    QString Creator = QStringLiteral("Tallyra");
    QString Title;
    // The block property that marks a line of a table of contents (0: none).
    // Such a line reads "heading<TAB>page"; its page is rewritten from this pagination.
    int TocEntryProperty = 0;
};

// A private copy of the document laid out on pages. Units are those of a
// 96-dpi device, the units the editors lay out tabs and pictures in.
class TPdfPagination {
public:
    TPdfPagination(const QTextDocument &body, const QTextDocument *header, const TPdfPageSetup &setup);
    ~TPdfPagination();

    int PageCount() const;
    // The page (from 1) the block's first line is on.
    int PageOfBlock(int blockNumber) const;
    // Rewrites the page numbers of the table of contents until they hold.
    void UpdateTocPages();

    double PageWidth() const { return pageWidth_; }
    double PageHeight() const { return pageHeight_; }
    double BodyTop() const { return bodyTop_; }
    double BodyHeight() const { return bodyHeight_; }
    // Paints page `page` (from 0) in page units, origin at the page's corner.
    void PaintPage(QPainter &painter, int page) const;

    const QTextDocument &Body() const { return *body_; }

private:
    TPdfPageSetup setup_;
    std::unique_ptr<QTextDocument> body_;
    std::unique_ptr<QTextDocument> header_;
    double pageWidth_ = 0, pageHeight_ = 0, left_ = 0, bodyTop_ = 0, bodyHeight_ = 0, headerTop_ = 0;
};

// Writes the document as PDF through a temporary file renamed over `fileName`
// at the end, so a failure leaves an older file whole. Returns an empty text on
// success, else what went wrong.
QString ExportPdf(const QString &fileName, const QTextDocument &body, const QTextDocument *header,
                  const TPdfPageSetup &setup = {});

// A file name for a client's PDF: no folder separators, no "..", no control
// characters; "Report.pdf" when nothing is left.
QString ProposedPdfFileName(const QString &clientName);
