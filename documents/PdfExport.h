#pragma once
// A finished document paginated by us and written as PDF: exact page margins,
// the page header and footer painted on every page with their page numbers,
// each section on its own paper and margins, and page numbers we can read back
// for the table of contents.
// QTextDocument::print adds margins and page numbers of its own and has no
// header hook. No widgets.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextDocument;
struct TPageLayout;
class TRichDocument;

struct TPdfPageSetup {
    // A4 with half-inch margins and the header a quarter inch from the top edge.
    double PageWidthMm = 210, PageHeightMm = 297;
    double MarginLeftMm = 12.7, MarginRightMm = 12.7, MarginTopMm = 12.7, MarginBottomMm = 12.7;
    double HeaderMm = 6.35;
    // The footer's distance from the bottom edge.
    double FooterMm = 6.35;
    QString Creator = QStringLiteral("Tallyra");
    // The document's properties, as a reader's title bar and document list show them.
    QString Title, Author, Subject;
    // The block property that marks a line of a table of contents (0: none).
    // Such a line reads "heading<TAB>page"; its page is rewritten from this pagination.
    int TocEntryProperty = 0;
};

// The setup of a page (points) with the creator, title and contents of `base`.
TPdfPageSetup PdfPageSetupOf(const TPageLayout &page, const TPdfPageSetup &base = {});

// A private copy of the document laid out on pages, one copy per section.
// `setup` gives the first section's page; a later section's first paragraph
// carries its own (RichProperty::SectionPage). Units are those of a 96-dpi
// device, the units the editors lay out tabs and pictures in.
class TPdfPagination {
public:
    TPdfPagination(const QTextDocument &body, const QTextDocument *header, const TPdfPageSetup &setup,
                   const QTextDocument *footer = nullptr);
    ~TPdfPagination();

    int PageCount() const;
    // The page (from 1) the block's first line is on; blocks are numbered as in the document given.
    int PageOfBlock(int blockNumber) const;
    // Rewrites the page numbers of the table of contents until they hold.
    void UpdateTocPages();

    // The paper of page `page` (from 0), in millimetres.
    TPdfPageSetup PageSetup(int page) const;
    // Paints page `page` (from 0) in page units, origin at the page's corner.
    void PaintPage(QPainter &painter, int page) const;

private:
    struct TSection;
    const TSection &SectionOfPage(int page, int *local) const;
    void NumberPages();

    TPdfPageSetup setup_;
    std::vector<std::unique_ptr<TSection>> sections_;
};

// Writes the document as PDF through a temporary file renamed over `fileName`
// at the end, so a failure leaves an older file whole. Returns an empty text on
// success, else what went wrong.
QString ExportPdf(const QString &fileName, const QTextDocument &body, const QTextDocument *header,
                  const TPdfPageSetup &setup = {}, const QTextDocument *footer = nullptr);

// The document as PDF: its sections on their own paper, its header and footer,
// its table of contents numbered as printed; creator and title from `base`.
QString ExportDocumentPdf(const QString &fileName, const TRichDocument &doc, const TPdfPageSetup &base = {});

// A file name for a client's PDF: no folder separators, no "..", no control
// characters; "Report.pdf" when nothing is left.
QString ProposedPdfFileName(const QString &clientName);

// The "reports" folder beside the program, where reports are saved: made when
// missing; empty when it cannot be made.
QString ReportsFolder();
