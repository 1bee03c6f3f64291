// The PDF viewer on a real three-page PDF: it loads, moves through pages and
// views, finds a word's page, zooms in its fixed steps, and after a cancelled
// save (or an unreadable file) opens empty rather than with the last PDF.
#include "FormPDF.h"
#include "PdfExport.h"
#include "DialogAnswers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

class TestPdfViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void navigatesFindsAndZooms();
    void opensEmptyAfterCancel_data();
    void opensEmptyAfterCancel();

private:
    QTemporaryDir dir_;
    QString pdf_;
};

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
    QCOMPARE(viewer.pdf1->zoomMode(), QPdfView::ZoomMode::Custom);
    QCOMPARE(viewer.pdf1->zoomFactor(), 0.1);
    viewer.actZoomOut->trigger(); // not below the smallest step
    QCOMPARE(viewer.pdf1->zoomFactor(), 0.1);
    viewer.actZoomIn->trigger();
    QVERIFY(viewer.pdf1->zoomFactor() > 0.1);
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
