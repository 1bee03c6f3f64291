// The report editors' tabs as an adviser uses them, in the main window at its
// own size: every tab reads whole in the light and the dark skin on a white
// page; page layout reaching the PDF; mail-merge fields filled for the current
// client; spelling, word count and protection with or without a password;
// table design; a picture's size; the zoom box; footer page numbers; the free
// editor's .docx both ways, tables or content controls nested too deep
// refused on opening and on pasting, a long key derivation cancelled, and
// where its file dialogs start; the docked report's own "File" tab, and its
// printing on the paper of each section.
#include "AppFixture.h"
#include "CalcServer.h"
#include "Docx.h"
#include "DocxPackage.h"
#include "FormMain.h"
#include "FormPDF.h"
#include "FormRTF.h"
#include "FormReport.h"
#include "FormWizardSoA.h"
#include "MergeFields.h"
#include "OoxmlCrypto.h"
#include "PageLayout.h"
#include "PdfExport.h"
#include "RichTables.h"
#include "RichTextOps.h"
#include "TemplateSet.h"
#include "TestFiles.h"
#include "TextMarks.h"
#include "UiSkin.h"
#include "UiWizard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <optional>

namespace {

TfrmRTFOutput *Final() { return frmWizardSoA->frmRTF_Final; }

QTabWidget *RibbonOf(QWidget *form) { return form->findChild<QTabWidget *>(QStringLiteral("Ribbon")); }

// Clicks the tool of `action` on its tab, as a user would.
void Click(QWidget *form, const QString &action)
{
    QTabWidget *ribbon = RibbonOf(form);
    QVERIFY2(ribbon, qPrintable(form->objectName()));
    auto *a = ribbon->findChild<QAction *>(action);
    QVERIFY2(a, qPrintable(action));
    for (QToolButton *b : ribbon->findChildren<QToolButton *>())
        if (b->defaultAction() == a) {
            for (QWidget *tab = b; tab; tab = tab->parentWidget())
                if (ribbon->indexOf(tab) >= 0)
                    ribbon->setCurrentWidget(tab);
            QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(action));
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    QVERIFY2(false, qPrintable(action + QStringLiteral(" has no button")));
}

// Chooses an item of a tool's menu (or any action of the ribbon that is not a button).
void Choose(QWidget *form, const QString &action)
{
    auto *a = RibbonOf(form)->findChild<QAction *>(action);
    QVERIFY2(a && a->isEnabled(), qPrintable(action));
    a->trigger();
}

QAction *Action(QWidget *form, const QString &name) { return RibbonOf(form)->findChild<QAction *>(name); }

// A control of the ribbon, its tab shown.
template <typename T>
T *Tool(QWidget *form, const QString &name)
{
    T *w = RibbonOf(form)->findChild<T *>(name);
    if (w)
        for (QWidget *tab = w; tab; tab = tab->parentWidget())
            if (RibbonOf(form)->indexOf(tab) >= 0)
                RibbonOf(form)->setCurrentWidget(tab);
    return w;
}

void ChooseInCombo(QComboBox *combo, const QString &text)
{
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}

QString PdfText(const QString &pdf) { return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}); }

// Each paper once, in the order the pages bring them.
QStringList PageSizes(const QString &pdf)
{
    QStringList sizes = PdfPageSizes(pdf);
    sizes.removeDuplicates();
    return sizes;
}

int PixelsLike(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12
                 && std::abs(c.blue() - colour.blue()) < 12;
        }
    return n;
}

// The contrast of two colours as the accessibility guidelines reckon it (1 to 21).
double Contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QTextTable *FirstTable(QTextDocument *doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (QTextTable *t = QTextCursor(b).currentTable())
            return t;
    return nullptr;
}

} // namespace

class TestReportEditors : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> app;
    QTemporaryDir dir;

    // The free editor docked in the main window, with a new document.
    TRichEditor *Free()
    {
        frmMain->DockPage(frmReport);
        frmReport->RICH1->NewDocument();
        frmReport->RICH1->TextEdit()->setFocus();
        return frmReport->RICH1;
    }
    void Type(TRichEditor *editor, const QString &text)
    {
        editor->TextEdit()->setFocus();
        QTest::keyClicks(editor->TextEdit(), text);
    }
    // The current client made so through the wizard's client page, as an adviser does.
    void PickClient(const QString &name)
    {
        frmWizardSoA->show();
        frmWizardSoA->wzdSoA->SetActivePage(frmWizardSoA->pgClient);
        QTableWidget *grid = frmWizardSoA->strgrdClients;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
                frmWizardSoA->strgrdClientsClickCell(r + 1);
        frmWizardSoA->hide();
        QCOMPARE(dmAPI->ClientName, name);
    }

    // "Protect Document" with a password (none when empty), as an adviser answers its dialog.
    void Protect(const QString &password)
    {
        const TModalAnswer ask(nullptr, [&](QWidget *d) {
            QCOMPARE(d->objectName(), QStringLiteral("dlgProtect"));
            d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(password);
            d->findChild<QLineEdit *>(QStringLiteral("edtConfirm"))->setText(password);
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }, QStringLiteral("the password to protect with"));
        Click(Final(), QStringLiteral("actProtect"));
        QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndLogIn());
        frmMain->resize(1200, 820);
        frmMain->btnAdvancedClick();
        app->TakeMessages();
    }
    void cleanupTestCase() { app.reset(); }
    void cleanup()
    {
        frmMain->skin1->SetSkinName(QStringLiteral("Office2007Silver"));
        app->TakeMessages();
    }

    // At the program's size every tab of each editor shows all its tools and
    // its own name, in the light and the dark skin; the page stays paper.
    void ribbonsReadWholeAtTheDefaultSize_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("editor");
        for (const char *skin : {"Office2007Silver", "DarkRoom"})
            for (const char *editor : {"section", "final", "free"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(skin, editor))) << skin << editor;
    }
    void ribbonsReadWholeAtTheDefaultSize()
    {
        QFETCH(QString, skin);
        QFETCH(QString, editor);
        frmMain->skin1->SetSkinName(skin);
        QWidget *form = nullptr;
        if (editor == u"section") {
            frmWizardSoA->show();
            frmWizardSoA->EnsureContent();
            frmWizardSoA->wzdSoA->SetActivePage(frmWizardSoA->pgTitlePage);
            form = frmWizardSoA->arFrmRTF.at(0);
        } else {
            form = editor == u"final" ? static_cast<QWidget *>(Final()) : frmReport;
            frmMain->DockPage(form);
        }
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible() && RibbonOf(form), kLongestWaitMs);
        QCoreApplication::processEvents();
        QWidget *window = form->window();
        QCOMPARE(window->size(), editor == u"section" ? QSize(1100, 760) : QSize(1200, 820)); // not pushed wider
        QTabWidget *ribbon = RibbonOf(form);
        QVERIFY(form->findChildren<QToolBar *>().isEmpty()); // nothing behind an extension button
        if (ribbon->tabBar()->isVisible())
            QVERIFY2(ribbon->tabBar()->sizeHint().width() <= ribbon->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(ribbon->tabBar()->sizeHint().width()).arg(ribbon->width())));
        for (int i = 0; i < ribbon->count(); ++i) {
            ribbon->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QWidget *tab = ribbon->widget(i);
            QVERIFY2(tab->sizeHint().width() <= ribbon->width(), qPrintable(ribbon->tabText(i)));
            for (QWidget *w : tab->findChildren<QWidget *>()) {
                if (!w->isVisible() || (!qobject_cast<QToolButton *>(w) && !qobject_cast<QLabel *>(w)))
                    continue;
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(ribbon->tabText(i) + u' ' + w->objectName()));
                const QPalette::ColorGroup group = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
                const double ratio = Contrast(w->palette().color(group, w->foregroundRole()),
                                              tab->palette().color(QPalette::Window));
                QVERIFY2(ratio >= 3, qPrintable(QStringLiteral("%1 %2: %3").arg(ribbon->tabText(i), w->objectName()).arg(ratio)));
            }
        }
        // Paper whatever the skin: white, and the text as the document colours it.
        QTextEdit *page = form->findChild<TRichEditor *>()->TextEdit();
        QCOMPARE(page->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(page->palette().color(QPalette::Text), QColor(Qt::black));
        const QImage shown = page->viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() - 5), QColor(Qt::white));
        frmWizardSoA->hide();
    }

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
        PickClient(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        frmMain->ConsumptionPA = 62000;
        frmMain->btnHome->click();
        frmMain->btnReport->click();
        QCOMPARE(app->TakeMessages(), QStringList());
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
        PickClient(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        frmMain->ConsumptionPA = 62000;
        frmMain->btnHome->click();
        frmMain->btnReport->click();
        QCOMPARE(app->TakeMessages(), QStringList());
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
        const QRegularExpression entry(QStringLiteral("^\\s*(\\S.*?\\S)\\s*\\.{3,}\\s*(\\d+)\\s*$"));
        int entries = 0, from = 2;
        for (const QString &line : pages.value(1).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = entry.match(line);
            if (!m.hasMatch())
                continue;
            ++entries;
            int at = 0;
            for (int p = from; p < pages.size() && !at; ++p)
                for (const QString &l : pages[p].split(QLatin1Char('\n')))
                    if (l.trimmed() == m.captured(1))
                        at = p + 1;
            QVERIFY2(at > 0, qPrintable(m.captured(1)));
            QVERIFY2(m.captured(2).toInt() == at, qPrintable(line));
            from = at - 1;
        }
        QVERIFY(entries >= 5);

        // A page break before the details moves the headings after it a page
        // on; the .docx saved now sends its reader to the pages as they fall.
        QVERIFY(toHeading(QStringLiteral("Personal details")));
        Click(Final(), QStringLiteral("actPageBreak"));
        const QString docx = dir.filePath(QStringLiteral("landscape.docx"));
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        QCOMPARE(app->TakeMessages(), QStringList());
        QFile file(docx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TRichDocument saved;
        Docx::Read(file.readAll(), saved);
        contentsPointAtTheirHeadings(saved, QStringLiteral("in the saved .docx"));
        if (QTest::currentTestFailed())
            return;
    }

    // A field of the statement of advice goes in at the caret, shows its name,
    // and filled for the current client reaches the PDF; back to names, and a
    // new document shows them as it holds them.
    void mailMergeFieldFilledForTheCurrentClient()
    {
        PickClient(QStringLiteral("Mrs Priya Patel"));
        const TClient &client = arClientSummaries.at(dmAPI->ClientIndx).Details;
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("Dear "));
        auto *fields = Tool<QComboBox>(Final(), QStringLiteral("cmbMergeField"));
        QVERIFY(fields->findText(QStringLiteral("<<AdviserCompany>>")) >= 0);
        QVERIFY(fields->findText(QStringLiteral("<<suscons_target>>")) >= 0);
        ChooseInCombo(fields, QStringLiteral("<<FirstName>>"));
        Click(Final(), QStringLiteral("actInsertMergeField"));
        Type(editor, QStringLiteral(" "));
        ChooseInCombo(fields, QStringLiteral("<<Surname>>"));
        Click(Final(), QStringLiteral("actInsertMergeField"));
        Type(editor, QStringLiteral(", welcome."));
        const QString names = dir.filePath(QStringLiteral("names.pdf"));
        QVERIFY(ExportDocumentPdf(names, *editor->Document()).isEmpty());
        QVERIFY2(PdfText(names).contains(QStringLiteral("Dear <<FirstName>> <<Surname>>, welcome.")), qPrintable(PdfText(names)));

        Click(Final(), QStringLiteral("actViewMergedData"));
        const QString filled = dir.filePath(QStringLiteral("filled.pdf"));
        QVERIFY(ExportDocumentPdf(filled, *editor->Document()).isEmpty());
        QVERIFY2(PdfText(filled).contains(QStringLiteral("Dear %1 %2, welcome.").arg(client.Name, client.Surname)),
                 qPrintable(PdfText(filled)));
        // A field put in now shows its value at once.
        ChooseInCombo(fields, QStringLiteral("<<Title1>>"));
        Click(Final(), QStringLiteral("actInsertMergeField"));
        QCOMPARE(MergeFields::Fields(editor->Body()).last().Shown, client.Title);

        Click(Final(), QStringLiteral("actViewMergedData"));
        for (const MergeFields::TField &f : MergeFields::Fields(editor->Body()))
            QCOMPARE(f.Shown, f.Placeholder);
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // A free document with a heading, a designed table, a picture and a
    // landscape section, saved as .docx, emptied and opened again.
    void freeDocumentSavedAsDocxOpensAgain()
    {
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Retirement plan"));
        ChooseInCombo(Tool<QComboBox>(frmReport, QStringLiteral("cmbQuickStyles")), QStringLiteral("heading 1"));
        QTextCursor end = editor->TextCursor();
        end.movePosition(QTextCursor::End);
        end.insertBlock();
        editor->SetTextCursor(end);
        {
            const TModalAnswer size(nullptr, [](QWidget *d) {
                d->findChild<QSpinBox *>(QStringLiteral("spnRows"))->setValue(2);
                d->findChild<QSpinBox *>(QStringLiteral("spnColumns"))->setValue(3);
                static_cast<QDialog *>(d)->accept();
            }, QStringLiteral("the table's size"));
            Click(frmReport, QStringLiteral("actInsertTable"));
            QVERIFY2(size.Answered(), qPrintable(size.Failure()));
        }
        Type(editor, QStringLiteral("Asset"));
        ChooseInCombo(Tool<QComboBox>(frmReport, QStringLiteral("cmbTableStyle")), QStringLiteral("Header Row"));
        QImage picture(300, 150, QImage::Format_RGB32);
        picture.fill(QColor(0x2E, 0x7D, 0x32));
        const QString png = dir.filePath(QStringLiteral("chart.png"));
        QVERIFY(picture.save(png));
        end = editor->TextCursor();
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        app->files.Next(png);
        Click(frmReport, QStringLiteral("actInsertPicture"));
        Click(frmReport, QStringLiteral("actSectionBreak"));
        Type(editor, QStringLiteral("Wide appendix"));
        Click(frmReport, QStringLiteral("actLandscape"));
        const QString text = editor->Body()->toPlainText();

        const QString docx = dir.filePath(QStringLiteral("plan.docx"));
        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actSaveAs"));
        QVERIFY(QFileInfo::exists(docx));
        Click(frmReport, QStringLiteral("actNew")); // saved: nothing to ask
        QVERIFY(editor->Body()->toPlainText().isEmpty());
        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actOpen"));
        QCOMPARE(app->TakeMessages(), QStringList());

        QCOMPARE(editor->FileName(), docx);
        QCOMPARE(editor->Body()->toPlainText(), text);
        QCOMPARE(editor->Body()->begin().blockFormat().headingLevel(), 1);
        QTextTable *table = FirstTable(editor->Body());
        QVERIFY(table);
        QCOMPARE(table->columns(), 3);
        QCOMPARE(RichTables::ShadingOf(table, 0, 0), QColor(0x1F, 0x3A, 0x5F));
        const QList<PageLayout::TSection> sections = PageLayout::Sections(*editor->Document());
        QCOMPARE(sections.size(), 2);
        QVERIFY(!sections[0].Page.Landscape());
        QVERIFY(sections[1].Page.Landscape());
        int pictures = 0;
        for (QTextBlock b = editor->Body()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    ++pictures;
                    QCOMPARE(qRound(it.fragment().charFormat().toImageFormat().width()), 300);
                }
        QCOMPARE(pictures, 1);

        // An edit, then New: asked first, and kept when the adviser cancels.
        Type(editor, QStringLiteral("x"));
        app->answers << mbCancel;
        Click(frmReport, QStringLiteral("actNew"));
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("Do you want to save the changes to the document?")});
        QVERIFY(editor->Body()->toPlainText().contains(QStringLiteral("Retirement plan")));
    }

    // A .docx from elsewhere with tables nested deeper than the PDF can lay out
    // in time, or content controls nested deep enough to run the reader out of
    // stack, is refused on opening, with the limit named; the editor keeps the
    // document it had.
    void aDocumentNestedTooDeepIsRefused_data()
    {
        QTest::addColumn<QString>("nesting");
        QTest::addColumn<QString>("limit");
        QTest::newRow("tables 9 deep") << "tables" << "tables nested more than 8 deep";
        QTest::newRow("content controls 100000 deep") << "content controls" << "nested more than 256 levels deep";
    }

    void aDocumentNestedTooDeepIsRefused()
    {
        QFETCH(QString, nesting);
        QFETCH(QString, limit);
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Kept advice"));
        const QString kept = dir.filePath(QStringLiteral("kept.docx"));
        app->files.Next(kept);
        Click(frmReport, QStringLiteral("actSaveAs"));
        QByteArray bytes;
        if (nesting == u"tables") {
            TRichDocument deep;
            QTextCursor c(deep.Body());
            for (int level = 1; level <= 9; ++level) {
                c = c.insertTable(1, 1, StandardTableFormat())->cellAt(0, 0).firstCursorPosition();
                c.insertText(QStringLiteral("Level%1").arg(level));
            }
            bytes = Docx::Write(deep);
        } else {
            // Each level numbered, so that the package packs no smaller than real documents do.
            QByteArray body;
            for (quint32 level = 0; level < 100000; ++level)
                body += "<w:sdt w:rsidR=\"" + QByteArray::number(level * 2654435761u, 16) + "\"><w:sdtContent>";
            body += "<w:p><w:r><w:t>Deep words</w:t></w:r></w:p>";
            for (int level = 0; level < 100000; ++level)
                body += "</w:sdtContent></w:sdt>";
            bytes = Docx::Zip({{QStringLiteral("word/document.xml"),
                                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                                    + body + "</w:body></w:document>"}});
        }
        const QString docx = dir.filePath(QStringLiteral("deep.docx"));
        QFile out(docx);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) > 0);
        out.close();

        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actOpen"));
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(limit), qPrintable(messages[0]));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Kept advice"));
        QCOMPARE(editor->FileName(), kept);
        QVERIFY(!editor->Body()->isModified());
    }

    // HTML pasted from elsewhere with tables nested deeper than a document may
    // hold, counted from the table the caret stands in, is refused with the
    // limit named and the document left as it was, however the nesting is
    // written (deep enough, its import alone froze the window for minutes);
    // tables nested to the limit come in whole, and text without tables comes
    // into tables built deeper by hand.
    void aPasteNestedTooDeepIsRefused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("depth");   // of the pasted tables
        QTest::addColumn<int>("caretIn"); // tables around the caret
        QTest::addColumn<QString>("level"); // one table, "%1" its number and "%2" the next level
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("inHeader"); // pasted into the page header
        const QString plain = QStringLiteral("<table><tr><td>Level%1%2</td></tr></table>");
        QTest::newRow("8 deep") << "text/html" << 8 << 0 << plain << false << false;
        QTest::newRow("9 deep") << "text/html" << 9 << 0 << plain << true << false;
        QTest::newRow("5 deep into a cell 3 deep") << "text/html" << 5 << 3 << plain << false << false;
        QTest::newRow("6 deep into a cell 3 deep") << "text/html" << 6 << 3 << plain << true << false;
        QTest::newRow("20000 deep") << "text/html" << 20000 << 0 << plain << true << false;
        QTest::newRow("20000 deep, a closing tag in each table's quoted attribute")
            << "text/html" << 20000 << 0 << QStringLiteral("<table title='1>0</table>'><tr><td>Level%1%2</td></tr></table>")
            << true << false;
        QTest::newRow("20000 deep, closing tags in comments")
            << "text/html" << 20000 << 0 << QStringLiteral("<table><!-- 1>0 </table> --><tr><td>Level%1%2</td></tr></table>") << true << false;
        QTest::newRow("9 deep in Markdown") << "text/markdown" << 9 << 0 << plain << true << false;
        QTest::newRow("no table into a cell 9 deep") << "text/html" << 0 << 9 << plain << false << false;
        QTest::newRow("9 deep into the page header") << "text/html" << 9 << 0 << plain << true << true;
    }

    void aPasteNestedTooDeepIsRefused()
    {
        QFETCH(QString, format);
        QFETCH(int, depth);
        QFETCH(int, caretIn);
        QFETCH(QString, level);
        QFETCH(bool, refused);
        QFETCH(bool, inHeader);
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Kept advice"));
        editor->SetHeaderVisible(inHeader);
        QTextCursor c = editor->TextCursor();
        for (int i = 0; i < caretIn; ++i) {
            c = c.insertTable(1, 1, StandardTableFormat())->cellAt(0, 0).firstCursorPosition();
            c.insertText(QStringLiteral("Cell%1").arg(i + 1));
        }
        editor->SetTextCursor(c);
        const QString before = editor->Body()->toHtml() + editor->Document()->Header()->toHtml();
        const QString head = level.section(QStringLiteral("%2"), 0, 0), tail = level.section(QStringLiteral("%2"), 1);
        QString html;
        for (int i = 1; i <= depth; ++i)
            html += head.arg(i);
        for (int i = 0; i < depth; ++i)
            html += tail;
        if (depth == 0)
            html = QStringLiteral("<p><b>Bold words</b></p>");
        auto *mime = new QMimeData;
        if (format == u"text/html")
            mime->setHtml(html);
        else
            mime->setData(format, html.toUtf8());
        mime->setText(QStringLiteral("as plain text"));
        QGuiApplication::clipboard()->setMimeData(mime);

        if (inHeader) {
            editor->HeaderEdit()->setFocus();
            QTest::keyClick(editor->HeaderEdit(), Qt::Key_V, Qt::ControlModifier);
        } else {
            Click(frmReport, QStringLiteral("actPaste"));
        }
        if (!refused) {
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(RichTables::Nesting(*editor->Body()), caretIn + depth);
            const QString text = editor->Body()->toPlainText();
            for (int i = 1; i <= depth; ++i)
                QVERIFY2(text.contains(QStringLiteral("Level%1").arg(i)), qPrintable(text));
            if (depth == 0)
                QVERIFY2(text.contains(QStringLiteral("Cell9Bold words")), qPrintable(text));
            return;
        }
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("tables nested more than 8 deep")), qPrintable(messages[0]));
        QCOMPARE(editor->Body()->toHtml() + editor->Document()->Header()->toHtml(), before);
    }

    // An encrypted .docx from elsewhere asking for the most rounds of key
    // derivation its format allows, seconds of work, is opened while the
    // window goes on: a notice comes up that cancels the opening, and the
    // editor keeps what it had, with no word of a wrong password. One asking
    // for the usual count opens with its text.
    void aLongKeyDerivationCanBeCancelled_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::newRow("ten million rounds") << 10000000;
        QTest::newRow("a hundred thousand rounds") << 100000;
    }

    void aLongKeyDerivationCanBeCancelled()
    {
        QFETCH(int, rounds);
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Kept advice"));
        const QString kept = dir.filePath(QStringLiteral("kept.docx"));
        app->files.Next(kept);
        Click(frmReport, QStringLiteral("actSaveAs"));
        TRichDocument theirs;
        QTextCursor(theirs.Body()).insertText(QStringLiteral("Their advice"));
        QByteArray bytes;
        if (rounds == 100000) {
            bytes = OoxmlCrypto::EncryptAgile(Docx::Write(theirs), Templates::Password(), rounds);
        } else {
            // Encrypted with few rounds and made to ask for more: the count is
            // all the opening reads before it derives the key.
            OoxmlCrypto::TContainer c = OoxmlCrypto::ReadContainer(
                OoxmlCrypto::EncryptAgile(Docx::Write(theirs), Templates::Password(), 1000));
            QVERIFY(c.EncryptionInfo.contains("spinCount=\"1000\""));
            c.EncryptionInfo.replace("spinCount=\"1000\"", "spinCount=\"" + QByteArray::number(rounds) + "\"");
            bytes = OoxmlCrypto::WriteContainer(c);
        }
        const QString docx = dir.filePath(QStringLiteral("theirs.docx"));
        QFile out(docx);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) > 0);
        out.close();

        app->files.Next(docx);
        if (rounds == 100000) {
            Click(frmReport, QStringLiteral("actOpen"));
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Their advice"));
            QCOMPARE(editor->FileName(), docx);
            return;
        }
        QString seen;
        const TModalAnswer notice(nullptr, [&](QWidget *n) {
            seen = n->objectName();
            auto *cancel = n->findChild<QPushButton *>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }, QStringLiteral("the notice of the opening"));
        Click(frmReport, QStringLiteral("actOpen"));
        QVERIFY2(notice.Answered(), qPrintable(notice.Failure()));
        QCOMPARE(seen, QStringLiteral("dlgOpeningDocument"));
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Kept advice"));
        QCOMPARE(editor->FileName(), kept);
        QVERIFY(!editor->Body()->isModified());
    }

    // "Spelling" finds each misspelt word and mends it with a suggestion or
    // leaves it; "Check as You Type" marks words or stops marking them.
    void spellingFindsAndMendsAMistake()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("The clinet plans well. A secnd line."));
        QStringList seen;
        const TModalAnswer spelling(nullptr, [&](QWidget *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("lstSuggestions"));
            seen << editor->TextCursor().selectedText();
            QVERIFY(list && list->count() > 0);
            QList<QListWidgetItem *> client = list->findItems(QStringLiteral("client"), Qt::MatchExactly);
            QVERIFY(!client.isEmpty());
            list->setCurrentItem(client.first());
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnChange")), Qt::LeftButton);
            seen << editor->TextCursor().selectedText(); // the next one
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnIgnoreOnce")), Qt::LeftButton);
        }, QStringLiteral("the spelling dialog"));
        Click(Final(), QStringLiteral("actSpelling"));
        QVERIFY2(spelling.Answered(), qPrintable(spelling.Failure()));
        QCOMPARE(seen, (QStringList{QStringLiteral("clinet"), QStringLiteral("secnd")}));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("The client plans well. A secnd line."));
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("The spelling check is complete.")});

        QTRY_COMPARE_WITH_TIMEOUT(SpellingMarks(editor->TextEdit()), QStringList{QStringLiteral("secnd")}, kLongestWaitMs);
        Click(Final(), QStringLiteral("actCheckAsYouType"));
        QVERIFY(SpellingMarks(editor->TextEdit()).isEmpty());
        Click(Final(), QStringLiteral("actCheckAsYouType"));
        QCOMPARE(SpellingMarks(editor->TextEdit()), QStringList{QStringLiteral("secnd")});
    }

    void wordCount()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("One two three."));
        QTest::keyClick(editor->TextEdit(), Qt::Key_Return);
        QTest::keyClick(editor->TextEdit(), Qt::Key_Return);
        Type(editor, QStringLiteral("Four  five."));
        Click(Final(), QStringLiteral("actWordCount"));
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("Pages: 1\nWords: 5\nCharacters (no spaces): 21\n"
                                                                 "Characters (with spaces): 25\nParagraphs: 2")});
    }

    // A protected document takes no typing and its editing tools are off;
    // unprotected it takes both again. The protection stays with the file;
    // without a password "Unprotect Document" asks for none.
    void protectedDocumentRefusesEdits()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("Agreed advice"));
        Protect(QString());
        Type(editor, QStringLiteral(" changed"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Agreed advice"));
        QVERIFY(!Action(Final(), QStringLiteral("actBold"))->isEnabled());
        QVERIFY(!Action(Final(), QStringLiteral("actInsertTable"))->isEnabled());
        QVERIFY(!Action(Final(), QStringLiteral("actProtect"))->isEnabled());

        const QString docx = dir.filePath(QStringLiteral("protected.docx"));
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        editor->NewDocument();
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(editor->IsProtected());
        QVERIFY(!editor->Document()->ProtectedByPassword());
        Type(editor, QStringLiteral(" again"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Agreed advice"));

        Click(Final(), QStringLiteral("actUnprotect"));
        QTextCursor end(editor->Body());
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        Type(editor, QStringLiteral(" now"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Agreed advice now"));
        QVERIFY(Action(Final(), QStringLiteral("actBold"))->isEnabled());
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // A password typed twice alike protects the document (two that differ are
    // asked for again); saved as .docx and opened again, a wrong password
    // leaves it protected and the right one unprotects it.
    void passwordProtectionTravelsWithTheDocx()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("Signed advice"));
        {
            int tries = 0;
            const TModalAnswer ask(nullptr, [&](QWidget *d) {
                auto *first = d->findChild<QLineEdit *>(QStringLiteral("edtPassword"));
                auto *again = d->findChild<QLineEdit *>(QStringLiteral("edtConfirm"));
                QVERIFY(first && again);
                QCOMPARE(first->echoMode(), QLineEdit::Password);
                for (const QString &confirm : {QStringLiteral("Rosella-7"), QStringLiteral("Rosella-8")}) {
                    first->setText(QStringLiteral("Rosella-8"));
                    again->setText(confirm);
                    ++tries;
                    QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                    if (!d->isVisible())
                        break;
                }
            }, QStringLiteral("the password to protect with"));
            Click(Final(), QStringLiteral("actProtect"));
            QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
            QCOMPARE(tries, 2);
        }
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("The password confirmation does not match.")});
        QVERIFY(editor->IsProtected());
        QCOMPARE(editor->Document()->Protection.value(QStringLiteral("algorithmName")), QStringLiteral("SHA-512"));

        const QString docx = dir.filePath(QStringLiteral("password.docx"));
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        editor->NewDocument();
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(editor->Document()->ProtectedByPassword());

        const auto unprotectWith = [&](const QString &password) {
            const TModalAnswer ask(nullptr, [&](QWidget *d) {
                QCOMPARE(d->objectName(), QStringLiteral("dlgUnprotect"));
                d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(password);
                QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            }, QStringLiteral("the password to unprotect with"));
            Click(Final(), QStringLiteral("actUnprotect"));
            QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
        };
        unprotectWith(QStringLiteral("rosella-8"));
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("The password is incorrect: the document stays protected.")});
        QVERIFY(editor->IsProtected());
        Type(editor, QStringLiteral("x"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Signed advice"));

        unprotectWith(QStringLiteral("Rosella-8"));
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!editor->IsProtected());
        QTextCursor end(editor->Body());
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        Type(editor, QStringLiteral(" and dated"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Signed advice and dated"));

        // A hash we do not compute: said so at once, and the document stays protected.
        TRichDocument theirs;
        theirs.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")},
                             {QStringLiteral("cryptAlgorithmSid"), QStringLiteral("2")},
                             {QStringLiteral("hash"), QString::fromLatin1(QByteArray(16, 'x').toBase64())},
                             {QStringLiteral("salt"), QString::fromLatin1(QByteArray(16, 'y').toBase64())}};
        editor->SetDocument(theirs);
        Click(Final(), QStringLiteral("actUnprotect"));
        QCOMPARE(app->TakeMessages(),
                 QStringList{QStringLiteral("This document's password is kept in a form this program cannot check: it stays protected.")});
        QVERIFY(editor->IsProtected());
    }

    // A protection asking for the most rounds of hashing the format allows,
    // seconds of work, is checked while the window goes on: a notice comes up
    // that cancels the check, and the document stays protected, with no word
    // of a wrong password.
    void aLongPasswordCheckCanBeCancelled()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        TRichDocument theirs;
        QTextCursor(theirs.Body()).insertText(QStringLiteral("Their advice"));
        theirs.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")},
                             {QStringLiteral("algorithmName"), QStringLiteral("SHA-512")},
                             {QStringLiteral("spinCount"), QStringLiteral("10000000")},
                             {QStringLiteral("hashValue"), QString::fromLatin1(QByteArray(64, 'x').toBase64())},
                             {QStringLiteral("saltValue"), QString::fromLatin1(QByteArray(16, 'y').toBase64())}};
        editor->SetDocument(theirs);
        std::optional<TModalAnswer> notice;
        QString seen;
        const TModalAnswer ask(nullptr, [&](QWidget *d) {
            QCOMPARE(d->objectName(), QStringLiteral("dlgUnprotect"));
            d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("a guess"));
            notice.emplace(nullptr, [&](QWidget *n) {
                seen = n->objectName();
                auto *cancel = n->findChild<QPushButton *>();
                QVERIFY(cancel);
                QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            }, QStringLiteral("the notice of the password check"));
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }, QStringLiteral("the password to unprotect with"));
        Click(Final(), QStringLiteral("actUnprotect"));
        QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
        QVERIFY(notice);
        QVERIFY2(notice->Answered(), qPrintable(notice->Failure()));
        QCOMPARE(seen, QStringLiteral("dlgCheckingPassword"));
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(editor->IsProtected());
        Type(editor, QStringLiteral("x"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Their advice"));
    }

    // A .docx whose protection is turned off opens for editing, asks for no
    // password nobody set, and keeps that protection, still off, when saved.
    void protectionTurnedOffLeavesTheDocumentEditable()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        TRichDocument theirs;
        QTextCursor(theirs.Body()).insertText(QStringLiteral("Their advice"));
        theirs.Protection = OoxmlCrypto::PasswordProtection(QStringLiteral("nobody knows"), 1000);
        theirs.Protection.insert(QStringLiteral("enforcement"), QStringLiteral("false"));
        const QString docx = dir.filePath(QStringLiteral("turned-off.docx"));
        QFile out(docx);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(Docx::Write(theirs)) > 0);
        out.close();

        app->files.Next(docx);
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(!editor->IsProtected());
        QVERIFY(!Action(Final(), QStringLiteral("actUnprotect"))->isEnabled());
        QVERIFY(Action(Final(), QStringLiteral("actProtect"))->isEnabled());
        QVERIFY(Action(Final(), QStringLiteral("actBold"))->isEnabled());
        QTextCursor end(editor->Body());
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        Type(editor, QStringLiteral(" as edited"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Their advice as edited"));

        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        QCOMPARE(app->TakeMessages(), QStringList());
        QFile in(docx);
        QVERIFY(in.open(QIODevice::ReadOnly));
        TRichDocument saved;
        Docx::Read(in.readAll(), saved);
        QCOMPARE(saved.Body()->toPlainText(), QStringLiteral("Their advice as edited"));
        QCOMPARE(saved.Protection, theirs.Protection);
    }

    // The zoom box shows the editor's zoom, also one off its list after zoom
    // in or the wheel, and takes one typed in or picked.
    void zoomBoxShowsTheEditorsZoom()
    {
        TRichEditor *editor = Free();
        auto *box = Tool<QComboBox>(frmReport, QStringLiteral("cmbZoom"));
        QVERIFY(box);
        ChooseInCombo(box, QStringLiteral("100%"));
        QCOMPARE(editor->Zoom(), 1.0);
        Click(frmReport, QStringLiteral("actZoomIn"));
        QCOMPARE(box->currentText(), QStringLiteral("125%"));
        Click(frmReport, QStringLiteral("actZoomIn"));
        QCOMPARE(qRound(editor->Zoom() * 100), 156);
        QCOMPARE(box->currentText(), QStringLiteral("156%"));
        Click(frmReport, QStringLiteral("actZoomOut"));
        QCOMPARE(box->currentText(), QStringLiteral("125%"));

        QWheelEvent wheel(QPointF(50, 50), editor->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->viewport(), &wheel);
        QCOMPARE(qRound(editor->Zoom() * 100), 138);
        QCOMPARE(box->currentText(), QStringLiteral("138%"));

        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("80"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(editor->Zoom(), 0.8);
        QCOMPARE(box->currentText(), QStringLiteral("80%"));
        // Beyond what the editor shows: it takes its largest, and the box says so.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("900"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(editor->Zoom(), 4.0);
        QCOMPARE(box->currentText(), QStringLiteral("400%"));
        ChooseInCombo(box, QStringLiteral("75%"));
        QCOMPARE(editor->Zoom(), 0.75);
        QCOMPARE(box->currentText(), QStringLiteral("75%"));
    }

    // "Save As", "Save as PDF" and "Open" of the free editor start with the
    // reports beside the program (made when missing) for a new document, and
    // beside its file once it has one; a PDF is proposed under the document's name.
    void fileDialogsStartWithTheReports()
    {
        const QString reports = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
        QDir().rmdir(reports);
        Free();
        const auto ask = [&](const char *action) {
            app->files.Next(QString()); // cancelled
            Click(frmReport, QLatin1String(action));
            return app->files.Last();
        };
        for (const char *action : {"actSavePdf", "actSaveAs", "actOpen"}) {
            const TFileDialogSeen seen = ask(action);
            QVERIFY2(QFileInfo(reports).isDir(), action);
            QCOMPARE(QDir(seen.Directory).canonicalPath(), QDir(reports).canonicalPath());
        }
        const QString canonicalReports = QDir(reports).canonicalPath();

        const QString docx = dir.filePath(QStringLiteral("Retirement plan.docx"));
        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actSaveAs"));
        QVERIFY(QFileInfo::exists(docx));
        TFileDialogSeen seen = ask("actSavePdf");
        QCOMPARE(QDir(seen.Directory).canonicalPath(), canonicalReports);
        QCOMPARE(QFileInfo(seen.Proposed).fileName(), QStringLiteral("Retirement plan.pdf"));
        seen = ask("actSaveAs");
        QCOMPARE(QDir(seen.Directory).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(QFileInfo(seen.Proposed).fileName(), QStringLiteral("Retirement plan.docx"));
        seen = ask("actOpen");
        QCOMPARE(QDir(seen.Directory).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(app->files.unanswered, 0);
        QCOMPARE(app->TakeMessages(), QStringList());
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

    // A table style, borders and shading chosen in "Table Design" are in the
    // table and drawn on the page.
    void tableStyleBordersAndShading()
    {
        TRichEditor *editor = Free();
        QTextCursor c = editor->TextCursor();
        QTextTable *table = c.insertTable(3, 2, StandardTableFormat());
        editor->SetTextCursor(table->cellAt(0, 0).firstCursorPosition());
        Type(editor, QStringLiteral("Asset"));
        ChooseInCombo(Tool<QComboBox>(frmReport, QStringLiteral("cmbTableStyle")), QStringLiteral("Header Row"));
        QCOMPARE(table->format().headerRowCount(), 1);
        QCOMPARE(RichTables::ShadingOf(table, 0, 1), QColor(0x1F, 0x3A, 0x5F));
        QCoreApplication::processEvents();
        QImage page = editor->TextEdit()->viewport()->grab().toImage();
        QVERIFY(PixelsLike(page, QColor(0x1F, 0x3A, 0x5F)) > 500);

        ChooseInCombo(Tool<QComboBox>(frmReport, QStringLiteral("cmbBorderWidth")), QStringLiteral("3 pt"));
        Choose(frmReport, QStringLiteral("actBorderColourRed"));
        Choose(frmReport, QStringLiteral("actBordersOutsideBorders"));
        QCOMPARE(RichTables::BordersOf(table), (RichTables::TBorders{3, 0, QColor(0xC6, 0x28, 0x28)}));
        editor->SetTextCursor(table->cellAt(2, 1).firstCursorPosition());
        Choose(frmReport, QStringLiteral("actShadingLightGreen"));
        QCOMPARE(RichTables::ShadingOf(table, 2, 1), QColor(0xE2, 0xF0, 0xD9));
        QVERIFY(!RichTables::ShadingOf(table, 2, 0).isValid());
        QCoreApplication::processEvents();
        page = editor->TextEdit()->viewport()->grab().toImage();
        QVERIFY(PixelsLike(page, QColor(0xC6, 0x28, 0x28)) > 200);
        QVERIFY(PixelsLike(page, QColor(0xE2, 0xF0, 0xD9)) > 200);
        // Outside the table the design tools are off.
        QTextCursor after(editor->Body());
        after.movePosition(QTextCursor::End);
        editor->SetTextCursor(after);
        QVERIFY(!Tool<QComboBox>(frmReport, QStringLiteral("cmbTableStyle"))->isEnabled());
    }

    // A picture's width typed in "Format" gives it the height that keeps its
    // proportions, and the other way round; "Reset Size" gives its own.
    void pictureResizedKeepingItsProportions()
    {
        TRichEditor *editor = Free();
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString png = dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(picture.save(png));
        app->files.Next(png);
        Click(frmReport, QStringLiteral("actInsertPicture"));
        auto *width = Tool<QDoubleSpinBox>(frmReport, QStringLiteral("spnPictureWidth"));
        auto *height = Tool<QDoubleSpinBox>(frmReport, QStringLiteral("spnPictureHeight"));
        QVERIFY(width->isEnabled()); // the caret is beside the picture
        const auto imageFormat = [editor] {
            QTextCursor c(editor->Body());
            c.setPosition(1);
            return c.charFormat().toImageFormat();
        };
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("5"));
        QTest::keyClick(width, Qt::Key_Return);
        QCOMPARE(qRound(width->value() * 100), 500);
        QCOMPARE(qRound(height->value() * 100), 250);
        QCOMPARE(qRound(imageFormat().width()), qRound(5 / 2.54 * 96));
        QCOMPARE(qRound(imageFormat().height()), qRound(2.5 / 2.54 * 96));
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("4"));
        QTest::keyClick(height, Qt::Key_Return);
        QCOMPARE(qRound(width->value() * 100), 800);
        Click(frmReport, QStringLiteral("actPictureResetSize"));
        QCOMPARE(qRound(imageFormat().width()), 400);
        QCOMPARE(qRound(imageFormat().height()), 200);
        // Away from the picture the size is not offered.
        QTextCursor text(editor->Body());
        text.movePosition(QTextCursor::End);
        text.insertText(QStringLiteral(" words"));
        editor->SetTextCursor(text);
        QVERIFY(!width->isEnabled());
    }
};

QTEST_MAIN(TestReportEditors)
#include "test_reporteditors.moc"
