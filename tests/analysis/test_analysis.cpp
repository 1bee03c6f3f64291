// What the result views compute: the sustainable-consumption lookups and the
// slider reading, the success colour and truncations, the band values.
#include "Errors.h"
#include "ResultMath.h"
#include "SusConsLookup.h"

#include <QTest>

namespace {

// Shortfall 2, 4, 7 ... 67 over 30,000 ... 80,000; years and share in shortfall
// and bequests rise with the amount; wealth paths of three years.
TArray0To10OfTSusCons table()
{
    const float P[11] = {2, 4, 7, 11, 16, 22, 29, 37, 46, 56, 67};
    TArray0To10OfTSusCons ar;
    for (int i = 0; i <= 10; ++i) {
        TSusConsResults &r = ar[i];
        r.ConsAmt = 30000.0f + 5000.0f * float(i);
        r.ProbRuin = P[i];
        r.AvgYrsInRuin = float(i);
        r.AvgPropnRxInRuin = 2.0f * float(i);
        r.AvgBequestPerc = 100.0f - 5.0f * float(i);
        r.AvgBequestVal = 500000.0f - 10000.0f * float(i);
        for (int n = 0; n < 3; ++n) {
            TSingleArray w, s;
            for (int j = 0; j < 5; ++j) {
                w << 100000.0f * float(j + 1) - 1000.0f * float(i) - 100.0f * float(n);
                s << w.last() / 2;
            }
            r.arWxTotal << w;
            r.arWxSuper << s;
        }
    }
    return ar;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QTest::newRow("x1 = x2 = x") << 3.0f << 3.0f << 3.0f << 20.0f;
    }
    void interpolateClamped()
    {
        QFETCH(float, x);
        QFETCH(float, x2);
        QFETCH(float, x1);
        QFETCH(float, expected);
        QCOMPARE(InterpolateClamped(x, x2, x1, 20, 10), expected);
    }

    void getSusCons_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("expected");
        QTest::newRow("5: rows 1 and 2") << 5.0f << 35000.0f + 5000.0f / 3.0f;
        QTest::newRow("4: equals P[1]") << 4.0f << 35000.0f;
        QTest::newRow("1: below the first row") << 1.0f << 27500.0f;
        QTest::newRow("25") << 25.0f << 55000.0f + 3.0f / 7.0f * 5000.0f;
        // Above every row: rows 9 and 10 extend the top, not rows 0 and 1.
        QTest::newRow("67: at the last row") << 67.0f << 75000.0f + 11.0f / 11.0f * 5000.0f;
        QTest::newRow("70: above every row") << 70.0f << 75000.0f + 14.0f / 11.0f * 5000.0f;
    }
    void getSusCons()
    {
        QFETCH(float, level);
        QFETCH(float, expected);
        QVERIFY2(qAbs(GetSusCons(level, table()) - expected) < 0.05f, qPrintable(QString::number(GetSusCons(level, table()))));
    }

    void getSusConsIsNeverNegative()
    {
        TArray0To10OfTSusCons ar;
        for (int i = 0; i <= 10; ++i) {
            ar[i].ConsAmt = 1000.0f * float(i + 1);
            ar[i].ProbRuin = 50.0f + float(i);
        }
        QCOMPARE(GetSusCons(5, ar), 0.0f); // the line through rows 0 and 1 reaches -44,000
        QCOMPARE(GetSusCons(10, TArray0To10OfTSusCons()), 0.0f);
    }

    void getRuin_data()
    {
        QTest::addColumn<float>("amount");
        QTest::addColumn<float>("expected");
        QTest::newRow("exactly C[3]") << 45000.0f << 11.0f;
        QTest::newRow("exactly C[0]") << 30000.0f << 2.0f;
        QTest::newRow("between C[3] and C[4]") << 47500.0f << 13.5f;
        QTest::newRow("exactly C[10]") << 80000.0f << 67.0f;
        QTest::newRow("above C[10]: rows 9 and 10") << 90000.0f << 89.0f;
        QTest::newRow("far above: at most 100") << 200000.0f << 100.0f;
        QTest::newRow("below C[0]") << 20000.0f << 0.0f;
    }
    void getRuin()
    {
        QFETCH(float, amount);
        QFETCH(float, expected);
        QVERIFY(qAbs(GetRuin(amount, table()) - expected) < 0.01f);
    }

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
        QCOMPARE(yrs, 12.0f);
        QCOMPARE(propn, 24.0f);
        GetRuinStats(29999, table(), yrs, propn);
        QCOMPARE(yrs, 0.0f);
        QCOMPARE(propn, 0.0f);
        TArray0To10OfTSusCons empty;
        GetRuinStats(50000, empty, yrs, propn);
        QCOMPARE(yrs, 0.0f);
        QCOMPARE(GetRuin(50000, empty), 0.0f);
    }

    void theSliderReadsTheBracketOfItsAmount_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<float>("amount");
        QTest::addColumn<int>("row");
        QTest::addColumn<float>("probRuin");
        QTest::addColumn<float>("bequestVal");
        QTest::newRow("0: row 0's values") << 0 << 30000.0f << 1 << 2.0f << 500000.0f;
        QTest::newRow("50: exactly C[5]") << 50 << 55000.0f << 5 << 22.0f << 450000.0f;
        QTest::newRow("55: between 5 and 6") << 55 << 57500.0f << 6 << 25.5f << 445000.0f;
        QTest::newRow("100: row 10's values") << 100 << 80000.0f << 10 << 67.0f << 400000.0f;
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
        QCOMPARE(mid.Wealth[0][2], (100000.0f - 5500.0f) / 1000.0f);
        QCOMPARE(mid.Super[0][1], 147.25f);
        // A lower row shorter than its neighbour: only the years it holds are drawn.
        ar[5].arWxTotal.resize(2);
        ar[5].arWxSuper[1].resize(3); // a year with missing percentiles ends the paths
        const TSusConsReading r = ReadAtPosition(ar, 55);
        QCOMPARE(r.Wealth.size(), 2);
        QCOMPARE(r.Super.size(), 1);
    }

    void amountToPosition()
    {
        QCOMPARE(PositionOfAmount(36666.7f, table()), 13);
        QCOMPARE(PositionOfAmount(20000, table()), 0);
        QCOMPARE(PositionOfAmount(200000, table()), 100);
        QCOMPARE(PositionOfAmount(1000, TArray0To10OfTSusCons()), 0);
    }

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
        QCOMPARE(s.Frugal5, 35000.0f);
        QCOMPARE(s.Frugal.size(), 2);
        QCOMPARE(s.Sustainable.first(), QPointF(35000, 5));
        QCOMPARE(s.Sustainable.at(1), QPointF(40000, 7));
    }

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
        QCOMPARE(EfficacyGaugePosition(0.125f), 87.5f);
        QCOMPARE(EfficacyGaugePosition(0.25f), 75.0f);
        QCOMPARE(EfficacyGaugePosition(0.75f), 25.0f);
        QCOMPARE(EfficacyGaugePosition(0.0f), 100.0f);
        QCOMPARE(Success2Colour(EfficacyGaugePosition(0.25f)), clOrange);
        QCOMPARE(TruncPercent2(0.123456f), 12.34f);
        QCOMPARE(TruncPercent2(0.999999f), 99.99f);
        QCOMPARE(TruncTenths(100.0f - 12.37f), 87.6f);
    }

    void bandValues()
    {
        const TBandValues v = BandValues({10000, 30000, 60000, 100000, 150000});
        QCOMPARE(v, TBandValues({0, 60, 10, 20, 30, 40, 50}));
        QVector<TSingleArray> paths(5);
        for (int p = 0; p < 5; ++p)
            paths[p] = {1000.0f * float(p + 1), 2000.0f * float(p + 1), 0};
        const QVector<TBandValues> b = BandsOverTime(paths, 2);
        QCOMPARE(b.size(), 2);
        QCOMPARE(b[1], TBandValues({0, 6, 2, 2, 2, 2, 2}));
        QVERIFY(BandsOverTime(paths, 0).isEmpty());
        QVERIFY(BandsOverTime({}, 0).isEmpty());
        QVERIFY_THROWS_EXCEPTION(ERangeError, BandsOverTime(paths, 4));
        paths.resize(4);
        QVERIFY_THROWS_EXCEPTION(ERangeError, BandsOverTime(paths, 1));
    }
};

QTEST_APPLESS_MAIN(TestAnalysis)
#include "test_analysis.moc"
