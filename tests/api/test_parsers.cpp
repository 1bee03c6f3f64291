// The reply parsers: what lands where, and that a reply they cannot read
// leaves the earlier results whole.
#include "Errors.h"
#include "NumberFormat.h"
#include "RecordingUi.h"
#include "ReplyLog.h"
#include "ReplyRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <map>

namespace {

constexpr int kAuditFields = 93;

QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QString numbers(int count, const std::function<double(int)> &value)
{
    QStringList v;
    for (int i = 0; i < count; ++i)
        v << QString::number(value(i));
    return v.join(QLatin1Char(','));
}

// The message of the EParseError that `f` raises; empty when it raises none.
QString parseError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EParseError &e) {
        return e.message();
    }
    return QString();
}

// ---- single forecast

// An audit row of `count` fields, all "0" but those given.
QString auditRow(std::initializer_list<std::pair<int, QString>> fields, int count = kAuditFields)
{
    QStringList f(count, QStringLiteral("0"));
    for (const auto &[i, v] : fields)
        f[i] = v;
    return f.join(QLatin1Char(','));
}

const QString kAuditHeading = QStringLiteral("Year,Age1,Age2,Status1,Status2,Inflation,...");

// A reply whose audit table is the heading and `rows`, its lines joined as the server writes them.
QString forecastReply(const QStringList &rows)
{
    QJsonObject o{{"Yr1Dies", 31},
                  {"Yr2Dies", 35},
                  {"YrRetired", 7},
                  {"YrSellSuper", 40},
                  {"ExperiencedShortfall", true},
                  {"NoYrsInShortfall", 3},
                  {"WealthAtNRA_Super", 812345.5},
                  {"BequestValHome", 650000},
                  {"MarketVol", 0.12},
                  {"ClientDetails", "Client: Ann Lee/r/nPartner: Bo Lee"}};
    o[QStringLiteral("Audit")] = (QStringList{kAuditHeading} + rows).join(QStringLiteral("/r/n"));
    return json(o);
}

QStringList plainRows(int n)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << auditRow({{1, QString::number(60 + i)}, {25, QString::number(1000 * i)}});
    return rows;
}

// ---- efficacy

// An efficacy reply: horizon H with paths of `pathValues` values, N audit forecasts.
QJsonObject efficacyReply(int H, int pathValues, int N)
{
    QJsonObject o{{"ProbRuin", 0.25}, {"AvgBequestHomeVal", 410000}, {"MarketVol", 0.11}, {"Horizon95Perc", H},
                  {"NoAuditForecasts", N}};
    const char *stats[] = {"WealthAtNRA_Total", "WealthAtNRA_Super", "WealthAtNRA_Home",
                           "WealthAtNRA_InvProp", "WealthAtNRA_Shares", "WealthAtNRA_Cash"};
    for (int s = 0; s < 6; ++s)
        o[QLatin1String(stats[s])] = numbers(25, [s](int i) { return 100 * s + i; });
    for (int p = 0; p < 5; ++p) {
        o[QStringLiteral("WealthOverTime_") + PercentileLabel(p)] = numbers(pathValues, [p](int y) { return 1000 * p + y; });
        o[QStringLiteral("SuperOverTime_") + PercentileLabel(p)] = numbers(pathValues, [p](int y) { return -1000 * p - y; });
    }
    for (int k = 1; k <= N; ++k)
        o[QStringLiteral("SFR_%1").arg(k)] = QStringLiteral("%1,20,25,Y,18,4,0,12,0,30").arg(100 + k);
    return o;
}

// ---- demography

// Heading, "EOX", "Percentiles" and `years` year lines; year t holds t + 0.1 .. t + 0.6.
QStringList lifeLines(int years = 100)
{
    QStringList l{QStringLiteral("Life expectancy and survival"), QStringLiteral("EOX,20.5,23.25,27"),
                  QStringLiteral("Percentiles,30,33,35.5")};
    for (int t = 1; t <= years; ++t)
        l << QStringLiteral("Yr%1,").arg(t) + numbers(6, [t](int k) { return t + (k + 1) / 10.0; });
    return l;
}

// Percentile p holds 10p + 1 .. 10p + 6.
QStringList percentileLines()
{
    QStringList l;
    for (int p = 1; p <= 100; ++p)
        l << QStringLiteral("Percentile_%1,").arg(p) + numbers(6, [p](int k) { return 10 * p + k + 1; });
    return l;
}

TLifeExpResults filledLifeExp()
{
    TLifeExpResults r;
    r.e0x = 9;
    r.ar_tPx.Fill(0.5f);
    return r;
}

// ---- sustainable consumption

// Row r: values r*100 + 0 .. 9; path k of row r, year y: total r*1000 + k*10 + y, super the negative.
QJsonObject susConsReply(int H)
{
    QJsonObject o{{"95PercHorizon", H}};
    for (int r = 0; r <= 10; ++r) {
        o[QStringLiteral("SC_Results_%1").arg(r)] = numbers(10, [r](int i) { return r * 100 + i; });
        for (int k = 0; k < 5; ++k) {
            o[QStringLiteral("TotalWx_Run_%1_P_%2").arg(r).arg(k)] = numbers(H, [r, k](int y) { return r * 1000 + k * 10 + y; });
            o[QStringLiteral("SuperWx_Run_%1_P_%2").arg(r).arg(k)] = numbers(H, [r, k](int y) { return -(r * 1000 + k * 10 + y); });
        }
    }
    return o;
}

TArray0To10OfTSusCons earlierSusCons()
{
    TArray0To10OfTSusCons ar;
    for (int r = 0; r <= 10; ++r) {
        ar[r].ConsAmt = -1;
        ar[r].AvgBequestSuperVal = 7;
        ar[r].arWxTotal = {TSingleArray(5, 1.5f)};
    }
    return ar;
}

bool sameSusCons(const TArray0To10OfTSusCons &a, const TArray0To10OfTSusCons &b)
{
    for (int r = 0; r <= 10; ++r)
        if (a[r].ConsAmt != b[r].ConsAmt || a[r].ProbRuin != b[r].ProbRuin || a[r].AvgBequestHomeVal != b[r].AvgBequestHomeVal
            || a[r].AvgBequestSuperVal != b[r].AvgBequestSuperVal || a[r].arWxTotal != b[r].arWxTotal
            || a[r].arWxSuper != b[r].arWxSuper)
            return false;
    return true;
}

} // namespace

class TestParsers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldReading_data();
    void fieldReading();
    void lineRoutines();
    void replyLines_data();
    void replyLines();
    void readProfileTakesTheRestOfTheLine();
    void susConsParametersEveryMember();
    void numbersOutOfRangeReadAsZero();
    void singleForecastRows();
    void singleForecastBalancesAtTheStartOfTheYear();
    void singleForecastScalarsAndMemos();
    void singleForecastFailureKeepsResults_data();
    void singleForecastFailureKeepsResults();
    void efficacyFields();
    void efficacyHorizon_data();
    void efficacyHorizon();
    void efficacySfrTruth_data();
    void efficacySfrTruth();
    void efficacyFailureKeepsResults_data();
    void efficacyFailureKeepsResults();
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
    void susConsPlacesValues();
    void susConsZeroHorizon();
    void susConsShortListKeepsArray_data();
    void susConsShortListKeepsArray();
    void susConsParameters();
    void susConsParametersErr();
    void notJsonObject();
    void jsonRepliesCutShortAreRefused_data();
    void jsonRepliesCutShortAreRefused();
    void currencyText_data();
    void currencyText();
};

void TestParsers::fieldReading_data()
{
    // What the parsers read in place, pinned: the fields, each as a number and as an integer.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<QList<int>>("ints");
    QTest::newRow("plain") << "1,2,3" << QStringList{"1", "2", "3"} << QList<double>{1, 2, 3} << QList<int>{1, 2, 3};
    QTest::newRow("empty fields") << ",a,,b," << QStringList{"", "a", "", "b"} << QList<double>{0, 0, 0, 0}
                                  << QList<int>{0, 0, 0, 0};
    QTest::newRow("only commas") << ",,," << QStringList{"", "", ""} << QList<double>{0, 0, 0} << QList<int>{0, 0, 0};
    QTest::newRow("empty") << "" << QStringList{""} << QList<double>{0} << QList<int>{0};
    QTest::newRow("no comma") << "12.5" << QStringList{"12.5"} << QList<double>{12.5} << QList<int>{0};
    QTest::newRow("blanks and signs") << "  12.5 , -3 ,+4,- 5" << QStringList{"  12.5 ", " -3 ", "+4", "- 5"}
                                      << QList<double>{12.5, -3, 4, 0} << QList<int>{0, -3, 4, 0};
    QTest::newRow("exponents and zeros") << "1e5,1E-3,2.5e+2,-0.0,007,0e0"
                                         << QStringList{"1e5", "1E-3", "2.5e+2", "-0.0", "007", "0e0"}
                                         << QList<double>{1e5, 1e-3, 250, 0, 7, 0} << QList<int>{0, 0, 0, 0, 7, 0};
    QTest::newRow("extremes") << "1.7976931348623157e308,1e400,4.9e-324"
                              << QStringList{"1.7976931348623157e308", "1e400", "4.9e-324"}
                              << QList<double>{1.7976931348623157e308, 0, 4.9e-324} << QList<int>{0, 0, 0};
    QTest::newRow("no plain numbers") << "0x10,nan,inf,1e,e5,1 000" << QStringList{"0x10", "nan", "inf", "1e", "e5", "1 000"}
                                      << QList<double>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("integers") << "999999999,2147483647,2147483648,-2147483648,-2147483649,9999999999"
                              << QStringList{"999999999", "2147483647", "2147483648", "-2147483648", "-2147483649",
                                             "9999999999"}
                              << QList<double>{999999999, 2147483647, 2147483648.0, -2147483648.0, -2147483649.0,
                                               9999999999.0}
                              << QList<int>{999999999, 2147483647, 0, int(-2147483647 - 1), 0, 0};
    QTest::newRow("decimals") << "0.1,123456.789,-99.995" << QStringList{"0.1", "123456.789", "-99.995"}
                              << QList<double>{0.1, 123456.789, -99.995} << QList<int>{0, 0, 0};
    QStringList sevens(1001, QStringLiteral("7"));
    QTest::newRow("1100 fields: 1001 read") << QStringLiteral("7,").repeated(1100) << sevens
                                            << QList<double>(1001, 7.0) << QList<int>(1001, 7);
}

void TestParsers::fieldReading()
{
    QFETCH(QString, list);
    QFETCH(QStringList, fields);
    QFETCH(QList<double>, numbers);
    QFETCH(QList<int>, ints);
    QCOMPARE(SplitCommaList(list), fields);
    const TCommaFields read(list);
    QCOMPARE(read.size(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(read.at(i).toString(), fields[i]);
        QVERIFY2(read.Float(i) == numbers[i], qPrintable(fields[i]));
        QCOMPARE(read.Int(i), ints[i]);
    }
}

// The line routines: a key is a whole first field; the search starts where asked.
void TestParsers::lineRoutines()
{
    TReplyMemo mem;
    mem.SetText(QStringLiteral("Heading,x\r\nKey,1,2\r\nKey7,70\r\nKey,3\r\nLast,a,b,c\r\nz"));
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key")), 1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key,")), 1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 1), 1); // the start line itself counts
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 2), 3);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 4), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), -5), 1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("z"), 5), 5); // the last line
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("z"), 6), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 600), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Ke")), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key7,")), 2);

    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("Key")), QStringLiteral("1"));
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("Last")), QStringLiteral("a"));
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("z")), QString()); // no second field
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("Absent")), QString());

    QCOMPARE(TReplyLog::CountLines(0, mem), 6);
    QCOMPARE(TReplyLog::CountLines(5, mem), 5); // "Key,3" counts, "z" does not
    QCOMPARE(TReplyLog::CountLines(6, mem), 4);
    QCOMPARE(TReplyLog::CountLines(8, mem), 2);
    QCOMPARE(TReplyLog::CountLines(1000, mem), 0);

    QCOMPARE(TReplyLog::StringOfCommaSepValsToArray(QStringLiteral("a,,b,")), QStringList({"a", "", "b"}));
    QCOMPARE(TReplyLog::StringOfCommaSepValsToArray(QString()), QStringList{QString()});
}

// Lines end at CR LF, LF or CR; a last line of one character without a break is a line.
void TestParsers::replyLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one-character last line") << "abc\r\nd" << QStringList{"abc", "d"};
    QTest::newRow("one-character lines") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("a single character") << "x" << QStringList{"x"};
    QTest::newRow("final break") << "abc\r\nd\r\n" << QStringList{"abc", "d"};
    QTest::newRow("CR alone") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("empty lines kept") << "a\n\nb" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestParsers::replyLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    TReplyMemo mem;
    mem.SetText(text);
    QCOMPARE(mem.Lines(), lines);
    QCOMPARE(mem.Count(), lines.size());
    QStringList views;
    for (QStringView v : LineViews(text))
        views << v.toString();
    QCOMPARE(views, lines);
}

// The profile's values are the rest of their lines, commas and all; a line
// break in a reply value cannot add a line of its own.
void TestParsers::readProfileTakesTheRestOfTheLine()
{
    TReplyLog log;
    log.memLogIn.SetText(QStringLiteral("firstname,Ann\r\nsurname,Lee, Jr\r\nemail,ann@x.example\r\nsecret,t,o,k\r\n"
                                        "role_name,USER\r\nrole_desc,Standard User\r\nClientName,Lee, Lee & Co\r\n"
                                        "user_id,u1\r\nSALT,s"));
    const TProfile p = log.ReadProfile();
    QCOMPARE(p.surname, QStringLiteral("Lee, Jr"));
    QCOMPARE(p.secret, QStringLiteral("t,o,k"));
    QCOMPARE(p.ClientName, QStringLiteral("Lee, Lee & Co"));
    QCOMPARE(p.role_name, QStringLiteral("USER"));
    QCOMPARE(p.user_id, QStringLiteral("u1"));
}

void TestParsers::singleForecastRows()
{
    TRecordingUi ui;
    TReplyLog log;
    TSingleForecastData d;
    d.arNetWealth = {1, 2, 3};
    log.SingleForecastTarget = &d;
    QStringList rows;
    for (int i = 0; i < 60; ++i)
        rows << auditRow({{1, i == 0 ? QStringLiteral("64.9") : QString::number(65 + i)},
                          {2, QStringLiteral("-1.5")},
                          {3, QStringLiteral("W")},
                          {4, QStringLiteral("R")},
                          {5, QStringLiteral("0.02")},
                          {18, QStringLiteral("1500")},
                          {19, QStringLiteral("2500")},
                          {23, QStringLiteral("1000")},
                          {68, QStringLiteral("300")},
                          {75, QStringLiteral("200")},
                          {25, QString::number(500000 + i)},
                          {80, QStringLiteral("abc")},
                          {92, QStringLiteral("48000.5")}});
    // A final short line and an empty one are no rows.
    log.memSingleForecast.SetText(forecastReply(rows + QStringList{QStringLiteral("end"), QString()}));
    log.ParseSingleForecast();

    QCOMPARE(d.arCPI_Indx.size(), 60);
    QCOMPARE(d.arStatus2.size(), 60);
    QCOMPARE(d.arAnnuityIncome.size(), 60);
    QCOMPARE(d.arCPI_Indx[0], 1.02f);
    QCOMPARE(d.arCPI_Indx[1], 1.0404f);
    QCOMPARE(d.arCPI_Indx[2], 1.061208f);
    QCOMPARE(d.arAge1[0], 64); // truncated towards zero
    QCOMPARE(d.arAge1[59], 124);
    QCOMPARE(d.arAge2[0], -1);
    QCOMPARE(d.arStatus1[5], QStringLiteral("W"));
    QCOMPARE(d.arStatus2[5], QStringLiteral("R"));
    QCOMPARE(d.arHome[59], 500059.0f);
    QCOMPARE(d.arEmpInc[3], 4000.0f);
    QCOMPARE(d.arSuperConts[3], 500.0f);
    QCOMPARE(d.arExtraSavings[3], 500.0f);
    QCOMPARE(d.arSuper2[3], 0.0f);
    QCOMPARE(d.arConsDesire[59], 48000.5f);
    QCOMPARE(d.arNetWealth, TSingleArray({1, 2, 3}));
    QVERIFY(ui.messages.isEmpty());

    // A heading shorter than a row still leaves every row in.
    QJsonObject shortHeading{{"Audit", (QStringList{QStringLiteral("Yr,A1")} + plainRows(3)).join("/r/n")}};
    log.memSingleForecast.SetText(json(shortHeading));
    log.ParseSingleForecast();
    QCOMPARE(d.arHome.size(), 3);
    QCOMPARE(d.arHome[2], 2000.0f);
}

// The balance sheet is the one at the start of each year, beside the server's
// own price index; where the server gives no index it is compounded from the
// year's inflation.
void TestParsers::singleForecastBalancesAtTheStartOfTheYear()
{
    TReplyLog log;
    TSingleForecastData d;
    log.SingleForecastTarget = &d;
    const QList<std::pair<int, TSingleArray TSingleForecastData::*>> starts = {
        {25, &TSingleForecastData::arHome},   {26, &TSingleForecastData::arMortgage},
        {32, &TSingleForecastData::arInvProp}, {33, &TSingleForecastData::arInvPropDebt},
        {40, &TSingleForecastData::arNonSuper}, {41, &TSingleForecastData::arMargin},
        {48, &TSingleForecastData::arCash},   {49, &TSingleForecastData::arCC},
        {55, &TSingleForecastData::arNonFin}, {67, &TSingleForecastData::arSuper1},
        {74, &TSingleForecastData::arSuper2}};
    // Every other column holds the end of year and other amounts: 7 plus the field's number.
    QStringList row(kAuditFields, QString());
    for (int j = 0; j < kAuditFields; ++j)
        row[j] = QString::number(7 + j);
    for (const auto &[j, field] : starts)
        row[j] = QString::number(100000 + j);
    row[5] = QStringLiteral("0.025");
    row[16] = QStringLiteral("1.076891");
    QStringList second = row;
    second[16] = QStringLiteral("0");
    log.memSingleForecast.SetText(forecastReply({row.join(QLatin1Char(',')), second.join(QLatin1Char(','))}));
    log.ParseSingleForecast();
    for (const auto &[j, field] : starts)
        QCOMPARE((d.*field).value(0), float(100000 + j));
    QCOMPARE(d.arCPI_Indx, TSingleArray({1.076891f, 1.076891f * 1.025f}));
}

void TestParsers::singleForecastScalarsAndMemos()
{
    TRecordingUi ui;
    TReplyLog log;
    TSingleForecastData d;
    log.SingleForecastTarget = &d;
    log.memSingleForecast.SetText(forecastReply(plainRows(3)));
    log.ParseSingleForecast();
    QCOMPARE(d.Yr1Dead, 31);
    QCOMPARE(d.Yr2Dead, 35);
    QCOMPARE(d.YrRetired, 7);
    QCOMPARE(d.YrSellSuper, 40);
    QCOMPARE(d.YrShortfall, 0); // absent
    QVERIFY(d.bolRuin);
    QCOMPARE(d.NoYrsRuin, 3);
    QCOMPARE(d.WxNRA_Super, 812345.5f);
    QCOMPARE(d.Bequest_Home, 650000.0f);
    QCOMPARE(d.MarketVol, 0.12f);
    QCOMPARE(log.memSingleAudit.Count(), 4);
    QCOMPARE(log.memSingleAudit.Line(0), kAuditHeading);
    QCOMPARE(log.memAuditClientDetails.Lines(),
             QStringList({QStringLiteral("Client: Ann Lee"), QStringLiteral("Partner: Bo Lee")}));

    // Without an audit table: no rows, not a failure.
    log.memSingleForecast.SetText(json({{"Yr1Dies", 12}}));
    log.ParseSingleForecast();
    QCOMPARE(d.Yr1Dead, 12);
    QVERIFY(d.arHome.isEmpty());
    QVERIFY(d.arAge1.isEmpty());
    QCOMPARE(log.memSingleAudit.Text(), QString());
}

void TestParsers::singleForecastFailureKeepsResults_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");
    QStringList rows = plainRows(20);
    rows[11] = auditRow({}, 80);
    QTest::newRow("short row") << forecastReply(rows) << "audit row 12 has 80 fields, 93 are needed";
    QTest::newRow("error page") << "<html><body>502 Bad Gateway</body></html>" << "it is not JSON";
    QTest::newRow("array") << "[1,2,3]" << "it is not a JSON object";
    QTest::newRow("empty") << "" << "it is not JSON";
}

void TestParsers::singleForecastFailureKeepsResults()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);
    TRecordingUi ui;
    TReplyLog log;
    TSingleForecastData d;
    log.SingleForecastTarget = &d;
    log.memSingleForecast.SetText(forecastReply(plainRows(5)));
    log.ParseSingleForecast();
    const QString audit = log.memSingleAudit.Text();

    log.memSingleForecast.SetText(reply);
    const QString message = parseError([&] { log.ParseSingleForecast(); });
    QVERIFY2(message.startsWith(QStringLiteral("The single forecast reply could not be read: ")), qPrintable(message));
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(d.Yr1Dead, 31);
    QCOMPARE(d.arHome.size(), 5);
    QCOMPARE(d.arHome[4], 4000.0f);
    QCOMPARE(d.arAge1[4], 64);
    QCOMPARE(log.memSingleAudit.Text(), audit);
    QVERIFY(ui.messages.isEmpty()); // the caller reports the error
}

void TestParsers::efficacyFields()
{
    TReplyLog log;
    TEfficacyData e;
    log.EfficacyTarget = &e;
    QJsonObject o = efficacyReply(4, 6, 2);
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
    QCOMPARE(e.LongestTimeHorizon, 4);
    QCOMPARE(e.arWealthOverTime.size(), 5);
    QCOMPARE(e.arWealthOverTime[2], TSingleArray({2000, 2001, 2002, 2003})); // "Median"; the extra values ignored
    QCOMPARE(e.arWealthOverTime[4][3], 4003.0f);                            // "95"
    QCOMPARE(e.arSuperOverTime[1], TSingleArray({-1000, -1001, -1002, -1003}));
    QCOMPARE(e.arSFR.size(), 2);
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

void TestParsers::efficacyHorizon_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("horizon");
    QTest::addColumn<int>("sfr");
    QTest::newRow("0") << efficacyReply(0, 0, 0) << 0 << 0;
    QTest::newRow("-3") << efficacyReply(-3, 0, 0) << -3 << 0;
    QTest::newRow("as text") << efficacyReply(0, 2, 1) << 0 << 1;
    QJsonObject noCount = efficacyReply(2, 2, 3);
    noCount.remove(QStringLiteral("NoAuditForecasts"));
    QTest::newRow("no audit count") << noCount << 2 << 0;
    QJsonObject o = efficacyReply(0, 2, 1);
    o[QStringLiteral("Horizon95Perc")] = QStringLiteral("2");
    QTest::newRow("horizon as text") << o << 2 << 1;
}

void TestParsers::efficacyHorizon()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, horizon);
    QFETCH(int, sfr);
    TRecordingUi ui;
    TReplyLog log;
    TEfficacyData e;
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

void TestParsers::efficacySfrTruth_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ruin");
    for (const char *t : {"Y", "True", "1", "-1"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    for (const char *f : {"N", "False", "0"})
        QTest::newRow(f) << QString::fromLatin1(f) << false;
}

void TestParsers::efficacySfrTruth()
{
    QFETCH(QString, value);
    QFETCH(bool, ruin);
    TReplyLog log;
    TEfficacyData e;
    log.EfficacyTarget = &e;
    QJsonObject o = efficacyReply(1, 1, 1);
    o[QStringLiteral("SFR_1")] = QStringLiteral("7,20,25,%1,18,4,0,12,0,30").arg(value);
    log.memEfficacy.SetText(json(o));
    log.ParseEfficacy();
    QCOMPARE(e.arSFR.size(), 1);
    QCOMPARE(e.arSFR[0].bolRuin, ruin);
    QCOMPARE(e.arSFR[0].YrShortfall, 18);
}

void TestParsers::efficacyFailureKeepsResults_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");
    QJsonObject stats = efficacyReply(3, 3, 1);
    stats[QStringLiteral("WealthAtNRA_InvProp")] = numbers(24, [](int i) { return i; });
    QTest::newRow("short statistics") << json(stats) << "WealthAtNRA_InvProp";
    QTest::newRow("short path") << json(efficacyReply(4, 3, 1)) << "WealthOverTime_5P has 3 values, 4 are needed";
    QJsonObject super = efficacyReply(3, 3, 1);
    super[QStringLiteral("SuperOverTime_95")] = QString();
    QTest::newRow("missing path") << json(super) << "SuperOverTime_95 has 1 values, 3 are needed";
    QJsonObject sfr = efficacyReply(3, 3, 2);
    sfr[QStringLiteral("SFR_2")] = QStringLiteral("1,2,3,N,5,6,7,8,9");
    QTest::newRow("short SFR") << json(sfr) << "SFR_2 has 9 values, 10 are needed";
    QJsonObject count = efficacyReply(3, 3, 2);
    count[QStringLiteral("NoAuditForecasts")] = 2000000000;
    QTest::newRow("count beyond the rows") << json(count) << "SFR_3 has 1 values";
    QTest::newRow("error page") << "Internal Server Error" << "it is not JSON";
}

void TestParsers::efficacyFailureKeepsResults()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);
    TRecordingUi ui;
    TReplyLog log;
    TEfficacyData e;
    log.EfficacyTarget = &e;
    log.memEfficacy.SetText(json(efficacyReply(2, 2, 1)));
    log.ParseEfficacy();

    log.memEfficacy.SetText(reply);
    const QString message = parseError([&] { log.ParseEfficacy(); });
    QVERIFY2(message.startsWith(QStringLiteral("The efficacy reply could not be read: ")), qPrintable(message));
    QVERIFY2(message.contains(error), qPrintable(message));
    QCOMPARE(e.ProbRuin, 0.25f);
    QCOMPARE(e.WealthAtNRA_InvProp.p5, 300.0f);
    QCOMPARE(e.LongestTimeHorizon, 2);
    QCOMPARE(e.arWealthOverTime[0], TSingleArray({0, 1}));
    QCOMPARE(e.arSFR.size(), 1);
    QVERIFY(ui.messages.isEmpty());
}

void TestParsers::lifeExpLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("join");
    QTest::newRow("full") << lifeLines() << QStringLiteral("\r\n");
    QTest::newRow("LF line ends") << lifeLines() << QStringLiteral("\n");
    QStringList trailing = lifeLines();
    trailing << QString() << QString();
    QTest::newRow("blank lines after the table") << trailing << QStringLiteral("\r\n");
    QStringList keyInValue = lifeLines();
    keyInValue[0] = QStringLiteral("Heading,Yr1,EOX");
    keyInValue.insert(3, QStringLiteral("Note,Yr1,9,9,9,9,9,9"));
    QTest::newRow("key inside a value is no hit") << keyInValue << QStringLiteral("\r\n");
}

void TestParsers::lifeExpLines()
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
void TestParsers::lifeExpShortReplies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("lastYear"); // the last year read
    const QString full = lifeLines().join(QStringLiteral("\r\n"));
    QTest::newRow("80 year lines") << lifeLines(80).join(QStringLiteral("\r\n")) << "it has no line Yr81" << 80;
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
    QTest::newRow("EOX on the first line") << lifeLines().mid(1).join(QStringLiteral("\r\n")) << "it has no line EOX"
                                           << 0;
    QTest::newRow("heading only") << lifeLines(0).first() << "it has no line EOX" << 0;
    QTest::newRow("error page") << "<html>\r\n<body>502 Bad Gateway</body>\r\n</html>\r\n" << "it has no line EOX" << 0;
    QTest::newRow("empty") << "" << "it has no line EOX" << 0;
}

void TestParsers::lifeExpShortReplies()
{
    QFETCH(QString, text);
    QFETCH(QString, names);
    QFETCH(int, lastYear);
    TRecordingUi ui;
    TReplyLog log;
    TReplyMemo mem;
    mem.SetText(text);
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
void TestParsers::lifeExpEveryCutIsRefused()
{
    TRecordingUi ui;
    TReplyLog log;
    TLifeExpResults target = filledLifeExp();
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
void TestParsers::lifeExpNotAReply_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("error page") << "<html>\r\n<body>502 Bad Gateway</body>\r\n</html>\r\n";
    QTest::newRow("empty") << "";
    QTest::newRow("EOX only on the first line") << "EOX,20,21,22\r\nnothing";
    QTest::newRow("40 year lines") << lifeLines(40).join(QStringLiteral("\r\n"));
}

void TestParsers::lifeExpNotAReply()
{
    QFETCH(QString, text);
    TRecordingUi ui;
    TReplyLog log;
    TLifeExpResults target = filledLifeExp();
    log.CalcLifeExpTarget = &target;
    log.memCalcLifeExp.SetText(text);
    const QString message = parseError([&] { log.ParseCalcLifeExpResponse(); });
    QVERIFY2(message.startsWith(QStringLiteral("The life-expectancy reply could not be read: ")), qPrintable(message));
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(target.e0x, 9.0f);
    QCOMPARE(target.ar_tPx[100], 0.5f);

    log.memCalcLifeExp.SetText(lifeLines().join(QLatin1Char('\n')));
    log.ParseCalcLifeExpResponse();
    QCOMPARE(target.e0x, 20.5f);
    QCOMPARE(target.ar_tPyQy[100], 100.5f);
    QVERIFY(ui.messages.isEmpty());
}

void TestParsers::demogPercentilesSearch()
{
    TRecordingUi ui;
    TReplyLog log;
    TAuditData audit;
    log.AuditTarget = &audit;

    log.memDemogSims.SetText((lifeLines() + percentileLines()).join(QStringLiteral("\r\n")));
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
    missing7.removeAt(6);
    log.memDemogSims.SetText((lifeLines() + missing7).join(QStringLiteral("\r\n")));
    const QString message = parseError([&] { log.ParseDemographicSims(QStringLiteral("Percentiles")); });
    QVERIFY2(message.contains(QLatin1String("it has no line Percentile_7;")), qPrintable(message));
    QCOMPARE(audit.DS.arDemogPercentiles[7].Yr1Dies, 71);
    QVERIFY(ui.messages.isEmpty());
}

void TestParsers::demogKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("histogram");
    QTest::addColumn<bool>("sims");
    QTest::newRow("Histogram") << "Histogram" << true << false;
    QTest::newRow("Simulations") << "Simulations" << false << true;
    QTest::newRow("Percentiles") << "Percentiles" << false << false;
    QTest::newRow("other") << "Whatever" << false << false;
}

void TestParsers::demogKinds()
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
    audit.DS.arSims.resize(5);
    audit.DS.arHistogram[3][1] = 9;
    log.AuditTarget = &audit;
    log.memDemogSims.SetText(lines.join(QStringLiteral("\r\n")));
    log.ParseDemographicSims(kind);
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
void TestParsers::demogShortReplyKeepsResults_data()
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
    QTest::newRow("cut in the year lines") << "Percentiles" << reply(lifeLines(60)) << "it has no line Yr61";
    QTest::newRow("99 percentile lines") << "Percentiles" << reply(lifeLines() + percentileLines().mid(0, 99))
                                         << "it has no line Percentile_100";
    QTest::newRow("50 histogram lines") << "Histogram" << reply(lifeLines() + histogram.mid(0, 50))
                                        << "it has no line HistogramYr_51";
    QStringList shortHistogram = histogram;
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

void TestParsers::demogShortReplyKeepsResults()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, names);
    TRecordingUi ui;
    TReplyLog log;
    TAuditData audit;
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

void TestParsers::susConsPlacesValues()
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
        QCOMPARE(ar[r].AvgBequestSuperVal, 7.0f); // no reply value: the earlier one stays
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

void TestParsers::susConsZeroHorizon()
{
    TRecordingUi ui;
    TReplyLog log;
    for (int H : {0, -4}) {
        TArray0To10OfTSusCons ar = earlierSusCons();
        TReplyMemo mem;
        QJsonObject o = susConsReply(0);
        o[QStringLiteral("95PercHorizon")] = H;
        mem.SetText(json(o));
        QVERIFY(log.ParseSusCons(mem, ar));
        for (int r = 0; r <= 10; ++r) {
            QCOMPARE(ar[r].ConsAmt, float(r * 100));
            QVERIFY(ar[r].arWxTotal.isEmpty());
            QVERIFY(ar[r].arWxSuper.isEmpty());
        }
    }
    QVERIFY(ui.messages.isEmpty());
}

void TestParsers::susConsShortListKeepsArray_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value");
    QTest::newRow("row 4 of nine values") << "SC_Results_4" << numbers(9, [](int i) { return i; });
    QTest::newRow("row 10 missing") << "SC_Results_10" << QString();
    QTest::newRow("short total path") << "TotalWx_Run_2_P_3" << "1,2";
    QTest::newRow("short super path") << "SuperWx_Run_0_P_0" << "1,2,";
}

void TestParsers::susConsShortListKeepsArray()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    TRecordingUi ui;
    TReplyLog log;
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

void TestParsers::susConsParameters()
{
    TRecordingUi ui;
    TReplyLog log;
    TSusConsClientUpdateParams scup;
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
void TestParsers::susConsParametersEveryMember()
{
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

// Beyond the range of their fields numbers read as 0, never as an undefined conversion.
void TestParsers::numbersOutOfRangeReadAsZero()
{
    TRecordingUi ui;
    TReplyLog log;
    log.memSusConsParams.SetText(QStringLiteral(R"({"nNRA1":"67","DesiredConsumption":1e39})"));
    TSusConsClientUpdateParams p;
    QVERIFY(log.ParseSusConsParameters(p));
    QCOMPARE(p.DesiredConsumption, 0.0f);
    QCOMPARE(TJsonReply::ToInt(QJsonValue(1e300)), 0);
    QCOMPARE(TJsonReply::ToInt(QJsonValue(-1e300)), 0);
    QCOMPARE(TJsonReply::ToInt(QJsonValue(QStringLiteral("1e300"))), 0);
    QCOMPARE(ToSingle(TJsonReply::ToNumber(QJsonValue(1e39))), 0.0f);
    QCOMPARE(ToSingle(TJsonReply::ToNumber(QJsonValue(QStringLiteral("-1e39")))), 0.0f);
    QStringList lines = lifeLines();
    lines[1] = QStringLiteral("EOX,1e39,23.25,1e300");
    log.memCalcLifeExp.SetText(lines.join(QLatin1Char('\n')));
    TLifeExpResults r;
    log.CalcLifeExpTarget = &r;
    log.ParseCalcLifeExpResponse();
    QCOMPARE(r.e0x, 0.0f);
    QCOMPARE(r.e0y, 23.25f);
    QCOMPARE(r.e0xy, 0.0f);
}

void TestParsers::susConsParametersErr()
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
    QCOMPARE(scup.sNRA1, QString());
    QCOMPARE(scup.sBequestPerc, QString());
    QCOMPARE(scup.DesiredConsumption, 50000.0f);
}

void TestParsers::notJsonObject()
{
    // The two parsers whose callers report the error leave their targets as they were.
    TRecordingUi ui;
    TReplyLog log;
    TArray0To10OfTSusCons ar = earlierSusCons();
    TReplyMemo mem;
    mem.SetText(QStringLiteral("<html>Gateway Timeout</html>"));
    QVERIFY(parseError([&] { log.ParseSusCons(mem, ar); })
                .startsWith(QStringLiteral("The sustainable consumption reply could not be read: ")));
    QVERIFY(sameSusCons(ar, earlierSusCons()));

    TSusConsClientUpdateParams scup;
    scup.sNRA1 = QStringLiteral("66");
    log.memSusConsParams.SetText(QStringLiteral("\"just text\""));
    QVERIFY(!parseError([&] { log.ParseSusConsParameters(scup); }).isEmpty());
    QCOMPARE(scup.sNRA1, QStringLiteral("66"));
    QVERIFY(ui.messages.isEmpty());
}

// A JSON reply that lost its end is no JSON object: each parser refuses it,
// wherever the cut, and its results stay as they were.
void TestParsers::jsonRepliesCutShortAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("kept"); // the share of the reply that arrived
    for (const char *kind : {"single forecast", "efficacy", "sustainable consumption", "saved parameters"})
        for (double kept : {0.1, 0.5, 0.9, -1.0})
            QTest::addRow("%s, %s", kind, kept < 0 ? "all but the last character" : qPrintable(QString::number(kept)))
                << QString::fromLatin1(kind) << kept;
}

void TestParsers::jsonRepliesCutShortAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(double, kept);
    TRecordingUi ui;
    TReplyLog log;
    TSingleForecastData forecast;
    TEfficacyData efficacy;
    TArray0To10OfTSusCons susCons = earlierSusCons();
    TSusConsClientUpdateParams scup;
    log.SingleForecastTarget = &forecast;
    log.EfficacyTarget = &efficacy;
    const QString saved = json({{"nNRA1", "67"}, {"nSuper1", "I"}, {"DesiredConsumption", 72000}});
    const std::map<QString, QString> whole = {{"single forecast", forecastReply(plainRows(5))},
                                              {"efficacy", json(efficacyReply(3, 3, 2))},
                                              {"sustainable consumption", json(susConsReply(3))},
                                              {"saved parameters", saved}};
    const QString text = whole.at(kind);
    const QString cut = text.left(kept < 0 ? text.size() - 1 : qsizetype(text.size() * kept));
    QString message;
    if (kind == QLatin1String("single forecast")) {
        log.memSingleForecast.SetText(text);
        log.ParseSingleForecast();
        log.memSingleForecast.SetText(cut);
        message = parseError([&] { log.ParseSingleForecast(); });
        QCOMPARE(forecast.arHome.size(), 5);
        QCOMPARE(forecast.Yr1Dead, 31);
    } else if (kind == QLatin1String("efficacy")) {
        log.memEfficacy.SetText(text);
        log.ParseEfficacy();
        log.memEfficacy.SetText(cut);
        message = parseError([&] { log.ParseEfficacy(); });
        QCOMPARE(efficacy.arSFR.size(), 2);
        QCOMPARE(efficacy.LongestTimeHorizon, 3);
    } else if (kind == QLatin1String("sustainable consumption")) {
        TReplyMemo mem;
        mem.SetText(cut);
        message = parseError([&] { log.ParseSusCons(mem, susCons); });
        QVERIFY(sameSusCons(susCons, earlierSusCons()));
    } else {
        log.memSusConsParams.SetText(text);
        QVERIFY(log.ParseSusConsParameters(scup));
        log.memSusConsParams.SetText(cut);
        message = parseError([&] { log.ParseSusConsParameters(scup); });
        QCOMPARE(scup.sNRA1, QStringLiteral("67"));
        QCOMPARE(scup.DesiredConsumption, 72000.0f);
    }
    QVERIFY2(message.startsWith(QStringLiteral("The %1 reply could not be read: ").arg(kind)), qPrintable(message));
    QVERIFY(ui.messages.isEmpty());
}

void TestParsers::currencyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("db");
    QTest::newRow("dollar, blank, group") << "$ 12,500" << 12500.0f << "12500.000";
    QTest::newRow("decimals") << "$1,234.5" << 1234.5f << "1234.500";
    QTest::newRow("negative") << " -$75.25 " << -75.25f << "-75.250";
    QTest::newRow("empty") << "" << 0.0f << "0.000";
    QTest::newRow("letters") << "abc" << 0.0f << "0.000";
    QTest::newRow("decimal comma is a group comma") << "12,5" << 125.0f << "125.000";
}

void TestParsers::currencyText()
{
    QFETCH(QString, text);
    QFETCH(float, value);
    QFETCH(QString, db);
    QCOMPARE(TReplyLog::strCurrencyToFloat(text), value);
    QCOMPARE(TReplyLog::strCurrencyToDBstring(text), db);
}

QTEST_GUILESS_MAIN(TestParsers)
#include "test_parsers.moc"
