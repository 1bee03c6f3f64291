// The PDF export of a finished statement of advice by our own pagination
// (header on every page, contents page numbers recomputed, lossless pictures)
// against QTextDocument::print of the same text to a PDF writer, both to
// files. Leaves the sample in build/bench/soa-sample.pdf.
#include "Bench.h"
#include "PdfExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

namespace {

constexpr int TocProperty = QTextFormat::UserProperty + 4;

// About twenty pages: seven sections with headings, paragraphs, a table and a
// chart picture each, and a table of contents at the top.
void sampleReport(QTextDocument &body, QTextDocument &header)
{
    QTextCursor h(&header);
    h.insertText(QStringLiteral("Statement of Advice: Jane and John Citizen\t2026 Dec 16"));

    QImage chart(900, 500, QImage::Format_RGB32);
    chart.fill(Qt::white);
    {
        QPainter p(&chart);
        for (int i = 0; i < 30; ++i)
            p.fillRect(20 + i * 29, 480 - (i * 37) % 400, 22, (i * 37) % 400, QColor(40 + i * 6, 120, 200));
    }
    body.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart")), chart);

    QTextCursor c(&body);
    const QStringList sections = {QStringLiteral("Title page"),  QStringLiteral("Scope and objectives"),
                                  QStringLiteral("Your details"), QStringLiteral("Life expectancy"),
                                  QStringLiteral("Sustainable consumption"), QStringLiteral("What-if actions"),
                                  QStringLiteral("Risks, assumptions and method")};
    const double width = (210 - 2 * 12.7) / 25.4 * 96;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        QTextBlockFormat f;
        f.setProperty(TocProperty, true);
        f.setTabPositions({QTextOption::Tab(width - 4, QTextOption::RightTab)});
        if (i > 0)
            c.insertBlock(f);
        else
            c.setBlockFormat(f);
        c.insertText(sections[i] + QStringLiteral("\t0"));
    }
    const QString para = QStringLiteral(
        "This paragraph explains, in plain words, what the figures of this section mean for your retirement "
        "and how they were worked out from the details you gave us. ");
    for (const QString &section : sections) {
        QTextBlockFormat hf;
        hf.setHeadingLevel(1);
        hf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat big;
        big.setFontPointSize(18);
        big.setFontWeight(QFont::Bold);
        c.insertBlock(hf, big);
        c.insertText(section, big);
        QTextCharFormat normal;
        normal.setFontPointSize(11);
        for (int p = 0; p < 14; ++p) {
            c.insertBlock(QTextBlockFormat(), normal);
            c.insertText(para.repeated(1 + p % 3), normal);
        }
        QTextTable *table = c.insertTable(8, 4);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 4; ++k)
                table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("$ %1").arg((r + 1) * (k + 3) * 1000));
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        QTextImageFormat image;
        image.setName(QStringLiteral("chart"));
        image.setWidth(600);
        image.setHeight(333);
        c.insertImage(image);
    }
}

} // namespace

TBenchRegistrar soaPdfExportFigure("soa_pdf_export", 95, [](TBenchContext &ctx) {
    QTextDocument body, header;
    sampleReport(body, header);
    const QString out = QCoreApplication::applicationDirPath();
    const QString ours = QDir(out).filePath(QStringLiteral("soa-sample.pdf"));
    const QString floorFile = QDir(out).filePath(QStringLiteral("soa-sample-print.pdf"));
    TPdfPageSetup setup;
    setup.TocEntryProperty = TocProperty;
    setup.Title = QStringLiteral("Statement of Advice");

    const double floor = BestSeconds(3, [&] {
        QPdfWriter writer(floorFile);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setCreator(QStringLiteral("Tallyra"));
        body.print(&writer);
    });
    QString error;
    const double mine = BestSeconds(3, [&] { error = ExportPdf(ours, body, &header, setup); });
    QFile::remove(floorFile);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "soa_pdf_export: %s\n", qPrintable(error));
        std::exit(1);
    }
    ctx.Report(QStringLiteral("soa_pdf_export"), mine / floor, QStringLiteral("ratio"), QStringLiteral("<= 3"));
    ctx.Info(QStringLiteral("soa_pdf_export_ms"), mine * 1000, QStringLiteral("ms"));
});
