// The computed sections of a statement of advice against the stand-in: charts
// pictured for them whole and once; each section's figures, pictures and pieces
// for a couple and single clients; a failed step stopping with one message; the
// life-expectancy page saying what each figure is; one age and one retirement
// date in every window and in the report.
#include "AuditTable.h"
#include "CalcServer.h"
#include "ChartPicture.h"
#include "ClientRecords.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormRTF.h"
#include "FormSelectClient.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWizard.h"
#include "SoaFixture.h"
#include "TemplateSet.h"
#include "TestShots.h"
#include "UiClientGrids.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WhatIf.h"
#include "WhatIfCharts.h"

#include <QBarSet>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QChartView>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QDate>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

namespace {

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

class TestSoaSections : public TSoaTest {
    Q_OBJECT

private Q_SLOTS:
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

    // One person, one age; one client, one retirement date. A couple whose
    // ages make the rules differ (58.68 years: 58.7 rounded, 59 to the year;
    // 56.93: 57 to the year), read from the client editor, the client grid,
    // the details of the forecast, efficacy and sustainable-consumption
    // windows, the calculation wizard's client line, the life-expectancy
    // calculator and the report's PDF side by side, each worked out by hand
    // from the date of birth. (The report gives only the client's years to
    // retirement, not the partner's.)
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

        // The result windows' details, each run from the home menu, and the
        // calculation wizard's client line that they are written from.
        QVERIFY(dmAPI->LoadClientInfo(id));
        frmMain->ConsumptionPA = 62000;
        const QString aged = QStringLiteral(" aged ") + age1 + QLatin1Char(')');
        const std::pair<QPushButton *, QWidget *> runs[] = {{frmMain->btnBestEstimate, frmSingleForecast},
                                                            {frmMain->btnEfficacy, frmEfficacy},
                                                            {frmMain->btnSusCons, frmSusCons}};
        for (const auto &[button, view] : runs) {
            frmMain->btnHome->click();
            button->click();
            QCOMPARE(app->TakeMessages(), QStringList());
            QVERIFY(view->isVisible());
            const QString details = view->findChild<QPlainTextEdit *>(QStringLiteral("memDetails"))->toPlainText();
            QVERIFY2(details.contains(aged), qPrintable(view->objectName() + QStringLiteral(": ") + details));
            const QString line = frmWizard->statClient->Text(1);
            QVERIFY2(line.endsWith(aged), qPrintable(line));
        }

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

QTEST_MAIN(TestSoaSections)
#include "test_soasections.moc"
