// The PDF viewer on real PDFs written by our own export: it loads, moves through
// pages and views, zooms in its fixed steps, highlights and steps through the
// hits of a search, copies selected text, drags the view with the hand tool,
// turns the pages, and after a cancelled save (or an unreadable file) opens
// empty rather than with the last PDF.
#include "FormPDF.h"
#include "PdfExport.h"
#include "PdfViewerEngine.h"
#include "ColourContrast.h"
#include "DialogAnswers.h"
#include "UiSkin.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

class TestPdfViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void navigatesFindsAndZooms();
    void findHighlightsEveryHit_data();
    void findHighlightsEveryHit();
    void selectedTextGoesToTheClipboard();
    void theHandToolDragsTheView();
    void rotationTurnsThePages();
    void theRibbonReadsWhole_data();
    void theRibbonReadsWhole();
    void opensEmptyAfterCancel_data();
    void opensEmptyAfterCancel();

private:
    QTemporaryDir dir_;
    QString pdf_;
    QString report_; // a statement of advice's look: a page header and paragraphs
};

namespace {

// The viewer shown on the report, at a zoom that shows a page's top whole.
struct TShownViewer {
    explicit TShownViewer(const QString &file)
    {
        viewer.resize(900, 700);
        viewer.show();
        ok = QTest::qWaitForWindowExposed(&viewer) && viewer.LoadFromFile(file);
        if (ok)
            viewer.Engine()->SetZoomFactor(1.0);
    }
    TPdfViewerEngine *view() const { return viewer.Engine(); }
    QWidget *viewport() const { return qobject_cast<QAbstractScrollArea *>(viewer.pdf1)->viewport(); }
    // The viewport point of `at` (points on an upright page).
    QPoint onScreen(int page, const QPointF &at) const
    {
        const QRect r = view()->PageRect(page);
        const double scale = r.width() / viewer.Document()->pagePointSize(page).width();
        return (r.topLeft() + at * scale).toPoint();
    }
    // The bounds, in points, of the first occurrence of `text` on the page.
    QRectF boundsOf(int page, const QString &text) const
    {
        const int at = int(viewer.Document()->getAllText(page).text().indexOf(text));
        return at < 0 ? QRectF() : viewer.Document()->getSelectionAtIndex(page, at, int(text.size())).boundingRectangle();
    }
    TfrmPDF viewer;
    bool ok = false;
};

// The share of the area's pixels that are shaded (a warm tint over white paper).
double shaded(const QImage &image, const QRect &area)
{
    int tinted = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (c.red() > 200 && c.blue() < 190 && c.green() > 120)
                ++tinted;
        }
    return all ? double(tinted) / all : 0;
}

} // namespace

void TestPdfViewer::initTestCase()
{
    QTextDocument body;
    QTextCursor c(&body);
    const QStringList words = {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Zebra")};
    for (qsizetype i = 0; i < words.size(); ++i) {
        QTextBlockFormat f;
        if (i > 0)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.insertBlock(f);
        c.insertText(words[i] + QStringLiteral(" page"));
    }
    pdf_ = dir_.filePath(QStringLiteral("Jane Citizen.pdf"));
    QCOMPARE(ExportPdf(pdf_, body, nullptr), QString());

    QTextDocument report, header;
    header.setPlainText(QStringLiteral("Statement of Advice for Jane Citizen"));
    QTextCursor r(&report);
    r.insertText(QStringLiteral("Zebra, zebra and ZEBRA are one word to a search."));
    r.insertBlock();
    r.insertText(QStringLiteral("The phrase ends a line: zebra"));
    r.insertText(QString(QChar::LineSeparator));
    r.insertText(QStringLiteral("crossing starts the next."));
    r.insertBlock();
    r.insertText(QStringLiteral("A line to copy"));
    for (int i = 0; i < 60; ++i) { // enough paragraphs to fill the first page
        r.insertBlock();
        r.insertText(QStringLiteral("Your retirement plan, paragraph %1.").arg(i + 1));
    }
    QTextBlockFormat next;
    next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    r.insertBlock(next);
    r.insertText(QStringLiteral("The last page names the zebra once."));
    report_ = dir_.filePath(QStringLiteral("Report.pdf"));
    QCOMPARE(ExportPdf(report_, report, &header), QString());
}

void TestPdfViewer::navigatesFindsAndZooms()
{
    TfrmPDF viewer;
    QVERIFY(viewer.LoadFromFile(pdf_));
    QCOMPARE(viewer.Document()->pageCount(), 3);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("View a PDF document"));
    QCOMPARE(viewer.CurrentPage(), 0);
    QVERIFY(!viewer.actPreviousPage->isEnabled());

    viewer.actNextPage->trigger();
    QCOMPARE(viewer.CurrentPage(), 1);
    viewer.actLastPage->trigger();
    QCOMPARE(viewer.CurrentPage(), 2);
    QVERIFY(!viewer.actNextPage->isEnabled());
    viewer.actNextPage->trigger(); // stays on the last page
    QCOMPARE(viewer.CurrentPage(), 2);
    QVERIFY(viewer.actPreviousView->isEnabled());
    viewer.actPreviousView->trigger();
    QCOMPARE(viewer.CurrentPage(), 1);
    viewer.actNextView->trigger();
    QCOMPARE(viewer.CurrentPage(), 2);
    viewer.actFirstPage->trigger();
    QCOMPARE(viewer.CurrentPage(), 0);

    QTest::keyClicks(viewer.edtFind, QStringLiteral("zebra"));
    viewer.actFindNext->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.CurrentPage(), 2, kLongestWaitMs);

    const int tenPercent = viewer.cmbZoom->findText(QStringLiteral("10%"));
    QVERIFY(tenPercent >= 0);
    viewer.cmbZoom->setCurrentIndex(tenPercent);
    emit viewer.cmbZoom->activated(tenPercent);
    TPdfViewerEngine *view = viewer.Engine();
    QCOMPARE(view->ZoomMode(), TPdfViewerEngine::TZoom::Custom);
    QCOMPARE(view->ZoomFactor(), 0.1);
    viewer.actZoomOut->trigger(); // not below the smallest step
    QCOMPARE(view->ZoomFactor(), 0.1);
    viewer.actZoomIn->trigger(); // to the next step, which the list then shows
    QCOMPARE(view->ZoomFactor(), 0.25);
    QCOMPARE(viewer.cmbZoom->currentText(), QStringLiteral("25%"));
}

void TestPdfViewer::findHighlightsEveryHit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("onFirstPage");
    QTest::addColumn<int>("onLastPage");
    QTest::newRow("letter case ignored") << "zebra" << 4 << 1;
    QTest::newRow("a phrase across a line break") << "zebra crossing" << 1 << 0;
    QTest::newRow("nowhere") << "quagga" << 0 << 0;
}

void TestPdfViewer::findHighlightsEveryHit()
{
    QFETCH(QString, typed);
    QFETCH(int, onFirstPage);
    QFETCH(int, onLastPage);
    TShownViewer shown(report_);
    QVERIFY(shown.ok);
    TfrmPDF &v = shown.viewer;
    const int last = v.Document()->pageCount() - 1;
    QVERIFY(last >= 1);
    const QImage before = shown.viewport()->grab().toImage();
    QTest::keyClicks(v.edtFind, typed);
    QTest::keyClick(v.edtFind, Qt::Key_Return);
    const int hits = onFirstPage + onLastPage;
    QCOMPARE(shown.view()->HitCount(), hits);
    QCOMPARE(shown.view()->HitRects(0).size(), onFirstPage);
    QCOMPARE(shown.view()->HitRects(last).size(), onLastPage);
    if (hits == 0) {
        QCOMPARE(v.lblFindResult->text(), QStringLiteral("Not found"));
        return;
    }
    QCOMPARE(v.lblFindResult->text(), QStringLiteral("1 of %1").arg(hits));

    // Every hit on the page is drawn shaded (a phrase on two lines shades a part
    // of its bounds); text that is no hit is not.
    const QImage seen = shown.viewport()->grab().toImage();
    for (const QRectF &hit : shown.view()->HitRects(0)) {
        QVERIFY(shaded(before, hit.toRect()) < 0.02);
        QVERIFY2(shaded(seen, hit.toRect()) > 0.1, "a hit is not highlighted");
    }
    const QRect plain(shown.onScreen(0, shown.boundsOf(0, QStringLiteral("A line to copy")).topLeft()),
                      shown.onScreen(0, shown.boundsOf(0, QStringLiteral("A line to copy")).bottomRight()));
    QVERIFY(shaded(seen, plain) < 0.05);

    // Next steps through them all, to the last page's and round to the first.
    for (int i = 1; i < hits; ++i)
        v.actFindNext->trigger();
    QCOMPARE(v.lblFindResult->text(), QStringLiteral("%1 of %1").arg(hits));
    QCOMPARE(v.CurrentPage(), onLastPage > 0 ? last : 0);
    v.actFindNext->trigger();
    QCOMPARE(v.lblFindResult->text(), QStringLiteral("1 of %1").arg(hits));
    QCOMPARE(v.CurrentPage(), 0);
    v.actFindPrevious->trigger();
    QCOMPARE(v.lblFindResult->text(), QStringLiteral("%1 of %1").arg(hits));
    // The hit shown is in sight.
    const int page = v.CurrentPage();
    const QRectF current = shown.view()->HitRects(page).last();
    QVERIFY(shown.viewport()->rect().contains(current.toRect()));

    // Another text is searched afresh; until then nothing is highlighted.
    QTest::keyClick(v.edtFind, Qt::Key_Backspace);
    QCOMPARE(shown.view()->HitCount(), 0);
    QVERIFY(v.lblFindResult->text().isEmpty());
}

void TestPdfViewer::selectedTextGoesToTheClipboard()
{
    TShownViewer shown(report_);
    QVERIFY(shown.ok);
    QWidget *port = shown.viewport();
    QVERIFY(port);
    // A drag from the left margin to past the line's end selects the whole line.
    const QRectF line = shown.boundsOf(0, QStringLiteral("A line to copy"));
    QVERIFY(!line.isEmpty());
    const QPoint from = shown.onScreen(0, QPointF(line.left() - 20, line.center().y()));
    const QPoint to = shown.onScreen(0, QPointF(line.right() + 60, line.center().y()));
    QVERIFY(shown.view()->PageRect(0).contains(from));
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, (from + to) / 2);
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    QCOMPARE(shown.view()->SelectedText(), QStringLiteral("A line to copy"));
    QVERIFY(shown.viewer.actCopy->isEnabled());

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(shown.viewer.pdf1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A line to copy"));
    // A drag the other way selects the same.
    QTest::mousePress(port, Qt::LeftButton, {}, to);
    QTest::mouseMove(port, from);
    QTest::mouseRelease(port, Qt::LeftButton, {}, from);
    QCOMPARE(shown.view()->SelectedText(), QStringLiteral("A line to copy"));

    // Select All takes every page's text.
    shown.viewer.actSelectAll->trigger();
    shown.viewer.actCopy->trigger();
    const QString all = QGuiApplication::clipboard()->text();
    QVERIFY(all.startsWith(QStringLiteral("Statement of Advice for Jane Citizen")));
    QVERIFY(all.contains(QStringLiteral("A line to copy\nYour retirement plan, paragraph 1.")));
    QVERIFY(all.contains(QStringLiteral("The last page names the zebra once.")));

    // A click off the text selects nothing, and Copy leaves the clipboard alone.
    QTest::mouseClick(port, Qt::LeftButton, {}, shown.onScreen(0, QPointF(5, 5)));
    QVERIFY(shown.view()->SelectedText().isEmpty());
    QVERIFY(!shown.viewer.actCopy->isEnabled());
}

void TestPdfViewer::theHandToolDragsTheView()
{
    TShownViewer shown(report_);
    QVERIFY(shown.ok);
    QWidget *port = shown.viewport();
    shown.viewer.actHandTool->trigger();
    QCOMPARE(shown.view()->Tool(), TPdfViewerEngine::TTool::Hand);
    const QRect before = shown.view()->PageRect(0);
    const QPoint from(port->width() / 2, port->height() - 50);
    const QPoint to = from - QPoint(0, 300);
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, from - QPoint(0, 150));
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    // The page went up with the pointer, and no text was selected on the way.
    QCOMPARE(shown.view()->PageRect(0).top(), before.top() - 300);
    QVERIFY(shown.view()->SelectedText().isEmpty());

    // Dragged to the end, the view shows the last page.
    shown.viewer.actZoomIn->trigger();
    for (int i = 0; i < 20 && shown.viewer.CurrentPage() == 0; ++i) {
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        QTest::mouseMove(port, to);
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    }
    QCOMPARE(shown.viewer.CurrentPage(), shown.viewer.Document()->pageCount() - 1);

    shown.viewer.actSelectTool->trigger();
    QCOMPARE(shown.view()->Tool(), TPdfViewerEngine::TTool::Select);
    QVERIFY(shown.viewer.actSelectTool->isChecked());
    QVERIFY(!shown.viewer.actHandTool->isChecked());
}

void TestPdfViewer::rotationTurnsThePages()
{
    TShownViewer shown(report_);
    QVERIFY(shown.ok);
    TPdfViewerEngine *view = shown.view();
    TfrmPDF &v = shown.viewer;
    view->SetZoomFactor(0.5); // a whole page in sight, turned or not
    const QRect upright = view->PageRect(0);
    QVERIFY(upright.height() > upright.width());

    // The drawn page: white paper, measured along its margins from near its top left corner.
    auto paper = [&shown](const QRect &page) {
        const QImage seen = shown.viewport()->grab().toImage();
        auto white = [&seen](int x, int y) { return seen.rect().contains(x, y) && qGray(seen.pixel(x, y)) > 250; };
        const QPoint corner = page.topLeft() + QPoint(4, 4);
        int right = corner.x(), bottom = corner.y();
        while (white(right + 1, corner.y()))
            ++right;
        while (white(corner.x(), bottom + 1))
            ++bottom;
        return QSize(right - page.left() + 1, bottom - page.top() + 1);
    };
    // Where the ink is on the drawn page, from its middle: the text stands in its top left quarter.
    auto ink = [&shown](const QRect &page) {
        const QImage seen = shown.viewport()->grab().toImage();
        QPointF sum;
        int dark = 0;
        for (int y = page.top() + 2; y < page.bottom() - 2; ++y)
            for (int x = page.left() + 2; x < page.right() - 2; ++x)
                if (seen.rect().contains(x, y) && qGray(seen.pixel(x, y)) < 100) {
                    sum += QPointF(x, y);
                    ++dark;
                }
        return dark ? sum / dark - QPointF(page.center()) : QPointF();
    };
    const QPointF inkUpright = ink(upright);
    QVERIFY(inkUpright.x() < -50 && inkUpright.y() < 0);
    const QSize drawnUpright = paper(upright);
    QVERIFY2(std::abs(drawnUpright.width() - upright.width()) <= 2 && std::abs(drawnUpright.height() - upright.height()) <= 2,
             "the page is not drawn as white paper");

    v.actRotateClockwise->trigger();
    QCOMPARE(view->Rotation(), 90);
    const QRect turned = view->PageRect(0);
    QCOMPARE(turned.size(), upright.size().transposed());
    const QSize drawnTurned = paper(turned);
    QVERIFY2(std::abs(drawnTurned.width() - drawnUpright.height()) <= 2 &&
                 std::abs(drawnTurned.height() - drawnUpright.width()) <= 2,
             qPrintable(QStringLiteral("upright %1x%2, turned %3x%4")
                            .arg(drawnUpright.width()).arg(drawnUpright.height())
                            .arg(drawnTurned.width()).arg(drawnTurned.height())));

    // Turned clockwise, the top of the page (its header and first lines) is on the right.
    const QPointF inkTurned = ink(turned);
    QVERIFY2(inkTurned.x() > 0 && inkTurned.y() < -50, "the page's picture is not turned");
    QTest::keyClicks(v.edtFind, QStringLiteral("A line to copy"));
    QTest::keyClick(v.edtFind, Qt::Key_Return);
    QCOMPARE(view->HitRects(0).size(), 1);
    const QRectF hit = view->HitRects(0).first();
    QVERIFY(turned.contains(hit.toRect()));
    QVERIFY(hit.left() > turned.center().x());
    QVERIFY(hit.height() > hit.width()); // the line runs down the screen

    v.actRotateCounterclockwise->trigger();
    v.actRotateCounterclockwise->trigger();
    QCOMPARE(view->Rotation(), 270);
    QCOMPARE(view->PageRect(0).size(), upright.size().transposed());
    QVERIFY(view->HitRects(0).first().right() < view->PageRect(0).center().x());
    v.actRotateClockwise->trigger();
    QCOMPARE(view->Rotation(), 0);
    QCOMPARE(view->PageRect(0).size(), upright.size());
}

void TestPdfViewer::theRibbonReadsWhole_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QSize>("size");
    QTest::newRow("light, as it opens") << QString() << QSize();
    QTest::newRow("light, the main window's size") << QString() << QSize(1200, 820);
    QTest::newRow("DarkRoom, as it opens") << QStringLiteral("DarkRoom") << QSize();
    QTest::newRow("DarkRoom, the main window's size") << QStringLiteral("DarkRoom") << QSize(1200, 820);
    QTest::newRow("light, as narrow as it goes") << QString() << QSize(200, 300);
}

void TestPdfViewer::theRibbonReadsWhole()
{
    QFETCH(QString, skin);
    QFETCH(QSize, size);
    struct TLook {
        explicit TLook(const QString &skin) { TSkinController apply(skin); }
        ~TLook() { TSkinController apply{QString()}; } // the default look for the tests after
    } look(skin);
    TfrmPDF viewer;
    viewer.EnsureContent();
    if (size.isValid())
        viewer.resize(size);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.LoadFromFile(report_));
    QTest::keyClicks(viewer.edtFind, QStringLiteral("zebra"));
    QTest::keyClick(viewer.edtFind, Qt::Key_Return); // the hit count has its room too
    QApplication::processEvents();

    const QRect window = viewer.rect();
    QStringList cut;
    for (QWidget *w : viewer.tabHome->findChildren<QWidget *>()) {
        const auto *button = qobject_cast<QToolButton *>(w);
        const auto *label = qobject_cast<QLabel *>(w);
        const QString text = button ? button->text() : label ? label->text() : QString();
        if (text.isEmpty()) // also the find box's clear button
            continue;
        const QRect at(w->mapTo(&viewer, QPoint()), w->size());
        const int needed = w->fontMetrics().horizontalAdvance(text);
        if (!w->isVisible() || !window.contains(at) || at.width() < needed ||
            (button && at.width() < button->sizeHint().width()))
            cut << text;
        const QPalette::ColorRole fore = button ? button->foregroundRole() : label->foregroundRole();
        if (w->isEnabled()
            && TestColours::Contrast(w->palette().color(fore), viewer.palette().color(QPalette::Window)) < 4.5)
            cut << text + QStringLiteral(" (faint)");
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    QCOMPARE(viewer.lblFindResult->text(), QStringLiteral("1 of 5"));
    for (const QToolBar *bar : viewer.findChildren<QToolBar *>())
        QVERIFY(!bar->isVisible()); // no bar that folds its tools behind an arrow
    QVERIFY(viewer.width() >= viewer.ribbon->minimumSizeHint().width());
}

void TestPdfViewer::opensEmptyAfterCancel_data()
{
    QTest::addColumn<QString>("shown");
    QTest::newRow("cancelled save") << QString();
    QTest::newRow("unreadable file") << QStringLiteral("not-a-pdf");
}

void TestPdfViewer::opensEmptyAfterCancel()
{
    QFETCH(QString, shown);
    if (!shown.isEmpty()) {
        QFile f(dir_.filePath(shown));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no PDF here");
        shown = f.fileName();
    }
    TfrmPDF viewer;
    QVERIFY(viewer.LoadFromFile(pdf_)); // an earlier client's report
    int pagesWhenShown = -1;
    const TModalAnswer answer(&viewer, [&](QWidget *) {
        pagesWhenShown = viewer.Document()->pageCount();
        viewer.reject();
    }, QStringLiteral("The viewer"));
    viewer.ShowFile(shown);
    QVERIFY2(answer.Answered(), qPrintable(answer.Failure()));
    QCOMPARE(pagesWhenShown, 0);
    QVERIFY(viewer.FileName().isEmpty());
    QVERIFY(!viewer.actPrint->isEnabled());
}

QTEST_MAIN(TestPdfViewer)
#include "test_pdfviewer.moc"
