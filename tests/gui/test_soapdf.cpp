// A statement of advice as a PDF, read back by poppler: each kind through the
// wizard's pages, the main window's Generate Report end to end, and a failed
// step leaving no report.
#include "CalcServer.h"
#include "FormMain.h"
#include "FormRTF.h"
#include "PdfExport.h"
#include "RichDocument.h"
#include "SoaFixture.h"
#include "TemplateSet.h"
#include "TestFiles.h"

#include <QRegularExpression>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

class TestSoaPdf : public TSoaTest {
    Q_OBJECT

private Q_SLOTS:
    // Each kind through the wizard's pages to a PDF, read back by poppler: the
    // client's name and the day in the header of every page, no placeholder
    // left, A4 and our name as creator, the contents' numbers where the
    // headings are, the pictures within the computed sections; the same
    // report when assembled again, an edit in a section carried into it, a
    // name with a slash, and an empty viewer after a cancelled save.
    void eachKindComesOutAsAPdf_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("name"); // as the header shows it
        QTest::newRow("life expectancy, single, a slash in the name")
            << int(rLifeExp) << "Mr John Smith" << "Mr John Smith/Jones";
        QTest::newRow("sustainable consumption, couple") << int(rSustainableConsumption) << "Mrs Priya Patel" << "";
        QTest::newRow("what if, couple") << int(rWhatIf) << "Mrs Priya Patel" << "";
    }
    void eachKindComesOutAsAPdf()
    {
        QFETCH(int, kind);
        QFETCH(QString, client);
        QFETCH(QString, name);
        openOnClientPage();
        pick(client);
        if (name.isEmpty())
            name = client;
        dmAPI->ClientName = name;
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, kind);
        QVERIFY(nextUntil(W()->pgFinalSoA));
        QCOMPARE(app->TakeMessages(), QStringList());
        TRichDocument *doc = W()->frmRTF_Final->Editor()->Document();
        const QString text = doc->Body()->toPlainText();
        QVERIFY(!W()->frmRTF_Final->Editor()->TextEdit()->isReadOnly());
        QVERIFY(!doc->IsProtected());
        int pictures = 0;
        for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                pictures += it.fragment().charFormat().isImageFormat();
        QVERIFY(pictures > 0);

        // The dialog starts in the reports folder beside the program, made when missing.
        const QString reports = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
        QDir().rmdir(reports);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const TPdfRun r = createPdf(app->files, pdf);
        QVERIFY(r.DialogSeen);
        QVERIFY(QFileInfo(reports).isDir());
        QCOMPARE(QDir(r.Folder).canonicalPath(), QDir(reports).canonicalPath());
        QCOMPARE(r.Title, QStringLiteral("Select where you wish to save the pdf file"));
        QCOMPARE(r.Filter, QStringLiteral("pdf files (*.pdf)"));
        QCOMPARE(r.Suffix, QStringLiteral("pdf"));
        QCOMPARE(QFileInfo(r.Proposed).fileName(), ProposedPdfFileName(name));
        QVERIFY(!QFileInfo(r.Proposed).fileName().contains(QLatin1Char('/')));
        QVERIFY(r.ViewerShown);
        QCOMPARE(r.ViewerFile, pdf);
        QVERIFY(r.OtherModals.isEmpty());

        const QStringList pages = pdfPages(pdf);
        QVERIFY(pages.size() >= 5);
        for (const QString &page : pages) {
            QVERIFY2(page.contains(QStringLiteral("Statement of advice for ") + name + QStringLiteral(" - ") + today()),
                     qPrintable(page.left(200)));
            QVERIFY2(!page.contains(QStringLiteral("<<")), qPrintable(page));
        }
        const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Tallyra\\n"))));

        // The contents: each entry's number is the page its heading starts, in order.
        qsizetype contents = -1;
        for (qsizetype p = 0; p < pages.size() && contents < 0; ++p)
            if (pages[p].contains(QRegularExpression(QStringLiteral("\\n\\s*Contents\\s*\\n"))))
                contents = p;
        QVERIFY(contents >= 0);
        QList<std::pair<QString, int>> entries;
        VerifyContentsPages(pages, contents, entries);
        if (QTest::currentTestFailed())
            return;
        int lifeExpectancyPage = 0, risksPage = 0;
        for (const auto &[heading, at] : std::as_const(entries)) {
            if (heading == QLatin1String("Your life expectancy"))
                lifeExpectancyPage = at;
            if (heading.startsWith(QLatin1String("Risks")))
                risksPage = at;
        }
        QVERIFY(lifeExpectancyPage > 0 && risksPage > lifeExpectancyPage);
        // Every picture is drawn, and within the computed sections.
        const QStringList images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                       .mid(2);
        QCOMPARE(images.size(), pictures);
        for (const QString &image : images) {
            const int page = image.simplified().section(QLatin1Char(' '), 0, 0).toInt();
            QVERIFY2(page >= lifeExpectancyPage && page < risksPage, qPrintable(image));
        }

        // Assembled again: the same report; an edit in a section is carried in.
        QVERIFY(W()->BuildSoA(TReports(kind)));
        QCOMPARE(doc->Body()->toPlainText(), text);
        QTextCursor edit(W()->arFrmRTF.at(2)->Editor()->Body());
        edit.movePosition(QTextCursor::End);
        edit.insertText(QStringLiteral(" An adviser's note."));
        QVERIFY(W()->BuildSoA(TReports(kind)));
        QVERIFY(doc->Body()->toPlainText().contains(QStringLiteral("An adviser's note.")));

        // A cancelled save still opens the viewer, empty: not the PDF just written.
        const TPdfRun cancelled = createPdf(app->files, QString());
        QVERIFY(cancelled.DialogSeen && cancelled.ViewerShown);
        QCOMPARE(cancelled.ViewerFile, QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});
        QVERIFY(app->TakeMessages().isEmpty());
        dmAPI->ClientName = client;
    }

    // The main window's Generate Report: the what-if report of the current
    // client in the docked final editor, no previous report shown meanwhile;
    // the wizard then saves it as PDF.
    void generateReportEndToEnd()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        W()->hide();
        dmAPI->SCUP.DesiredConsumption = 62000;
        frmMain->ConsumptionPA = 62000;
        frmMain->btnHome->click();
        QTextCursor(W()->frmRTF_Final->Editor()->Body()).insertText(QStringLiteral("A report shown before"));
        bool emptyWhenDocked = false;
        QObject watcher;
        app->Standin().clearLog();
        QTimer::singleShot(0, &watcher, [&] { emptyWhenDocked = W()->frmRTF_Final->Editor()->Body()->isEmpty(); });
        frmMain->btnReport->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(emptyWhenDocked);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(frmMain->btnReport->isEnabled());
        QCOMPARE(W()->frmRTF_Final->parentWidget(), frmMain->pnlMain);
        QVERIFY(W()->frmRTF_Final->isVisible());
        TRichDocument *doc = W()->frmRTF_Final->Editor()->Document();
        const QString text = doc->Body()->toPlainText();
        QVERIFY(!text.contains(QStringLiteral("A report shown before")));
        QVERIFY(!text.contains(QStringLiteral("<<")));
        QVERIFY(text.contains(Templates::ReportTitle(rWhatIf)));
        QVERIFY(doc->Header()->toPlainText().contains(QStringLiteral("Mrs Priya Patel - ") + today()));
        QVERIFY(!app->Standin().requests(QStringLiteral("projection/suscon")).isEmpty());

        // As the README says: open the wizard, pick the client, Create PDF.
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        QCOMPARE(W()->frmRTF_Final->Editor()->Body()->toPlainText(), text);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("whatif.pdf"));
        const TPdfRun r = createPdf(app->files, pdf);
        QCOMPARE(r.ViewerFile, pdf);
        const QStringList pages = pdfPages(pdf);
        QVERIFY(pages.size() >= 5);
        QVERIFY(pages.join(QString()).contains(Templates::ReportTitle2(rWhatIf)));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // A step that fails stops the report with its one message: the section
    // stays as prepared, no report is assembled, Create PDF writes nothing,
    // and on the main window's way in the final editor is left empty, not
    // with the report it showed before.
    void aFailedStepLeavesNoReport_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("the wizard's pages") << false;
        QTest::newRow("the main window's Generate Report") << true;
    }
    void aFailedStepLeavesNoReport()
    {
        QFETCH(bool, mainWindow);
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        QTextCursor(W()->frmRTF_Final->Editor()->Body()).insertText(QStringLiteral("A report shown before"));
        QTemporaryDir dir;
        QVERIFY(app->Standin().setFailure(QStringLiteral("demography/lifeexpectancy"), QStringLiteral("500")));
        if (mainWindow) {
            W()->hide();
            frmMain->ConsumptionPA = 62000;
            frmMain->btnHome->click();
            QVERIFY(frmMain->btnReport->isEnabled());
            frmMain->btnReport->click();
            QVERIFY(W()->frmRTF_Final->isVisible()); // docked in the main window
            QCOMPARE(QApplication::overrideCursor(), nullptr);
            QVERIFY(frmMain->btnReport->isEnabled());
        } else {
            SetRadioGroupIndex(W()->rdgrpReportType, rLifeExp);
            W()->wzdSoA->Button(TWizardButton::Next)->click();
            const QString prepared = W()->arFrmRTF.at(3)->Editor()->Body()->toPlainText();
            QVERIFY(nextUntil(W()->pgFinalSoA));
            QCOMPARE(W()->arFrmRTF.at(3)->Editor()->Body()->toPlainText(), prepared);
        }
        QVERIFY(app->Standin().setFailure(QStringLiteral("demography/lifeexpectancy"), QString()));
        QCOMPARE(app->TakeMessages().size(), 1);
        QVERIFY(W()->frmRTF_Final->Editor()->Body()->isEmpty());
        if (mainWindow)
            return;
        // Create PDF refuses with a clear message: no dialog, no viewer, no file.
        const TPdfRun r = createPdf(app->files, dir.filePath(QStringLiteral("never.pdf")));
        QVERIFY(!r.DialogSeen && !r.ViewerShown);
        const QStringList m = app->TakeMessages();
        QCOMPARE(m.size(), 1);
        QVERIFY2(m.first().startsWith(QStringLiteral("The report cannot be saved")), qPrintable(m.first()));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_MAIN(TestSoaPdf)
#include "test_soapdf.moc"
