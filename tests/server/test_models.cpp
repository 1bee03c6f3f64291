// What every model of the stand-in shares: the same reply to the same
// inputs, the handlers of the modelling resources, a refusal that names the
// field of any input out of its domain, and an answer to extreme values.
#include "ModelFixtures.h"
#include "Standin.h"
#include "StoreColumns.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixture;

// Qt Test case in which each _data slot fills a table of rows and Qt runs the matching test slot
// once per row, the slot reading that row's values with QFETCH; each test builds its own client,
// fields and store, so no state passes from one test to another.
class TestModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameInputsSameReply_data();
    void sameInputsSameReply();
    void handlers();
    void refusedInput_data();
    void refusedInput();
    void extremes_data();
    void extremes();
};

// Each row names a modelling resource and, for demographicsims only, the kind of output asked for;
// the projection resources and lifeexpectancy take an empty kind.
void TestModels::sameInputsSameReply_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("kind");
    for (const char *r : {"singleforecast", "efficacy", "suscon"})
        QTest::newRow(r) << r << QString();
    QTest::newRow("lifeexpectancy") << "lifeexpectancy" << QString();
    // Each of the three demographicsims output kinds gets its own row, so every kind must give a
    // repeatable reply.
    for (const char *k : {"Percentiles", "Histogram", "Show All Sims"})
        QTest::newRow(k) << "demographicsims" << k;
}

// Sends one couple's request twice through reply() and compares the raw reply strings, so any
// result that depends on an unseeded random source or on the order of the output shows up as a
// difference.
void TestModels::sameInputsSameReply()
{
    QFETCH(QString, resource);
    QFETCH(QString, kind);
    const TClientRow c = clientRow(QStringLiteral("couple"));
    // Resources starting with d or l (demographicsims, lifeexpectancy) take demography fields and
    // the rest take projection fields built from the client row; an empty kind is passed as
    // nullptr.
    TValues fields = resource.startsWith(u'd') || resource.startsWith(u'l')
        ? demographyFields(true, "DemographicSimulations", kind.isEmpty() ? nullptr : qPrintable(kind))
        : projectionFields(c, resource);
    if (resource == "singleforecast")
        fields["InvSimType"] = "S"; // a random path, so that the seed matters
    const std::string first = reply(resource, c, fields);
    // An empty first reply would make the comparison below pass on two empty strings, so it is
    // ruled out first.
    QVERIFY(!first.empty());
    QCOMPARE(reply(resource, c, fields), first);
}

void TestModels::handlers()
{
    // The directory and the database in it are removed when the test returns, so each run starts
    // from an empty store.
    QTemporaryDir dir;
    TStore store;
    std::string error;
    QVERIFY(store.Open((dir.path() + "/standin.db").toStdString(), &error));
    TStandin standin(TStandinConfig(), store);
    // A USER-role adviser; its secret is what the demography token below is hashed with.
    TUser adviser{"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "adviser@tallyra.example", "Ada", "Lee", "Lee Advice",
                  "USER", "0123456789abcdef"};
    QVERIFY(store.CreateUser(adviser, "pw", &error));
    const TClientRow c = clientRow(QStringLiteral("couple"));
    QVERIFY(store.InsertClient(c, &error));
    // The request hash is Hash over adviser id, client id and ClientToken for this adviser and
    // client, the value the handlers check before any modelling.
    const std::string hash = TStandin::Hash(c.adviser_id + c.client_id + TStandin::ClientToken(adviser, c.client_id));
    // Each request gets the hash and both ids added and is POSTed as a form; fields is taken by
    // value, so the maps passed in stay as they were.
    auto send = [&](const char *resource, TValues fields) {
        fields["hash"] = hash;
        fields["AdviserID"] = c.adviser_id;
        fields["ClientID"] = c.client_id;
        return standin.Handle("POST", resource, formOf(fields));
    };

    // Never saved: empty texts, no consumption goal, no error.
    QJsonObject saved = json(send("projection/getsusconsparams", {}).body);
    // The key count pins the reply's shape even when nothing is saved, so an added or dropped key
    // fails here.
    QCOMPARE(saved.size(), 19);
    QCOMPARE(saved.value(QStringLiteral("nNRA1")).toString(), QString());
    QCOMPARE(saved.value(QStringLiteral("DesiredConsumption")).toDouble(), 0.0);
    QCOMPARE(saved.value(QStringLiteral("err")).toString(), QString());

    // The consumption dialog saves a goal for a client whose texts are still empty.
    TValues goalOnly;
    // Each saved parameter goes out under an "s" prefix with an empty value, as the dialog sends
    // when only the goal is set.
    for (const char *n : kSusConsParamNames)
        goalOnly[std::string("s") + n] = "";
    goalOnly["DesiredConsumption"] = "52000";
    QCOMPARE(send("projection/updatesusconsparams", goalOnly).body, "Client parameters updated");
    // -999 is the program's mark of a value never saved.
    TValues unfilled = savedParamsFields();
    // These marks must be accepted and stored, unlike the -1, 121 or 2.5 that refusedInput expects
    // a 400 for.
    unfilled["sNRA1"] = unfilled["sPostRxWorkYrs2"] = "-999";
    unfilled["sGrowthNow"] = "-999.00";
    QCOMPARE(send("projection/updatesusconsparams", unfilled).body, "Client parameters updated");
    // The last save replaces the two before it; each "s" field is read back under an "n" prefix,
    // so sNRA1 returns as nNRA1 with the text that was sent.
    const TValues update = savedParamsFields();
    QCOMPARE(send("projection/updatesusconsparams", update).body, "Client parameters updated");
    saved = json(send("projection/getsusconsparams", {}).body);
    for (const char *n : kSusConsParamNames)
        QCOMPARE(saved.value(QLatin1String("n") + QLatin1String(n)).toString(),
                 QString::fromStdString(update.at(std::string("s") + n)));
    // The goal read back is the 64000 in savedParamsFields, not the 52000 of the goal-only save.
    QCOMPARE(saved.value(QStringLiteral("DesiredConsumption")).toDouble(), 64000.0);

    // With a valid hash the forecast handler answers 200 with JSON that holds the audit table.
    const TReply forecast = send("projection/singleforecast", projectionFields(c, QStringLiteral("singleforecast")));
    QCOMPARE(forecast.status, 200);
    QVERIFY(json(forecast.body).contains(QStringLiteral("Audit")));

    // A wrong hash is refused before any modelling.
    TValues wrong = projectionFields(c, QStringLiteral("suscon"));
    // "0" cannot equal the hash computed for this client, so the reply is 403 and its body has no
    // SC_Results.
    wrong["hash"] = "0";
    wrong["AdviserID"] = c.adviser_id;
    wrong["ClientID"] = c.client_id;
    const TReply refused = standin.Handle("POST", "projection/suscon", formOf(wrong));
    QCOMPARE(refused.status, 403);
    QVERIFY(refused.body.find("SC_Results") == std::string::npos);

    // Demography: the token of the signed-in adviser, and a readable date of birth.
    TValues demography = demographyFields(true, "LifeExpectancy", nullptr);
    demography["s_username"] = adviser.email;
    // The token is Hash of the user name, the client's date of birth, gender and health, a literal
    // "0" and the adviser's secret; it covers no partner field, so a token must be computed again
    // only when one of those client fields changes.
    auto token = [&](const TValues &d) {
        return TStandin::Hash(d.at("s_username") + d.at("c_dob") + d.at("c_gender") + d.at("c_health") + "0"
                              + adviser.secret);
    };
    demography["s_enc_token"] = token(demography);
    const TReply life = standin.Handle("POST", "demography/lifeexpectancy", formOf(demography));
    QCOMPARE(life.status, 200);
    // A life-expectancy answer is recognised by a CRLF line break followed by an EOX line.
    QVERIFY(life.body.find("\r\nEOX,") != std::string::npos);
    // A single client's partner may be left empty, as a stored single client is sent.
    TValues single = demographyFields(false, "LifeExpectancy", nullptr);
    single["s_username"] = adviser.email;
    single["p_gender"] = single["p_health"] = single["p_dob"] = "";
    // Computed again from this request's own fields, since the single request's client fields may
    // differ from the couple's.
    single["s_enc_token"] = token(single);
    QCOMPARE(standin.Handle("POST", "demography/lifeexpectancy", formOf(single)).status, 200);
    // Month 13 makes the partner's date unreadable; the old token still fits, since it covers no
    // partner field, so the 400 comes from the date alone.
    demography["p_dob"] = "1960-13-01";
    QCOMPARE(standin.Handle("POST", "demography/lifeexpectancy", formOf(demography)).status, 400);
    // A wrong token is refused with 403 on the simulations resource as well.
    demography["s_enc_token"] = "0";
    QCOMPARE(standin.Handle("POST", "demography/demographicsims", formOf(demography)).status, 403);
}

// Each row gives a resource, the field to overwrite, the raw bytes to put there, and the field the
// refusal must name, which here is always that same field.
void TestModels::refusedInput_data()
{
    // A request with one field changed, and the field its plain-text 400 names.
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("named");
    // Twenty nines is about 1e20, beyond both the signed and the unsigned 64-bit integer range
    // (about 9.2e18 and 1.8e19).
    QTest::newRow("retirement age of 20 digits") << "projection/suscon" << "NRA" << QByteArray("99999999999999999999")
                                                 << "NRA";
    QTest::newRow("negative retirement age") << "projection/efficacy" << "PartnerNRA" << QByteArray("-1") << "PartnerNRA";
    QTest::newRow("negative years of work") << "projection/singleforecast" << "PostRxWorkYrs1" << QByteArray("-3")
                                            << "PostRxWorkYrs1";
    // -1e308 is a finite double, so this row is refused on its range and not because it fails to
    // parse.
    QTest::newRow("-1e308") << "projection/efficacy" << "AnnualConsumption" << QByteArray("-1e308")
                            << "AnnualConsumption";
    QTest::newRow("hexadecimal float") << "projection/suscon" << "SuperGrowthNow" << QByteArray("0x1p6")
                                       << "SuperGrowthNow";
    QTest::newRow("infinity") << "projection/suscon" << "HomeEqReleasePerc" << QByteArray("inf") << "HomeEqReleasePerc";
    // A list in which only the second element is hexadecimal; one bad element is enough for the
    // field to be refused.
    QTest::newRow("hexadecimal in a list") << "projection/suscon" << "TimeWorked1" << QByteArray("100.000,0x10,")
                                           << "TimeWorked1";
    // 0xFF never occurs in well-formed UTF-8.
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
    // A line break in an address would add a line to the mail; the check at the end of
    // refusedInput shows no mailbox file was written.
    QTest::newRow("log-in: a line break") << "admin/login" << "email"
                                          << QByteArray("adviser@tallyra.example\nTo: x@example.com") << "email";
    QTest::newRow("reset: a forged mailbox line") << "admin/passwordreset" << "email"
                                                  << QByteArray("adviser@tallyra.example\r\nYour new Tallyra password: 1")
                                                  << "email";
    QTest::newRow("new user: a line break") << "admin/adduser" << "user_email"
                                            << QByteArray("new@tallyra.example\nTo: x@example.com") << "user_email";
    // An empty value, which is refused rather than taken as no address given.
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
    // The record refuses "1" as its couple flag, even though the row name calls it the
    // calculators' flag.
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
    // An empty partner gender is refused for a couple, while handlers sends a single client with
    // the partner left empty and gets 200.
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
    // Years of work must be whole numbers, so 2.5 is refused.
    QTest::newRow("saved parameters: half a year of work") << saving << "sPostRxWorkYrs2" << QByteArray("2.5")
                                                           << "sPostRxWorkYrs2";
    QTest::newRow("saved parameters: savings not a number") << saving << "sSavings1" << QByteArray("lots")
                                                            << "sSavings1";
    // 1e308 is finite yet refused, as the earnings must be within range and not merely parse.
    QTest::newRow("saved parameters: earnings of 1e308") << saving << "sPostRxWork1" << QByteArray("1e308")
                                                         << "sPostRxWork1";
    QTest::newRow("saved parameters: growth infinity") << saving << "sGrowth85" << QByteArray("inf") << "sGrowth85";
    QTest::newRow("saved parameters: hexadecimal release") << saving << "sHomeEqRelease" << QByteArray("0x10")
                                                           << "sHomeEqRelease";
    QTest::newRow("saved parameters: a fraction of a percent") << saving << "sDiscSpendPerc" << QByteArray("-5.5")
                                                               << "sDiscSpendPerc";
    QTest::newRow("saved parameters: bequest as text") << saving << "sBequestPerc" << QByteArray("more")
                                                       << "sBequestPerc";
    // The goal's only rule here is that it must not be negative, so -1 is the smallest refused
    // value.
    QTest::newRow("saved parameters: a negative goal") << saving << "DesiredConsumption" << QByteArray("-1")
                                                       << "DesiredConsumption";
}

// Stores a full record, builds the fields for the row's resource, replaces one field, and requires
// a 400 with a plain-text body naming that field and with nothing stored, saved, created or
// mailed.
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
    // The mailbox file lies in the temporary directory; its absence at the end shows no mail was
    // written.
    config.mailbox = (dir.path() + "/mailbox.txt").toStdString();
    TStandin standin(config, store);
    TUser adviser{"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "adviser@tallyra.example", "Ada", "Lee", "Lee Advice",
                  "ADMIN", "0123456789abcdef"};
    QVERIFY(store.CreateUser(adviser, "pw", &error));
    TClientRow c = clientRow(QStringLiteral("couple"));
    // try_emplace adds only the fields the couple row lacks, text as empty and the rest as "0", so
    // update_client gets a complete record and the stored values are compared against this full
    // map at the end.
    for (const auto &f : kClientFields)
        c.values.try_emplace(f.name, f.kind == TFieldKind::Text ? "" : "0");
    QVERIFY(store.InsertClient(c, &error));

    TValues fields;
    // The base fields depend on the resource; mid(11) drops the 11 characters of "projection/", so
    // "projection/suscon" gives "suscon".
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
    // Ids and hash go on every request whatever the resource, so the 400 must come from the
    // changed field and not from a missing hash.
    fields["AdviserID"] = c.adviser_id;
    fields["ClientID"] = c.client_id;
    fields["hash"] = TStandin::Hash(c.adviser_id + c.client_id + TStandin::ClientToken(adviser, c.client_id));
    // Written after the base fields so it replaces their value; the demography token is computed
    // after it.
    fields[field.toStdString()] = value.toStdString();
    if (resource.startsWith(QStringLiteral("demography/"))) {
        fields["s_username"] = adviser.email;
        // Computed from the changed fields, so a bad c_dob, c_gender or c_health is refused by its
        // own check (400) and not by the token check (403).
        fields["s_enc_token"] = TStandin::Hash(fields["s_username"] + fields["c_dob"] + fields["c_gender"]
                                               + fields["c_health"] + "0" + adviser.secret);
    }
    const TReply r = standin.Handle("POST", resource.toStdString(), formOf(fields));
    QCOMPARE(r.status, 400);
    // The trailing space makes the match exact: a body naming "the field NRA1 " would not pass a
    // row expecting NRA.
    QVERIFY2(r.body.find("the field " + named.toStdString() + " ") != std::string::npos, r.body.c_str());
    // rfind from position 0 tests that the type starts with text/plain, so a suffix such as a
    // charset is allowed.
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
    // A "record:" prefix puts the value into the stored client row instead of the request fields.
    const char *fields[] = {"NRA", "PartnerNRA", "PostRxWorkYrs1", "PostRxWork1", "AnnualConsumption",
                            "SuperGrowthNow", "HomeEqReleasePerc", "PropnOfDeathBenConsumed", "AddLifeExpYrs",
                            "InvSimNo", "TimeWorked1", "SavingsPerc2", "record:MortgageRepay", "record:Mortgage",
                            "record:Super1", "record:Salary1", "record:Cash", "record:DiscSpendInRx",
                            "record:QxBenFixed1", "record:PostRxWorkSavings1", "record:DOB"};
    // Twenty-one fields times these six values make 126 rows; 0x1p64 is 2^64 =
    // 18446744073709551616, one past the largest unsigned 64-bit integer.
    const char *extremes[] = {"99999999999999999999", "-99999999999999999999", "1e308", "-1e308", "nan", "0x1p64"};
    for (const char *f : fields)
        for (const char *v : extremes)
            QTest::newRow(qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(f), QLatin1String(v))))
                << QString::fromLatin1(f) << QString::fromLatin1(v);
}

// For each of the three projection resources, sets one extreme value in either the request or a
// copy of the stored record and requires a JSON object with at least one key back.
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
        // Copied afresh for each resource, so every resource starts from the unchanged couple.
        TClientRow changed = c;
        if (field.startsWith(QStringLiteral("record:")))
            changed.values[field.mid(7).toStdString()] = value.toStdString();
        else
            fields[field.toStdString()] = value.toStdString();
        const QJsonObject o = json(reply(resource, changed, fields));
        // An empty object counts as no answer.
        QVERIFY(!o.isEmpty());
    }
}

// Expands to a main that runs every slot without a GUI application; the .moc include after it is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
