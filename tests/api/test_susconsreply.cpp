// The sustainable-consumption replies: the eleven rows and their paths, a
// horizon of none, a short list leaving the earlier results whole, and the
// saved parameters, each member in its own field.
#include "RecordingUi.h"
#include "ReplyFixtures.h"
#include "ReplyLog.h"

#include <QJsonObject>
#include <QtTest>

using namespace fixture;

// Each slot makes its own TRecordingUi and TReplyLog, so messages recorded while one test parses
// never show up in another test's ui.messages checks.
class TestSusConsReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void susConsParametersEveryMember();
    void susConsPlacesValues();
    void susConsZeroHorizon();
    void susConsShortListKeepsArray_data();
    void susConsShortListKeepsArray();
    void susConsParameters();
    void susConsParametersErr();
};

// susConsReply(3) builds a reply whose 95PercHorizon is 3. Every scalar of row r is r*100 plus a
// fixed offset, and path entry [y][k] is r*1000 + k*10 + y, negated for the super path. For r = 2,
// k = 3 and y = 1 this gives 2031 and -2031.
void TestSusConsReply::susConsPlacesValues()
{
    TRecordingUi ui;
    TReplyLog log;
    TArray0To10OfTSusCons ar = earlierSusCons();
    TReplyMemo mem;
    mem.SetText(json(susConsReply(3)));
    QVERIFY(log.ParseSusCons(mem, ar));
    for (int r = 0; r <= 10; ++r) {
        QCOMPARE(ar[r].ConsAmt, float(r * 100));
        QCOMPARE(ar[r].ProbRuin, float(r * 100 + 1));
        QCOMPARE(ar[r].IntensityRuin, float(r * 100 + 4));
        QCOMPARE(ar[r].AvgBequestVal, float(r * 100 + 8));
        QCOMPARE(ar[r].AvgBequestHomeVal, float(r * 100 + 9));
        // earlierSusCons() put 7 here, and the reply has no member for this field, so a parse must
        // not clear fields it has no value for.
        QCOMPARE(ar[r].AvgBequestSuperVal, 7.0f); // no reply value: the earlier one stays
        // Each path has one entry per year of the horizon (3 here), and each entry holds the five
        // values checked below.
        QCOMPARE(ar[r].arWxTotal.size(), 3);
        QCOMPARE(ar[r].arWxSuper.size(), 3);
        for (int y = 0; y < 3; ++y)
            for (int k = 0; k < 5; ++k) {
                QCOMPARE(ar[r].arWxTotal[y][k], float(r * 1000 + k * 10 + y));
                QCOMPARE(ar[r].arWxSuper[y][k], -float(r * 1000 + k * 10 + y));
            }
    }
    QVERIFY(ui.messages.isEmpty());
}

void TestSusConsReply::susConsZeroHorizon()
{
    TRecordingUi ui;
    TReplyLog log;
    // A horizon of 0 and a negative horizon are both read as no years. Each round starts from a
    // fresh earlierSusCons() copy, so paths left empty by the first round cannot make the second
    // round pass.
    for (int H : {0, -4}) {
        TArray0To10OfTSusCons ar = earlierSusCons();
        TReplyMemo mem;
        QJsonObject o = susConsReply(0);
        o[QStringLiteral("95PercHorizon")] = H;
        mem.SetText(json(o));
        QVERIFY(log.ParseSusCons(mem, ar));
        for (int r = 0; r <= 10; ++r) {
            QCOMPARE(ar[r].ConsAmt, float(r * 100));
            // The scalar values still parse, but the earlier paths are replaced by empty ones
            // rather than kept.
            QVERIFY(ar[r].arWxTotal.isEmpty());
            QVERIFY(ar[r].arWxSuper.isEmpty());
        }
    }
    QVERIFY(ui.messages.isEmpty());
}

// Each row takes a valid horizon-3 reply and breaks exactly one member: a result row with only
// nine numbers, a row given an empty string, and two paths too short for the horizon. The trailing
// comma in the last row still leaves too few numbers.
void TestSusConsReply::susConsShortListKeepsArray_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value");
    QTest::newRow("row 4 of nine values") << "SC_Results_4" << numbers(9, [](int i) { return i; });
    QTest::newRow("row 10 missing") << "SC_Results_10" << QString();
    QTest::newRow("short total path") << "TotalWx_Run_2_P_3" << "1,2";
    QTest::newRow("short super path") << "SuperWx_Run_0_P_0" << "1,2,";
}

void TestSusConsReply::susConsShortListKeepsArray()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    TRecordingUi ui;
    TReplyLog log;
    // The untouched const copy is what the failure is compared against. This shows the parse
    // writes nothing when any one member is bad, so rows read before the broken member stay as
    // they were.
    const TArray0To10OfTSusCons earlier = earlierSusCons();
    TArray0To10OfTSusCons ar = earlier;
    QJsonObject o = susConsReply(3);
    o[member] = value;
    TReplyMemo mem;
    mem.SetText(json(o));
    QVERIFY(!log.ParseSusCons(mem, ar));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("error parsing response")});
    QVERIFY(sameSusCons(ar, earlier));
}

// JSON numbers and strings both end up as text: 65 becomes "65" and 70.5 becomes "70.5".
// DesiredConsumption arrives as a string and still parses to a float.
void TestSusConsReply::susConsParameters()
{
    TRecordingUi ui;
    TReplyLog log;
    TSusConsClientUpdateParams scup;
    // Both fields start as "old". sNRA1 is overwritten by the reply, while sSuper2 has no member
    // and is cleared to empty rather than kept.
    scup.sNRA1 = QStringLiteral("old");
    scup.sSuper2 = QStringLiteral("old");
    log.memSusConsParams.SetText(json({{"nNRA1", "67"},
                                       {"nNRA2", 65},
                                       {"nAgePension", "W"},
                                       {"nSavings1", 250000},
                                       {"nGrowthNow", 70.5},
                                       {"nDiscSpendPerc", "-10"},
                                       {"nSuper1", "I"},
                                       {"DesiredConsumption", "72000.5"},
                                       {"err", ""}}));
    QVERIFY(log.ParseSusConsParameters(scup));
    QCOMPARE(scup.sNRA1, QStringLiteral("67"));
    QCOMPARE(scup.sNRA2, QStringLiteral("65"));
    QCOMPARE(scup.sAgePension, QStringLiteral("W"));
    QCOMPARE(scup.sSavings1, QStringLiteral("250000"));
    QCOMPARE(scup.sGrowthNow, QStringLiteral("70.5"));
    QCOMPARE(scup.sDiscSpendPerc, QStringLiteral("-10"));
    QCOMPARE(scup.sSuper1, QStringLiteral("I"));
    QCOMPARE(scup.sSuper2, QString()); // absent
    QCOMPARE(scup.DesiredConsumption, 72000.5f);
    QVERIFY(ui.messages.isEmpty());
}

// Each member lands in its own field.
void TestSusConsReply::susConsParametersEveryMember()
{
    // Member i carries the distinct value "v<i>", so a member copied into the wrong field shows up
    // as a mismatch at that index. The names list and the got list must stay in the same order.
    TRecordingUi ui;
    TReplyLog log;
    const QStringList names = {"nNRA1", "nNRA2", "nAgePension", "nSavings1", "nSavings2", "nPostRxWork1",
                               "nPostRxWork2", "nPostRxWorkYrs1", "nPostRxWorkYrs2", "nHomeEqRelease", "nGrowthNow",
                               "nGrowthNRA", "nGrowth85", "nDiscSpendPerc", "nBequestPerc", "nSuper1", "nSuper2"};
    QJsonObject o{{"DesiredConsumption", 61234}, {"err", ""}};
    for (int i = 0; i < names.size(); ++i)
        o[names[i]] = QStringLiteral("v%1").arg(i);
    log.memSusConsParams.SetText(json(o));
    TSusConsClientUpdateParams p;
    QVERIFY(log.ParseSusConsParameters(p));
    const QStringList got = {p.sNRA1, p.sNRA2, p.sAgePension, p.sSavings1, p.sSavings2, p.sPostRxWork1,
                             p.sPostRxWork2, p.sPostRxWorkYrs1, p.sPostRxWorkYrs2, p.sHomeEqRelease, p.sGrowthNow,
                             p.sGrowthNRA, p.sGrowth85, p.sDiscSpendPerc, p.sBequestPerc, p.sSuper1, p.sSuper2};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(got[i], QStringLiteral("v%1").arg(i));
    QCOMPARE(p.DesiredConsumption, 61234.0f);
}

// A non-empty err makes the parse return false and show the err text exactly as sent, markup
// included.
void TestSusConsReply::susConsParametersErr()
{
    TRecordingUi ui;
    TReplyLog log;
    TSusConsClientUpdateParams scup;
    scup.sNRA1 = QStringLiteral("66");
    scup.sBequestPerc = QStringLiteral("10");
    scup.DesiredConsumption = 50000;
    log.memSusConsParams.SetText(json({{"nNRA1", "67"}, {"err", "Client <b>not</b> found"}}));
    QVERIFY(!log.ParseSusConsParameters(scup));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Client <b>not</b> found")});
    // nNRA1 was present with "67", yet the text fields come back empty while DesiredConsumption
    // keeps 50000. On an error the string fields are reset and the number is left alone.
    QCOMPARE(scup.sNRA1, QString());
    QCOMPARE(scup.sBequestPerc, QString());
    QCOMPARE(scup.DesiredConsumption, 50000.0f);
}

// The test runs without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSusConsReply)
#include "test_susconsreply.moc"
