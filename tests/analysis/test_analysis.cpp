// What the result views compute: the sustainable-consumption lookups and the
// slider reading, the success colour and truncations, the band values; and
// what the report's life-expectancy and sustainable-consumption sections draw
// and write.
#include "Errors.h"
#include "ResultMath.h"
#include "SoASections.h"
#include "SusConsLookup.h"

#include <QTest>

namespace {

// Shortfall 2, 4, 7 ... 67 over 30,000 ... 80,000; years and share in shortfall
// and bequests rise with the amount; wealth paths of three years.
TArray0To10OfTSusCons table()
{
    // Gaps between rows grow by one each step (2, 3, 4 ... 11), so every bracket has its own
    // slope. The interpolation cases below depend on that.
    const float P[11] = {2, 4, 7, 11, 16, 22, 29, 37, 46, 56, 67};
    TArray0To10OfTSusCons ar;
    for (int i = 0; i <= 10; ++i) {
        TSusConsResults &r = ar[i];
        // Row i's amount is 30,000 + 5,000 i, running from 30,000 to 80,000.
        r.ConsAmt = 30000.0f + 5000.0f * float(i);
        r.ProbRuin = P[i];
        r.AvgYrsInRuin = float(i);
        r.AvgPropnRxInRuin = 2.0f * float(i);
        r.AvgBequestPerc = 100.0f - 5.0f * float(i);
        r.AvgBequestVal = 500000.0f - 10000.0f * float(i);
        for (int n = 0; n < 3; ++n) {
            TSingleArray w, s;
            for (int j = 0; j < 5; ++j) {
                // Percentile j (0..4) of year n for row i is 100,000 (j + 1) - 1,000 i - 100 n.
                // For example, the median (j = 2) of year 0 in row 5 is 295,000. Super is half of
                // each value.
                w << 100000.0f * float(j + 1) - 1000.0f * float(i) - 100.0f * float(n);
                s << w.last() / 2;
            }
            r.arWxTotal << w;
            r.arWxSuper << s;
        }
    }
    return ar;
}

// Shortfall 5 % a row (0, 5, 10 ... 50) over `first`, `first` + 1,000 ...: the
// amount at 5 % is row 1's, at 10 % row 2's, at 25 % row 5's.
TArray0To10OfTSusCons evenRows(float first)
{
    // Starting from table() keeps the wealth paths. Only the amounts and shortfalls change.
    TArray0To10OfTSusCons ar = table();
    for (int i = 0; i <= 10; ++i) {
        ar[i].ConsAmt = first + 1000.0f * float(i);
        // Each 5 % level falls exactly on a row, so these lookups need no interpolation: 10 % is
        // row 2, at first + 2,000.
        ar[i].ProbRuin = 5.0f * float(i);
    }
    return ar;
}

// Keeps only each point's x, so the amounts an area spans can be compared without their heights.
QVector<double> xs(const QVector<QPointF> &points)
{
    QVector<double> out;
    for (const QPointF &p : points)
        out << p.x();
    return out;
}

} // namespace

// Each *_data slot feeds rows to the slot of the same name without the suffix. That slot reads the
// columns by name with QFETCH.
class TestAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cases use a line through (x1, 10) and (x2, 20), held within [10, 20]. An x of 2 is a
    // quarter of the way from 1 to 5, giving 12.5. Any x outside the span gives the value at the
    // nearer end.
    void interpolateClamped_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("x2");
        QTest::addColumn<float>("x1");
        QTest::addColumn<float>("expected");
        // y2 = 20, y1 = 10
        QTest::newRow("at x2") << 5.0f << 5.0f << 1.0f << 20.0f;
        QTest::newRow("above x2") << 9.0f << 5.0f << 1.0f << 20.0f;
        QTest::newRow("at x1") << 1.0f << 5.0f << 1.0f << 10.0f;
        QTest::newRow("below x1") << 0.0f << 5.0f << 1.0f << 10.0f;
        QTest::newRow("between") << 2.0f << 5.0f << 1.0f << 12.5f;
        // When x1, x2 and x are all equal, the expected value is the x2 end's 20.
        QTest::newRow("x1 = x2 = x") << 3.0f << 3.0f << 3.0f << 20.0f;
    }
    void interpolateClamped()
    {
        QFETCH(float, x);
        QFETCH(float, x2);
        QFETCH(float, x1);
        QFETCH(float, expected);
        // Arguments come in the order x, x2, x1, y2, y1, so the upper end precedes the lower.
        QCOMPARE(InterpolateClamped(x, x2, x1, 20, 10), expected);
    }

    void getSusCons_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("expected");
        // Level 5 lies a third of the way from row 1 (4 %) to row 2 (7 %), giving 35,000 + 5,000 /
        // 3, about 36,666.7.
        QTest::newRow("5: rows 1 and 2") << 5.0f << 35000.0f + 5000.0f / 3.0f;
        QTest::newRow("4: equals P[1]") << 4.0f << 35000.0f;
        // The line through rows 0 and 1 rises 2,500 per point and is extended below row 0, not
        // held at it: level 1 gives 30,000 - 2,500 = 27,500.
        QTest::newRow("1: below the first row") << 1.0f << 27500.0f;
        // Level 25 lies 3/7 of the way from row 5 (22 %) to row 6 (29 %), about 57,142.9.
        QTest::newRow("25") << 25.0f << 55000.0f + 3.0f / 7.0f * 5000.0f;
        // Above every row: rows 9 and 10 extend the top, not rows 0 and 1.
        QTest::newRow("67: at the last row") << 67.0f << 75000.0f + 11.0f / 11.0f * 5000.0f;
        // Level 70 is 3 points past row 10's 67, and rows 9 and 10 rise 5,000 per 11 points, so
        // the result is 80,000 + 3/11 × 5,000.
        QTest::newRow("70: above every row") << 70.0f << 75000.0f + 14.0f / 11.0f * 5000.0f;
    }
    void getSusCons()
    {
        QFETCH(float, level);
        QFETCH(float, expected);
        // The check allows 0.05 for float rounding. The failure message prints the value actually
        // returned.
        QVERIFY2(qAbs(GetSusCons(level, table()) - expected) < 0.05f, qPrintable(QString::number(GetSusCons(level, table()))));
    }

    // Every shortfall here is 50 % or more, so level 5 lies far below row 0 and the extended line
    // goes negative. The result is held at zero.
    void getSusConsIsNeverNegative()
    {
        TArray0To10OfTSusCons ar;
        for (int i = 0; i <= 10; ++i) {
            ar[i].ConsAmt = 1000.0f * float(i + 1);
            ar[i].ProbRuin = 50.0f + float(i);
        }
        QCOMPARE(GetSusCons(5, ar), 0.0f); // the line through rows 0 and 1 reaches -44,000
        // An untouched table also gives zero.
        QCOMPARE(GetSusCons(10, TArray0To10OfTSusCons()), 0.0f);
    }

    void getRuin_data()
    {
        QTest::addColumn<float>("amount");
        QTest::addColumn<float>("expected");
        // This is the inverse lookup, from amount to shortfall. 47,500 is halfway from row 3
        // (45,000, 11 %) to row 4 (50,000, 16 %), giving 13.5.
        QTest::newRow("exactly C[3]") << 45000.0f << 11.0f;
        QTest::newRow("exactly C[0]") << 30000.0f << 2.0f;
        QTest::newRow("between C[3] and C[4]") << 47500.0f << 13.5f;
        QTest::newRow("exactly C[10]") << 80000.0f << 67.0f;
        // Above the last amount, the line through rows 9 and 10 is extended. 90,000 is two 5,000
        // steps past 80,000, so the result is 67 + 2 × 11 = 89.
        QTest::newRow("above C[10]: rows 9 and 10") << 90000.0f << 89.0f;
        // Extending to 200,000 would give 67 + 24 × 11 = 331, so the result is held at 100.
        QTest::newRow("far above: at most 100") << 200000.0f << 100.0f;
        // Below the first amount the result is 0. Unlike GetSusCons below row 0, there is no
        // downward extension here.
        QTest::newRow("below C[0]") << 20000.0f << 0.0f;
    }
    void getRuin()
    {
        QFETCH(float, amount);
        QFETCH(float, expected);
        QVERIFY(qAbs(GetRuin(amount, table()) - expected) < 0.01f);
    }

    // AvgYrsInRuin (i) and AvgPropnRxInRuin (2 i) are looked up like GetRuin. Row 3 gives 3 and 6,
    // and halfway to row 4 gives 3.5 and 7.
    void getRuinStats()
    {
        float yrs = -1, propn = -1;
        GetRuinStats(45000, table(), yrs, propn);
        QCOMPARE(yrs, 3.0f);
        QCOMPARE(propn, 6.0f);
        GetRuinStats(47500, table(), yrs, propn);
        QCOMPARE(yrs, 3.5f);
        QCOMPARE(propn, 7.0f);
        GetRuinStats(90000, table(), yrs, propn); // extended, not limited
        // 90,000 is row 10 plus two steps, so years are 10 + 2 = 12 and the share is 20 + 4 = 24.
        QCOMPARE(yrs, 12.0f);
        QCOMPARE(propn, 24.0f);
        // One below the first amount, both values are zero.
        GetRuinStats(29999, table(), yrs, propn);
        QCOMPARE(yrs, 0.0f);
        QCOMPARE(propn, 0.0f);
        // An untouched table gives zero years and zero shortfall. Its share is not checked.
        TArray0To10OfTSusCons empty;
        GetRuinStats(50000, empty, yrs, propn);
        QCOMPARE(yrs, 0.0f);
        QCOMPARE(GetRuin(50000, empty), 0.0f);
    }

    // Position 0..100 maps linearly from row 0's amount to row 10's, so 55 gives 30,000 + 0.55 ×
    // 50,000 = 57,500. Row is the upper row r of the bracket, where C[r-1] < amount ≤ C[r]. Row
    // 0's own amount still reads row 1.
    void theSliderReadsTheBracketOfItsAmount_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<float>("amount");
        QTest::addColumn<int>("row");
        QTest::addColumn<float>("probRuin");
        QTest::addColumn<float>("bequestVal");
        QTest::newRow("0: row 0's values") << 0 << 30000.0f << 1 << 2.0f << 500000.0f;
        QTest::newRow("50: exactly C[5]") << 50 << 55000.0f << 5 << 22.0f << 450000.0f;
        // Halfway between rows 5 and 6, the shortfall 22 and 29 gives 25.5, and the bequest
        // 450,000 and 440,000 gives 445,000.
        QTest::newRow("55: between 5 and 6") << 55 << 57500.0f << 6 << 25.5f << 445000.0f;
        QTest::newRow("100: row 10's values") << 100 << 80000.0f << 10 << 67.0f << 400000.0f;
        // Positions above 100 read as 100.
        QTest::newRow("above 100 is 100") << 140 << 80000.0f << 10 << 67.0f << 400000.0f;
    }
    void theSliderReadsTheBracketOfItsAmount()
    {
        QFETCH(int, position);
        QFETCH(float, amount);
        QFETCH(int, row);
        QFETCH(float, probRuin);
        QFETCH(float, bequestVal);
        const TSusConsReading r = ReadAtPosition(table(), position);
        QCOMPARE(r.Amount, amount);
        QCOMPARE(r.Row, row);
        QCOMPARE(r.ProbRuin, probRuin);
        QCOMPARE(r.AvgBequestVal, bequestVal);
        // Both hold three years, as table() builds them.
        QCOMPARE(r.Wealth.size(), 3);
        QCOMPARE(r.Super.size(), 3);
    }

    void positionHundredIsTheLastAmountExactly()
    {
        // 1267.81 + 1.0 * (9460.54 - 1267.81) lands above 9460.54 in 32-bit floats.
        TArray0To10OfTSusCons ar;
        for (int i = 0; i <= 10; ++i) {
            ar[i].ConsAmt = 1267.81f + 800.0f * float(i);
            ar[i].ProbRuin = float(i);
        }
        ar[10].ConsAmt = 9460.54f;
        // Rows 9 and 10 get distinct shortfalls, so a reading of 50 can only come from row 10.
        ar[9].ProbRuin = 40;
        ar[10].ProbRuin = 50;
        const TSusConsReading r = ReadAtPosition(ar, 100);
        QCOMPARE(r.Amount, 9460.54f);
        QCOMPARE(r.Row, 10);
        QCOMPARE(r.ProbRuin, 50.0f);
    }

    void wealthPathsAreInterpolatedWithinTheYearsBothRowsHold()
    {
        TArray0To10OfTSusCons ar = table();
        const TSusConsReading mid = ReadAtPosition(ar, 55); // halfway between rows 5 and 6
        // Median of year 1: halfway between 300000 - 5000 and 300000 - 6000, in thousands.
        QCOMPARE(mid.Wealth[0][1], 294.5f);
        // The lowest percentile is halfway too: 95,000 and 94,000 give 94.5 thousand. Index 1
        // holds the median and index 2 the lowest percentile.
        QCOMPARE(mid.Wealth[0][2], (100000.0f - 5500.0f) / 1000.0f);
        // The super median is half the total's: 147.25.
        QCOMPARE(mid.Super[0][1], 147.25f);
        // A lower row shorter than its neighbour: only the years it holds are drawn.
        ar[5].arWxTotal.resize(2);
        ar[5].arWxSuper[1].resize(3); // a year with missing percentiles ends the paths
        const TSusConsReading r = ReadAtPosition(ar, 55);
        QCOMPARE(r.Wealth.size(), 2);
        // Year 1 of row 5's super now has three percentiles, so super stops after year 0.
        QCOMPARE(r.Super.size(), 1);
    }

    void amountToPosition()
    {
        // (36,666.7 - 30,000) / 50,000 × 100 is about 13.3, giving position 13. Amounts outside
        // the span give 0 or 100, and an untouched table gives 0.
        QCOMPARE(PositionOfAmount(36666.7f, table()), 13);
        QCOMPARE(PositionOfAmount(20000, table()), 0);
        QCOMPARE(PositionOfAmount(200000, table()), 100);
        QCOMPARE(PositionOfAmount(1000, TArray0To10OfTSusCons()), 0);
    }

    // Frugal holds shortfalls below 5 %, Sustainable 5 to 25 %, and Aggressive above that. The
    // points at GetSusCons(5) and GetSusCons(25), about 36,666.7 and 57,142.9 here, end one area
    // and begin the next.
    void theRiskChartSplitsAtFiveAndTwentyFivePercent()
    {
        const TRuinAreas r = SplitRuinAreas(table());
        const QPointF a(r.Frugal5, 5), b(r.Aggressive25, 25);
        QCOMPARE(r.Frugal, QVector<QPointF>({{30000, 2}, {35000, 4}, a}));
        QCOMPARE(r.Sustainable,
                 QVector<QPointF>({a, {40000, 7}, {45000, 11}, {50000, 16}, {55000, 22}, b}));
        QCOMPARE(r.Aggressive,
                 QVector<QPointF>({b, {60000, 29}, {65000, 37}, {70000, 46}, {75000, 56}, {80000, 67}}));
        // A row exactly at a boundary belongs to no area: the boundary point stands in.
        TArray0To10OfTSusCons ar = table();
        ar[1].ProbRuin = 5; // GetSusCons(5) is now exactly C[1]
        const TRuinAreas s = SplitRuinAreas(ar);
        // Row 1 now equals the boundary, so Frugal keeps only row 0 and the boundary point, and
        // Sustainable starts at that point.
        QCOMPARE(s.Frugal5, 35000.0f);
        QCOMPARE(s.Frugal.size(), 2);
        QCOMPARE(s.Sustainable.first(), QPointF(35000, 5));
        QCOMPARE(s.Sustainable.at(1), QPointF(40000, 7));
    }

    // Each threshold is strict: above 85, above 75, above 49, and 49 or below. A value exactly on
    // a boundary takes the lower band's colour.
    void successColour_data()
    {
        QTest::addColumn<float>("prob");
        QTest::addColumn<uint>("colour");
        QTest::newRow("100") << 100.0f << uint(0x00FF00);
        QTest::newRow("85.1") << 85.1f << uint(0x00FF00);
        QTest::newRow("85") << 85.0f << uint(0x006400);
        QTest::newRow("75.1") << 75.1f << uint(0x006400);
        QTest::newRow("75") << 75.0f << uint(0x00A5FF);
        QTest::newRow("49.1") << 49.1f << uint(0x00A5FF);
        QTest::newRow("49") << 49.0f << uint(0x0000FF);
        QTest::newRow("0") << 0.0f << uint(0x0000FF);
    }
    void successColour()
    {
        QFETCH(float, prob);
        QFETCH(uint, colour);
        QCOMPARE(uint(Success2Colour(prob)), colour);
    }

    void truncations()
    {
        // This is success as a percent, 100 × (1 - p): 0.125 gives 87.5.
        QCOMPARE(EfficacyGaugePosition(0.125f), 87.5f);
        QCOMPARE(EfficacyGaugePosition(0.25f), 75.0f);
        QCOMPARE(EfficacyGaugePosition(0.75f), 25.0f);
        QCOMPARE(EfficacyGaugePosition(0.0f), 100.0f);
        // 75 is not above 75, so it gets the colour named clOrange, the 0x00A5FF of the table
        // above.
        QCOMPARE(Success2Colour(EfficacyGaugePosition(0.25f)), clOrange);
        // The fraction is scaled to percent and cut to two decimals: 12.3456 becomes 12.34, and
        // 99.9999 stays below 100 at 99.99.
        QCOMPARE(TruncPercent2(0.123456f), 12.34f);
        QCOMPARE(TruncPercent2(0.999999f), 99.99f);
        QCOMPARE(TruncTenths(100.0f - 12.37f), 87.6f);
    }

    // A shortfall as written, with one decimal, and the success beside it add up to 100.
    void aShortfallAndItsSuccessAddUpTo100_data()
    {
        QTest::addColumn<float>("probRuin");
        QTest::addColumn<float>("shortfall");
        QTest::addColumn<float>("success");
        // Success is 100 minus the shortfall rounded to tenths. So 12.34 % gives 12.3 and 87.7,
        // although 100 - 12.34 cut to tenths would be 87.6. Likewise 15.1188 % gives 15.1 and
        // 84.9.
        QTest::newRow("15.1188 %") << 0.151188f << 15.1f << 84.9f;
        QTest::newRow("12.38 %") << 0.1238f << 12.4f << 87.6f;
        QTest::newRow("12.34 %") << 0.1234f << 12.3f << 87.7f;
        QTest::newRow("none") << 0.0f << 0.0f << 100.0f;
        QTest::newRow("all") << 1.0f << 100.0f << 0.0f;
    }
    void aShortfallAndItsSuccessAddUpTo100()
    {
        QFETCH(float, probRuin);
        QFETCH(float, shortfall);
        QFETCH(float, success);
        // Both success functions must match the shortfall as it is shown.
        QCOMPARE(ShortfallTenths(probRuin * 100.0f), shortfall);
        QCOMPARE(EfficacyGaugePosition(probRuin), success);
        QCOMPARE(SuccessTenths(probRuin * 100.0f), success);
    }

    void bandValues()
    {
        // The percentiles become thousands: first 0, then the median 60, then the lowest 10 and
        // the steps 20, 30, 40 and 50, which stack back up to the top 150.
        const TBandValues v = BandValues({10000, 30000, 60000, 100000, 150000});
        QCOMPARE(v, TBandValues({0, 60, 10, 20, 30, 40, 50}));
        QVector<TSingleArray> paths(5);
        for (int p = 0; p < 5; ++p)
            paths[p] = {1000.0f * float(p + 1), 2000.0f * float(p + 1), 0};
        // Two years are taken from five percentile paths. Year 1's values, 2,000 to 10,000, give a
        // median of 6 and steps of 2.
        const QVector<TBandValues> b = BandsOverTime(paths, 2);
        QCOMPARE(b.size(), 2);
        QCOMPARE(b[1], TBandValues({0, 6, 2, 2, 2, 2, 2}));
        // Zero years, or no paths, give an empty result.
        QVERIFY(BandsOverTime(paths, 0).isEmpty());
        QVERIFY(BandsOverTime({}, 0).isEmpty());
        // Asking for four years when the paths hold three throws, and so does passing four paths
        // instead of five.
        QVERIFY_THROWS_EXCEPTION(ERangeError, BandsOverTime(paths, 4));
        paths.resize(4);
        QVERIFY_THROWS_EXCEPTION(ERangeError, BandsOverTime(paths, 1));
    }

    // ---- the statement of advice's computed sections ----

    // Years at or below the floor are in neither curve; the risk area starts after P.
    void curveOfDeathCutOffs_data()
    {
        // Risk years are those strictly after P. P = 20 and P = 20.5 both start at 21, P = 0 keeps
        // all 31 points, and P = 40 leaves none.
        QTest::addColumn<float>("P");
        QTest::addColumn<double>("firstRisk");
        QTest::addColumn<int>("riskYears");
        QTest::newRow("P whole") << 20.0f << 21.0 << 11;   // 21..30 and 32
        QTest::newRow("P with a fraction") << 20.5f << 21.0 << 11;
        QTest::newRow("P before the first year") << 0.0f << 1.0 << 31;
        QTest::newRow("P past the last year") << 40.0f << 0.0 << 0;
    }
    void curveOfDeathCutOffs()
    {
        QFETCH(float, P);
        QFETCH(double, firstRisk);
        QFETCH(int, riskYears);
        // q rises by 0.01 each year for 30 years. q[31] sits at the floor and q[32] just above it,
        // so Dying holds years 1..30 and 32.
        TArray1To100OfSingle q;
        for (int t = 1; t <= 30; ++t)
            q[t] = 0.01f * float(t);
        q[31] = 0.0001f;  // at the floor: left out
        q[32] = 0.00011f; // above it
        // 17.3 is the life expectancy, drawn as one point at height 1.
        const TCurveOfDeath c = CurveOfDeath(q, 17.3f, P);
        QCOMPARE(c.Dying.size(), 31);
        QVERIFY(!xs(c.Dying).contains(31));
        QCOMPARE(c.Dying.last().x(), 32.0);
        // 0.00011 is drawn as 0.011, in percent.
        QVERIFY(qAbs(c.Dying.last().y() - 0.011) < 1e-6);
        QCOMPARE(c.Dying.first().x(), 1.0);
        QVERIFY(qAbs(c.Dying.first().y() - 1.0) < 1e-6); // percent
        QCOMPARE(c.LifeExpectancy, QVector<QPointF>{QPointF(17.3f, 1)});
        QCOMPARE(c.LongevityRisk.size(), riskYears);
        if (riskYears > 0)
            QCOMPARE(c.LongevityRisk.first().x(), firstRisk);
    }

    // The amounts at 90 % and 50 % success are cut down to whole hundreds, never rounded up.
    void amountsCutToWholeHundreds_data()
    {
        QTest::addColumn<float>("c10");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Written as the report writes every amount: the locale's currency.
        QTest::newRow("48,765") << 48765.0f << "en_AU" << "$48,700";
        // 48,799.5 drops to 48,700, not 48,800.
        QTest::newRow("just under a hundred") << 48799.5f << "en_AU" << "$48,700";
        QTest::newRow("a whole hundred") << 48800.0f << "en_AU" << "$48,800";
        QTest::newRow("a million") << 1234567.0f << "en_AU" << "$1,234,500";
        QTest::newRow("under a hundred") << 99.0f << "en_AU" << "$0";
        // The de_DE text ends with a no-break space and the euro sign.
        QTest::newRow("the locale's separator") << 48765.0f << "de_DE" << "48.700\u00A0\u20AC";
    }
    void amountsCutToWholeHundreds()
    {
        QFETCH(float, c10);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // Starting rows at c10 - 2,000 puts 10 % shortfall on row 2 at exactly c10. That is the
        // amount at 90 % success.
        const TSusConsSection s = SusConsSection(evenRows(c10 - 2000));
        QCOMPARE(s.c10, c10);
        QCOMPARE(DollarText(s.A90, QLocale(locale)), text);
        QCOMPARE(s.A90, std::trunc(c10 / 100) * 100);
        // At 50 % shortfall: row 10's amount.
        QCOMPARE(s.A50, std::trunc((c10 + 8000) / 100) * 100);
        // Recommended is one point at height 50. TenPercent is a flat line at 10 from row 0's
        // amount to c10.
        QCOMPARE(s.Recommended, QVector<QPointF>{QPointF(c10, 50)});
        QCOMPARE(s.TenPercent, (QVector<QPointF>{QPointF(c10 - 2000, 10), QPointF(c10, 10)}));
    }

    // A row exactly at 5 % or 25 % shortfall is drawn by the boundary point alone.
    void shortfallBandsMeetAtTheirBoundaries()
    {
        const TSusConsSection s = SusConsSection(evenRows(40000));
        QCOMPARE(s.c5, 41000.0f);
        QCOMPARE(s.c25, 45000.0f);
        // Rows 1 and 5 lie exactly on 5 % and 25 %, so they appear only as the boundary points.
        QCOMPARE(xs(s.Areas.Frugal), (QVector<double>{40000, 41000}));
        QCOMPARE(xs(s.Areas.Sustainable), (QVector<double>{41000, 42000, 43000, 44000, 45000}));
        QCOMPARE(xs(s.Areas.Aggressive), (QVector<double>{45000, 46000, 47000, 48000, 49000, 50000}));
        QCOMPARE(s.Areas.Sustainable.first().y(), 5.0);
        QCOMPARE(s.Areas.Sustainable.last().y(), 25.0);
    }

    // The super balance at an amount: between the rows of its bracket; the first
    // row alone when it already reaches the amount; row 1's paths when no row does.
    void superBandsAtAnAmount_data()
    {
        QTest::addColumn<float>("c");
        QTest::addColumn<int>("bracket");
        QTest::addColumn<float>("median"); // year 1, thousands
        // table(): amounts 30,000 + 5,000 i; the super median of row i in year 1 is (300,000 - 1,000 i) / 2.
        QTest::newRow("midway between rows 2 and 3") << 42500.0f << 3 << 148.75f;
        // The amount equals row 1's, so row 1 alone is used: 149.5.
        QTest::newRow("at a row's amount") << 35000.0f << 1 << 149.5f;
        // Row 0 already reaches the amount, so the bracket is 0 and row 0's median, 150, is used.
        QTest::newRow("row 0 already reaches it") << 30000.0f << 0 << 150.0f;
        QTest::newRow("below every row") << 10000.0f << 0 << 150.0f;
        // No row reaches 95,000, and the result falls back to row 1's paths, not row 10's.
        QTest::newRow("no row reaches it") << 95000.0f << 1 << 149.5f;
    }
    void superBandsAtAnAmount()
    {
        QFETCH(float, c);
        QFETCH(int, bracket);
        QFETCH(float, median);
        const TArray0To10OfTSusCons ar = table();
        QCOMPARE(SuperBracket(ar, c), bracket);
        const QVector<TBandValues> b = SuperBandsAt(ar, c);
        QCOMPARE(b.size(), 3);
        QCOMPARE(b[0][1], median);
        QCOMPARE(b[0][0], 0.0f);
        // The stacked bands add up to the 95th percentile (the median + 100 in table()).
        QCOMPARE(b[0][2] + b[0][3] + b[0][4] + b[0][5] + b[0][6], median + 100);
    }

    void superBandsSkipYearsARowLacks()
    {
        TArray0To10OfTSusCons ar = table();
        // Row 2 loses its last year, so the bands at 42,500, drawn from rows 2 and 3, cover only
        // two years.
        ar[2].arWxSuper.removeLast();
        QCOMPARE(SuperBandsAt(ar, 42500).size(), 2);
        // Year 0 of row 3 now has four percentiles. Since a short year ends the bands and this is
        // the first year, none remain.
        ar[3].arWxSuper[0].resize(4);
        QVERIFY(SuperBandsAt(ar, 42500).isEmpty());
        // An untouched table gives no bands.
        QVERIFY(SuperBandsAt(TArray0To10OfTSusCons(), 1000).isEmpty());
    }

    void retirementAgeAndYearsToIt_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("record");
        QTest::addColumn<float>("age");
        QTest::addColumn<QString>("nra");
        QTest::addColumn<QString>("years");
        QTest::addColumn<QString>("plan"); // as the section says it
        // Years to retirement are cut down to whole years: 65 - 55.4 = 9.6 gives 9, and 65 - 63.9
        // = 1.1 gives 1, with "year" in the singular.
        QTest::newRow("ahead") << 65 << 67 << 55.4f << "65" << "9" << "You plan to retire at age 65, in 9 years.";
        // -999 marks an unfilled saved age, so the record's 67 is used instead.
        QTest::newRow("unfilled: the record's") << -999 << 67 << 55.4f << "67" << "11"
                                                << "You plan to retire at age 67, in 11 years.";
        QTest::newRow("a year and a bit") << 65 << 67 << 63.9f << "65" << "1" << "You plan to retire at age 65, in 1 year.";
        // Under a year ahead, including the day itself, reads "within a year". Any time past the
        // age reads as retired, and the years can go negative: 60 - 63.2 gives -3.
        QTest::newRow("months ahead") << 65 << 67 << 64.6f << "65" << "0" << "You plan to retire at age 65, within a year.";
        QTest::newRow("on the day") << 65 << 67 << 65.0f << "65" << "0" << "You plan to retire at age 65, within a year.";
        QTest::newRow("half a year past") << 65 << 67 << 65.5f << "65" << "0" << "You retired at age 65.";
        QTest::newRow("years past") << 60 << 67 << 63.2f << "60" << "-3" << "You retired at age 60.";
        // With neither age filled, all three texts are empty.
        QTest::newRow("neither filled") << -999 << -999 << 55.0f << "" << "" << "";
    }
    void retirementAgeAndYearsToIt()
    {
        QFETCH(int, saved);
        QFETCH(int, record);
        QFETCH(float, age);
        QFETCH(QString, nra);
        QFETCH(QString, years);
        QFETCH(QString, plan);
        const TRetirementTexts t = RetirementTexts(saved, record, age);
        QCOMPARE(t.NRA1, nra);
        QCOMPARE(t.RxYearsTime, years);
        QCOMPARE(t.Plan, plan);
    }

    void piecesByCondition_data()
    {
        QTest::addColumn<float>("bequest1");
        QTest::addColumn<float>("bequest2");
        QTest::addColumn<bool>("couple");
        QTest::addColumn<float>("discSpend");
        QTest::addColumn<bool>("bequestPiece");
        QTest::addColumn<bool>("discPiece");
        // The partner's fixed bequest counts only for a couple. Only entry 20 of arDiscSpendInRx
        // is set, and a non-zero value there turns the discretionary piece on.
        QTest::newRow("single, nothing") << 0.0f << 0.0f << false << 0.0f << false << false;
        QTest::newRow("single with a bequest") << 15000.0f << 0.0f << false << 0.0f << true << false;
        QTest::newRow("single: a partner's bequest does not count") << 0.0f << 15000.0f << false << 0.0f << false << false;
        QTest::newRow("couple: the partner's bequest alone") << 0.0f << 15000.0f << true << 0.0f << true << false;
        QTest::newRow("couple, discretionary spending, no bequest") << 0.0f << 0.0f << true << 500.0f << false << true;
    }
    void piecesByCondition()
    {
        QFETCH(float, bequest1);
        QFETCH(float, bequest2);
        QFETCH(bool, couple);
        QFETCH(float, discSpend);
        QFETCH(bool, bequestPiece);
        QFETCH(bool, discPiece);
        TClient c;
        c.Name = QStringLiteral("Priya");
        c.PartnerName = QStringLiteral("Raj");
        c.QxBenFixed1 = bequest1;
        c.QxBenFixed2 = bequest2;
        c.arDiscSpendInRx[20] = discSpend;
        const TSusConsPieces p = SusConsPieces(c, couple);
        QCOMPARE(p.Bequest, bequestPiece);
        QCOMPARE(p.DiscSpend, discPiece);
        QCOMPARE(p.Couple, couple);
        const TFieldValues f = BequestFields(c, couple, QLocale(QStringLiteral("en_AU")));
        // Field 3 names the partner's bequest objective only for a couple, and field 2 is empty
        // for a single client.
        QCOMPARE(f.at(3).second, couple ? QStringLiteral("Bequest Objective for Raj") : QString());
        QCOMPARE(f.at(2).second.isEmpty(), !couple);
    }
};

// Runs the slots without creating a Qt application object.
QTEST_APPLESS_MAIN(TestAnalysis)
#include "test_analysis.moc"
