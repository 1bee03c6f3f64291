// The stand-in's single forecast called directly: its reply and audit table
// as the program's parsers and the audit workbook read them, and the year of
// retirement and of the first age pension.
#include "ModelFixtures.h"

#include <QJsonObject>
#include <QtTest>

#include <cmath>

using namespace fixture;

namespace {

// The number of a column letter ("A" = 1, "AA" = 27).
int columnNumber(const QString &letters)
{
    int n = 0;
    for (const QChar c : letters)
        n = n * 26 + (c.unicode() - 'A' + 1);
    return n;
}

} // namespace

class TestForecastModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void singleForecastAudit_data();
    void singleForecastAudit();
    void auditColumns_data();
    void auditColumns();
    void retirementYear_data();
    void retirementYear();
};

void TestForecastModel::singleForecastAudit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("invSimType");
    QTest::addColumn<int>("rows"); // until the younger reaches 100
    QTest::newRow("couple, best estimate") << "couple" << "D" << 51;
    QTest::newRow("couple, simulation") << "couple" << "S" << 51;
    QTest::newRow("single, percentile") << "single" << "P" << 40;
    QTest::newRow("retired") << "retired" << "D" << 29;
}

void TestForecastModel::singleForecastAudit()
{
    QFETCH(QString, kind);
    QFETCH(QString, invSimType);
    QFETCH(int, rows);
    const TClientRow c = clientRow(kind);
    TValues fields = projectionFields(c, QStringLiteral("singleforecast"));
    fields["InvSimType"] = invSimType.toStdString();
    fields["InvSimNo"] = invSimType == "P" ? "25" : "42";
    const QJsonObject o = json(reply(QStringLiteral("singleforecast"), c, fields));
    for (const char *m : {"Yr1Dies", "Yr2Dies", "YrRetired", "YrShortfall", "YrHomeEqRelease", "YrSellHome",
                          "YrSellInvProp", "YrSellSuper", "YrSellNonSuper", "ExperiencedShortfall",
                          "NoYrsInShortfall", "WealthAtNRA_House", "WealthAtNRA_Shares", "WealthAtNRA_Super",
                          "WealthAtNRA_Cash", "WealthAtNRA_InvProp", "WealthAtNRA_Other", "BequestValTot",
                          "BequestValSuper", "BequestValHome", "ProbCapitalLoss", "AvgSizeOfMarketLoss", "MarketVol"})
        QVERIFY2(o.contains(QLatin1String(m)), m);
    QVERIFY(o.value(QStringLiteral("ExperiencedShortfall")).isBool());

    const QString audit = o.value(QStringLiteral("Audit")).toString();
    QVERIFY(!audit.contains(u'\n') && !audit.contains(u'\r'));
    const QStringList lines = audit.split(QStringLiteral("/r/n"));
    QCOMPARE(lines.size(), rows + 1);
    QVERIFY(lines[0].startsWith(QStringLiteral("Year,")));
    const int yr1Dies = o.value(QStringLiteral("Yr1Dies")).toInt();
    const int retired = o.value(QStringLiteral("YrRetired")).toInt();
    double cpi = 1, awote = 1;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        QVERIFY2(lines[i].size() >= 25 && f.size() == 93 && !f.contains(QString()), qPrintable(lines[i]));
        for (int col = 0; col < 93; ++col) {
            bool ok = false;
            f[col].toDouble(&ok);
            QVERIFY2(ok || col == 3 || col == 4, qPrintable(QStringLiteral("row %1 column %2: %3").arg(i).arg(col).arg(f[col])));
        }
        // The program's price index from the inflation column matches the table's
        // own indices, which the balance sheet deflates by.
        cpi *= 1 + f[5].toDouble();
        awote *= 1 + f[6].toDouble();
        QVERIFY(std::fabs(cpi - f[16].toDouble()) < 1e-4);
        QVERIFY(std::fabs(awote - f[17].toDouble()) < 1e-4);
        QCOMPARE(f[0].toInt(), i);
        const QString status = f[3];
        const QString expected = i >= yr1Dies ? "Dead" : i < retired ? "Active" : i == retired ? "Retires" : "Retired";
        QCOMPARE(status, expected);
        QVERIFY(QStringList({"Active", "Retires", "Retired", "Dead", "N.A."}).contains(f[4]));
    }
    const QString details = o.value(QStringLiteral("ClientDetails")).toString();
    QVERIFY(details.contains(QStringLiteral("/r/n")) && !details.contains(u'\n'));
}

void TestForecastModel::auditColumns_data()
{
    // Each balance at the start of the year and its column at the end, as the
    // workbook's Results sheet heads them (year 1 in column B); the balance
    // sheet reads the start columns. Each year ends where the next begins.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("home") << "AA" << "AF";
    QTest::newRow("mortgage") << "AB" << "AG";
    QTest::newRow("investment property") << "AH" << "AN";
    QTest::newRow("property debt") << "AI" << "AO";
    QTest::newRow("shares") << "AP" << "AV";
    QTest::newRow("margin account") << "AQ" << "AW";
    QTest::newRow("cash") << "AX" << "BC";
    QTest::newRow("credit card") << "AY" << "BD";
    QTest::newRow("non-financial assets") << "BE" << "BF";
    QTest::newRow("client's super") << "BQ" << "BW";
    QTest::newRow("partner's super") << "BX" << "CD";
}

void TestForecastModel::auditColumns()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    // A couple with every kind of asset and debt, on a volatile path.
    TClientRow c = clientRow(QStringLiteral("couple"));
    c.values["InvProperties"] = "450000.00";
    c.values["InvPropDebt"] = "200000.00";
    c.values["InvPropRepay"] = "15";
    c.values["RentIncome"] = "18000.00";
    c.values["MarginAcc"] = "20000.00";
    c.values["MarginRepay"] = "5";
    TValues fields = projectionFields(c, QStringLiteral("singleforecast"));
    fields["InvSimType"] = "S";
    const QStringList lines = json(reply(QStringLiteral("singleforecast"), c, fields))
                                  .value(QStringLiteral("Audit"))
                                  .toString()
                                  .split(QStringLiteral("/r/n"));
    const int from = columnNumber(start) - 2, to = columnNumber(end) - 2;
    int moving = 0;
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const QStringList year = lines[i].split(u','), next = lines[i + 1].split(u',');
        QCOMPARE(next[from], year[to]);
        moving += year[from] != year[to];
    }
    QVERIFY2(moving > 0, "the balance never moves: not a balance column");
}

void TestForecastModel::retirementYear_data()
{
    // A single client of an age with a retirement age: the year in which the
    // age at its end first reaches the retirement age is the year of
    // retirement; the age pension starts in the first year without a salary
    // whose age column reads 67 or more.
    QTest::addColumn<double>("age");
    QTest::addColumn<int>("nra");
    QTest::addColumn<int>("yrRetired");
    QTest::addColumn<int>("firstPensionAge"); // the age column of the first row with a pension
    QTest::newRow("58.7, retiring at 67") << 58.7 << 67 << 9 << 67; // 0.3 of a salary leaves a pension
    QTest::newRow("just over 59, retiring at 67") << 59.01 << 67 << 8 << 68;
    QTest::newRow("66.9, retiring at 67") << 66.9 << 67 << 1 << 67;
    QTest::newRow("66.5, retired at 66") << 66.5 << 66 << 0 << 67;
    QTest::newRow("40.2, retiring at 60") << 40.2 << 60 << 20 << 67;
}

void TestForecastModel::retirementYear()
{
    QFETCH(double, age);
    QFETCH(int, nra);
    QFETCH(int, yrRetired);
    QFETCH(int, firstPensionAge);
    TClientRow c = clientRow(QStringLiteral("single"));
    c.values["DOB"] = dobForAge(age);
    c.values["NRA"] = std::to_string(nra);
    c.values["Super1"] = "60000.00"; // little enough for a pension
    TValues fields = projectionFields(c, QStringLiteral("singleforecast"));
    fields["AnnualConsumption"] = "30000";
    const QJsonObject o = json(reply(QStringLiteral("singleforecast"), c, fields));
    QCOMPARE(o.value(QStringLiteral("YrRetired")).toInt(), yrRetired);
    const QStringList lines = o.value(QStringLiteral("Audit")).toString().split(QStringLiteral("/r/n"));
    int firstPension = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        if (f[3] == "Retires") {
            QCOMPARE(i, yrRetired);
            QCOMPARE(f[1].toInt(), nra); // the age column of the year of retirement
        }
        if (f[3] == "Dead")
            break;
        if (!firstPension && f[columnNumber(QStringLiteral("CE")) - 2].toDouble() > 0)
            firstPension = f[1].toInt();
    }
    QCOMPARE(firstPension, firstPensionAge);
}

QTEST_GUILESS_MAIN(TestForecastModel)
#include "test_forecastmodel.moc"
