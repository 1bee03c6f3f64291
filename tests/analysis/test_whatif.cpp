// The what-if analysis without widgets: which steps a run sends to the stand-in
// and what it sends, the savings arithmetic, the saved parameters read back,
// the tile texts, the attribution figures of a run, and what the report's
// what-if section writes from a run.
#include "ClientRecords.h"
#include "CoreSession.h"
#include "SusConsLookup.h"
#include "WhatIf.h"
#include "WhatIfSection.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include <cmath>

namespace {

// One result array per what-if step. RunSteps takes pointers, and ptrs() points into ar, so a
// TArrays must outlive every use of those pointers.
struct TArrays {
    std::array<TArray0To10OfTSusCons, kWhatIfSteps> ar;
    std::array<TArray0To10OfTSusCons *, kWhatIfSteps> ptrs()
    {
        std::array<TArray0To10OfTSusCons *, kWhatIfSteps> p{};
        for (int k = 0; k < kWhatIfSteps; ++k)
            p[size_t(k)] = &ar[size_t(k)];
        return p;
    }
};

// A client aged 60.5 retiring at 65: four years of 10% savings, working full
// time but half of the second year, on a salary of 120,000.
TClient savingsRecord()
{
    TClient c;
    // Counted back from today, so the age is 60.5 whatever the day. With retirement at 65, four
    // and a half years remain, and the expected 875 spreads all four entries over 48 months.
    c.DOB = QDate::currentDate().addDays(-qint64(60.5 * 365.25));
    c.NRA = 65;
    c.Salary1 = 120000;
    // One percentage per year, each followed by a comma. The second year's 50 halves that year's
    // savings: 10% of 120,000 × 50% = 6,000.
    c.TimeWorked1 = QStringLiteral("100,50,100,100,");
    c.SavingsPerc1 = QStringLiteral("10,10,10,10,");
    c.PartnerDOB = QDate::currentDate().addDays(-qint64(58.2 * 365.25));
    c.PartnerNRA = 60;
    // With no salary the partner saves nothing whatever the rates, so s2 is expected as 0.
    c.Salary2 = 0; // no active income
    c.TimeWorked2 = QStringLiteral("100,100,");
    c.SavingsPerc2 = QStringLiteral("5,5,");
    return c;
}

} // namespace

class TestWhatIf : public QObject {
    Q_OBJECT

private:
    // Created and started in initTestCase and dropped in cleanupTestCase. Its standin logs the
    // requests sent and can be set to fail them, its log holds each step's reply text, and its ui
    // records the messages shown.
    std::unique_ptr<TCoreSession> s;
    // IDs of the single and the couple records, found in initTestCase.
    QString singleID, coupleID;

    // The saved and chosen values of the current client, both as stored.
    TWhatIfAnalysis loaded()
    {
        // Reads the record at dmAPI->ClientIndx, so load() must come first. Choosing the saved
        // values makes each chosen value equal its saved one, so no step counts as changed until a
        // test edits one.
        TWhatIfAnalysis a;
        const TClient &record = arClientSummaries.at(dmAPI->ClientIndx).Details;
        a.LoadSavedValues(record, dmAPI->bolCouple);
        a.ChooseSavedValues();
        return a;
    }

    QList<TLoggedRequest> run(TWhatIfAnalysis &a, TArrays &arrays, const TWhatIfProgress &progress = {})
    {
        // Cleared first, so the requests returned are only this run's.
        s->standin.clearLog();
        TProjectionParams PP;
        // Default simulation details are set before the projection parameters are built from them.
        TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
        dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, PP);
        const TClient &record = arClientSummaries.at(dmAPI->ClientIndx).Details;
        const bool ok = a.RunSteps(*dmAPI, PP, record, dmAPI->bolCouple, 10, arrays.ptrs(), s->log, progress);
        // A stopped run only warns, so the test still counts the requests that were sent.
        if (!ok)
            qWarning("run stopped");
        // Only requests to projection/suscon, one per step actually sent.
        return s->standin.requests(QStringLiteral("projection/suscon"));
    }

    void load(const QString &id) { QVERIFY(dmAPI->LoadClientInfo(id)); }

private Q_SLOTS:
    // Start, then log in, then load the client list; the loop after reads arClientSummaries to
    // find the two records by surname.
    void initTestCase()
    {
        s = std::make_unique<TCoreSession>();
        QVERIFY(s->Start());
        QVERIFY(s->LogIn());
        QVERIFY(LoadClientList());
        for (const TClientSummary &e : std::as_const(arClientSummaries)) {
            if (e.Surname == QLatin1String("Smith"))
                singleID = e.ID;
            if (e.Surname == QLatin1String("Patel"))
                coupleID = e.ID;
        }
        // Both records must be found, or every later load would be given an empty ID.
        QVERIFY(!singleID.isEmpty() && !coupleID.isEmpty());
    }
    void cleanupTestCase() { s.reset(); }

    // Which steps a run sends: one request for the base case, one per changed action.
    void stepsSent_data()
    {
        QTest::addColumn<bool>("couple");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("sentStep"); // the step of the second request, -1 for none
        // With nothing changed only the base case is sent, yet every step still gets a result,
        // copied from the one before.
        QTest::newRow("nothing changed") << false << QString() << 1 << -1;
        QTest::newRow("only the bequest") << false << QStringLiteral("bequest") << 2 << 9;
        // A single client's partner settings are expected to send nothing.
        QTest::newRow("single: partner's age") << false << QStringLiteral("nra2") << 1 << -1;
        QTest::newRow("single: partner's savings") << false << QStringLiteral("savings2") << 1 << -1;
        QTest::newRow("single: partner's work") << false << QStringLiteral("work2") << 1 << -1;
        QTest::newRow("single: partner's fund") << false << QStringLiteral("super2") << 1 << -1;
        // The steps sent in these rows are 1 for the retirement age, 5 for the growth allocation,
        // 6 for the super fund, 8 for discretionary spending and 9 for the bequest.
        QTest::newRow("couple: partner's age") << true << QStringLiteral("nra2") << 2 << 1;
        QTest::newRow("couple: partner's fund") << true << QStringLiteral("super2") << 2 << 6;
        // Extra savings of 0 is no change, so the savings step is not sent.
        QTest::newRow("extra savings of 0 for both") << true << QStringLiteral("savings0") << 1 << -1;
        QTest::newRow("only a growth allocation") << false << QStringLiteral("growth") << 2 << 5;
        QTest::newRow("only discretionary spending") << false << QStringLiteral("disc") << 2 << 8;
    }
    void stepsSent()
    {
        QFETCH(bool, couple);
        QFETCH(QString, change);
        QFETCH(int, requests);
        QFETCH(int, sentStep);
        load(couple ? coupleID : singleID);
        TWhatIfAnalysis a = loaded();
        if (change == QLatin1String("bequest"))
            a.nBequestPerc = 50;
        else if (change == QLatin1String("nra2"))
            a.nNRA2 = a.sNRA2 - 2;
        else if (change == QLatin1String("savings2"))
            a.nSavings2 = 300;
        else if (change == QLatin1String("work2"))
            a.nPostRxWorkYrs2 = 3;
        else if (change == QLatin1String("super2"))
            a.nSuper2 = QStringLiteral("S");
        else if (change == QLatin1String("savings0"))
            a.nSavings1 = a.nSavings2 = 0;
        else if (change == QLatin1String("growth"))
            a.nGrowth85 = a.sGrowth85 + 10;
        else if (change == QLatin1String("disc"))
            a.nDiscSpendPerc = -40;
        TArrays arrays;
        const auto sent = run(a, arrays);
        QCOMPARE(sent.size(), requests);
        // Every step holds a full result; unchanged steps that of the step before.
        for (int k = 1; k < kWhatIfSteps; ++k) {
            QVERIFY(arrays.ar[size_t(k)][10].ConsAmt > 0);
            if (k != sentStep)
                QCOMPARE(a.Result(k), a.Result(k - 1));
        }
        QVERIFY(a.SavedSusCons > 10000);
        // The last step's log text is expected to be filled even when that step is copied rather
        // than sent.
        QCOMPARE(s->log.memSusConsBequest.Text().isEmpty(), false);
        // The sent step must move the result, so a request that ignores the change fails here.
        if (sentStep >= 0)
            QVERIFY(a.Result(sentStep) != a.Result(sentStep - 1)); // every action shows an effect
    }

    void aChangedStepSendsItsFieldsAndKeepsThemForLaterSteps()
    {
        load(coupleID);
        TWhatIfAnalysis a = loaded();
        a.nNRA2 = a.sNRA2 - 3;   // step 1, the partner's age alone
        a.nDiscSpendPerc = -30;  // step 8
        a.nBequestPerc = 20;     // step 9
        TArrays arrays;
        const auto sent = run(a, arrays);
        // Four requests, in step order: the base and steps 1, 8 and 9.
        QCOMPARE(sent.size(), 4);
        // The base sends the saved partner age; step 1 sends the changed one alongside the
        // client's unchanged age.
        QCOMPARE(sent[0].value(QStringLiteral("PartnerNRA")), QString::number(a.sNRA2));
        QCOMPARE(sent[1].value(QStringLiteral("NRA")), QString::number(a.sNRA1));
        QCOMPARE(sent[1].value(QStringLiteral("PartnerNRA")), QString::number(a.sNRA2 - 3));
        // The proportions carry the resulting share, 100 + n.
        QCOMPARE(sent[1].value(QStringLiteral("PropnOfDiscSpendingConsumed")), QStringLiteral("100"));
        // Step 8 sends 100 − 30 = 70, still with the neutral 100 for death benefits.
        QCOMPARE(sent[2].value(QStringLiteral("PropnOfDiscSpendingConsumed")), QStringLiteral("70"));
        QCOMPARE(sent[2].value(QStringLiteral("PropnOfDeathBenConsumed")), QStringLiteral("100"));
        // Step 9 keeps the earlier changes, the partner's age and 70, and adds 100 + 20 = 120.
        QCOMPARE(sent[3].value(QStringLiteral("PartnerNRA")), QString::number(a.sNRA2 - 3));
        QCOMPARE(sent[3].value(QStringLiteral("PropnOfDiscSpendingConsumed")), QStringLiteral("70"));
        QCOMPARE(sent[3].value(QStringLiteral("PropnOfDeathBenConsumed")), QStringLiteral("120"));
        // Copied steps hold the reply of the step before them.
        QCOMPARE(s->log.memSusConsAP.Text(), s->log.memSusCons_NRA.Text());
        QCOMPARE(s->log.memSusConsHome.Text(), s->log.memSusCons_NRA.Text());
    }

    void theSavingsStepScalesTheSavedRates()
    {
        load(singleID);
        TWhatIfAnalysis a = loaded();
        a.nSavings1 = 500;
        TArrays arrays;
        const auto sent = run(a, arrays);
        // The base and the savings step.
        QCOMPARE(sent.size(), 2);
        const QString list = sent[1].value(QStringLiteral("SavingsPerc1"));
        // Fifty commas: the revised list has 50 entries, each followed by a comma.
        QCOMPARE(list.count(QLatin1Char(',')), 50);
        // The extra 500 a month scales every saved rate by (500 + saved) / saved; with 500 saved,
        // for example, f is 2 and 12% becomes 24.00. The expected first entry takes the single
        // record's first rate to be 12%.
        const float f = (500 + a.sSavings1) / a.sSavings1;
        QCOMPARE(list.section(QLatin1Char(','), 0, 0), FloatToFixed(12.0f * f, 2));
        // Saving more is expected to raise the savings step's result above the step before it.
        QVERIFY(a.SavedSusConsSavings > a.SavedSusCons_NRA);
    }

    // A failure part-way: the steps done keep their results, the others are
    // empty (nothing left of an earlier run), the message is shown once.
    void aFailurePartWayStopsTheRun_data()
    {
        QTest::addColumn<QString>("mode");
        // Two ways to fail: a request answered with 500, and a reply whose body the run cannot
        // use.
        QTest::newRow("request fails") << QStringLiteral("500");
        QTest::newRow("reply does not parse") << QStringLiteral("text:{\"Results\":[]}");
    }
    void aFailurePartWayStopsTheRun()
    {
        QFETCH(QString, mode);
        load(singleID);
        TWhatIfAnalysis a = loaded();
        // Changes that need requests after step 4 begins, so the failure set there is reached.
        a.nNRA1 = a.sNRA1 + 1;
        a.nPostRxWorkYrs1 = 2;
        a.nBequestPerc = -50;
        TArrays arrays;
        // A complete run first fills every step, so the zeros checked later show that the failed
        // run cleared them.
        run(a, arrays); // a full earlier run
        QVERIFY(a.SavedSusConsBequest > 0);

        TWhatIfProgress progress;
        // Called as each step starts; at step 4 the standin begins failing projection/suscon
        // requests in the chosen mode.
        progress.Starting = [&](int step) {
            if (step == 4)
                s->standin.setFailure(QStringLiteral("projection/suscon"), mode);
        };
        s->ui.messages.clear();
        bool stopped = false;
        try {
            // Either outcome counts as stopping: a false return with the message shown once, or an
            // exception with no message shown.
            stopped = !a.RunSteps(*dmAPI, [] {
                // Built inline without SetDefaultSimDetails, so it reuses the SimDetails that the
                // earlier run() set.
                TProjectionParams PP;
                dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, PP);
                return PP;
            }(), arClientSummaries.at(dmAPI->ClientIndx).Details, false, 10, arrays.ptrs(), s->log, progress);
            QCOMPARE(s->ui.messages.size(), 1);
        } catch (const std::exception &) {
            stopped = true;
            QCOMPARE(s->ui.messages.size(), 0); // the caller shows it
        }
        // Cleared before the checks, so a failing check that returns early cannot leave later
        // tests with failing requests.
        s->standin.setFailure(QStringLiteral("projection/suscon"), QString());
        QVERIFY(stopped);
        // Steps 0 to 3 finished before the failure and keep their results.
        for (int k = 0; k < 4; ++k)
            QVERIFY(a.Result(k) > 0);
        for (int k = 4; k < kWhatIfSteps; ++k) {
            QCOMPARE(a.Result(k), 0.0f);
            QCOMPARE(arrays.ar[size_t(k)][10].ConsAmt, 0.0f);
        }
        // The bequest step's log text from the earlier run is cleared as well.
        QVERIFY(s->log.memSusConsBequest.Text().isEmpty());
    }

    void savedMonthlySavings()
    {
        // Started at −1, so a value the call does not write shows up.
        float s1 = -1, s2 = -1;
        CalcSavedMonthlySavings(savingsRecord(), true, s1, s2);
        QCOMPARE(s1, 875.0f); // (12,000 + 6,000 + 12,000 + 12,000) / 48
        QCOMPARE(s2, 0.0f);
        // As a single client, the partner's figure is 0.
        CalcSavedMonthlySavings(savingsRecord(), false, s1, s2);
        QCOMPARE(s2, 0.0f);
        TClient retired = savingsRecord();
        // Retirement at 60 is already past at 60.5, leaving no saving years, so 0.
        retired.NRA = 60;
        CalcSavedMonthlySavings(retired, false, s1, s2);
        QCOMPARE(s1, 0.0f);
    }

    void revisedSavingsLists()
    {
        // Records the messages shown during this test.
        TRecordingUi ui;
        const TClient c = savingsRecord();
        TWhatIfAnalysis a;
        a.nSavings1 = 875; // doubles every rate
        QString P1, P2;
        // Afterwards sSavings1 is expected to hold the record's 875, and P1 to have 50 entries:
        // each saved 10% becomes (875 + 875) / 875 × 10 = 20.00.
        a.BuildRevisedSavingsProfiles(c, true, P1, P2);
        QCOMPARE(a.sSavings1, 875.0f);
        QVERIFY(P1.startsWith(QStringLiteral("20.00,20.00,20.00,20.00,")));
        QCOMPARE(P1.count(QLatin1Char(',')), 50);
        // The revised list saves exactly the extra amount more each month.
        TClient revised = c;
        revised.SavingsPerc1 = P1;
        float r1 = 0, r2 = 0;
        // Recomputing from the revised list gives the saved 875 plus the extra 875.
        CalcSavedMonthlySavings(revised, true, r1, r2);
        QCOMPARE(r1, 875.0f + 875.0f);
        // nSavings2 is unchanged, so the partner's list comes back as saved.
        QCOMPARE(P2, c.SavingsPerc2);
        QVERIFY(ui.messages.isEmpty());

        // The partner has no income: the message, and the partner's list stays.
        a.nSavings2 = 100;
        a.BuildRevisedSavingsProfiles(c, true, P1, P2);
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages[0].startsWith(QStringLiteral("This client has no saved active income")));
        QCOMPARE(P2, c.SavingsPerc2);

        // The client has none: the message, and both lists stay as saved.
        TClient none = c;
        none.Salary1 = 0;
        // Only one more message is expected, two in all, although nSavings2 is still 100.
        a.BuildRevisedSavingsProfiles(none, true, P1, P2);
        QCOMPARE(ui.messages.size(), 2);
        QCOMPARE(P1, c.SavingsPerc1);
        QCOMPARE(P2, c.SavingsPerc2);
    }

    void chosenValuesFromSavedParameters()
    {
        TWhatIfAnalysis a;
        // Chosen values set beforehand; each parameter below either replaces one of them or leaves
        // it alone.
        a.nNRA1 = 67;
        a.nNRA2 = 66;
        a.nGrowthNow = 70;
        a.nSavings1 = 10;
        a.nSuper1 = QStringLiteral("I");
        a.nSuper2 = QStringLiteral("I");
        TSusConsClientUpdateParams p;
        p.sNRA1 = QString();            // empty: absent
        p.sNRA2 = QStringLiteral("63"); // the partner's: only for a couple
        // −999.4 is expected to leave the chosen 70 in place, and "abc" the chosen 10.
        p.sGrowthNow = QStringLiteral("-999.4");
        p.sSavings1 = QStringLiteral("abc");
        // A negative whole percentage is taken as it is.
        p.sBequestPerc = QStringLiteral("-25");
        p.sDiscSpendPerc = QStringLiteral("12.5"); // no integer
        p.sHomeEqRelease = QStringLiteral("-999");
        p.sSuper2 = QStringLiteral("R");
        // The code "W" maps to age-pension index 3, the wage-linked one in the tile texts.
        p.sAgePension = QStringLiteral("W");
        // Read as a single client, so the partner's age and fund in p are not used.
        a.LoadChosenValues(p, false);
        QCOMPARE(a.nNRA1, 67);
        QCOMPARE(a.nNRA2, 66);
        QCOMPARE(a.nGrowthNow, 70.0f);
        QCOMPARE(a.nSavings1, 10.0f);
        QCOMPARE(a.nBequestPerc, -25);
        // Neither 12.5 nor −999 is taken; both are expected as 0.
        QCOMPARE(a.nDiscSpendPerc, 0);
        QCOMPARE(a.nHomeEqRelease, 0);
        QCOMPARE(a.nSuper1, QStringLiteral("I"));
        QCOMPARE(a.nSuper2, QStringLiteral("I"));
        QCOMPARE(a.nAgePensionIndex, 3);
        // Read as a couple, the same parameters now set the partner's age and fund.
        a.LoadChosenValues(p, true);
        QCOMPARE(a.nNRA2, 63);
        QCOMPARE(a.nSuper2, QStringLiteral("R"));

        // Saved as the server keeps them, and read back unchanged.
        a.nSavings2 = 1234.6f;
        a.nDiscSpendPerc = -40;
        const TSusConsClientUpdateParams out = a.ChosenParameters(43200);
        // 1234.6 is written rounded to a whole number, "1235".
        QCOMPARE(out.sSavings2, QStringLiteral("1235"));
        QCOMPARE(out.sDiscSpendPerc, QStringLiteral("-40"));
        // Index 3 goes back out as "W".
        QCOMPARE(out.sAgePension, QStringLiteral("W"));
        QCOMPARE(out.DesiredConsumption, 43200.0f);
        // A fresh analysis reading the saved parameters gets the same chosen values back.
        TWhatIfAnalysis b;
        b.LoadChosenValues(out, true);
        QCOMPARE(b.nNRA1, a.nNRA1);
        QCOMPARE(b.nNRA2, a.nNRA2);
        QCOMPARE(b.nBequestPerc, -25);
        QCOMPARE(b.nDiscSpendPerc, -40);
        QCOMPARE(b.nSuper2, QStringLiteral("R"));
    }

    void tileTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("age") << TileLabelNRA(67) << "Retire at age 67";
        // The amount is rounded to whole dollars, with a space after "$" and a trailing space.
        QTest::newRow("savings") << TileLabelSavings(350.4f) << "Save $ 350 p.m. ";
        QTest::newRow("savings grouped") << TileLabelSavings(1450.4f) << "Save $ 1,450 p.m. ";
        // One year is singular, and the salary is grouped.
        QTest::newRow("one year") << TileLabelWorkAfterRx(1, 20000) << "1 year @ $20,000 p.a.";
        QTest::newRow("years") << TileLabelWorkAfterRx(3, 20000) << "3 years @ $20,000 p.a.";
        // Index 4 has no label.
        QTest::newRow("no pension index") << TileLabelAP(4) << "";
        QTest::newRow("wage pension") << TileLabelAP(3) << "Age Pension rises with wage inflation";
        QTest::newRow("retail") << TileLabelSuperFund(1) << "Retail Super Fund";
        QTest::newRow("home 0") << TileLabelHome(0) << "Primary residence is not sold to finance retirement";
        QTest::newRow("home 20") << TileLabelHome(20) << "20% is released when downsizing";
        QTest::newRow("disc -100") << TileLabelDiscSpend(-100) << "No discretionary spending";
        QTest::newRow("disc -30") << TileLabelDiscSpend(-30) << "Discretionary spending is reduced by 30%";
        QTest::newRow("disc 1") << TileLabelDiscSpend(1) << "Discretionary spending is increased by 1%";
        QTest::newRow("disc 100") << TileLabelDiscSpend(100) << "Double discretionary spending";
        QTest::newRow("bequest 0") << TileLabelBequest(0) << "No change to bequest goal";
        QTest::newRow("bequest -100") << TileLabelBequest(-100) << "No bequest allowance";
        QTest::newRow("bequest -30") << TileLabelBequest(-30) << "Bequest goal is reduced by 30%";
        // Before retirement three allocations are named: now, at retirement and from 85.
        QTest::newRow("growth before retirement") << GrowthAllocationText(67, 70, 55.2f, 50, 30)
                                                  << "70% allocation now, 50% at retirement and 30% from age 85";
        // At age 70, past the retirement age of 65, the retirement figure of 60 is the one written
        // as now, and the 70 does not appear.
        QTest::newRow("growth retired") << GrowthAllocationText(65, 70, 70, 60, 40) << "60% now and 40% from age 85";
        // From 86, past 85, only the last figure remains.
        QTest::newRow("growth from 85") << GrowthAllocationText(65, 70, 86, 60, 40) << "40% from now on";
    }
    void tileTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void codes()
    {
        // Codes are matched after trimming and regardless of case: " smsf" is 2 and "r" is 1; an
        // empty code is 0.
        QCOMPARE(SuperFundToIndex(QStringLiteral(" smsf")), 2);
        QCOMPARE(SuperFundToIndex(QStringLiteral("r")), 1);
        QCOMPARE(SuperFundToIndex(QString()), 0);
        QCOMPARE(SuperFundIndexToCode(2), QStringLiteral("S"));
        // An index with no fund code gives an empty code.
        QCOMPARE(SuperFundIndexToCode(3), QString());
        QCOMPARE(AgePensionIndexToCode(1), QStringLiteral("0"));
        QCOMPARE(AgePensionIndexToCode(7), QStringLiteral("C"));
        QCOMPARE(AgePensionCodeToIndex(QStringLiteral("0")), 1);
        // An unknown age-pension code maps to index 2.
        QCOMPARE(AgePensionCodeToIndex(QStringLiteral("x")), 2);
    }

    void waterfallOfKnownResults()
    {
        // Base 43,278.9; the retirement age to 47,950.2; savings lower it; the rest unchanged.
        const std::array<float, kWhatIfSteps> results = {43278.9f, 47950.2f, 46010, 46010, 46010,
                                                         46010,    46010,    46010, 46010, 46099};
        const TWaterfall w = BuildWaterfall(results, false);
        // Results are cut down to whole hundreds, not rounded: 43,278.9 becomes 43,200 and
        // 47,950.2 becomes 47,900.
        QCOMPARE(w.r[0], 43200.0f);
        QCOMPARE(w.r[1], 47900.0f);
        QCOMPARE(w.bars.size(), 10);
        QCOMPARE(w.bars[0].from, 0.0f);
        QCOMPARE(w.bars[0].to, 43200.0f);
        QCOMPARE(w.bars[0].colour, TColor(0x0000FF)); // red
        // Bar k stands at x = k + 1, so the final bar is at 11.
        QCOMPARE(w.bars[1].x, 2);
        QCOMPARE(w.bars[1].from, 43200.0f);
        QCOMPARE(w.bars[1].to, 47900.0f);
        QCOMPARE(w.bars[1].colour, TColor(0xFF0000)); // blue
        QCOMPARE(w.bars[2].from, 47900.0f);           // savings lowered it: the bar runs down
        QCOMPARE(w.bars[2].to, 46000.0f);
        QCOMPARE(w.bars[9].colour, TColor(0xD5EFFF)); // pale cream
        QCOMPARE(w.bars[9].label, QStringLiteral("Adjust\r\nbequest\r\ngoals"));
        QCOMPARE(w.final.x, 11);
        // 46,099 cuts to 46,000, so the bequest step moves nothing and the final result is 46,000.
        QCOMPARE(w.final.to, 46000.0f);
        QCOMPARE(w.final.label, QStringLiteral("final result"));
        // Connectors: nine pairs, with two null points after each but the last.
        QCOMPARE(w.stairs.size(), 9 * 2 + 8 * 2);
        // The first connector joins the base's top at x 1 to step 1's top at x 2.
        QCOMPARE(w.stairs[0].x, 1.0);
        QCOMPARE(w.stairs[0].y, 43200.0);
        QCOMPARE(w.stairs[1].x, 2.0);
        QCOMPARE(w.stairs[1].y, 47900.0);
        // The two points after the first pair are null, which breaks the line; the second of them
        // still carries a height of 46,000.
        QVERIFY(w.stairs[2].null && w.stairs[3].null);
        QCOMPARE(w.stairs[3].y, 46000.0);
        QVERIFY(!w.stairs.last().null);

        // On another chart only the steps that moved the result get a bar.
        const TWaterfall skip = BuildWaterfall(results, true);
        // When skipping, only the base and the two steps whose cut results differ get bars; 46,099
        // counts as unchanged.
        QCOMPARE(skip.bars.size(), 3);
        // A skipping chart keeps each bar's own x, so step 2 stays at 3.
        QCOMPARE(skip.bars[2].x, 3);
        // The number of connector points is the same either way.
        QCOMPARE(skip.stairs.size(), w.stairs.size());
        std::array<float, kWhatIfSteps> same;
        same.fill(43278.9f);
        const TWaterfall flat = BuildWaterfall(same, true);
        // Equal results leave only the base bar, and the final result is the cut base.
        QCOMPARE(flat.bars.size(), 1);
        QCOMPARE(flat.final.to, 43200.0f);
    }

    void goalAndGauge()
    {
        // With no goal set, the cut result becomes the goal; a goal that is set is used as given.
        QCOMPARE(WhatIfGoal(0, 43278.9f), 43200.0f);
        QCOMPARE(WhatIfGoal(50000, 43278.9f), 50000.0f);
        // The gauge reads as the report writes: 100 less the shortfall's tenth.
        QCOMPARE(WhatIfSuccess(4999, {20, 3, 10}), 100.0f);
        QCOMPARE(WhatIfSuccess(5000, {6.44f, 1, 2}), 93.6f);
        QCOMPARE(WhatIfSuccess(50000, {6.36f, 1, 2}), 93.6f);
        // 100 − 0.06 = 99.94 gives 99.9, and 100 − 0.04 = 99.96 rounds up to 100.0.
        QCOMPARE(WhatIfSuccess(48000, {0.06f, 0, 0}), 99.9f);
        QCOMPARE(WhatIfSuccess(48000, {0.04f, 0, 0}), 100.0f);
        QCOMPARE(AsfaComfortable(true), 60843.0f);
        QCOMPARE(AsfaModest(false), 27595.0f);
    }

    // ---- the what-if actions section of a statement of advice ----

    // Each action's effect is its own step less the one before, both in whole
    // hundreds as the attribution page shows them, so that the effects add up
    // to the amounts written; a negative one is a negative amount, and the
    // effect is always its piece's last field.
    void sectionLeverImpacts_data()
    {
        QTest::addColumn<int>("lever");
        QTest::addColumn<float>("before");
        QTest::addColumn<float>("after");
        QTest::addColumn<float>("impact");
        QTest::addColumn<QString>("text");
        // 43,250.4 cuts to 43,200 and 41,000 stays, so the effect is 2,200.
        QTest::newRow("retirement age, up") << int(ttNRA) << 41000.0f << 43250.4f << 2200.0f << "$2,200";
        QTest::newRow("savings, none") << int(ttSavings) << 43250.4f << 43250.4f << 0.0f << "$0";
        // Australian English writes a negative amount in brackets.
        QTest::newRow("age pension, down") << int(ttAgePension) << 43250.4f << 42050.0f << -1200.0f << "($1,200)";
        QTest::newRow("super fund, a cent") << int(ttSuper) << 50000.0f << 50000.01f << 0.0f << "$0";
        // 48,508 and 48,562 both cut to 48,500, so a rise of 54 shows as no effect.
        QTest::newRow("within a hundred") << int(ttHomeEqRelease) << 48508.0f << 48562.0f << 0.0f << "$0";
        // 48,590 and 48,610 cut to 48,500 and 48,600, so a rise of 20 shows as 100.
        QTest::newRow("across a hundred") << int(ttDiscSpend) << 48590.0f << 48610.0f << 100.0f << "$100";
        QTest::newRow("bequest, last step") << int(ttBequest) << 39000.0f << 45500.0f << 6500.0f << "$6,500";
    }
    void sectionLeverImpacts()
    {
        QFETCH(int, lever);
        QFETCH(float, before);
        QFETCH(float, after);
        QFETCH(float, impact);
        QFETCH(QString, text);
        TWhatIfSectionSource src;
        // Every other step moves by a different amount, so a neighbour's difference shows.
        for (int k = 0; k < kWhatIfSteps; ++k)
            src.Values.Result(k) = k <= lever ? before - 100.0f * float(lever - k) : after + 1000.0f * float(k - lever - 1);
        src.Values.Result(lever + 1) = after;
        // For lever n, before sits at step n and after at step n + 1, and the neighbours lie 100
        // and 1,000 apart, so only the pair n, n + 1 gives the expected impact.
        const auto results = src.Values.Results();
        QCOMPARE(WhatIfLeverImpact(results, lever), impact);
        const TFieldValues f = WhatIfLeverFields(src, lever, QLocale(QLocale::English, QLocale::Australia));
        // The impact is the last field of the lever's piece, under the name in its ImpactField.
        QCOMPARE(f.last().first, QLatin1String(WhatIfLevers()[size_t(lever)].ImpactField));
        QCOMPARE(f.last().second, text);
    }

    // The fields replaced for each piece are exactly the fields its template holds,
    // and the placeholders are those of the section's template, in its order.
    void sectionPiecesHoldTheirFields()
    {
        // Returns every <<...>> placeholder in a template file, in order. A file that cannot be
        // read gives a one-item list naming it, so the comparisons fail with that name shown.
        auto fieldsIn = [](const QString &name) {
            QFile file(QStringLiteral(TALLYRA_SOURCE_DIR "/documents/templates/") + name);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList{QStringLiteral("cannot read ") + name};
            QStringList found;
            const QRegularExpression re(QStringLiteral("<<[^<>]+>>"));
            for (auto it = re.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
                found << it.next().captured(0);
            return found;
        };
        const QStringList section = fieldsIn(QStringLiteral("SusConsActions.txt"));
        TWhatIfSectionSource src;
        // Read as a couple, so the partner fields are among those replaced.
        src.Couple = true;
        int lastAt = -1;
        for (size_t i = 0; i < WhatIfLevers().size(); ++i) {
            const TWhatIfLever &l = WhatIfLevers()[i];
            const int at = int(section.indexOf(QLatin1String(l.Placeholder)));
            // Each lever's placeholder must occur in the section after the previous lever's.
            // indexOf gives −1 when it is absent, which cannot pass, since lastAt starts at −1.
            QVERIFY2(at > lastAt, l.Placeholder);
            lastAt = at;
            QString piece = QLatin1String(l.Piece);
            // Pieces are named with .dhs, and the text copy with .txt is read instead.
            piece.replace(QLatin1String(".dhs"), QLatin1String(".txt"));
            QStringList expected = fieldsIn(piece);
            // Duplicates are removed and both lists sorted, so the set of fields is compared, not
            // their order or count.
            expected.removeDuplicates();
            QStringList replaced;
            for (const auto &f : WhatIfLeverFields(src, int(i), QLocale::c()))
                replaced << f.first;
            std::sort(expected.begin(), expected.end());
            std::sort(replaced.begin(), replaced.end());
            QCOMPARE(replaced, expected);
        }
        // Every figure field must occur somewhere in the section template.
        for (const auto &f : WhatIfFigureFields(0, 0, {}, QLocale::c()))
            QVERIFY2(section.contains(f.first), qPrintable(f.first));
        for (const char *picture : {"<<ImpactChart>>", "<<success_chart>>"})
            QVERIFY(section.contains(QLatin1String(picture)));
    }

    // A couple's partner fields carry the partner's values and "Partner"; a single client's are empty.
    void sectionPartnerFields_data()
    {
        QTest::addColumn<bool>("couple");
        QTest::newRow("couple") << true;
        QTest::newRow("single") << false;
    }
    void sectionPartnerFields()
    {
        QFETCH(bool, couple);
        TWhatIfSectionSource src;
        src.Couple = couple;
        src.Record.NRA = 65;
        src.Record.PartnerNRA = 63;
        src.sNRA1 = QStringLiteral("67");
        src.sNRA2 = QStringLiteral("64");
        TWhatIfAnalysis &v = src.Values;
        v.sSavings2 = 310;
        v.nSavings2 = 500;
        v.sPostRxWorkYrs2 = 0;
        v.nPostRxWorkYrs2 = 2;
        v.nPostRxWork2 = 20000;
        v.sSuper2 = QStringLiteral("I");
        v.nSuper2 = QStringLiteral("S");
        const QLocale au(QLocale::English, QLocale::Australia);
        QHash<QString, QString> all;
        // A placeholder produced by more than one lever must carry the same value each time.
        for (int lever : {ttNRA, ttSavings, ttWorkAfter, ttSuper})
            for (const auto &f : WhatIfLeverFields(src, lever, au)) {
                QVERIFY2(!all.contains(f.first) || all.value(f.first) == f.second, qPrintable(f.first));
                all.insert(f.first, f.second);
            }
        const QHash<QString, QString> partner = {
            {QStringLiteral("<<Partner?>>"), QStringLiteral("Partner")},
            {QStringLiteral("<<RetireSave2>>"), QStringLiteral("63")},
            {QStringLiteral("<<RetirePlan2>>"), QStringLiteral("64")},
            {QStringLiteral("<<SavingsSave2>>"), QStringLiteral("$310 p.m.")},
            {QStringLiteral("<<SavingsPlan2>>"), QStringLiteral("$500 p.m.")},
            {QStringLiteral("<<WorkSave2>>"), TileLabelWorkAfterRx(0, 0)},
            {QStringLiteral("<<WorkPlan2>>"), TileLabelWorkAfterRx(2, 20000)},
            {QStringLiteral("<<SuperSave2>>"), QStringLiteral("Industry/Corporate Fund")},
            {QStringLiteral("<<SuperPlan2>>"), QStringLiteral("Self Managed Super Fund")},
        };
        // For a single client the partner fields must be present and empty; "missing" marks one
        // that is absent.
        for (auto it = partner.cbegin(); it != partner.cend(); ++it)
            QCOMPARE(all.value(it.key(), QStringLiteral("missing")), couple ? it.value() : QString());
        // The client's own fields are there either way.
        QCOMPARE(all.value(QStringLiteral("<<RetireSave1>>")), QStringLiteral("65"));
        QCOMPARE(all.value(QStringLiteral("<<RetirePlan1>>")), QStringLiteral("67"));
    }

    // A planned retirement age that was never saved is the record's own, never "-999".
    void sectionPlannedRetirementAge_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("text");
        // A saved age is used, while −999, empty or non-numeric text falls back to the record's
        // 65.
        QTest::newRow("saved") << "67" << "67";
        QTest::newRow("unfilled") << "-999" << "65";
        QTest::newRow("empty") << "" << "65";
        QTest::newRow("no number") << "sixty" << "65";
    }
    void sectionPlannedRetirementAge()
    {
        QFETCH(QString, saved);
        QFETCH(QString, text);
        QCOMPARE(PlannedRetirementAgeText(saved, 65), text);
        TWhatIfSectionSource src;
        src.Couple = true;
        src.Record.NRA = 65;
        src.Record.PartnerNRA = 65;
        src.sNRA1 = saved;
        src.sNRA2 = saved;
        // None of the retirement-age fields may show the −999 marker.
        for (const auto &f : WhatIfLeverFields(src, ttNRA, QLocale::c()))
            QVERIFY2(!f.second.contains(QLatin1String("-999")), qPrintable(f.first));
    }

    void sectionAgePensionSentence_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("starts");
        QTest::newRow("0: none") << 0 << "That no age pension is provided";
        QTest::newRow("1: constant") << 1 << "That the age pension remains constant in nominal terms";
        // Index 2 and an index past the list give an empty sentence.
        QTest::newRow("2: the default has none") << 2 << "";
        QTest::newRow("3: wages") << 3 << "That the age pension rises in line with Average Weekly";
        QTest::newRow("out of range") << 7 << "";
    }
    void sectionAgePensionSentence()
    {
        QFETCH(int, index);
        QFETCH(QString, starts);
        TWhatIfSectionSource src;
        src.Values.nAgePensionIndex = index;
        const TFieldValues f = WhatIfLeverFields(src, ttAgePension, QLocale::c());
        // The assumption sentence is the piece's first field.
        QCOMPARE(f.first().first, QStringLiteral("<<AgePensionAssumption>>"));
        if (starts.isEmpty())
            QCOMPARE(f.first().second, QString());
        else
            QVERIFY2(f.first().second.startsWith(starts), qPrintable(f.first().second));
    }

    // The figures after the actions and the success chart.
    void sectionFigures_data()
    {
        QTest::addColumn<float>("R");
        QTest::addColumn<float>("Y");
        QTest::addColumn<float>("P");
        QTest::addColumn<QStringList>("texts"); // success, shortfall, years, proportion
        // The two chances always add up to 100 as written.
        QTest::newRow("12.34") << 12.34f << 4.56f << 17.04f << QStringList{"87.7%", "12.3%", "4.6", "17.0%"};
        // 12.46 rounds up to 12.5, so success is 87.5.
        QTest::newRow("12.46: rounded, not cut") << 12.46f << 4.56f << 17.04f
                                                 << QStringList{"87.5%", "12.5%", "4.6", "17.0%"};
        QTest::newRow("no shortfall") << 0.0f << 0.0f << 0.0f << QStringList{"100.0%", "0.0%", "0.0", "0.0%"};
        // 99.96 rounds to 100.0, leaving 0.0% success; years and proportion are rounded to a
        // tenth, so 80.24 becomes 80.2.
        QTest::newRow("almost certain") << 99.96f << 21.0f << 80.24f << QStringList{"0.0%", "100.0%", "21.0", "80.2%"};
    }
    void sectionFigures()
    {
        QFETCH(float, R);
        QFETCH(float, Y);
        QFETCH(float, P);
        QFETCH(QStringList, texts);
        const QLocale au(QLocale::English, QLocale::Australia);
        // The solved amount, the goal, then the shortfall's chance, years and proportion.
        const TFieldValues f = WhatIfFigureFields(52345.6f, 60000, {R, Y, P}, au);
        QHash<QString, QString> v;
        for (const auto &e : f)
            v.insert(e.first, e.second);
        QCOMPARE(v.value(QStringLiteral("<<suscons_solved>>")), QStringLiteral("$52,300")); // whole hundreds, as the waterfall
        QCOMPARE(v.value(QStringLiteral("<<suscons_target>>")), QStringLiteral("$60,000"));
        QCOMPARE(v.value(QStringLiteral("<<prob_success>>")), texts[0]);
        QCOMPARE(v.value(QStringLiteral("<<prob_ruin>>")), texts[1]);
        QCOMPARE(v.value(QStringLiteral("<<ruin_years>>")), texts[2]);
        QCOMPARE(v.value(QStringLiteral("<<ruin_propn>>")), texts[3]);
        QCOMPARE(SuccessChartTitle(R, au), texts[0]);
        const auto slices = SuccessChartSlices(R);
        QCOMPARE(slices.size(), size_t(2));
        // The slices use the rounded figures, so their labels match the fields and the two add to
        // exactly 100.0.
        QCOMPARE(au.toString(slices[0].Value, 'f', 1) + QLatin1Char('%'), texts[0]);
        QCOMPARE(slices[0].Colour, TColor(0x00FF00)); // lime
        QCOMPARE(au.toString(slices[1].Value, 'f', 1) + QLatin1Char('%'), texts[1]);
        QCOMPARE(slices[0].Value + slices[1].Value, 100.0);
        QCOMPARE(slices[1].Colour, TColor(0x808080)); // grey
    }

    // Choosing the saved values leaves no action changed, whatever was chosen before.
    void savedValuesChooseNoAction()
    {
        load(coupleID);
        TWhatIfAnalysis a;
        // Every chosen value is set away from anything saved.
        a.nNRA1 = 70;
        a.nNRA2 = 71;
        a.nSavings1 = 900;
        a.nSavings2 = 900;
        a.nAgePensionIndex = 0;
        a.nPostRxWork1 = 5000;
        a.nPostRxWorkYrs2 = 9;
        a.nGrowthNow = 12;
        a.nSuper1 = QStringLiteral("S");
        a.nSuper2 = QStringLiteral("R");
        a.nHomeEqRelease = 30;
        a.nDiscSpendPerc = -20;
        a.nBequestPerc = 50;
        a.LoadSavedValues(arClientSummaries.at(dmAPI->ClientIndx).Details, true);
        a.ChooseSavedValues();
        // Steps 1 on, checked as a couple, so the partner's choices are compared too.
        for (int step = 1; step < kWhatIfSteps; ++step)
            QVERIFY2(!a.StepChanged(step, true), qPrintable(QString::number(step)));
    }
};

QTEST_GUILESS_MAIN(TestWhatIf)
#include "test_whatif.moc"
