// The reply parsers: what every one of them reads alike (fields, lines, the
// profile's values, amounts of money, numbers out of range), and that a reply
// that is no JSON object, or lost its end, leaves the earlier results whole.
#include "NumberFormat.h"
#include "RecordingUi.h"
#include "ReplyFixtures.h"
#include "ReplyLog.h"
#include "ReplyRead.h"

#include <QtTest>

#include <map>

using namespace fixture;

// Each slot builds its own TReplyLog or memo, so no state carries from one test to the next.
class TestParsers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldReading_data();
    void fieldReading();
    void lineRoutines();
    void replyLines_data();
    void replyLines();
    void readProfileTakesTheRestOfTheLine();
    void numbersOutOfRangeReadAsZero();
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
    // A trailing comma ends the last field without starting another, so ",a,,b," gives four
    // fields, while an empty list still gives one empty field.
    QTest::newRow("empty fields") << ",a,,b," << QStringList{"", "a", "", "b"} << QList<double>{0, 0, 0, 0}
                                  << QList<int>{0, 0, 0, 0};
    QTest::newRow("only commas") << ",,," << QStringList{"", "", ""} << QList<double>{0, 0, 0} << QList<int>{0, 0, 0};
    QTest::newRow("empty") << "" << QStringList{""} << QList<double>{0} << QList<int>{0};
    // Int reads only whole integers: "12.5" gives 0 as an int, not a truncated 12.
    QTest::newRow("no comma") << "12.5" << QStringList{"12.5"} << QList<double>{12.5} << QList<int>{0};
    // Float accepts blanks around a number and a leading + or -, but not a blank between the sign
    // and the digits, so "- 5" reads as 0. Int takes " -3 " but not "  12.5 ".
    QTest::newRow("blanks and signs") << "  12.5 , -3 ,+4,- 5" << QStringList{"  12.5 ", " -3 ", "+4", "- 5"}
                                      << QList<double>{12.5, -3, 4, 0} << QList<int>{0, -3, 4, 0};
    // Exponent forms read as numbers but give 0 as ints; leading zeros are allowed, so "007" gives
    // 7.
    QTest::newRow("exponents and zeros") << "1e5,1E-3,2.5e+2,-0.0,007,0e0"
                                         << QStringList{"1e5", "1E-3", "2.5e+2", "-0.0", "007", "0e0"}
                                         << QList<double>{1e5, 1e-3, 250, 0, 7, 0} << QList<int>{0, 0, 0, 0, 7, 0};
    // The largest double and the smallest subnormal read exactly; 1e400 overflows and reads as 0,
    // not as infinity.
    QTest::newRow("extremes") << "1.7976931348623157e308,1e400,4.9e-324"
                              << QStringList{"1.7976931348623157e308", "1e400", "4.9e-324"}
                              << QList<double>{1.7976931348623157e308, 0, 4.9e-324} << QList<int>{0, 0, 0};
    // Hex, nan, inf, an incomplete exponent, a missing mantissa and a blank inside the digits all
    // read as 0.
    QTest::newRow("no plain numbers") << "0x10,nan,inf,1e,e5,1 000" << QStringList{"0x10", "nan", "inf", "1e", "e5", "1 000"}
                                      << QList<double>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0};
    // Int keeps the 32-bit range: 2147483647 and -2147483648 read as themselves, while one past
    // either end reads as 0. Float reads all six.
    QTest::newRow("integers") << "999999999,2147483647,2147483648,-2147483648,-2147483649,9999999999"
                              << QStringList{"999999999", "2147483647", "2147483648", "-2147483648", "-2147483649",
                                             "9999999999"}
                              << QList<double>{999999999, 2147483647, 2147483648.0, -2147483648.0, -2147483649.0,
                                               9999999999.0}
                              << QList<int>{999999999, 2147483647, 0, int(-2147483647 - 1), 0, 0};
    QTest::newRow("decimals") << "0.1,123456.789,-99.995" << QStringList{"0.1", "123456.789", "-99.995"}
                              << QList<double>{0.1, 123456.789, -99.995} << QList<int>{0, 0, 0};
    QStringList sevens(1001, QStringLiteral("7"));
    // 1100 fields are given, but only the first 1001 are read.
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
        // QVERIFY2 with == demands the exact double where QCOMPARE would accept a fuzzy match, and
        // it prints the field when it fails.
        QVERIFY2(read.Float(i) == numbers[i], qPrintable(fields[i]));
        QCOMPARE(read.Int(i), ints[i]);
    }
}

// The line routines: a key is a whole first field; the search starts where asked.
void TestParsers::lineRoutines()
{
    TReplyMemo mem;
    mem.SetText(QStringLiteral("Heading,x\r\nKey,1,2\r\nKey7,70\r\nKey,3\r\nLast,a,b,c\r\nz"));
    // FindLineNumber returns a zero-based line index, or -1; "Key," finds the same line as "Key"
    // because the comma marks the end of the field.
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key")), 1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key,")), 1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 1), 1); // the start line itself counts
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 2), 3);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 4), -1);
    // A negative start is treated as 0, and a start past the last line, 6 or 600 here, finds
    // nothing.
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), -5), 1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("z"), 5), 5); // the last line
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("z"), 6), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key"), 600), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Ke")), -1);
    QCOMPARE(TReplyLog::FindLineNumber(mem, QStringLiteral("Key7,")), 2);

    // GetStrValue gives only the second field of the first matching line: "Key" gives "1" from
    // "Key,1,2", and "Last" gives "a", not the rest of the line.
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("Key")), QStringLiteral("1"));
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("Last")), QStringLiteral("a"));
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("z")), QString()); // no second field
    QCOMPARE(TReplyLog::GetStrValue(mem, QStringLiteral("Absent")), QString());

    // These counts match lines of at least n characters: the lengths are 9, 7, 7, 5, 10 and 1, so
    // n = 6 leaves 9, 7, 7 and 10, four lines.
    QCOMPARE(TReplyLog::CountLines(0, mem), 6);
    QCOMPARE(TReplyLog::CountLines(5, mem), 5); // "Key,3" counts, "z" does not
    QCOMPARE(TReplyLog::CountLines(6, mem), 4);
    QCOMPARE(TReplyLog::CountLines(8, mem), 2);
    QCOMPARE(TReplyLog::CountLines(1000, mem), 0);

    // As with SplitCommaList, a trailing comma adds no field and an empty string gives one empty
    // field.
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
    // A break at the very end adds no empty line, while an empty line between two breaks is kept.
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
    // Lines, Count and the views from LineViews must all give the same split.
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

// Beyond the range of their fields numbers read as 0, never as an undefined conversion.
void TestParsers::numbersOutOfRangeReadAsZero()
{
    TRecordingUi ui;
    TReplyLog log;
    // nNRA1 comes as text, and DesiredConsumption comes as 1e39, past the float range of about
    // 3.4e38.
    log.memSusConsParams.SetText(QStringLiteral(R"({"nNRA1":"67","DesiredConsumption":1e39})"));
    TSusConsClientUpdateParams p;
    // ParseSusConsParameters still succeeds; only the out-of-range value reads as 0.
    QVERIFY(log.ParseSusConsParameters(p));
    QCOMPARE(p.DesiredConsumption, 0.0f);
    // ToInt gives 0 for values beyond int in either direction, whether they are given as numbers
    // or as text.
    QCOMPARE(TJsonReply::ToInt(QJsonValue(1e300)), 0);
    QCOMPARE(TJsonReply::ToInt(QJsonValue(-1e300)), 0);
    QCOMPARE(TJsonReply::ToInt(QJsonValue(QStringLiteral("1e300"))), 0);
    // ToSingle turns a double past the float range into 0, and a negative one as well.
    QCOMPARE(ToSingle(TJsonReply::ToNumber(QJsonValue(1e39))), 0.0f);
    QCOMPARE(ToSingle(TJsonReply::ToNumber(QJsonValue(QStringLiteral("-1e39")))), 0.0f);
    QStringList lines = lifeLines();
    // In this life expectancy line the first and third values overflow a float and the middle one
    // fits, so e0x and e0xy read 0 and e0y reads 23.25.
    lines[1] = QStringLiteral("EOX,1e39,23.25,1e300");
    log.memCalcLifeExp.SetText(lines.join(QLatin1Char('\n')));
    TLifeExpResults r;
    log.CalcLifeExpTarget = &r;
    log.ParseCalcLifeExpResponse();
    QCOMPARE(r.e0x, 0.0f);
    QCOMPARE(r.e0y, 23.25f);
    QCOMPARE(r.e0xy, 0.0f);
}

void TestParsers::notJsonObject()
{
    // The two parsers whose callers report the error leave their targets as they were.
    TRecordingUi ui;
    TReplyLog log;
    // The result is compared afterwards with a fresh earlierSusCons(), which shows that ar was
    // left untouched.
    TArray0To10OfTSusCons ar = earlierSusCons();
    TReplyMemo mem;
    mem.SetText(QStringLiteral("<html>Gateway Timeout</html>"));
    QVERIFY(parseError([&] { log.ParseSusCons(mem, ar); })
                .startsWith(QStringLiteral("The sustainable consumption reply could not be read: ")));
    QVERIFY(sameSusCons(ar, earlierSusCons()));

    TSusConsClientUpdateParams scup;
    scup.sNRA1 = QStringLiteral("66");
    // Valid JSON that is a string rather than an object is still refused.
    log.memSusConsParams.SetText(QStringLiteral("\"just text\""));
    QVERIFY(!parseError([&] { log.ParseSusConsParameters(scup); }).isEmpty());
    QCOMPARE(scup.sNRA1, QStringLiteral("66"));
    // Both errors reach the caller only as exceptions; the UI shows no message.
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
    // The cut keeps text.size() * kept characters, truncated: for a 200-character reply and 0.9,
    // that is the first 180.
    const QString cut = text.left(kept < 0 ? text.size() - 1 : qsizetype(text.size() * kept));
    QString message;
    if (kind == QLatin1String("single forecast")) {
        // In the branches other than sustainable consumption, the whole reply is parsed first, so
        // the target holds values that the cut reply must leave in place.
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
        // ParseSusCons reads from a memo it is given, and its target starts as earlierSusCons, so
        // no whole reply is parsed first.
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
    // The message names the kind, matching each row's kind text.
    QVERIFY2(message.startsWith(QStringLiteral("The %1 reply could not be read: ").arg(kind)), qPrintable(message));
    QVERIFY(ui.messages.isEmpty());
}

void TestParsers::currencyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("db");
    // The dollar sign, the blank and the group comma do not stop the amount being read as 12500.
    QTest::newRow("dollar, blank, group") << "$ 12,500" << 12500.0f << "12500.000";
    QTest::newRow("decimals") << "$1,234.5" << 1234.5f << "1234.500";
    // A minus before the dollar sign and blanks around the text still give a negative amount.
    QTest::newRow("negative") << " -$75.25 " << -75.25f << "-75.250";
    // Text without digits reads as 0 and writes as "0.000".
    QTest::newRow("empty") << "" << 0.0f << "0.000";
    QTest::newRow("letters") << "abc" << 0.0f << "0.000";
    // A comma is taken as a group separator, so "12,5" is 125, not 12.5.
    QTest::newRow("decimal comma is a group comma") << "12,5" << 125.0f << "125.000";
}

void TestParsers::currencyText()
{
    QFETCH(QString, text);
    QFETCH(float, value);
    QFETCH(QString, db);
    QCOMPARE(TReplyLog::strCurrencyToFloat(text), value);
    // strCurrencyToDBstring gives the same amount with three decimals.
    QCOMPARE(TReplyLog::strCurrencyToDBstring(text), db);
}

QTEST_GUILESS_MAIN(TestParsers)
#include "test_parsers.moc"
