// The life-expectancy calculator, the demographic-simulations window, the
// picker's hand-over to both, and the chart menu, against the stand-in.
#include "AppFixture.h"
#include "CalcServer.h"
#include "WindowRoom.h"
#include "ClientRecords.h"
#include "FormAudit.h"
#include "FormCalcLifeExp.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormWzdWhatIf.h"
#include "WhatIfCharts.h"
#include "FormSelectClient.h"
#include "UiLazy.h"
#include "LifeExpectancy.h"
#include "TestShots.h"
#include "TestSteps.h"
#include "TinyHttpServer.h"
#include "UiChartMenu.h"
#include "UiClientGrids.h"
#include "UiWidgets.h"
#include "UiResultWidgets.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QValueAxis>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// A life table whose survival (client, partner, last survivor) is above the floor up to the given years.
QByteArray lifeTable(int yearsX, int yearsY, int yearsXY, const QByteArray &extra = {})
{
    // Header rows first: the EOX row gives the client's, the partner's and the last survivor's
    // expectancy. The tests read the first as a single client's headline and the third as a
    // couple's, so 27.75 is shown as "27.8 years".
    QByteArray t = "Life expectancy\r\nEOX,21.50,24.25,27.75\r\nPercentiles,31.40,33.10,35.60\r\n";
    // Survival falls in a straight line to zero after `last`. For last = 40, year 20 gives 1 -
    // 20/41 ≈ 0.512, shown as "51%". Any year past `last` gives 0, so last = 0 leaves only year 0
    // alive.
    auto s = [](int t, int last) { return t <= last ? 1.0 - double(t) / (last + 1) : 0.0; };
    // One row per year from 1 to 100, so the table always spans a century whatever limits are
    // given.
    for (int y = 1; y <= 100; ++y) {
        const double px = s(y, yearsX), py = s(y, yearsY), pxy = s(y, yearsXY);
        t += "Yr" + QByteArray::number(y);
        // Each row holds the three survival probabilities, then the three deaths within that year,
        // taken as the fall from the previous year's survival, six decimals each.
        for (double v : {px, py, pxy, s(y - 1, yearsX) - px, s(y - 1, yearsY) - py, s(y - 1, yearsXY) - pxy})
            t += "," + QByteArray::number(v, 'f', 6);
        t += "\r\n";
    }
    // `extra` follows the century of rows; the simulations tests pass their histogram lines here.
    return t + extra;
}

// Series are indexed by their order in the chart; an empty list is what the tests take to mean
// "not drawn".
QList<QPointF> pointsOf(const TResultChart *c, int series) { return c->Points(series); }

// The legend entries a chart's drawing shows, in order of their names.
QStringList legendShown(TResultChart *c)
{
    QChart *chart = c->Chart();
    // Posted events are delivered first, so the legend's layout reflects the latest series changes
    // before its text items are read.
    QCoreApplication::sendPostedEvents();
    QStringList out;
    // A hidden legend counts as showing nothing, whatever text items it still holds.
    if (!chart->legend()->isVisible())
        return out;
    // Only visible text items inside the legend are kept.
    for (QGraphicsItem *item : chart->scene()->items())
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible() && chart->legend()->isAncestorOf(t))
            out << t->toPlainText();
    // Sorted, so the tests compare names whatever order the legend puts them in.
    out.sort();
    return out;
}

// The titles of the axes a chart draws, bottom first.
QStringList axesShown(TResultChart *c)
{
    QStringList out;
    // Horizontal axes are listed before vertical ones and hidden axes are skipped, so a chart
    // before its first run yields an empty list.
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical})
        for (QAbstractAxis *a : c->Chart()->axes(o))
            if (a->isVisible())
                out << a->titleText();
    return out;
}

// Returns the index into arClientSummaries of the first client whose couple flag matches, or -1
// when none does; callers check for a non-negative value before using it.
int firstClient(bool couple)
{
    for (int i = 0; i < arClientSummaries.size(); ++i)
        if (arClientSummaries.at(i).bolCouple == couple)
            return i;
    return -1;
}

// Scans grid rows 1 to rowCount inclusive through RowClientID; callers subtract one for
// QTableWidget::selectRow, which counts from 0. Returns -1 when the id is not listed.
int rowOf(const QString &id)
{
    QTableWidget *g = frmSelectClient->strgrdClients;
    for (int r = 1; r <= g->rowCount(); ++r)
        if (RowClientID(g, r) == id)
            return r;
    return -1;
}

// Runs `act` once the picker is up (the opener reloads the list first, its own wait).
void whenPickerShown(std::function<void()> act)
{
    // Parented to the picker so the timer goes with it. It polls every 10 ms because the press
    // that opens the picker only returns once the picker closes.
    auto *poll = new QTimer(frmSelectClient);
    QObject::connect(poll, &QTimer::timeout, frmSelectClient, [poll, act] {
        // Ticks before the picker is visible are ignored while the opener is still reloading the
        // list.
        if (!frmSelectClient->isVisible())
            return;
        // The timer is stopped and queued for deletion before `act` runs, so a nested event loop
        // started by `act` cannot fire it again; deleteLater keeps the lambda alive until `act`
        // returns.
        poll->deleteLater();
        poll->stop();
        act();
    });
    poll->start(10);
}

// Picks the client `id` in the picker that opens next.
void pickNext(const QString &id)
{
    // Must be called before the button that opens the picker is pressed; the selection and the
    // Select click then run inside the picker's own wait.
    whenPickerShown([id] {
        frmSelectClient->strgrdClients->selectRow(rowOf(id) - 1);
        frmSelectClient->btnSelectClient->click();
    });
}

// A click of the mouse on the box of a check box, as the adviser ticks it.
void tick(QCheckBox *box)
{
    // The indicator's rectangle comes from the widget's style, so the click lands on the box
    // itself and toggles it through the click path, as an adviser's click would.
    QStyleOptionButton opt;
    opt.initFrom(box);
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, r.center());
}

} // namespace

class TestLifeExp : public QObject {
    Q_OBJECT

private:
    // Owns the running application and its signed-in session for the whole test case;
    // cleanupTestCase resets it.
    std::unique_ptr<TAppFixture> app;
    TfrmCalcLifeExp *le() { return frmCalcLifeExp; }

    // The click handler is called explicitly after setChecked, so the partner inputs match the
    // tick before Calculate is pressed, whether or not the tick changed.
    void calculate(bool couple)
    {
        le()->chkCouple->setChecked(couple);
        le()->chkCoupleClick();
        le()->btnCalculate->click();
    }
    void calculateWith(const QByteArray &reply, bool couple)
    {
        // For this one calculation dmAPI->client1 gets `reply` with status 200; when the scope
        // ends, requests go back to the fixture's usual server.
        TTinyServerScope tiny(dmAPI->client1, 200, "text/plain", reply);
        calculate(couple);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Starts the app and signs in; every later test relies on this session and on the main
        // window shown below.
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndSignIn());
        WithContent(frmSelectClient); // the picker's grid is read here before it is opened
        // Fills arClientSummaries and the picker grid that firstClient and rowOf read.
        QVERIFY(LoadClientList());
        RefreshClientGrids();
        // A fixed size for the screenshots SaveShot takes.
        frmMain->resize(1400, 900);
        frmMain->show();
    }
    void cleanupTestCase() { app.reset(); }

    // A legend names only what its chart draws, and every axis drawn says what it
    // counts: before the first run nothing at all, and the window says it has no
    // result; a single client's survival names no partner and no last survivor, a
    // couple's does. First of the tests: the calculator as it first opens.
    void theChartsNameOnlyWhatTheyDraw()
    {
        // This test runs first, so the calculator is still as it first opened: no result, and
        // empty legends and axes.
        frmMain->navitmNavLifeExpectancy->click();
        QVERIFY(le()->isVisible());
        QVERIFY(NoResultShown(le()));
        for (TResultChart *c : {le()->chtE0X, le()->chtSurvival}) {
            QCOMPARE(legendShown(c), QStringList());
            QCOMPARE(axesShown(c), QStringList());
        }
        // A single client with 40 years of survival; the partner column is zero throughout.
        calculateWith(lifeTable(40, 0, 40), false);
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!NoResultShown(le()));
        // In sorted order: the client's curve and the year marker, with no partner or
        // last-survivor entry for a single client.
        QCOMPARE(legendShown(le()->chtSurvival), QStringList({"Client", "Year"}));
        QCOMPARE(axesShown(le()->chtSurvival), QStringList({"Years from now", "Probability of surviving (%)"}));
        QCOMPARE(legendShown(le()->chtE0X), QStringList({"Life Expectancy", "Longevity Risk", "probability of dying"}));
        QCOMPARE(axesShown(le()->chtE0X), QStringList({"Years from now", "Probability of dying (%)"}));
        // The couple's table: client to 40, partner to 50, last survivor to 60 years.
        calculateWith(lifeTable(40, 50, 60), true);
        QCOMPARE(legendShown(le()->chtSurvival), QStringList({"Client", "Last Survivor", "Partner", "Year"}));
        SaveShot(frmMain, QStringLiteral("lifeexp-couple"));
        // Unticked again, so the calculator is left set for a single client.
        le()->chkCouple->setChecked(false);
        le()->chkCoupleClick();

        // The simulations of a single client: no partner in the legend.
        frmMain->btn1->click();
        QVERIFY(frmAudit->isVisible());
        QVERIFY(NoResultShown(frmAudit));
        // Percentiles output for a single client; this run gets the fixture's usual server, with
        // no reply scope.
        frmAudit->cmbCalcType->setCurrentText(QStringLiteral("Percentiles"));
        frmAudit->chkCouple->setChecked(false);
        frmAudit->chkCoupleClick();
        frmAudit->btnCalculate->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!NoResultShown(frmAudit));
        QCOMPARE(legendShown(frmAudit->chtDemPercentiles), QStringList({"Client"}));
        QCOMPARE(axesShown(frmAudit->chtDemPercentiles), QStringList({"Percentiles", "Simulated Survival (years)"}));
    }

    void aDateOfBirthIsTheAgeInDaysBeforeNow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("dob");
        QTest::newRow("noon") << QDateTime(QDate(2024, 7, 1), QTime(12, 0)) << QDate(1959, 7, 2);
        // The span is 23741 whole days plus six hours: from noon that lands at six in the morning,
        // but from three in the morning it lands at nine the evening before, so this row expects a
        // date one day earlier.
        QTest::newRow("three in the morning") << QDateTime(QDate(2024, 7, 1), QTime(3, 0)) << QDate(1959, 7, 1);
    }
    void aDateOfBirthIsTheAgeInDaysBeforeNow()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, dob);
        const QDateTime at = DateOfBirthForAge(now, 65);
        QCOMPARE(at.date(), dob);
        // 65 × 365.25 = 23741.25 days, so the result lies exactly that many days, in milliseconds,
        // before `now`.
        QCOMPARE(now.toMSecsSinceEpoch() - at.toMSecsSinceEpoch(), qint64(23741.25 * 86400000.0));
    }

    // ------------------------------------------------------------ life expectancy

    void theCalculatorSendsItsInputsAndDrawsTheStandinsTable()
    {
        frmMain->navitmNavLifeExpectancy->click();
        QVERIFY(le()->isVisible());
        // Age 70, gender index 1 and health index 0, which the request must carry as "F" and
        // "VeryPoor".
        le()->spnAge1->setValue(70);
        le()->cmbGender1->setCurrentIndex(1);
        le()->cmbHealth1->setCurrentIndex(0);
        // The log is cleared so that exactly this run's request is counted.
        app->Standin().clearLog();
        calculate(false);
        QCOMPARE(app->TakeMessages(), QStringList());
        const auto sent = app->Standin().requests(QStringLiteral("demography/lifeexpectancy"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].status, 200);
        QCOMPARE(sent[0].value("c_gender"), QStringLiteral("F"));
        QCOMPARE(sent[0].value("c_health"), QStringLiteral("VeryPoor"));
        QCOMPARE(sent[0].value("c_couple"), QStringLiteral("0"));
        // The date of birth sent must match what DateOfBirthForAge derives from the current time
        // and the age of 70.
        QCOMPARE(sent[0].value("c_dob"), DateToISOText(DateOfBirthForAge(QDateTime::currentDateTime(), 70).date()));
        // The figure comes from the fixture server's own table, so only a plausible range is
        // checked.
        QVERIFY(le()->e0x > 5 && le()->e0x < 30);
        QCOMPARE(le()->lble0xy->text(), QLocale().toString(le()->e0x, 'f', 1) + QStringLiteral(" years"));
        // The age-at-death label adds the entered age of 70 to the expectancy.
        QCOMPARE(le()->lbl_e0x1_x->text(), QLocale().toString(le()->e0x + 70.0, 'f', 1));
        // The curve of death, the expectancy marker and the longevity tail.
        QVERIFY(pointsOf(le()->chtE0X, 0).size() > 20);
        // Series 1 is a single marker at the expectancy with height 1; series 2, the longevity
        // tail, starts beyond Pe0x.
        QCOMPARE(pointsOf(le()->chtE0X, 1), QList<QPointF>({QPointF(le()->e0x, 1)}));
        QVERIFY(pointsOf(le()->chtE0X, 2).first().x() > le()->Pe0x);
        QCOMPARE(pointsOf(le()->chtSurvival, 0).first(), QPointF(0, 100));
        // The slider's end is the last year with survival, as LastSurvivalYear reads it from
        // ar_tPx.
        QCOMPARE(le()->trkYears->maximum(), LastSurvivalYear(le()->ar_tPx));
        SaveShot(frmMain, QStringLiteral("lifeexp-single"));
    }

    void theSurvivalChartFollowsTheTable_data()
    {
        // `points` counts series 0 of the survival chart: year 0 at 100% plus one point per year
        // of survival. `maximum` is the slider's end and `label` the survival at `position`.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("couple");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("label");
        // Survival 1 - t/41 for 40 years: the line runs (0, 100), years 1 .. 40.
        QTest::newRow("single, 40 years") << lifeTable(40, 0, 40) << false << 20 << 41 << 40 << "51%";
        // With no year of survival the line is only its starting point, and the label at year 20
        // reads 0%.
        QTest::newRow("nobody survives") << lifeTable(0, 0, 0) << false << 20 << 1 << 20 << "0%";
        // The couple's figure is the last survivor's: 1 - 30/61.
        QTest::newRow("couple at 30") << lifeTable(40, 50, 60) << true << 30 << 61 << 60 << "51%";
    }
    void theSurvivalChartFollowsTheTable()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, couple);
        QFETCH(int, position);
        QFETCH(int, points);
        QFETCH(int, maximum);
        QFETCH(QString, label);
        calculateWith(reply, couple);
        // Moving the slider after the run sets marker series 3 and both labels.
        le()->trkYears->setValue(position);
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(pointsOf(le()->chtSurvival, 0).size(), points);
        QCOMPARE(pointsOf(le()->chtSurvival, 0).first(), QPointF(0, 100));
        // Series 2 is the last survivor's line: empty for a single client, and as long as the
        // client's line for a couple.
        QCOMPARE(pointsOf(le()->chtSurvival, 2).size(), couple ? points : 0);
        QCOMPARE(pointsOf(le()->chtSurvival, 3), QList<QPointF>({QPointF(position, 1)}));
        QCOMPARE(le()->trkYears->maximum(), maximum);
        QCOMPARE(le()->lblSurvival->text(), label);
        QCOMPARE(le()->lblYears->text(), QStringLiteral("Probability of surviving %1 years").arg(position));
        // The partner's and couple's curves exist only for a couple.
        QCOMPARE(pointsOf(le()->chtE0Y, 1).isEmpty(), !couple);
        QCOMPARE(pointsOf(le()->chtE0XY, 1).isEmpty(), !couple);
    }

    void movingTheSliderRedrawsTheSurvivalFigure()
    {
        calculateWith(lifeTable(40, 0, 40), false);
        // With survival 1 - t/41, year 10 gives 31/41 ≈ 0.756, shown rounded as 76%.
        le()->trkYears->setValue(10);
        QCOMPARE(le()->lblYears->text(), QStringLiteral("Probability of surviving 10 years"));
        QCOMPARE(le()->lblSurvival->text(), QStringLiteral("76%")); // 1 - 10/41
        QCOMPARE(pointsOf(le()->chtSurvival, 3), QList<QPointF>({QPointF(10, 1)}));
    }

    // A couple's curves first, then a single client: ticking "Couple?" shows none of the couple's.
    void aSingleClientAfterACoupleLeavesNoPartnerCurves()
    {
        calculateWith(lifeTable(40, 50, 60), true);
        QVERIFY(!pointsOf(le()->chtE0Y, 0).isEmpty());
        calculateWith(lifeTable(40, 0, 40), false);
        // The first click ticks "Couple?" after the single run; the curves of the earlier couple
        // run must not come back. The second click unticks it again.
        le()->chkCouple->click();
        QVERIFY(pointsOf(le()->chtE0Y, 0).isEmpty());
        QVERIFY(pointsOf(le()->chtE0XY, 0).isEmpty());
        le()->chkCouple->click();
    }

    void aFailedRequestSaysSoAndShowsNoFigures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // An HTML body carries no life table; the empty row instead makes the server refuse with
        // status 500.
        QTest::newRow("no life table") << QByteArray("<html>Bad gateway</html>");
        QTest::newRow("refused") << QByteArray();
    }
    void aFailedRequestSaysSoAndShowsNoFigures()
    {
        QFETCH(QByteArray, reply);
        // A successful run first, so that the clearing of the figures below can be seen.
        calculateWith(lifeTable(40, 0, 40), false);
        QVERIFY(!le()->lble0xy->text().isEmpty());
        if (reply.isEmpty()) {
            // The failure stays set only for this one calculation; setFailure with an empty status
            // clears it so later tests get normal replies.
            QVERIFY(app->Standin().setFailure(QStringLiteral("demography/lifeexpectancy"), QStringLiteral("500")));
            calculate(false);
            QVERIFY(app->Standin().setFailure(QStringLiteral("demography/lifeexpectancy"), QString()));
        } else {
            calculateWith(reply, false);
        }
        // Either failure gives exactly one message, a zero expectancy, empty labels and charts,
        // and inputs enabled again.
        QCOMPARE(app->TakeMessages().size(), 1);
        QCOMPARE(le()->e0x, 0.0f);
        QCOMPARE(le()->lble0xy->text(), QString());
        QCOMPARE(le()->lblSurvival->text(), QString());
        QVERIFY(pointsOf(le()->chtE0X, 0).isEmpty());
        QVERIFY(pointsOf(le()->chtSurvival, 0).isEmpty());
        QVERIFY(le()->btnCalculate->isEnabled());
        QVERIFY(le()->spnAge1->isEnabled());
    }

    void theCoupleTickShowsThePartnerInputsAndPages()
    {
        // Unticked first so that the click always leaves the box ticked, whatever earlier tests
        // left.
        le()->chkCouple->setChecked(false);
        le()->chkCouple->click();
        QVERIFY(le()->pnlPartner->isVisible());
        QVERIFY(le()->pnlSummary->isVisible());
        QVERIFY(le()->pgcLifeExpectancy->isTabVisible(2));
        // Tab 2 is made current so the untick below must move the pages back to the first tab.
        le()->pgcLifeExpectancy->setCurrentIndex(2);
        le()->chkCouple->click();
        QVERIFY(!le()->pnlPartner->isVisible());
        QVERIFY(!le()->cmbGender2->isVisible());
        QVERIFY(!le()->pnlSummary->isVisible());
        QVERIFY(!le()->pgcLifeExpectancy->isTabVisible(1));
        QVERIFY(!le()->pgcLifeExpectancy->isTabVisible(2));
        // With only the first tab left, the tab bar itself is hidden.
        QVERIFY(!le()->pgcLifeExpectancy->tabBar()->isVisible());
        QCOMPARE(le()->pgcLifeExpectancy->currentIndex(), 0);
    }

    // The headline's caption and figures are of one kind: ticking "Couple?" after a single
    // client's run puts no couple's caption over the client's figures, and unticking it after
    // a couple's run leaves no couple's figures under the client's. The next run shows its own.
    void theHeadlineCaptionIsAlwaysTheFiguresOwn_data()
    {
        QTest::addColumn<bool>("couple"); // the first run's
        QTest::newRow("single, then ticked") << false;
        QTest::newRow("couple, then unticked") << true;
    }
    void theHeadlineCaptionIsAlwaysTheFiguresOwn()
    {
        QFETCH(bool, couple);
        frmMain->navitmNavLifeExpectancy->click();
        // The header gives 21.5 for the client and 27.75 for the last survivor; the caption shows
        // one decimal, so 27.8.
        const QByteArray table = lifeTable(40, 50, 60); // 21.5, 24.25 and 27.75 years
        calculateWith(table, couple);
        QCOMPARE(le()->lble0xy->text(), couple ? QStringLiteral("27.8 years") : QStringLiteral("21.5 years"));
        QCOMPARE(le()->pnlSummary->isVisible(), couple);

        // A real mouse tick through tick() flips "Couple?" to the opposite of the run's kind.
        tick(le()->chkCouple);
        QCOMPARE(le()->chkCouple->isChecked(), !couple);
        QCOMPARE(le()->pnlSummary->isVisible(), !couple);
        QCOMPARE(le()->lble0xy->text(), QString());
        QCOMPARE(le()->lblLongevityRisk->text(), QString());
        QCOMPARE(le()->lbl_e0x1->text(), QString());
        QVERIFY(pointsOf(le()->chtE0X, 0).isEmpty());
        QVERIFY(pointsOf(le()->chtSurvival, 0).isEmpty());
        // Nor does the slider draw the old run's survival again.
        le()->trkYears->setValue(le()->trkYears->value() == 12 ? 13 : 12);
        QCOMPARE(le()->lblSurvival->text(), QString());
        QVERIFY(pointsOf(le()->chtSurvival, 0).isEmpty());

        {
            // calculate() is not used here, so the tick set by tick() is kept and this run is of
            // the opposite kind.
            TTinyServerScope tiny(dmAPI->client1, 200, "text/plain", table);
            le()->btnCalculate->click();
        }
        QCOMPARE(app->TakeMessages(), QStringList());
        // The captions are now swapped: a single run after a couple shows 21.5, and a couple run
        // after a single shows 27.8.
        QCOMPARE(le()->lble0xy->text(), couple ? QStringLiteral("21.5 years") : QStringLiteral("27.8 years"));
        QCOMPARE(le()->pnlSummary->isVisible(), !couple);
        QVERIFY(!le()->lblSurvival->text().isEmpty());
        QCOMPARE(pointsOf(le()->chtSurvival, 2).isEmpty(), couple);
    }

    // The tick set by the program (the picker fills it) shows or hides the partner as a click does.
    void aTickSetWithoutAClickShowsThePartnerToo_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("life expectancy") << "lifeexp";
        QTest::newRow("demographic simulations") << "audit";
    }
    void aTickSetWithoutAClickShowsThePartnerToo()
    {
        QFETCH(QString, window);
        // One test body serves both windows, chosen by the data row.
        const bool lifeExp = window == QLatin1String("lifeexp");
        if (lifeExp)
            frmMain->navitmNavLifeExpectancy->click();
        else
            frmMain->btn1->click();
        QCheckBox *box = lifeExp ? le()->chkCouple : frmAudit->chkCouple;
        // The cast gives both arms of the conditional one type.
        QWidget *partner = lifeExp ? static_cast<QWidget *>(le()->pnlPartner) : frmAudit->pnlPartner;
        QVERIFY(lifeExp ? le()->isVisible() : frmAudit->isVisible());
        // Unticked first, so the next setChecked(true) is a real change made without any click
        // handler.
        box->setChecked(false);
        box->setChecked(true);
        QVERIFY(partner->isVisible());
        if (lifeExp)
            QVERIFY(le()->pgcLifeExpectancy->tabBar()->isVisible());
        box->setChecked(false);
        QVERIFY(!partner->isVisible());
    }

    // For the statement of advice: a stored client, no message, and success said.
    void aStoredClientsFiguresComeWithoutAMessage()
    {
        // A stored client record built directly; InitialiseClient sets every other field.
        TClient C;
        InitialiseClient(C);
        C.DOB = QDate::currentDate().addYears(-60);
        C.Gender = QStringLiteral("male");
        C.Health = QStringLiteral("Better than Average");
        C.PartnerGender.clear(); // a single client has none
        C.Couple = false;
        app->Standin().clearLog();
        // Called directly rather than through the form's button; returns true on success.
        QVERIFY(le()->CalcLifeExpectancy(C));
        const auto sent = app->Standin().requests(QStringLiteral("demography/lifeexpectancy"));
        QCOMPARE(sent.size(), 1);
        // "male" is sent as "M", the health text is sent as stored, and a single client sends no
        // partner gender.
        QCOMPARE(sent[0].value("c_gender"), QStringLiteral("M"));
        QCOMPARE(sent[0].value("p_gender"), QString());
        QCOMPARE(sent[0].value("c_health"), QStringLiteral("Better than Average"));
        QCOMPARE(sent[0].value("c_dob"), DateToISOText(C.DOB));
        QVERIFY(le()->e0x > 10);

        // A refused request makes CalcLifeExpectancy return false, show no message and leave e0x
        // at zero.
        QVERIFY(app->Standin().setFailure(QStringLiteral("demography/lifeexpectancy"), QStringLiteral("500")));
        QVERIFY(!le()->CalcLifeExpectancy(C));
        QVERIFY(app->Standin().setFailure(QStringLiteral("demography/lifeexpectancy"), QString()));
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(le()->e0x, 0.0f);
        // Messages reach the adviser again afterwards.
        calculateWith("nothing", false);
        QCOMPARE(app->TakeMessages().size(), 1);
    }

    // ------------------------------------------------------------ demographic simulations

    void theSimulationsRequestCarriesTheOutputAsShown_data()
    {
        // calcType is the text chosen in cmbCalcType and is sent unchanged as CalcnType.
        QTest::addColumn<QString>("calcType");
        QTest::addColumn<bool>("couple");
        QTest::newRow("all sims, single") << "Show All Sims" << false;
        QTest::newRow("percentiles, couple") << "Percentiles" << true;
        QTest::newRow("histogram, couple") << "Histogram" << true;
    }
    void theSimulationsRequestCarriesTheOutputAsShown()
    {
        QFETCH(QString, calcType);
        QFETCH(bool, couple);
        frmMain->btn1->click();
        QVERIFY(frmAudit->isVisible());
        frmAudit->cmbCalcType->setCurrentText(calcType);
        frmAudit->chkCouple->setChecked(couple);
        // The click handler brings the partner inputs into line with the tick. A partner date of
        // birth is still sent for a single client, as checked below.
        frmAudit->chkCoupleClick();
        frmAudit->spnNRA1->setValue(67);
        app->Standin().clearLog();
        frmAudit->btnCalculate->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        const auto sent = app->Standin().requests(QStringLiteral("demography/demographicsims"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].status, 200);
        // The field names in the order they are sent; any new, missing or reordered field fails
        // here.
        QCOMPARE(sent[0].names(),
                 QStringList({"c_dob", "c_gender", "c_health", "c_tot_wealth", "c_couple", "p_dob", "p_gender",
                              "p_health", "s_calctype", "NRA1", "NRA2", "NoDeathBeforeNRA", "CalcnType", "s_output",
                              "s_username", "s_enc_token"}));
        QCOMPARE(sent[0].value("CalcnType"), calcType);
        // The retirement age is sent with one decimal.
        QCOMPARE(sent[0].value("NRA1"), QStringLiteral("67.0"));
        QCOMPARE(sent[0].value("NoDeathBeforeNRA"), QStringLiteral("1"));
        QCOMPARE(sent[0].value("s_calctype"), QStringLiteral("DemographicSimulations"));
        QVERIFY(!sent[0].value("p_dob").isEmpty());

        if (calcType == QLatin1String("Show All Sims")) {
            QVERIFY(frmAudit->pnlSimulations->isVisible());
            QVERIFY(!frmAudit->pnlHistogram->isVisible());
            // "Show All Sims" draws 2000 simulations in series 0; the grid has a heading row plus
            // one row per simulation, 2001 in all.
            QCOMPARE(frmAudit->chtDemSims->Points(0).size(), 2000);
            QVERIFY(frmAudit->chtDemSims->Points(1).isEmpty());
            QCOMPARE(frmAudit->strgrdDemSims->RowCount(), 2001);
            // Cell takes the column, then the row: row 2000 is simulation 2000, whose year of
            // death is arSims entry 1999.
            QCOMPARE(frmAudit->strgrdDemSims->Cell(0, 2000), QStringLiteral("2000"));
            QCOMPARE(frmAudit->strgrdDemSims->Cell(1, 2000), QString::number(frmAudit->DS.arSims.at(1999).Yr1Dies));
        } else if (calcType == QLatin1String("Percentiles")) {
            QVERIFY(frmAudit->pnlPercentiles->isVisible());
            // Percentiles: series 1 holds 100 points; grid column 4 at row 50 shows the partner's
            // year of death at percentile 50.
            QCOMPARE(frmAudit->chtDemPercentiles->Points(1).size(), 100);
            QCOMPARE(frmAudit->strgrdDemSimPercentiles->Cell(4, 50),
                     QString::number(frmAudit->DS.arDemogPercentiles[50].Yr2Dies));
        } else {
            QVERIFY(frmAudit->pnlHistogram->isVisible());
            QVERIFY(!frmAudit->chtDemHis_j->Points(0).isEmpty());
            SaveShot(frmMain, QStringLiteral("audit-histogram"));
        }
    }

    void theHistogramStopsWithTheLastSurvivor()
    {
        QByteArray histogram;
        // 37 years with 0.02 in the first and third columns, then zeros up to year 100.
        for (int t = 1; t <= 100; ++t)
            histogram += "HistogramYr_" + QByteArray::number(t) + (t <= 37 ? ",0.020000,0,0.020000\r\n" : ",0,0,0\r\n");
        frmAudit->cmbCalcType->setCurrentText(QStringLiteral("Histogram"));
        frmAudit->chkCouple->setChecked(false);
        // A couple's histogram first: a single client's run must clear the partner's charts.
        frmAudit->chkCouple->setChecked(true);
        // This couple run uses the fixture server's usual reply, so the partner's histogram gets
        // filled.
        frmAudit->btnCalculate->click();
        QVERIFY(!frmAudit->chtDemHis_P->Points(0).isEmpty());
        frmAudit->chkCouple->setChecked(false);
        {
            // The single run: the life table to 37 years with the histogram lines appended.
            TTinyServerScope tiny(dmAPI->client1, 200, "text/plain", lifeTable(37, 0, 37, histogram));
            frmAudit->btnCalculate->click();
        }
        QCOMPARE(app->TakeMessages(), QStringList());
        // Both client series stop at year 37, where the histogram's figures end; 0.02 is drawn as
        // 2 and shown as "2.00%" in the grid.
        QCOMPARE(frmAudit->chtDemHis_C->Points(0).size(), 37);
        QCOMPARE(frmAudit->chtDemHis_C->Points(1).size(), 37);
        QCOMPARE(frmAudit->chtDemHis_C->Points(0).last().x(), 37.0);
        QCOMPARE(float(frmAudit->chtDemHis_C->Points(0).last().y()), 2.0f);
        QVERIFY(frmAudit->chtDemHis_P->Points(0).isEmpty());
        QVERIFY(frmAudit->chtDemHis_j->Points(1).isEmpty());
        // The grid still lists all 100 years plus its heading row, and year 100 reads 0.00%.
        QCOMPARE(frmAudit->strgrdCOD_Histogram->RowCount(), 101);
        QCOMPARE(frmAudit->strgrdCOD_Histogram->Cell(0, 100), QStringLiteral("100"));
        QCOMPARE(frmAudit->strgrdCOD_Histogram->Cell(1, 100), QStringLiteral("0.00%"));
        QCOMPARE(frmAudit->strgrdDemSimsHistogram->Cell(1, 37), QStringLiteral("2.00%"));
    }

    // At the window's default size the grids read whole: each heading in its lines and
    // each figure in its cell, with no column cut at the grid's right edge.
    void theSimulationGridsReadWholeAtTheDefaultSize_data()
    {
        QTest::addColumn<QString>("calcType");
        QTest::newRow("histogram") << "Histogram";
        QTest::newRow("percentiles") << "Percentiles";
    }
    void theSimulationGridsReadWholeAtTheDefaultSize()
    {
        QFETCH(QString, calcType);
        // Holds the default window size of advanced mode while in scope; Kept() checks that the
        // size held.
        const TDefaultWindowSize size(true); // a calculator of advanced mode
        frmMain->btn1->click();
        frmAudit->cmbCalcType->setCurrentText(calcType);
        frmAudit->chkCouple->setChecked(true);
        frmAudit->chkCoupleClick();
        frmAudit->btnCalculate->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        const QList<TStringGrid *> grids =
            calcType == QLatin1String("Histogram")
                ? QList<TStringGrid *>{frmAudit->strgrdCOD_Histogram, frmAudit->strgrdDemSimsHistogram}
                : QList<TStringGrid *>{frmAudit->strgrdDemSimPercentiles};
        // The result panel appears only after the reply is handled, so this waits up to
        // kLongestWaitMs.
        QTRY_VERIFY2_WITH_TIMEOUT(grids.first()->isVisible(), "the result panel shown", kLongestWaitMs);
        QCoreApplication::sendPostedEvents(); // the layouts of the new size
        QVERIFY2(TDefaultWindowSize::Kept(), qPrintable(QStringLiteral("%1 px wide").arg(frmMain->width())));
        for (TStringGrid *g : grids) {
            QVERIFY(!g->Cell(1, 1).isEmpty());
            // CutCells describes each cell whose text does not fit; the descriptions are printed
            // on failure.
            const QStringList cut = CutCells(g);
            QVERIFY2(cut.isEmpty(), qPrintable(g->objectName() + QLatin1Char(' ') + cut.join(QStringLiteral("; "))));
        }
        SaveShot(frmMain, QStringLiteral("audit-") + calcType.toLower() + QStringLiteral("-1200"));
    }

    // A refusal, or a reply that lost its end (a broken chunked framing passes
    // for a whole body), says so and leaves the figures and panels shown.
    void aFailedSimulationKeepsWhatWasShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused") << "refused";
        QTest::newRow("chunked, the framing broken part-way") << "broken chunk";
        QTest::newRow("a plain short reply") << "short";
    }
    void aFailedSimulationKeepsWhatWasShown()
    {
        QFETCH(QString, how);
        frmAudit->cmbCalcType->setCurrentText(QStringLiteral("Percentiles"));
        frmAudit->btnCalculate->click();
        QVERIFY(frmAudit->pnlPercentiles->isVisible());
        // A copy of the percentiles result, so that after the failure it can be compared field by
        // field.
        const TDemogSims shown = frmAudit->DS;
        const float e0x = frmAudit->LE.e0x;
        QVERIFY(shown.arDemogPercentiles[100].Yr1Dies > 0);
        // The first run's messages are discarded, so only the failure's message is counted.
        app->TakeMessages();
        frmAudit->cmbCalcType->setCurrentText(QStringLiteral("Histogram"));
        if (how == QLatin1String("refused")) {
            QVERIFY(app->Standin().setFailure(QStringLiteral("demography/demographicsims"), QStringLiteral("500")));
            frmAudit->btnCalculate->click();
            QVERIFY(app->Standin().setFailure(QStringLiteral("demography/demographicsims"), QString()));
        } else {
            QByteArray histogram;
            for (int t = 1; t <= 100; ++t)
                histogram += "HistogramYr_" + QByteArray::number(t) + ",0.010000,0.010000,0.010000\r\n";
            // The kept part holds the whole life table and histogram years 1 to 40; the reply ends
            // just before year 41.
            const QByteArray whole = lifeTable(60, 60, 60, histogram);
            const QByteArray kept = whole.left(whole.indexOf("HistogramYr_41,"));
            TTinyServerScope tiny(dmAPI->client1, 200, "text/plain", kept);
            if (how == QLatin1String("broken chunk"))
                tiny.server.ReplyRaw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     + QByteArray::number(kept.size(), 16) + "\r\n" + kept + "\r\nzz\r\n"
                                     + whole.mid(kept.size()));
            frmAudit->btnCalculate->click();
        }
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        // Every way of failing is reported with the same prefix.
        QVERIFY2(messages[0].startsWith(QStringLiteral("Error processing request. Error:")), qPrintable(messages[0]));
        QVERIFY(frmAudit->pnlPercentiles->isVisible());
        QCOMPARE(frmAudit->LE.e0x, e0x);
        // The earlier percentiles stay as shown, and the histogram element checked stays zero.
        QCOMPARE(frmAudit->DS.arDemogPercentiles[100].Yr1Dies, shown.arDemogPercentiles[100].Yr1Dies);
        QCOMPARE(frmAudit->DS.arHistogram[1][1], 0.0f);
        QVERIFY(frmAudit->btnCalculate->isEnabled());
        QVERIFY(frmAudit->spnNRA2->isEnabled());
    }

    // ------------------------------------------------------------ the picker

    void aClientPickedForTheCalculatorsIsCalculated_data()
    {
        // `audit` presses the simulations window's Select button instead of the calculator's btn1.
        QTest::addColumn<bool>("audit");
        QTest::addColumn<bool>("couple");
        QTest::newRow("life expectancy, couple") << false << true;
        QTest::newRow("life expectancy, single") << false << false;
        QTest::newRow("simulations, couple") << true << true;
    }
    void aClientPickedForTheCalculatorsIsCalculated()
    {
        QFETCH(bool, audit);
        QFETCH(bool, couple);
        const int k = firstClient(couple);
        QVERIFY(k >= 0);
        const QString id = arClientSummaries.at(k).ID;
        frmMain->navitmNavLifeExpectancy->click();
        app->Standin().clearLog();
        // Queued before the press that opens the picker.
        pickNext(id);
        if (audit)
            frmAudit->btnSelectClient->click();
        else
            le()->btn1->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!frmSelectClient->isVisible());
        // CallingForm records which calculator opened the picker.
        QCOMPARE(frmSelectClient->CallingForm, audit ? QStringLiteral("DemogSims") : QStringLiteral("LifeExp"));
        // Made current through the one routine: the home menu follows.
        QCOMPARE(dmAPI->ClientID, id);
        QCOMPARE(frmMain->lblClientName->text(), arClientSummaries.at(dmAPI->ClientIndx).DisplayedName);
        // The picker reloads the client list exactly once when it opens.
        QCOMPARE(app->Standin().requests(QStringLiteral("clients/getclientlist")).size(), 1);
        const TClient &D = arClientSummaries.at(dmAPI->ClientIndx).Details;
        if (audit) {
            QCOMPARE(frmAudit->chkCouple->isChecked(), couple);
            QCOMPARE(frmAudit->spnNRA1->value(), double(D.NRA));
            QCOMPARE(frmAudit->cmbHealth1->currentIndex(), HealthCode(D.Health));
            const auto sims = app->Standin().requests(QStringLiteral("demography/demographicsims"));
            QCOMPARE(sims.size(), 1);
            QCOMPARE(sims[0].value("c_dob"), DateToISOText(D.DOB));
            // The age counts completed tenths of a year: 23741 days is 649.99 tenths, floored to
            // 649 and shown as 64.9.
            QCOMPARE(frmAudit->spnAge1->text(),
                     DisplayLocale().toString(std::floor(D.DOB.daysTo(QDate::currentDate()) / 36.525) / 10, 'f', 1));
        } else {
            QCOMPARE(le()->chkCouple->isChecked(), couple);
            QCOMPARE(le()->pnlPartner->isVisible(), couple);
            // The age as every window shows it, the completed tenths of a year
            // counted in days; the request carries the stored date of birth.
            const QDate today = QDate::currentDate();
            QCOMPARE(le()->spnAge1->text(), DisplayLocale().toString(std::floor(D.DOB.daysTo(today) / 36.525) / 10, 'f', 1));
            QCOMPARE(le()->cmbGender1->currentIndex(), GenderCode(D.Gender));
            const auto sent = app->Standin().requests(QStringLiteral("demography/lifeexpectancy"));
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].value("c_dob"), DateToISOText(D.DOB));
            if (couple) {
                QCOMPARE(le()->spnAge2->text(),
                         DisplayLocale().toString(std::floor(D.PartnerDOB.daysTo(today) / 36.525) / 10, 'f', 1));
                QCOMPARE(sent[0].value("p_dob"), DateToISOText(D.PartnerDOB));
            }
            QCOMPARE(sent[0].value("c_couple"), couple ? QStringLiteral("1") : QStringLiteral("0"));
            QVERIFY(!le()->lble0xy->text().isEmpty());
            if (couple)
                SaveShot(frmMain, QStringLiteral("lifeexp-couple"));
        }
    }

    void aPickThatDoesNotLoadStartsNoCalculation()
    {
        // After this reload only the current client's record is held in full, so picking another
        // client needs read_client.
        QVERIFY(LoadClientList()); // only the current client's record is held now
        RefreshClientGrids();
        QString id;
        // Takes the last summary whose ID is not the current client's.
        for (const TClientSummary &e : arClientSummaries)
            if (e.ID != dmAPI->CurrentClientID())
                id = e.ID;
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/read_client"), QStringLiteral("500")));
        app->Standin().clearLog();
        // The failed load leaves the picker open: cancel it.
        whenPickerShown([id] {
            // The Select and then the cancel run in the same callback, inside the picker's wait.
            frmSelectClient->strgrdClients->selectRow(rowOf(id) - 1);
            frmSelectClient->btnSelectClient->click();
            frmSelectClient->btn1->click();
        });
        le()->btn1->click();
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/read_client"), QString()));
        // One message for the failed load, no calculation started, and the current client
        // unchanged.
        QCOMPARE(app->TakeMessages().size(), 1);
        QVERIFY(app->Standin().requests(QStringLiteral("demography/lifeexpectancy")).isEmpty());
        QVERIFY(dmAPI->ClientID != id);
    }

    // Once another client is made current neither calculator holds a result:
    // each says so and shows no figure and no curve; its next run shows its
    // figures again, the notice gone.
    void anotherClientLeavesTheCalculatorsWithoutAResult()
    {
        const int single = firstClient(false), couple = firstClient(true);
        QVERIFY(single >= 0 && couple >= 0);
        // Makes the single client current directly, without the picker.
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.at(single).ID));
        frmMain->navitmNavLifeExpectancy->click();
        calculate(false);
        // DockPage shows the simulations window in the main window without pressing its opening
        // button.
        frmMain->DockPage(frmAudit);
        frmAudit->cmbCalcType->setCurrentText(QStringLiteral("Percentiles"));
        frmAudit->btnCalculate->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!NoResultShown(le()));
        QVERIFY(!NoResultShown(frmAudit));

        // Loading another client must clear both results at once, before either calculator is
        // shown again.
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.at(couple).ID));
        QVERIFY(NoResultShown(frmAudit));
        QVERIFY(!frmAudit->pnlPercentiles->isVisible());
        QVERIFY(pointsOf(frmAudit->chtDemPercentiles, 0).isEmpty());
        frmMain->navitmNavLifeExpectancy->click();
        QVERIFY(NoResultShown(le()));
        QCOMPARE(le()->lble0xy->text(), QString());
        QCOMPARE(le()->lblSurvival->text(), QString());
        QVERIFY(pointsOf(le()->chtE0X, 0).isEmpty());
        QVERIFY(pointsOf(le()->chtSurvival, 0).isEmpty());
        SaveShot(frmMain, QStringLiteral("lifeexp-no-result"));

        // A new run brings the figures back and removes the no-result notice.
        calculate(false);
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!NoResultShown(le()));
        QVERIFY(!le()->lble0xy->text().isEmpty());
    }

    // ------------------------------------------------------------ chart menu

    void theChartMenuCopiesAChartOfAnyWindow_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("survival chart") << "survival";
        QTest::newRow("efficacy wealth chart") << "efficacy";
        QTest::newRow("what-if waterfall, painted by hand") << "waterfall";
    }
    void theChartMenuCopiesAChartOfAnyWindow()
    {
        QFETCH(QString, which);
        // Each row's chart lives in a different window, which is docked first.
        QWidget *window = which == QLatin1String("survival") ? static_cast<QWidget *>(le())
                          : which == QLatin1String("efficacy") ? static_cast<QWidget *>(frmEfficacy)
                                                               : static_cast<QWidget *>(frmWzdWhatIf);
        frmMain->DockPage(window);
        QWidget *chart = which == QLatin1String("survival")   ? static_cast<QWidget *>(le()->chtSurvival)
                         : which == QLatin1String("efficacy") ? static_cast<QWidget *>(frmEfficacy->chtWxOverTime)
                                                              : static_cast<QWidget *>(frmWzdWhatIf->chtWhatIf);
        // Null for the what-if waterfall, which is not a TResultChart.
        auto *resultChart = qobject_cast<TResultChart *>(chart);
        // A mouse context-menu event at (20, 20) in the chart, with the matching global position.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), chart->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(chart, &e);
        // The menu is read through frmAudit for every window's chart, and Target names the chart
        // it was opened on.
        TChartMenu *menu = frmAudit->popChartEdit();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->Target(), chart);
        // Every one of them has properties to edit, the painted one too.
        QVERIFY(menu->menEdit1->isEnabled());
        menu->hide();

        // Cleared first so the image read back can only come from this copy.
        QGuiApplication::clipboard()->clear();
        menu->AsaBMPfile1->trigger();
        const QImage bitmap = QGuiApplication::clipboard()->image();
        QVERIFY(!bitmap.isNull());
        // The bitmap matches the chart's view for a TResultChart, or else the widget itself.
        QCOMPARE(bitmap.size(), resultChart ? resultChart->Chart()->scene()->views().first()->size() : chart->size());

        // The second copy puts SVG on the clipboard; a chart with a title must carry it in the
        // SVG.
        menu->AsaEMHfile1->trigger();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("image/svg+xml")));
        const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
        QVERIFY(svg.contains("<svg"));
        if (resultChart && !resultChart->Title().isEmpty())
            QVERIFY(svg.contains(resultChart->Title().toUtf8()));
    }

    void thePropertiesDialogEditsTheChart()
    {
        frmMain->DockPage(le());
        TResultChart *chart = le()->chtSurvival;
        // A couple's run, so the survival chart has four series to list in the dialog.
        calculateWith(lifeTable(40, 50, 60), true);
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), chart->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(chart, &e);
        TChartMenu *menu = frmAudit->popChartEdit();
        menu->hide();
        // TModalAnswer runs the lambda on the dialog once it opens modally; Answered and Failure
        // report whether it was reached.
        const TModalAnswer edit(nullptr, [](QWidget *modal) {
            auto *dlg = qobject_cast<TChartEditDialog *>(modal);
            QVERIFY(dlg);
            QCOMPARE(dlg->txtTitle->text(), QStringLiteral("Survival probabilities"));
            dlg->txtTitle->setText(QStringLiteral("Who is still here"));
            dlg->txtXTitle->setText(QStringLiteral("Years ahead"));
            // Automatic scaling of the Y axis is turned off so that the 20 to 80 range is used.
            dlg->chkYAuto->setChecked(false);
            dlg->spnYMin->setValue(20);
            dlg->spnYMax->setValue(80);
            // Row 1 of the series grid is the second series; unticking it hides that series,
            // giving {true, false, true, true} below.
            dlg->grdSeries->item(1, 0)->setCheckState(Qt::Unchecked);
            dlg->accept();
        }, QStringLiteral("The chart properties dialog"));
        menu->menEdit1->trigger();
        QVERIFY2(edit.Answered(), qPrintable(edit.Failure()));
        QChart *c = chart->Chart();
        QCOMPARE(c->title(), QStringLiteral("Who is still here"));
        QCOMPARE(chart->Title(), QStringLiteral("Who is still here"));
        QCOMPARE(c->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Years ahead"));
        QList<bool> shown;
        for (QAbstractSeries *s : c->series())
            shown << s->isVisible();
        QCOMPARE(shown, QList<bool>({true, false, true, true}));
        auto *left = qobject_cast<QValueAxis *>(c->axes(Qt::Vertical).first());
        QVERIFY(left);
        QCOMPARE(left->min(), 20.0);
        QCOMPARE(left->max(), 80.0);
    }

    // ------------------------------------------------------------ the next adviser

    // The next adviser to sign in finds both calculators and the picker as a
    // fresh start shows them, whether or not their own client list loads:
    // nothing of the last adviser's client is left to calculate again.
    void theNextAdviserFindsTheCalculatorsFresh_data() { TAppFixture::AddClientListRows(); }
    void theNextAdviserFindsTheCalculatorsFresh()
    {
        // From AddClientListRows: a non-empty `clientList` leaves arClientSummaries empty after
        // the next sign-in, as checked below.
        QFETCH(QString, clientList);
        app->LogIn();
        // Signs the default adviser in again when the test ends, whether it passed or failed.
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        // Looks up, by its displayed name, the ID of one client in the list.
        QString patel;
        for (const TClientSummary &e : std::as_const(arClientSummaries))
            if (e.DisplayedName == QLatin1String("Mrs Priya Patel"))
                patel = e.ID;
        QVERIFY(!patel.isEmpty());
        // The last adviser: Mrs Patel picked, through a search, for both calculators.
        auto pickPatel = [patel] {
            whenPickerShown([patel] {
                frmSelectClient->txtSearch->clear();
                QTest::keyClicks(frmSelectClient->txtSearch, QStringLiteral("Pat"));
                frmSelectClient->strgrdClients->selectRow(rowOf(patel) - 1);
                frmSelectClient->btnSelectClient->click();
            });
        };
        // Advanced mode first, then the calculator.
        frmMain->btnAdvanced->click();
        frmMain->navitmNavLifeExpectancy->click();
        pickPatel();
        le()->btn1->click();
        frmMain->DockPage(frmAudit);
        // The output type and the no-death tick are moved away from their designed values, so the
        // next sign-in must restore them.
        WithContent(frmAudit)->cmbCalcType->setCurrentIndex(0);
        frmAudit->chkNoDeath->setChecked(false);
        pickPatel();
        frmAudit->btnSelectClient->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        // Her figures as the stand-in keeps them: a woman of better health with a partner, a man of average health.
        QCOMPARE(le()->cmbGender1->currentText(), QStringLiteral("Female"));
        QCOMPARE(le()->cmbHealth1->currentText(), QStringLiteral("Better"));
        QVERIFY(le()->chkCouple->isChecked());
        QCOMPARE(le()->cmbGender2->currentText(), QStringLiteral("Male"));
        QVERIFY(!le()->lble0xy->text().isEmpty());
        QVERIFY(frmAudit->chkCouple->isChecked());
        // The previous adviser's search text is still in the picker at this point.
        QCOMPARE(frmSelectClient->txtSearch->text(), QStringLiteral("Pat"));
        QVERIFY(!NoResultShown(le()));
        QVERIFY(!NoResultShown(frmAudit));

        STEP(app->LogInWhileClientListFails(QStringLiteral("other@tallyra.example"), clientList));
        QCOMPARE(arClientSummaries.isEmpty(), !clientList.isEmpty());
        // Discards the messages of the sign-in and its list load.
        app->TakeMessages();

        frmMain->btnAdvanced->click();
        frmMain->navitmNavLifeExpectancy->click();
        QVERIFY(le()->isVisible());
        // The designer's inputs: a man of 65 and average health, alone; the partner as designed, hidden.
        QCOMPARE(le()->spnAge1->value(), 65.0);
        QCOMPARE(le()->cmbGender1->currentText(), QStringLiteral("Male"));
        QCOMPARE(le()->cmbHealth1->currentText(), QStringLiteral("Average"));
        QVERIFY(!le()->chkCouple->isChecked());
        QCOMPARE(le()->spnAge2->value(), 65.0);
        QCOMPARE(le()->cmbGender2->currentText(), QStringLiteral("Female"));
        QCOMPARE(le()->cmbHealth2->currentText(), QStringLiteral("Average"));
        QVERIFY(!le()->pnlPartner->isVisible());
        // The slider is back at 20 of 50, with its label to match.
        QCOMPARE(le()->trkYears->value(), 20);
        QCOMPARE(le()->trkYears->maximum(), 50);
        QCOMPARE(le()->lblYears->text(), QStringLiteral("Probability of surviving 20 years"));
        for (QLabel *l : {le()->lble0xy, le()->lblLongevityRisk, le()->lbl_e0x1, le()->lbl_e0x2, le()->lblSurvival})
            QCOMPARE(l->text(), QString());
        QVERIFY(pointsOf(le()->chtSurvival, 0).isEmpty());
        QVERIFY(NoResultShown(le())); // no result, and it says so

        frmMain->DockPage(frmAudit);
        QCOMPARE(frmAudit->spnAge1->value(), 65.0);
        QCOMPARE(frmAudit->cmbGender1->currentText(), QStringLiteral("Male"));
        QCOMPARE(frmAudit->cmbHealth1->currentText(), QStringLiteral("Average"));
        QCOMPARE(frmAudit->spnNRA1->value(), 65.0);
        QVERIFY(!frmAudit->chkCouple->isChecked());
        QVERIFY(!frmAudit->pnlPartner->isVisible());
        QCOMPARE(frmAudit->spnAge2->value(), 65.0);
        QCOMPARE(frmAudit->cmbGender2->currentText(), QStringLiteral("Female"));
        QCOMPARE(frmAudit->spnNRA2->value(), 65.0);
        QVERIFY(frmAudit->chkNoDeath->isChecked());
        QCOMPARE(frmAudit->cmbCalcType->currentText(), QStringLiteral("Histogram"));
        for (QWidget *p : {frmAudit->pnlHistogram, frmAudit->pnlPercentiles, frmAudit->pnlSimulations})
            QVERIFY(!p->isVisible());
        QVERIFY(NoResultShown(frmAudit));

        // The picker's search text, caller and selection are all reset.
        QCOMPARE(frmSelectClient->txtSearch->text(), QString());
        QCOMPARE(frmSelectClient->CallingForm, QString());
        QVERIFY(frmSelectClient->strgrdClients->selectionModel()->selectedRows().isEmpty());

        // One press asks for the man of 65 the page shows, for this adviser.
        app->Standin().clearLog();
        // One press must send a request with the new adviser's username and the shown man of 65,
        // single, of average health.
        le()->btnCalculate->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        const auto sent = app->Standin().requests(QStringLiteral("demography/lifeexpectancy"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].value("s_username"), QStringLiteral("other@tallyra.example"));
        QCOMPARE(sent[0].value("c_dob"), DateToISOText(DateOfBirthForAge(QDateTime::currentDateTime(), 65).date()));
        QCOMPARE(sent[0].value("c_gender"), QStringLiteral("M"));
        QCOMPARE(sent[0].value("c_health"), QStringLiteral("Average"));
        QCOMPARE(sent[0].value("c_couple"), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestLifeExp)
#include "test_lifeexp.moc"
