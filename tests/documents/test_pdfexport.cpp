// The PDF export read back by poppler's tools: page size and creator, the
// header on every page, no line on two pages, the body below a tall header,
// the footer's page numbers page by page above a body it ends early,
// table-of-contents numbers against the headings' pages, headings kept with
// what follows them, lossless pictures,
// and safe file names.
#include "MergeFields.h"
#include "PageLayout.h"
#include "PdfExport.h"
#include "RichDocument.h"
#include "RichTextOps.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

constexpr int TocProperty = QTextFormat::UserProperty + 4;

struct TWord {
    QString text;
    double x0, y0, x1, y1; // points from the page's top left
};
using TPage = QList<TWord>;

QList<TPage> wordsByPage(const QString &pdf)
{
    QList<TPage> pages;
    QXmlStreamReader xml(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page"))
            pages.append(TPage());
        else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const auto a = xml.attributes();
            TWord w{QString(), a.value("xMin").toDouble(), a.value("yMin").toDouble(), a.value("xMax").toDouble(),
                    a.value("yMax").toDouble()};
            w.text = xml.readElementText();
            pages.last().append(w);
        }
    }
    return pages;
}

QStringList texts(const TPage &page)
{
    QStringList out;
    for (const TWord &w : page)
        out << w.text;
    return out;
}

void addHeader(QTextDocument &header, int lines)
{
    QTextCursor c(&header);
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            c.insertBlock();
        c.insertText(i == 0 ? QStringLiteral("Statement of advice for Jane/Doe, 2026 Dec 16")
                            : QStringLiteral("Headerline%1").arg(i));
    }
}

// Numbered lines in mixed sizes, so page ends fall at odd positions.
void addRows(QTextCursor &c, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        QTextCharFormat f;
        f.setFontPointSize(9 + (i * 7) % 9);
        c.insertBlock();
        c.insertText(QStringLiteral("Row%1 the quick brown fox").arg(i, 3, 10, QLatin1Char('0')), f);
    }
}

QString pdfInfo(const QString &pdf) { return RunTool(QStringLiteral("pdfinfo"), {pdf}); }

// A table holding a paragraph and, in the same cell, the next level's table.
void addNestedTables(QTextDocument &doc, int depth)
{
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    for (int level = 1; level <= depth; ++level) {
        QTextTable *table = c.insertTable(1, 1, StandardTableFormat());
        c = table->cellAt(0, 0).firstCursorPosition();
        c.insertText(QStringLiteral("Level%1").arg(level));
    }
}

} // namespace

class TestPdfExport : public QObject {
    Q_OBJECT
private slots:
    void pagesHeaderAndLines_data();
    void pagesHeaderAndLines();
    void footerNumbersEachPage_data();
    void footerNumbersEachPage();
    void tocNumbersMatchHeadingPages_data();
    void tocNumbersMatchHeadingPages();
    void headingsStayWithWhatFollows_data();
    void headingsStayWithWhatFollows();
    void picturesAreLossless_data();
    void picturesAreLossless();
    void picturesTakeTheSizeTheDocumentGives_data();
    void picturesTakeTheSizeTheDocumentGives();
    void sectionsPrintOnTheirOwnPaper();
    void aThousandSectionsPrintWhole();
    void tablesNestedTooDeepAreRefused_data();
    void tablesNestedTooDeepAreRefused();
    void contentsReadAsWordsInEveryReader_data();
    void contentsReadAsWordsInEveryReader();
    void documentPropertiesAsReadersShowThem();
    void proposedFileName_data();
    void proposedFileName();
    void failedWriteSaysSo();

private:
    QTemporaryDir dir_;
};

void TestPdfExport::pagesHeaderAndLines_data()
{
    QTest::addColumn<int>("headerLines");
    QTest::newRow("one-line header") << 1;
    QTest::newRow("header taller than its space") << 6;
}

// Every row lands on exactly one page, in order, below the header, which is on
// every page; the pages are A4 and the creator is ours.
void TestPdfExport::pagesHeaderAndLines()
{
    QFETCH(int, headerLines);
    QTextDocument body, header;
    addHeader(header, headerLines);
    QTextCursor c(&body);
    c.insertText(QStringLiteral("Opening"));
    addRows(c, 1, 220);
    const QString pdf = dir_.filePath(QStringLiteral("rows%1.pdf").arg(headerLines));
    QCOMPARE(ExportPdf(pdf, body, &header), QString());

    const QString info = pdfInfo(pdf);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tallyra\\n"))), qPrintable(info));

    const QList<TPage> pages = wordsByPage(pdf);
    QVERIFY(pages.size() >= 4);
    QStringList rows;
    for (const TPage &page : pages) {
        QVERIFY(texts(page).contains(QStringLiteral("Jane/Doe,")));
        double headerBottom = 0, bodyTop = 1e9;
        for (const TWord &w : page) {
            if (w.text.startsWith(QLatin1String("Row")) || w.text == QLatin1String("Opening")) {
                bodyTop = std::min(bodyTop, w.y0);
                if (w.text != QLatin1String("Opening"))
                    rows << w.text;
            } else if (w.text.startsWith(QLatin1String("Headerline")) || w.text == QLatin1String("Jane/Doe,"))
                headerBottom = std::max(headerBottom, w.y1);
            // Nothing in the bottom margin (36 pt).
            QVERIFY2(w.y1 <= 841.89 - 36 + 1, qPrintable(w.text));
        }
        QVERIFY2(bodyTop > headerBottom, qPrintable(QStringLiteral("%1 %2").arg(bodyTop).arg(headerBottom)));
        QVERIFY(bodyTop >= 36 - 1);
    }
    QStringList expected;
    for (int i = 1; i <= 220; ++i)
        expected << QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0'));
    QCOMPARE(rows, expected); // a line drawn on two pages would show twice
}

void TestPdfExport::footerNumbersEachPage_data()
{
    QTest::addColumn<int>("footerLines");
    QTest::newRow("one-line footer") << 1;
    QTest::newRow("footer taller than the bottom margin") << 6;
}

// Each page's footer says which page it is of how many; it stands below every
// row of the page, its distance above the bottom edge, and every row is on
// exactly one page.
void TestPdfExport::footerNumbersEachPage()
{
    QFETCH(int, footerLines);
    QTextDocument body, footer;
    QTextCursor f(&footer);
    for (int i = 1; i < footerLines; ++i) {
        f.insertText(QStringLiteral("Footline%1").arg(i));
        f.insertBlock();
    }
    f.insertText(QStringLiteral("Page "));
    MergeFields::InsertPageField(f, MergeFields::kPageField);
    f.insertText(QStringLiteral(" of "));
    MergeFields::InsertPageField(f, MergeFields::kPagesField);
    QTextCursor c(&body);
    c.insertText(QStringLiteral("Opening"));
    addRows(c, 1, 220);
    const QString pdf = dir_.filePath(QStringLiteral("footer%1.pdf").arg(footerLines));
    QCOMPARE(ExportPdf(pdf, body, nullptr, TPdfPageSetup(), &footer), QString());

    const QList<TPage> pages = wordsByPage(pdf);
    QVERIFY(pages.size() >= 4);
    QStringList rows;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QStringList words = texts(pages[p]);
        const qsizetype at = words.lastIndexOf(QStringLiteral("Page"));
        QVERIFY2(at >= 0 && at + 3 < words.size(), qPrintable(words.join(u' ')));
        QCOMPARE(words.mid(at, 4), (QStringList{QStringLiteral("Page"), QString::number(p + 1), QStringLiteral("of"),
                                                QString::number(pages.size())}));
        double bodyBottom = 0, footerTop = 1e9, footerBottom = 0;
        for (const TWord &w : pages[p]) {
            bool number = false;
            w.text.toInt(&number);
            if (number || w.text == u"Page" || w.text == u"of" || w.text.startsWith(QLatin1String("Footline"))) {
                footerTop = std::min(footerTop, w.y0);
                footerBottom = std::max(footerBottom, w.y1);
                continue;
            }
            bodyBottom = std::max(bodyBottom, w.y1);
            if (w.text.startsWith(QLatin1String("Row")))
                rows << w.text;
        }
        QVERIFY2(bodyBottom < footerTop, qPrintable(QStringLiteral("%1 %2").arg(bodyBottom).arg(footerTop)));
        QVERIFY2(footerBottom <= 841.89 - 6.35 / 25.4 * 72 + 1, qPrintable(QString::number(footerBottom)));
    }
    QStringList expected;
    for (int i = 1; i <= 220; ++i)
        expected << QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0'));
    QCOMPARE(rows, expected);
}

// The contents' numbers come from our pagination, recomputed at export, and
// stand right-aligned at the right margin (tab stops in 96-dpi units), also
// for the table the editors insert on a page given in points.
void TestPdfExport::tocNumbersMatchHeadingPages_data()
{
    QTest::addColumn<bool>("editorsTable");
    QTest::newRow("entries with stale numbers") << false;
    QTest::newRow("the editors' table of contents") << true;
}

void TestPdfExport::tocNumbersMatchHeadingPages()
{
    QFETCH(bool, editorsTable);
    TRichDocument doc;
    // The page the PDF prints on, in points.
    doc.PageWidth = 210 / 25.4 * 72;
    doc.PageHeight = 297 / 25.4 * 72;
    doc.MarginLeft = doc.MarginRight = doc.MarginTop = doc.MarginBottom = 36;
    QTextDocument &body = *doc.Body();
    QTextCursor c(&body);
    const QStringList headings = {QStringLiteral("Scope"), QStringLiteral("Details"), QStringLiteral("Risks")};
    const double width = (210 - 2 * 12.7) / 25.4 * 96;
    if (!editorsTable)
        for (qsizetype i = 0; i < headings.size(); ++i) {
            QTextBlockFormat f;
            f.setProperty(TocProperty, true);
            f.setTabPositions({QTextOption::Tab(width - 4, QTextOption::RightTab)});
            if (i > 0)
                c.insertBlock(f);
            else
                c.setBlockFormat(f);
            c.insertText(headings[i] + QStringLiteral("\t0")); // stale numbers
        }
    else
        c.insertText(QStringLiteral("Contents"));
    int row = 1;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        c.insertBlock(QTextBlockFormat()); // rows are neither headings nor entries
        addRows(c, row, 70 + 50 * int(i));
        row += 70 + 50 * int(i);
        QTextBlockFormat h;
        h.setHeadingLevel(i == 2 ? 2 : 1); // an indented entry too
        c.insertBlock(h);
        QTextCharFormat big;
        big.setFontPointSize(16);
        c.insertText(headings[i], big);
    }
    if (editorsTable)
        QCOMPARE(RichText::InsertTableOfContents(doc, body.begin().length()), 3);
    const QString pdf = dir_.filePath(QStringLiteral("toc%1.pdf").arg(int(editorsTable)));
    TPdfPageSetup setup;
    setup.TocEntryProperty = TocProperty;
    QCOMPARE(ExportPdf(pdf, body, nullptr, setup), QString());

    const QList<TPage> pages = wordsByPage(pdf);
    QVERIFY(pages.size() >= 5);
    const TPage &first = pages[0];
    for (const QString &heading : headings) {
        int onPage = 0;
        for (qsizetype p = 1; p < pages.size(); ++p)
            if (texts(pages[p]).contains(heading))
                onPage = int(p) + 1;
        QVERIFY(onPage > 1);
        // The number is the other word on the heading's contents line.
        const qsizetype at = texts(first).indexOf(heading);
        QVERIFY(at >= 0);
        TWord number{};
        for (const TWord &w : first)
            if (std::abs(w.y0 - first[at].y0) < 1 && w.x0 > first[at].x1)
                number = w;
        QCOMPARE(number.text, QString::number(onPage));
        QVERIFY2(std::abs(number.x1 - (595 - 36 - 3)) < 3, qPrintable(QString::number(number.x1)));
    }
    if (!editorsTable)
        QVERIFY(std::as_const(body).begin().text().endsWith(QLatin1String("\t0"))); // the source is left alone
}

void TestPdfExport::headingsStayWithWhatFollows_data()
{
    QTest::addColumn<QString>("follows"); // after the heading: 't' a paragraph, 'p' a picture
    QTest::newRow("a picture") << "p";
    QTest::newRow("a line leading into a picture") << "tp";
    QTest::newRow("a paragraph") << "t";
    QTest::newRow("a heading under it, then a picture") << "hp";
}

// Wherever the page ends, a heading is on the page of what follows it: the
// next paragraph, or the picture that comes straight after it or after the
// one line leading into it. The contents follow the heading to its page.
void TestPdfExport::headingsStayWithWhatFollows()
{
    QFETCH(QString, follows);
    QImage chart(600, 300, QImage::Format_RGB32);
    chart.fill(Qt::darkCyan);
    // From a heading near the top of the page's last third down to its foot.
    for (int space = 640; space <= 980; space += 34) {
        QTextDocument body;
        body.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart")), chart);
        QTextCursor c(&body);
        QTextBlockFormat entry;
        entry.setProperty(TocProperty, true);
        entry.setTabPositions({QTextOption::Tab(600, QTextOption::RightTab)});
        c.setBlockFormat(entry);
        c.insertText(QStringLiteral("Outlook\t0"));
        QTextBlockFormat filler;
        filler.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        filler.setTopMargin(space);
        c.insertBlock(filler);
        c.insertText(QStringLiteral("Filler"));
        QTextBlockFormat heading;
        heading.setHeadingLevel(1);
        QTextCharFormat big;
        big.setFontPointSize(18);
        c.insertBlock(heading, big);
        c.insertText(QStringLiteral("Outlook"), big);
        for (const QChar part : follows) {
            if (part == QLatin1Char('h')) {
                heading.setHeadingLevel(2);
                c.insertBlock(heading, big);
                c.insertText(QStringLiteral("Detail"), big);
            } else if (part == QLatin1Char('t')) {
                c.insertBlock(QTextBlockFormat(), QTextCharFormat());
                c.insertText(QStringLiteral("Following"));
            } else {
                c.insertBlock(QTextBlockFormat(), QTextCharFormat());
                QTextImageFormat image;
                image.setName(QStringLiteral("chart"));
                image.setWidth(600);
                image.setHeight(300);
                c.insertImage(image);
            }
        }
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(QStringLiteral("Closing"));
        const QString pdf = dir_.filePath(QStringLiteral("heading%1.pdf").arg(space));
        TPdfPageSetup setup;
        setup.TocEntryProperty = TocProperty;
        QCOMPARE(ExportPdf(pdf, body, nullptr, setup), QString());

        const QList<TPage> pages = wordsByPage(pdf);
        const auto pageOf = [&](const QString &word) {
            for (qsizetype p = 1; p < pages.size(); ++p)
                if (texts(pages[p]).contains(word))
                    return int(p) + 1;
            return 0;
        };
        const int at = pageOf(QStringLiteral("Outlook"));
        const QString where = QStringLiteral("space %1: heading on page %2").arg(space).arg(at);
        QVERIFY2(at > 1, qPrintable(where));
        QCOMPARE(texts(pages[0]).value(1), QString::number(at));
        if (follows.contains(QLatin1Char('t')))
            QVERIFY2(pageOf(QStringLiteral("Following")) == at, qPrintable(where));
        if (follows.contains(QLatin1Char('h')))
            QVERIFY2(pageOf(QStringLiteral("Detail")) == at, qPrintable(where));
        if (follows.contains(QLatin1Char('p'))) {
            const QStringList images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           .mid(2);
            QCOMPARE(images.size(), 1);
            QVERIFY2(images[0].simplified().section(QLatin1Char(' '), 0, 0).toInt() == at, qPrintable(where));
        }
        QCOMPARE(pageOf(QStringLiteral("Filler")), 2);
    }
}

void TestPdfExport::picturesAreLossless_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("plain RGB") << int(QImage::Format_RGB32) << false;
    QTest::newRow("opaque, with an alpha channel (as charts draw)") << int(QImage::Format_ARGB32_Premultiplied) << false;
    QTest::newRow("see-through") << int(QImage::Format_ARGB32) << true;
}

// Pictures are embedded pixel for pixel (not as JPEG); an opaque one with an
// alpha channel gets no mask, a see-through one keeps its mask.
void TestPdfExport::picturesAreLossless()
{
    QFETCH(int, format);
    QFETCH(bool, transparent);
    QTextDocument body;
    QImage picture(320, 200, QImage::Format(format));
    picture.fill(Qt::white);
    for (int x = 0; x < 320; x += 2)
        for (int y = 0; y < 200; ++y)
            picture.setPixel(x, y, qRgba(x % 256, y, 128, transparent && x < 20 ? 0 : 255));
    body.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart1")), picture);
    QTextCursor c(&body);
    c.insertText(QStringLiteral("Chart below"));
    c.insertBlock();
    QTextImageFormat image;
    image.setName(QStringLiteral("chart1"));
    image.setWidth(320);
    image.setHeight(200);
    c.insertImage(image);
    const QString pdf = dir_.filePath(QStringLiteral("picture%1.pdf").arg(format));
    QCOMPARE(ExportPdf(pdf, body, nullptr), QString());
    const QStringList lines =
        RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), transparent ? 4 : 3); // two heading lines, the picture, its mask
    const QStringList cols = lines[2].simplified().split(QLatin1Char(' '));
    QCOMPARE(cols.value(3), QStringLiteral("320"));
    QCOMPARE(cols.value(4), QStringLiteral("200"));
    QCOMPARE(cols.value(8), QStringLiteral("image")); // not "jpeg"
    if (transparent)
        QVERIFY(lines[3].simplified().section(QLatin1Char(' '), 2, 2).endsWith(QLatin1String("mask")));
    // Read back pixel for pixel.
    const QString prefix = dir_.filePath(QStringLiteral("back%1").arg(format));
    RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), pdf, prefix});
    const QImage back(prefix + QStringLiteral("-000.png"));
    QCOMPARE(back.size(), picture.size());
    for (int y = 0; y < 200; y += 7)
        for (int x = 20; x < 320; x += 3)
            QCOMPARE(QColor(back.pixel(x, y)).rgb(), QColor(picture.pixel(x, y)).rgb());
}

void TestPdfExport::picturesTakeTheSizeTheDocumentGives_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("ppi"); // of a 320 x 200 picture as drawn on the page
    QTest::newRow("both given") << 320.0 << 200.0 << 96;
    QTest::newRow("half the width, height to scale") << 160.0 << 0.0 << 192;
    QTest::newRow("twice the height, width to scale") << 0.0 << 400.0 << 48;
    QTest::newRow("none given: its own size") << 0.0 << 0.0 << 96;
}

// A picture's size in the document is its size on paper, at 96 layout units
// to the inch; a missing side keeps the picture's proportions.
void TestPdfExport::picturesTakeTheSizeTheDocumentGives()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, ppi);
    QTextDocument body;
    QImage picture(320, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    body.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart")), picture);
    QTextImageFormat image;
    image.setName(QStringLiteral("chart"));
    if (width > 0)
        image.setWidth(width);
    if (height > 0)
        image.setHeight(height);
    QTextCursor(&body).insertImage(image);
    const QString pdf = dir_.filePath(QStringLiteral("sized.pdf"));
    QCOMPARE(ExportPdf(pdf, body, nullptr), QString());
    const QStringList lines =
        RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QStringList cols = lines[2].simplified().split(QLatin1Char(' '));
    QCOMPARE(cols.value(12).toInt(), ppi);
    QCOMPARE(cols.value(13).toInt(), ppi);
}

// A portrait A4 section, a landscape one that starts with a table, a Letter
// one: each page on its section's paper and margins, the header on all, and
// the contents' numbers counted across the sections.
void TestPdfExport::sectionsPrintOnTheirOwnPaper()
{
    TRichDocument doc;
    doc.SetFirstPage(PageLayout::WithMargins(doc.FirstPage(), 20, 20, 20, 20));
    addHeader(*doc.Header(), 1);
    QTextCursor c(doc.Body());
    c.insertText(QStringLiteral("Contents"));
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    c.insertBlock(heading);
    c.insertText(QStringLiteral("Wideplans"));
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("Portraittext"));
    QVERIFY(PageLayout::InsertSectionBreak(doc, c));
    const TPageLayout wide = PageLayout::WithMargins(PageLayout::WithOrientation(doc.FirstPage(), true), 10, 10, 10, 10);
    PageLayout::SetPageAt(doc, c.position(), wide);
    QTextTable *table = c.insertTable(2, 2, StandardTableFormat());
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Tablecell"));
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
    // A line that needs the landscape page's width.
    c.insertText(QStringLiteral("Landscapetext ") + QStringLiteral("wide ").repeated(60) + QStringLiteral("Lastword"));
    QVERIFY(PageLayout::InsertSectionBreak(doc, c));
    PageLayout::SetPageAt(doc, c.position(), PageLayout::WithOrientation(PageLayout::WithPaper(wide, PageLayout::Papers()[3]), false));
    c.insertBlock(heading);
    c.insertText(QStringLiteral("Letterheading"));
    QCOMPARE(PageLayout::Sections(doc).size(), 3);
    QTextCursor inCell = table->cellAt(1, 1).firstCursorPosition();
    QVERIFY(!PageLayout::InsertSectionBreak(doc, inCell)); // no page breaks inside a table
    QCOMPARE(RichText::InsertTableOfContents(doc, doc.Body()->begin().length()), 2);

    const QString pdf = dir_.filePath(QStringLiteral("sections.pdf"));
    TPdfPageSetup base;
    base.TocEntryProperty = RichProperty::TocEntry;
    QCOMPARE(ExportPdf(pdf, *doc.Body(), doc.Header(), PdfPageSetupOf(doc.FirstPage(), base)), QString());

    QCOMPARE(PdfPageSizes(pdf), (QStringList{QStringLiteral("595x842"), QStringLiteral("842x595"), QStringLiteral("612x792")}));

    const QList<TPage> pages = wordsByPage(pdf);
    QCOMPARE(pages.size(), 3);
    for (const TPage &page : pages)
        QVERIFY(texts(page).contains(QStringLiteral("Statement")));
    QVERIFY(texts(pages[0]).contains(QStringLiteral("Portraittext")));
    QVERIFY(texts(pages[1]).contains(QStringLiteral("Tablecell")));
    QVERIFY(texts(pages[2]).contains(QStringLiteral("Letterheading")));
    // The landscape section's text runs to its own margin, 10 mm from the wide page's edge.
    double right = 0;
    for (const TWord &w : pages[1])
        right = std::max(right, w.x1);
    QVERIFY2(right > 700 && right < 842 - 10 / 25.4 * 72 + 1, qPrintable(QString::number(right)));
    for (const TWord &w : pages[0])
        QVERIFY2(w.x0 > 20 / 25.4 * 72 - 1, qPrintable(w.text)); // the first section's margin
    // Contents: "Letterheading" is on page 3.
    const TPage &first = pages[0];
    const qsizetype at = texts(first).indexOf(QStringLiteral("Letterheading"));
    QVERIFY(at >= 0);
    QString number;
    for (const TWord &w : first)
        if (std::abs(w.y0 - first[at].y0) < 1 && w.x0 > first[at].x1)
            number = w.text;
    QCOMPARE(number, QStringLiteral("3"));
}

// A report of a thousand sections, portrait and landscape by turns, some with
// a table or a picture, some ending with their table, some opening with a
// list: each section on its own page of its own paper, from the top of it,
// with its own text and nothing of another's, its table and its picture on it,
// and no page more.
void TestPdfExport::aThousandSectionsPrintWhole()
{
    constexpr int sections = 1000;
    TRichDocument doc;
    doc.SetStandardStyles();
    addHeader(*doc.Header(), 1);
    QImage mark(40, 30, QImage::Format_RGB32);
    mark.fill(Qt::darkGreen);
    const QString picture = doc.AddImage(mark, QStringLiteral("mark"));
    const TPageLayout tall = doc.FirstPage();
    const TPageLayout wide = PageLayout::WithOrientation(tall, true);
    QTextCursor c(doc.Body());
    QStringList expectedSizes;
    for (int i = 0; i < sections; ++i) {
        const bool landscape = i % 2 == 1;
        if (i > 0) {
            QTextBlockFormat start;
            start.setProperty(RichProperty::SectionPage, (landscape ? wide : tall).ToVariant());
            start.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.insertBlock(start);
        }
        if (i % 13 == 6)
            c.createList(QTextListFormat::ListDisc); // a section that opens with a list
        c.insertText(QStringLiteral("Section%1").arg(i, 4, 10, QLatin1Char('0')));
        for (int p = 0; p < 3; ++p) {
            c.insertBlock(QTextBlockFormat());
            c.insertText(QStringLiteral("What the figures of this part mean for your retirement, and how they were worked out. ").repeated(2));
        }
        if (i % 7 == 3 || i % 7 == 5) { // the second ends with its table, an empty paragraph after it
            QTextTable *table = c.insertTable(2, 2, StandardTableFormat());
            table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("Cell%1").arg(i, 4, 10, QLatin1Char('0')));
            c = table->lastCursorPosition();
            c.movePosition(QTextCursor::NextBlock);
            if (i % 7 == 3)
                c.insertText(QStringLiteral("Below%1").arg(i, 4, 10, QLatin1Char('0')));
        }
        if (i % 50 == 25) {
            c.insertBlock(QTextBlockFormat());
            QTextImageFormat image;
            image.setName(picture);
            image.setWidth(40);
            image.setHeight(30);
            c.insertImage(image);
        }
        expectedSizes << (landscape ? QStringLiteral("842x595") : QStringLiteral("595x842"));
    }
    QCOMPARE(PageLayout::Sections(doc).size(), sections);

    const QString pdf = dir_.filePath(QStringLiteral("thousand.pdf"));
    QCOMPARE(ExportDocumentPdf(pdf, doc), QString());
    QCOMPARE(PdfPageSizes(pdf), expectedSizes);

    const QList<TPage> pages = wordsByPage(pdf);
    QCOMPARE(pages.size(), sections);
    static const QRegularExpression ours(QStringLiteral("^(Section|Cell|Below)(\\d{4})$"));
    double firstTop = -1;
    for (int i = 0; i < sections; ++i) {
        QStringList marks;
        for (const TWord &w : pages[i]) {
            const auto m = ours.match(w.text);
            if (m.hasMatch()) {
                QCOMPARE(m.captured(2).toInt(), i); // nothing of another section
                marks << m.captured(1);
            }
            if (m.hasMatch() && m.captured(1) == u"Section") { // at the top of its page, as the first section
                if (firstTop < 0)
                    firstTop = w.y0;
                QVERIFY2(std::abs(w.y0 - firstTop) < 1, qPrintable(QStringLiteral("%1 at %2").arg(w.text).arg(w.y0)));
            }
        }
        QStringList expected{QStringLiteral("Section")};
        if (i % 7 == 3 || i % 7 == 5)
            expected << QStringLiteral("Cell");
        if (i % 7 == 3)
            expected << QStringLiteral("Below");
        QCOMPARE(marks, expected);
        QVERIFY(texts(pages[i]).contains(QStringLiteral("Statement")));
    }
    // The pictures, each on its section's page.
    QList<int> picturePages;
    const QStringList listed = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    for (const QString &line : listed.mid(2))
        if (const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts); !fields.isEmpty())
            picturePages << fields[0].toInt();
    QList<int> expectedPictures;
    for (int i = 25; i < sections; i += 50)
        expectedPictures << i + 1;
    QCOMPARE(picturePages, expectedPictures);
}

// Tables nested in the editor deeper than a file may bring them: 8 levels
// print, one more is refused with a message that names the limit, in the body
// or the header alike, and the file already there stays as it was.
void TestPdfExport::tablesNestedTooDeepAreRefused_data()
{
    QTest::addColumn<bool>("inHeader");
    QTest::addColumn<int>("depth");
    QTest::newRow("8 deep") << false << 8;
    QTest::newRow("9 deep") << false << 9;
    QTest::newRow("9 deep in the header") << true << 9;
}

void TestPdfExport::tablesNestedTooDeepAreRefused()
{
    QFETCH(bool, inHeader);
    QFETCH(int, depth);
    QTextDocument body(QStringLiteral("Opening words")), header(QStringLiteral("Header words"));
    addNestedTables(inHeader ? header : body, depth);
    const QString pdf = dir_.filePath(QStringLiteral("nested.pdf"));
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate) && old.write("the report before") > 0);
    old.close();

    const QString error = ExportPdf(pdf, body, &header);
    if (depth <= 8) {
        QCOMPARE(error, QString());
        const QStringList words = texts(wordsByPage(pdf).value(0));
        for (int level = 1; level <= depth; ++level)
            QVERIFY2(words.contains(QStringLiteral("Level%1").arg(level)), qPrintable(words.join(QLatin1Char(' '))));
        return;
    }
    QVERIFY2(error.contains(QStringLiteral("tables nested more than 8 deep")), qPrintable(error));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the report before"));
}

void TestPdfExport::contentsReadAsWordsInEveryReader_data()
{
    QTest::addColumn<int>("headings");
    QTest::newRow("a page of short entries") << 36;
    QTest::newRow("half a page of entries") << 20;
}

// A contents page of short entries, their numbers at the right edge: Qt PDF
// (PDFium, as Chromium has it) reads the same words as poppler, not letters
// one under another, and the entries lead to their numbers with dots.
void TestPdfExport::contentsReadAsWordsInEveryReader()
{
    QFETCH(int, headings);
    TRichDocument doc;
    doc.SetStandardStyles();
    QTextCursor c(doc.Body());
    c.insertText(QStringLiteral("Contents"));
    for (int i = 1; i <= headings; ++i) {
        c.insertBlock();
        doc.ApplyStyle(c, QStringLiteral("Heading1"));
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("Part %1").arg(i));
        c.insertBlock();
        doc.ApplyStyle(c, QStringLiteral("Normal"));
        f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("Some words of part %1.").arg(i));
    }
    QCOMPARE(RichText::InsertTableOfContents(doc, doc.Body()->begin().length()), headings);
    const QString pdf = dir_.filePath(QStringLiteral("contents%1.pdf").arg(headings));
    QCOMPARE(ExportDocumentPdf(pdf, doc), QString());

    QPdfDocument read;
    QCOMPARE(read.load(pdf), QPdfDocument::Error::None);
    const QString poppler = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                                   QStringLiteral("1"), QStringLiteral("-layout"), pdf,
                                                                   QStringLiteral("-")});
    const auto words = [](const QString &text) {
        QStringList w = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        w.sort();
        return w;
    };
    QCOMPARE(words(read.getAllText(0).text()), words(poppler));
    for (int i = 1; i <= headings; ++i)
        QVERIFY2(poppler.contains(QRegularExpression(QStringLiteral("\\bPart %1 \\.{10,} +%2\\n").arg(i).arg(i + 1))),
                 qPrintable(poppler));
}

// The title, author and subject given reach the file's properties as poppler
// and Qt PDF read them; the pages Qt wrote are kept.
void TestPdfExport::documentPropertiesAsReadersShowThem()
{
    QTextDocument body;
    QTextCursor(&body).insertText(QStringLiteral("Onepage"));
    TPdfPageSetup setup;
    setup.Title = QStringLiteral("Freedom Report - Mrs Zoë O'Brien (née Smith)");
    setup.Author = QStringLiteral("Alex Adviser");
    setup.Subject = QStringLiteral("Statement of advice: Actions you can take");
    const QString pdf = dir_.filePath(QStringLiteral("properties.pdf"));
    QCOMPARE(ExportPdf(pdf, body, nullptr, setup), QString());
    const QString info = pdfInfo(pdf);
    const auto property = [&info](const char *name) {
        return QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(QLatin1String(name)), QRegularExpression::MultilineOption)
            .match(info).captured(1).trimmed();
    };
    QCOMPARE(property("Title"), setup.Title);
    QCOMPARE(property("Author"), setup.Author);
    QCOMPARE(property("Subject"), setup.Subject);
    QCOMPARE(property("Creator"), QStringLiteral("Tallyra"));
    QCOMPARE(property("Pages"), QStringLiteral("1"));
    QVERIFY2(!property("CreationDate").isEmpty(), qPrintable(info));
    QVERIFY2(!info.contains(QStringLiteral("Syntax")), qPrintable(info));
    QPdfDocument read;
    QCOMPARE(read.load(pdf), QPdfDocument::Error::None);
    QCOMPARE(read.metaData(QPdfDocument::MetaDataField::Title).toString(), setup.Title);
    QCOMPARE(read.metaData(QPdfDocument::MetaDataField::Author).toString(), setup.Author);
    QCOMPARE(read.metaData(QPdfDocument::MetaDataField::Subject).toString(), setup.Subject);
    QCOMPARE(read.getAllText(0).text().trimmed(), QStringLiteral("Onepage"));
}

void TestPdfExport::proposedFileName_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Jane Citizen" << "Jane Citizen.pdf";
    QTest::newRow("slash") << "Jane/John Smith" << "Jane-John Smith.pdf";
    QTest::newRow("climbing out") << "../../etc/passwd" << "-.-etc-passwd.pdf";
    QTest::newRow("backslash and dots") << "a\\..\\b" << "a-.-b.pdf";
    QTest::newRow("control character") << QStringLiteral("Ann\nLee") << "AnnLee.pdf";
    QTest::newRow("nothing left") << "..." << "Report.pdf";
    QTest::newRow("empty") << "" << "Report.pdf";
}

void TestPdfExport::proposedFileName()
{
    QFETCH(QString, client);
    QFETCH(QString, expected);
    const QString name = ProposedPdfFileName(client);
    QCOMPARE(name, expected);
    // And it writes a file right in the folder chosen.
    QTextDocument body(QStringLiteral("Text"));
    QTemporaryDir folder;
    QCOMPARE(ExportPdf(folder.filePath(name), body, nullptr), QString());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{name});
}

void TestPdfExport::failedWriteSaysSo()
{
    QTextDocument body(QStringLiteral("Text"));
    const QString error = ExportPdf(dir_.filePath(QStringLiteral("missing/folder/x.pdf")), body, nullptr);
    QVERIFY(error.startsWith(QLatin1String("Cannot write x.pdf")));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("missing"))));
}

QTEST_MAIN(TestPdfExport)
#include "test_pdfexport.moc"
