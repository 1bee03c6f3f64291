// The report editors' tabs as an adviser uses them, in the main window at its
// own size: every tab reads whole in the light and the dark skin on a white
// page; mail-merge fields filled for the current client; spelling and word
// count; the zoom box; table design; a picture's size.
#include "CalcServer.h"
#include "ColourContrast.h"
#include "DataHome.h"
#include "FormMain.h"
#include "FormReport.h"
#include "FormRTF.h"
#include "FormWizardSoA.h"
#include "MergeFields.h"
#include "PdfExport.h"
#include "ReportEditorsFixture.h"
#include "RichTables.h"
#include "SpellChecker.h"
#include "TextMarks.h"
#include "UiSkin.h"
#include "UiWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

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

} // namespace

class TestReportEditors : public TReportEditorsTest {
    Q_OBJECT

private Q_SLOTS:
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
                const double ratio = TestColours::Contrast(w->palette().color(group, w->foregroundRole()),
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

    // "Add to Dictionary" in the spelling dialog, when the word cannot be kept
    // on disk (a file stands where the data folder should be), says so, naming
    // the dictionary, and the check goes on past the word.
    void spellingSaysWhenAWordCannotBeKept()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("Prepared by Zyxwab."));
        const TTempDataHome home;
        QVERIFY(home.BlockAppData());
        const QString path = TSpellChecker::UserDictionaryPath();
        QString offered;
        const TModalAnswer spelling(
            nullptr,
            [&](QWidget *d) {
                offered = editor->TextCursor().selectedText();
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnAddToDictionary")), Qt::LeftButton);
            },
            QStringLiteral("the spelling dialog"));
        Click(Final(), QStringLiteral("actSpelling"));
        QVERIFY2(spelling.Answered(), qPrintable(spelling.Failure()));
        QCOMPARE(offered, QStringLiteral("Zyxwab"));
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 2);
        const QString said =
            QStringLiteral(
                "The word could not be added to the user dictionary. The user dictionary %1 could not be saved: ")
                .arg(path);
        QVERIFY2(messages.first().startsWith(said), qPrintable(messages.first()));
        QCOMPARE(messages.last(), QStringLiteral("The spelling check is complete."));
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
