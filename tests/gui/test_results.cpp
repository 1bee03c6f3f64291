// The result widgets, and what every result view shows alike: the gauge, the
// number edits and the charts; a view without a result for the current client
// showing no figure; money on every chart's axis as the grids write it.
#include "CalcServer.h"
#include "ClientRecords.h"
#include "ForecastDisplay.h"
#include "DialogAnswers.h"
#include "FormAudit.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWizard.h"
#include "ResultsFixture.h"
#include "TestShots.h"
#include "UiChartMenu.h"
#include "UiResultWidgets.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGraphicsTextItem>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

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

class TestResults : public TResultsTest {
    Q_OBJECT

private Q_SLOTS:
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

    // A box takes the symbol of what it holds, where it is written: "$" in a
    // money box, "%" in a share box, neither in another; any other symbol
    // makes the text no number (never $5 for "5%"), the value staying.
    void aTypedNumberTakesOnlyItsBoxsSymbol_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value"); // none: refused
        QTest::newRow("money, its sign") << "$#,###,##0"
                                         << "$5,000" << QVariant(5000.0);
        QTest::newRow("money, a minus after its sign") << "$#,###,##0"
                                                       << "$-5,000" << QVariant(-5000.0);
        QTest::newRow("money, a blank after its sign") << "$ #,###,##0"
                                                       << "$ 5" << QVariant(5.0);
        QTest::newRow("money, no sign") << "$#,###,##0"
                                        << "5" << QVariant(5.0);
        QTest::newRow("money, a share") << "$#,###,##0"
                                        << "5%" << QVariant();
        QTest::newRow("money, its sign twice") << "$#,###,##0"
                                               << "$$5" << QVariant();
        QTest::newRow("money, its sign after the number") << "$#,###,##0"
                                                          << "5$" << QVariant();
        QTest::newRow("share, its sign") << "0.0%"
                                         << "12.5%" << QVariant(12.5);
        QTest::newRow("share, no sign") << "0.0%"
                                        << "12.5" << QVariant(12.5);
        QTest::newRow("share, an amount") << "0.0%"
                                          << "$50" << QVariant();
        QTest::newRow("years, the word") << "0.0 yrs"
                                         << "3.5 yrs" << QVariant(3.5);
        QTest::newRow("years, a share") << "0.0 yrs"
                                        << "3%" << QVariant();
        QTest::newRow("a plain number, an amount") << "#,###,##0"
                                                   << "$5" << QVariant();
    }
    void aTypedNumberTakesOnlyItsBoxsSymbol()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        TNumberEdit e;
        e.setDisplayFormat(format);
        e.setValue(7);
        e.show();
        e.setFocus();
        e.selectAll();
        QTest::keyClicks(&e, typed);
        QCOMPARE(e.text(), typed);
        QCOMPARE(e.Value(), value.isValid() ? value.toDouble() : 7.0);
        QCOMPARE(e.Problem(), value.isValid() ? QString() : "Amount: \"" + typed + "\" is not a number.");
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

    // A range the adviser sets in the chart menu's properties gets ticks of
    // its own, at round steps, written as the axis wrote its amounts: the
    // ticks of the old range would stand outside it, leaving the axis bare.
    void aRangeSetInTheChartMenuGetsItsOwnTicks()
    {
        QVERIFY(frmWizard->RunWizardSingleForecast(params()));
        QChart *drawing = frmSingleForecast->chtNetWealth;
        QWidget *view = drawing->scene()->views().value(0);
        bringIntoSight(view);
        Q_EMIT view->customContextMenuRequested(QPoint(20, 20)); // as a right click on the chart asks
        TChartMenu *menu = frmAudit->popChartEdit();
        QVERIFY(menu->isVisible());
        menu->hide();
        const TModalAnswer edit(
            nullptr,
            [](QWidget *modal) {
                auto *dlg = qobject_cast<TChartEditDialog *>(modal);
                QVERIFY(dlg);
                dlg->chkYAuto->setChecked(false);
                dlg->spnYMin->setValue(100000);
                dlg->spnYMax->setValue(300000);
                dlg->accept();
            },
            QStringLiteral("The chart properties dialog"));
        menu->menEdit1->trigger();
        QVERIFY2(edit.Answered(), qPrintable(edit.Failure()));
        // $200,000 across in no more than six steps: steps of $50,000.
        const QStringList expected{"$100,000", "$150,000", "$200,000", "$250,000", "$300,000"};
        QStringList ticks;
        QTRY_VERIFY_WITH_TIMEOUT((ticks = tickTexts(drawing, Qt::AlignLeft)).size() == expected.size(), kLongestWaitMs);
        std::sort(ticks.begin(), ticks.end(), [](const QString &a, const QString &b) {
            return QString(a).remove(QLatin1Char('$')).remove(QLatin1Char(',')).toDouble()
                   < QString(b).remove(QLatin1Char('$')).remove(QLatin1Char(',')).toDouble();
        });
        QCOMPARE(ticks, expected);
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
};

QTEST_MAIN(TestResults)
#include "test_results.moc"
