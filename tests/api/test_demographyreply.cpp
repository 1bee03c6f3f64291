// The demography replies: life expectancy and the demographic simulations of
// each kind, and a reply cut short or not a reply at all leaving the earlier
// results whole.
#include "RecordingUi.h"
#include "ReplyFixtures.h"
#include "ReplyLog.h"

#include <QtTest>

using namespace fixture;

namespace {

// Percentile p holds 10p + 1 .. 10p + 6.
QStringList percentileLines()
{
    QStringList l;
    // Example: p = 7 gives "Percentile_7,71,72,73,74,75,76". No value repeats across lines, so a
    // line read for the wrong percentile shows.
    for (int p = 1; p <= 100; ++p)
        l << QStringLiteral("Percentile_%1,").arg(p) + numbers(6, [p](int k) { return 10 * p + k + 1; });
    return l;
}

// Results no reply here holds: e0x 9 and every survival 0.5. If a refused parse wrote anything,
// these values would change.
TLifeExpResults filledLifeExp()
{
    TLifeExpResults r;
    r.e0x = 9;
    r.ar_tPx.Fill(0.5f);
    return r;
}

} // namespace

// Each test builds its own TRecordingUi, log and memo. The TRecordingUi is where the messages the
// tests check arrive.
class TestDemographyReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lifeExpLines_data();
    void lifeExpLines();
    void lifeExpShortReplies_data();
    void lifeExpShortReplies();
    void lifeExpEveryCutIsRefused();
    void lifeExpNotAReply_data();
    void lifeExpNotAReply();
    void demogPercentilesSearch();
    void demogKinds_data();
    void demogKinds();
    void demogShortReplyKeepsResults_data();
    void demogShortReplyKeepsResults();
};

void TestDemographyReply::lifeExpLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("join");
    QTest::newRow("full") << lifeLines() << QStringLiteral("\r\n");
    QTest::newRow("LF line ends") << lifeLines() << QStringLiteral("\n");
    QStringList trailing = lifeLines();
    trailing << QString() << QString();
    QTest::newRow("blank lines after the table") << trailing << QStringLiteral("\r\n");
    QStringList keyInValue = lifeLines();
    // "EOX" and "Yr1" appear as values in other lines, not as first fields. Only a line's first
    // field counts as its key, so the results below are unchanged.
    keyInValue[0] = QStringLiteral("Heading,Yr1,EOX");
    keyInValue.insert(3, QStringLiteral("Note,Yr1,9,9,9,9,9,9"));
    QTest::newRow("key inside a value is no hit") << keyInValue << QStringLiteral("\r\n");
}

void TestDemographyReply::lifeExpLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, join);
    TRecordingUi ui;
    TReplyLog log;
    TReplyMemo mem;
    mem.SetText(lines.join(join));
    bool ok = false;
    const TLifeExpResults r = log.ParseLifeExpResults(mem, &ok);
    QVERIFY(ok);
    // e0x, e0y and Pe0xy come from the EOX and Percentiles lines. Year t fills ar_tPx with its
    // first value, t + 0.1, and ar_tPxyQxy with its sixth, t + 0.6.
    QCOMPARE(r.e0x, 20.5f);
    QCOMPARE(r.e0y, 23.25f);
    QCOMPARE(r.Pe0xy, 35.5f);
    for (int t = 1; t <= 100; ++t) {
        QCOMPARE(r.ar_tPx[t], float(t + 0.1));
        QCOMPARE(r.ar_tPxyQxy[t], float(t + 0.6));
    }
    QVERIFY(ui.messages.isEmpty());
}

// A reply is whole only with every line and every field: a break in the
// framing ends the body as if it were whole, and the years after it must not
// read as a survival of 0. The message names the first line that is missing
// or short; the values before it are read.
void TestDemographyReply::lifeExpShortReplies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("lastYear"); // the last year read
    const QString full = lifeLines().join(QStringLiteral("\r\n"));
    QTest::newRow("80 year lines") << lifeLines(80).join(QStringLiteral("\r\n")) << "it has no line Yr81" << 80;
    // year40 is where the line "Yr40," starts. Fourteen characters keep "Yr40,40.1,40.2", which is
    // three fields, so years 1 to 39 are read.
    const qsizetype year40 = full.indexOf(QLatin1String("\r\nYr40,")) + 2;
    QTest::newRow("cut inside the line of year 40")
        << full.left(year40 + 14) << "its line Yr40 has 3 fields, 7 are needed" << 39;
    QTest::newRow("cut after the last comma") << full.left(full.lastIndexOf(QLatin1Char(',')) + 1)
                                              << "its line Yr100 has 6 fields" << 99;
    QStringList sixFields = lifeLines();
    sixFields[3 + 4] = QStringLiteral("Yr5,1,2,3,4,5");
    QTest::newRow("year line of six fields") << sixFields.join(QStringLiteral("\r\n")) << "its line Yr5 has 6" << 4;
    QStringList noPercentiles = lifeLines();
    noPercentiles.removeAt(2);
    QTest::newRow("no Percentiles line") << noPercentiles.join(QStringLiteral("\r\n")) << "it has no line Percentiles"
                                         << 0;
    // Dropping the heading puts EOX on the first line. The first line is never searched, so EOX
    // counts as missing.
    QTest::newRow("EOX on the first line") << lifeLines().mid(1).join(QStringLiteral("\r\n")) << "it has no line EOX"
                                           << 0;
    QTest::newRow("heading only") << lifeLines(0).first() << "it has no line EOX" << 0;
    QTest::newRow("error page") << "<html>\r\n<body>502 Bad Gateway</body>\r\n</html>\r\n" << "it has no line EOX" << 0;
    QTest::newRow("empty") << "" << "it has no line EOX" << 0;
}

void TestDemographyReply::lifeExpShortReplies()
{
    QFETCH(QString, text);
    QFETCH(QString, names);
    QFETCH(int, lastYear);
    TRecordingUi ui;
    TReplyLog log;
    TReplyMemo mem;
    mem.SetText(text);
    // ok starts true, so the parser must clear it itself on a short reply.
    bool ok = true;
    const TLifeExpResults r = log.ParseLifeExpResults(mem, &ok);
    QVERIFY(!ok);
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].startsWith(QStringLiteral("Error processing request The life-expectancy reply could not be "
                                                      "read: ")),
             qPrintable(ui.messages[0]));
    QVERIFY2(ui.messages[0].contains(names), qPrintable(ui.messages[0]));
    for (int t = 1; t <= 100; ++t)
        QCOMPARE(r.ar_tPx[t], t <= lastYear ? float(t + 0.1) : 0.0f);
}

// Whatever line a reply ends at, short of its last, it is refused; whole, it is read.
void TestDemographyReply::lifeExpEveryCutIsRefused()
{
    TRecordingUi ui;
    TReplyLog log;
    TLifeExpResults target = filledLifeExp();
    // Points the request's own parser at target, which starts as filledLifeExp's values.
    log.CalcLifeExpTarget = &target;
    const QString full = lifeLines().join(QStringLiteral("\r\n"));
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        // A cut inside the last number of the last line leaves a line that looks whole.
        if (cut > full.lastIndexOf(QLatin1Char(',')) + 1)
            break;
        log.memCalcLifeExp.SetText(full.left(cut));
        const QString message = parseError([&] { log.ParseCalcLifeExpResponse(); });
        QVERIFY2(message.startsWith(QStringLiteral("The life-expectancy reply could not be read: ")),
                 qPrintable(QStringLiteral("cut at %1: \"%2\"").arg(cut).arg(message)));
        // After every refused cut, target still holds its earlier value.
        QCOMPARE(target.e0x, 9.0f);
    }
    log.memCalcLifeExp.SetText(full);
    log.ParseCalcLifeExpResponse();
    QCOMPARE(target.e0x, 20.5f);
    QCOMPARE(target.ar_tPyQy[100], 100.5f);
    QVERIFY(ui.messages.isEmpty());
}

// The request's own parser leaves the target as it was and raises: its caller
// says what went wrong, as for a reply cut off in transport.
void TestDemographyReply::lifeExpNotAReply_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("error page") << "<html>\r\n<body>502 Bad Gateway</body>\r\n</html>\r\n";
    QTest::newRow("empty") << "";
    QTest::newRow("EOX only on the first line") << "EOX,20,21,22\r\nnothing";
    QTest::newRow("40 year lines") << lifeLines(40).join(QStringLiteral("\r\n"));
}

void TestDemographyReply::lifeExpNotAReply()
{
    QFETCH(QString, text);
    TRecordingUi ui;
    TReplyLog log;
    TLifeExpResults target = filledLifeExp();
    log.CalcLifeExpTarget = &target;
    log.memCalcLifeExp.SetText(text);
    // This parser raises and puts no message in the ui; its caller reports the error.
    const QString message = parseError([&] { log.ParseCalcLifeExpResponse(); });
    QVERIFY2(message.startsWith(QStringLiteral("The life-expectancy reply could not be read: ")), qPrintable(message));
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(target.e0x, 9.0f);
    QCOMPARE(target.ar_tPx[100], 0.5f);

    // Afterwards a whole reply with LF line ends fills the same target.
    log.memCalcLifeExp.SetText(lifeLines().join(QLatin1Char('\n')));
    log.ParseCalcLifeExpResponse();
    QCOMPARE(target.e0x, 20.5f);
    QCOMPARE(target.ar_tPyQy[100], 100.5f);
    QVERIFY(ui.messages.isEmpty());
}

void TestDemographyReply::demogPercentilesSearch()
{
    TRecordingUi ui;
    TReplyLog log;
    TAuditData audit;
    log.AuditTarget = &audit;

    log.memDemogSims.SetText((lifeLines() + percentileLines()).join(QStringLiteral("\r\n")));
    // Percentile p fills arDemogPercentiles[p]: Yr1Dies takes the first value, 10p + 1, and
    // Yr2Frail the sixth, 10p + 6. No simulations are filled for this kind.
    log.ParseDemographicSims(QStringLiteral("Percentiles"));
    QCOMPARE(audit.LE.e0x, 20.5f);
    QCOMPARE(audit.DS.arDemogPercentiles[1].Yr1Dies, 11);
    QCOMPARE(audit.DS.arDemogPercentiles[6].Yr1Dies, 61);
    QCOMPARE(audit.DS.arDemogPercentiles[7].Yr1Dies, 71);
    QCOMPARE(audit.DS.arDemogPercentiles[7].Yr2Frail, 76);
    QCOMPARE(audit.DS.arDemogPercentiles[70].Yr1Dies, 701);
    QCOMPARE(audit.DS.arDemogPercentiles[70].Yr2Frail, 706);
    QCOMPARE(audit.DS.arDemogPercentiles[100].Yr1Sick, 1002);
    QVERIFY(audit.DS.arSims.isEmpty());

    // Percentile 7 missing: "Percentile_70" is not taken for it, and the reply is refused.
    QStringList missing7 = percentileLines();
    // Index 6 is the line Percentile_7. Percentile_70 starts with the same text, so only a match
    // on the whole key refuses the reply.
    missing7.removeAt(6);
    log.memDemogSims.SetText((lifeLines() + missing7).join(QStringLiteral("\r\n")));
    const QString message = parseError([&] { log.ParseDemographicSims(QStringLiteral("Percentiles")); });
    QVERIFY2(message.contains(QLatin1String("it has no line Percentile_7;")), qPrintable(message));
    // The refusal leaves the values from the first parse in place.
    QCOMPARE(audit.DS.arDemogPercentiles[7].Yr1Dies, 71);
    QVERIFY(ui.messages.isEmpty());
}

void TestDemographyReply::demogKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("histogram");
    QTest::addColumn<bool>("sims");
    QTest::newRow("Histogram") << "Histogram" << true << false;
    QTest::newRow("Simulations") << "Simulations" << false << true;
    QTest::newRow("Percentiles") << "Percentiles" << false << false;
    QTest::newRow("other") << "Whatever" << false << false;
}

void TestDemographyReply::demogKinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, histogram);
    QFETCH(bool, sims);
    QStringList lines = lifeLines() + percentileLines();
    for (int t = 1; t <= 100; ++t)
        lines << QStringLiteral("HistogramYr_%1,0.%2,0.5,1").arg(t).arg(t, 3, 10, QLatin1Char('0'));
    for (int s = 0; s < 2000; ++s)
        lines << QStringLiteral("Sims_%1,%2,2,3,4,5,%3").arg(s).arg(s % 97).arg(s);
    TRecordingUi ui;
    TReplyLog log;
    TAuditData audit;
    // Preset values. Kinds not asked for must be cleared: no simulations, and a histogram of
    // zeros.
    audit.DS.arSims.resize(5);
    audit.DS.arHistogram[3][1] = 9;
    log.AuditTarget = &audit;
    log.memDemogSims.SetText(lines.join(QStringLiteral("\r\n")));
    log.ParseDemographicSims(kind);
    // The life-expectancy lines are read for every kind, even an unknown one.
    QCOMPARE(audit.LE.Pe0x, 30.0f);
    QCOMPARE(audit.DS.arHistogram[1][1], histogram ? 0.001f : 0.0f);
    QCOMPARE(audit.DS.arHistogram[3][1], histogram ? 0.003f : 0.0f);
    QCOMPARE(audit.DS.arHistogram[100][3], histogram ? 1.0f : 0.0f);
    QCOMPARE(audit.DS.arSims.size(), sims ? 2000 : 0);
    if (sims) {
        QCOMPARE(audit.DS.arSims[0].Yr2Frail, 0);
        QCOMPARE(audit.DS.arSims[1999].Yr1Dies, 1999 % 97);
        QCOMPARE(audit.DS.arSims[1999].Yr2Frail, 1999);
    }
    QCOMPARE(audit.DS.arDemogPercentiles[1].Yr1Dies, kind == QLatin1String("Percentiles") ? 11 : 0);
    QVERIFY(ui.messages.isEmpty());
}

// A reply cut short anywhere, in its life-expectancy lines or in those of
// the kind asked for, is refused and leaves the results as they were.
void TestDemographyReply::demogShortReplyKeepsResults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("names");
    QStringList histogram, sims;
    for (int t = 1; t <= 100; ++t)
        histogram << QStringLiteral("HistogramYr_%1,0.1,0.2,0.3").arg(t);
    for (int s = 0; s < 2000; ++s)
        sims << QStringLiteral("Sims_%1,1,2,3,4,5,6").arg(s);
    auto reply = [](const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); };
    QTest::newRow("service page") << "Simulations" << "<html><body>Service unavailable</body></html>"
                                  << "it has no line EOX";
    // Sixty year lines end the reply inside its life-expectancy part.
    QTest::newRow("cut in the year lines") << "Percentiles" << reply(lifeLines(60)) << "it has no line Yr61";
    QTest::newRow("99 percentile lines") << "Percentiles" << reply(lifeLines() + percentileLines().mid(0, 99))
                                         << "it has no line Percentile_100";
    QTest::newRow("50 histogram lines") << "Histogram" << reply(lifeLines() + histogram.mid(0, 50))
                                        << "it has no line HistogramYr_51";
    QStringList shortHistogram = histogram;
    // The last histogram line has two values instead of three.
    shortHistogram[99] = QStringLiteral("HistogramYr_100,0.1,0.2");
    QTest::newRow("last histogram line cut") << "Histogram" << reply(lifeLines() + shortHistogram)
                                             << "its line HistogramYr_100 has 3 fields, 4 are needed";
    QTest::newRow("1500 simulation lines") << "Simulations" << reply(lifeLines() + sims.mid(0, 1500))
                                           << "it has no line Sims_1500";
    QStringList shortSims = sims;
    shortSims[1999] = QStringLiteral("Sims_1999,1,2,3,4");
    QTest::newRow("last simulation line cut") << "Simulations" << reply(lifeLines() + shortSims)
                                              << "its line Sims_1999 has 5 fields, 7 are needed";
}

void TestDemographyReply::demogShortReplyKeepsResults()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, names);
    TRecordingUi ui;
    TReplyLog log;
    TAuditData audit;
    // Each result is preset to a value no reply here holds. Every check below expects it unchanged
    // after the refusal, and the message to reach the caller, not the ui.
    audit.LE = filledLifeExp();
    audit.DS.arSims.resize(2000);
    audit.DS.arSims[5].Yr1Dies = 44;
    audit.DS.arHistogram[3][1] = 0.25f;
    audit.DS.arDemogPercentiles[9].Yr2Sick = 12;
    log.AuditTarget = &audit;
    log.memDemogSims.SetText(text);
    const QString message = parseError([&] { log.ParseDemographicSims(kind); });
    QVERIFY2(message.startsWith(QStringLiteral("The demographic simulations reply could not be read: ")),
             qPrintable(message));
    QVERIFY2(message.contains(names), qPrintable(message));
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(audit.LE.e0x, 9.0f);
    QCOMPARE(audit.LE.ar_tPx[100], 0.5f);
    QCOMPARE(audit.DS.arSims.size(), 2000);
    QCOMPARE(audit.DS.arSims[5].Yr1Dies, 44);
    QCOMPARE(audit.DS.arHistogram[3][1], 0.25f);
    QCOMPARE(audit.DS.arDemogPercentiles[9].Yr2Sick, 12);
}

QTEST_GUILESS_MAIN(TestDemographyReply)
#include "test_demographyreply.moc"
