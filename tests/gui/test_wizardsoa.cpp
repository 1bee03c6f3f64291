// The statement-of-advice wizard against the stand-in: opening with no
// clients, the client page (search, rows, the header row, a failed load), the
// adviser's details as the settings page stands; the pages of each report
// kind with every client field filled, a section entered again, no spending
// goal by both ways in, and a failed preparation; the what-if section for a
// couple and a single client, a failed step, and a change of client.
#include "AppFixture.h"
#include "AuditTable.h"
#include "CalcServer.h"
#include "ChartPicture.h"
#include "ClientFields.h"
#include "ClientRecords.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormPDF.h"
#include "FormSingleForecast.h"
#include "FormRTF.h"
#include "FormWzdWhatIf.h"
#include "TemplateSet.h"
#include "FormSelectClient.h"
#include "FormSettings.h"
#include "FormSusConsumption.h"
#include "FormWizardSoA.h"
#include "PdfExport.h"
#include "ReplyFigures.h"
#include "ReplyLog.h"
#include "RichDocument.h"
#include "RichTextOps.h"
#include "SusConsLookup.h"
#include "TestFiles.h"
#include "TestShots.h"
#include "TestSteps.h"
#include "UiClientGrids.h"
#include "UiResultWidgets.h"
#include "WhatIf.h"
#include "FrameTile.h"
#include "WhatIfCharts.h"
#include "UiWidgets.h"
#include "WhatIfSection.h"

#include <QBarSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QChart>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QChartView>
#include <QLineSeries>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>

Q_DECLARE_METATYPE(TSusConsClientUpdateParams)

namespace {

TfrmWizardSoA *W() { return frmWizardSoA; }

// The text of each page, as poppler reads it.
QStringList pdfPages(const QString &pdf)
{
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// What Create PDF showed: the save dialog as it opened, and the viewer.
struct TPdfRun {
    bool DialogSeen = false;
    QString Title, Filter, Suffix, Proposed, Folder;
    bool ViewerShown = false;
    QString ViewerFile;
    QStringList OtherModals;
};

// Presses "Create PDF", answers the save dialog with `path` (empty: cancel) and closes the viewer.
TPdfRun createPdf(TFileAnswers &files, const QString &path)
{
    TPdfRun r;
    const int dialogsBefore = int(files.seen.size());
    files.Next(path);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal == frmPDF) {
            r.ViewerShown = true;
            r.ViewerFile = frmPDF->FileName();
            frmPDF->reject();
        } else if (auto *d = qobject_cast<QDialog *>(modal)) {
            r.OtherModals << d->windowTitle();
            d->reject();
        }
    });
    timer.start(20);
    W()->wzdSoA->Button(TWizardButton::Finish)->click();
    if (files.seen.size() > dialogsBefore) {
        const TFileDialogSeen &dlg = files.seen.last();
        r.DialogSeen = true;
        r.Title = dlg.Title;
        r.Filter = dlg.Filters.join(QLatin1Char(';'));
        r.Suffix = dlg.DefaultSuffix;
        r.Proposed = dlg.Proposed;
        r.Folder = dlg.Directory;
    } else {
        files.queue.clear(); // not asked: the answer must not go to a later dialog
    }
    return r;
}

QString today() { return ReportDateText(QDate::currentDate(), DisplayLocale()); }

int rowOf(const QString &name)
{
    QTableWidget *grid = W()->strgrdClients;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r + 1;
    return -1;
}

bool enabled(TWizardButton b) { return W()->wzdSoA->Button(b)->isEnabled(); }

// Clicks Next until `page` shows; false when it did not come within the wizard's pages.
// The shipped templates again when the scope ends, also when a check fails before.
[[nodiscard]] auto shippedTemplatesAtScopeEnd()
{
    return qScopeGuard([] { Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR)); });
}

bool nextUntil(QWidget *page)
{
    for (int i = 0; i < 20 && W()->wzdSoA->ActivePage() != page; ++i)
        W()->wzdSoA->Button(TWizardButton::Next)->click();
    return W()->wzdSoA->ActivePage() == page;
}

// The share of the picture's width and height that holds anything but white.
QSizeF drawnExtent(const QImage &image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 200) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {double(right - left) / image.width(), double(bottom - top) / image.height()};
}

// How far across the picture the pure red of a test series reaches.
double redExtent(const QImage &image)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                left = std::min(left, x), right = std::max(right, x);
        }
    return right < 0 ? 0 : double(right - left) / image.width();
}


// The headings of the what-if pieces, by action.
const QStringList kPieceHeadings = {"Your retirement age",  "Your savings",       "The age pension",
                                    "Working after retirement", "Your investment strategy", "Your super fund",
                                    "Releasing home equity", "Discretionary spending", "Your bequest"};

QStringList linesOf(TfrmRTF *section) { return section->Editor()->Body()->toPlainText().split(QLatin1Char('\n')); }

QStringList placeholdersIn(const QString &text)
{
    QStringList found;
    const QRegularExpression re(QStringLiteral("<<[^<>]*>>"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    found.removeDuplicates();
    return found;
}

// Every text that the first group of `pattern` matches, in order.
QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// An amount as a report writes it ("$48,500", "($1,200)") as a number.
double amountOf(QString text)
{
    const bool negative = text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1Char('-'));
    text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
    return negative ? -text.toDouble() : text.toDouble();
}

// The planned actions of a test, as the what-if wizard saves them ("" for none).
TSusConsClientUpdateParams plan(const QHash<QString, QString> &values)
{
    TSusConsClientUpdateParams p;
    p.sNRA1 = values.value("NRA1");
    p.sNRA2 = values.value("NRA2");
    p.sAgePension = values.value("AgePension");
    p.sHomeEqRelease = values.value("HomeEqRelease");
    p.sDiscSpendPerc = values.value("DiscSpendPerc");
    p.sBequestPerc = values.value("BequestPerc");
    p.DesiredConsumption = 62000;
    return p;
}
} // namespace

class TestWizardSoA : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> app;

    void openOnClientPage()
    {
        W()->show();
        W()->wzdSoA->SetActivePage(W()->pgClient);
        W()->txtSearch->clear();
    }
    void pick(const QString &name)
    {
        QVERIFY(rowOf(name) > 0);
        W()->strgrdClientsClickCell(rowOf(name));
        QCOMPARE(dmAPI->ClientName, name);
    }
    // The client picked and the sections of a report kind prepared.
    void prepare(const QString &name, TReports kind)
    {
        openOnClientPage();
        pick(name);
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, kind);
        W()->bolUpdateRTFControl = false;
        W()->wzdSoA->Button(TWizardButton::Next)->click();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgTitlePage);
    }
    static QString sectionText(int i) { return W()->arFrmRTF.at(i)->Editor()->Body()->toPlainText(); }
    // Whether the section charts and labels hold anything.
    static bool chartsHoldFigures()
    {
        for (TResultChart *c : {W()->chtE0X, W()->chtE0Y, W()->chtE0XY, W()->chtRuin, W()->chtSuperOverTime})
            for (int i = 0; i < c->SeriesCount(); ++i)
                if (!c->Points(i).isEmpty())
                    return true;
        for (QLabel *l : W()->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lbl(_?e0|_?Pe0|SusCons(90|50)$)"))))
            if (!l->text().isEmpty())
                return true;
        return false;
    }

    // Makes the client current with these actions saved for it and prepares a what-if report.
    void prepareWhatIf(const QString &name, const TSusConsClientUpdateParams &actions)
    {
        openOnClientPage();
        pick(name);
        QVERIFY(dmAPI->SaveSusConParameters(dmAPI->ClientID, actions).Saved);
        QVERIFY(dmAPI->LoadClientInfo(dmAPI->ClientID));
        QVERIFY(W()->PrepareTemplates(rWhatIf));
        app->TakeMessages();
        app->Standin().clearLog();
    }

    // The main window's Generate Report for the current client, then saved as
    // PDF from the wizard as an adviser does: the report's text on one line.
    QString generatedReportText()
    {
        const QString client = dmAPI->ClientName;
        W()->hide();
        frmMain->ConsumptionPA = dmAPI->SCUP.DesiredConsumption;
        frmMain->btnHome->click();
        frmMain->btnReport->click();
        return savedReportText(client);
    }
    // The report the final editor holds, saved as PDF from the wizard and read back.
    QString savedReportText(const QString &client)
    {
        [&] { QCOMPARE(app->TakeMessages(), QStringList()); }();
        openOnClientPage();
        pick(client);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        const TPdfRun r = createPdf(app->files, pdf);
        if (r.ViewerFile != pdf)
            return QString();
        W()->hide();
        // Ligatures as letters: "eﬀect" reads "effect".
        return pdfPages(pdf).join(QLatin1Char(' ')).normalized(QString::NormalizationForm_KC).simplified();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndLogIn());
    }
    void cleanupTestCase() { app.reset(); }
    void cleanup()
    {
        W()->hide();
        app->TakeMessages();
    }

    // Charts on tabs never shown still give a picture at the size asked for.
    void chartPicturesNeverShownAreFullSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("chart view") << "view";
        QTest::newRow("result chart") << "result";
        QTest::newRow("painted by hand") << "waterfall";
    }
    void chartPicturesNeverShownAreFullSize()
    {
        QFETCH(QString, kind);
        QWidget parent; // a hidden tab
        QWidget *chart = nullptr;
        if (kind == "view") {
            auto *view = new QChartView(&parent);
            auto *line = new QLineSeries;
            line->append({QPointF(0, 0), QPointF(10, 10)});
            line->setPen(QPen(Qt::red, 3));
            view->chart()->addSeries(line);
            view->chart()->createDefaultAxes();
            chart = view;
        } else if (kind == "result") {
            auto *rc = new TResultChart(&parent);
            rc->AddSeries(QStringLiteral("test"), TResultChart::Line, Qt::red);
            rc->SetPoints(0, {QPointF(0, 0), QPointF(10, 10)});
            chart = rc;
        } else {
            auto *w = new TWaterfallChart(&parent);
            w->SetWaterfall(BuildWaterfall({30000, 32000, 35000, 35000, 36000, 40000, 41000, 45000, 46000, 50000}, false));
            chart = w;
        }
        const QSize before = chart->size();
        const QImage picture = ChartPicture(chart, QSize(600, 360));
        QCOMPARE(picture.size(), QSize(1200, 720));
        const QSizeF drawn = drawnExtent(picture);
        QVERIFY2(drawn.width() > 0.7 && drawn.height() > 0.7, qPrintable(QStringLiteral("%1 x %2").arg(drawn.width()).arg(drawn.height())));
        if (kind != "waterfall")
            QVERIFY2(redExtent(picture) > 0.6, qPrintable(QString::number(redExtent(picture))));
        QCOMPARE(chart->size(), before);
    }

    void aPicturedChartFillsItsViewWhenShownAgain_data()
    {
        QTest::addColumn<QSize>("resizedTo");
        QTest::newRow("same size") << QSize();
        QTest::newRow("resized while hidden") << QSize(420, 260);
    }
    // A chart pictured while its tab was hidden is drawn at the picture's size;
    // shown again, it fills its view.
    void aPicturedChartFillsItsViewWhenShownAgain()
    {
        QFETCH(QSize, resizedTo);
        QWidget tab;
        auto *view = new QChartView(&tab);
        auto *line = new QLineSeries;
        line->append({QPointF(0, 0), QPointF(10, 10)});
        view->chart()->addSeries(line);
        view->chart()->createDefaultAxes();
        view->resize(500, 300);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(view->chart()->size(), QSizeF(500, 300));
        tab.hide();
        QCOMPARE(ChartPicture(view, QSize(600, 360)).size(), QSize(1200, 720));
        if (resizedTo.isValid())
            view->resize(resizedTo);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(view->chart()->size(), QSizeF(view->size()));
        // And pictured again while shown, it keeps its size.
        QCOMPARE(ChartPicture(view, QSize(600, 360)).size(), QSize(1200, 720));
        QCOMPARE(view->chart()->size(), QSizeF(view->size()));
    }

    void aChartPictureTakesTheFirstHitOnly()
    {
        TfrmRTF section;
        section.EnsureContent();
        QTextCursor(section.Editor()->Body()).insertText(QStringLiteral("Before <<Image>> middle <<Image>> after"));
        TResultChart chart;
        chart.AddSeries(QStringLiteral("test"), TResultChart::Line, Qt::red);
        chart.SetPoints(0, {QPointF(0, 0), QPointF(1, 1)});
        QVERIFY(InsertChartPicture(&section, QStringLiteral("<<Image>>"), &chart, QSize(400, 200)));
        QTextDocument *body = section.Editor()->Body();
        QCOMPARE(body->toPlainText(), QStringLiteral("Before \uFFFC middle <<Image>> after"));
        QTextCursor at(body);
        at.setPosition(8);
        const QTextImageFormat f = at.charFormat().toImageFormat();
        QVERIFY(f.isValid());
        QCOMPARE(QSizeF(f.width(), f.height()), QSizeF(400, 200)); // a pixel of the chart to a unit of the page
        const QImage stored = body->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        QCOMPARE(stored.size(), QSize(800, 400));
        // No placeholder left of that name: nothing more goes in.
        QVERIFY(InsertChartPicture(&section, QStringLiteral("<<Image>>"), &chart));
        const QString text = body->toPlainText();
        QVERIFY(!InsertChartPicture(&section, QStringLiteral("<<Image>>"), &chart));
        QCOMPARE(body->toPlainText(), text);
        QCOMPARE(text.count(QChar(0xFFFC)), 2);
    }

    // First: the buttons of a wizard never used.
    void firstOpeningWaitsForAClient()
    {
        dmAPI->ClearCurrentClient();
        W()->show();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QCOMPARE(W()->windowTitle(), QStringLiteral("Generate a Statement of Advice"));
        QCOMPARE(W()->wzdSoA->Button(TWizardButton::Finish)->text(), QStringLiteral("Create &PDF"));
        QVERIFY(W()->wzdSoA->Button(TWizardButton::Cancel)->isHidden());
        QVERIFY(!enabled(TWizardButton::Next) && !enabled(TWizardButton::Back) && !enabled(TWizardButton::Finish));
        QCOMPARE(RadioGroupIndex(W()->rdgrpReportType), 2);
        // The header row without a current client: nothing is read, nothing moves.
        W()->strgrdClientsClickCell(0);
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QVERIFY(!enabled(TWizardButton::Next));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    void anEmptyClientListClosesBeforeTheWizardOpens()
    {
        frmMain->DockPage(W()->frmRTF_Final); // as the main window's report does
        const QList<TClientSummary> saved = arClientSummaries;
        arClientSummaries.clear();
        const int result = W()->exec();
        arClientSummaries = saved;
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!W()->isVisible());
        QCOMPARE(app->TakeMessages(),
                 QStringList{QStringLiteral("Please load clients in the database before running this calculation")});
        QCOMPARE(W()->frmRTF_Final->parentWidget(), W()->pnlFinalSoA); // taken back all the same
    }

    void pickingAClientMakesItCurrentAndMovesOn()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QVERIFY(W()->bolUpdateRTFControl);
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Mrs Priya Patel"));
        QVERIFY(enabled(TWizardButton::Back) && enabled(TWizardButton::Finish));
    }

    void headerRowMovesOnWithTheCurrentClient()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        W()->wzdSoA->SetActivePage(W()->pgClient);
        app->Standin().clearLog();
        W()->strgrdClientsClickCell(0);
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QCOMPARE(dmAPI->ClientName, QStringLiteral("Mr John Smith"));
        QVERIFY(app->Standin().requests(QStringLiteral("clients/read_client")).isEmpty());
    }

    void aRowWithoutAClientOrAFailedLoadStays_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("no match: an empty row") << "zzz-no-such-client" << false;
        QTest::newRow("the client does not load") << "nguyen" << true;
    }
    void aRowWithoutAClientOrAFailedLoadStays()
    {
        QFETCH(QString, search);
        QFETCH(bool, serverFails);
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        W()->wzdSoA->SetActivePage(W()->pgClient);
        W()->txtSearch->setText(search);
        QVERIFY(W()->strgrdClients->rowCount() >= 1);
        const QStringList failing = {QStringLiteral("clients/read_client"), QStringLiteral("projection/getsusconsparams")};
        for (const QString &r : failing)
            QVERIFY(app->Standin().setFailure(r, serverFails ? QStringLiteral("500") : QString()));
        W()->strgrdClientsClickCell(1);
        for (const QString &r : failing)
            QVERIFY(app->Standin().setFailure(r, QString()));
        const QStringList m = app->TakeMessages();
        QCOMPARE(m.size(), 1);
        if (!serverFails)
            QCOMPARE(m.first(), QStringLiteral("Unable to load client details, please log in again and retry"));
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QCOMPARE(dmAPI->ClientName, QStringLiteral("Mr John Smith"));
    }

    void searchIgnoresCaseAnywhereInTheName()
    {
        openOnClientPage();
        W()->txtSearch->setText(QStringLiteral("ohn sm"));
        QCOMPARE(W()->strgrdClients->rowCount(), 1);
        QCOMPARE(W()->strgrdClients->item(0, 0)->text(), QStringLiteral("Mr John Smith"));
        W()->txtSearch->clear();
        QCOMPARE(W()->strgrdClients->rowCount(), int(arClientSummaries.size()));
    }

    void adviserDetailsAsTheSettingsPageStands()
    {
        WithContent(frmSettings); // the page builds its fields when first shown
        frmSettings->txtAdviserName->setText(QStringLiteral("Unsaved Name"));
        frmSettings->txtAdviserPhone->clear();
        const TAdviserDetails a = TfrmWizardSoA::AdviserDetails();
        QCOMPARE(a.Name, QStringLiteral("Unsaved Name"));
        QCOMPARE(a.ContactNumber, QString());
    }
    void eachReportKindWalksItsPagesAndFillsEveryField_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("pages");
        const QStringList common = {"pgTitlePage", "pgScope", "pgDetails", "pgLifeExpectancy"};
        QTest::newRow("life expectancy, single") << int(rLifeExp) << "Mr John Smith"
                                                 << common + QStringList{"pgRisks", "pgFinalSoA"};
        QTest::newRow("sustainable consumption, couple")
            << int(rSustainableConsumption) << "Mrs Priya Patel" << common + QStringList{"pgSusCons", "pgRisks", "pgFinalSoA"};
        QTest::newRow("what if, couple") << int(rWhatIf) << "Mrs Priya Patel"
                                         << common + QStringList{"pgSusCons", "pgWhatIf", "pgRisks", "pgFinalSoA"};
    }
    void eachReportKindWalksItsPagesAndFillsEveryField()
    {
        QFETCH(int, kind);
        QFETCH(QString, client);
        QFETCH(QStringList, pages);
        WithContent(frmSettings)->txtAdviserName->setText(QStringLiteral("Alex Adviser"));
        openOnClientPage();
        pick(client);
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, kind);
        QStringList walked;
        for (int i = 0; i < 12 && W()->wzdSoA->ActivePage() != W()->pgFinalSoA; ++i) {
            W()->wzdSoA->Button(TWizardButton::Next)->click();
            walked << W()->wzdSoA->ActivePage()->objectName();
        }
        QCOMPARE(walked, pages);
        // Every client and adviser field is filled in every section.
        const TFieldValues fields = ClientDetailsFields(TfrmWizardSoA::ClientFieldSource(), QLocale());
        for (TfrmRTF *section : W()->arFrmRTF) {
            const QString text = section->Editor()->Body()->toPlainText();
            for (const auto &f : fields)
                QVERIFY2(!text.contains(f.first, Qt::CaseInsensitive), qPrintable(f.first + " in " + text.left(80)));
            QVERIFY(!text.contains(QStringLiteral("VERSION 0.1 alpha")));
        }
        const QString details = W()->arFrmRTF.at(2)->Editor()->Body()->toPlainText();
        QVERIFY(details.contains(arClientSummaries.at(dmAPI->ClientIndx).Details.Name));
        const QString title = W()->arFrmRTF.at(0)->Editor()->Body()->toPlainText();
        QVERIFY(title.contains(Templates::ReportTitle(TReports(kind))));
        // A couple's title page names both partners.
        const TClient &c = arClientSummaries.at(dmAPI->ClientIndx).Details;
        const QString preparedFor = QStringLiteral("Prepared for %1 %2 %3").arg(c.Title, c.Name, c.Surname)
            + (dmAPI->bolCouple ? QStringLiteral(" and %1 %2 %3").arg(c.PartnerTitle, c.PartnerName, c.PartnerSurname) : QString());
        QVERIFY2(title.contains(preparedFor), qPrintable(title.left(200)));
        QCOMPARE(W()->arFrmRTF.at(4)->Editor()->Body()->isEmpty(), kind == rLifeExp);
        QCOMPARE(W()->arFrmRTF.at(5)->Editor()->Body()->isEmpty(), kind != rWhatIf);
    }

    // A filled field takes the format of its own placeholder, not of the text
    // around it: the details' net wealth is bold as its placeholder, the rent
    // in the plain sentence plain.
    void aFilledFieldKeepsItsPlaceholdersFormat()
    {
        prepare(QStringLiteral("Mrs Priya Patel"), rSustainableConsumption);
        const TClient &c = arClientSummaries.at(dmAPI->ClientIndx).Details;
        const double netWealth = double(c.Cash) + c.Shares + c.Home + c.NonFinAssets + c.Super1 + c.InvProperties
            - c.CreditCard - c.Mortgage - c.InvPropDebt - c.MarginAcc + c.Super2;
        QTextDocument *details = W()->arFrmRTF.at(2)->Editor()->Body();
        // The hits of `before` followed by `text`, and the format of the text's first character.
        const auto formatOf = [details](const QString &before, const QString &text) {
            const QList<TDocRange> hits = RichText::FindAll(details, before + text);
            QTextCursor at(details);
            if (!hits.isEmpty())
                at.setPosition(hits.first().Start + int(before.size()) + 1);
            return std::make_pair(int(hits.size()), at.charFormat());
        };
        const QLocale l = DisplayLocale();
        const auto [wealthHits, wealth] = formatOf(QString(), l.toString(netWealth, 'f', 0));
        QCOMPARE(wealthHits, 1);
        QCOMPARE(wealth.fontWeight(), int(QFont::Bold));
        const auto [rentHits, rent] = formatOf(QStringLiteral("rent of $"), l.toString(double(c.RentIncome), 'f', 0));
        QCOMPARE(rentHits, 1);
        QVERIFY(rent.fontWeight() < QFont::Bold);
    }

    // The computed sections of a sustainable-consumption report, for a couple and
    // for single clients with and without a bequest and discretionary spending.
    void computedSectionsAreFilledWithTheirPicturesAndPieces_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("noBequestOrDiscSpend");
        QTest::addColumn<int>("lifeExpPictures");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("retire");
        QTest::addColumn<bool>("unfilledSavedAge");
        const QString bequest = "Your bequest objective", disc = "Discretionary spending", couple = "Spending as a couple";
        QTest::newRow("couple") << "Mrs Priya Patel" << false << 3 << QStringList{bequest, disc, couple}
                                << "retire at age 65, in " << false;
        QTest::newRow("single") << "Mr John Smith" << false << 1 << QStringList{bequest, disc} << "retire at age 67, in "
                                << false;
        QTest::newRow("single, no bequest, no discretionary spending")
            << "Mr John Smith" << true << 1 << QStringList{} << "retire at age 67, in " << false;
        QTest::newRow("saved retirement age unfilled: the record's")
            << "Mrs Priya Patel" << false << 3 << QStringList{bequest, disc, couple} << "retire at age 65, in " << true;
    }
    void computedSectionsAreFilledWithTheirPicturesAndPieces()
    {
        QFETCH(QString, client);
        QFETCH(bool, noBequestOrDiscSpend);
        QFETCH(int, lifeExpPictures);
        QFETCH(QStringList, pieces);
        QFETCH(QString, retire);
        QFETCH(bool, unfilledSavedAge);
        openOnClientPage();
        pick(client);
        if (unfilledSavedAge)
            dmAPI->SavedClientInfo.NRA1 = -999;
        TClient &record = arClientSummaries[dmAPI->ClientIndx].Details;
        const TClient saved = record;
        if (noBequestOrDiscSpend) {
            record.QxBenFixed1 = record.QxBenFixed2 = 0;
            for (int i = 1; i <= 20; ++i)
                record.arDiscSpendInRx[i] = 0;
        }
        frmSingleForecast->EnsureContent();
        frmSingleForecast->rbNominal->setChecked(true);
        const auto restore = qScopeGuard([&] {
            arClientSummaries[dmAPI->ClientIndx].Details = saved;
            frmSingleForecast->rbReal->setChecked(true);
        });
        // The report's runs leave the views' own results alone.
        const float viewRow0 = frmSusCons->arSusCons[0].ConsAmt;
        const QString viewReply = frmSingleForecast->Reply;
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, rSustainableConsumption);
        QVERIFY(nextUntil(W()->pgSusCons));
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(frmSusCons->arSusCons[0].ConsAmt, viewRow0);
        QCOMPARE(frmSingleForecast->Reply, viewReply);
        QCOMPARE(W()->BestEstimate.Params.ClientID, dmAPI->CurrentClientID());
        QCOMPARE(W()->BestEstimate.Params.AnnualConsumption, dmAPI->SimDetails.AnnualConsumption);

        const QString s3 = sectionText(3), s4 = sectionText(4), s5 = sectionText(5);
        QCOMPARE(s3.count(QChar(0xFFFC)), lifeExpPictures);
        QCOMPARE(s4.count(QChar(0xFFFC)), 4);
        for (const QString &text : {s3, s4, s5})
            QVERIFY2(!text.contains(QStringLiteral("<<")), qPrintable(text));
        QVERIFY(s3.contains(W()->lbl_e0x1->text()));
        QVERIFY(W()->lbl_e0x1->text().contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d$"))));
        // The amount at 90 % success, cut down to whole hundreds.
        const QString a90 = W()->lblSusCons90->text();
        QVERIFY2(a90.contains(QRegularExpression(QStringLiteral("^\\$[1-9][\\d,]*00$"))), qPrintable(a90));
        QVERIFY(s4.contains(QStringLiteral("spend about ") + a90 + QStringLiteral(" a year")));
        QVERIFY(s4.contains(QStringLiteral(" At ") + W()->lblSusCons50->text() + QStringLiteral(" a year")));
        QVERIFY2(s4.contains(retire), qPrintable(s4));
        for (const QString &piece : {QStringLiteral("Your bequest objective"), QStringLiteral("Discretionary spending"),
                                     QStringLiteral("Spending as a couple")})
            QCOMPARE(s4.contains(piece), pieces.contains(piece));
        QVERIFY(!s4.contains(QStringLiteral("VERSION 0.1 alpha")));
        if (pieces.contains(QStringLiteral("Your bequest objective"))) {
            const bool couple = client == QStringLiteral("Mrs Priya Patel");
            QCOMPARE(s4.contains(QStringLiteral("Bequest Objective for ")), couple);
        }
        // The charts of the report's own runs: the spending bars span the forecast.
        QVERIFY(!W()->chtRuin->Points(1).isEmpty());
        QVERIFY(!W()->chtSuperOverTime->Points(1).isEmpty());
        const auto *bars = qobject_cast<QStackedBarSeries *>(W()->chtConsumption->series().value(0));
        QVERIFY(bars && bars->barSets().size() == 3 && bars->barSets().first()->count() > 10);
        // The balance-sheet picture: the report forecast's net wealth at the start
        // of each year in today's dollars, whatever the forecast window shows.
        const auto *wealth = qobject_cast<QStackedBarSeries *>(W()->chtNetWealth->series().value(0));
        QVERIFY(wealth && wealth->barSets().size() == 6);
        QCOMPARE(W()->chtNetWealth->title(), QStringLiteral("Net wealth at the start of each year (in today's dollars)"));
        const TAuditTable table(W()->BestEstimate.Audit);
        QVERIFY(table.Years() > 20);
        QCOMPARE(int(wealth->barSets().first()->count()), table.Years());
        double deflatedBy = 0;
        for (int y = 1; y <= table.Years(); ++y) {
            double drawn = 0;
            for (const QBarSet *set : wealth->barSets())
                drawn += set->at(y - 1);
            const double real = table.StartNetWealth(y, true);
            QVERIFY2(qAbs(drawn - real) <= 1, qPrintable(QStringLiteral("year %1: %2, not %3").arg(y).arg(drawn).arg(real)));
            deflatedBy = std::max(deflatedBy, qAbs(table.StartNetWealth(y, false) - real));
        }
        QVERIFY(deflatedBy > 1000); // real and nominal far enough apart to tell
    }

    // A failed step says so once, returns false, and leaves no figures of the
    // client before and no half-filled section.
    void aFailedStepStopsWithOneMessage_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("step");
        QTest::newRow("life expectancy refused") << "demography/lifeexpectancy" << "500" << "lifeexp";
        QTest::newRow("life expectancy garbled") << "demography/lifeexpectancy" << "text:nonsense" << "lifeexp";
        QTest::newRow("sustainable consumption refused") << "projection/suscon" << "500" << "suscons";
        QTest::newRow("sustainable consumption garbled") << "projection/suscon" << "text:nonsense" << "suscons";
        QTest::newRow("best estimate refused") << "projection/singleforecast" << "500" << "report";
        QTest::newRow("a piece is missing") << "" << "" << "report";
    }
    void aFailedStepStopsWithOneMessage()
    {
        QFETCH(QString, resource);
        QFETCH(QString, mode);
        QFETCH(QString, step);
        // Another client's figures first.
        prepare(QStringLiteral("Mrs Priya Patel"), rSustainableConsumption);
        QVERIFY(W()->CalcAndChartLifeExpectancy() && W()->UpdateLifeExpectancyInReport());
        QVERIFY(W()->CalcAndChartSusCons() && W()->UpdateSusConsInReport());
        QVERIFY(chartsHoldFigures());
        QCOMPARE(app->TakeMessages(), QStringList());

        prepare(QStringLiteral("Mr John Smith"), rSustainableConsumption);
        const QString s3 = sectionText(3), s4 = sectionText(4), s5 = sectionText(5);
        if (!resource.isEmpty())
            QVERIFY(app->Standin().setFailure(resource, mode));
        QTemporaryDir empty;
        if (resource.isEmpty())
            Templates::SetFolder(empty.path());
        const auto heal = qScopeGuard([&] {
            if (!resource.isEmpty())
                app->Standin().setFailure(resource, QString());
            Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        });
        bool ok = true;
        if (step == "lifeexp") {
            ok = W()->CalcAndChartLifeExpectancy();
            // The report step after it writes nothing and says nothing more.
            QVERIFY(!W()->UpdateLifeExpectancyInReport());
        } else if (step == "suscons") {
            ok = W()->CalcAndChartSusCons();
            QVERIFY(!W()->UpdateSusConsInReport());
        } else {
            QVERIFY(W()->CalcAndChartSusCons());
            ok = W()->UpdateSusConsInReport();
        }
        QVERIFY(!ok);
        QCOMPARE(app->TakeMessages().size(), 1);
        QVERIFY(!chartsHoldFigures());
        QVERIFY(qobject_cast<QStackedBarSeries *>(W()->chtConsumption->series().value(0))->barSets().first()->count() == 0);
        QCOMPARE(sectionText(3), s3);
        QCOMPARE(sectionText(4), s4);
        QCOMPARE(sectionText(5), s5);
    }

    void backThenNextStartsTheSectionAgain()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, rSustainableConsumption);
        QVERIFY(nextUntil(W()->pgSusCons));
        QTextDocument *body = W()->arFrmRTF.at(4)->Editor()->Body();
        const QString first = body->toPlainText();
        QTextCursor(body).insertText(QStringLiteral("A stray edit "));
        W()->wzdSoA->Button(TWizardButton::Back)->click();
        QVERIFY(!W()->bolUpdateRTFControl);
        W()->wzdSoA->Button(TWizardButton::Next)->click();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgSusCons);
        QCOMPARE(W()->arFrmRTF.at(4)->Editor()->Body()->toPlainText(), first);
    }

    void noSpendingGoalNoWhatIfReport()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        const float goal = dmAPI->SCUP.DesiredConsumption;
        dmAPI->SCUP.DesiredConsumption = 0;
        SetRadioGroupIndex(W()->rdgrpReportType, rWhatIf);
        bool noticeBehind = false;
        app->onMessage = [&](const QString &) { noticeBehind = noticeBehind || frmModal->isVisible(); };
        W()->wzdSoA->Button(TWizardButton::Next)->click();
        app->onMessage = nullptr;
        QVERIFY(!noticeBehind); // the busy notice is not behind the message
        QVERIFY(!frmModal->isVisible());
        const QString message = QStringLiteral("In order to generate this report we need to know how much your client "
                                               "wishes to spend each year.\nPlease specify this amount before running this wizard.");
        QCOMPARE(app->TakeMessages(), QStringList{message});
        QVERIFY(!W()->isVisible());
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        // The main window's way in builds nothing either.
        QVERIFY(!W()->BuildWhatIfReport());
        QCOMPARE(app->TakeMessages(), QStringList{message});
        dmAPI->SCUP.DesiredConsumption = goal;
    }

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
        // heading, the dots that lead to its number, number
        const QRegularExpression entryLine(QStringLiteral("^\\s*(\\S.*?\\S)\\s+\\.{3,}\\s+(\\d+)\\s*$"));
        int entries = 0, from = int(contents) + 1;
        int lifeExpectancyPage = 0, risksPage = 0;
        for (const QString &line : pages[contents].split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = entryLine.match(line);
            if (!m.hasMatch())
                continue;
            ++entries;
            int at = 0;
            for (int p = from; p < pages.size() && !at; ++p)
                for (const QString &l : pages[p].split(QLatin1Char('\n')))
                    if (l.trimmed() == m.captured(1))
                        at = p + 1;
            QVERIFY2(at > 0, qPrintable(m.captured(1)));
            QCOMPARE(m.captured(2).toInt(), at);
            from = at - 1;
            if (m.captured(1) == QLatin1String("Your life expectancy"))
                lifeExpectancyPage = at;
            if (m.captured(1).startsWith(QLatin1String("Risks")))
                risksPage = at;
        }
        QVERIFY(entries >= 5);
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

    void aFailedPreparationIsTriedThriceAndStays()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        SetRadioGroupIndex(W()->rdgrpReportType, rLifeExp);
        QTemporaryDir empty;
        {
            const auto shipped = shippedTemplatesAtScopeEnd();
            Templates::SetFolder(empty.path());
            W()->wzdSoA->Button(TWizardButton::Next)->click();
        }
        const QStringList m = app->TakeMessages();
        QCOMPARE(m.size(), 6);
        for (int i : {0, 2, 4})
            QVERIFY2(m.at(i).startsWith(QStringLiteral("Error loading encrypted templates ")), qPrintable(m.at(i)));
        QCOMPARE(m.at(1), QStringLiteral("Error building report, re-attempting...."));
        QCOMPARE(m.at(3), QStringLiteral("Error building report, attemp #2...."));
        QCOMPARE(m.at(5), QStringLiteral("We're sorry - we were unable to proceed. Please log in again, and try again"));
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgReportType);
        QVERIFY(W()->isVisible());
    }

    // The what-if section: a piece for each action that moved the result and
    // none for the others, every field filled, both pictures in; a second run
    // on the filled section changes nothing and does not fail.
    // The life-expectancy page of a generated report, as poppler reads it: each
    // figure of the reply stands on the line of what it is, and the chart is
    // introduced as the chance of dying in each year.
    void theLifeExpectancyPageSaysWhatEachFigureIs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("people"); // figures in each row
        QTest::newRow("life expectancy, single") << int(rLifeExp) << "Mr John Smith" << 1;
        QTest::newRow("sustainable consumption, couple") << int(rSustainableConsumption) << "Mrs Priya Patel" << 3;
    }
    void theLifeExpectancyPageSaysWhatEachFigureIs()
    {
        QFETCH(int, kind);
        QFETCH(QString, client);
        QFETCH(int, people);
        openOnClientPage();
        pick(client);
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, kind);
        QVERIFY(nextUntil(W()->pgFinalSoA));
        QCOMPARE(app->TakeMessages(), QStringList());
        // The reply's figures: years of life expectancy ("EOX") and the years that
        // one in ten outlive ("Percentiles"), as the report writes them.
        QMap<QString, QStringList> figures;
        for (const QString &line : IO().memCalcLifeExp.Lines()) {
            const QStringList f = line.split(QLatin1Char(','));
            if (f.value(0) == QLatin1String("EOX") || f.value(0) == QLatin1String("Percentiles"))
                for (int i = 1; i <= people; ++i)
                    figures[f.value(0)] << DisplayLocale().toString(double(f.value(i).toFloat()), 'f', 1);
        }
        QCOMPARE(figures.value("EOX").size(), people);
        QCOMPARE(figures.value("Percentiles").size(), people);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(createPdf(app->files, pdf).ViewerShown);
        QString page;
        for (const QString &p : pdfPages(pdf))
            for (const QString &line : p.split(QLatin1Char('\n')))
                if (line.trimmed() == QLatin1String("Your life expectancy"))
                    page = p;
        QVERIFY(!page.isEmpty());
        auto lineWith = [&](const QStringList &values) {
            for (const QString &line : page.split(QLatin1Char('\n')))
                if (line.simplified().endsWith(QLatin1Char(' ') + values.join(QLatin1Char(' '))))
                    return line.simplified();
            return QString();
        };
        const QString expectancy = lineWith(figures.value("EOX")), longevity = lineWith(figures.value("Percentiles"));
        QVERIFY2(expectancy.startsWith(QStringLiteral("Life expectancy")), qPrintable(page));
        QVERIFY2(longevity.startsWith(QStringLiteral("Longevity")), qPrintable(page));
        QVERIFY2(page.simplified().contains(QStringLiteral("chance of dying in each year from now")), qPrintable(page));
        for (const char *wrong : {"probability", "survival"})
            QVERIFY2(!page.contains(QLatin1String(wrong), Qt::CaseInsensitive), qPrintable(page));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    void whatIfSectionForEachHousehold_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("couple");
        QTest::addColumn<TSusConsClientUpdateParams>("actions");
        QTest::addColumn<QList<int>>("moved"); // actions that must move the result
        // Her own retirement age never saved ("-999"), his later. An action that must
        // move the result is one far beyond the few hundred dollars by which the
        // server's figures differ between one client's simulations and another's:
        // the whole bequest, not half of it, which at times moves it by less.
        QTest::newRow("couple") << "Mrs Priya Patel" << true
                                << plan({{"NRA1", "-999"}, {"NRA2", "70"}, {"BequestPerc", "-100"}})
                                << QList<int>{ttNRA, ttBequest};
        QTest::newRow("single") << "Mr John Smith" << false
                                << plan({{"NRA1", "70"}, {"HomeEqRelease", "40"}, {"DiscSpendPerc", "-30"}})
                                << QList<int>{ttNRA, ttHomeEqRelease};
    }
    void whatIfSectionForEachHousehold()
    {
        QFETCH(QString, client);
        QFETCH(bool, couple);
        QFETCH(TSusConsClientUpdateParams, actions);
        QFETCH(QList<int>, moved);
        prepareWhatIf(client, actions);
        QVERIFY(W()->RunWhatIfAnalysis());
        QCOMPARE(app->TakeMessages(), QStringList());

        TfrmRTF *section = W()->arFrmRTF.at(5);
        const QString text = section->Editor()->Body()->toPlainText();
        // Only the sustainable-consumption step's own figure is left to fill.
        QStringList left = placeholdersIn(text);
        left.removeAll(QStringLiteral("<<suscons_nochange>>"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(!text.contains(QStringLiteral("-999")));
        QVERIFY(!text.contains(QStringLiteral("version 0.1"), Qt::CaseInsensitive));
        QCOMPARE(text.contains(QStringLiteral("Partner")), couple);

        const auto results = frmWzdWhatIf->Results();
        const QStringList lines = linesOf(section);
        for (int lever = 0; lever < 9; ++lever) {
            const bool impact = WhatIfLeverImpact(results, lever) != 0;
            if (moved.contains(lever))
                QVERIFY2(impact, qPrintable(kPieceHeadings[lever]));
            QVERIFY2(lines.contains(kPieceHeadings[lever]) == impact, qPrintable(kPieceHeadings[lever]));
        }
        // An action without effect leaves no blank paragraphs behind.
        bool blank = false;
        for (QTextBlock b = section->Editor()->Body()->begin(); b.isValid(); b = b.next()) {
            if (QTextCursor(b).currentTable())
                continue;
            QVERIFY2(!(blank && b.text().trimmed().isEmpty()), qPrintable(b.previous().text()));
            blank = b.text().trimmed().isEmpty();
        }
        // Two pictures: the waterfall and the donut of the chance of success.
        QCOMPARE(text.count(QChar(0xFFFC)), 2);
        QVERIFY(W()->chtWhatIf->HasData());
        // The goal's chances: the server's run of it with every action.
        const float R = float(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 100);
        QCOMPARE(W()->chtSucessProb->TitleLines(), QStringList{SuccessChartTitle(R, DisplayLocale())});
        QCOMPARE(W()->chtSucessProb->Slices().size(), 2);
        QCOMPARE(W()->chtSucessProb->Slices()[0].colour, QColor(0, 255, 0));
        QCOMPARE(W()->chtSucessProb->Slices()[1].colour, QColor(128, 128, 128));
        QVERIFY(text.contains(SuccessChartTitle(R, DisplayLocale())));

        // Again on the filled section: nothing to paste at, nothing fails.
        QVERIFY(W()->RunWhatIfAnalysis());
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(section->Editor()->Body()->toPlainText(), text);
        QCOMPARE(W()->chtSucessProb->Slices().size(), 2);
    }

    // Through the pages, after the consumption section: nothing left to fill.
    void theWhatIfPageFillsItsSectionWhole()
    {
        // The whole bequest, so that its piece is sure to be in (see whatIfSectionForEachHousehold).
        prepareWhatIf(QStringLiteral("Mrs Priya Patel"), plan({{"NRA2", "70"}, {"BequestPerc", "-100"}}));
        W()->wzdSoA->SetActivePage(W()->pgReportType);
        SetRadioGroupIndex(W()->rdgrpReportType, rWhatIf);
        for (int i = 0; i < 12 && W()->wzdSoA->ActivePage() != W()->pgWhatIf; ++i)
            W()->wzdSoA->Button(TWizardButton::Next)->click();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgWhatIf);
        QCOMPARE(app->TakeMessages(), QStringList());
        const QString text = W()->arFrmRTF.at(5)->Editor()->Body()->toPlainText();
        QVERIFY2(placeholdersIn(text).isEmpty(), qPrintable(placeholdersIn(text).join(' ')));
        QCOMPARE(text.count(QChar(0xFFFC)), 2);
        QVERIFY(linesOf(W()->arFrmRTF.at(5)).contains(kPieceHeadings[ttBequest]));
    }

    // A step that fails, or a piece that cannot be read, stops with one message
    // and leaves the section as prepared.
    void aFailedWhatIfStepLeavesTheSectionAsPrepared_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("the server refuses a step") << "server";
        QTest::newRow("the server's reply is not a result") << "reply";
        QTest::newRow("a piece is missing") << "piece";
    }
    void aFailedWhatIfStepLeavesTheSectionAsPrepared()
    {
        QFETCH(QString, failure);
        prepareWhatIf(QStringLiteral("Mr John Smith"), plan({{"NRA1", "70"}}));
        TfrmRTF *section = W()->arFrmRTF.at(5);
        const QString prepared = section->Editor()->Body()->toPlainText();
        QTemporaryDir empty;
        const auto shipped = shippedTemplatesAtScopeEnd();
        if (failure == "piece")
            Templates::SetFolder(empty.path());
        else
            QVERIFY(app->Standin().setFailure(QStringLiteral("projection/suscon"),
                                              failure == "server" ? QStringLiteral("500") : QStringLiteral("text:{}")));
        const bool ok = W()->RunWhatIfAnalysis();
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/suscon"), QString()));
        QVERIFY(!ok);
        QCOMPARE(app->TakeMessages().size(), 1);
        QCOMPARE(section->Editor()->Body()->toPlainText(), prepared);
    }

    // The what-if section of a generated report, read back from its PDF: each
    // amount written one way, the effects adding up from the amount without
    // changes to the amount with them, all at a 10 % shortfall whatever the
    // what-if wizard's confidence shows, and the goal's two chances adding up
    // to 100 as the efficacy view shows them for the same client and amount.
    void theWhatIfSectionWritesEachFigureOneWay_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<TSusConsClientUpdateParams>("actions");
        TSusConsClientUpdateParams none = plan({});
        none.DesiredConsumption = 50000;
        QTest::newRow("no action changed") << "Mr John Smith" << none;
        QTest::newRow("two actions") << "Mrs Priya Patel" << plan({{"NRA2", "70"}, {"BequestPerc", "-50"}});
    }
    void theWhatIfSectionWritesEachFigureOneWay()
    {
        QFETCH(QString, client);
        QFETCH(TSusConsClientUpdateParams, actions);
        openOnClientPage();
        pick(client);
        const TSusConsClientUpdateParams kept = dmAPI->SCUP;
        const QString id = dmAPI->ClientID;
        const auto restore = qScopeGuard([&] { dmAPI->SaveSusConParameters(id, kept); });
        QVERIFY(dmAPI->SaveSusConParameters(id, actions).Saved);
        QVERIFY(dmAPI->LoadClientInfo(id));
        WithContent(frmWzdWhatIf)->trkConfidence->setValue(75);
        const QString text = generatedReportText();
        QVERIFY(!text.isEmpty());

        // Worked out from the replies: each step's amount at a 10 % shortfall, in whole hundreds.
        std::array<double, kWhatIfSteps> r{};
        const auto memos = WhatIfStepMemos(IO());
        for (int k = 0; k < kWhatIfSteps; ++k)
            r[size_t(k)] = CutToHundreds(ReplyAmountAtShortfall(memos[size_t(k)]->Text(), 10));
        QList<double> effects;
        for (int k = 1; k < kWhatIfSteps; ++k)
            if (r[size_t(k)] != r[size_t(k - 1)])
                effects << r[size_t(k)] - r[size_t(k - 1)];
        QCOMPARE(effects.isEmpty(), actions.sNRA2.isEmpty());

        const QString money = QStringLiteral("(\\(?\\$[\\d,]+\\)?)");
        const QStringList before = captures(text, QStringLiteral("spend about ") + money + QStringLiteral(" a year"))
                                   + captures(text, QStringLiteral("Without changes you can sustainably spend ") + money);
        const QStringList after = captures(text, QStringLiteral("With all these actions you could sustainably spend ") + money);
        const QStringList written = captures(text, QStringLiteral("Effect on what you can spend each year: ") + money);
        QCOMPARE(before.size(), 2);
        QCOMPARE(after.size(), 1);
        QCOMPARE(before.at(0), before.at(1)); // one amount, one way
        for (const QString &a : before + after + written)
            QVERIFY2(a.contains(QRegularExpression(QStringLiteral("^\\(?\\$\\d{1,3}(,\\d{3})*\\)?$"))), qPrintable(a));
        QCOMPARE(amountOf(before.at(0)), r[0]);
        QCOMPARE(amountOf(after.at(0)), r[9]);
        QCOMPARE(written.size(), effects.size());
        double sum = amountOf(before.at(0));
        for (int i = 0; i < written.size(); ++i) {
            QCOMPARE(amountOf(written.at(i)), effects.at(i));
            sum += amountOf(written.at(i));
        }
        QCOMPARE(sum, amountOf(after.at(0)));
        if (effects.isEmpty())
            QCOMPARE(after.at(0), before.at(0));

        // The goal's chances, from the server's run of the goal with every action.
        const QRegularExpressionMatch chances = QRegularExpression(
            QStringLiteral("the chance that your money lasts is ([\\d.]+)%, and the chance of running short is ([\\d.]+)%")).match(text);
        QVERIFY2(chances.hasMatch(), qPrintable(text.right(600)));
        const double success = chances.captured(1).toDouble(), shortfall = chances.captured(2).toDouble();
        QCOMPARE(std::lround(success * 10) + std::lround(shortfall * 10), 1000L);
        const double probRuin = ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin"));
        QCOMPARE(chances.captured(2), DisplayLocale().toString(probRuin * 100, 'f', 1));

        if (effects.isEmpty()) {
            // Nothing changed: the efficacy view of the same client and goal shows the same two chances.
            frmMain->ConsumptionPA = actions.DesiredConsumption;
            frmMain->btnHome->click();
            frmMain->btnEfficacy->click();
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(frmEfficacy->txtProbRuin->text(), chances.captured(2) + QLatin1Char('%'));
            QCOMPARE(DisplayLocale().toString(frmEfficacy->gaugeSuccess->Position(), 'f', 1), chances.captured(1));
            // The sustainable-consumption view gives the amount to the dollar; the section says it cuts it.
            frmMain->btnHome->click();
            frmMain->btnSusCons->click();
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(frmSusCons->spnShortfallProb->value(), 10.0);
            QCOMPARE(CutToHundreds(frmSusCons->txtSusCons->Value()), amountOf(before.at(0)));
            QVERIFY(text.contains(QStringLiteral("cut down to whole hundreds of dollars")));
        }
    }

    // A saved value with decimals that the adviser leaves alone is never an
    // action: not on the first visit, not after a run has saved it, not once
    // the saved parameters are read again, and not in the report.
    void aSavedValueWithDecimalsStaysNoAction()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        const QString id = dmAPI->ClientID;
        const TClientSummary entry = arClientSummaries.at(dmAPI->ClientIndx);
        const TSusConsClientUpdateParams keptParams = dmAPI->SCUP;
        TClient record = entry.Details;
        record.SuperGrowthNow = 72.5f;
        record.PostRxWork1 = 12345.67f;
        record.PostRxWorkYrs1 = 2;
        const auto restore = qScopeGuard([&] {
            UpdateClient(entry.Details, entry.AdviserToken);
            ReadClient(id, entry.AdviserID, entry.AdviserToken);
            dmAPI->SaveSusConParameters(id, keptParams);
            dmAPI->LoadClientInfo(id);
            app->TakeMessages();
        });
        QVERIFY(UpdateClient(record, entry.AdviserToken));
        QVERIFY(ReadClient(id, entry.AdviserID, entry.AdviserToken) >= 0);
        TSusConsClientUpdateParams nothingChosen;
        nothingChosen.DesiredConsumption = 52000;
        QVERIFY(dmAPI->SaveSusConParameters(id, nothingChosen).Saved);
        QVERIFY(dmAPI->LoadClientInfo(id));
        app->TakeMessages();

        TfrmWzdWhatIf *w = frmWzdWhatIf;
        auto visit = [&] {
            W()->hide();
            frmMain->ConsumptionPA = dmAPI->SCUP.DesiredConsumption;
            frmMain->btnHome->click();
            frmMain->btnWhatIf->click();
            for (TfrmTile *t : {w->frmTileInvestStrategy, w->frmTileWorkAfter})
                QCOMPARE(t->btnUpdate->text(), QStringLiteral("Update"));
        };
        visit();
        app->Standin().clearLog();
        w->btnCalculate->click(); // runs, and saves what is chosen
        app->TakeMessages();
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/suscon")).size(), 1);
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/updatesusconsparams")).size(), 1);

        // The next visit reads the saved parameters from the server again.
        QVERIFY(dmAPI->LoadClientInfo(id));
        visit();
        app->Standin().clearLog();
        w->wiz1->Button(TWizardButton::Finish)->click(); // "Generate Report": saves, then the report
        QCOMPARE(app->TakeMessages().size(), 1);          // the server's reply to the save
        // The report's consumption section and its base case: no step of an action.
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/suscon")).size(), 2);
        const QString text = savedReportText(QStringLiteral("Mr John Smith"));
        QVERIFY(text.contains(QStringLiteral("Actions you can take")));
        // No action's piece at all.
        QVERIFY(!text.contains(QStringLiteral("Effect on what you can spend each year")));
        QVERIFY(!text.contains(kPieceHeadings[ttInvStrat]) && !text.contains(kPieceHeadings[ttWorkAfter]));
    }

    // What the what-if wizard chose for one client never runs for the next.
    void anotherClientRunsOnItsOwnSavedActions()
    {
        prepareWhatIf(QStringLiteral("Mrs Priya Patel"), plan({{"NRA2", "70"}, {"BequestPerc", "-50"}, {"AgePension", "N"}}));
        QVERIFY(W()->RunWhatIfAnalysis());
        QVERIFY(app->Standin().requests(QStringLiteral("projection/suscon")).size() > 1);

        prepareWhatIf(QStringLiteral("Mr John Smith"), plan({}));
        QVERIFY(W()->RunWhatIfAnalysis());
        QCOMPARE(app->TakeMessages(), QStringList());
        // Nothing saved for him: the base case alone is sent, for him.
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("projection/suscon"));
        QCOMPARE(sent.size(), 1);
        const QString smith = dmAPI->ClientID;
        QVERIFY(std::any_of(sent[0].fields.cbegin(), sent[0].fields.cend(), [&](const QPair<QString, QString> &f) {
            return f.first == QLatin1String("ClientID") && f.second == smith;
        }));
        const QStringList lines = linesOf(W()->arFrmRTF.at(5));
        for (const QString &heading : kPieceHeadings)
            QVERIFY2(!lines.contains(heading), qPrintable(heading));
        QCOMPARE(frmWzdWhatIf->nNRA1, arClientSummaries.at(dmAPI->ClientIndx).Details.NRA);
    }

    // The wizard reopens where it was closed, but not for the next adviser to
    // sign in: they find it on the client page as a fresh start shows it, with
    // nothing of the last adviser's client in its sections.
    void theNextAdviserFindsTheWizardFresh_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsTheWizardFresh()
    {
        QFETCH(QString, clientList);
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        openOnClientPage();
        W()->txtSearch->setText(QStringLiteral("pat"));
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, rSustainableConsumption);
        QVERIFY(nextUntil(W()->pgSusCons));
        const QString surname = arClientSummaries.at(dmAPI->ClientIndx).Details.Surname;
        QVERIFY(sectionText(2).contains(surname));
        QVERIFY(chartsHoldFigures());
        W()->hide();
        app->TakeMessages();

        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        app->TakeMessages();

        W()->show();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgClient);
        QVERIFY(!enabled(TWizardButton::Next) && !enabled(TWizardButton::Back) && !enabled(TWizardButton::Finish));
        QCOMPARE(W()->txtSearch->text(), QString());
        QCOMPARE(RadioGroupIndex(W()->rdgrpReportType), 2);
        for (int i = 0; i < W()->arFrmRTF.size(); ++i)
            QVERIFY2(sectionText(i).trimmed().isEmpty(), qPrintable(sectionText(i).left(80)));
        QVERIFY(!chartsHoldFigures());
    }

    // One run has one chance: after Run Analysis the what-if page's gauge for
    // the goal and the report made from the same actions and goal read one
    // figure, the server's run of the goal with every action (worked out here
    // from its reply), also where the goal lies below every amount the last
    // step tested; read back from the window and from the PDF side by side.
    void thePageAndTheReportGiveTheGoalOneChance_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<TSusConsClientUpdateParams>("actions");
        QTest::addColumn<bool>("belowTested"); // the goal set below every amount the last step tested
        TSusConsClientUpdateParams none = plan({});
        none.DesiredConsumption = 50000;
        QTest::newRow("no action, a goal of 50,000") << "Mr John Smith" << none << false;
        TSusConsClientUpdateParams later = plan({{"NRA1", "70"}});
        later.DesiredConsumption = 50000;
        QTest::newRow("retiring at 70, a goal of 50,000") << "Mr John Smith" << later << false;
        QTest::newRow("retiring at 70, a goal below the amounts tested") << "Mr John Smith" << later << true;
        TSusConsClientUpdateParams all =
            plan({{"NRA1", "70"}, {"AgePension", "W"}, {"HomeEqRelease", "30"}, {"DiscSpendPerc", "-20"},
                  {"BequestPerc", "-100"}});
        all.sSavings1 = QStringLiteral("500");
        all.sPostRxWork1 = QStringLiteral("20000");
        all.sPostRxWorkYrs1 = QStringLiteral("5");
        all.sGrowthNow = QStringLiteral("80");
        all.sGrowthNRA = QStringLiteral("60");
        all.sGrowth85 = QStringLiteral("40");
        all.sSuper1 = QStringLiteral("S");
        all.DesiredConsumption = 48000;
        QTest::newRow("every action, a goal of 48,000") << "Mr John Smith" << all << false;
        TSusConsClientUpdateParams couple = plan({{"NRA2", "70"}, {"BequestPerc", "-50"}});
        couple.DesiredConsumption = 70000;
        QTest::newRow("a couple, two actions, a goal of 70,000") << "Mrs Priya Patel" << couple << false;
    }
    void thePageAndTheReportGiveTheGoalOneChance()
    {
        QFETCH(QString, client);
        QFETCH(TSusConsClientUpdateParams, actions);
        QFETCH(bool, belowTested);
        openOnClientPage();
        pick(client);
        const TSusConsClientUpdateParams kept = dmAPI->SCUP;
        const QString id = dmAPI->ClientID;
        const auto restore = qScopeGuard([&] { dmAPI->SaveSusConParameters(id, kept); });
        QVERIFY(dmAPI->SaveSusConParameters(id, actions).Saved);
        QVERIFY(dmAPI->LoadClientInfo(id));

        // The what-if page as the adviser uses it: the saved actions, Run Analysis, the goal's gauge.
        TfrmWzdWhatIf *w = frmWzdWhatIf;
        W()->hide();
        frmMain->ConsumptionPA = actions.DesiredConsumption;
        frmMain->btnHome->click();
        frmMain->btnWhatIf->click();
        app->Standin().clearLog();
        w->btnCalculate->click();
        app->TakeMessages(); // the analysis is complete
        QCOMPARE(w->wiz1->ActivePage(), w->pgAttributions);
        QCOMPARE(w->txtConsumption->Value(), double(actions.DesiredConsumption));
        if (belowTested) {
            // Below the lowest amount the last step's reply tested, a line drawn between
            // the tested amounts knows nothing (it says no shortfall); the goal's own run does.
            const QJsonObject reply = QJsonDocument::fromJson(IO().memSusConsBequest.Text().toUtf8()).object();
            const double lowest = reply.value(QStringLiteral("SC_Results_0")).toString().section(QLatin1Char(','), 0, 0).toDouble();
            QVERIFY(lowest > 6000);
            actions.DesiredConsumption = float(std::floor(lowest / 100) * 100 - 100);
            w->txtConsumption->setValue(actions.DesiredConsumption);
        }
        // The run asks for its goal once; a new goal once more (none when it happens to be the same).
        const QList<TLoggedRequest> asked = app->Standin().requests(QStringLiteral("projection/efficacy"));
        QVERIFY(asked.size() == 1 || (belowTested && asked.size() == 2));
        QCOMPARE(asked.last().value(QStringLiteral("AnnualConsumption")), QString::number(actions.DesiredConsumption));
        if (!actions.sNRA1.isEmpty())
            QCOMPARE(asked.last().value(QStringLiteral("NRA")), actions.sNRA1);
        // Worked out from the server's reply: the shortfall with one decimal, success the rest of 100.
        const double shortfall =
            std::round(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 1000) / 10;
        const QLocale l = DisplayLocale();
        const QString page = l.toString(double(w->gaugeSuccess->Position()), 'f', 1);
        QCOMPARE(page, l.toString(100 - shortfall, 'f', 1));
        if (belowTested)
            QVERIFY2(shortfall > 0, qPrintable(page));
        SaveShot(frmMain, QStringLiteral("whatif-goal-chance-") + QString::number(int(actions.DesiredConsumption)));

        // Generate Report: the same actions and goal, read back from the PDF.
        w->wiz1->Button(TWizardButton::Finish)->click();
        QCOMPARE(app->TakeMessages().size(), 1); // the server's reply to the save
        const QString text = savedReportText(client);
        QVERIFY(!text.isEmpty());
        const QRegularExpressionMatch chances = QRegularExpression(
            QStringLiteral("the chance that your money lasts is ([\\d.]+)%, and the chance of running short is ([\\d.]+)%"))
                                                    .match(text);
        QVERIFY2(chances.hasMatch(), qPrintable(text.right(600)));
        QCOMPARE(chances.captured(1), page);
        QCOMPARE(chances.captured(2), l.toString(shortfall, 'f', 1));
    }

    // One person, one age; one client, one retirement date. A couple whose
    // ages make the rules differ (58.68 years: 58.7 rounded, 59 to the year;
    // 56.93: 57 to the year), read from the client editor, the client grid,
    // the result windows' details, the life-expectancy calculator and the
    // report's PDF side by side, each worked out by hand from the date of birth.
    void oneAgeAndOneRetirementDateEverywhere()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        const QString id = dmAPI->ClientID;
        const TClientSummary entry = arClientSummaries.at(dmAPI->ClientIndx);
        const QDate today = QDate::currentDate();
        TClient record = entry.Details;
        record.DOB = today.addDays(-21432);       // 58.677 years: 58.6 completed tenths
        record.PartnerDOB = today.addDays(-20795); // 56.934 years: 56.9
        record.NRA = 67;                          // 8.32 years to go: 8 whole years
        record.PartnerNRA = 67;                   // 10.07 years to go: 10
        const auto restore = qScopeGuard([&] {
            UpdateClient(entry.Details, entry.AdviserToken);
            if (LoadClientList())
                RefreshClientGrids();
            app->TakeMessages();
        });
        QVERIFY(UpdateClient(record, entry.AdviserToken));
        QVERIFY(LoadClientList());
        RefreshClientGrids();
        app->TakeMessages();
        const QLocale l = DisplayLocale();
        const QString age1 = l.toString(58.6, 'f', 1), age2 = l.toString(56.9, 'f', 1);

        // The client editor and its grid.
        frmMain->navitmNavClientDetails->click();
        TfrmClients *ed = frmClients;
        int row = -1;
        for (int r = 1; r <= ed->strgrdClients->rowCount(); ++r)
            if (RowClientID(ed->strgrdClients, r) == id)
                row = r;
        QVERIFY(row > 0);
        QCOMPARE(ed->strgrdClients->item(row - 1, 2)->text(), age1);
        ed->strgrdClients->cellDoubleClicked(row - 1, 0);
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(ed->lblAge1->text(), age1);
        QCOMPARE(ed->lblAge2->text(), age2);
        QCOMPARE(ed->lblNRA1->text(), QStringLiteral("Retire in 8 years"));
        QCOMPARE(ed->lblNRA2->text(), QStringLiteral("Retire in 10 years"));
        SaveShot(frmMain, QStringLiteral("editor-ages"));

        // A result window's details: the forecast from the home menu.
        QVERIFY(dmAPI->LoadClientInfo(id));
        frmMain->btnHome->click();
        frmMain->btnBestEstimate->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        const QString details = WithContent(frmSingleForecast)->memDetails->toPlainText();
        QVERIFY2(details.contains(QStringLiteral(" aged ") + age1 + QLatin1Char(')')), qPrintable(details));

        // The life-expectancy calculator, the client picked.
        frmMain->navitmNavLifeExpectancy->click();
        auto *poll = new QTimer(frmSelectClient);
        QObject::connect(poll, &QTimer::timeout, frmSelectClient, [poll, id] {
            if (!frmSelectClient->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            for (int r = 1; r <= frmSelectClient->strgrdClients->rowCount(); ++r)
                if (RowClientID(frmSelectClient->strgrdClients, r) == id)
                    frmSelectClient->strgrdClients->selectRow(r - 1);
            frmSelectClient->btnSelectClient->click();
        });
        poll->start(10);
        frmCalcLifeExp->btn1->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!frmSelectClient->isVisible());
        QCOMPARE(frmCalcLifeExp->spnAge1->text(), age1);
        QCOMPARE(frmCalcLifeExp->spnAge2->text(), age2);
        SaveShot(frmMain, QStringLiteral("lifeexp-ages"));

        // The report: the details table and the years to retirement.
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        const QString text = generatedReportText();
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.contains(QStringLiteral("Age ") + age1 + QLatin1Char(' ') + age2), qPrintable(text.left(1500)));
        QVERIFY2(text.contains(QStringLiteral("You plan to retire at age 67, in 8 years.")), qPrintable(text));
    }
};

QTEST_MAIN(TestWizardSoA)
#include "test_wizardsoa.moc"
