// The stand-in's demography models called directly: the lines of the life
// expectancy and demographic simulation replies as the program reads them, and
// expectancies that follow health and gender.
#include "ModelFixtures.h"

#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <utility>

using namespace fixture;

// Each test builds request fields from the shared fixtures and calls a demography model at the
// fixed day. It then checks the reply line by line.
class TestDemographyModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void demographyLines_data();
    void demographyLines();
    void lifeExpectancyByHealthAndGender();
};

void TestDemographyModels::demographyLines_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("couple");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("fields");
    // count is the number of trailing key lines and fields is their width. Life-expectancy replies
    // have no trailing lines.
    QTest::newRow("life expectancy, single") << "lifeexpectancy" << false << QString() << QString() << 0 << 0;
    QTest::newRow("life expectancy, couple") << "lifeexpectancy" << true << QString() << QString() << 0 << 0;
    QTest::newRow("percentiles") << "demographicsims" << true << "Percentiles" << "Percentile_" << 100 << 7;
    QTest::newRow("histogram") << "demographicsims" << true << "Histogram" << "HistogramYr_" << 100 << 4;
    QTest::newRow("simulations, single") << "demographicsims" << false << "Show All Sims" << "Sims_" << 2000 << 7;
}

void TestDemographyModels::demographyLines()
{
    QFETCH(QString, resource);
    QFETCH(bool, couple);
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(int, count);
    QFETCH(int, fields);
    const bool sims = resource == "demographicsims";
    // kind is passed only to the simulations. qPrintable's buffer lives until the end of this full
    // expression, which is long enough because the fields are copied into strings.
    const TValues request = demographyFields(couple, sims ? "DemographicSimulations" : "LifeExpectancy",
                                             sims ? qPrintable(kind) : nullptr);
    const QStringList lines =
        QString::fromStdString(reply(resource, clientRow(QStringLiteral("couple")), request))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    static const QRegularExpression keyLine(QStringLiteral("^(EOX|Percentile|Yr\\d|HistogramYr_|Sims_)"));
    QVERIFY(!keyLine.match(lines[0]).hasMatch());
    // The reply holds one header line, the EOX line, the Percentiles line and 100 year lines,
    // which makes 103, followed by count key lines.
    QCOMPARE(lines.size(), 103 + count);

    const QStringList eox = lines[1].split(u','), tenth = lines[2].split(u',');
    QCOMPARE(eox.size(), 4);
    QCOMPARE(eox[0], "EOX");
    QCOMPARE(tenth.size(), 4);
    QCOMPARE(tenth[0], "Percentiles");
    QVERIFY(eox[1].toDouble() > 10 && eox[1].toDouble() < 40);
    // The partner's expectancy is positive only for a couple.
    QCOMPARE(eox[2].toDouble() > 0, couple);
    QVERIFY(tenth[1].toDouble() > eox[1].toDouble()); // 10 % outlive their expectancy by years
    // Holds the previous survival for each of the three columns, starting at 1. The partner's
    // column starts at 0 for a single client.
    double before[3] = {1, couple ? 1.0 : 0.0, 1};
    for (int t = 1; t <= 100; ++t) {
        const QStringList f = lines[2 + t].split(u',');
        QCOMPARE(f.size(), 7);
        QCOMPARE(f[0], QStringLiteral("Yr%1").arg(t));
        for (int v = 0; v < 3; ++v) {
            const double p = f[1 + v].toDouble(), q = f[4 + v].toDouble();
            QVERIFY(p >= 0 && p <= before[v] && q >= 0 && q <= 1);
            // Worked example: survival falling from 0.98 to 0.95 requires a death value of 0.03.
            QVERIFY(std::fabs(before[v] - p - q) < 2e-6); // the curve of death is the fall in survival
            before[v] = p;
        }
        if (!couple)
            QCOMPARE(f[2].toDouble(), 0.0);
    }
    // "NoDeathBeforeNRA": the client (64.5, retiring at 67) lives at least three more years.
    for (int i = 0; i < count; ++i) {
        const QStringList f = lines[103 + i].split(u',');
        QCOMPARE(f.size(), fields);
        // Sims_ lines are numbered from 0, the other keys from 1.
        QCOMPARE(f[0], key + QString::number(key == "Sims_" ? i : i + 1));
        // The first value is a year from 3 to 100. For a single client the fifth field is 0.
        // Histogram shares for the first three years are 0.
        if (key != "HistogramYr_")
            QVERIFY(f[1].toInt() >= 3 && f[1].toInt() <= 100 && (couple || f[4].toInt() == 0));
        else if (i < 3)
            QCOMPARE(f[1].toDouble(), 0.0);
    }
    if (key == "Percentile_") {
        // indexOf needs a whole-line match, so the Percentile_7 pattern does not match
        // Percentile_70 lines.
        QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("Percentile_7,.*"))) > 100);
        QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("Percentile_70,.*"))) > 100);
    }
    if (key == "HistogramYr_") {
        double share = 0;
        for (int i = 0; i < count; ++i)
            share += lines[103 + i].split(u',')[3].toDouble();
        // The histogram shares in the fourth field must add up to 1.
        QVERIFY(std::fabs(share - 1) < 1e-3);
    }
}

void TestDemographyModels::lifeExpectancyByHealthAndGender()
{
    // Reads the client's expectancy from the second field of the EOX line.
    auto expectancy = [](const char *gender, const char *health) {
        TValues f = demographyFields(false, "LifeExpectancy", nullptr);
        f["c_gender"] = gender;
        f["c_health"] = health;
        return QString::fromStdString(models::LifeExpectancyReplyAt(formOf(f), kToday))
            .section(QStringLiteral("\r\n"), 1, 1)
            .section(u',', 1, 1)
            .toDouble();
    };
    double previous = 0;
    // Health levels are listed from worst to best, each as a code and as full text.
    const std::pair<const char *, const char *> healths[] = {{"VeryPoor", "Very Poor"},
                                                             {"Worse", "Worse than Average"},
                                                             {"Average", "Average"},
                                                             {"Better", "Better than Average"},
                                                             {"Healthy", "Healthy"},
                                                             {"VeryHealthy", "Very Healthy"}};
    for (const auto &[code, text] : healths) {
        const double e = expectancy("M", code);
        QVERIFY2(e > previous, code);
        // The code and the full text must give the same expectancy.
        QCOMPARE(expectancy("Male", text), e);
        previous = e;
    }
    // A woman of average health must be expected to live more than two years longer than a man of
    // the same health.
    QVERIFY(expectancy("F", "Average") > expectancy("M", "Average") + 2);
    QCOMPARE(expectancy("Female", "Average"), expectancy("F", "Average"));
}

QTEST_GUILESS_MAIN(TestDemographyModels)
#include "test_demographymodels.moc"
