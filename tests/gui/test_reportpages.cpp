// The statement of advice as the adviser sees it and hands it over, for each
// report kind, a single client and a couple: every page of the wizard shows
// its sections with no field left unfilled, header included; the PDF, read
// back page by page, keeps each heading on the page of what follows it, names
// no partner for a single client and leaves no gap where a name would go; its
// chart pictures keep every title, legend entry and label whole, write money
// in dollars, and print and show in the section editors at a readable size.
// The saved PDF reads alike in our viewer and in poppler, and the saved .docx
// lays out in LibreOffice as the PDF does.
// The pages and the PDFs are left in build/screens/reports for a person to look at.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ChartPicture.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormRTF.h"
#include "FormRTFOutput.h"
#include "FormSettings.h"
#include "FormPDF.h"
#include "FormWizardSoA.h"
#include "Modules.h"
#include "DialogAnswers.h"
#include "Docx.h"
#include "DocxPackage.h"
#include "PdfExport.h"
#include "PdfViewerEngine.h"
#include "RichDocument.h"
#include "RichEditor.h"
#include "SoaFixture.h"
#include "TemplateSet.h"
#include "TestFiles.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "UiWizard.h"

#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QAction>
#include <QLineEdit>
#include <QMap>
#include <QXmlStreamReader>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QStringList pdfPages(const QString &pdf, bool layout)
{
    QStringList args{pdf, QStringLiteral("-")};
    if (layout)
        args.prepend(QStringLiteral("-layout"));
    // Compatibility forms: the ligatures the PDF's fonts draw read as their letters.
    QStringList pages = RunTool(QStringLiteral("pdftotext"), args).normalized(QString::NormalizationForm_KC).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Each page's text as pdf.js reads it, then the document's title (tests/support/pdfjs_text.js).
QStringList pdfjsPages(const QString &pdf)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        qWarning("node is not installed: scripts/setup.sh installs it with pdf.js");
        return {};
    }
    return RunTool(node, {QStringLiteral(TALLYRA_SOURCE_DIR "/tests/support/pdfjs_text.js"), pdf})
        .normalized(QString::NormalizationForm_KC)
        .split(QLatin1Char('\f'));
}

QStringList nonBlankLines(const QString &page)
{
    QStringList lines;
    for (const QString &l : page.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    return lines;
}

// A picture as poppler lists it: its page and its size on paper.
struct TPrinted {
    int Page = 0;
    double WidthPx = 0, HeightPx = 0, Ppi = 0;
};

QList<TPrinted> printedPictures(const QString &pdf)
{
    QList<TPrinted> out;
    const QStringList lines = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(2);
    for (const QString &line : lines) {
        const QStringList c = line.simplified().split(QLatin1Char(' '));
        out.append({c.value(0).toInt(), c.value(3).toDouble(), c.value(4).toDouble(), c.value(12).toDouble()});
    }
    return out;
}

const QRegularExpression kField(QStringLiteral("<<[^<>]*>>"));

// What follows a heading up to the next one: 'p' for a picture, 't' for text.
struct THeading {
    QString Text;
    QString Follows;
    int FirstPicture = -1; // index among the document's pictures of the first picture after it
};

QList<THeading> headingsOf(const QTextDocument *doc)
{
    QList<THeading> out;
    int pictures = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        const int here = int(text.count(QChar(0xFFFC)));
        if (b.blockFormat().headingLevel() >= 1 && !text.trimmed().isEmpty()) {
            out.append({text.trimmed(), QString(), -1});
        } else if (!out.isEmpty()) {
            THeading &h = out.last();
            if (here > 0) {
                if (h.FirstPicture < 0)
                    h.FirstPicture = pictures;
                h.Follows += QLatin1Char('p');
            } else if (!text.trimmed().isEmpty()) {
                h.Follows += QLatin1Char('t');
            }
        }
        pictures += here;
    }
    return out;
}

// The texts the chart's drawing shows, as laid out for its picture.
QList<QGraphicsTextItem *> shownTexts(QChart *chart)
{
    QList<QGraphicsTextItem *> out;
    for (QGraphicsItem *item : chart->scene()->items())
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible() && chart->isAncestorOf(t))
            out << t;
    return out;
}

// Where a text's letters are drawn, in the scene: a line of it from its margin.
QRectF inkOf(QGraphicsTextItem *t)
{
    const QFontMetricsF fm(t->font());
    const qreal m = t->document()->documentMargin();
    return t->mapRectToScene(fm.tightBoundingRect(t->toPlainText()).translated(m, m + fm.ascent()));
}

QChart *chartOf(QWidget *w)
{
    if (auto *rc = qobject_cast<TResultChart *>(w))
        return rc->Chart();
    if (auto *v = qobject_cast<QChartView *>(w))
        return v->chart();
    return nullptr;
}

QWidget *viewOf(QChart *chart) { return chart->scene()->views().value(0); }

// A chart's picture in a section: its width in the chart's pixels, and how
// many pixels of the editor's screen each of them takes at the editor's zoom.
struct TSectionPicture {
    double Pixels = 0, ShownPerPixel = 0;
};

} // namespace

class TestReportPages : public QObject {
    Q_OBJECT
    std::unique_ptr<TAppFixture> app;

    // The report of a kind for a client, through the wizard's pages, as its PDF
    // reads laid out and as plain text on one line.
    // The wizard shown on its client page and `client` picked there, as an adviser
    // does; false when the client is not listed.
    static bool pickOnClientPage(const QString &client)
    {
        W()->show();
        W()->wzdSoA->SetActivePage(W()->pgClient);
        W()->txtSearch->clear();
        if (rowOf(client) <= 0)
            return false;
        W()->strgrdClientsClickCell(rowOf(client));
        return true;
    }
    // The report of `kind` for the client picked, the wizard's pages gone through to the last.
    static bool nextToTheReport(int kind)
    {
        SetRadioGroupIndex(W()->rdgrpReportType, kind);
        for (int i = 0; i < 12 && W()->wzdSoA->ActivePage() != W()->pgFinalSoA; ++i)
            W()->wzdSoA->Button(TWizardButton::Next)->click();
        return W()->wzdSoA->ActivePage() == W()->pgFinalSoA;
    }
    // The final editor's report as `tag`.pdf in the screens folder; the file's name, or "" on a failure.
    static QString exportToScreens(const QString &tag)
    {
        TRichDocument *doc = W()->frmRTF_Final->Editor()->Document();
        const QDir screens(QStringLiteral(TALLYRA_SCREENS_DIR "/reports"));
        screens.mkpath(QStringLiteral("."));
        const QString pdf = screens.filePath(tag + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        if (!ExportPdf(pdf, *doc->Body(), doc->HasHeader() ? doc->Header() : nullptr, TfrmWizardSoA::PdfPageSetup()).isEmpty())
            return {};
        return pdf;
    }
    std::pair<QStringList, QString> printReport(int kind, const QString &client, const QString &tag)
    {
        if (!pickOnClientPage(client) || !nextToTheReport(kind))
            return {};
        const QString pdf = exportToScreens(tag);
        if (pdf.isEmpty())
            return {};
        return {pdfPages(pdf, true), pdfPages(pdf, false).join(QLatin1Char(' ')).simplified()};
    }
    // The main window's Generate Report for a client, saved as `tag`.pdf; the file's name, or "" on a failure.
    QString generateReport(const QString &client, const QString &tag)
    {
        if (!pickOnClientPage(client))
            return {};
        W()->hide();
        frmMain->ConsumptionPA = 62000;
        dmAPI->SCUP.DesiredConsumption = 62000;
        frmMain->btnHome->click();
        frmMain->btnReport->click();
        if (W()->frmRTF_Final->Editor()->Document()->Body()->isEmpty())
            return {};
        return exportToScreens(tag);
    }
    // The pictures a PDF holds, as poppler takes them out, in their order.
    static QList<QImage> picturesIn(const QString &pdf)
    {
        QTemporaryDir dir;
        RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("p"))});
        QList<QImage> out;
        for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name))
            out << QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32);
        return out;
    }
    // The report of a kind for a client through the wizard's pages, saved as
    // the adviser saves it ("Create PDF"); empty when it could not be.
    QString saveReport(int kind, const QString &client, const QString &pdf)
    {
        if (!pickOnClientPage(client))
            return {};
        dmAPI->SCUP.DesiredConsumption = 62000;
        if (!nextToTheReport(kind))
            return {};
        app->files.Next(pdf);
        const TModalAnswer viewer(frmPDF, [](QWidget *) { frmPDF->reject(); }, QStringLiteral("the PDF viewer"));
        W()->CreatePDF();
        return viewer.Answered() && QFileInfo::exists(pdf) ? pdf : QString();
    }
    // The report of the row's "kind" for its "client", saved as `pdf` (empty where it could not be).
    struct TRowReport {
        int kind;
        QString client, pdf;
    };
    TRowReport saveRowsReport(const QString &pdf)
    {
        QFETCH(int, kind);
        QFETCH(QString, client);
        return {kind, client, saveReport(kind, client, pdf)};
    }
    void setAdviser(const QStringList &d)
    {
        TfrmSettings *s = WithContent(frmSettings);
        QLineEdit *const edits[] = {s->txtAdviserName,     s->txtAdviserQual,     s->txtAdviserCompany,
                                    s->txtAdviserAddress1, s->txtAdviserAddress2, s->txtAdviserPhone};
        for (int i = 0; i < 6; ++i)
            edits[i]->setText(d.value(i));
    }
    const QStringList kAdviser = {"Alex Adviser",  "CFP", "Harbour Advice Pty Ltd", "1 Quay Street", "Sydney NSW 2000",
                                  "02 9000 0000"};

private Q_SLOTS:
    void initTestCase()
    {
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndLogIn());
        setAdviser(kAdviser);
    }
    void cleanupTestCase() { app.reset(); }
    void cleanup()
    {
        W()->hide();
        app->TakeMessages();
    }

    // The same client's report made afresh, then again after another client's
    // report: every picture in the two PDFs the same, pixel for pixel, so no
    // chart keeps an axis or any other setting from the client before. First
    // of the tests, so that the first report is the first the program makes.
    void aReportsPicturesDoNotDependOnTheClientBefore_data()
    {
        QTest::addColumn<int>("kind"); // -1: the main window's Generate Report
        QTest::newRow("sustainable consumption") << int(rSustainableConsumption);
        QTest::newRow("what if") << int(rWhatIf);
        QTest::newRow("generate report") << -1;
    }
    void aReportsPicturesDoNotDependOnTheClientBefore()
    {
        QFETCH(int, kind);
        const QString couple = QStringLiteral("Mrs Priya Patel"), other = QStringLiteral("Mr John Smith");
        const QString tag = QStringLiteral("again-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        auto make = [&](const QString &client, const QString &name) {
            if (kind < 0)
                return generateReport(client, tag + name);
            dmAPI->SCUP.DesiredConsumption = 62000;
            if (printReport(kind, client, tag + name).first.isEmpty())
                return QString();
            return QStringLiteral(TALLYRA_SCREENS_DIR "/reports/") + tag + name + QStringLiteral(".pdf");
        };
        const QString first = make(couple, QStringLiteral("-first"));
        QVERIFY(!first.isEmpty());
        QVERIFY(!make(other, QStringLiteral("-other")).isEmpty());
        const QString again = make(couple, QStringLiteral("-again"));
        QVERIFY(!again.isEmpty());
        QCOMPARE(app->TakeMessages(), QStringList());

        const QList<QImage> before = picturesIn(first), after = picturesIn(again);
        QVERIFY(before.size() >= 4);
        QCOMPARE(after.size(), before.size());
        const QList<TPrinted> printed = printedPictures(first);
        for (qsizetype i = 0; i < before.size(); ++i)
            QVERIFY2(before[i] == after[i], qPrintable(QStringLiteral("picture %1 of %2, on page %3")
                                                           .arg(i + 1).arg(before.size()).arg(printed.value(i).Page)));
    }

    void eachReportReadsWell_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("forWhom"); // as the scope line names them
        const QString single = "Mr John Smith", couple = "Mrs Priya Patel";
        const QString both = "Mrs Priya Patel and Mr Raj Patel";
        QTest::newRow("life expectancy, single") << int(rLifeExp) << single << single;
        QTest::newRow("life expectancy, couple") << int(rLifeExp) << couple << both;
        QTest::newRow("sustainable consumption, single") << int(rSustainableConsumption) << single << single;
        QTest::newRow("sustainable consumption, couple") << int(rSustainableConsumption) << couple << both;
        QTest::newRow("what if, single") << int(rWhatIf) << single << single;
        QTest::newRow("what if, couple") << int(rWhatIf) << couple << both;
    }
    void eachReportReadsWell()
    {
        QFETCH(int, kind);
        QFETCH(QString, client);
        QFETCH(QString, forWhom);
        const bool couple = forWhom != client;
        QVERIFY(pickOnClientPage(client));
        QCOMPARE(dmAPI->ClientName, client);
        if (kind == rWhatIf) {
            // An action for each of them, so that the pieces with a partner's line come in.
            TSusConsClientUpdateParams actions;
            actions.sNRA1 = QStringLiteral("70");
            actions.sNRA2 = couple ? QStringLiteral("70") : QString();
            actions.DesiredConsumption = 62000;
            QVERIFY(dmAPI->SaveSusConParameters(dmAPI->ClientID, actions).Saved);
            QVERIFY(dmAPI->LoadClientInfo(dmAPI->ClientID));
        }
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, kind);

        // For a person to look at: each page of the wizard and the PDF, in build/screens/reports.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        const QDir screens(QStringLiteral(TALLYRA_SCREENS_DIR "/reports"));
        QVERIFY(screens.mkpath(QStringLiteral(".")));
        W()->resize(1200, 820);

        // Every page shows its editors with their fields filled, in the body and in the header.
        for (int i = 0; i < 12 && W()->wzdSoA->ActivePage() != W()->pgFinalSoA; ++i) {
            W()->wzdSoA->Button(TWizardButton::Next)->click();
            QWidget *page = W()->wzdSoA->ActivePage();
            W()->grab().save(screens.filePath(QStringLiteral("%1-%2-%3.png").arg(tag).arg(i + 1).arg(page->objectName())));
            for (TRichEditor *editor : page->findChildren<TRichEditor *>()) {
                for (const QTextDocument *part : {editor->Body(), editor->Document()->Header()}) {
                    const QRegularExpressionMatch m = kField.match(part->toPlainText());
                    QVERIFY2(!m.hasMatch(), qPrintable(page->objectName() + QStringLiteral(": ") + m.captured(0)));
                }
            }
        }
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgFinalSoA);
        QCOMPARE(app->TakeMessages(), QStringList());

        TRichDocument *doc = W()->frmRTF_Final->Editor()->Document();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QCOMPARE(ExportPdf(pdf, *doc->Body(), doc->HasHeader() ? doc->Header() : nullptr, TfrmWizardSoA::PdfPageSetup()),
                 QString());
        QFile::remove(screens.filePath(tag + QStringLiteral(".pdf")));
        QVERIFY(QFile::copy(pdf, screens.filePath(tag + QStringLiteral(".pdf"))));
        const QStringList pages = pdfPages(pdf, true), plain = pdfPages(pdf, false);
        QCOMPARE(plain.size(), pages.size());
        const QList<TPrinted> printed = printedPictures(pdf);

        // A heading stands on the page of what follows it, and a line that
        // leads into a picture takes the picture along.
        qsizetype contents = -1;
        for (qsizetype p = 0; p < pages.size() && contents < 0; ++p)
            if (nonBlankLines(pages[p]).contains(QStringLiteral("Contents")))
                contents = p;
        QVERIFY(contents >= 0);
        int from = int(contents) + 1;
        const QList<THeading> headings = headingsOf(doc->Body());
        QVERIFY(headings.size() >= 4);
        for (const THeading &h : headings) {
            int page = -1, line = -1;
            for (int p = from; p < pages.size() && page < 0; ++p) {
                const QStringList lines = nonBlankLines(pages[p]);
                if (const qsizetype at = lines.indexOf(h.Text); at >= 0)
                    page = p, line = int(at);
            }
            QVERIFY2(page >= 0, qPrintable(h.Text));
            from = page;
            const QString what = QStringLiteral("\"%1\" on page %2").arg(h.Text).arg(page + 1);
            if (h.Follows.startsWith(QLatin1String("p")) || h.Follows.startsWith(QLatin1String("tp"))) {
                QVERIFY(h.FirstPicture < printed.size());
                QVERIFY2(printed[h.FirstPicture].Page == page + 1,
                         qPrintable(what + QStringLiteral(", its picture on page %1").arg(printed[h.FirstPicture].Page)));
            }
            if (h.Follows.startsWith(QLatin1String("t")))
                QVERIFY2(line + 1 < nonBlankLines(pages[page]).size(), qPrintable(what + QStringLiteral(" ends its page")));
        }

        // The title page's lines stand whole, none stretched across the page.
        for (const QString &line : nonBlankLines(pages.first()))
            QVERIFY2(!line.trimmed().contains(QStringLiteral("   ")), qPrintable(line));

        // Names as the household has them: no partner's column, no gap before a stop.
        const QString all = pages.join(QString());
        QCOMPARE(all.contains(QStringLiteral("Your partner")), couple);
        // The contents' dots leading to their numbers are no gap before a stop.
        const QString flat = plain.join(QLatin1Char(' ')).simplified().remove(QRegularExpression(QStringLiteral(" \\.{3,}")));
        QVERIFY2(flat.contains(QStringLiteral("This report was prepared on %1 for %2.")
                                   .arg(ReportDateText(QDate::currentDate(), DisplayLocale()), forWhom)),
                 qPrintable(flat.left(600)));
        QVERIFY2(!flat.contains(QRegularExpression(QStringLiteral("\\w [.,;:]"))),
                 qPrintable(flat.mid(flat.indexOf(QRegularExpression(QStringLiteral("\\w [.,;:]"))) - 60, 120)));
        // The household as the record has it: the risks are both partners',
        // the partner's super a couple's line with the partner's balance, and
        // the partner's fund and bequest each a sentence of its own.
        const TClient &c = arClientSummaries.at(dmAPI->ClientIndx).Details;
        const QLocale locale = DisplayLocale();
        const QString names = c.Name + QLatin1Char(' ') + c.Surname
            + (couple ? QStringLiteral(" and ") + c.PartnerName + QLatin1Char(' ') + c.PartnerSurname : QString());
        QVERIFY2(flat.contains(QStringLiteral("The projections in this report for %1 rest on").arg(names)), qPrintable(names));
        if (kind != rLifeExp) {
            const QString partnerSuper = QStringLiteral("Superannuation (partner) ") + locale.toString(double(c.Super2), 'f', 0);
            bool partnerSuperRow = false;
            for (const QString &page : pages)
                for (const QString &line : nonBlankLines(page))
                    partnerSuperRow = partnerSuperRow || line.simplified() == partnerSuper;
            QVERIFY2(partnerSuperRow == couple, qPrintable(partnerSuper));
            QCOMPARE(all.contains(QStringLiteral("Superannuation (partner)")), couple);
            QCOMPARE(flat.contains(QStringLiteral("%1's superannuation: At a %2 Superannuation Fund.")
                                       .arg(c.PartnerName, SuperFundTypeText(c.PartnerSuperFund))),
                     couple);
            QCOMPARE(flat.contains(QStringLiteral("Bequest Objective for %1: %2.")
                                       .arg(c.PartnerName, FieldCurrencyText(c.QxBenFixed2, locale))),
                     couple);
        }

        // No table keeps a row, or a column below its heading, with nothing in it.
        QList<QTextTable *> tables;
        for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
            if (QTextTable *t = QTextCursor(b).currentTable(); t && !tables.contains(t))
                tables << t;
        const auto blank = [](QTextTable *t, int r, int c) {
            const QTextTableCell cell = t->cellAt(r, c);
            QTextCursor at = cell.firstCursorPosition();
            at.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            return at.selectedText().trimmed().isEmpty();
        };
        for (QTextTable *t : std::as_const(tables)) {
            const QString where = blank(t, 0, 0) ? blank(t, 1, 0) ? QString() : QTextCursor(t->cellAt(1, 0).firstCursorPosition()).block().text()
                                                 : QTextCursor(t->cellAt(0, 0).firstCursorPosition()).block().text();
            for (int r = 0; r < t->rows(); ++r) {
                bool empty = true;
                for (int c = 0; c < t->columns(); ++c)
                    empty = empty && blank(t, r, c);
                QVERIFY2(!empty, qPrintable(QStringLiteral("row %1 of the table at \"%2\"").arg(r).arg(where)));
            }
            for (int c = 0; c < t->columns(); ++c) {
                bool empty = t->rows() > 1;
                for (int r = 1; r < t->rows(); ++r)
                    empty = empty && blank(t, r, c);
                QVERIFY2(!empty, qPrintable(QStringLiteral("column %1 of the table at \"%2\"").arg(c).arg(where)));
            }
        }

        // The charts as pictured: every title, legend entry and label whole,
        // money in dollars, and the smallest text readable on paper and in
        // the section editor.
        QList<std::pair<QChart *, Qt::Orientations>> charts{{chartOf(W()->chtE0X), {}}};
        if (couple)
            charts << std::pair{chartOf(W()->chtE0Y), Qt::Orientations()} << std::pair{chartOf(W()->chtE0XY), Qt::Orientations()};
        if (kind != rLifeExp)
            charts << std::pair{chartOf(W()->chtRuin), Qt::Orientations(Qt::Horizontal)}
                   << std::pair{chartOf(W()->chtSuperOverTime), Qt::Orientations()}
                   << std::pair{W()->chtConsumption, Qt::Orientations(Qt::Vertical)}
                   << std::pair{W()->chtNetWealth, Qt::Orientations(Qt::Vertical)};
        const QRegularExpression dollars(QStringLiteral("^-?\\$\\d{1,3}(,\\d{3})*$"));
        const QRegularExpression number(QStringLiteral("^[-$\\d,.]+$"));
        // The pictures in the order the sections hold them: the life-expectancy charts first.
        QList<TSectionPicture> sectionPictures;
        for (int s : {3, 4}) {
            TRichEditor *editor = W()->arFrmRTF.at(s)->Editor();
            for (QTextBlock b = editor->Body()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                    if (!f.isValid())
                        continue;
                    const QImage image = editor->Body()->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
                    const double pixels = image.width() / image.devicePixelRatio();
                    sectionPictures.append({pixels, f.width() / pixels * editor->Zoom()});
                }
        }
        for (qsizetype c = 0; c < charts.size(); ++c) {
            QChart *chart = charts[c].first;
            QVERIFY(chart);
            const QString name = viewOf(chart)->parentWidget()->objectName() + QLatin1Char('/') + viewOf(chart)->objectName();
            QVERIFY(c < printed.size() && c < sectionPictures.size());
            // Laid out as for its picture again (the hidden tab it sits on may
            // have been laid out since): the picture the PDF holds.
            QCOMPARE(ChartPicture(viewOf(chart)).size(), QSize(int(printed[c].WidthPx), int(printed[c].HeightPx)));
            const QList<QGraphicsTextItem *> texts = shownTexts(chart);
            QStringList shown;
            double smallest = 1e9;
            for (QGraphicsTextItem *t : texts) {
                shown << t->toPlainText().simplified(); // drawn as HTML: blanks run together
                smallest = std::min(smallest, double(QFontInfo(t->font()).pixelSize()));
            }
            QStringList wanted{chart->title()};
            for (QLegendMarker *m : chart->legend()->markers())
                if (m->isVisible() && chart->legend()->isVisible())
                    wanted << m->label();
            for (QAbstractAxis *a : chart->axes()) {
                if (!a->isVisible())
                    continue;
                wanted << a->titleText();
                if (auto *cat = qobject_cast<QCategoryAxis *>(a))
                    wanted << cat->categoriesLabels();
            }
            for (QString &w : wanted)
                w = w.simplified();
            wanted.removeAll(QString());
            for (const QString &w : std::as_const(wanted))
                QVERIFY2(shown.contains(w), qPrintable(name + QStringLiteral(": \"") + w + QStringLiteral("\" in ") + shown.join(" | ")));
            // No text over another.
            for (qsizetype i = 0; i < texts.size(); ++i) {
                for (qsizetype j = 0; j < i; ++j) {
                    const QRectF both = inkOf(texts[i]).intersected(inkOf(texts[j]));
                    QVERIFY2(both.width() < 1 || both.height() < 1,
                             qPrintable(name + QStringLiteral(": \"%1\" over \"%2\"").arg(shown[i], shown[j])));
                }
            }
            // Each value axis shows its numbers, in dollars on a money axis.
            const QRectF plot = chart->mapRectToScene(chart->plotArea());
            int leftNumbers = 0, bottomNumbers = 0;
            for (QGraphicsTextItem *t : texts) {
                const QRectF r = t->sceneBoundingRect();
                const QString text = t->toPlainText().trimmed();
                if (!number.match(text).hasMatch())
                    continue;
                const bool left = r.right() <= plot.left() + 1, below = r.top() >= plot.bottom() - 1;
                leftNumbers += left, bottomNumbers += below;
                const bool money = (left && charts[c].second.testFlag(Qt::Vertical))
                                   || (below && charts[c].second.testFlag(Qt::Horizontal));
                if (money)
                    QVERIFY2(dollars.match(text).hasMatch(), qPrintable(name + QStringLiteral(": ") + text));
            }
            for (QAbstractAxis *a : chart->axes())
                if (a->isVisible() && qobject_cast<QValueAxis *>(a))
                    QVERIFY2((a->alignment() == Qt::AlignLeft ? leftNumbers : bottomNumbers) >= 2,
                             qPrintable(name + QStringLiteral(": no numbers on an axis among ") + shown.join(" | ")));
            QVERIFY(smallest < 1e9);
            // Its picture on paper, and in the section editor at the editor's zoom.
            const TSectionPicture &p = sectionPictures[c];
            const double pointsPerPixel = printed[c].WidthPx / printed[c].Ppi * 72 / p.Pixels;
            QVERIFY2(smallest * pointsPerPixel >= 8,
                     qPrintable(name + QStringLiteral(": %1 pt on paper").arg(smallest * pointsPerPixel)));
            QVERIFY2(smallest * p.ShownPerPixel >= 8,
                     qPrintable(name + QStringLiteral(": %1 px in the editor").arg(smallest * p.ShownPerPixel)));
        }
    }

    // Each kind as the adviser saves it: our viewer (Qt PDF, as Chromium reads
    // it) and poppler read the same words on every page, and Find counts as
    // many hits as poppler shows; every page carries its number at its foot;
    // the contents send the reader to the pages where the headings stand; the
    // file names its report, client, adviser and subject.
    void everyReaderReadsTheSavedReportAlike_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        for (const QString &client : {QStringLiteral("Mr John Smith"), QStringLiteral("Mrs Priya Patel")}) {
            const QString who = client.startsWith(QLatin1String("Mr ")) ? QStringLiteral("single") : QStringLiteral("couple");
            QTest::newRow(qPrintable(QStringLiteral("life expectancy, ") + who)) << int(rLifeExp) << client;
            QTest::newRow(qPrintable(QStringLiteral("sustainable consumption, ") + who)) << int(rSustainableConsumption) << client;
            QTest::newRow(qPrintable(QStringLiteral("what if, ") + who)) << int(rWhatIf) << client;
        }
    }
    void everyReaderReadsTheSavedReportAlike()
    {
        QTemporaryDir dir;
        const auto [kind, client, pdf] = saveRowsReport(dir.filePath(QStringLiteral("report.pdf")));
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(app->TakeMessages(), QStringList());
        const QStringList plain = pdfPages(pdf, false), laid = pdfPages(pdf, true);

        QString error;
        const auto open = ModuleEntry<PdfViewerEngine::OpenFn>(PdfViewerEngine::Module, PdfViewerEngine::OpenEntry, &error);
        QVERIFY2(open, qPrintable(error));
        QWidget holder;
        std::unique_ptr<TPdfViewerEngine> viewer(open(&holder));
        QVERIFY(viewer->Load(pdf));
        QCOMPARE(viewer->PageCount(), plain.size());
        const auto words = [](const QString &text) {
            QStringList w = text.normalized(QString::NormalizationForm_KC).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                                  Qt::SkipEmptyParts);
            w.sort();
            return w;
        };
        for (int p = 0; p < plain.size(); ++p) {
            const QStringList ours = words(viewer->PageText(p)), poppler = words(plain[p]);
            QVERIFY2(ours == poppler, qPrintable(QStringLiteral("page %1: \"%2\"").arg(p + 1).arg(viewer->PageText(p).left(120))));
        }
        // pdf.js, the reader of Firefox and of web pages, reads the same words
        // on each page (it gives a contents line's dots apart from its words)
        // and the same title.
        const QStringList pdfjs = pdfjsPages(pdf);
        QCOMPARE(pdfjs.size(), plain.size() + 1);
        const auto undotted = [&words](const QString &text) {
            QStringList w = words(text);
            w.removeIf([](const QString &word) { return word.count(QLatin1Char('.')) == word.size(); });
            return w;
        };
        for (int p = 0; p < plain.size(); ++p)
            QVERIFY2(undotted(pdfjs[p]) == undotted(plain[p]),
                     qPrintable(QStringLiteral("page %1 in pdf.js: \"%2\"").arg(p + 1).arg(pdfjs[p].simplified().left(120))));
        QCOMPARE(pdfjs.last(), Templates::ReportTitle(TReports(kind)) + QStringLiteral(" - ") + client);
        // Find counts, page by page, the hits poppler reads there: the
        // contents page holds most headings' words.
        QStringList find{QStringLiteral("expectancy"), QStringLiteral("Your"), QStringLiteral("risk"), QStringLiteral("Statement of advice"),
                         QStringLiteral("details")};
        if (kind != rLifeExp)
            find << QStringLiteral("superannuation");
        for (const QString &word : std::as_const(find)) {
            int total = 0;
            const int hits = viewer->Find(word);
            for (int p = 0; p < plain.size(); ++p) {
                const int poppler = int(plain[p].normalized(QString::NormalizationForm_KC).simplified().count(word, Qt::CaseInsensitive));
                QVERIFY2(viewer->HitRects(p).size() == poppler,
                         qPrintable(QStringLiteral("\"%1\" on page %2: %3 hits, poppler %4").arg(word).arg(p + 1).arg(viewer->HitRects(p).size()).arg(poppler)));
                total += poppler;
            }
            QVERIFY2(total > 0, qPrintable(word));
            QCOMPARE(hits, total);
            // The contents page, where the headings' words stand in short lines.
            if (word == QLatin1String("Your") || word == QLatin1String("expectancy"))
                QVERIFY2(viewer->HitRects(1).size() > 0, qPrintable(word));
        }

        // Each page's last line is its number; the contents' numbers are the
        // pages their headings stand on.
        QVERIFY(laid.size() >= 5);
        for (int p = 0; p < laid.size(); ++p)
            QCOMPARE(nonBlankLines(laid[p]).value(nonBlankLines(laid[p]).size() - 1),
                     QStringLiteral("Page %1 of %2").arg(p + 1).arg(laid.size()));
        const QStringList contents = nonBlankLines(laid.value(1));
        QVERIFY(contents.contains(QStringLiteral("Contents")));
        const QRegularExpression entry(QStringLiteral("^(\\S.*?\\S)[ .]{3,}(\\d+)$"));
        int entries = 0, from = 2;
        for (const QString &line : contents) {
            const QRegularExpressionMatch m = entry.match(line);
            if (!m.hasMatch())
                continue;
            ++entries;
            int at = -1;
            for (int p = from; p < laid.size() && at < 0; ++p)
                if (nonBlankLines(laid[p]).contains(m.captured(1)))
                    at = p;
            QVERIFY2(at >= 0, qPrintable(m.captured(1)));
            QCOMPARE(m.captured(2).toInt(), at + 1);
            from = at;
        }
        QVERIFY(entries >= 5);

        const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        const auto property = [&info](const QString &name) {
            return QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(name), QRegularExpression::MultilineOption)
                .match(info).captured(1).trimmed();
        };
        QCOMPARE(property(QStringLiteral("Title")), Templates::ReportTitle(TReports(kind)) + QStringLiteral(" - ") + client);
        QCOMPARE(property(QStringLiteral("Author")), kAdviser.first());
        QCOMPARE(property(QStringLiteral("Subject")), QStringLiteral("Statement of advice: ") + Templates::ReportTitle2(TReports(kind)));
        QCOMPARE(property(QStringLiteral("Creator")), QStringLiteral("Tallyra"));
        QCOMPARE(property(QStringLiteral("Pages")).toInt(), laid.size());
    }

    // The report saved as .docx from the final editor ("Save As") and laid out
    // by LibreOffice: the contents' numbers end at the right margin, no
    // heading ends a page and a chart is on its heading's page, the tables'
    // labels wrap as in our PDF, and it takes the pages of our PDF or one
    // more. Read back by our own reader, it keeps its tab stops and keeps, and
    // writes its tables' columns again as they were.
    void libreOfficeLaysTheSavedDocumentOutAsOurPdf_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        QTest::newRow("life expectancy, couple") << int(rLifeExp) << "Mrs Priya Patel";
        QTest::newRow("what if, single") << int(rWhatIf) << "Mr John Smith";
    }
    void libreOfficeLaysTheSavedDocumentOutAsOurPdf()
    {
        QTemporaryDir dir;
        const auto [kind, client, ours] = saveRowsReport(dir.filePath(QStringLiteral("ours.pdf")));
        QVERIFY(!ours.isEmpty());
        const QString docx = dir.filePath(QStringLiteral("report.docx"));
        app->files.Next(docx);
        QAction *saveAs = W()->frmRTF_Final->findChild<QAction *>(QStringLiteral("actSaveAs"));
        QVERIFY(saveAs);
        saveAs->trigger();
        QVERIFY(QFileInfo::exists(docx));
        QCOMPARE(app->TakeMessages(), QStringList());

        const QString theirs = dir.filePath(QStringLiteral("theirs.pdf"));
        const QString jobs = dir.filePath(QStringLiteral("jobs.txt"));
        QFile jobFile(jobs);
        QVERIFY(jobFile.open(QIODevice::WriteOnly));
        jobFile.write(QStringLiteral("pdf\t%1\t%2\t-\n").arg(docx, theirs).toUtf8());
        jobFile.close();
        QProcess office;
        office.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALLYRA_SOURCE_DIR "/tests/documents/office_peer.py"), jobs});
        QVERIFY(office.waitForFinished(240000));
        QVERIFY2(office.exitCode() == 0, office.readAllStandardError().constData());

        const QStringList ourPages = pdfPages(ours, true), pages = pdfPages(theirs, true);
        QVERIFY2(pages.size() >= ourPages.size() && pages.size() <= ourPages.size() + 1,
                 qPrintable(QStringLiteral("%1 pages, ours %2").arg(pages.size()).arg(ourPages.size())));

        // The contents: heading, leader, number, every number ending in one column.
        qsizetype contents = -1;
        for (qsizetype p = 0; p < pages.size() && contents < 0; ++p)
            if (nonBlankLines(pages[p]).contains(QStringLiteral("Contents")))
                contents = p;
        QVERIFY(contents >= 0);
        // Each line's last word as poppler places it: the numbers end at the right margin.
        QMap<int, std::pair<double, QString>> lastWords; // line's top -> right edge, word
        QXmlStreamReader words(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                      QString::number(contents + 1), QStringLiteral("-l"),
                                                                      QString::number(contents + 1), theirs, QStringLiteral("-")}));
        while (!words.atEnd())
            if (words.readNext() == QXmlStreamReader::StartElement && words.name() == QLatin1String("word")) {
                const int top = qRound(words.attributes().value("yMin").toDouble());
                const double right = words.attributes().value("xMax").toDouble();
                const QString text = words.readElementText();
                if (!lastWords.contains(top) || lastWords[top].first < right)
                    lastWords[top] = {right, text};
            }
        QList<double> numberEnds;
        for (const auto &[right, text] : std::as_const(lastWords))
            if (right > 450 && QRegularExpression(QStringLiteral("\\d$")).match(text).hasMatch()) // not the date above, nor the page number below
                numberEnds << right;
        QVERIFY2(numberEnds.size() >= 5, qPrintable(pages[contents]));
        const auto [lowest, highest] = std::minmax_element(numberEnds.cbegin(), numberEnds.cend());
        QVERIFY2(*lowest > 595.3 - 36 - 2 && *highest < 595.3 - 36 + 0.5,
                 qPrintable(QStringLiteral("numbers end between %1 and %2 pt").arg(*lowest).arg(*highest)));

        // A heading has text after it on its page, its picture on that page.
        TRichDocument *doc = W()->frmRTF_Final->Editor()->Document();
        QList<TPrinted> printed; // LibreOffice lists a picture's transparency as a picture of its own
        for (const QString &row : RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), theirs})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2))
            if (row.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image"))
                printed.append(TPrinted{row.simplified().section(QLatin1Char(' '), 0, 0).toInt(), 0, 0, 0});
        int from = int(contents) + 1;
        for (const THeading &h : headingsOf(doc->Body())) {
            int page = -1, line = -1;
            for (int p = from; p < pages.size() && page < 0; ++p)
                if (const qsizetype at = nonBlankLines(pages[p]).indexOf(h.Text); at >= 0)
                    page = p, line = int(at);
            QVERIFY2(page >= 0, qPrintable(h.Text));
            from = page;
            const QStringList lines = nonBlankLines(pages[page]);
            const QString what = QStringLiteral("\"%1\" on page %2").arg(h.Text).arg(page + 1);
            if (h.Follows.startsWith(QLatin1String("t")))
                QVERIFY2(line + 1 < lines.size() && !lines[line + 1].startsWith(QLatin1String("Page ")),
                         qPrintable(what + QStringLiteral(" ends its page")));
            if (h.Follows.startsWith(QLatin1String("p")) || h.Follows.startsWith(QLatin1String("tp"))) {
                QVERIFY(h.FirstPicture < printed.size());
                QVERIFY2(printed[h.FirstPicture].Page == page + 1,
                         qPrintable(what + QStringLiteral(", its picture on page %1").arg(printed[h.FirstPicture].Page)));
            }
        }
        // A table's label wraps as in our PDF: the columns and the room in the cells are ours.
        const auto linesOf = [](const QStringList &pdf, const QString &start) {
            for (const QString &page : pdf) {
                const QStringList lines = page.split(QLatin1Char('\n'));
                for (qsizetype i = 0; i < lines.size(); ++i)
                    if (lines[i].trimmed().startsWith(start)) {
                        qsizetype n = 1;
                        while (i + n < lines.size() && !lines[i + n].trimmed().isEmpty() && lines[i + n].indexOf(QRegularExpression(QStringLiteral("\\S"))) <= lines[i].indexOf(QRegularExpression(QStringLiteral("\\S"))) + 1
                               && lines[i + n].trimmed().size() < 40)
                            ++n;
                        return n;
                    }
            }
            return qsizetype(-1);
        };
        const QString label = kind == rLifeExp ? QStringLiteral("Life expectancy:") : QStringLiteral("Credit card");
        QVERIFY(linesOf(ourPages, label) > 0);
        QVERIFY2(linesOf(pages, label) > 0 && linesOf(pages, label) == linesOf(ourPages, label),
                 qPrintable(QStringLiteral("%1 lines, ours %2").arg(linesOf(pages, label)).arg(linesOf(ourPages, label))));

        // Our own reader: the contents' right tab with its dots where the
        // editor has it, the headings' keep, each table's columns written again as they were.
        QFile file(docx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        TRichDocument back;
        Docx::Read(saved, back);
        QList<QTextOption::Tab> tabs; // the contents' lines' stops as the editor has them
        for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().property(RichProperty::TocEntry).toBool())
                tabs << b.blockFormat().tabPositions().value(0);
        int tocLines = 0;
        for (QTextBlock b = back.Body()->begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            if (b.text().contains(QLatin1Char('\t')) && f.headingLevel() == 0 && !f.tabPositions().isEmpty()) {
                QVERIFY(tocLines < tabs.size());
                const QTextOption::Tab t = f.tabPositions().last();
                QCOMPARE(t.type, QTextOption::RightTab);
                QCOMPARE(t.delimiter, QChar(u'.'));
                QVERIFY2(std::abs(t.position - tabs[tocLines].position) < 0.1,
                         qPrintable(QStringLiteral("%1: %2, in the editor %3").arg(b.text()).arg(t.position).arg(tabs[tocLines].position)));
                ++tocLines;
            }
            if (f.headingLevel() > 0)
                QVERIFY2(f.property(RichProperty::KeepWithNext).toBool(), qPrintable(b.text()));
        }
        QVERIFY(tocLines >= 5);
        const auto grid = [](const QByteArray &package) {
            const QString xml = QString::fromUtf8(Docx::Unzip(package).at(QStringLiteral("word/document.xml")));
            QStringList widths;
            for (auto it = QRegularExpression(QStringLiteral("gridCol w:w=\"(\\d+)\"")).globalMatch(xml); it.hasNext();)
                widths << it.next().captured(1);
            return widths;
        };
        QVERIFY(!grid(saved).isEmpty());
        QCOMPARE(grid(Docx::Write(back)), grid(saved));
    }

    // The title page names the adviser as far as the settings go: a detail
    // left out takes its comma along, and a line left with nothing to name
    // goes with the words that lead into it.
    void titlePageNamesTheAdviserAsFarAsTheSettingsGo_data()
    {
        QTest::addColumn<QStringList>("details"); // name, qualification, company, address lines 1 and 2, telephone
        QTest::addColumn<QStringList>("lines");   // the title page's lines after the date
        QTest::newRow("all") << kAdviser
                             << QStringList{"Prepared by Alex Adviser, CFP", "Harbour Advice Pty Ltd",
                                            "1 Quay Street, Sydney NSW 2000", "Telephone 02 9000 0000"};
        QTest::newRow("none") << QStringList{"", "", "", "", "", ""} << QStringList{};
        QTest::newRow("a name and a telephone") << QStringList{"Alex Adviser", "", "", "", "", "02 9000 0000"}
                                                << QStringList{"Prepared by Alex Adviser", "Telephone 02 9000 0000"};
        QTest::newRow("one address line") << QStringList{"Alex Adviser", "", "Harbour Advice Pty Ltd", "", "Sydney NSW 2000", ""}
                                          << QStringList{"Prepared by Alex Adviser", "Harbour Advice Pty Ltd", "Sydney NSW 2000"};
    }
    void titlePageNamesTheAdviserAsFarAsTheSettingsGo()
    {
        QFETCH(QStringList, details);
        QFETCH(QStringList, lines);
        const auto restore = qScopeGuard([this] { setAdviser(kAdviser); });
        setAdviser(details);
        const QString tag = QStringLiteral("title-page-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const auto [pages, flat] = printReport(int(rLifeExp), QStringLiteral("Mr John Smith"), tag);
        QVERIFY(!pages.isEmpty());
        QCOMPARE(app->TakeMessages(), QStringList());
        QStringList title;
        for (const QString &line : nonBlankLines(pages.first()))
            title << line.simplified();
        const qsizetype date = title.indexOf(ReportDateText(QDate::currentDate(), DisplayLocale()));
        QVERIFY2(date > 0 && title.at(date - 1).startsWith(QLatin1String("Prepared for ")), qPrintable(title.join(" | ")));
        QCOMPARE(title.mid(date + 1), lines);
    }

    // A client who never set a spending goal gets the sustainable-consumption
    // report without a goal in it, never one of $0; a retired client reads
    // that the retirement age is past, not that it is some negative years ahead.
    void sustainableConsumptionForTheClientAsTheyAre_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("retired");
        QTest::newRow("retired, no goal") << "Mrs Margaret O'Brien" << true;
        QTest::newRow("working, a goal") << "Mr John Smith" << false;
    }
    void sustainableConsumptionForTheClientAsTheyAre()
    {
        QFETCH(QString, client);
        QFETCH(bool, retired);
        const QString tag = QStringLiteral("sustainable-consumption-") + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
        const auto [pages, flat] = printReport(int(rSustainableConsumption), client, tag);
        QVERIFY(!pages.isEmpty());
        QCOMPARE(dmAPI->ClientName, client);
        QCOMPARE(app->TakeMessages(), QStringList());

        const float goal = dmAPI->SCUP.DesiredConsumption;
        QCOMPARE(goal > 0, !retired); // the demo's O'Brien has none
        if (goal > 0)
            QVERIFY2(flat.contains(QStringLiteral("You told us you would like to spend %1 each year in today's dollars.")
                                       .arg(FieldCurrencyText(goal, DisplayLocale()))),
                     qPrintable(flat.left(800)));
        else
            QVERIFY2(!flat.contains(QStringLiteral("You told us")) && !flat.contains(QStringLiteral("$0 each year")),
                     qPrintable(flat.left(800)));

        const TClient &c = arClientSummaries.at(dmAPI->ClientIndx).Details;
        const int nra = dmAPI->SavedClientInfo.NRA1 != -999 ? dmAPI->SavedClientInfo.NRA1 : c.NRA;
        QCOMPARE(float(nra) < dmAPI->x, retired);
        QVERIFY2(!flat.contains(QStringLiteral(", in -")), qPrintable(flat));
        if (retired) {
            QVERIFY2(flat.contains(QStringLiteral("You retired at age %1.").arg(nra)), qPrintable(flat));
        } else {
            const int years = int(std::trunc(float(nra) - dmAPI->x));
            QVERIFY(years > 1);
            QVERIFY2(flat.contains(QStringLiteral("You plan to retire at age %1, in %2 years.").arg(nra).arg(years)), qPrintable(flat));
        }
    }
};

QTEST_MAIN(TestReportPages)
#include "test_reportpages.moc"
