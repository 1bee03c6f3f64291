// The report editors' pages on paper: page layout reaching the PDF, the
// docked report's own "File" tab saving and printing, a landscape report
// printed on the paper of each section, and footer page numbers in the PDF.
#include "CalcServer.h"
#include "FormMain.h"
#include "FormPDF.h"
#include "FormReport.h"
#include "MergeFields.h"
#include "PdfExport.h"
#include "ReportEditorsFixture.h"
#include "RichDocument.h"
#include "RichTextOps.h"
#include "TemplateSet.h"
#include "TestFiles.h"
#include "UiWizard.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// Each paper once, in the order the pages bring them.
QStringList PageSizes(const QString &pdf)
{
    QStringList sizes = PdfPageSizes(pdf);
    sizes.removeDuplicates();
    return sizes;
}

} // namespace

class TestEditorPrinting : public TReportEditorsTest {
    Q_OBJECT

private:
    // "Generate Report" on the home page for Mrs Patel, her goal $62,000 a year, with no message on the way.
    void GenerateReport()
    {
        PickClient(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        frmMain->ConsumptionPA = 62000;
        frmMain->btnHome->click();
        frmMain->btnReport->click();
        QCOMPARE(app->TakeMessages(), QStringList());
    }

private Q_SLOTS:
    // Landscape, Letter and narrow margins set in "Page Layout" are the PDF's
    // paper and margins; a section break gives the next pages their own.
    void pageLayoutReachesThePdf()
    {
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Firstpage text"));
        Click(frmReport, QStringLiteral("actLandscape"));
        Choose(frmReport, QStringLiteral("actMarginsNarrow"));
        QVERIFY(editor->Document()->PageWidth > editor->Document()->PageHeight);
        Click(frmReport, QStringLiteral("actSectionBreak"));
        Type(editor, QStringLiteral("Letterpage text"));
        Choose(frmReport, QStringLiteral("actPaperLetter"));
        Click(frmReport, QStringLiteral("actPortrait"));
        QVERIFY(Action(frmReport, QStringLiteral("actPortrait"))->isChecked());
        // Back in the first section the tools show its page.
        QTextCursor start(editor->Body());
        editor->SetTextCursor(start);
        QVERIFY(Action(frmReport, QStringLiteral("actLandscape"))->isChecked());
        QVERIFY(Action(frmReport, QStringLiteral("actPaperA4"))->isChecked());

        const QString pdf = dir.filePath(QStringLiteral("layout.pdf"));
        app->files.Next(pdf);
        Click(frmReport, QStringLiteral("actSavePdf"));
        QCOMPARE(app->files.Last().Title, QStringLiteral("Save as PDF"));
        QCOMPARE(PageSizes(pdf), (QStringList{QStringLiteral("842x595"), QStringLiteral("612x792")}));
        const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
        QVERIFY(pages.value(0).contains(QStringLiteral("Firstpage")));
        QVERIFY(pages.value(1).contains(QStringLiteral("Letterpage")));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // The docked report of "Generate Report": in landscape from "Page Layout",
    // saved from its own "File" tab through "Create PDF"'s dialog and export,
    // and printed as that PDF.
    void dockedReportFileTabSavesAndPrints()
    {
        GenerateReport();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Final()->isVisible());
        QCOMPARE(Final()->parentWidget(), frmMain->pnlMain);
        Click(Final(), QStringLiteral("actLandscape"));

        const QString pdf = dir.filePath(QStringLiteral("docked.pdf"));
        app->files.Next(pdf);
        QString viewed;
        const TModalAnswer viewer(frmPDF, [&](QWidget *) {
            viewed = frmPDF->FileName();
            frmPDF->reject();
        }, QStringLiteral("the PDF viewer"));
        Click(Final(), QStringLiteral("actSavePdf"));
        QVERIFY2(viewer.Answered(), qPrintable(viewer.Failure()));
        QCOMPARE(app->files.Last().Title, QStringLiteral("Select where you wish to save the pdf file"));
        QCOMPARE(viewed, pdf);
        QCOMPARE(PageSizes(pdf), QStringList{QStringLiteral("842x595")});
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Statement of advice for Mrs Priya Patel")));
        QVERIFY(text.contains(Templates::ReportTitle2(rWhatIf)));

        QString asked;
        const TModalAnswer printer(nullptr, [&](QWidget *dialog) {
            asked = QString::fromLatin1(dialog->metaObject()->className());
            static_cast<QDialog *>(dialog)->reject();
        }, QStringLiteral("the print dialog"));
        Click(Final(), QStringLiteral("actPrint"));
        QVERIFY2(printer.Answered(), qPrintable(printer.Failure()));
        QVERIFY2(asked.contains(QStringLiteral("PrintDialog")), qPrintable(asked));
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // The docked report turned landscape, a last section on portrait Letter,
    // printed through Qt's print path (to a PDF file): each page on the paper
    // and in the orientation its section is laid out for; the contents' numbers
    // are those of the landscape pages in the editor, the PDF the print is
    // made from, and a .docx saved after a page break moved the headings on.
    void aLandscapeReportPrintsOnItsOwnPaperAndPages()
    {
        GenerateReport();
        if (QTest::currentTestFailed())
            return;
        TRichEditor *editor = Final()->Editor();
        TRichDocument *doc = editor->Document();
        const auto contentsPointAtTheirHeadings = [](const TRichDocument &d, const QString &when) {
            const QList<int> pages = RichText::BlockPages(d);
            int entries = 0;
            for (QTextBlock b = d.Body()->begin(); b.isValid(); b = b.next()) {
                if (!b.blockFormat().property(RichProperty::TocEntry).toBool())
                    continue;
                const QString title = b.text().section(QLatin1Char('\t'), 0, 0).trimmed();
                for (QTextBlock h = b.next(); h.isValid(); h = h.next())
                    if (h.blockFormat().headingLevel() > 0 && h.text().trimmed() == title) {
                        QVERIFY2(b.text().section(QLatin1Char('\t'), -1).toInt() == pages.value(h.blockNumber()),
                                 qPrintable(QStringLiteral("%1: \"%2\", its heading on page %3").arg(when, b.text()).arg(pages.value(h.blockNumber()))));
                        ++entries;
                        break;
                    }
            }
            QVERIFY2(entries >= 5, qPrintable(when));
        };
        // The caret at the start of a heading, as a click there puts it.
        const auto toHeading = [editor](const QString &title) {
            for (QTextBlock b = editor->Body()->begin(); b.isValid(); b = b.next())
                if (b.blockFormat().headingLevel() > 0 && b.text().trimmed() == title) {
                    editor->SetTextCursor(QTextCursor(b));
                    return true;
                }
            return false;
        };
        const int portraitPages = RichText::CountWords(*doc).Pages;
        Click(Final(), QStringLiteral("actLandscape"));
        QVERIFY(RichText::CountWords(*doc).Pages > portraitPages); // the headings have moved on
        contentsPointAtTheirHeadings(*doc, QStringLiteral("in the editor"));
        if (QTest::currentTestFailed())
            return;
        // The risks on a section of their own, portrait Letter.
        QVERIFY(toHeading(QStringLiteral("Risks, assumptions and method")));
        Click(Final(), QStringLiteral("actSectionBreak"));
        Choose(Final(), QStringLiteral("actPaperLetter"));
        Click(Final(), QStringLiteral("actPortrait"));
        contentsPointAtTheirHeadings(*doc, QStringLiteral("after a section of its own"));
        if (QTest::currentTestFailed())
            return;

        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        QFile::remove(printed);
        const TModalAnswer printer(nullptr, [&](QWidget *dialog) {
            auto *d = qobject_cast<QPrintDialog *>(dialog);
            QVERIFY2(d, dialog->metaObject()->className());
            d->printer()->setOutputFormat(QPrinter::PdfFormat);
            d->printer()->setOutputFileName(printed);
            d->done(QDialog::Accepted);
        }, QStringLiteral("the print dialog"));
        Click(Final(), QStringLiteral("actPrint"));
        QVERIFY2(printer.Answered(), qPrintable(printer.Failure()));
        QCOMPARE(app->TakeMessages(), QStringList());

        // Printed as a picture of each page of the PDF it makes: that PDF's
        // papers page by page, its numbers read against its own pages.
        const QString pdf = dir.filePath(QStringLiteral("landscape.pdf"));
        QCOMPARE(ExportDocumentPdf(pdf, *doc), QString());
        const QStringList sizes = PdfPageSizes(pdf);
        QCOMPARE(PdfPageSizes(printed), sizes);
        QCOMPARE(sizes.size(), RichText::CountWords(*doc).Pages);
        QCOMPARE(sizes.first(), QStringLiteral("842x595"));
        QCOMPARE(sizes.last(), QStringLiteral("612x792"));
        QCOMPARE(sizes.count(QStringLiteral("842x595")) + sizes.count(QStringLiteral("612x792")), sizes.size());
        const QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'));
        QList<std::pair<QString, int>> entries;
        VerifyContentsPages(pages, 1, entries);
        if (QTest::currentTestFailed())
            return;

        // A page break before the details moves the headings after it a page
        // on; the .docx saved now sends its reader to the pages as they fall.
        QVERIFY(toHeading(QStringLiteral("Personal details")));
        Click(Final(), QStringLiteral("actPageBreak"));
        TRichDocument saved;
        SaveAsAndReadBack(Final(), dir.filePath(QStringLiteral("landscape.docx")), saved);
        if (QTest::currentTestFailed())
            return;
        contentsPointAtTheirHeadings(saved, QStringLiteral("in the saved .docx"));
        if (QTest::currentTestFailed())
            return;
    }

    // "Edit Footer" and "Page X of Y": every page of the PDF says which it is of
    // how many; the footer stays with the .docx and shows when it is opened.
    void footerPageNumbersReachThePdf()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        QVERIFY(!editor->FooterVisible());
        QTextCursor c(editor->Body());
        for (int i = 0; i < 120; ++i)
            c.insertText(QStringLiteral("Line %1 of the advice\n").arg(i));
        Click(Final(), QStringLiteral("actEditFooter"));
        QVERIFY(editor->FooterVisible());
        QVERIFY(Action(Final(), QStringLiteral("actEditFooter"))->isChecked());
        QTest::keyClicks(editor->FooterEdit(), QStringLiteral("Jo Citizen - "));
        Choose(Final(), QStringLiteral("actPageNumberOfPages"));
        QCOMPARE(editor->FooterEdit()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Jo Citizen - Page  of "));

        const QString pdf = dir.filePath(QStringLiteral("footer.pdf"));
        QVERIFY(ExportDocumentPdf(pdf, *editor->Document()).isEmpty());
        const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        for (qsizetype i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(QStringLiteral("Jo Citizen - Page %1 of %2").arg(i + 1).arg(pages.size())), qPrintable(pages[i]));

        const QString docx = dir.filePath(QStringLiteral("footer.docx"));
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        editor->NewDocument();
        QVERIFY(!editor->FooterVisible());
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(editor->FooterVisible());
        QCOMPARE(editor->FooterEdit()->toPlainText().remove(QChar::ObjectReplacementCharacter), QStringLiteral("Jo Citizen - Page  of "));
        QCOMPARE(MergeFields::Fields(editor->Document()->Footer()).size(), 2);
        QCOMPARE(app->TakeMessages(), QStringList());
    }
};

QTEST_MAIN(TestEditorPrinting)
#include "test_editorprinting.moc"
