// pdf_sections_growth: the PDF export of a report of 1,000 sections over that
// of the same report cut to 100 sections. Each section is laid out on its own,
// so the time grows with the sections (10 when it grows in step with them).
#include "Bench.h"
#include "PageLayout.h"
#include "PdfExport.h"
#include "RichDocument.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>

#include <cstdio>
#include <cstdlib>

namespace {

// Sections of a heading and three paragraphs, portrait and landscape by turns,
// every seventh with a table.
void fill(TRichDocument &doc, int sections)
{
    doc.SetStandardStyles();
    QTextCursor(doc.Header()).insertText(QStringLiteral("Statement of Advice: Jane and John Citizen"));
    const TPageLayout tall = doc.FirstPage();
    const TPageLayout wide = PageLayout::WithOrientation(tall, true);
    QTextCursor c(doc.Body());
    for (int i = 0; i < sections; ++i) {
        QTextBlockFormat heading;
        heading.setHeadingLevel(1);
        if (i > 0) {
            heading.setProperty(RichProperty::SectionPage, (i % 2 ? wide : tall).ToVariant());
            heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.insertBlock(heading);
        } else {
            c.setBlockFormat(heading);
        }
        c.insertText(QStringLiteral("Part %1").arg(i + 1));
        for (int p = 0; p < 3; ++p) {
            c.insertBlock(QTextBlockFormat());
            c.insertText(QStringLiteral("What the figures of this part mean for your retirement, and how they were worked out. ").repeated(2));
        }
        if (i % 7 == 3) {
            QTextTable *table = c.insertTable(3, 3, StandardTableFormat());
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("$ %1").arg((r + 1) * (k + 2) * 1000));
            c = table->lastCursorPosition();
            c.movePosition(QTextCursor::NextBlock);
        }
    }
}

double exportSeconds(int sections, int repeats, const QString &file)
{
    TRichDocument doc;
    fill(doc, sections);
    QString error;
    const double seconds = BestSeconds(repeats, [&] { error = ExportDocumentPdf(file, doc); });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "pdf_sections_growth: %s\n", qPrintable(error));
        std::exit(1);
    }
    return seconds;
}

} // namespace

TBenchRegistrar pdfSectionsGrowthFigure("pdf_sections_growth", 97, [](TBenchContext &ctx) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sections.pdf"));
    const double hundred = exportSeconds(100, 5, file);
    const double thousand = exportSeconds(1000, 2, file);
    ctx.Report(QStringLiteral("pdf_sections_growth"), thousand / hundred, QStringLiteral("ratio"), QStringLiteral("<= 15"));
    ctx.Info(QStringLiteral("pdf_sections_1000_ms"), thousand * 1000, QStringLiteral("ms"));
});
