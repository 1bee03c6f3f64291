// The single-forecast view's arithmetic: deflation, rounding, the consumption
// rows, the summary figures, the axis labels and the time line's events;
// the value scale of the charts' axes and the texts of its ticks.
#include "ChartScale.h"
#include "ForecastDisplay.h"

#include <QLocale>
#include <QTest>

namespace {

// A forecast of `years` years with the same amounts every year.
TSingleForecastRun flatRun(int years, float cpi)
{
    // Every listed array and the CPI index get `years` entries, so any row from 1 to years reads a
    // defined value; each test then overwrites the few entries it checks.
    TSingleForecastRun r;
    r.Params.ClientID = QStringLiteral("C1");
    // The same index for every year. With real amounts each figure is divided by it, unless it is
    // zero or below, as the deflation rows show.
    r.arCPI_Indx.fill(cpi, years);
    for (TSingleArray *a : {&r.arHome, &r.arMortgage, &r.arInvProp, &r.arInvPropDebt, &r.arNonSuper, &r.arMargin,
                            &r.arSuper1, &r.arSuper2, &r.arCash, &r.arCC, &r.arNonFin, &r.arEmpInc, &r.arAgePens,
                            &r.arInterest, &r.arRent, &r.arIntPaid, &r.arTax, &r.arSuperConts, &r.arExtraSavings,
                            &r.arConsAmt, &r.arConsDesire, &r.arAnnuityIncome})
        a->fill(0, years);
    // The status arrays are only sized, and keep default entries.
    r.arStatus1.resize(years);
    r.arStatus2.resize(years);
    return r;
}

} // namespace

class TestForecastDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deflation_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<float>("cpi");
        QTest::addColumn<float>("shown"); // of a nominal 1000
        // 1000 / 1.25 = 800.
        QTest::newRow("real, index 1.25") << true << 1.25f << 800.0f;
        // An index of 0 or below is expected to leave amounts as they are rather than divide by
        // it.
        QTest::newRow("real, index 0") << true << 0.0f << 1000.0f;
        QTest::newRow("real, index below 0") << true << -2.0f << 1000.0f;
        QTest::newRow("nominal, index 1.25") << false << 1.25f << 1000.0f;
    }
    void deflation()
    {
        QFETCH(bool, real);
        QFETCH(float, cpi);
        QFETCH(float, shown);
        // All three years have the same index, so whichever year's index a row reads, the deflator
        // here is the same; balancesTakeTheIndexOfTheYearBefore checks which year.
        TSingleForecastRun r = flatRun(3, cpi);
        // Entry 1 is year 2 in both rows: a year's balances and flows sit at year − 1.
        r.arHome[1] = 1000;
        r.arMortgage[1] = 200;
        r.arEmpInc[1] = 1000;
        r.arTax[1] = 400;
        const TBalanceSheetRow b = BalanceSheetRow(r, 2, real);
        QCOMPARE(b.Home, shown);
        // Home 1000 less mortgage 200 is 800, the only wealth, so HomeNet and NetWealth are 0.8 of
        // the shown home.
        QCOMPARE(b.HomeNet, shown * 0.8f);
        QCOMPARE(b.NetWealth, shown * 0.8f);
        const TCashflowRow c = CashflowRow(r, 2, real);
        // Employment income of 1000 is the only receipt and tax of 400 the only outflow, leaving
        // 600 net.
        QCOMPARE(c.Receipts, shown);
        QCOMPARE(c.Outflows, shown * 0.4f);
        QCOMPARE(c.Net, shown * 0.6f);
    }

    // A balance at the start of a year is priced at the end of the year before
    // (today for year 1); the year's flows at its end.
    void balancesTakeTheIndexOfTheYearBefore()
    {
        TSingleForecastRun r = flatRun(3, 0);
        // Index 1.25, 2 and 4 at the ends of years 1, 2 and 3.
        r.arCPI_Indx = {1.25f, 2.0f, 4.0f};
        for (int y = 1; y <= 3; ++y) {
            r.arCash[y - 1] = 1000;
            r.arTax[y - 1] = 1000;
        }
        // Year 1's balances are priced today: 1000, undivided.
        QCOMPARE(BalanceSheetRow(r, 1, true).NetWealth, 1000.0f);
        // Year 2 uses year 1's index: 1000 / 1.25 = 800.
        QCOMPARE(BalanceSheetRow(r, 2, true).NetWealth, 800.0f);
        // Year 3 uses year 2's index: 1000 / 2 = 500, not 1000 / 4.
        QCOMPARE(BalanceSheetRow(r, 3, true).NetWealth, 500.0f);
        QCOMPARE(BalanceSheetRow(r, 3, false).NetWealth, 1000.0f);
        // Flows use their own year's index: 1000 / 1.25 = 800 in year 1 and 1000 / 4 = 250 in year
        // 3.
        QCOMPARE(CashflowRow(r, 1, true).Outflows, 800.0f);
        QCOMPARE(CashflowRow(r, 3, true).Outflows, 250.0f);
    }

    void hundreds_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("rounded");
        // 45650 is 456.5 hundreds. The tie goes to the even 456, while 457.5 in the third row goes
        // up to 458.
        QTest::newRow("half to the even hundred") << 45650.0f << 45600.0f;
        QTest::newRow("above the half") << 45651.0f << 45700.0f;
        QTest::newRow("half, odd below") << 45750.0f << 45800.0f;
        QTest::newRow("below the half") << 45649.0f << 45600.0f;
        // −150 is −1.5 hundreds; the even neighbour is −2, so −200.
        QTest::newRow("negative half") << -150.0f << -200.0f;
    }
    void hundreds()
    {
        QFETCH(float, x);
        QFETCH(float, rounded);
        QCOMPARE(RoundToHundredEven(x), rounded);
    }

    void amountText()
    {
        const QLocale en(QLocale::English, QLocale::Australia);
        // Rounded to whole dollars and grouped: 1,234,567.8 becomes 1,234,568.
        QCOMPARE(AmountText(1234567.8, en), QStringLiteral("1,234,568"));
        // A negative that rounds to zero is written "0", without a minus sign.
        QCOMPARE(AmountText(-0.3, en), QStringLiteral("0"));
        // Negatives keep a leading minus here, where FieldCurrencyText uses brackets.
        QCOMPARE(AmountText(-45600, en), QStringLiteral("-45,600"));
    }

    void statusTexts_data()
    {
        QTest::addColumn<bool>("couple");
        QTest::addColumn<QString>("s1");
        QTest::addColumn<QString>("s2");
        QTest::addColumn<QString>("text");
        // A single client's text depends on the first code alone; the second, even "A", is
        // ignored.
        QTest::newRow("single employed") << false << "A" << "R" << "Employed";
        QTest::newRow("single retired") << false << "R" << "" << "Retired";
        QTest::newRow("single dead") << false << "D" << "A" << "Dead";
        // For a couple the two codes are counted by kind, employed first, and written as "Both"
        // when they agree.
        QTest::newRow("couple R A") << true << "R" << "A" << "1 Employed, 1 Retired";
        QTest::newRow("couple A A") << true << "A" << "A" << "Both Employed";
        QTest::newRow("couple D D") << true << "D" << "D" << "Both Dead";
        // A dead member is left out rather than counted: "D" with "A" is "1 Employed".
        QTest::newRow("couple D A") << true << "D" << "A" << "1 Employed";
        QTest::newRow("couple R D") << true << "R" << "D" << "1 Retired";
        // A code other than A, R or D gives an empty text.
        QTest::newRow("unknown") << true << "X" << "A" << "";
    }
    void statusTexts()
    {
        QFETCH(bool, couple);
        QFETCH(QString, s1);
        QFETCH(QString, s2);
        QFETCH(QString, text);
        QCOMPARE(StatusCodeToText(couple, s1, s2), text);
    }

    void axisLabels_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("label");
        // Years on a multiple of 5 are numbered and other years left blank, unless an event falls
        // on them.
        QTest::newRow("fifth year") << 5 << "5";
        QTest::newRow("seventh year") << 7 << "";
        QTest::newRow("retirement") << 10 << "Client Retires";
        // Year 20 is both a fifth year and the client's death; the event's text replaces the
        // number.
        QTest::newRow("death on a fifth year") << 20 << "Client's death";
        QTest::newRow("partner's death") << 23 << "Partner's death";
    }
    void axisLabels()
    {
        QFETCH(int, year);
        QFETCH(QString, label);
        TSingleForecastData d;
        d.YrRetired = 10;
        d.Yr1Dead = 20;
        d.Yr2Dead = 23;
        QCOMPARE(ChartYearLabel(d, year), label);
    }

    // A couple retired by year 10 whose first death is in year 20.
    void consumptionAfterTheFirstDeath()
    {
        // The index is 1.25 every year, so real amounts are 0.8 of nominal.
        TSingleForecastRun r = flatRun(30, 1.25f);
        r.Entry.bolCouple = true;
        // QxBenFixed1 and QxBenFixed2 are expected as the bequests in the years of the first and
        // second deaths.
        r.Entry.Details.QxBenFixed1 = 10000;
        r.Entry.Details.QxBenFixed2 = 7000;
        r.YrRetired = 10;
        r.Yr1Dead = 20;
        r.Yr2Dead = 28;
        r.arConsDesire.fill(100000);
        r.arConsAmt.fill(90000);
        // In the retirement year itself, 10, Goal and Essential are both expected as 0.
        const TConsumptionRow retiring = ConsumptionRow(r, 10, true, 50000);
        QCOMPARE(retiring.Goal, 0.0f);
        QCOMPARE(retiring.Essential, 0.0f);
        // At year 20, the first death, Goal is 100,000 / 1.25 = 80,000 and Simulated is 90,000 /
        // 1.25 = 72,000. The essential 50,000 passed in is used as given, the bequest is 10,000,
        // and discretionary is the rest: 80,000 − 50,000 − 10,000 = 20,000.
        const TConsumptionRow death = ConsumptionRow(r, 20, true, 50000);
        QCOMPARE(death.Essential, 50000.0f);
        QCOMPARE(death.Bequest, 10000.0f);
        QCOMPARE(death.Goal, 80000.0f);
        QCOMPARE(death.Simulated, 72000.0f);
        QCOMPARE(death.Discretionary, 20000.0f);
        const TConsumptionRow after = ConsumptionRow(r, 21, true, 50000);
        // After the first death the survivor's essential amount is 0.7 of the 50,000: 35,000.
        QCOMPARE(after.Essential, 35000.0f);
        QCOMPARE(after.Bequest, 0.0f);
        // The second death, in year 28, carries QxBenFixed2 as its bequest.
        QCOMPARE(ConsumptionRow(r, 28, true, 50000).Bequest, 7000.0f);
        // In nominal dollars today's amounts are inflated and the bars still add up to the goal.
        const TConsumptionRow nominal = ConsumptionRow(r, 20, false, 50000);
        QCOMPARE(nominal.Goal, 100000.0f);
        // 50,000 × 1.25 = 62,500 and 10,000 × 1.25 = 12,500, so discretionary is 100,000 − 62,500
        // − 12,500 = 25,000.
        QCOMPARE(nominal.Essential, 62500.0f);
        QCOMPARE(nominal.Bequest, 12500.0f);
        QCOMPARE(nominal.Discretionary, 25000.0f);
        // A single client keeps the whole amount.
        r.Entry.bolCouple = false;
        QCOMPARE(ConsumptionRow(r, 21, true, 50000).Essential, 50000.0f);
    }

    void consumptionGoalInHundreds()
    {
        // The index is 1.02, but these rows are nominal, so only the rounding to hundreds acts.
        TSingleForecastRun r = flatRun(3, 1.02f);
        r.arConsDesire = {45650, 45651, 0};
        // 45650 is a tie and goes to the even 45600; 45651 goes up to 45700.
        QCOMPARE(ConsumptionRow(r, 1, false, 0).Goal, 45600.0f);
        QCOMPARE(ConsumptionRow(r, 2, false, 0).Goal, 45700.0f);
    }

    void summary_data()
    {
        QTest::addColumn<bool>("couple");
        QTest::addColumn<int>("yr1");
        QTest::addColumn<int>("yr2");
        QTest::addColumn<int>("retired");
        QTest::addColumn<int>("shortYears");
        QTest::addColumn<float>("propn");
        // The couple's span runs to the later death: 35 − 10 = 25 years, 5 of them short, so 20%.
        QTest::newRow("couple, the later death") << true << 30 << 35 << 10 << 5 << 20.0f;
        // A single client's span runs to the client's own death: 30 − 10 = 20 years, 5 short, so
        // 25%.
        QTest::newRow("single, the client's death") << false << 30 << 35 << 10 << 5 << 25.0f;
        // Retiring after death makes the span 10 − 12 = −2. The expected 100 with one short year
        // matches a span of one year.
        QTest::newRow("span below a year") << false << 10 << 0 << 12 << 1 << 100.0f;
    }
    void summary()
    {
        QFETCH(bool, couple);
        QFETCH(int, yr1);
        QFETCH(int, yr2);
        QFETCH(int, retired);
        QFETCH(int, shortYears);
        QFETCH(float, propn);
        TSingleForecastData d;
        d.Yr1Dead = yr1;
        d.Yr2Dead = yr2;
        d.YrRetired = retired;
        d.NoYrsRuin = shortYears;
        QCOMPARE(ForecastSummary(d, couple).PropnShortfall, propn);
    }

    void bequestShares()
    {
        // Retiring in year 10: the wealth is that of the start of year 11.
        TSingleForecastRun d = flatRun(12, 1);
        // Retirement in year 10 reads entry 10, the start of year 11.
        d.YrRetired = 10;
        d.arSuper1[10] = 300000;
        d.arHome[10] = 500000;
        d.arCash[10] = 200000;
        d.Bequest_Total = 250000;
        d.Bequest_Super = 30000;
        d.Bequest_Home = 500000;
        TForecastSummary s = ForecastSummary(d, false);
        // 300,000 + 500,000 + 200,000 = 1,000,000, with an index of 1 and no debts.
        QCOMPARE(s.WealthTotal, 1000000.0f);
        // Each share is the bequest over the matching wealth: 250,000 of 1,000,000 is 25%, 30,000
        // of 300,000 in super is 10%, and 500,000 of a 500,000 home is 100%.
        QCOMPARE(s.BequestTotalPerc, 25.0f);
        QCOMPARE(s.BequestSuperPerc, 10.0f);
        QCOMPARE(s.BequestHomePerc, 100.0f);
        // A default TSingleForecastData has no wealth, and the shares are expected as 0 rather
        // than the result of a division by zero.
        s = ForecastSummary(TSingleForecastData(), false);
        QCOMPARE(s.BequestTotalPerc, 0.0f);
        QCOMPARE(s.BequestSuperPerc, 0.0f);
        QCOMPARE(s.BequestHomePerc, 0.0f);
    }

    // The summary's wealth at retirement is the balance sheet's for the start
    // of the first year in retirement, each kind net of its debt and deflated
    // as the grid deflates that year: by the index at the end of the year before.
    void wealthAtRetirementIsTheBalanceSheetsRow_data()
    {
        QTest::addColumn<int>("retired");
        QTest::addColumn<int>("year");      // the row read, 0 for none
        QTest::addColumn<float>("deflator"); // of that row, by hand
        // Retiring in year 10 reads row 11, deflated by year 10's index: 1 / 1.25 = 0.8.
        QTest::newRow("retiring in year 10") << 10 << 11 << 0.8f;
        // Already retired, so row 1, priced today, with a deflator of 1.
        QTest::newRow("retired already") << 0 << 1 << 1.0f;
        // Retiring in year 20 of 20 leaves no row after it, so the year is 0 and every figure is
        // 0.
        QTest::newRow("retiring in the last year") << 20 << 0 << 0.0f;
    }
    void wealthAtRetirementIsTheBalanceSheetsRow()
    {
        QFETCH(int, retired);
        QFETCH(int, year);
        QFETCH(float, deflator);
        TSingleForecastRun d = flatRun(20, 1.25f);
        d.YrRetired = retired;
        // Every year's balances differ, so that a year off shows.
        for (int i = 0; i < 20; ++i) {
            // k = i + 1 is the year of entry i, so row `year` holds k = year.
            const float k = float(i + 1);
            d.arHome[i] = 400000 + k;
            d.arMortgage[i] = 100000;
            d.arInvProp[i] = 300000;
            d.arInvPropDebt[i] = 200000 + k;
            d.arNonSuper[i] = 50000 + k;
            d.arMargin[i] = 10000;
            // Super1 + Super2 = 300,000 + 1,100k. With k = 11 and a deflator of 0.8 the expected
            // Super is 312,100 × 0.8 = 249,680.
            d.arSuper1[i] = 200000 + 1000 * k;
            d.arSuper2[i] = 100000 + 100 * k;
            d.arCash[i] = 20000 + k;
            d.arCC[i] = 5000;
            d.arNonFin[i] = 30000 + k;
        }
        // WxNRA_* are the server's own figures: none of them may show.
        d.WxNRA_Super = d.WxNRA_House = d.WxNRA_InvProp = d.WxNRA_Shares = d.WxNRA_Cash = d.WxNRA_Other = 1;
        const TForecastSummary s = ForecastSummary(d, true);
        QCOMPARE(s.WealthYear, year);
        const float k = float(year);
        // Float figures deflated by 0.8 are compared within a cent.
        const auto near = [](float got, double want) { return qAbs(double(got) - want) <= 0.01; };
        QVERIFY2(near(s.Super, year ? (300000 + 1100 * k) * deflator : 0), qPrintable(QString::number(s.Super)));
        QVERIFY(near(s.Home, year ? (300000 + k) * deflator : 0));
        // Each kind is net of its debt: home 400,000 + k − 100,000, investment property 300,000 −
        // (200,000 + k), shares 50,000 + k − 10,000 and cash 20,000 + k − 5,000.
        QVERIFY(near(s.InvProp, year ? (100000 - k) * deflator : 0));
        QVERIFY(near(s.Shares, year ? (40000 + k) * deflator : 0));
        QVERIFY(near(s.Cash, year ? (15000 + k) * deflator : 0));
        QVERIFY(near(s.Other, year ? (30000 + k) * deflator : 0));
        // The total must equal the six parts within five cents.
        QVERIFY(qAbs(double(s.WealthTotal) - (double(s.Super) + s.Home + s.InvProp + s.Shares + s.Cash + s.Other)) <= 0.05);
        const QString moment = RetirementWealthMoment(d);
        // From row 2 on, the text names the row and the retirement year exactly. Row 1 and the
        // case of no row are checked only by a phrase.
        if (year > 1)
            QCOMPARE(moment, QStringLiteral("At the start of year %1 in the balance sheet: the end of year %2, in which "
                                            "the client retires.").arg(year).arg(retired));
        else
            QVERIFY2(moment.contains(year ? QStringLiteral("year 1") : QStringLiteral("ends before")), qPrintable(moment));
    }

    void timelineEvents()
    {
        TSingleForecastRun r;
        r.YrRetired = 7;
        r.Yr1Dead = 31;
        r.Yr2Dead = 0;          // no year: no marker
        r.YrShortfall = 100;    // not happening
        r.YrHomeEqRelease = -1; // not happening
        // Year 99 is expected to give a marker, while 100 for the shortfall gives none.
        r.YrSellHome = 99;
        r.Params.NRA2 = 63;
        r.y = 55.9f;
        QStringList texts;
        for (const TTimelineEvent &e : TimelineEvents(r))
            texts << e.Text;
        // Retirement at 7, death at 31 and the sale at 99 come out in that order.
        QCOMPARE(texts, QStringList({"Client retires", "Client dies", "Sell primary residence"}));

        r.bolCouple = true;
        r.Yr2Dead = 40;
        const QVector<TTimelineEvent> couple = TimelineEvents(r);
        // A couple adds the partner's retirement and death, making five events.
        QCOMPARE(couple.size(), 5);
        QCOMPARE(couple.at(1).Text, QStringLiteral("Partner retires"));
        QCOMPARE(couple.at(1).Year, 7); // the partner's age sent, 63, less 55.9, cut down
        QVERIFY(couple.at(1).Below);
        QCOMPARE(couple.at(3).Text, QStringLiteral("Partner dies"));
        // The home sale is drawn red, 0xFF0000, with white text and above the line.
        QCOMPARE(couple.at(4).Colour, 0xFF0000u);
        QCOMPARE(couple.at(4).TextColour, 0xFFFFFF);
        QVERIFY(!couple.at(4).Below);

        r.Yr2Dead = 90;
        // A partner's death at 90 sets the span to 90; with the deaths at 31 and 40 the span is
        // expected to be 75.
        QCOMPARE(TimelineSpan(r), 90);
        r.Yr2Dead = 40;
        QCOMPARE(TimelineSpan(r), 75);
    }

    // Steps of 1, 2 or 5 times a power of ten, the fewest that hold the
    // figures in six steps or less; the same figures, the same axis.
    void axisScale_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        // A step of 20,000 would need 147,000 / 20,000 = 7.35, so eight steps; 50,000 needs three,
        // ending at 150,000.
        QTest::newRow("spending up to 147,000") << 0.0 << 147000.0 << 0.0 << 150000.0 << 50000.0;
        // 95,000 in steps of 20,000 takes five, up to 100,000; steps of 10,000 would take ten.
        QTest::newRow("spending up to 95,000") << 0.0 << 95000.0 << 0.0 << 100000.0 << 20000.0;
        QTest::newRow("flows both ways") << -200000.0 << 300000.0 << -200000.0 << 300000.0 << 100000.0;
        // The ends snap outward to multiples of the step: 12,345 falls to 0 and 98,765 rises to
        // 100,000.
        QTest::newRow("off zero") << 12345.0 << 98765.0 << 0.0 << 100000.0 << 20000.0;
        QTest::newRow("small figures") << 0.0 << 5.2 << 0.0 << 6.0 << 1.0;
        // 0.3 in steps of 0.05 is exactly six steps; 0.02 would take fifteen.
        QTest::newRow("fractions") << 0.0 << 0.3 << 0.0 << 0.3 << 0.05;
        // A zero span is widened by one step, so the axis still has length.
        QTest::newRow("one figure") << 3.0 << 3.0 << 3.0 << 4.0 << 1.0;
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << 1.0 << 1.0;
        // Bounds given the wrong way round give the same axis as the ordered pair.
        QTest::newRow("reversed") << 300000.0 << -200000.0 << -200000.0 << 300000.0 << 100000.0;
    }
    void axisScale()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        const TAxisScale s = AxisScale(lo, hi);
        QCOMPARE(s.Min, min);
        QCOMPARE(s.Max, max);
        QCOMPARE(s.Step, step);
        const QVector<double> ticks = s.Ticks();
        QCOMPARE(ticks.first(), min);
        QCOMPARE(ticks.last(), max);
        // At most six steps, so at most seven ticks counting both ends.
        QVERIFY(ticks.size() <= 7);
    }

    // Money as the grids write it, with the currency symbol and a leading minus sign.
    void axisTickText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("amounts");
        QTest::addColumn<QString>("text");
        const int dollars = int(TAxisAmounts::Dollars), thousands = int(TAxisAmounts::Thousands),
                  plain = int(TAxisAmounts::Plain);
        QTest::newRow("dollars") << 4000000.0 << 1000000.0 << dollars << "$4,000,000";
        // In dollars the minus goes before the symbol, where FieldCurrencyText uses brackets.
        QTest::newRow("dollars below zero") << -200000.0 << 100000.0 << dollars << "-$200,000";
        QTest::newRow("no dollars") << 0.0 << 50000.0 << dollars << "$0";
        // A value a hair below zero is written as zero, without a sign.
        QTest::newRow("a hair below zero") << -1e-9 << 50000.0 << dollars << "$0";
        QTest::newRow("thousands") << 1500.0 << 500.0 << thousands << "1,500";
        QTest::newRow("thousands below zero") << -250.0 << 50.0 << thousands << "-250";
        // Plain values have no group separator.
        QTest::newRow("a count") << 12000.0 << 2000.0 << plain << "12000";
        // The decimals follow the step: 0.05 gives two places and 0.5 gives one.
        QTest::newRow("a fraction") << 0.15 << 0.05 << plain << "0.15";
        QTest::newRow("half steps") << 2.5 << 0.5 << plain << "2.5";
    }
    void axisTickText()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(int, amounts);
        QFETCH(QString, text);
        QCOMPARE(AxisTickText(value, step, TAxisAmounts(amounts), QLocale(QLocale::English, QLocale::Australia)), text);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestForecastDisplay)
#include "test_forecastdisplay.moc"
