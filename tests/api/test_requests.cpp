// The calculation requests: fields, formats and hashes on the wire (read back from
// the stand-in's request log), the current client, and the saved parameters.
#include "CoreSession.h"
#include "TestRuns.h"
#include "TinyHttpServer.h"
#include "ProtocolText.h"
#include "ClientRecords.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

QStringList pairs(const TLoggedRequest &r)
{
    QStringList out;
    for (const auto &[name, value] : r.fields)
        out << (name == QLatin1String("hash") ? name : name + QLatin1Char('=') + value);
    return out;
}

// A couple born in 1958 and 1960, as the life-expectancy requests send them.
TLifeExpectancyRecord aCouple()
{
    TLifeExpectancyRecord le;
    le.cDOB = QDate(1958, 3, 5);
    le.pDOB = QDate(1960, 11, 20);
    le.c_gender = QStringLiteral("M");
    le.p_gender = QStringLiteral("F");
    le.c_health = QStringLiteral("Average");
    le.p_health = QStringLiteral("Better");
    le.bolCouple = true;
    return le;
}

} // namespace

// Qt Test runs these private slots in the order they are declared, and they share one logged-in
// session: initTestCase makes the client surnamed Smith current and builds pp and clientID for it.
// The later slots rely on that state, and several of them reload that client before they return.
class TestRequests : public QObject {
    Q_OBJECT

private:
    // Owns the session; cleanupTestCase resets it while forecast, efficacy and lifeExp, which its
    // log points into, still exist.
    std::unique_ptr<TCoreSession> s;
    // Result targets that initTestCase hands to the session's log, so the parsed replies of the
    // runs called with pp alone land in these members.
    TSingleForecastData forecast;
    TEfficacyData efficacy;
    TLifeExpResults lifeExp;
    // The ID of the client surnamed Smith; if the list held more than one, the loop keeps the
    // last.
    QString clientID;
    // Projection parameters built once from the saved client info and the default sim details;
    // tests copy them before changing any field.
    TProjectionParams pp;

    // Returns the newest logged request to that resource, or a default TLoggedRequest when none
    // was logged, so a missing request fails the comparisons instead of indexing an empty list.
    TLoggedRequest lastOf(const QString &resource)
    {
        const auto all = s->standin.requests(resource);
        return all.isEmpty() ? TLoggedRequest() : all.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        s = std::make_unique<TCoreSession>();
        QVERIFY(s->Start());
        QVERIFY(s->LogIn());
        // The targets must be set before any run so that replies parsed by the two-argument calls
        // are written into this object's members.
        s->log.SingleForecastTarget = &forecast;
        s->log.EfficacyTarget = &efficacy;
        s->log.CalcLifeExpTarget = &lifeExp;
        QVERIFY(LoadClientList());
        for (int i = 0; i < arClientSummaries.size(); ++i)
            if (arClientSummaries.at(i).Surname == QLatin1String("Smith"))
                clientID = arClientSummaries.at(i).ID;
        // If no Smith is listed, the whole test case stops here, because every later test needs a
        // current client.
        QVERIFY(!clientID.isEmpty());
        QVERIFY(dmAPI->LoadClientInfo(clientID));
        // Default sim details go in first because UpdateTProjectionParams reads dmAPI->SimDetails
        // to fill pp.
        TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
        dmAPI->UpdateTProjectionParams(clientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, pp);
    }
    void cleanupTestCase() { s.reset(); }

    void theCurrentClientAfterLoading()
    {
        // ClientIndx indexes arClientSummaries; the entry found there must be the client loaded in
        // initTestCase.
        const TClientSummary &e = arClientSummaries.at(dmAPI->ClientIndx);
        QCOMPARE(e.ID, clientID);
        QCOMPARE(dmAPI->ClientName, e.DisplayedName); // as the grids last showed it
        QCOMPARE(dmAPI->bolCouple, false);
        // Days since birth over 365.25, the time of day adding less than a day.
        const double days = double(e.Details.DOB.daysTo(QDate::currentDate()));
        // x is the age in years as a float. For example, with 23741 days since birth, x must lie
        // in [64.9993, 65.0021).
        QVERIFY(dmAPI->x >= float(days / 365.25) && dmAPI->x < float((days + 1) / 365.25));
        // These saved values are the ones the forecast request sends as NRA=67 and
        // SuperGrowthNow=70.00.
        QCOMPARE(dmAPI->SavedClientInfo.NRA1, 67);
        QCOMPARE(dmAPI->SavedClientInfo.gNow, 70);
        QCOMPARE(dmAPI->ClientInfo.sSavings1, e.Details.SavingsPerc1);
        QCOMPARE(s->ui.panel(7), dmAPI->ClientName);
    }

    void theSingleForecastRequest()
    {
        // The log is cleared so that lastOf can only find the request this run sent.
        s->standin.clearLog();
        dmAPI->RunSingleForecast(pp);
        const TLoggedRequest r = lastOf(QStringLiteral("projection/singleforecast"));
        const TClientInfo &c = dmAPI->SavedClientInfo;
        const QString adviser = arClientSummaries.at(dmAPI->ClientIndx).AdviserID;
        // The exact field order and values. The partner fields are empty because the client is not
        // a couple, growth rates carry two decimals (70 becomes "70.00"), and the hash value is
        // checked on its own below.
        QCOMPARE(pairs(r), QStringList({"hash", "AdviserID=" + adviser, "ClientID=" + clientID, "NRA=67",
                                        "PartnerNRA=67", "SuperGrowthNow=70.00", "SuperGrowthNRA=50.00",
                                        "SuperGrowth85=30.00", "ClientSuperFund=I", "PartnerSuperFund=I",
                                        "TimeWorked1=" + c.sTimeWorked1, "TimeWorked2=", "SavingsPerc1=" + c.sSavings1,
                                        "SavingsPerc2=", "PostRxWork1=0", "PostRxWork2=0", "PostRxWorkYrs1=0",
                                        "PostRxWorkYrs2=0", "InvSimType=D", "InvSimNo=-1", "DemSimType=D",
                                        "DemSimNo=-1", "AddLifeExpYrs=5", "Audit=F", "AnnualConsumption=50000",
                                        "HomeEqReleasePerc=0", "AgePensionEscRate=C",
                                        "PropnOfDiscSpendingConsumed=100", "PropnOfDeathBenConsumed=100"}));
        // The hash is the MD5 of AdviserID, ClientID and the adviser's token, joined with no
        // separator.
        QCOMPARE(r.value("hash"), md5(adviser + clientID + arClientSummaries.at(dmAPI->ClientIndx).AdviserToken));
        QCOMPARE(r.status, 200);
        // The reply was parsed into forecast through SingleForecastTarget, and its raw text was
        // also logged in memSingleForecast.
        QVERIFY(!forecast.arCPI_Indx.isEmpty());
        QVERIFY(IO().memSingleForecast.Text().contains(QLatin1String("YrRetired")));
    }

    // A run into a result of its own keeps what it was sent with and touches no
    // window's fields; a later failure leaves it whole.
    void aForecastRunKeepsWhatItWasRunWith()
    {
        // Emptied first so that the check below proves the two-argument run wrote only into run.
        forecast = TSingleForecastData();
        TSingleForecastRun run;
        // A copy, so pp keeps NRA1 67 for the later tests.
        TProjectionParams sent = pp;
        sent.NRA1 = 66;
        dmAPI->RunSingleForecast(sent, run);
        QVERIFY(run.HasResult());
        QVERIFY(forecast.arCPI_Indx.isEmpty());
        const TLoggedRequest r = lastOf(QStringLiteral("projection/singleforecast"));
        QCOMPARE(r.value("NRA"), QStringLiteral("66"));
        QCOMPARE(run.Params.NRA1, 66);
        QCOMPARE(run.Params.ClientID, clientID);
        const TClientSummary &e = arClientSummaries.at(dmAPI->ClientIndx);
        QCOMPARE(run.Entry.ID, e.ID);
        QCOMPARE(run.Entry.Details.PartnerNRA, e.Details.PartnerNRA);
        // The run holds its own copies of the session values it was made with; each is compared
        // with the session's current value.
        QCOMPARE(run.y, dmAPI->y);
        QCOMPARE(run.bolCouple, dmAPI->bolCouple);
        QCOMPARE(run.Entry.bolCouple, e.bolCouple);
        QCOMPARE(run.SimDetails.AnnualConsumption, dmAPI->SimDetails.AnnualConsumption);
        QCOMPARE(run.ClientInfo.sSavings1, dmAPI->ClientInfo.sSavings1);
        QCOMPARE(run.Reply, IO().memSingleForecast.Text());
        // Only the first 20 characters of the audit memo are compared with the start of the run's
        // audit.
        QVERIFY(run.Audit.startsWith(IO().memSingleAudit.Text().left(20)));
        // The per-year arrays come out with the same length, one entry per audit row.
        QCOMPARE(run.arStatus1.size(), run.arCPI_Indx.size());
        QVERIFY(!run.arCPI_Indx.isEmpty());

        const TSingleForecastRun before = run;
        // The "500" failure makes the next request to this resource fail, which the call reports
        // by throwing ERefusedError.
        s->standin.setFailure(QStringLiteral("projection/singleforecast"), QStringLiteral("500"));
        QVERIFY_THROWS_EXCEPTION(ERefusedError, dmAPI->RunSingleForecast(pp, run));
        // An empty failure text clears the setting so that later requests get normal replies.
        s->standin.setFailure(QStringLiteral("projection/singleforecast"), QString());
        // The failed run with pp (NRA1 67) left run as it was: NRA1 is still 66, and the arrays
        // and reply are unchanged.
        QCOMPARE(run.Params.NRA1, 66);
        QCOMPARE(run.arHome, before.arHome);
        QCOMPARE(run.Reply, before.Reply);
    }

    void theEfficacyRequest()
    {
        s->standin.clearLog();
        dmAPI->RunEfficacy(pp);
        const TLoggedRequest r = lastOf(QStringLiteral("projection/efficacy"));
        // Only names are compared here. Unlike the forecast request, efficacy sends the four
        // granularity fields and no PostRxWork fields.
        QCOMPARE(r.names(), QStringList({"hash", "AdviserID", "ClientID", "NRA", "PartnerNRA", "SuperGrowthNow",
                                         "SuperGrowthNRA", "SuperGrowth85", "ClientSuperFund", "PartnerSuperFund",
                                         "TimeWorked1", "TimeWorked2", "SavingsPerc1", "SavingsPerc2",
                                         "AnnualConsumption", "HomeEqReleasePerc", "AgePensionEscRate",
                                         "PropnOfDiscSpendingConsumed", "PropnOfDeathBenConsumed",
                                         "InvSimGranularity", "InvSimGranPerc", "DemSimGranularity",
                                         "DemSimGranPerc", "Audit"}));
        // "EveryPercentile" and "Every10th" are the names for indexes 0 and 2 in granularityNames
        // below.
        QCOMPARE(r.value("InvSimGranularity"), QStringLiteral("EveryPercentile"));
        // The -1 percentiles carry pp's sim numbers, the same values the forecast sends as
        // InvSimNo and DemSimNo.
        QCOMPARE(r.value("InvSimGranPerc"), QStringLiteral("-1"));
        QCOMPARE(r.value("DemSimGranularity"), QStringLiteral("Every10th"));
        QCOMPARE(r.value("DemSimGranPerc"), QStringLiteral("-1"));
        QVERIFY(!r.has("PostRxWork1"));
        // The probability of ruin must be a fraction in [0, 1].
        QVERIFY(efficacy.ProbRuin >= 0 && efficacy.ProbRuin <= 1);
    }

    void theSustainableConsumptionRequest()
    {
        s->standin.clearLog();
        // Rows 0 to 10, eleven in all, filled from the reply written to the memo that is passed
        // in.
        TArray0To10OfTSusCons rows;
        QVERIFY(dmAPI->RunSusConsCalculator(pp, IO().memSusCons_NRA, rows));
        const TLoggedRequest r = lastOf(QStringLiteral("projection/suscon"));
        QCOMPARE(r.names(), QStringList({"hash", "AdviserID", "ClientID", "NRA", "PartnerNRA", "SuperGrowthNow",
                                         "SuperGrowthNRA", "SuperGrowth85", "ClientSuperFund", "PartnerSuperFund",
                                         "TimeWorked1", "TimeWorked2", "SavingsPerc1", "SavingsPerc2",
                                         "PostRxWork1", "PostRxWork2", "PostRxWorkYrs1", "PostRxWorkYrs2",
                                         "InvSimGranularity", "InvSimGranPerc", "DemSimGranularity",
                                         "DemSimGranPerc", "Audit", "HomeEqReleasePerc", "AgePensionEscRate",
                                         "PropnOfDiscSpendingConsumed", "PropnOfDeathBenConsumed"}));
        // Sustainable consumption sends the PostRxWork fields and no AnnualConsumption, the
        // reverse of efficacy on both counts.
        QVERIFY(!r.has("AnnualConsumption"));
        // The caller's memo holds the reply; rows ascend.
        QVERIFY(IO().memSusCons_NRA.Text().contains(QLatin1String("SC_Results_10")));
        // Each of rows 1 to 10 must be strictly larger than the row before it.
        for (int k = 1; k <= 10; ++k)
            QVERIFY(rows[k].ConsAmt > rows[k - 1].ConsAmt);
    }

    void savedParametersRoundTrip()
    {
        TSusConsClientUpdateParams p;
        p.sNRA1 = QStringLiteral("68");
        p.sSavings1 = QStringLiteral("15.150");
        p.sSuper2 = QStringLiteral("R");
        // A fractional amount; the request carries it with no fraction, as "62500".
        p.DesiredConsumption = 62500.4f;
        s->standin.clearLog();
        const TSaveReply reply = dmAPI->SaveSusConParameters(clientID, p);
        QVERIFY(reply.Saved);
        // The save reply carries the server's text as well as the Saved flag.
        QVERIFY(!reply.Text.isEmpty());
        const TLoggedRequest r = lastOf(QStringLiteral("projection/updatesusconsparams"));
        QCOMPARE(r.names(), QStringList({"hash", "AdviserID", "ClientID", "sNRA1", "sNRA2", "sAgePension",
                                         "sSavings1", "sSavings2", "sPostRxWork1", "sPostRxWork2", "sPostRxWorkYrs1",
                                         "sPostRxWorkYrs2", "sHomeEqRelease", "sGrowthNow", "sGrowthNRA", "sGrowth85",
                                         "sDiscSpendPerc", "sBequestPerc", "sSuper1", "sSuper2",
                                         "DesiredConsumption"}));
        QCOMPARE(r.value("DesiredConsumption"), QStringLiteral("62500"));
        QCOMPARE(r.value("sSavings1"), QStringLiteral("15.150"));
        // The reply is not logged in a memo.
        QVERIFY(!IO().memSusConsParams.Text().contains(QLatin1String("15.150")));

        // A fresh record, so every value checked below comes from the server's reply.
        TSusConsClientUpdateParams back;
        QVERIFY(dmAPI->GetSusConParameters(clientID, back));
        QCOMPARE(back.sNRA1, QStringLiteral("68"));
        QCOMPARE(back.sSavings1, QStringLiteral("15.150"));
        QCOMPARE(back.sSuper2, QStringLiteral("R"));
        // A field that was never set comes back as an empty string.
        QCOMPARE(back.sNRA2, QString());
        // The fraction dropped on sending is gone from the stored value too.
        QCOMPARE(back.DesiredConsumption, 62500.0f);
        // Reading the parameters back sends only the hash and the two IDs.
        QCOMPARE(lastOf(QStringLiteral("projection/getsusconsparams")).names(),
                 QStringList({"hash", "AdviserID", "ClientID"}));
    }

    void anIdOutsideTheListRaisesBeforeSending()
    {
        s->standin.clearLog();
        TProjectionParams other = pp;
        // An ID that is not in the client list throws ERangeError before anything is sent, and
        // other is left with pp's ClientID.
        QVERIFY_THROWS_EXCEPTION(ERangeError, dmAPI->UpdateTProjectionParams(QStringLiteral("{NOT-THERE}"),
                                                                              dmAPI->SavedClientInfo,
                                                                              dmAPI->SimDetails, other));
        QCOMPARE(other.ClientID, pp.ClientID);
        TSusConsClientUpdateParams p;
        QVERIFY_THROWS_EXCEPTION(ERangeError, dmAPI->GetSusConParameters(QStringLiteral("{NOT-THERE}"), p));
        QVERIFY_THROWS_EXCEPTION(ERangeError, dmAPI->SaveSusConParameters(QStringLiteral("{NOT-THERE}"), p));
        // requests() with no resource covers every resource, so an empty log proves none of the
        // three calls reached the server.
        QVERIFY(s->standin.requests().isEmpty());
        s->ui.messages.clear();
        // Loading an unknown ID returns false and shows one message instead of throwing.
        QVERIFY(!dmAPI->LoadClientInfo(QStringLiteral("{NOT-THERE}")));
        QCOMPARE(s->ui.messages,
                 QStringList{QStringLiteral("Unable to load client details - please log in again and retry")});
        QCOMPARE(dmAPI->ClientID, clientID); // the current client stays current
    }

    void theLifeExpectancyRequest()
    {
        const TLifeExpectancyRecord le = aCouple();
        s->standin.clearLog();
        QVERIFY(dmAPI->CalcLifeExpectancy(le));
        const TLoggedRequest r = lastOf(QStringLiteral("demography/lifeexpectancy"));
        // The first ten fields in order. Dates are yyyy-MM-dd, c_couple is 1 because bolCouple is
        // set, and the total wealth goes as 0.
        QCOMPARE(pairs(r).mid(0, 10), QStringList({"c_dob=1958-03-05", "c_gender=M", "c_health=Average",
                                                   "c_tot_wealth=0", "c_couple=1", "p_dob=1960-11-20", "p_gender=F",
                                                   "p_health=Better", "s_calctype=LifeExpectancy", "s_output=C"}));
        QCOMPARE(r.value("s_username"), UserProfile.email);
        // The token is the MD5 of the email, the client's date of birth, gender, health, wealth
        // "0" and the profile secret, joined with no separator.
        QCOMPARE(r.value("s_enc_token"),
                 md5(UserProfile.email + "1958-03-05" + "M" + "Average" + "0" + UserProfile.secret));
        // A plausible remaining life expectancy for someone born in 1958, between 10 and 40 years.
        QVERIFY(lifeExp.e0x > 10 && lifeExp.e0x < 40);

        // A failed request says so, and the earlier figures do not stand in for this one.
        s->standin.setFailure(QStringLiteral("demography/lifeexpectancy"), QStringLiteral("delay:1500"));
        // A 300 ms timeout against a reply delayed by 1500 ms, so the request is abandoned.
        dmAPI->reqCalcLifeExp.Timeout = 300;
        s->ui.messages.clear();
        QVERIFY(!dmAPI->CalcLifeExpectancy(le));
        // The normal timeout and a clear failure setting are restored before the wait, so later
        // tests run normally.
        dmAPI->reqCalcLifeExp.Timeout = 30000;
        s->standin.setFailure(QStringLiteral("demography/lifeexpectancy"), QString());
        // The server answers the abandoned request once its delay is over: its log
        // line lands now, not in the log of a later test.
        QTRY_VERIFY2_WITH_TIMEOUT(s->standin.requests(QStringLiteral("demography/lifeexpectancy")).size() == 2,
                                  "the delayed request in the stand-in's log", kLongestWaitMs);
        QCOMPARE(s->ui.messages.size(), 1);
        QVERIFY(s->ui.messages.first().startsWith(QStringLiteral("Error processing request: ")));
        // The busy indicator is still showing after the timed-out request.
        QVERIFY(s->ui.busyVisible);
        // The figures are zeroed, not left from the first, successful call.
        QCOMPARE(lifeExp.e0x, 0.0f);
        QCOMPARE(lifeExp.ar_tPx[1], 0.0f);
    }

    // A life-expectancy reply that loses its end fails as one cut off in
    // transport does, however it lost it: the same message, no figures.
    void aLifeExpectancyCutShortFailsAsACutOffOne_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cut off before its length (a transport failure)") << "length";
        QTest::newRow("chunked, the framing broken part-way") << "broken chunk";
        QTest::newRow("chunked, the last chunk missing") << "no last chunk";
        QTest::newRow("a plain short reply") << "short";
    }
    void aLifeExpectancyCutShortFailsAsACutOffOne()
    {
        QFETCH(QString, how);
        const TLifeExpectancyRecord le = aCouple();
        // A normal call first, to capture the full reply body and its parsed figures.
        QVERIFY(dmAPI->CalcLifeExpectancy(le));
        const QByteArray whole = dmAPI->respCalcLifeExp.RawBytes;
        // The full body has at least 103 lines, so cutting it at year 40 leaves it clearly short.
        QVERIFY(whole.count('\n') >= 103);
        // Keeps everything up to and including the CRLF that ends the Yr39 line. For example, if
        // "\r\nYr40," starts at byte 4000, the first 4002 bytes are kept.
        const QByteArray kept = whole.left(whole.indexOf("\r\nYr40,") + 2); // up to year 39
        // The full reply did have year 40 figures, which the cut copy lacks.
        QVERIFY(lifeExp.ar_tPx[40] > 0);

        // The header lines without their closing blank line; each branch below adds its own
        // framing.
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        QList<QByteArray> pieces;
        if (how == QLatin1String("length")) {
            // The header announces the full size but only the kept bytes arrive before the
            // connection ends, which is a transport failure.
            pieces << head + "Content-Length: " + QByteArray::number(whole.size()) + "\r\n\r\n" + kept;
        } else if (how == QLatin1String("short")) {
            // A well-framed reply whose Content-Length matches the kept bytes, so only its content
            // shows it is short.
            pieces << head + "Content-Length: " + QByteArray::number(kept.size()) + "\r\n\r\n" + kept;
        } else {
            pieces << head + "Transfer-Encoding: chunked\r\n\r\n";
            // Chunks of 500 bytes, each with its size in hex (500 is "1f4"); the last chunk may be
            // shorter. No zero-length closing chunk is ever sent.
            for (qsizetype at = 0; at < kept.size(); at += 500) {
                const QByteArray part = kept.mid(at, 500);
                pieces << QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            }
            // "zz" is not a hex size, so the framing breaks here, followed by the rest of the full
            // body.
            if (how == QLatin1String("broken chunk"))
                pieces << "zz\r\n" + whole.mid(kept.size());
        }
        // While the scope lasts, client1 talks to the tiny server, whose replies are replaced by
        // the pieces set next.
        TTinyServerScope tiny(dmAPI->client1, 200, "text/plain", QByteArray());
        QVERIFY(tiny.Started());
        tiny.server.ReplyInPieces(pieces, 20);
        s->ui.messages.clear();
        QVERIFY(!dmAPI->CalcLifeExpectancy(le));
        QCOMPARE(s->ui.messages.size(), 1);
        QVERIFY2(s->ui.messages.first().startsWith(QStringLiteral("Error processing request: ")),
                 qPrintable(s->ui.messages.first()));
        QCOMPARE(lifeExp.e0x, 0.0f);
        QCOMPARE(lifeExp.ar_tPx[1], 0.0f);
        // The busy indicator is hidden here because the failed request leaves it showing.
        s->ui.HideBusy();
    }

    // An unset date is never sent as a date: the request stays unsent and the
    // message says what is missing.
    void aLifeExpectancyWithoutItsDatesIsNotSent_data()
    {
        QTest::addColumn<QDate>("client");
        QTest::addColumn<bool>("couple");
        QTest::addColumn<QDate>("partner");
        QTest::addColumn<QString>("missing"); // "" when it is sent
        const QDate dob(1958, 3, 5);
        QTest::newRow("couple without the partner's") << dob << true << QDate() << "the partner's date of birth";
        QTest::newRow("without the client's") << QDate() << false << QDate() << "the client's date of birth";
        // A single client needs no partner date, so this request is sent.
        QTest::newRow("single without a partner's") << dob << false << QDate() << "";
    }
    void aLifeExpectancyWithoutItsDatesIsNotSent()
    {
        QFETCH(QDate, client);
        QFETCH(bool, couple);
        QFETCH(QDate, partner);
        QFETCH(QString, missing);
        TLifeExpectancyRecord le;
        le.cDOB = client;
        le.pDOB = partner;
        le.bolCouple = couple;
        le.c_gender = le.p_gender = QStringLiteral("M");
        le.c_health = le.p_health = QStringLiteral("Average");
        // A nonzero value beforehand, so the check at the end shows the refusal zeroed it.
        lifeExp.e0x = 99;
        s->standin.clearLog();
        s->ui.messages.clear();
        // The call returns true only in the row where nothing is missing.
        QCOMPARE(dmAPI->CalcLifeExpectancy(le), missing.isEmpty());
        const QList<TLoggedRequest> sent = s->standin.requests(QStringLiteral("demography/lifeexpectancy"));
        if (missing.isEmpty()) {
            QCOMPARE(sent.size(), 1);
            // The unset partner date goes as an empty value, not as a zero date.
            QCOMPARE(sent.first().value(QStringLiteral("p_dob")), QString()); // no "0-00-00"
            QVERIFY(s->ui.messages.isEmpty());
            return;
        }
        QVERIFY(sent.isEmpty());
        QCOMPARE(s->ui.messages,
                 QStringList{QStringLiteral("The life expectancy cannot be calculated: %1 is missing.").arg(missing)});
        QCOMPARE(lifeExp.e0x, 0.0f);
    }

    // Each simulation number travels in its own field.
    void simulationNumbersEachInTheirOwnField()
    {
        TProjectionParams p = pp;
        // Distinct numbers, so a swap between the two fields would show.
        p.InvSim = 17;
        p.DemSim = 42;
        s->standin.clearLog();
        dmAPI->RunSingleForecast(p);
        dmAPI->RunEfficacy(p);
        TArray0To10OfTSusCons rows;
        QVERIFY(dmAPI->RunSusConsCalculator(p, IO().memSusCons_NRA, rows));
        const TLoggedRequest single = lastOf(QStringLiteral("projection/singleforecast"));
        // The single forecast carries the numbers in InvSimNo and DemSimNo, while the other two
        // requests carry them in the GranPerc fields.
        QCOMPARE(single.value("InvSimNo"), QStringLiteral("17"));
        QCOMPARE(single.value("DemSimNo"), QStringLiteral("42"));
        for (const char *resource : {"projection/efficacy", "projection/suscon"}) {
            const TLoggedRequest r = lastOf(QString::fromLatin1(resource));
            QCOMPARE(r.value("InvSimGranPerc"), QStringLiteral("17"));
            QCOMPARE(r.value("DemSimGranPerc"), QStringLiteral("42"));
        }
    }

    // A plain-text refusal is what the adviser reads, not a parser's complaint;
    // nothing of the current client changes.
    void theServersRefusalIsTheMessage_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown"); // the message after the routine's own words
        const QByteArray refusal = "Request refused: the request hash does not match";
        // Five reads times two replies make ten rows.
        for (const char *read : {"client list", "client record", "saved parameters", "life expectancy", "forecast"}) {
            // A plain-text 403 body is shown word for word.
            QTest::addRow("%s, 403", read) << read << 403 << QByteArray("text/plain; charset=utf-8") << refusal
                                           << QString::fromLatin1(refusal);
            // An HTML error page is not shown; the message states the status instead.
            QTest::addRow("%s, 500 page", read) << read << 500 << QByteArray("text/html") << QByteArray("<h1>x</h1>")
                                                << QStringLiteral("The server answered with status 500 Status.");
        }
    }
    void theServersRefusalIsTheMessage()
    {
        QFETCH(QString, read);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        // Reloads the list and the client through the normal server, so every row starts with the
        // Smith client current.
        QVERIFY(LoadClientList());
        QVERIFY(dmAPI->LoadClientInfo(clientID));
        const int count = arClientSummaries.size();
        // During this scope every request gets this status, type and body.
        TTinyServerScope tiny(dmAPI->client1, status, type, body);
        s->ui.messages.clear();
        QString raised;
        bool ok = true;
        if (read == QLatin1String("client list")) {
            ok = LoadClientList();
        } else if (read == QLatin1String("client record")) {
            const TClientSummary &e = arClientSummaries.at(0);
            // ReadClient returns a negative number on failure.
            ok = ReadClient(e.ID, e.AdviserID, e.AdviserToken) >= 0;
        } else if (read == QLatin1String("saved parameters")) {
            ok = dmAPI->LoadClientInfo(clientID);
        } else if (read == QLatin1String("life expectancy")) {
            TLifeExpectancyRecord le;
            le.cDOB = QDate(1958, 3, 5);
            // Only the client's date is set and bolCouple is left at its default; the test expects
            // this call to fail because of the server's reply.
            ok = dmAPI->CalcLifeExpectancy(le);
        } else {
            // The forecast reports the refusal by throwing ERefusedError, not as a shown message,
            // so its text is caught and compared exactly.
            try {
                dmAPI->RunSingleForecast(pp);
            } catch (const ERefusedError &e) {
                ok = false;
                raised = e.message();
            }
        }
        QVERIFY(!ok);
        if (read == QLatin1String("forecast")) {
            QCOMPARE(raised, shown);
        } else {
            QCOMPARE(s->ui.messages.size(), 1);
            // Shown messages start with the routine's own words and end with a space and the
            // server's text.
            QVERIFY2(s->ui.messages.first().endsWith(QLatin1String(" ") + shown), qPrintable(s->ui.messages.first()));
            QVERIFY(s->ui.messages.first().startsWith(QLatin1String("Error processing request")));
        }
        // A refused read leaves the list length and the current client unchanged.
        QCOMPARE(arClientSummaries.size(), count);
        QCOMPARE(dmAPI->CurrentClientID(), clientID);
    }

    // The saved parameters are part of making a client current: a reply that
    // is no JSON fails the whole load; a client never saved gets empty texts.
    void savedParametersDecideTheLoad_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("loads");
        // Text that is not JSON fails the load.
        QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>") << false;
        // Valid JSON that is not an object fails the load as well.
        QTest::newRow("a JSON text") << QByteArray("\"just text\"") << false;
        // An object carrying an "err" field still loads, with empty saved texts.
        QTest::newRow("never saved") << QByteArray(R"({"err":"No saved parameters"})") << true;
    }
    void savedParametersDecideTheLoad()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, loads);
        QVERIFY(LoadClientList());
        // The last listed client other than Smith.
        QString other;
        for (const TClientSummary &e : arClientSummaries)
            if (e.ID != clientID)
                other = e.ID;
        // Loading the other client first downloads its record, so the guarded load below sends
        // only the saved-parameters request.
        QVERIFY(dmAPI->LoadClientInfo(other));
        QVERIFY(dmAPI->LoadClientInfo(clientID));
        TSusConsClientUpdateParams p;
        p.sNRA1 = QStringLiteral("68");
        // Saves an sNRA1 of 68 for Smith, then reloads Smith so that SavedSCUP holds it.
        QVERIFY(dmAPI->SaveSusConParameters(clientID, p).Saved);
        QVERIFY(dmAPI->LoadClientInfo(clientID));
        QCOMPARE(dmAPI->SavedSCUP.sNRA1, QStringLiteral("68"));
        // The other client's record is held: only the saved parameters are asked for.
        QVERIFY(arClientSummaries.at(FindClientIndexByID(other)).bolDownloadedDetails);
        s->ui.messages.clear();
        bool ok = false;
        {
            TTinyServerScope tiny(dmAPI->client1, 200, "application/json", reply);
            ok = dmAPI->LoadClientInfo(other);
            // Exactly one request reached the tiny server during the scope.
            QCOMPARE(tiny.server.seen.size(), 1);
        }
        QCOMPARE(ok, loads);
        // One message is shown in every row, including the row that loads.
        QCOMPARE(s->ui.messages.size(), 1);
        if (loads) {
            QCOMPARE(dmAPI->CurrentClientID(), other);
            QCOMPARE(dmAPI->SavedSCUP.sNRA1, QString());
        } else {
            QCOMPARE(dmAPI->CurrentClientID(), clientID);
            QCOMPARE(dmAPI->ClientID, clientID);
            // A failed load leaves the current client and its saved parameters untouched.
            QCOMPARE(dmAPI->SavedSCUP.sNRA1, QStringLiteral("68"));
        }
        // Makes Smith current again for the tests that follow.
        QVERIFY(dmAPI->LoadClientInfo(clientID));
    }

    void granularityNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // Indexes outside 0 to 4 map to an empty string, at both ends.
        QTest::newRow("-1") << -1 << QString();
        QTest::newRow("0") << 0 << "EveryPercentile";
        QTest::newRow("1") << 1 << "Every5th";
        QTest::newRow("2") << 2 << "Every10th";
        QTest::newRow("3") << 3 << "Single";
        QTest::newRow("4") << 4 << "All";
        QTest::newRow("5") << 5 << QString();
    }
    void granularityNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        // A static lookup, needing no session state.
        QCOMPARE(TdmAPI::iGranularityToStr(index), name);
    }

    // A reply the parser cannot read keeps the earlier results and reaches the caller.
    void aBadProjectionReplyKeepsTheEarlierResults()
    {
        // A normal run first, so there are results to keep.
        dmAPI->RunSingleForecast(pp);
        const TSingleArray before = forecast.arCPI_Indx;
        s->standin.setFailure(QStringLiteral("projection/singleforecast"), QStringLiteral("500"));
        QVERIFY_THROWS_EXCEPTION(ERefusedError, dmAPI->RunSingleForecast(pp));
        s->standin.setFailure(QStringLiteral("projection/singleforecast"), QString());
        // The failed run left the earlier index array unchanged.
        QCOMPARE(forecast.arCPI_Indx, before);
        // The memo still holds the failing reply's text, which contains "Internal Server Error".
        QVERIFY(IO().memSingleForecast.Text().contains(QLatin1String("Internal Server Error")));
    }
};

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TestRequests)
#include "test_requests.moc"
