// The statement-of-advice wizard against the stand-in: opening with no
// clients, the client page (search, rows, the header row, a failed load), the
// adviser's details as the settings page stands; the pages of each report
// kind with every client field filled, a section entered again, no spending
// goal by both ways in, and a failed preparation.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ChartPicture.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormRTF.h"
#include "TemplateSet.h"
#include "FormSettings.h"
#include "FormWizardSoA.h"
#include "UiClientGrids.h"
#include "UiResultWidgets.h"
#include "WhatIf.h"
#include "WhatIfCharts.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>

namespace {

TfrmWizardSoA *W() { return frmWizardSoA; }

int rowOf(const QString &name)
{
    QTableWidget *grid = W()->strgrdClients;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r + 1;
    return -1;
}

bool enabled(TWizardButton b) { return W()->wzdSoA->Button(b)->isEnabled(); }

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

private Q_SLOTS:
    void initTestCase()
    {
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartStandin());
        app->LogIn();
        QTRY_VERIFY(!arClientSummaries.isEmpty());
        app->TakeMessages();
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
        QCOMPARE(QSizeF(f.width(), f.height()), QSizeF(300, 150));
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
        frmSettings->txtAdviserName->setText(QStringLiteral("Alex Adviser"));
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
        QVERIFY(W()->arFrmRTF.at(0)->Editor()->Body()->toPlainText().contains(Templates::ReportTitle(TReports(kind))));
        QCOMPARE(W()->arFrmRTF.at(4)->Editor()->Body()->isEmpty(), kind == rLifeExp);
        QCOMPARE(W()->arFrmRTF.at(5)->Editor()->Body()->isEmpty(), kind != rWhatIf);
    }

    void backThenNextStartsTheSectionAgain()
    {
        openOnClientPage();
        pick(QStringLiteral("Mrs Priya Patel"));
        dmAPI->SCUP.DesiredConsumption = 62000;
        SetRadioGroupIndex(W()->rdgrpReportType, rSustainableConsumption);
        while (W()->wzdSoA->ActivePage() != W()->pgSusCons)
            W()->wzdSoA->Button(TWizardButton::Next)->click();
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
        W()->wzdSoA->Button(TWizardButton::Next)->click();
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

    void aFailedPreparationIsTriedThriceAndStays()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        SetRadioGroupIndex(W()->rdgrpReportType, rLifeExp);
        QTemporaryDir empty;
        Templates::SetFolder(empty.path());
        W()->wzdSoA->Button(TWizardButton::Next)->click();
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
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
};

QTEST_MAIN(TestWizardSoA)
#include "test_wizardsoa.moc"
