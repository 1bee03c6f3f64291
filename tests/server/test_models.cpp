// The stand-in's models called directly: the shape of each reply as the
// program's parsers read it, determinism, the direction of each input's
// effect, the time of a default sustainable-consumption request, and the
// handlers of the modelling resources.
#include "Models.h"
#include "ModelsInternal.h"
#include "Standin.h"
#include "StoreColumns.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

using TValues = std::map<std::string, std::string>;

// A fixed day, so that ages do not move between runs.
constexpr int kToday = 20089; // 2025-01-01

std::string dobForAge(double age) { return models::DaysToIsoDate(kToday - int(age * 365.25)); }

// Three households: a working couple, a single working woman and a retired man.
TValues clientValues(const QString &kind)
{
    TValues v = {
        {"Title", "Mr"}, {"Gender", "Male"}, {"Health", "Average"}, {"PartnerGender", "Female"},
        {"PartnerHealth", "Average"}, {"DOB", dobForAge(52.3)}, {"PartnerDOB", dobForAge(49.6)}, {"NRA", "65"},
        {"PartnerNRA", "65"}, {"Couple", "True"}, {"Cash", "30000.00"}, {"Home", "900000.00"},
        {"InvProperties", "0.00"}, {"Shares", "50000.00"}, {"NonFinAssets", "40000.00"}, {"Super1", "250000.00"},
        {"Super2", "150000.00"}, {"OwnBusiness", "0.00"}, {"CreditCard", "2000.00"}, {"Mortgage", "100000.00"},
        {"InvPropDebt", "0.00"}, {"MarginAcc", "0.00"}, {"BusinessDebt", "0.00"}, {"CreditCardRepay", "1"},
        {"MortgageRepay", "10"}, {"InvPropRepay", "0"}, {"MarginRepay", "0"}, {"BusinessDebtRepay", "0"},
        {"RentIncome", "0.00"}, {"SuperGrowthNow", "70.00"}, {"SuperGrowthNRA", "50.00"},
        {"SuperGrowth85", "30.00"}, {"NonSuperGrowthNow", "70.00"}, {"NonSuperGrowthNRA", "50.00"},
        {"MonthsLiquidity", "12"}, {"ClientSuperFund", "I"}, {"PartnerSuperFund", "I"},
        {"SAAR_Death_Now_1", "400000.00"}, {"SAAR_Death_NRA_1", "100000.00"}, {"Salary1", "110000.00"},
        {"Salary2", "70000.00"}, {"TimeWorked1", "100.000,"}, {"TimeWorked2", "100.000,"},
        {"SavingsPerc1", "12.000,"}, {"SavingsPerc2", "12.000,"}, {"RxIncome1", ""}, {"RxIncome2", ""},
        {"RxIncomeJoint", ""}, {"DiscSpendInRx", "20000.000,15000.000,10000.000,5000.000,0.000,"}, {"PostRxWork1", "0.00"},
        {"PostRxWorkSavings1", "0.00"}, {"PostRxWork2", "0.00"}, {"PostRxWorkSavings2", "0.00"},
        {"PostRxWorkYrs1", "0"}, {"PostRxWorkYrs2", "0"}, {"QxBenFixed1", "15000.00"}, {"QxBenFixed2", "15000.00"},
        {"QxBenOtherPerc1", "0.00"}, {"QxBenOtherPerc2", "0.00"},
    };
    if (kind == "single") {
        v["Gender"] = "Female";
        v["Health"] = "Healthy";
        v["DOB"] = dobForAge(60.2);
        v["NRA"] = "66";
        v["Couple"] = "False";
        v["Salary1"] = "75000.00";
        v["Super1"] = "280000.00";
        v["Home"] = "600000.00";
        v["Mortgage"] = "0.00";
    } else if (kind == "retired") {
        v["DOB"] = dobForAge(71.5);
        v["Couple"] = "False";
        v["Salary1"] = "0.00";
        v["Super1"] = "420000.00";
        v["Mortgage"] = "0.00";
        v["Health"] = "Worse than Average";
    }
    return v;
}

TClientRow clientRow(const QString &kind)
{
    TClientRow c;
    c.client_id = "{11111111-2222-3333-4444-555555555555}";
    c.adviser_id = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
    c.values = clientValues(kind);
    return c;
}

// The request fields as the program sends them for each projection resource.
TValues projectionFields(const TClientRow &c, const QString &resource)
{
    TValues f = {
        {"hash", "00000000000000000000000000000000"}, {"AdviserID", c.adviser_id}, {"ClientID", c.client_id},
        {"NRA", c.values.at("NRA")}, {"PartnerNRA", c.values.at("PartnerNRA")}, {"SuperGrowthNow", "70.00"},
        {"SuperGrowthNRA", "50.00"}, {"SuperGrowth85", "30.00"}, {"ClientSuperFund", "I"},
        {"PartnerSuperFund", "I"}, {"TimeWorked1", c.values.at("TimeWorked1")},
        {"TimeWorked2", c.values.at("TimeWorked2")}, {"SavingsPerc1", c.values.at("SavingsPerc1")},
        {"SavingsPerc2", c.values.at("SavingsPerc2")}, {"Audit", "F"}, {"HomeEqReleasePerc", "0"},
        {"AgePensionEscRate", "C"}, {"PropnOfDiscSpendingConsumed", "100"}, {"PropnOfDeathBenConsumed", "100"},
    };
    if (resource != "efficacy")
        for (const char *k : {"PostRxWork1", "PostRxWork2", "PostRxWorkYrs1", "PostRxWorkYrs2"})
            f[k] = std::to_string(int(models::ToNumber(c.values.at(k))));
    if (resource != "suscon")
        f["AnnualConsumption"] = "75000"; // about a 10 % chance of a shortfall for the couple
    if (resource == "singleforecast") {
        f.insert({{"InvSimType", "D"}, {"InvSimNo", "1"}, {"DemSimType", "D"}, {"DemSimNo", "1"},
                  {"AddLifeExpYrs", "5"}});
    } else {
        f.insert({{"InvSimGranularity", "EveryPercentile"}, {"InvSimGranPerc", "-1"},
                  {"DemSimGranularity", "Every10th"}, {"DemSimGranPerc", "-1"}});
    }
    return f;
}

// The saved what-if parameters as the what-if wizard sends them: each text differs from the others.
TValues savedParamsFields()
{
    return {{"sNRA1", "67"},           {"sNRA2", "65"},          {"sAgePension", "W"},
            {"sSavings1", "250"},      {"sSavings2", "120"},     {"sPostRxWork1", "20000.00"},
            {"sPostRxWork2", "15000.50"}, {"sPostRxWorkYrs1", "3"}, {"sPostRxWorkYrs2", "2"},
            {"sHomeEqRelease", "20"},  {"sGrowthNow", "70.00"},  {"sGrowthNRA", "50.00"},
            {"sGrowth85", "30.00"},    {"sDiscSpendPerc", "-10"}, {"sBequestPerc", "25"},
            {"sSuper1", "R"},          {"sSuper2", "S"},         {"DesiredConsumption", "64000"}};
}

TFormFields formOf(const TValues &values)
{
    TFormFields f;
    for (const auto &[k, v] : values)
        f.Add(k, v);
    return f;
}

TValues demographyFields(bool couple, const char *calcType, const char *kind)
{
    TValues f = {{"c_dob", dobForAge(64.5)}, {"c_gender", "M"}, {"c_health", "Average"}, {"c_tot_wealth", "0"},
                 {"c_couple", couple ? "1" : "0"}, {"p_dob", dobForAge(61.0)}, {"p_gender", "F"},
                 {"p_health", "Better"}, {"s_calctype", calcType}, {"s_output", "C"},
                 {"s_username", "demo@tallyra.example"}, {"s_enc_token", "0"}};
    if (kind) {
        f.insert({{"NRA1", "67.0"}, {"NRA2", "65.0"}, {"NoDeathBeforeNRA", "1"}, {"CalcnType", kind}});
    }
    return f;
}

std::string reply(const QString &resource, const TClientRow &c, const TValues &fields)
{
    const TFormFields f = formOf(fields);
    if (resource == "singleforecast")
        return models::SingleForecastReplyAt(c, f, kToday);
    if (resource == "efficacy")
        return models::EfficacyReplyAt(c, f, kToday);
    if (resource == "suscon")
        return models::SusConReplyAt(c, f, kToday);
    if (resource == "lifeexpectancy")
        return models::LifeExpectancyReplyAt(f, kToday);
    return models::DemographicSimsReplyAt(f, kToday);
}

QJsonObject json(const std::string &text)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (!d.isObject())
        qFatal("reply is no JSON object: %s", qPrintable(error.errorString()));
    return d.object();
}

// A comma list as the program splits it (empty fields skipped).
QStringList values(const QString &text) { return text.split(u',', Qt::SkipEmptyParts); }

struct TSusConRow {
    double amount, probRuin;
};

QList<TSusConRow> susconRows(const QJsonObject &o)
{
    QList<TSusConRow> rows;
    for (int r = 0; r <= 10; ++r) {
        const QStringList v = values(o.value(QStringLiteral("SC_Results_%1").arg(r)).toString());
        if (v.size() < 10)
            qFatal("row %d has %d values", r, int(v.size()));
        rows.append({v[0].toDouble(), v[1].toDouble()});
    }
    return rows;
}

// The amount sustainable at a shortfall probability, interpolated as the sustainable-consumption view does.
double sustainableAt(const QList<TSusConRow> &rows, double shortfall)
{
    int k = 0;
    while (k <= 10 && rows[k].probRuin <= shortfall)
        ++k;
    const int i = std::clamp(k > 10 ? 0 : k, 1, 10);
    if (rows[i].probRuin == rows[i - 1].probRuin)
        return rows[i - 1].amount;
    return rows[i - 1].amount
        + (shortfall - rows[i - 1].probRuin) / (rows[i].probRuin - rows[i - 1].probRuin)
        * (rows[i].amount - rows[i - 1].amount);
}

} // namespace

class TestModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameInputsSameReply_data();
    void sameInputsSameReply();
    void aSimulationNumberCountsOnlyForOneSimulation_data();
    void aSimulationNumberCountsOnlyForOneSimulation();
    void singleForecastAudit_data();
    void singleForecastAudit();
    void auditColumns_data();
    void auditColumns();
    void retirementYear_data();
    void retirementYear();
    void demoClientsRetirementSteps_data();
    void demoClientsRetirementSteps();
    void deathsBeforeRetirement();
    void efficacyMembers();
    void susconRowsRise_data();
    void susconRowsRise();
    void inputDirections_data();
    void inputDirections();
    void demographyLines_data();
    void demographyLines();
    void lifeExpectancyByHealthAndGender();
    void susconForACouple();
    void handlers();
    void refusedInput_data();
    void refusedInput();
    void extremes_data();
    void extremes();
};

void TestModels::sameInputsSameReply_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("kind");
    for (const char *r : {"singleforecast", "efficacy", "suscon"})
        QTest::newRow(r) << r << QString();
    QTest::newRow("lifeexpectancy") << "lifeexpectancy" << QString();
    for (const char *k : {"Percentiles", "Histogram", "Show All Sims"})
        QTest::newRow(k) << "demographicsims" << k;
}

void TestModels::sameInputsSameReply()
{
    QFETCH(QString, resource);
    QFETCH(QString, kind);
    const TClientRow c = clientRow(QStringLiteral("couple"));
    TValues fields = resource.startsWith(u'd') || resource.startsWith(u'l')
        ? demographyFields(true, "DemographicSimulations", kind.isEmpty() ? nullptr : qPrintable(kind))
        : projectionFields(c, resource);
    if (resource == "singleforecast")
        fields["InvSimType"] = "S"; // a random path, so that the seed matters
    const std::string first = reply(resource, c, fields);
    QVERIFY(!first.empty());
    QCOMPARE(reply(resource, c, fields), first);
}

void TestModels::aSimulationNumberCountsOnlyForOneSimulation_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("granularity");
    QTest::addColumn<bool>("differs"); // numbers -1 and 50
    for (const char *r : {"efficacy", "suscon"}) {
        QTest::addRow("%s, every percentile", r) << r << "EveryPercentile" << false;
        QTest::addRow("%s, one simulation", r) << r << "Single" << true;
    }
}

// The wizard and the home menu send different numbers with the same granularity:
// where the number picks nothing, both runs are the same run.
void TestModels::aSimulationNumberCountsOnlyForOneSimulation()
{
    QFETCH(QString, resource);
    QFETCH(QString, granularity);
    QFETCH(bool, differs);
    const TClientRow c = clientRow(QStringLiteral("couple"));
    TValues fields = projectionFields(c, resource);
    fields["InvSimGranularity"] = granularity.toStdString();
    fields["DemSimGranularity"] = granularity.toStdString();
    const std::string unnumbered = reply(resource, c, fields);
    fields["InvSimGranPerc"] = "50";
    fields["DemSimGranPerc"] = "50";
    QCOMPARE(reply(resource, c, fields) != unnumbered, differs);
}

void TestModels::singleForecastAudit_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("invSimType");
    QTest::addColumn<int>("rows"); // until the younger reaches 100
    QTest::newRow("couple, best estimate") << "couple" << "D" << 51;
    QTest::newRow("couple, simulation") << "couple" << "S" << 51;
    QTest::newRow("single, percentile") << "single" << "P" << 40;
    QTest::newRow("retired") << "retired" << "D" << 29;
}

void TestModels::singleForecastAudit()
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

// The number of a column letter ("A" = 1, "AA" = 27).
int columnNumber(const QString &letters)
{
    int n = 0;
    for (const QChar c : letters)
        n = n * 26 + (c.unicode() - 'A' + 1);
    return n;
}

void TestModels::auditColumns_data()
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

void TestModels::auditColumns()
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

void TestModels::retirementYear_data()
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

void TestModels::retirementYear()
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

void TestModels::demoClientsRetirementSteps_data()
{
    QTest::addColumn<int>("client");
    for (int i = 0; i < 6; ++i)
        QTest::newRow(qPrintable(QStringLiteral("demo client %1").arg(i))) << i;
}

void TestModels::demoClientsRetirementSteps()
{
    // Each one-year step of the retirement age from 60 to 70 changes the
    // amount sustainable at a 10 % shortfall chance by less than 15 %, and no
    // row of the table ever reaches the search's cap.
    QFETCH(int, client);
    static std::vector<TClientRow> demo;
    static QTemporaryDir dir;
    if (demo.empty()) {
        TStore store;
        std::string error;
        QVERIFY(store.Open((dir.path() + "/demo.db").toStdString(), &error));
        TStandin standin(TStandinConfig(), store);
        standin.SeedDemo();
        for (const TClientListRow &row : store.ClientListOf(store.FindUserByEmail("demo@tallyra.example")->user_id))
            demo.push_back(*store.FindClient(row.client_id));
        QCOMPARE(int(demo.size()), 6);
    }
    // A fixed ID, hence fixed simulations: the seeded clients get new IDs on every run.
    TClientRow c = demo[size_t(client)];
    c.client_id = "{11111111-2222-3333-4444-555555555555}";
    int today = 0;
    QVERIFY(models::IsoDateToDays("2026-12-16", today));
    double previous = 0;
    for (int nra = 60; nra <= 70; ++nra) {
        TValues fields = projectionFields(c, QStringLiteral("suscon"));
        fields["NRA"] = std::to_string(nra);
        const QList<TSusConRow> rows = susconRows(json(models::SusConReplyAt(c, formOf(fields), today)));
        QVERIFY2(rows[10].amount < 5e6, qPrintable(QString::number(rows[10].amount)));
        const double amount = sustainableAt(rows, 10);
        if (nra > 60)
            QVERIFY2(std::fabs(amount - previous) < 0.15 * previous,
                     qPrintable(QStringLiteral("%1 -> %2 at %3").arg(previous).arg(amount).arg(nra)));
        previous = amount;
    }
}

void TestModels::deathsBeforeRetirement()
{
    // A frail single man of 46 retiring at 70: many simulations end before
    // retirement. They cannot run short, nor count as never short: the
    // chances are those of the simulations that retire, and the top row is
    // an amount the search tried, not its cap.
    TClientRow c = clientRow(QStringLiteral("single"));
    c.values["Gender"] = "Male";
    c.values["Health"] = "Very Poor";
    c.values["DOB"] = dobForAge(46);
    c.values["NRA"] = "70";
    const TValues fields = projectionFields(c, QStringLiteral("suscon"));
    const QList<TSusConRow> rows = susconRows(json(reply(QStringLiteral("suscon"), c, fields)));
    QVERIFY2(rows[10].amount < 5e6 && rows[10].probRuin > 50,
             qPrintable(QStringLiteral("%1 at %2 %").arg(rows[10].amount).arg(rows[10].probRuin)));
    TValues efficacy = projectionFields(c, QStringLiteral("efficacy"));
    efficacy["AnnualConsumption"] = "5000000";
    QCOMPARE(json(reply(QStringLiteral("efficacy"), c, efficacy)).value(QStringLiteral("ProbRuin")).toDouble(), 1.0);
}

void TestModels::efficacyMembers()
{
    const TClientRow c = clientRow(QStringLiteral("couple"));
    const QJsonObject o = json(reply(QStringLiteral("efficacy"), c, projectionFields(c, QStringLiteral("efficacy"))));
    for (const char *m : {"ProbRuin", "AvgYrsInRuin", "AvgPropnRxInRuin", "AvgBequestPerc", "AvgBequestSuperPerc",
                          "AvgBequestHomePerc", "AvgBequestVal", "AvgBequestSuperVal", "AvgBequestHomeVal",
                          "ProbCapitalLoss", "AvgSizeOfMarketLoss", "MarketVol"})
        QVERIFY2(o.value(QLatin1String(m)).isDouble(), m);
    const double probRuin = o.value(QStringLiteral("ProbRuin")).toDouble();
    QVERIFY(probRuin > 0 && probRuin < 1);
    for (const char *m : {"WealthAtNRA_Total", "WealthAtNRA_Super", "WealthAtNRA_Home", "WealthAtNRA_InvProp",
                          "WealthAtNRA_Shares", "WealthAtNRA_Cash"}) {
        const QStringList v = values(o.value(QLatin1String(m)).toString());
        QCOMPARE(v.size(), 25);
        QVERIFY2(v[0].toDouble() <= v[2].toDouble() && v[2].toDouble() <= v[4].toDouble(), m);
    }
    const int h = o.value(QStringLiteral("Horizon95Perc")).toInt();
    QVERIFY(h > 20 && h <= 51);
    for (const char *stem : {"WealthOverTime_", "SuperOverTime_"}) {
        double previous = -1e300;
        for (const char *label : {"5P", "25P", "Median", "75P", "95"}) {
            const QStringList v = values(o.value(QLatin1String(stem) + QLatin1String(label)).toString());
            QVERIFY(v.size() >= h);
            QVERIFY(v[h / 2].toDouble() >= previous); // the percentile paths do not cross
            previous = v[h / 2].toDouble();
        }
    }
    const int n = o.value(QStringLiteral("NoAuditForecasts")).toInt();
    QVERIFY(n > 0);
    // The chance of a shortfall is that of the households alive at retirement
    // (the client, 52.3, retires in year 13; someone must live into year 14).
    int ruined = 0, retiring = 0;
    for (int k = 1; k <= n; ++k) {
        const QStringList v = values(o.value(QStringLiteral("SFR_%1").arg(k)).toString());
        QCOMPARE(v.size(), 10);
        QVERIFY(v[3] == "Y" || v[3] == "N");
        ruined += v[3] == "Y";
        retiring += v[1].toInt() > 14 || v[2].toInt() > 14;
        QCOMPARE(v[3] == "Y", v[4].toInt() > 0); // a shortfall has its year
    }
    QVERIFY(retiring < n);
    QCOMPARE(ruined, qRound(probRuin * retiring));

    // Efficacy and sustainable consumption share their simulations: the
    // efficacy of a tested amount is that row's shortfall probability.
    const QList<TSusConRow> rows =
        susconRows(json(reply(QStringLiteral("suscon"), c, projectionFields(c, QStringLiteral("suscon")))));
    TValues fields = projectionFields(c, QStringLiteral("efficacy"));
    fields["AnnualConsumption"] = std::to_string(int(rows[4].amount));
    const double atRow = json(reply(QStringLiteral("efficacy"), c, fields)).value(QStringLiteral("ProbRuin")).toDouble();
    QVERIFY2(std::fabs(atRow * 100 - rows[4].probRuin) < 2.0, qPrintable(QString::number(atRow)));
}

void TestModels::susconRowsRise_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("couple") << "couple";
    QTest::newRow("single") << "single";
    QTest::newRow("retired") << "retired";
}

void TestModels::susconRowsRise()
{
    QFETCH(QString, kind);
    const TClientRow c = clientRow(kind);
    const QJsonObject o = json(reply(QStringLiteral("suscon"), c, projectionFields(c, QStringLiteral("suscon"))));
    const QList<TSusConRow> rows = susconRows(o);
    for (int r = 1; r <= 10; ++r) {
        QVERIFY2(rows[r].amount > rows[r - 1].amount, qPrintable(QString::number(r)));
        QVERIFY2(rows[r].probRuin >= rows[r - 1].probRuin, qPrintable(QString::number(r)));
    }
    QVERIFY(rows[0].amount > 0);
    // The levels bracket the shortfall levels the program reads (1 % to 50 %).
    QVERIFY2(rows[0].probRuin < 5 && rows[10].probRuin > 50 && rows[10].probRuin <= 100,
             qPrintable(QStringLiteral("%1 .. %2").arg(rows[0].probRuin).arg(rows[10].probRuin)));
    const int h = o.value(QStringLiteral("95PercHorizon")).toInt();
    QVERIFY(h > 0);
    for (int r = 0; r <= 10; ++r)
        for (int k = 0; k < 5; ++k)
            for (const char *stem : {"TotalWx_Run_", "SuperWx_Run_"})
                QVERIFY(values(o.value(QStringLiteral("%1%2_P_%3").arg(QLatin1String(stem)).arg(r).arg(k)).toString())
                            .size()
                        >= h);
}

void TestModels::inputDirections_data()
{
    // A change of the request (or of the stored record) and whether the client
    // fares better (+1) or worse (-1): suscon by the amount sustainable at a
    // 10 % shortfall probability, efficacy by the chance of no shortfall.
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QStringList>("changes"); // field=value, "record:" for the stored record
    QTest::addColumn<int>("sign");
    QTest::newRow("retire later") << "suscon" << QStringList{"NRA=67"} << 1;
    QTest::newRow("retire earlier") << "suscon" << QStringList{"NRA=62", "PartnerNRA=62"} << -1;
    QTest::newRow("save more") << "suscon" << QStringList{"SavingsPerc1=20.000,", "SavingsPerc2=18.000,"} << 1;
    QTest::newRow("work after retirement") << "suscon" << QStringList{"PostRxWork1=25000", "PostRxWorkYrs1=3"} << 1;
    QTest::newRow("more growth assets") << "suscon" << QStringList{"SuperGrowthNRA=65.00", "SuperGrowth85=45.00"}
                                        << 1;
    QTest::newRow("retail fund") << "suscon" << QStringList{"ClientSuperFund=R", "PartnerSuperFund=R"} << -1;
    QTest::newRow("release home equity") << "suscon" << QStringList{"HomeEqReleasePerc=30"} << 1;
    QTest::newRow("smaller bequest") << "suscon" << QStringList{"PropnOfDeathBenConsumed=0"} << 1;
    QTest::newRow("less discretionary spending") << "suscon" << QStringList{"PropnOfDiscSpendingConsumed=60"} << 1;
    QTest::newRow("no age pension") << "suscon" << QStringList{"AgePensionEscRate=N"} << -1;
    QTest::newRow("pension with wages") << "suscon" << QStringList{"AgePensionEscRate=W"} << 1;
    QTest::newRow("larger super") << "suscon" << QStringList{"record:Super1=400000.00"} << 1;
    QTest::newRow("poorer health") << "suscon" << QStringList{"record:Health=Very Poor", "record:PartnerHealth=Very Poor"}
                                   << 1;
    QTest::newRow("spend more") << "efficacy" << QStringList{"AnnualConsumption=90000"} << -1;
    QTest::newRow("spend less") << "efficacy" << QStringList{"AnnualConsumption=70000"} << 1;
    QTest::newRow("retire later, same spending") << "efficacy" << QStringList{"NRA=68", "PartnerNRA=68"} << 1;
}

void TestModels::inputDirections()
{
    QFETCH(QString, resource);
    QFETCH(QStringList, changes);
    QFETCH(int, sign);
    const TClientRow base = clientRow(QStringLiteral("couple"));
    TClientRow changed = base;
    TValues fields = projectionFields(base, resource), changedFields = fields;
    for (const QString &change : changes) {
        const QString name = change.section(u'=', 0, 0), value = change.section(u'=', 1);
        if (name.startsWith(QStringLiteral("record:")))
            changed.values[name.mid(7).toStdString()] = value.toStdString();
        else
            changedFields[name.toStdString()] = value.toStdString();
    }
    auto measure = [&](const TClientRow &c, const TValues &f) {
        const QJsonObject o = json(reply(resource, c, f));
        return resource == "suscon" ? sustainableAt(susconRows(o), 10)
                                    : 1 - o.value(QStringLiteral("ProbRuin")).toDouble();
    };
    const double before = measure(base, fields), after = measure(changed, changedFields);
    QVERIFY2((after - before) * sign > 0, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
}

void TestModels::demographyLines_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("couple");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("fields");
    QTest::newRow("life expectancy, single") << "lifeexpectancy" << false << QString() << QString() << 0 << 0;
    QTest::newRow("life expectancy, couple") << "lifeexpectancy" << true << QString() << QString() << 0 << 0;
    QTest::newRow("percentiles") << "demographicsims" << true << "Percentiles" << "Percentile_" << 100 << 7;
    QTest::newRow("histogram") << "demographicsims" << true << "Histogram" << "HistogramYr_" << 100 << 4;
    QTest::newRow("simulations, single") << "demographicsims" << false << "Show All Sims" << "Sims_" << 2000 << 7;
}

void TestModels::demographyLines()
{
    QFETCH(QString, resource);
    QFETCH(bool, couple);
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(int, count);
    QFETCH(int, fields);
    const bool sims = resource == "demographicsims";
    const TValues request = demographyFields(couple, sims ? "DemographicSimulations" : "LifeExpectancy",
                                             sims ? qPrintable(kind) : nullptr);
    const QStringList lines =
        QString::fromStdString(reply(resource, clientRow(QStringLiteral("couple")), request))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    static const QRegularExpression keyLine(QStringLiteral("^(EOX|Percentile|Yr\\d|HistogramYr_|Sims_)"));
    QVERIFY(!keyLine.match(lines[0]).hasMatch());
    QCOMPARE(lines.size(), 103 + count);

    const QStringList eox = lines[1].split(u','), tenth = lines[2].split(u',');
    QCOMPARE(eox.size(), 4);
    QCOMPARE(eox[0], "EOX");
    QCOMPARE(tenth.size(), 4);
    QCOMPARE(tenth[0], "Percentiles");
    QVERIFY(eox[1].toDouble() > 10 && eox[1].toDouble() < 40);
    QCOMPARE(eox[2].toDouble() > 0, couple);
    QVERIFY(tenth[1].toDouble() > eox[1].toDouble()); // 10 % outlive their expectancy by years
    double before[3] = {1, couple ? 1.0 : 0.0, 1};
    for (int t = 1; t <= 100; ++t) {
        const QStringList f = lines[2 + t].split(u',');
        QCOMPARE(f.size(), 7);
        QCOMPARE(f[0], QStringLiteral("Yr%1").arg(t));
        for (int v = 0; v < 3; ++v) {
            const double p = f[1 + v].toDouble(), q = f[4 + v].toDouble();
            QVERIFY(p >= 0 && p <= before[v] && q >= 0 && q <= 1);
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
        QCOMPARE(f[0], key + QString::number(key == "Sims_" ? i : i + 1));
        if (key != "HistogramYr_")
            QVERIFY(f[1].toInt() >= 3 && f[1].toInt() <= 100 && (couple || f[4].toInt() == 0));
        else if (i < 3)
            QCOMPARE(f[1].toDouble(), 0.0);
    }
    if (key == "Percentile_") {
        QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("Percentile_7,.*"))) > 100);
        QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("Percentile_70,.*"))) > 100);
    }
    if (key == "HistogramYr_") {
        double share = 0;
        for (int i = 0; i < count; ++i)
            share += lines[103 + i].split(u',')[3].toDouble();
        QVERIFY(std::fabs(share - 1) < 1e-3);
    }
}

void TestModels::lifeExpectancyByHealthAndGender()
{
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
    const std::pair<const char *, const char *> healths[] = {{"VeryPoor", "Very Poor"},
                                                             {"Worse", "Worse than Average"},
                                                             {"Average", "Average"},
                                                             {"Better", "Better than Average"},
                                                             {"Healthy", "Healthy"},
                                                             {"VeryHealthy", "Very Healthy"}};
    for (const auto &[code, text] : healths) {
        const double e = expectancy("M", code);
        QVERIFY2(e > previous, code);
        QCOMPARE(expectancy("Male", text), e);
        previous = e;
    }
    QVERIFY(expectancy("F", "Average") > expectancy("M", "Average") + 2);
    QCOMPARE(expectancy("Female", "Average"), expectancy("F", "Average"));
}

// How long it takes is the benchmark's standin_suscon figure.
void TestModels::susconForACouple()
{
    const TClientRow c = clientRow(QStringLiteral("couple"));
    const TFormFields f = formOf(projectionFields(c, QStringLiteral("suscon")));
    QVERIFY(!SusConReply(c, f).empty());
}

void TestModels::handlers()
{
    QTemporaryDir dir;
    TStore store;
    std::string error;
    QVERIFY(store.Open((dir.path() + "/standin.db").toStdString(), &error));
    TStandin standin(TStandinConfig(), store);
    TUser adviser{"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "adviser@tallyra.example", "Ada", "Lee", "Lee Advice",
                  "USER", "0123456789abcdef"};
    QVERIFY(store.CreateUser(adviser, "pw", &error));
    const TClientRow c = clientRow(QStringLiteral("couple"));
    QVERIFY(store.InsertClient(c, &error));
    const std::string hash = TStandin::Hash(c.adviser_id + c.client_id + TStandin::ClientToken(adviser, c.client_id));
    auto send = [&](const char *resource, TValues fields) {
        fields["hash"] = hash;
        fields["AdviserID"] = c.adviser_id;
        fields["ClientID"] = c.client_id;
        return standin.Handle("POST", resource, formOf(fields));
    };

    // Never saved: empty texts, no consumption goal, no error.
    QJsonObject saved = json(send("projection/getsusconsparams", {}).body);
    QCOMPARE(saved.size(), 19);
    QCOMPARE(saved.value(QStringLiteral("nNRA1")).toString(), QString());
    QCOMPARE(saved.value(QStringLiteral("DesiredConsumption")).toDouble(), 0.0);
    QCOMPARE(saved.value(QStringLiteral("err")).toString(), QString());

    // The consumption dialog saves a goal for a client whose texts are still empty.
    TValues goalOnly;
    for (const char *n : kSusConsParamNames)
        goalOnly[std::string("s") + n] = "";
    goalOnly["DesiredConsumption"] = "52000";
    QCOMPARE(send("projection/updatesusconsparams", goalOnly).body, "Client parameters updated");
    // -999 is the program's mark of a value never saved.
    TValues unfilled = savedParamsFields();
    unfilled["sNRA1"] = unfilled["sPostRxWorkYrs2"] = "-999";
    unfilled["sGrowthNow"] = "-999.00";
    QCOMPARE(send("projection/updatesusconsparams", unfilled).body, "Client parameters updated");
    const TValues update = savedParamsFields();
    QCOMPARE(send("projection/updatesusconsparams", update).body, "Client parameters updated");
    saved = json(send("projection/getsusconsparams", {}).body);
    for (const char *n : kSusConsParamNames)
        QCOMPARE(saved.value(QLatin1String("n") + QLatin1String(n)).toString(),
                 QString::fromStdString(update.at(std::string("s") + n)));
    QCOMPARE(saved.value(QStringLiteral("DesiredConsumption")).toDouble(), 64000.0);

    const TReply forecast = send("projection/singleforecast", projectionFields(c, QStringLiteral("singleforecast")));
    QCOMPARE(forecast.status, 200);
    QVERIFY(json(forecast.body).contains(QStringLiteral("Audit")));

    // A wrong hash is refused before any modelling.
    TValues wrong = projectionFields(c, QStringLiteral("suscon"));
    wrong["hash"] = "0";
    wrong["AdviserID"] = c.adviser_id;
    wrong["ClientID"] = c.client_id;
    const TReply refused = standin.Handle("POST", "projection/suscon", formOf(wrong));
    QCOMPARE(refused.status, 403);
    QVERIFY(refused.body.find("SC_Results") == std::string::npos);

    // Demography: the token of the signed-in adviser, and a readable date of birth.
    TValues demography = demographyFields(true, "LifeExpectancy", nullptr);
    demography["s_username"] = adviser.email;
    auto token = [&](const TValues &d) {
        return TStandin::Hash(d.at("s_username") + d.at("c_dob") + d.at("c_gender") + d.at("c_health") + "0"
                              + adviser.secret);
    };
    demography["s_enc_token"] = token(demography);
    const TReply life = standin.Handle("POST", "demography/lifeexpectancy", formOf(demography));
    QCOMPARE(life.status, 200);
    QVERIFY(life.body.find("\r\nEOX,") != std::string::npos);
    // A single client's partner may be left empty, as a stored single client is sent.
    TValues single = demographyFields(false, "LifeExpectancy", nullptr);
    single["s_username"] = adviser.email;
    single["p_gender"] = single["p_health"] = single["p_dob"] = "";
    single["s_enc_token"] = token(single);
    QCOMPARE(standin.Handle("POST", "demography/lifeexpectancy", formOf(single)).status, 200);
    demography["p_dob"] = "1960-13-01";
    QCOMPARE(standin.Handle("POST", "demography/lifeexpectancy", formOf(demography)).status, 400);
    demography["s_enc_token"] = "0";
    QCOMPARE(standin.Handle("POST", "demography/demographicsims", formOf(demography)).status, 403);
}

void TestModels::refusedInput_data()
{
    // A request with one field changed, and the field its plain-text 400 names.
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("retirement age of 20 digits") << "projection/suscon" << "NRA" << QByteArray("99999999999999999999")
                                                 << "NRA";
    QTest::newRow("negative retirement age") << "projection/efficacy" << "PartnerNRA" << QByteArray("-1") << "PartnerNRA";
    QTest::newRow("negative years of work") << "projection/singleforecast" << "PostRxWorkYrs1" << QByteArray("-3")
                                            << "PostRxWorkYrs1";
    QTest::newRow("-1e308") << "projection/efficacy" << "AnnualConsumption" << QByteArray("-1e308")
                            << "AnnualConsumption";
    QTest::newRow("hexadecimal float") << "projection/suscon" << "SuperGrowthNow" << QByteArray("0x1p6")
                                       << "SuperGrowthNow";
    QTest::newRow("infinity") << "projection/suscon" << "HomeEqReleasePerc" << QByteArray("inf") << "HomeEqReleasePerc";
    QTest::newRow("hexadecimal in a list") << "projection/suscon" << "TimeWorked1" << QByteArray("100.000,0x10,")
                                           << "TimeWorked1";
    QTest::newRow("not UTF-8") << "projection/suscon" << "AgePensionEscRate" << QByteArray("C\xff") << "AgePensionEscRate";
    QTest::newRow("record: debt years beyond 100") << "clients/update_client" << "MortgageRepay" << QByteArray("101")
                                                   << "MortgageRepay";
    QTest::newRow("record: negative debt years") << "clients/update_client" << "CreditCardRepay" << QByteArray("-1")
                                                 << "CreditCardRepay";
    QTest::newRow("record: hexadecimal float") << "clients/update_client" << "Cash" << QByteArray("0x1p3") << "Cash";
    QTest::newRow("record: -1e308") << "clients/update_client" << "Home" << QByteArray("-1e308") << "Home";
    QTest::newRow("record: retirement age of 20 digits") << "clients/update_client" << "NRA"
                                                         << QByteArray("99999999999999999999") << "NRA";
    QTest::newRow("record: bytes not UTF-8") << "clients/update_client" << "Name" << QByteArray("\xff\xfe" "AB") << "Name";
    QTest::newRow("record: overlong UTF-8") << "clients/update_client" << "Surname" << QByteArray("\xc0\xaf") << "Surname";
    QTest::newRow("record: a surrogate") << "clients/update_client" << "Title" << QByteArray("\xed\xa0\x80") << "Title";
    QTest::newRow("log-in: a line break") << "admin/login" << "email"
                                          << QByteArray("adviser@tallyra.example\nTo: x@example.com") << "email";
    QTest::newRow("reset: a forged mailbox line") << "admin/passwordreset" << "email"
                                                  << QByteArray("adviser@tallyra.example\r\nYour new Tallyra password: 1")
                                                  << "email";
    QTest::newRow("new user: a line break") << "admin/adduser" << "user_email"
                                            << QByteArray("new@tallyra.example\nTo: x@example.com") << "user_email";
    QTest::newRow("new user: no address") << "admin/adduser" << "user_email" << QByteArray() << "user_email";
    QTest::newRow("new user: no domain") << "admin/adduser" << "user_email" << QByteArray("new@") << "user_email";
    // Codes outside their domain, and dates of birth outside 1900-01-01 .. today.
    QTest::newRow("record: gender Robot") << "clients/update_client" << "Gender" << QByteArray("Robot") << "Gender";
    QTest::newRow("record: partner's gender in small letters") << "clients/update_client" << "PartnerGender"
                                                               << QByteArray("female") << "PartnerGender";
    QTest::newRow("record: health x") << "clients/update_client" << "Health" << QByteArray("x") << "Health";
    QTest::newRow("record: a calculator's health code") << "clients/update_client" << "PartnerHealth"
                                                        << QByteArray("VeryPoor") << "PartnerHealth";
    QTest::newRow("record: super fund Z") << "clients/update_client" << "ClientSuperFund" << QByteArray("Z")
                                          << "ClientSuperFund";
    QTest::newRow("record: born in 2999") << "clients/update_client" << "DOB" << QByteArray("2999-01-01") << "DOB";
    QTest::newRow("record: born before 1900") << "clients/update_client" << "PartnerDOB" << QByteArray("1899-12-31")
                                              << "PartnerDOB";
    QTest::newRow("record: couple flag Yes") << "clients/update_client" << "Couple" << QByteArray("Yes") << "Couple";
    QTest::newRow("record: the calculators' couple flag") << "clients/update_client" << "Couple" << QByteArray("1")
                                                          << "Couple";
    QTest::newRow("new record: super fund Z") << "clients/create_client" << "PartnerSuperFund" << QByteArray("Z")
                                              << "PartnerSuperFund";
    QTest::newRow("projection: super fund Z") << "projection/suscon" << "PartnerSuperFund" << QByteArray("Z")
                                              << "PartnerSuperFund";
    QTest::newRow("life expectancy: born 9999-12-31") << "demography/lifeexpectancy" << "c_dob"
                                                      << QByteArray("9999-12-31") << "c_dob";
    QTest::newRow("life expectancy: gender Robot") << "demography/lifeexpectancy" << "c_gender" << QByteArray("Robot")
                                                   << "c_gender";
    QTest::newRow("life expectancy: health x") << "demography/lifeexpectancy" << "c_health" << QByteArray("x")
                                               << "c_health";
    QTest::newRow("life expectancy: a couple's partner without a gender")
        << "demography/lifeexpectancy" << "p_gender" << QByteArray() << "p_gender";
    QTest::newRow("life expectancy: the couple flag True") << "demography/lifeexpectancy" << "c_couple"
                                                           << QByteArray("True") << "c_couple";
    QTest::newRow("simulations: partner born in 2999") << "demography/demographicsims" << "p_dob"
                                                       << QByteArray("2999-01-01") << "p_dob";
    QTest::newRow("simulations: partner's health x") << "demography/demographicsims" << "p_health" << QByteArray("x")
                                                     << "p_health";
    // The saved what-if parameters: codes, numbers, whole numbers and a goal that is not negative.
    const QString saving = QStringLiteral("projection/updatesusconsparams");
    QTest::newRow("saved parameters: super fund Z") << saving << "sSuper1" << QByteArray("Z") << "sSuper1";
    QTest::newRow("saved parameters: partner's fund Robot") << saving << "sSuper2" << QByteArray("Robot") << "sSuper2";
    QTest::newRow("saved parameters: age pension code in small letters") << saving << "sAgePension" << QByteArray("w")
                                                                       << "sAgePension";
    QTest::newRow("saved parameters: retirement age in words") << saving << "sNRA1" << QByteArray("sixty") << "sNRA1";
    QTest::newRow("saved parameters: partner retires at 121") << saving << "sNRA2" << QByteArray("121") << "sNRA2";
    QTest::newRow("saved parameters: half a year of work") << saving << "sPostRxWorkYrs2" << QByteArray("2.5")
                                                           << "sPostRxWorkYrs2";
    QTest::newRow("saved parameters: savings not a number") << saving << "sSavings1" << QByteArray("lots")
                                                            << "sSavings1";
    QTest::newRow("saved parameters: earnings of 1e308") << saving << "sPostRxWork1" << QByteArray("1e308")
                                                         << "sPostRxWork1";
    QTest::newRow("saved parameters: growth infinity") << saving << "sGrowth85" << QByteArray("inf") << "sGrowth85";
    QTest::newRow("saved parameters: hexadecimal release") << saving << "sHomeEqRelease" << QByteArray("0x10")
                                                           << "sHomeEqRelease";
    QTest::newRow("saved parameters: a fraction of a percent") << saving << "sDiscSpendPerc" << QByteArray("-5.5")
                                                               << "sDiscSpendPerc";
    QTest::newRow("saved parameters: bequest as text") << saving << "sBequestPerc" << QByteArray("more")
                                                       << "sBequestPerc";
    QTest::newRow("saved parameters: a negative goal") << saving << "DesiredConsumption" << QByteArray("-1")
                                                       << "DesiredConsumption";
}

void TestModels::refusedInput()
{
    QFETCH(QString, resource);
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, named);
    QTemporaryDir dir;
    TStore store;
    std::string error;
    QVERIFY(store.Open((dir.path() + "/standin.db").toStdString(), &error));
    TStandinConfig config;
    config.mailbox = (dir.path() + "/mailbox.txt").toStdString();
    TStandin standin(config, store);
    TUser adviser{"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "adviser@tallyra.example", "Ada", "Lee", "Lee Advice",
                  "ADMIN", "0123456789abcdef"};
    QVERIFY(store.CreateUser(adviser, "pw", &error));
    TClientRow c = clientRow(QStringLiteral("couple"));
    for (const auto &f : kClientFields)
        c.values.try_emplace(f.name, f.kind == TFieldKind::Text ? "" : "0");
    QVERIFY(store.InsertClient(c, &error));

    TValues fields;
    if (resource == "projection/updatesusconsparams")
        fields = savedParamsFields();
    else if (resource.startsWith(QStringLiteral("projection/")))
        fields = projectionFields(c, resource.mid(11));
    else if (resource.startsWith(QStringLiteral("clients/")))
        fields = c.values;
    else if (resource.startsWith(QStringLiteral("demography/")))
        fields = demographyFields(true, "LifeExpectancy", resource.endsWith(QLatin1String("sims")) ? "Histogram" : nullptr);
    else
        fields = {{"email", adviser.email}, {"password", "pw"}, {"admin_email", adviser.email},
                  {"admin_password", "pw"}, {"user_email", "new@tallyra.example"}, {"name", "N"},
                  {"surname", "S"}, {"role", "USER"}};
    fields["AdviserID"] = c.adviser_id;
    fields["ClientID"] = c.client_id;
    fields["hash"] = TStandin::Hash(c.adviser_id + c.client_id + TStandin::ClientToken(adviser, c.client_id));
    fields[field.toStdString()] = value.toStdString();
    if (resource.startsWith(QStringLiteral("demography/"))) {
        fields["s_username"] = adviser.email;
        fields["s_enc_token"] = TStandin::Hash(fields["s_username"] + fields["c_dob"] + fields["c_gender"]
                                               + fields["c_health"] + "0" + adviser.secret);
    }
    const TReply r = standin.Handle("POST", resource.toStdString(), formOf(fields));
    QCOMPARE(r.status, 400);
    QVERIFY2(r.body.find("the field " + named.toStdString() + " ") != std::string::npos, r.body.c_str());
    QCOMPARE(r.contentType.rfind("text/plain", 0), size_t(0));
    // Nothing was stored or mailed.
    QCOMPARE(store.FindClient(c.client_id)->values, c.values);
    QVERIFY(store.GetSusConsParams(c.client_id).empty());
    QVERIFY(!store.FindUserByEmail("new@tallyra.example"));
    QVERIFY(!QFile::exists(dir.path() + "/mailbox.txt"));
}

void TestModels::extremes_data()
{
    // Values no request can bring any more (the stand-in refuses them first),
    // given to the models directly: they answer, and under UBSan (scripts/fuzz.sh
    // runs this test in its sanitized build) nothing overflows.
    QTest::addColumn<QString>("field"); // "record:" for the stored record
    QTest::addColumn<QString>("value");
    const char *fields[] = {"NRA", "PartnerNRA", "PostRxWorkYrs1", "PostRxWork1", "AnnualConsumption",
                            "SuperGrowthNow", "HomeEqReleasePerc", "PropnOfDeathBenConsumed", "AddLifeExpYrs",
                            "InvSimNo", "TimeWorked1", "SavingsPerc2", "record:MortgageRepay", "record:Mortgage",
                            "record:Super1", "record:Salary1", "record:Cash", "record:DiscSpendInRx",
                            "record:QxBenFixed1", "record:PostRxWorkSavings1", "record:DOB"};
    const char *extremes[] = {"99999999999999999999", "-99999999999999999999", "1e308", "-1e308", "nan", "0x1p64"};
    for (const char *f : fields)
        for (const char *v : extremes)
            QTest::newRow(qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(f), QLatin1String(v))))
                << QString::fromLatin1(f) << QString::fromLatin1(v);
}

void TestModels::extremes()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    TClientRow c = clientRow(QStringLiteral("couple"));
    const QString resources[] = {QStringLiteral("singleforecast"), QStringLiteral("efficacy"), QStringLiteral("suscon")};
    for (const QString &resource : resources) {
        TValues fields = projectionFields(c, resource);
        if (resource != "singleforecast") {
            fields["InvSimGranularity"] = "Every10th"; // fewer simulations: the test runs under the sanitizers
            fields["DemSimGranularity"] = "Every10th";
        }
        TClientRow changed = c;
        if (field.startsWith(QStringLiteral("record:")))
            changed.values[field.mid(7).toStdString()] = value.toStdString();
        else
            fields[field.toStdString()] = value.toStdString();
        const QJsonObject o = json(reply(resource, changed, fields));
        QVERIFY(!o.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
