// The result widgets and the result views: the gauge, the number edits and the
// charts; the efficacy and sustainable-consumption views drawn from the
// stand-in's replies; the consumption dialog and the main window's link to it.
#include "AppFixture.h"
#include "CalcServer.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormSetConsumption.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWizard.h"
#include "ForecastDisplay.h"
#include "ReplyFigures.h"
#include "SusConsLookup.h"
#include "TestShots.h"
#include "TestSteps.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WindowRoom.h"
#include "ClientRecords.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QScopeGuard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

int pixelsOf(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

// What a result view shows as figures: number edits, gauges and progress bars
// with a value, labels with a number in them (the "'000s" of a caption is none),
// and in its charts the legend entries and axes drawn.
QStringList figuresShown(QWidget *view)
{
    QStringList out;
    for (TResultChart *c : view->findChildren<TResultChart *>())
        c->Chart(); // drawn now when it never was shown
    for (TNumberEdit *e : view->findChildren<TNumberEdit *>())
        if (!e->text().trimmed().isEmpty())
            out << e->objectName() + QStringLiteral(" \"") + e->text() + QLatin1Char('"');
    for (TSuccessGauge *g : view->findChildren<TSuccessGauge *>())
        if (!g->IsClear())
            out << g->objectName() + QStringLiteral(" at ") + QString::number(g->Position());
    for (QProgressBar *b : view->findChildren<QProgressBar *>())
        if (!b->text().isEmpty())
            out << b->objectName() + QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    static const QRegularExpression number(QStringLiteral("(?<!')\\d"));
    for (QLabel *l : view->findChildren<QLabel *>())
        if (!l->isHidden() && number.match(l->text()).hasMatch())
            out << l->objectName() + QStringLiteral(" \"") + l->text() + QLatin1Char('"');
    for (QChartView *v : view->findChildren<QChartView *>()) {
        QChart *chart = v->chart();
        const QString name = v->objectName().isEmpty() ? v->parentWidget()->objectName() : v->objectName();
        if (chart->legend()->isVisible())
            for (QLegendMarker *m : chart->legend()->markers())
                if (m->isVisible())
                    out << name + QStringLiteral(" legend \"") + m->label() + QLatin1Char('"');
        for (QAbstractAxis *a : chart->axes())
            if (a->isVisible())
                out << name + QStringLiteral(" axis \"") + a->titleText() + QLatin1Char('"');
    }
    return out;
}

// Brings `w` into sight on every tab widget it sits on.
void bringIntoSight(QWidget *w)
{
    for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget()->parentWidget()); tabs && tabs->indexOf(p) >= 0)
            tabs->setCurrentIndex(tabs->indexOf(p));
}

// The tick labels a chart draws along one of its axes, as its picture shows
// them once laid out for their texts (until then, cut short with "...").
QStringList tickTexts(QChart *chart, Qt::Alignment side)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList titles;
    for (QAbstractAxis *a : chart->axes())
        titles << a->titleText();
    const QRectF plot = chart->mapRectToScene(chart->plotArea());
    QStringList out;
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *t = dynamic_cast<QGraphicsTextItem *>(item);
        if (!t || !t->isVisible() || !chart->isAncestorOf(t) || chart->legend()->isAncestorOf(t))
            continue;
        const QString text = t->toPlainText().remove(QChar(0x200B)).trimmed(); // the blank labels' spacer
        const QRectF r = t->sceneBoundingRect();
        const bool left = r.right() <= plot.left() + 1, below = r.top() >= plot.bottom() - 1;
        const bool there = side == Qt::AlignLeft ? left : below && !left;
        if (there && !text.isEmpty() && !titles.contains(text))
            out << text;
    }
    return out;
}

QVector<float> ys(const TResultChart *c, int series)
{
    QVector<float> v;
    for (const QPointF &p : c->Points(series))
        v << float(p.y());
    return v;
}

} // namespace

class TestResults : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TAppFixture> app;
    QString clientA, clientB;

    TProjectionParams params()
    {
        TProjectionParams PP;
        dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, dmAPI->SimDetails, PP);
        PP.AnnualConsumption = 55000;
        return PP;
    }
    void runEfficacy()
    {
        dmAPI->RunEfficacy(params());
        frmEfficacy->UpdateForm();
        frmMain->DockPage(frmEfficacy);
    }
    void runSusCons()
    {
        QVERIFY(dmAPI->RunSusConsCalculator(params(), IO().memSusCons, frmSusCons->arSusCons));
        frmSusCons->UpdateForm();
        frmMain->DockPage(frmSusCons);
    }

private Q_SLOTS:
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndSignIn());
        QVERIFY(LoadClientList());
        QVERIFY(arClientSummaries.size() >= 2);
        clientA = arClientSummaries.at(0).ID;
        clientB = arClientSummaries.at(1).ID;
        TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
        frmMain->resize(1280, 860);
    }
    void cleanupTestCase() { app.reset(); }
    void init()
    {
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        app->TakeMessages();
    }

    // ------------------------------------------------------------ widgets

    void theGaugePaintsItsShareInItsPenColour()
    {
        TSuccessGauge g;
        g.resize(200, 200);
        g.setText(QStringLiteral("Success %"));
        g.setPenColour(Qt::red);
        g.setPosition(0);
        QCOMPARE(pixelsOf(g.grab().toImage(), Qt::red), 0);
        g.setPosition(50);
        const int half = pixelsOf(g.grab().toImage(), Qt::red);
        g.setPosition(100);
        const int full = pixelsOf(g.grab().toImage(), Qt::red);
        QVERIFY(half > 100);
        QVERIFY(full > half * 3 / 2);
        g.setPosition(140);
        QCOMPARE(g.Position(), 100.0f);
    }

    void numberEditsKeepTheirValue_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0.0%") << "0.0%" << 12.34 << "12.3%";
        QTest::newRow("0.0 yrs") << "0.0 yrs" << 3.25 << "3.3 yrs";
        QTest::newRow("#,###,##0") << "#,###,##0" << 1234567.4 << "1,234,567";
        QTest::newRow("$ #,###,##0") << "$ #,###,##0" << 36666.667 << "$ 36,667";
        QTest::newRow("$#,###,##0") << "$#,###,##0" << 0.0 << "$0";
    }
    void numberEditsKeepTheirValue()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, shown);
        TNumberEdit e;
        e.setDisplayFormat(format);
        e.setValue(value);
        QCOMPARE(e.text(), shown);
        QCOMPARE(e.Value(), value);
    }

    void aTypedAmountIsTheValue()
    {
        TNumberEdit e;
        e.setDisplayFormat(QStringLiteral("$#,###,##0"));
        e.show();
        e.setFocus();
        e.selectAll();
        QTest::keyClicks(&e, QStringLiteral("$4,000"));
        QCOMPARE(e.Value(), 4000.0);
        QTest::keyClick(&e, Qt::Key_Return);
        QCOMPARE(e.text(), QStringLiteral("$4,000"));
        // A text that is no number is not taken for one: the value stays and the text is kept.
        e.clear();
        QTest::keyClicks(&e, QStringLiteral("x"));
        QCOMPARE(e.Value(), 4000.0);
        QCOMPARE(e.text(), QStringLiteral("x"));
        QCOMPARE(e.Problem(), QStringLiteral("Amount: \"x\" is not a number."));
    }

    void aBandChartHoldsItsSeriesAndDrawsOnlyOnceShown()
    {
        TResultChart c;
        c.SetupBands(QStringLiteral("Wealth ($'000s)"));
        QStringList names;
        for (int i = 0; i < c.SeriesCount(); ++i)
            names << c.SeriesName(i);
        QCOMPARE(names, QStringList({"Axis", "Median", "Empty", "5th-25th percentile", "25th-50th percentile",
                                     "50th-75th percentile", "75th-95th percentile"}));
        QVERIFY(!c.InLegend(0));
        QVERIFY(!c.InLegend(2)); // "Empty" only lifts the bands
        c.DrawBands({BandValues({10000, 30000, 60000, 100000, 150000}), BandValues({0, 0, 0, 0, 0})});
        QCOMPARE(ys(&c, 1), QVector<float>({60, 0}));
        QCOMPARE(ys(&c, 6), QVector<float>({50, 0}));
        QCOMPARE(c.Points(3).at(1).x(), 2.0);
        QVERIFY(!c.IsBuilt());
        c.resize(400, 300);
        c.show();
        QVERIFY(c.IsBuilt());
        QCOMPARE(c.Chart()->series().size(), 7);
        const auto shownMarkers = [&] {
            int shown = 0;
            for (QLegendMarker *m : c.Chart()->legend()->markers())
                shown += m->isVisible();
            return shown;
        };
        // The axis line and the area that only lifts the bands stay out of the legend.
        QTRY_COMPARE_WITH_TIMEOUT(shownMarkers(), 5, kLongestWaitMs);
        for (QLegendMarker *m : c.Chart()->legend()->markers())
            QVERIFY2(!m->isVisible() || (m->label() != QLatin1String("Empty") && m->label() != QLatin1String("Axis")),
                     qPrintable(m->label()));
        c.ClearSeries();
        QVERIFY(c.Points(1).isEmpty());
    }

    void aChartOffersTheSharedMenuThroughItsHook()
    {
        TResultChart c;
        TResultChart *asked = nullptr;
        SetChartMenuHook([&](TResultChart *chart, const QPoint &) { asked = chart; });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(&c, &e);
        SetChartMenuHook(nullptr);
        QCOMPARE(asked, &c);
    }

    // ------------------------------------------------------------ efficacy

    void theEfficacyViewDrawsTheStandinsResult()
    {
        runEfficacy();
        // The figures as the reply gives them, read as Singles as the program reads them.
        const QString reply = IO().memEfficacy.Text();
        const auto number = [&](const char *name) { return float(ReplyNumber(reply, QLatin1String(name))); };
        const auto listed = [&](const char *name, int i) {
            return float(ReplyListNumber(reply, QLatin1String(name), i));
        };
        const int H = int(number("Horizon95Perc"));
        QVERIFY(H > 0);
        QCOMPARE(frmEfficacy->RunClientID, clientA);
        const float ruin = number("ProbRuin");
        QCOMPARE(float(frmEfficacy->txtProbRuin->Value()), ruin * 100.0f);
        QCOMPARE(float(frmEfficacy->txtPropnRxRuin->Value()), number("AvgPropnRxInRuin") * 100.0f);
        QCOMPARE(float(frmEfficacy->txtNoYrsInRuin->Value()), number("AvgYrsInRuin"));
        const float success = EfficacyGaugePosition(ruin);
        QCOMPARE(frmEfficacy->gaugeSuccess->Position(), success);
        QCOMPARE(frmEfficacy->gaugeSuccess->PenColour(), ToQColor(Success2Colour(success)));
        // The reply's market figures are fractions; the edits show percentages cut to two decimals.
        QVERIFY(number("ProbCapitalLoss") < 1);
        QCOMPARE(float(frmEfficacy->txtProbLoss->Value()), TruncPercent2(number("ProbCapitalLoss")));
        QCOMPARE(float(frmEfficacy->txtVol->Value()), TruncPercent2(number("MarketVol")));
        QCOMPARE(frmEfficacy->progBequest->value(), std::clamp(qRound(number("AvgBequestPerc") * 100), 0, 100));
        QCOMPARE(frmEfficacy->chtWxOverTime->Points(1).size(), H);
        QCOMPARE(frmEfficacy->chtSuperOverTime->Points(6).size(), H);
        // The band's middle line is the median path; the quartiles are the second to fourth figures.
        QCOMPARE(float(frmEfficacy->chtWxOverTime->Points(1).at(0).y()), listed("WealthOverTime_Median", 0) / 1000);
        QCOMPARE(frmEfficacy->chtWxNRA_Total->Points(0).size(), 10);
        QCOMPARE(float(frmEfficacy->txtWxNRA_Total_3->Value()), listed("WealthAtNRA_Total", 2) / 1000);
        QCOMPARE(float(frmEfficacy->txtWxNRA_Cash_4->Value()), listed("WealthAtNRA_Cash", 3) / 1000);
        QVERIFY(frmEfficacy->chtWxOverTime->IsBuilt());
        SaveShot(frmMain, QStringLiteral("efficacy"));
    }

    void theEfficacyGaugeAndItsEdges()
    {
        frmEfficacy->ProbRuin = 0.25f;
        frmEfficacy->AvgBequestPerc = 1.7f; // beyond the bar: shown full, not left at the last value
        frmEfficacy->LongestTimeHorizon = 0;
        frmEfficacy->UpdateForm();
        QCOMPARE(frmEfficacy->gaugeSuccess->Position(), 75.0f);
        QCOMPARE(frmEfficacy->gaugeSuccess->PenColour(), QColor(0xFF, 0xA5, 0x00)); // $00A5FF is orange
        QCOMPARE(frmEfficacy->progBequest->value(), 100);
        QVERIFY(frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(frmEfficacy->chtSuperOverTime->Points(3).isEmpty());
        frmEfficacy->AvgBequestPerc = -0.2f;
        frmEfficacy->ProbRuin = 0.75f;
        frmEfficacy->UpdateForm();
        QCOMPARE(frmEfficacy->progBequest->value(), 0);
        QCOMPARE(frmEfficacy->gaugeSuccess->PenColour(), QColor(0xFF, 0, 0));
    }

    void theWealthAtRetirementPanelFollowsTheRunsRetirementAge_data()
    {
        QTest::addColumn<int>("recordNRA");
        QTest::addColumn<int>("runNRA"); // 0: no run for this client
        QTest::addColumn<float>("age");
        QTest::addColumn<bool>("visible");
        QTest::newRow("record before retirement") << 65 << 0 << 58.4f << true;
        QTest::newRow("record: past retirement") << 60 << 0 << 61.0f << false;
        QTest::newRow("record: equal ages") << 60 << 0 << 60.0f << false;
        QTest::newRow("the run's age holds over the record's") << 60 << 67 << 61.0f << true;
        QTest::newRow("the run's age, past it") << 70 << 60 << 61.0f << false;
    }
    void theWealthAtRetirementPanelFollowsTheRunsRetirementAge()
    {
        QFETCH(int, recordNRA);
        QFETCH(int, runNRA);
        QFETCH(float, age);
        QFETCH(bool, visible);
        TClientSummary &entry = arClientSummaries[dmAPI->ClientIndx];
        const int savedNRA = entry.Details.NRA;
        const float savedAge = dmAPI->x;
        entry.Details.NRA = recordNRA;
        dmAPI->x = age;
        frmEfficacy->RunClientID = runNRA ? dmAPI->ClientID : QString();
        frmEfficacy->RunNRA = runNRA;
        frmMain->DockPage(frmEfficacy);
        const bool seen = frmEfficacy->pnlWealthAtNRA->isVisible();
        entry.Details.NRA = savedNRA;
        dmAPI->x = savedAge;
        QCOMPARE(seen, visible);
    }

    void withNoCurrentClientThePanelIsLeftAlone()
    {
        frmEfficacy->pnlWealthAtNRA->setVisible(true);
        frmMain->HideAllForms();
        dmAPI->ClearCurrentClient();
        frmMain->DockPage(frmEfficacy);
        QVERIFY(frmEfficacy->pnlWealthAtNRA->isVisible());
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // At the window's default size, beside the wider bar of advanced mode, every figure of
    // the efficacy view reads whole in its edit.
    void theEfficacyFiguresReadWholeAtTheDefaultSize()
    {
        const TDefaultWindowSize size(true);
        runEfficacy();
        QTRY_VERIFY2_WITH_TIMEOUT(frmEfficacy->txtProbRuin->isVisible(), "the efficacy view shown", kLongestWaitMs);
        QCoreApplication::sendPostedEvents(); // the layouts of the new size
        QVERIFY(!frmEfficacy->txtNoYrsInRuin->displayText().isEmpty());
        QVERIFY2(TDefaultWindowSize::Kept(), qPrintable(QStringLiteral("%1 px wide").arg(frmMain->width())));
        const QStringList cut = CutEdits(frmEfficacy);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        SaveShot(frmMain, QStringLiteral("efficacy-advanced"));
    }

    // At the window's default size the bars of the distribution of wealth at retirement
    // carry their own amounts (in thousands): a label under every bar or every other one,
    // none under a neighbour's bar, and no two of them meeting.
    void theWealthAtRetirementBarsCarryTheirOwnAmounts()
    {
        QString before; // retirement ahead: the panel is shown
        for (const TClientSummary &e : std::as_const(arClientSummaries))
            if (e.Surname == QLatin1String("Patel"))
                before = e.ID;
        QVERIFY(dmAPI->LoadClientInfo(before));
        const TDefaultWindowSize size(false);
        runEfficacy();
        TResultChart *chart = frmEfficacy->chtWxNRA_Total;
        QTRY_VERIFY2_WITH_TIMEOUT(chart->isVisible() && chart->IsBuilt(), "the histogram shown", kLongestWaitMs);
        QCoreApplication::sendPostedEvents(); // the layouts of the new size, and the redraw for it

        QStringList amounts;
        for (int k = 1; k <= 10; ++k)
            amounts << DisplayLocale().toString(std::round(double(frmEfficacy->WealthAtNRA_Total.arValues[k]) / 1000), 'f', 0);
        auto *axis = qobject_cast<QBarCategoryAxis *>(chart->Chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QStringList labels;
        for (const QString &c : axis->categories())
            labels << QString(c).remove(QChar(0x200B));
        const QString both = labels.join(QLatin1Char('|')) + QStringLiteral(" for ") + amounts.join(QLatin1Char('|'));
        QVERIFY2(labels.size() == amounts.size(), qPrintable(both));
        for (int k = 0; k < labels.size(); ++k) {
            QVERIFY2(labels[k].isEmpty() || labels[k] == amounts[k], qPrintable(both));
            QVERIFY2(!labels[k].isEmpty() || (k > 0 && !labels[k - 1].isEmpty()), qPrintable(both));
        }

        auto *view = chart->findChild<QChartView *>();
        QVERIFY(view);
        QList<QRectF> drawn;
        for (QGraphicsItem *item : view->scene()->items())
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item);
                t && t->isVisible() && amounts.contains(t->toPlainText().remove(QChar(0x200B))))
                drawn << t->sceneBoundingRect();
        QCOMPARE(int(drawn.size()), int(labels.size() - labels.count(QString())));
        for (int i = 0; i < drawn.size(); ++i)
            for (int j = i + 1; j < drawn.size(); ++j)
                QVERIFY2(!drawn[i].intersects(drawn[j]), qPrintable(both));
    }

    void anotherClientClearsTheEfficacyView()
    {
        runEfficacy();
        QVERIFY(!frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(dmAPI->LoadClientInfo(clientA)); // the same client keeps it
        QVERIFY(!frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(dmAPI->LoadClientInfo(clientB));
        QCOMPARE(frmEfficacy->LongestTimeHorizon, 0);
        QVERIFY(frmEfficacy->RunClientID.isEmpty());
        QVERIFY(frmEfficacy->chtWxOverTime->Points(1).isEmpty());
        QVERIFY(frmEfficacy->chtWxNRA_Total->Points(0).isEmpty());
        QCOMPARE(frmEfficacy->txtProbRuin->Value(), 0.0);
        QCOMPARE(frmEfficacy->gaugeSuccess->Position(), 0.0f);
    }

    // ------------------------------------------------------------ sustainable consumption

    void theSustainableConsumptionViewDrawsTheStandinsResult()
    {
        runSusCons();
        const TArray0To10OfTSusCons &ar = frmSusCons->arSusCons;
        QVERIFY(ar[10].ConsAmt > ar[0].ConsAmt);
        QVERIFY(frmSusCons->spnShortfallProb->isEnabled());
        const float s = GetSusCons(10, ar);
        QCOMPARE(float(frmSusCons->txtSusCons->Value()), s);
        const int position = PositionOfAmount(s, ar);
        QCOMPARE(frmSusCons->trkAmt->value(), position);
        const TSusConsReading r = ReadAtPosition(ar, position);
        QCOMPARE(frmSusCons->lblAmt->text(), QStringLiteral("Impact of consuming:  ") + CurrencyText(r.Amount, 0));
        QCOMPARE(float(frmSusCons->txtProbRuin->Value()), r.ProbRuin);
        QCOMPARE(float(frmSusCons->txtBequestVal->Value()), r.AvgBequestVal);
        QCOMPARE(frmSusCons->gaugeSuccess->Position(), SuccessTenths(r.ProbRuin));
        QCOMPARE(frmSusCons->chtWxOverTime->Points(1).size(), ar[r.Row].arWxTotal.size());
        const TRuinAreas areas = SplitRuinAreas(ar);
        QCOMPARE(frmSusCons->chtRuin->Points(0), areas.Frugal);
        QCOMPARE(frmSusCons->chtRuin->Points(2), areas.Aggressive);
        SaveShot(frmMain, QStringLiteral("suscons"));
    }

    // The shortfall level chosen by one adviser is not the next one's: their
    // first result is read at the designed 10%.
    void theNextAdviserReadsAtTheDesignedShortfall()
    {
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        runSusCons();
        frmSusCons->spnShortfallProb->setValue(25);

        app->LogIn(QStringLiteral("other@tallyra.example"));
        QCOMPARE(UserProfile.email, QStringLiteral("other@tallyra.example"));
        app->TakeMessages();
        QCOMPARE(frmSusCons->spnShortfallProb->value(), 10.0);
        QVERIFY(!frmSusCons->spnShortfallProb->isEnabled());
        QCOMPARE(frmSusCons->txtSusCons->Value(), 0.0);
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.at(0).ID));
        runSusCons();
        QCOMPARE(float(frmSusCons->txtSusCons->Value()), GetSusCons(10, frmSusCons->arSusCons));
    }

    void theLevelAndTheSliderRedrawWhatDependsOnThem()
    {
        runSusCons();
        const TArray0To10OfTSusCons &ar = frmSusCons->arSusCons;
        frmSusCons->spnShortfallProb->setValue(25);
        QCOMPARE(float(frmSusCons->txtSusCons->Value()), GetSusCons(25, ar));
        QCOMPARE(frmSusCons->trkAmt->value(), PositionOfAmount(GetSusCons(25, ar), ar));
        frmSusCons->trkAmt->setValue(0);
        QCOMPARE(frmSusCons->lblAmt->text(), QStringLiteral("Impact of consuming:  ") + CurrencyText(ar[0].ConsAmt, 0));
        QCOMPARE(float(frmSusCons->txtProbRuin->Value()), ar[0].ProbRuin);
        frmSusCons->trkAmt->setValue(100);
        QCOMPARE(float(frmSusCons->txtProbRuin->Value()), ar[10].ProbRuin);
        QCOMPARE(float(frmSusCons->txtNoYrsInRuin->Value()), ar[10].AvgYrsInRuin);
    }

    // The shortfall probability and the chance of success read 100 together,
    // whichever way the shortfall's tenth falls.
    void theGaugeAndTheShortfallShownAddUpToAHundred_data()
    {
        QTest::addColumn<float>("probRuin"); // percent, as the reply's rows hold it
        QTest::addColumn<QString>("shortfall");
        QTest::addColumn<float>("success");
        QTest::newRow("tenth rounded down") << 9.54f << "9.5%" << 90.5f;
        QTest::newRow("tenth rounded up") << 12.37f << "12.4%" << 87.6f;
        QTest::newRow("a whole number") << 25.0f << "25.0%" << 75.0f;
        QTest::newRow("next to nothing") << 0.04f << "0.0%" << 100.0f;
    }
    void theGaugeAndTheShortfallShownAddUpToAHundred()
    {
        QFETCH(float, probRuin);
        QFETCH(QString, shortfall);
        QFETCH(float, success);
        runSusCons();
        TArray0To10OfTSusCons ar = frmSusCons->arSusCons;
        ar[0].ProbRuin = probRuin;
        frmSusCons->arSusCons = ar;
        frmSusCons->trkAmt->setValue(0);
        frmSusCons->trkAmtPropertiesChange();
        QCOMPARE(frmSusCons->txtProbRuin->text(), shortfall);
        QCOMPARE(frmSusCons->gaugeSuccess->Position(), success);
    }

    void aResultAtTheOldPositionReplacesTheOldFigures()
    {
        runSusCons();
        const int position = frmSusCons->trkAmt->value();
        TArray0To10OfTSusCons ar = frmSusCons->arSusCons;
        // Everything but the shortfall line moves; the line keeps the slider where it is.
        for (int i = 0; i <= 10; ++i) {
            ar[i].AvgYrsInRuin += 5;
            ar[i].AvgBequestVal += 12345;
            ar[i].AvgBequestPerc = 250; // beyond the bar
            for (TSingleArray &year : ar[i].arWxTotal)
                for (float &w : year)
                    w += 1000;
        }
        frmSusCons->arSusCons = ar;
        frmSusCons->UpdateForm();
        QCOMPARE(frmSusCons->trkAmt->value(), position);
        const TSusConsReading r = ReadAtPosition(ar, position);
        QCOMPARE(float(frmSusCons->txtNoYrsInRuin->Value()), r.AvgYrsInRuin);
        QCOMPARE(float(frmSusCons->txtBequestVal->Value()), r.AvgBequestVal);
        QCOMPARE(float(frmSusCons->chtWxOverTime->Points(2).at(0).y()), r.Wealth[0][2]);
        QCOMPARE(frmSusCons->progBequest->value(), 100);
    }

    void anotherClientClearsTheSustainableConsumptionView()
    {
        runSusCons();
        frmSusCons->arSusConsBequest = frmSusCons->arSusCons;
        QVERIFY(dmAPI->LoadClientInfo(clientB));
        QCOMPARE(frmSusCons->arSusCons[10].ConsAmt, 0.0f);
        QCOMPARE(frmSusCons->arSusConsBequest[10].ConsAmt, 0.0f);
        QVERIFY(!frmSusCons->spnShortfallProb->isEnabled());
        QCOMPARE(frmSusCons->lblAmt->text(), QStringLiteral("Impact of consuming:"));
        QVERIFY(frmSusCons->chtRuin->Points(1).isEmpty());
        QVERIFY(frmSusCons->chtWxOverTime->Points(1).isEmpty());
        QCOMPARE(frmSusCons->txtSusCons->Value(), 0.0);
    }

    // ------------------------------------------------------------ no result

    // After another client is made current, a view holds no result for it: it
    // says so and shows no figure, no chart a legend or an axis; a run for
    // that client shows its figures again, the notice gone.
    void aViewWithoutAResultSaysSoAndShowsNoFigure_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("efficacy") << "efficacy";
        QTest::newRow("sustainable consumption") << "suscons";
        QTest::newRow("single forecast") << "forecast";
    }
    void aViewWithoutAResultSaysSoAndShowsNoFigure()
    {
        QFETCH(QString, view);
        QWidget *page = view == "efficacy" ? static_cast<QWidget *>(frmEfficacy)
                        : view == "suscons" ? static_cast<QWidget *>(frmSusCons)
                                            : static_cast<QWidget *>(frmSingleForecast);
        const auto run = [&] {
            if (view == "efficacy")
                runEfficacy();
            else if (view == "suscons")
                runSusCons();
            else
                QVERIFY(frmWizard->RunWizardSingleForecast(params()));
        };
        run();
        QVERIFY(!NoResultShown(page));
        QVERIFY(!figuresShown(page).isEmpty());

        QVERIFY(dmAPI->LoadClientInfo(clientB));
        frmMain->DockPage(page);
        QVERIFY(NoResultShown(page));
        auto *notice = page->findChild<QLabel *>(QStringLiteral("lblNoResult"));
        QVERIFY(notice && notice->isVisible() && notice->text().contains(QStringLiteral("No ")));
        const QStringList shown = figuresShown(page);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral("; "))));
        SaveShot(frmMain, view + QStringLiteral("-no-result"));

        run();
        QVERIFY(!NoResultShown(page));
        QVERIFY(!figuresShown(page).isEmpty());
    }

    // ------------------------------------------------------------ money on the axes

    // Money on a chart's axis reads as the grids write it: in dollars with group
    // separators and a leading minus sign ("$4,000,000", "-$200,000"), or, on
    // the charts in thousands, "1,500" under a title that says "$'000s"; the
    // ticks rise in equal steps and hold the figures drawn.
    void moneyOnEveryAxisReadsAsInTheGrids_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("thousands");
        QTest::newRow("balance sheet") << "chtNetWealth" << int(Qt::AlignLeft) << false;
        QTest::newRow("cash flows") << "chtCashflow" << int(Qt::AlignLeft) << false;
        QTest::newRow("consumption") << "chtConsumption" << int(Qt::AlignLeft) << false;
        QTest::newRow("consumption against shortfall") << "suscons/chtRuin" << int(Qt::AlignBottom) << false;
        QTest::newRow("wealth over time") << "efficacy/chtWxOverTime" << int(Qt::AlignLeft) << true;
        QTest::newRow("wealth at retirement") << "efficacy/chtWxNRA_Total" << int(Qt::AlignBottom) << true;
    }
    void moneyOnEveryAxisReadsAsInTheGrids()
    {
        QFETCH(QString, chart);
        QFETCH(int, side);
        QFETCH(bool, thousands);
        QChart *drawing = nullptr;
        QWidget *widget = nullptr;
        double highest = 0; // of the figures drawn, worked out from the reply
        bool below = false; // some figure below zero
        if (chart.startsWith(QLatin1String("suscons/"))) {
            runSusCons();
            auto *c = frmSusCons->findChild<TResultChart *>(chart.mid(8));
            widget = c, drawing = c->Chart();
            for (int i = 0; i <= 10; ++i)
                highest = std::max(highest, double(frmSusCons->arSusCons[i].ConsAmt));
        } else if (chart.startsWith(QLatin1String("efficacy/"))) {
            runEfficacy();
            auto *c = frmEfficacy->findChild<TResultChart *>(chart.mid(9));
            widget = c, drawing = c->Chart();
            if (c == frmEfficacy->chtWxNRA_Total)
                for (int k = 1; k <= 10; ++k)
                    highest = std::max(highest, double(frmEfficacy->WealthAtNRA_Total.arValues[k]) / 1000);
            else
                for (float w : frmEfficacy->arWealthOverTime.value(4).mid(0, frmEfficacy->LongestTimeHorizon))
                    highest = std::max(highest, double(w) / 1000); // the 95th percentile, in thousands
        } else {
            QVERIFY(frmWizard->RunWizardSingleForecast(params()));
            TfrmSingleForecast *f = frmSingleForecast;
            drawing = chart == "chtNetWealth" ? f->chtNetWealth : chart == "chtCashflow" ? f->chtCashflow : f->chtConsumption;
            widget = drawing->scene()->views().value(0);
            for (int i = 0; i < f->arNetWealth.size(); ++i) {
                const TCashflowRow c = CashflowRow(*f, i + 1, true);
                if (chart == "chtNetWealth")
                    highest = std::max(highest, double(f->arNetWealth[i]));
                else if (chart == "chtCashflow")
                    highest = std::max(highest, double(c.Receipts)), below = below || c.Outflows > 0;
                else
                    highest = std::max(highest, double(ConsumptionRow(*f, i + 1, true, f->Params.AnnualConsumption).Simulated));
            }
        }
        QVERIFY(drawing && widget);
        QVERIFY(highest > 1000);
        bringIntoSight(widget);
        QStringList ticks;
        QTRY_VERIFY_WITH_TIMEOUT((ticks = tickTexts(drawing, Qt::Alignment(side))).size() >= 3, kLongestWaitMs);
        const QRegularExpression money(thousands ? QStringLiteral("^-?\\d{1,3}(,\\d{3})*$")
                                                 : QStringLiteral("^-?\\$\\d{1,3}(,\\d{3})*$"));
        QList<double> values;
        for (const QString &t : std::as_const(ticks)) {
            QVERIFY2(money.match(t).hasMatch(), qPrintable(t + QStringLiteral(" in ") + ticks.join(QStringLiteral(" | "))));
            values << QString(t).remove(QLatin1Char('$')).remove(QLatin1Char(',')).toDouble();
        }
        std::sort(values.begin(), values.end());
        const QString all = ticks.join(QStringLiteral(" | "));
        // Each bar of the histogram carries its own amount; the other axes rise in equal steps
        // from at most zero to at least the highest figure.
        if (chart.endsWith(QLatin1String("chtWxNRA_Total"))) {
            QVERIFY2(values.last() <= std::round(highest) && values.last() >= values.first(), qPrintable(all));
            return;
        }
        for (int k = 2; k < values.size(); ++k)
            QVERIFY2(qFuzzyCompare(values[k] - values[k - 1], values[1] - values[0]), qPrintable(all));
        if (side == Qt::AlignLeft) {
            QVERIFY2(values.first() <= 0 && values.last() >= highest, qPrintable(all + QStringLiteral(" for ") + QString::number(highest)));
            QCOMPARE(values.first() < 0, below);
        } else {
            QVERIFY2(values.last() <= highest, qPrintable(all));
        }
    }

    // A window's forecast charts for a client read the same whichever client
    // was drawn on them before: their axes start again from the figures, and
    // their legends name what this client's forecast draws.
    void aForecastChartsAxesDoNotDependOnTheClientBefore()
    {
        // The left axis of each forecast chart after a run for `client`.
        const auto ticksOf = [this](const QString &client, QStringList &all) {
            all.clear();
            QVERIFY(dmAPI->LoadClientInfo(client));
            QVERIFY(frmWizard->RunWizardSingleForecast(params()));
            for (QChart *c : {frmSingleForecast->chtNetWealth, frmSingleForecast->chtCashflow, frmSingleForecast->chtConsumption}) {
                bringIntoSight(c->scene()->views().value(0));
                QStringList ticks;
                QTRY_VERIFY_WITH_TIMEOUT((ticks = tickTexts(c, Qt::AlignLeft)).size() >= 2, kLongestWaitMs);
                QStringList legend;
                for (QGraphicsItem *item : c->scene()->items())
                    if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible() && c->legend()->isAncestorOf(t))
                        legend << t->toPlainText();
                legend.sort();
                all << c->objectName() + QLatin1Char(':') + ticks.join(QLatin1Char(' ')) + QStringLiteral(" / ")
                           + legend.join(QStringLiteral(", "));
            }
        };
        QString couple;
        for (const TClientSummary &e : std::as_const(arClientSummaries))
            if (e.Surname == QLatin1String("Patel"))
                couple = e.ID;
        QStringList first, other, again;
        ticksOf(couple, first);
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            if (e.ID == couple)
                continue;
            ticksOf(e.ID, other);
            ticksOf(couple, again);
            QCOMPARE(again, first);
        }
    }

    // ------------------------------------------------------------ consumption dialog

    void theYearlyAmountIsTheFrequencyTimesTheAmount_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<float>("yearly");
        QTest::newRow("per annum") << 0 << 50000.0 << 50000.0f;
        QTest::newRow("per month") << 1 << 4000.0 << 48000.0f;
        QTest::newRow("per fortnight") << 2 << 2000.0 << 52000.0f;
        QTest::newRow("per week") << 3 << 1000.0 << 52000.0f;
    }
    void theYearlyAmountIsTheFrequencyTimesTheAmount()
    {
        QFETCH(int, frequency);
        QFETCH(double, amount);
        QFETCH(float, yearly);
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(frequency);
        frmSetConsumption->txtConsumption->setValue(amount);
        frmSetConsumption->btnReturn->click();
        QVERIFY(!frmSetConsumption->isVisible());
        QCOMPARE(frmMain->ConsumptionPA, yearly);
        QCOMPARE(frmMain->lblConsumption->text(),
                 QStringLiteral("Test impact of client spending: ") + CurrencyText(yearly, 0) + QStringLiteral(" p.a."));
        QVERIFY(frmMain->btnEfficacy->isEnabled());
    }

    void theASFAStandardIsAYearlyAmount()
    {
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(3);
        frmSetConsumption->rdoSpending3->click();
        QCOMPARE(frmSetConsumption->rdoSpending3->text(), QStringLiteral("ASFA Comfortable - Couple"));
        frmSetConsumption->btnUpdateSpending->click();
        QCOMPARE(frmSetConsumption->txtConsumption->Value(), 60843.0);
        QCOMPARE(frmSetConsumption->cmbFrequency->currentText(), QStringLiteral("per annum"));
        frmSetConsumption->btnReturn->click();
        QCOMPARE(frmMain->ConsumptionPA, 60843.0f);
    }

    void saveSendsTheYearlyGoalAndShowsTheReply()
    {
        app->Standin().clearLog();
        frmSetConsumption->show();
        QVERIFY(frmSetConsumption->btnSave->isEnabled());
        frmSetConsumption->cmbFrequency->setCurrentIndex(1);
        frmSetConsumption->txtConsumption->setValue(4000);
        frmSetConsumption->btnSave->click();
        QVERIFY(!frmSetConsumption->isVisible());
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("projection/updatesusconsparams"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].value(QStringLiteral("DesiredConsumption")), QStringLiteral("48000"));
        QCOMPARE(sent[0].value(QStringLiteral("ClientID")), clientA);
        QCOMPARE(app->TakeMessages(), QStringList({QStringLiteral("Client parameters updated")}));
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 48000.0f);
        QCOMPARE(frmMain->ConsumptionPA, 48000.0f);
        // The goal is the client's: loading the client again reads it back.
        dmAPI->ClearCurrentClient();
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        QCOMPARE(frmMain->ConsumptionPA, 48000.0f);
    }

    void aSaveThatFailsAppliesNothing()
    {
        frmMain->ConsumptionPA = 30000;
        dmAPI->SCUP.DesiredConsumption = 30000;
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        frmSetConsumption->txtConsumption->setValue(99000);
        const QString saved = dmAPI->client1.BaseURL;
        dmAPI->client1.BaseURL = QStringLiteral("http://127.0.0.1:1/");
        frmSetConsumption->btnSave->click();
        dmAPI->client1.BaseURL = saved;
        QVERIFY(frmSetConsumption->isVisible());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 30000.0f);
        QCOMPARE(frmMain->ConsumptionPA, 30000.0f);
        QCOMPARE(app->TakeMessages().size(), 1);
        frmSetConsumption->hide();
    }

    void aSaveTheServerRefusesAppliesNothingAndSaysSo()
    {
        frmMain->ConsumptionPA = 30000;
        dmAPI->SCUP.DesiredConsumption = 30000;
        const float saved = dmAPI->SavedSCUP.DesiredConsumption;
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        frmSetConsumption->txtConsumption->setValue(99000);
        app->TakeMessages();
        app->Standin().setFailure(QStringLiteral("projection/updatesusconsparams"), QStringLiteral("500"));
        frmSetConsumption->btnSave->click();
        app->Standin().setFailure(QStringLiteral("projection/updatesusconsparams"), QString());
        QVERIFY(frmSetConsumption->isVisible());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 30000.0f);
        QCOMPARE(dmAPI->SavedSCUP.DesiredConsumption, saved);
        QCOMPARE(frmMain->ConsumptionPA, 30000.0f);
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QStringLiteral("The consumption goal was not saved.")));
        frmSetConsumption->hide();
    }

    void withoutAClientSaveIsOffAndReturnStillApplies()
    {
        dmAPI->ClearCurrentClient();
        frmSetConsumption->show();
        QVERIFY(!frmSetConsumption->btnSave->isEnabled());
        frmSetConsumption->cmbFrequency->setCurrentIndex(3);
        frmSetConsumption->txtConsumption->setValue(1000);
        frmSetConsumption->btnReturn->click();
        QCOMPARE(frmMain->ConsumptionPA, 52000.0f);
        QVERIFY(!frmMain->btnEfficacy->isEnabled());
    }

    void theConsumptionLinkOpensTheDialogPrefilledPerYear()
    {
        frmMain->ConsumptionPA = 85000;
        frmSetConsumption->cmbFrequency->setCurrentIndex(3); // left from before
        frmSetConsumption->rdoSpending2->setChecked(true);
        QString amount, frequency;
        int asfa = -2;
        QPoint offset;
        bool modal = false;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            amount = frmSetConsumption->txtConsumption->text();
            frequency = frmSetConsumption->cmbFrequency->currentText();
            asfa = frmSetConsumption->SpendingIndex();
            offset = frmSetConsumption->pos() - frmMain->frameGeometry().topLeft();
            modal = frmSetConsumption->isModal();
            frmSetConsumption->btnReturn->click();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        QCOMPARE(amount, QStringLiteral("$85,000"));
        QCOMPARE(frequency, QStringLiteral("per annum"));
        QCOMPARE(asfa, 0);
        QCOMPARE(offset, QPoint(200, 100));
        QVERIFY(modal);
        QCOMPARE(frmMain->ConsumptionPA, 85000.0f);
    }

    // A client without a saved goal is shown the default amount marked as the
    // calculation wizard marks it. An amount of the adviser's own, the same
    // figure per month, the default for a client with a goal, or no client at
    // all is no default shown for want of a goal.
    void theDefaultAmountSaysItIsOne_data()
    {
        QTest::addColumn<QString>("client"); // "without" a saved goal, "with" one, or "none" current
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("typed"); // over the amount once the dialog is up; "" types nothing
        QTest::addColumn<bool>("marked");
        QTest::newRow("no goal: the default") << "without" << 0 << QString() << true;
        QTest::newRow("no goal: an amount typed over it") << "without" << 0 << QStringLiteral("45000") << false;
        QTest::newRow("no goal: the default typed back") << "without" << 0 << QStringLiteral("50000") << true;
        QTest::newRow("no goal: a text that is no amount") << "without" << 0 << QStringLiteral("50000x") << false;
        QTest::newRow("no goal: the figure per month") << "without" << 1 << QString() << false;
        QTest::newRow("a saved goal, the default typed") << "with" << 0 << QStringLiteral("50000") << false;
        QTest::newRow("no client") << "none" << 0 << QString() << false;
    }
    void theDefaultAmountSaysItIsOne()
    {
        QFETCH(QString, client);
        QFETCH(int, frequency);
        QFETCH(QString, typed);
        QFETCH(bool, marked);
        QString without, with;
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            TSusConsClientUpdateParams saved;
            QVERIFY(dmAPI->GetSusConParameters(e.ID, saved));
            (saved.DesiredConsumption > 0 ? with : without) = e.ID;
        }
        QVERIFY(!without.isEmpty() && !with.isEmpty());
        if (client == QLatin1String("none"))
            dmAPI->ClearCurrentClient();
        else
            QVERIFY(dmAPI->LoadClientInfo(client == QLatin1String("with") ? with : without));
        // As a fresh dialog shows it; a goal above 15,000 would be put in its place.
        WithContent(frmSetConsumption)->txtConsumption->setValue(50000);
        frmSetConsumption->cmbFrequency->setCurrentIndex(frequency);
        frmMain->ConsumptionPA = 0;

        bool shown = false;
        QString note;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            TNumberEdit *amount = frmSetConsumption->txtConsumption;
            if (!typed.isEmpty()) {
                amount->setFocus();
                amount->selectAll();
                QTest::keyClicks(amount, typed);
            }
            shown = frmSetConsumption->lblConsumeDefault->isVisible();
            note = frmSetConsumption->lblConsumeDefault->text();
            frmSetConsumption->reject();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        QCOMPARE(shown, marked);
        if (marked)
            QCOMPARE(note, QStringLiteral("No consumption goal is saved for this client: the default of $50,000 a year is shown."));
        app->TakeMessages();
    }

    // Once saved, the amount is the client's goal, no longer a default.
    void aSavedDefaultIsTheGoal()
    {
        QString without;
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            TSusConsClientUpdateParams saved;
            QVERIFY(dmAPI->GetSusConParameters(e.ID, saved));
            if (!(saved.DesiredConsumption > 0))
                without = e.ID;
        }
        QVERIFY(dmAPI->LoadClientInfo(without));
        const TSusConsClientUpdateParams kept = dmAPI->SCUP;
        const auto restore = qScopeGuard([&] { QVERIFY(dmAPI->SaveSusConParameters(without, kept).Saved); });
        WithContent(frmSetConsumption)->txtConsumption->setValue(50000);
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        frmSetConsumption->show();
        QVERIFY(frmSetConsumption->lblConsumeDefault->isVisible());
        frmSetConsumption->btnSave->click();
        QVERIFY(!frmSetConsumption->isVisible());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, 50000.0f);
        frmSetConsumption->show();
        QVERIFY(!frmSetConsumption->lblConsumeDefault->isVisible());
        frmSetConsumption->hide();
        app->TakeMessages();
    }

    // The dialog keeps its amount between showings, but not from one adviser
    // to the next: after another sign-in it opens as a fresh start shows it.
    void theNextAdviserFindsTheDialogFresh_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsTheDialogFresh()
    {
        QFETCH(QString, clientList);
        app->LogIn();
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        QVERIFY(dmAPI->LoadClientInfo(clientA));
        frmSetConsumption->show();
        frmSetConsumption->cmbFrequency->setCurrentIndex(3);
        frmSetConsumption->txtConsumption->setValue(1234);
        frmSetConsumption->rdoSpending3->click();
        frmSetConsumption->btnReturn->click();
        QCOMPARE(frmMain->ConsumptionPA, 1234.0f * 52);

        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        app->TakeMessages();

        QString amount, frequency;
        int asfa = -2;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            amount = frmSetConsumption->txtConsumption->text();
            frequency = frmSetConsumption->cmbFrequency->currentText();
            asfa = frmSetConsumption->SpendingIndex();
            frmSetConsumption->reject();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        QCOMPARE(amount, QStringLiteral("$50,000"));
        QCOMPARE(frequency, QStringLiteral("per annum"));
        QCOMPARE(asfa, 1); // "ASFA Comfortable - Single", as designed
        QCOMPARE(frmMain->ConsumptionPA, 0.0f);
    }

    void aSmallGoalIsNotPrefilled()
    {
        frmMain->ConsumptionPA = 15000;
        frmSetConsumption->txtConsumption->setValue(42000);
        QString amount;
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            amount = frmSetConsumption->txtConsumption->text();
            frmSetConsumption->reject();
        }, QStringLiteral("The consumption dialog"));
        QTest::mouseClick(frmMain->lblConsumption, Qt::LeftButton);
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        QCOMPARE(amount, QStringLiteral("$42,000"));
        QCOMPARE(frmMain->ConsumptionPA, 15000.0f); // closed without Return: nothing applied
    }
};

QTEST_MAIN(TestResults)
#include "test_results.moc"
