// The stand-in's efficacy and sustainable-consumption models called directly:
// the shape of each reply as the program's parsers read it, the simulations
// they share, the direction of each input's effect, and the time of a default
// sustainable-consumption request.
#include "ModelFixtures.h"
#include "Models.h"
#include "Standin.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace fixture;

class TestSimulationModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSimulationNumberCountsOnlyForOneSimulation_data();
    void aSimulationNumberCountsOnlyForOneSimulation();
    void demoClientsRetirementSteps_data();
    void demoClientsRetirementSteps();
    void deathsBeforeRetirement();
    void efficacyMembers();
    void susconRowsRise_data();
    void susconRowsRise();
    void inputDirections_data();
    void inputDirections();
    void susconForACouple();
};

void TestSimulationModels::aSimulationNumberCountsOnlyForOneSimulation_data()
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
void TestSimulationModels::aSimulationNumberCountsOnlyForOneSimulation()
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

void TestSimulationModels::demoClientsRetirementSteps_data()
{
    QTest::addColumn<int>("client");
    for (int i = 0; i < 6; ++i)
        QTest::newRow(qPrintable(QStringLiteral("demo client %1").arg(i))) << i;
}

void TestSimulationModels::demoClientsRetirementSteps()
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

void TestSimulationModels::deathsBeforeRetirement()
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

void TestSimulationModels::efficacyMembers()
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

void TestSimulationModels::susconRowsRise_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("couple") << "couple";
    QTest::newRow("single") << "single";
    QTest::newRow("retired") << "retired";
}

void TestSimulationModels::susconRowsRise()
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

void TestSimulationModels::inputDirections_data()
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

void TestSimulationModels::inputDirections()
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

// A couple's sustainable consumption through the resource's own entry, on
// today's date: eleven rows of ten figures at rising amounts in whole
// hundreds, shortfall chances that never fall, and wealth paths whose
// percentiles do not cross. Against the client alone, the partner's longer
// life makes the horizon longer, and the partner's salary and super make a
// higher amount sustainable at each chance.
// How long it takes is the benchmark's standin_suscon figure.
void TestSimulationModels::susconForACouple()
{
    const TClientRow couple = clientRow(QStringLiteral("couple"));
    TClientRow alone = couple;
    alone.values["Couple"] = "False";
    auto susconOf = [](const TClientRow &c) {
        return json(SusConReply(c, formOf(projectionFields(c, QStringLiteral("suscon")))));
    };
    const QJsonObject o = susconOf(couple), a = susconOf(alone);
    const int horizon = o.value(QStringLiteral("95PercHorizon")).toInt();
    double amount = 0, chance = 0;
    for (int r = 0; r <= 10; ++r) {
        const QStringList v = values(o.value(QStringLiteral("SC_Results_%1").arg(r)).toString());
        const QByteArray row = QStringLiteral("row %1: %2").arg(r).arg(v.join(u',')).toLatin1();
        QCOMPARE(v.size(), 10);
        QVERIFY2(v[0].toDouble() > amount && std::fmod(v[0].toDouble(), 100) == 0, row);
        QVERIFY2(v[1].toDouble() >= chance && v[1].toDouble() <= 100, row);
        // Years short, and the shares of the retirement years and of the spending that fell short.
        QVERIFY2(v[2].toDouble() >= 0 && v[3].toDouble() >= 0 && v[3].toDouble() <= 100 && v[4].toDouble() >= 0
                     && v[4].toDouble() <= 100,
                 row);
        amount = v[0].toDouble();
        chance = v[1].toDouble();
        for (const char *stem : {"TotalWx_Run_", "SuperWx_Run_"}) {
            QList<QStringList> paths;
            for (int p = 0; p < 5; ++p) {
                paths << values(o.value(QStringLiteral("%1%2_P_%3").arg(QLatin1String(stem)).arg(r).arg(p)).toString());
                QCOMPARE(paths[p].size(), horizon);
            }
            for (int y = 0; y < horizon; ++y)
                for (int p = 1; p < 5; ++p)
                    QVERIFY2(paths[p][y].toDouble() >= paths[p - 1][y].toDouble(),
                             qPrintable(QStringLiteral("%1%2, year %3").arg(QLatin1String(stem)).arg(r).arg(y + 1)));
        }
    }
    const int aloneHorizon = a.value(QStringLiteral("95PercHorizon")).toInt();
    QVERIFY2(horizon > aloneHorizon, qPrintable(QStringLiteral("%1 against %2").arg(horizon).arg(aloneHorizon)));
    const QList<TSusConRow> rows = susconRows(o), aloneRows = susconRows(a);
    for (double shortfall : {5.0, 10.0, 25.0})
        QVERIFY2(sustainableAt(rows, shortfall) > sustainableAt(aloneRows, shortfall),
                 qPrintable(QStringLiteral("at %1 %: %2 against %3")
                                .arg(shortfall)
                                .arg(sustainableAt(rows, shortfall))
                                .arg(sustainableAt(aloneRows, shortfall))));
}

QTEST_GUILESS_MAIN(TestSimulationModels)
#include "test_simulationmodels.moc"
