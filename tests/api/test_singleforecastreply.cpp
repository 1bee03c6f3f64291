// The single forecast's reply: its audit rows, the balances at the start of
// each year, its figures and memos, and a reply it cannot read leaving the
// earlier results whole.
#include "RecordingUi.h"
#include "ReplyFixtures.h"
#include "ReplyLog.h"

#include <QJsonObject>
#include <QtTest>

using namespace fixture;

// Each slot builds its own TReplyLog and target, sets the reply text in memSingleForecast and
// calls ParseSingleForecast, so the tests share no state. The slots that check ui.messages create
// a TRecordingUi first.
class TestSingleForecastReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void singleForecastRows();
    void singleForecastBalancesAtTheStartOfTheYear();
    void singleForecastScalarsAndMemos();
    void singleForecastFailureKeepsResults_data();
    void singleForecastFailureKeepsResults();
};

void TestSingleForecastReply::singleForecastRows()
{
    TRecordingUi ui;
    TReplyLog log;
    TSingleForecastData d;
    // Set beforehand, then compared at the end to show the parse leaves this array as it was.
    d.arNetWealth = {1, 2, 3};
    log.SingleForecastTarget = &d;
    QStringList rows;
    // Sixty rows. Column 1 is "64.9" in the first row and 66 up to 124 after it, column 5 is an
    // inflation of 0.02, and column 25 rises by one each row.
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
    // Only the 60 full rows count, not the "end" line or the empty one.
    log.ParseSingleForecast();

    QCOMPARE(d.arCPI_Indx.size(), 60);
    QCOMPARE(d.arStatus2.size(), 60);
    QCOMPARE(d.arAnnuityIncome.size(), 60);
    // With no index column set, the index is compounded from the 0.02 inflation: 1.02, then 1.02 ×
    // 1.02 = 1.0404, then 1.061208.
    QCOMPARE(d.arCPI_Indx[0], 1.02f);
    QCOMPARE(d.arCPI_Indx[1], 1.0404f);
    QCOMPARE(d.arCPI_Indx[2], 1.061208f);
    QCOMPARE(d.arAge1[0], 64); // truncated towards zero
    QCOMPARE(d.arAge1[59], 124);
    // "-1.5" becomes -1, truncated towards zero like the 64 above.
    QCOMPARE(d.arAge2[0], -1);
    QCOMPARE(d.arStatus1[5], QStringLiteral("W"));
    QCOMPARE(d.arStatus2[5], QStringLiteral("R"));
    QCOMPARE(d.arHome[59], 500059.0f);
    // 4000 is columns 18 and 19 added, 1500 + 2500.
    QCOMPARE(d.arEmpInc[3], 4000.0f);
    QCOMPARE(d.arSuperConts[3], 500.0f);
    QCOMPARE(d.arExtraSavings[3], 500.0f);
    QCOMPARE(d.arSuper2[3], 0.0f);
    QCOMPARE(d.arConsDesire[59], 48000.5f);
    QCOMPARE(d.arNetWealth, TSingleArray({1, 2, 3}));
    // No message is shown, even with the non-numeric "abc" in column 80.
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
void TestSingleForecastReply::singleForecastBalancesAtTheStartOfTheYear()
{
    TReplyLog log;
    TSingleForecastData d;
    log.SingleForecastTarget = &d;
    // Pairs of an audit column and the member it fills, through member pointers, so one loop both
    // sets and checks them.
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
    // The start-of-year columns get 100000 plus their number; column 25, for example, holds
    // 100025, which must land in arHome[0].
    for (const auto &[j, field] : starts)
        row[j] = QString::number(100000 + j);
    row[5] = QStringLiteral("0.025");
    // The first row carries the server's own index; in the second row it is 0, so the index is
    // compounded: 1.076891 × 1.025.
    row[16] = QStringLiteral("1.076891");
    QStringList second = row;
    second[16] = QStringLiteral("0");
    log.memSingleForecast.SetText(forecastReply({row.join(QLatin1Char(',')), second.join(QLatin1Char(','))}));
    log.ParseSingleForecast();
    for (const auto &[j, field] : starts)
        QCOMPARE((d.*field).value(0), float(100000 + j));
    QCOMPARE(d.arCPI_Indx, TSingleArray({1.076891f, 1.076891f * 1.025f}));
}

void TestSingleForecastReply::singleForecastScalarsAndMemos()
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
    // A field missing from the reply parses as 0.
    QCOMPARE(d.YrShortfall, 0); // absent
    QVERIFY(d.bolRuin);
    QCOMPARE(d.NoYrsRuin, 3);
    QCOMPARE(d.WxNRA_Super, 812345.5f);
    QCOMPARE(d.Bequest_Home, 650000.0f);
    QCOMPARE(d.MarketVol, 0.12f);
    // The heading plus the three rows.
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

void TestSingleForecastReply::singleForecastFailureKeepsResults_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");
    QStringList rows = plainRows(20);
    // Row 12 (index 11) has only 80 fields, and the message counts rows from 1.
    rows[11] = auditRow({}, 80);
    QTest::newRow("short row") << forecastReply(rows) << "audit row 12 has 80 fields, 93 are needed";
    // An empty reply gives the same "not JSON" error as an HTML page.
    QTest::newRow("error page") << "<html><body>502 Bad Gateway</body></html>" << "it is not JSON";
    QTest::newRow("array") << "[1,2,3]" << "it is not a JSON object";
    QTest::newRow("empty") << "" << "it is not JSON";
}

void TestSingleForecastReply::singleForecastFailureKeepsResults()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);
    TRecordingUi ui;
    TReplyLog log;
    TSingleForecastData d;
    log.SingleForecastTarget = &d;
    // A good 5-row reply first, whose results and audit memo must survive the failed parse.
    log.memSingleForecast.SetText(forecastReply(plainRows(5)));
    log.ParseSingleForecast();
    const QString audit = log.memSingleAudit.Text();

    log.memSingleForecast.SetText(reply);
    // parseError runs the parse and returns the message it raised.
    const QString message = parseError([&] { log.ParseSingleForecast(); });
    QVERIFY2(message.startsWith(QStringLiteral("The single forecast reply could not be read: ")), qPrintable(message));
    QVERIFY2(message.contains(error), qPrintable(message));
    // The earlier scalars, arrays and audit memo all stand unchanged.
    QCOMPARE(d.Yr1Dead, 31);
    QCOMPARE(d.arHome.size(), 5);
    QCOMPARE(d.arHome[4], 4000.0f);
    QCOMPARE(d.arAge1[4], 64);
    QCOMPARE(log.memSingleAudit.Text(), audit);
    QVERIFY(ui.messages.isEmpty()); // the caller reports the error
}

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TestSingleForecastReply)
#include "test_singleforecastreply.moc"
