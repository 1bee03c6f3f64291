// The efficacy reply: what lands where, the horizon of its paths, the audit
// forecasts' flags, and a reply it cannot read leaving the earlier results whole.
#include "RecordingUi.h"
#include "ReplyFixtures.h"
#include "ReplyLog.h"

#include <QJsonObject>
#include <QtTest>

using namespace fixture;

// Each test puts a reply in memEfficacy and calls ParseEfficacy with EfficacyTarget pointing at a
// local TEfficacyData, then checks that target; the target is set before ParseEfficacy runs.
class TestEfficacyReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void efficacyFields();
    void efficacyHorizon_data();
    void efficacyHorizon();
    void efficacySfrTruth_data();
    void efficacySfrTruth();
    void efficacyFailureKeepsResults_data();
    void efficacyFailureKeepsResults();
};

void TestEfficacyReply::efficacyFields()
{
    TReplyLog log;
    TEfficacyData e;
    log.EfficacyTarget = &e;
    QJsonObject o = efficacyReply(4, 6, 2);
    // Giving one member as a quoted number checks that text such as "2.5" reads as the number 2.5,
    // just as a JSON number would.
    o[QStringLiteral("AvgYrsInRuin")] = QStringLiteral("2.5"); // a number given as text
    log.memEfficacy.SetText(json(o));
    log.ParseEfficacy();
    QCOMPARE(e.ProbRuin, 0.25f);
    QCOMPARE(e.AvgYrsInRuin, 2.5f);
    QCOMPARE(e.AvgBequestHomeVal, 410000.0f);
    QCOMPARE(e.MarketVol, 0.11f);
    QCOMPARE(e.AvgBequestVal, 0.0f);
    QCOMPARE(e.WealthAtNRA_Total.p5, 0.0f);
    QCOMPARE(e.WealthAtNRA_Total.p95, 4.0f);
    QCOMPARE(e.WealthAtNRA_Cash.arValues[1], 505.0f);
    QCOMPARE(e.WealthAtNRA_Cash.arFreq[10], 524.0f);
    // The horizon of 4 sets the length of every path, so each of the five rows in arWealthOverTime
    // and arSuperOverTime keeps only its first four values: row 2 is 2000 to 2003, and row 4 ends
    // at 4003.
    QCOMPARE(e.LongestTimeHorizon, 4);
    QCOMPARE(e.arWealthOverTime.size(), 5);
    QCOMPARE(e.arWealthOverTime[2], TSingleArray({2000, 2001, 2002, 2003})); // "Median"; the extra values ignored
    QCOMPARE(e.arWealthOverTime[4][3], 4003.0f);                            // "95"
    QCOMPARE(e.arSuperOverTime[1], TSingleArray({-1000, -1001, -1002, -1003}));
    QCOMPARE(e.arSFR.size(), 2);
    // The second audit row; its fields land in order from InvSimNo to YrSellSuper, and the ruin
    // flag sits between Yr2Dies and YrShortfall.
    const TSingleForecastResult &r = e.arSFR[1];
    QCOMPARE(r.InvSimNo, 102);
    QCOMPARE(r.Yr1Dies, 20);
    QCOMPARE(r.Yr2Dies, 25);
    QVERIFY(r.bolRuin);
    QCOMPARE(r.YrShortfall, 18);
    QCOMPARE(r.NoYrsInShortfall, 4);
    QCOMPARE(r.YrHomeEqRelease, 0);
    QCOMPARE(r.YrSellInvProp, 12);
    QCOMPARE(r.YrSellNonSuper, 0);
    QCOMPARE(r.YrSellSuper, 30);
}

void TestEfficacyReply::efficacyHorizon_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("horizon");
    QTest::addColumn<int>("sfr");
    // A horizon of 0 or below leaves the paths empty rather than failing: the test expects qMax(0,
    // horizon) values, so -3 gives paths of size 0 while LongestTimeHorizon still reads -3.
    QTest::newRow("0") << efficacyReply(0, 0, 0) << 0 << 0;
    QTest::newRow("-3") << efficacyReply(-3, 0, 0) << -3 << 0;
    QTest::newRow("as text") << efficacyReply(0, 2, 1) << 0 << 1;
    QJsonObject noCount = efficacyReply(2, 2, 3);
    // Without NoAuditForecasts no audit rows are read, even though the reply still carries three
    // of them, so arSFR ends empty.
    noCount.remove(QStringLiteral("NoAuditForecasts"));
    QTest::newRow("no audit count") << noCount << 2 << 0;
    QJsonObject o = efficacyReply(0, 2, 1);
    o[QStringLiteral("Horizon95Perc")] = QStringLiteral("2");
    QTest::newRow("horizon as text") << o << 2 << 1;
}

void TestEfficacyReply::efficacyHorizon()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, horizon);
    QFETCH(int, sfr);
    TRecordingUi ui;
    TReplyLog log;
    TEfficacyData e;
    // Four stale entries go into arSFR first, so ending with exactly sfr entries shows the parse
    // replaces the list rather than appending to it.
    e.arSFR.resize(4);
    log.EfficacyTarget = &e;
    log.memEfficacy.SetText(json(reply));
    log.ParseEfficacy();
    QCOMPARE(e.LongestTimeHorizon, horizon);
    QCOMPARE(e.arWealthOverTime.size(), 5);
    QCOMPARE(e.arSuperOverTime.size(), 5);
    for (int p = 0; p < 5; ++p) {
        QCOMPARE(e.arWealthOverTime[p].size(), qMax(0, horizon));
        QCOMPARE(e.arSuperOverTime[p].size(), qMax(0, horizon));
    }
    QCOMPARE(e.arSFR.size(), sfr);
    QVERIFY(ui.messages.isEmpty());
}

void TestEfficacyReply::efficacySfrTruth_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ruin");
    // The fourth field of an SFR row is the ruin flag; "Y", "True", "1" and "-1" read as true, and
    // "N", "False" and "0" read as false.
    for (const char *t : {"Y", "True", "1", "-1"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    for (const char *f : {"N", "False", "0"})
        QTest::newRow(f) << QString::fromLatin1(f) << false;
}

void TestEfficacyReply::efficacySfrTruth()
{
    QFETCH(QString, value);
    QFETCH(bool, ruin);
    TReplyLog log;
    TEfficacyData e;
    log.EfficacyTarget = &e;
    QJsonObject o = efficacyReply(1, 1, 1);
    // Only the flag varies in this ten-field row; YrShortfall, the field after it, shows that the
    // flag's text does not shift the fields that follow.
    o[QStringLiteral("SFR_1")] = QStringLiteral("7,20,25,%1,18,4,0,12,0,30").arg(value);
    log.memEfficacy.SetText(json(o));
    log.ParseEfficacy();
    QCOMPARE(e.arSFR.size(), 1);
    QCOMPARE(e.arSFR[0].bolRuin, ruin);
    QCOMPARE(e.arSFR[0].YrShortfall, 18);
}

void TestEfficacyReply::efficacyFailureKeepsResults_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");
    QJsonObject stats = efficacyReply(3, 3, 1);
    // A statistic with 24 values is refused, and the message names the member.
    stats[QStringLiteral("WealthAtNRA_InvProp")] = numbers(24, [](int i) { return i; });
    QTest::newRow("short statistics") << json(stats) << "WealthAtNRA_InvProp";
    // With a horizon of 4 but paths of 3 values, the message names WealthOverTime_5P and gives
    // both counts.
    QTest::newRow("short path") << json(efficacyReply(4, 3, 1)) << "WealthOverTime_5P has 3 values, 4 are needed";
    QJsonObject super = efficacyReply(3, 3, 1);
    // An empty string still reads as one empty value, so the path has 1 value against the 3
    // needed.
    super[QStringLiteral("SuperOverTime_95")] = QString();
    QTest::newRow("missing path") << json(super) << "SuperOverTime_95 has 1 values, 3 are needed";
    QJsonObject sfr = efficacyReply(3, 3, 2);
    sfr[QStringLiteral("SFR_2")] = QStringLiteral("1,2,3,N,5,6,7,8,9");
    QTest::newRow("short SFR") << json(sfr) << "SFR_2 has 9 values, 10 are needed";
    QJsonObject count = efficacyReply(3, 3, 2);
    // A count far beyond the two rows present fails at the first absent row, SFR_3, which reads as
    // a single empty value.
    count[QStringLiteral("NoAuditForecasts")] = 2000000000;
    QTest::newRow("count beyond the rows") << json(count) << "SFR_3 has 1 values";
    QTest::newRow("error page") << "Internal Server Error" << "it is not JSON";
}

void TestEfficacyReply::efficacyFailureKeepsResults()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);
    TRecordingUi ui;
    TReplyLog log;
    TEfficacyData e;
    log.EfficacyTarget = &e;
    // A good reply is parsed first, so the checks below show that the failed parse left its values
    // in place.
    log.memEfficacy.SetText(json(efficacyReply(2, 2, 1)));
    log.ParseEfficacy();

    log.memEfficacy.SetText(reply);
    const QString message = parseError([&] { log.ParseEfficacy(); });
    QVERIFY2(message.startsWith(QStringLiteral("The efficacy reply could not be read: ")), qPrintable(message));
    QVERIFY2(message.contains(error), qPrintable(message));
    // These values all come from the first, good reply: a ruin probability of 0.25, 300 as the
    // InvProp fifth percentile, a horizon of 2 and a first wealth path of {0, 1}.
    QCOMPARE(e.ProbRuin, 0.25f);
    QCOMPARE(e.WealthAtNRA_InvProp.p5, 300.0f);
    QCOMPARE(e.LongestTimeHorizon, 2);
    QCOMPARE(e.arWealthOverTime[0], TSingleArray({0, 1}));
    QCOMPARE(e.arSFR.size(), 1);
    QVERIFY(ui.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestEfficacyReply)
#include "test_efficacyreply.moc"
