// Client records: the list, one record, create/update/delete against the stand-in,
// and the calculation view of a client.
#include "CoreSession.h"
#include "TinyHttpServer.h"
#include "ProtocolText.h"
#include "ClientRecords.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// Recomputes the hash a request should carry: MD5 over the Latin-1 bytes of the joined text, as
// lowercase hex. Any field out of order or different gives a different hash.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// Returns a client with a fresh GUID owned by the logged-in adviser, so it must be called after
// LogIn. Each call makes a record the server has not seen. Figures with fractions (1234.5,
// 310000.25, 59.99, 9.5) test the two-decimal wire format and the float round trip. Its yearly
// lists hold fewer values than years, which tests how reading extends them.
TClient sampleClient()
{
    TClient c;
    // Defaults come first, so every field not set below is sent as InitialiseClient leaves it. The
    // expected body below shows some of them, e.g. PartnerDOB 1900-01-01, PartnerNRA 67 and
    // SuperGrowthNRA 50.00.
    InitialiseClient(c);
    c.tblClientID = NewGUIDText();
    c.tblAdviserID = UserProfile.user_id;
    c.Title = QStringLiteral("Ms");
    c.Name = QStringLiteral("Ada");
    c.Surname = QStringLiteral("Lovelace");
    c.Gender = QStringLiteral("Female");
    c.Health = QStringLiteral("Healthy");
    c.DOB = QDate(1958, 3, 5);
    c.NRA = 66;
    c.Cash = 1234.5f;
    c.Home = 750000;
    c.Super1 = 310000.25f;
    c.CreditCard = 5000;
    c.CreditCardRepay = 3;
    c.SuperGrowthNow = 59.99f;
    c.MonthsLiquidity = 18;
    c.ClientSuperFund = QStringLiteral("R");
    c.Salary1 = 98000;
    // Three yearly values, each with three decimals and a trailing comma. The round-trip test
    // expects both index 3 and index 50 of the parsed array to be 80, the last value given.
    c.TimeWorked1 = QStringLiteral("100.000,100.000,80.000,");
    c.SavingsPerc1 = QStringLiteral("12.000,12.000,15.000,");
    c.DiscSpendInRx = QStringLiteral("20000.000,0.000,");
    c.PostRxWork1 = 15000;
    c.PostRxWorkYrs1 = 4;
    c.PostRxWorkSavings1 = 9.5f;
    c.QxBenFixed1 = 12000;
    return c;
}

} // namespace

// Every slot runs against the one session opened in initTestCase. Clients created by one test stay
// on the server for the tests after it unless they are deleted, and several tests take entry 0 of
// whatever list is loaded.
class TestClients : public QObject {
    Q_OBJECT

private:
    // Owns the session. The tests read its standin request log and its ui message list.
    std::unique_ptr<TCoreSession> s;

private Q_SLOTS:
    void initTestCase()
    {
        s = std::make_unique<TCoreSession>();
        // Start must succeed before LogIn. A failed QVERIFY in initTestCase stops every test that
        // follows.
        QVERIFY(s->Start());
        QVERIFY(s->LogIn());
    }
    void cleanupTestCase() { s.reset(); }

    void theDemoListLoadsWithNamesDecrypted()
    {
        // The first load gets the seeded demo list. The names are stored encrypted and must come
        // back readable.
        QVERIFY(LoadClientList());
        QStringList names;
        for (const TClientSummary &e : arClientSummaries)
            names << e.Title + QLatin1Char(' ') + e.Name + QLatin1Char(' ') + e.Surname;
        QVERIFY(names.contains(QStringLiteral("Mr John Smith")));
        QVERIFY(names.contains(QStringLiteral("Mrs Priya Patel")));
        // Accents that code page 1252 holds come back as they were seeded.
        QVERIFY(names.contains(QStringLiteral("Ms Zo\u00EB Lef\u00E8vre")));
        // Two separate clients share this name, so the list keeps both entries rather than merging
        // them by name.
        QCOMPARE(names.count(QStringLiteral("Mr David Nguyen")), 2);
        for (const TClientSummary &e : arClientSummaries) {
            // A list load brings only summaries. Details arrive later through ReadClient, which
            // sets this flag.
            QVERIFY(!e.bolDownloadedDetails);
            QVERIFY(e.fAge1 > 18 && e.fAge1 < 100);
            QCOMPARE(e.AdviserID, UserProfile.user_id);
        }
        // The list request carries exactly two fields. Its hash is the MD5 of the user ID followed
        // by the secret.
        const auto logged = s->standin.requests(QStringLiteral("clients/getclientlist")).last();
        QCOMPARE(logged.names(), QStringList({QStringLiteral("GUID"), QStringLiteral("hash")}));
        QCOMPARE(logged.value(QStringLiteral("hash")), md5(UserProfile.user_id + UserProfile.secret));
    }

    void theUpdateBodyHasEveryFieldInOrder()
    {
        QVERIFY(LoadClientList());
        TClient c = sampleClient();
        // Clearing the log makes value(0) below this create's request. value returns an empty
        // request when there is none, so a missing request fails the status check instead of
        // crashing.
        s->standin.clearLog();
        QVERIFY(CreateClient(c));
        const auto sent = s->standin.requests(QStringLiteral("clients/create_client")).value(0);
        QCOMPARE(sent.status, 200);
        // The wire order of every field. Floats go with two decimals (1234.5 gives "1234.50",
        // 59.99f gives "59.99"). Counts such as NRA and CreditCardRepay go as bare integers, the
        // bool as "False", dates as ISO, and yearly lists verbatim.
        const QStringList expected = {
            "AdviserID=" + c.tblAdviserID, "ClientID=" + c.tblClientID, "hash", "Title=Ms", "Name", "Surname",
            "Gender=Female", "Health=Healthy", "PartnerTitle=", "PartnerName=", "PartnerSurname=", "PartnerGender=",
            "PartnerHealth=", "DOB=1958-03-05", "PartnerDOB=1900-01-01", "NRA=66", "PartnerNRA=67", "Couple=False",
            "Cash=1234.50", "Home=750000.00", "InvProperties=0.00", "Shares=0.00", "NonFinAssets=0.00",
            "Super1=310000.25", "Super2=0.00", "OwnBusiness=0.00", "CreditCard=5000.00", "Mortgage=0.00",
            "InvPropDebt=0.00", "MarginAcc=0.00", "BusinessDebt=0.00", "CreditCardRepay=3", "MortgageRepay=0",
            "InvPropRepay=0", "MarginRepay=0", "BusinessDebtRepay=0", "RentIncome=0.00", "SuperGrowthNow=59.99",
            "SuperGrowthNRA=50.00", "SuperGrowth85=0.00", "NonSuperGrowthNow=70.00", "NonSuperGrowthNRA=50.00",
            "MonthsLiquidity=18", "ClientSuperFund=R", "PartnerSuperFund=I", "SAAR_Death_Now_1=0.00",
            "SAAR_Death_NRA_1=0.00", "SAAR_TPD_Now_1=0.00", "SAAR_TPD_NRA_1=0.00", "SAAR_Death_Now_2=0.00",
            "SAAR_Death_NRA_2=0.00", "SAAR_TPD_Now_2=0.00", "SAAR_TPD_NRA_2=0.00", "Salary1=98000.00",
            "Salary2=0.00", "TimeWorked1=100.000,100.000,80.000,", "TimeWorked2=", "SavingsPerc1=12.000,12.000,15.000,",
            "SavingsPerc2=", "RxIncome1=", "RxIncome2=", "RxIncomeJoint=", "DiscSpendInRx=20000.000,0.000,",
            "PostRxWork1=15000.00", "PostRxWorkYrs1=4", "PostRxWorkSavings1=9.50", "PostRxWork2=0.00",
            "PostRxWorkYrs2=0", "PostRxWorkSavings2=0.00", "QxBenFixed1=12000.00", "QxBenHomePerc1=0.00",
            "QxBenInvPropPerc1=0.00", "QxBenOtherPerc1=0.00", "QxBenFixed2=0.00", "QxBenHomePerc2=0.00",
            "QxBenInvPropPerc2=0.00", "QxBenOtherPerc2=0.00"};
        QStringList seen;
        // hash, Name and Surname differ on each run, so only their names are recorded. Their
        // positions are still checked, and their values are checked below.
        for (const auto &[name, value] : sent.fields)
            seen << (QStringList({"hash", "Name", "Surname"}).contains(name) ? name : name + "=" + value);
        QCOMPARE(seen, expected);
        // The create hash covers the adviser ID, then the client ID, then the secret.
        QCOMPARE(sent.value("hash"), md5(c.tblAdviserID + c.tblClientID + UserProfile.secret));
        // Names travel encrypted under the client's ID, and an empty one stays empty.
        QVERIFY(sent.value("Name") != QStringLiteral("Ada"));
        QCOMPARE(DecryptName(sent.value("Name"), c.tblClientID), QStringLiteral("Ada"));
        QCOMPARE(DecryptName(sent.value("Surname"), c.tblClientID), QStringLiteral("Lovelace"));
    }

    void createReadUpdateDeleteRoundTrip()
    {
        TClient c = sampleClient();
        QVERIFY(CreateClient(c));
        QVERIFY(LoadClientList());
        // FindClientIndexByID gives -1 when the ID is absent, as the delete check at the end
        // relies on.
        int k = FindClientIndexByID(c.tblClientID);
        QVERIFY(k >= 0);
        const TClientSummary e = arClientSummaries.at(k);
        QCOMPARE(e.Name, QStringLiteral("Ada"));
        QCOMPARE(e.Gender, QStringLiteral("Female"));

        s->standin.clearLog();
        // ReadClient returns the index of the summary it filled, here the same k. Its hash uses
        // the adviser's token, not the secret: adviser ID, client ID, token.
        QCOMPARE(ReadClient(e.ID, e.AdviserID, e.AdviserToken), k);
        QCOMPARE(s->standin.requests("clients/read_client").value(0).value("hash"),
                 md5(e.AdviserID + e.ID + e.AdviserToken));
        // A copy, because later LoadClientList calls replace the vector this entry lives in.
        const TClient read = arClientSummaries.at(k).Details;
        QVERIFY(arClientSummaries.at(k).bolDownloadedDetails);
        QCOMPARE(read.Surname, QStringLiteral("Lovelace"));
        QCOMPARE(read.DOB, QDate(1958, 3, 5));
        // Floats are compared exactly. The text "59.99" read back gives the same float 59.99f that
        // was sent.
        QCOMPARE(read.Cash, 1234.5f);
        QCOMPARE(read.SuperGrowthNow, 59.99f);
        QCOMPARE(read.CreditCardRepay, 3);
        QCOMPARE(read.PostRxWorkSavings1, 9.5f);
        QCOMPARE(read.TimeWorked1, c.TimeWorked1);
        QCOMPARE(read.arWorkPropn1[3], 80.0f);
        QCOMPARE(read.arWorkPropn1[50], 80.0f); // a short list repeats its last value
        QCOMPARE(read.arDiscSpendInRx[1], 20000.0f);
        QVERIFY(read.Age1 > 60);

        // Starting from the record as read keeps its IDs and every other field. Only the surname,
        // the couple flag and the partner's name change.
        TClient changed = read;
        changed.Surname = QStringLiteral("King");
        changed.Couple = true;
        changed.PartnerName = QStringLiteral("William");
        s->standin.clearLog();
        QVERIFY(UpdateClient(changed, e.AdviserToken));
        QCOMPARE(s->standin.requests("clients/update_client").value(0).value("hash"),
                 md5(e.AdviserID + e.ID + e.AdviserToken));
        QVERIFY(s->ui.messages.last().contains(QStringLiteral("updated")));
        QVERIFY(LoadClientList());
        k = FindClientIndexByID(c.tblClientID);
        // The reloaded summary shows the update, so the list takes these values from the server
        // and not from the local copy.
        QCOMPARE(arClientSummaries.at(k).Surname, QStringLiteral("King"));
        QVERIFY(arClientSummaries.at(k).bolCouple);

        QVERIFY(DeleteClient(changed, e.AdviserToken));
        QVERIFY(LoadClientList());
        // After the delete and a reload the ID is no longer found.
        QCOMPARE(FindClientIndexByID(c.tblClientID), -1);
    }

    void theStandInRefusesWhatIsNotTheAdvisersOwn()
    {
        TClient c = sampleClient();
        QVERIFY(CreateClient(c));
        s->ui.messages.clear();
        // The same ID again: refused, and the refusal is a failure.
        QVERIFY(!CreateClient(c));
        QVERIFY(s->ui.messages.last().contains(QStringLiteral("already exists")));
        QVERIFY(LoadClientList());
        // Taken before switching advisers, because the next LogIn and list load replace
        // arClientSummaries with the other adviser's list.
        const TClientSummary mine = arClientSummaries.at(FindClientIndexByID(c.tblClientID));

        // Another adviser, with their own token, cannot read or delete it.
        const TProfile me = UserProfile;
        // Logging in as another address replaces UserProfile. That adviser's list holds exactly
        // one client.
        QVERIFY(s->LogIn(QStringLiteral("other@tallyra.example")));
        QVERIFY(LoadClientList());
        QCOMPARE(arClientSummaries.size(), 1);
        const TClientSummary theirs = arClientSummaries.at(0);
        s->ui.messages.clear();
        // Reading with the other adviser's ID and token fails with -1, and the message passes on
        // the server's refusal text.
        QCOMPARE(ReadClient(mine.ID, theirs.AdviserID, theirs.AdviserToken), -1);
        // The server's own words, not a complaint that its text is no JSON.
        QCOMPARE(s->ui.messages.last(),
                 QStringLiteral("Error processing request Request refused: the client belongs to another adviser"));
        TClient forged = c;
        // The forged record carries the other adviser's ID, so the delete is signed as theirs but
        // targets the first adviser's client.
        forged.tblAdviserID = theirs.AdviserID;
        QVERIFY(!DeleteClient(forged, theirs.AdviserToken));
        QVERIFY(s->ui.messages.last().contains(QStringLiteral("another adviser")));
        // Restores the first adviser for the tests that follow. The reload then shows the client
        // survived the refused delete.
        UserProfile = me;
        QVERIFY(LoadClientList());
        QVERIFY(FindClientIndexByID(c.tblClientID) >= 0);
    }

    // Any status is an answer, but a write the server turned down was not done:
    // the caller hears so, sees the server's own words, and nothing local moves.
    void aRefusedWriteIsAFailure_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("done");
        // Four writes times five statuses give 20 rows, named e.g. "update 409". Only the 200 rows
        // expect the write to count as done.
        const QStringList writes = {"update", "create", "delete", "saved parameters"};
        for (const QString &w : writes) {
            for (int status : {200, 400, 403, 409, 500})
                QTest::addRow("%s %d", qPrintable(w), status) << w << status << (status < 400);
        }
    }
    void aRefusedWriteIsAFailure()
    {
        QFETCH(QString, write);
        QFETCH(int, status);
        QFETCH(bool, done);
        QVERIFY(LoadClientList());
        const TClientSummary e = arClientSummaries.at(0);
        // Reads the details first, so the entry is downloaded and before holds the server's copy.
        QCOMPARE(ReadClient(e.ID, e.AdviserID, e.AdviserToken), 0);
        const TClient before = arClientSummaries.at(0).Details;
        const int count = arClientSummaries.size();
        // The body carries markup, e.g. "Server words for delete <b>409</b>". The checks below
        // expect it exactly as sent, tags and all.
        const QByteArray text = "Server words for " + write.toUtf8() + " <b>" + QByteArray::number(status) + "</b>";
        // For the scope's life, requests through dmAPI->client1 reach this server, which answers
        // each one with the given status, type and body. seen collects what it received.
        TTinyServerScope tiny(dmAPI->client1, status, "text/plain; charset=utf-8", text);
        QVERIFY(tiny.Started());
        s->ui.messages.clear();
        TClient changed = before;
        changed.Surname = QStringLiteral("Edited");
        bool ok = false;
        QString shown;
        if (write == QLatin1String("update")) {
            ok = UpdateClient(changed, e.AdviserToken);
        } else if (write == QLatin1String("create")) {
            changed.tblClientID = NewGUIDText();
            ok = CreateClient(changed);
        } else if (write == QLatin1String("delete")) {
            ok = DeleteClient(changed, e.AdviserToken);
        } else {
            TSusConsClientUpdateParams p;
            p.DesiredConsumption = 1;
            // Saved parameters report through the returned reply rather than through ui messages,
            // hence the separate check below.
            const TSaveReply r = dmAPI->SaveSusConParameters(e.ID, p);
            ok = r.Saved;
            shown = r.Text;
        }
        // Exactly one request per write, whether it was refused or not.
        QCOMPARE(tiny.server.seen.size(), 1);
        QCOMPARE(ok, done);
        if (write == QLatin1String("saved parameters"))
            QCOMPARE(shown, QString::fromUtf8(text)); // returned to the caller, who shows it
        else
            QCOMPARE(s->ui.messages, QStringList{QString::fromUtf8(text)});
        // No write, refused or accepted, reloads the list or adds or removes an entry; a delete at
        // 200 still leaves the entry here.
        QCOMPARE(arClientSummaries.size(), count);
        QCOMPARE(arClientSummaries.at(0).ID, e.ID);
        // A refused write changes nothing here; an accepted update is what the
        // server now holds, so a later reload cannot carry the old record over.
        const bool savedHere = done && write == QLatin1String("update");
        // Example: an update at 200 leaves "Edited" here. An update at 409, or any other write,
        // leaves the surname as read before.
        QCOMPARE(arClientSummaries.at(0).Details.Surname, savedHere ? changed.Surname : before.Surname);
        QVERIFY(arClientSummaries.at(0).bolDownloadedDetails);
    }

    void listRepliesThatDoNotFit_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // The rows below are checked against the list loaded just before each one.
        QTest::addColumn<int>("size");        // of the list afterwards; -1 the old list is kept
        QTest::addColumn<bool>("message");
        // One list entry. Its Name cannot be decrypted and its Age of 453 reads as fAge1 45.3, as
        // the one-entry row checks.
        const QByteArray entry = R"({"ID":"{A}","Title":"Mr","Name":"garbage","Surname":"","Age":453,"Gender":"Male",)"
                                 R"("Couple":true,"AdviserID":"x","AdviserName":"y","AdviserToken":"z"})";
        QTest::newRow("empty object") << QByteArray("{}") << 0 << false;
        QTest::newRow("one entry, undecryptable name") << "{\"0\":[" + entry + "]}" << 1 << false;
        // Members "0" and "2" with no "1": the gap counts as a missing member, and the whole reply
        // is refused.
        QTest::newRow("a member missing") << "{\"0\":[" + entry + "],\"2\":[" + entry + "]}" << -1 << true;
        QTest::newRow("not JSON") << QByteArray("<html>error</html>") << -1 << true;
        QTest::newRow("entry not an array") << QByteArray(R"({"0":{"ID":"{A}"}})") << -1 << true;
        // A list that lost its end, as a break in a reply's framing leaves it.
        const QByteArray two = "{\"0\":[" + entry + "],\"1\":[" + entry + "]}";
        // Dropping the last 40 characters cuts into the second entry and removes the closing
        // brackets.
        QTest::newRow("cut inside the second entry") << two.left(two.size() - 40) << -1 << true;
        QTest::newRow("all but its closing brace") << two.chopped(1) << -1 << true;
    }
    void listRepliesThatDoNotFit()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, size);
        QFETCH(bool, message);
        QVERIFY(LoadClientList());
        // A copy of the list kept for comparison, since a refused reply must leave the list as it
        // was.
        const QVector<TClientSummary> before = arClientSummaries;
        s->ui.messages.clear();
        bool ok = false;
        {
            // The inner block ends the scope right after the load, so later calls are not answered
            // by this reply.
            TTinyServerScope tiny(dmAPI->client1, 200, "application/json", reply);
            ok = LoadClientList();
        }
        // The load succeeds exactly for the rows with a size, and a message appears exactly for
        // the rows that expect one.
        QCOMPARE(ok, size >= 0);
        QCOMPARE(!s->ui.messages.isEmpty(), message);
        if (size < 0) {
            QCOMPARE(arClientSummaries.size(), before.size());
            QCOMPARE(arClientSummaries.first().ID, before.first().ID);
        } else {
            QCOMPARE(arClientSummaries.size(), size);
        }
        // Only the one-entry row reaches this check. An undecryptable name reads as empty without
        // a message, and the other fields are still taken.
        if (size == 1) {
            QCOMPARE(arClientSummaries.at(0).Name, QString());
            QCOMPARE(arClientSummaries.at(0).fAge1, 45.3f);
            QVERIFY(arClientSummaries.at(0).bolCouple);
        }
    }

    // A reload starts every entry afresh: no details or names of another client.
    void aShrinkingListCarriesNothingOver()
    {
        QVERIFY(LoadClientList());
        QVERIFY(arClientSummaries.size() >= 3);
        const TClientSummary first = arClientSummaries.at(0);
        // Entry 0 is given details first, so the check below shows they do not pass to the new
        // entry 0.
        QVERIFY(ReadClient(first.ID, first.AdviserID, first.AdviserToken) == 0);
        {
            // One entry in place of at least three, with blank names and a new ID.
            TTinyServerScope tiny(dmAPI->client1, 200, "application/json",
                                  R"({"0":[{"ID":"{NEW}","Title":"Dr","Name":"","Surname":"","Age":700,)"
                                  R"("Gender":"Female","Couple":false,"AdviserID":"a","AdviserName":"b",)"
                                  R"("AdviserToken":"c"}]})");
            QVERIFY(LoadClientList());
        }
        QCOMPARE(arClientSummaries.size(), 1);
        QCOMPARE(arClientSummaries.at(0).ID, QStringLiteral("{NEW}"));
        QVERIFY(!arClientSummaries.at(0).bolDownloadedDetails);
        QCOMPARE(arClientSummaries.at(0).Details.Surname, QString());
        // The displayed name is title, space, name, space, surname. With both names blank that
        // leaves "Dr" and two spaces.
        QCOMPARE(arClientSummaries.at(0).DisplayedName, QStringLiteral("Dr  ")); // its own, blank names and all
    }

    // A partner's names travel encrypted under the client's ID and come back whole.
    void partnerNamesTravelEncryptedAndComeBackWhole()
    {
        TClient c = sampleClient();
        c.Couple = true;
        c.PartnerTitle = QStringLiteral("Mr");
        c.PartnerName = QStringLiteral("Jean-Luc");
        c.PartnerSurname = QStringLiteral("Müller-Lüdenscheidt von Hohenzollern-Sigmaringen");
        s->standin.clearLog();
        QVERIFY(CreateClient(c));
        const TLoggedRequest sent = s->standin.requests(QStringLiteral("clients/create_client")).value(0);
        // On the wire, each partner name field must be non-empty and must hold no fragment of the
        // plain text.
        for (const char *field : {"PartnerName", "PartnerSurname"}) {
            const QString onWire = sent.value(QString::fromLatin1(field));
            QVERIFY(!onWire.isEmpty());
            QVERIFY(!onWire.contains(QLatin1String("Jean")) && !onWire.contains(QLatin1String("Müller")));
        }
        QCOMPARE(DecryptName(sent.value("PartnerSurname"), c.tblClientID), c.PartnerSurname);
        QVERIFY(LoadClientList());
        const int k = FindClientIndexByID(c.tblClientID);
        const TClientSummary e = arClientSummaries.at(k);
        QCOMPARE(ReadClient(e.ID, e.AdviserID, e.AdviserToken), k);
        QCOMPARE(arClientSummaries.at(k).Details.PartnerName, c.PartnerName);
        QCOMPARE(arClientSummaries.at(k).Details.PartnerSurname, c.PartnerSurname);
        // Deleted so this client is not left in the list for later tests.
        QVERIFY(DeleteClient(arClientSummaries.at(k).Details, e.AdviserToken));
    }

    // A record comes back from the server as it was saved, created and then
    // updated, field for field: texts of any length the form takes (titles in
    // any script, names in the stored code page), characters the form encoding
    // must carry, a byte-order mark that begins a text, yearly lists of every year.
    void aRecordComesBackAsSaved_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("longLists");
        // The pattern is repeated and then cut to exactly 5,000 characters, partway through the
        // pattern. It holds &, =, + and %, which form encoding must escape, along with CJK
        // characters and the euro sign.
        QTest::newRow("texts of 5,000 characters and lists of every year")
            << QStringLiteral("Dr & Mrs = +100% \u6F22\u5B57 \u20AC; ").repeated(200).left(5000)
            << QStringLiteral("Zo\u00EB O'Brien-Lef\u00E8vre & Co = 100% + ").repeated(200).left(5000) << true;
        QTest::newRow("short texts and lists") << QStringLiteral("Ms") << QStringLiteral("Ada") << false;
        // One title starts with a byte-order mark and one is nothing but that mark. Both must come
        // back unchanged rather than stripped.
        QTest::newRow("a title that begins with U+FEFF") << QStringLiteral("\uFEFFMs") << QStringLiteral("Ada") << false;
        QTest::newRow("a title that is U+FEFF alone") << QStringLiteral("\uFEFF") << QStringLiteral("Ada") << false;
    }
    void aRecordComesBackAsSaved()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(bool, longLists);
        // Builds a yearly list of values with three decimals, each followed by a comma. For
        // example, list(3, 100, -1.125) gives "100.000,98.875,97.750,".
        const auto list = [](int values, double first, double step) {
            QString s;
            for (int i = 0; i < values; ++i)
                s += QString::number(first + i * step, 'f', 3) + QLatin1Char(',');
            return s;
        };
        TClient c = sampleClient();
        c.Couple = true;
        c.PartnerGender = QStringLiteral("Male");
        c.PartnerHealth = QStringLiteral("Average");
        c.PartnerDOB = QDate(1960, 7, 1);
        if (longLists) {
            // The work and savings lists get 50 values; the income and spending lists get 20. The
            // lists are compared as text, so values such as 999999999999.875 must come back digit
            // for digit.
            c.TimeWorked1 = list(50, 100, -1.125);
            c.TimeWorked2 = list(50, 50.5, 0.25);
            c.SavingsPerc1 = list(50, 9.5, 0.125);
            c.SavingsPerc2 = list(50, 999.875, -3.5);
            c.RxIncome1 = list(20, 987654321.125, 1000.5);
            c.RxIncome2 = list(20, 12345.5, 0.125);
            c.RxIncomeJoint = list(20, 999999999999.875, -1);
            c.DiscSpendInRx = list(20, 20000, 250.25);
        }
        // Each text its own, so that a field read as another one shows.
        const QStringList texts = {title, title + QLatin1Char('.'), name, name + QLatin1Char('s'),
                                   name + QLatin1Char('p'), name + QStringLiteral("ps")};
        // Member pointers let one loop set and compare all six name fields, and the lists below
        // likewise.
        QString TClient::*const fields[] = {&TClient::Title, &TClient::PartnerTitle, &TClient::Name,
                                            &TClient::Surname, &TClient::PartnerName, &TClient::PartnerSurname};
        QString TClient::*const lists[] = {&TClient::TimeWorked1, &TClient::TimeWorked2, &TClient::SavingsPerc1,
                                           &TClient::SavingsPerc2, &TClient::RxIncome1, &TClient::RxIncome2,
                                           &TClient::RxIncomeJoint, &TClient::DiscSpendInRx};
        // Checks the summary's title and names after a list load, then reads the details and
        // compares every name and list field with what was saved.
        auto readBack = [&](const TClient &saved) {
            QVERIFY(LoadClientList());
            const int k = FindClientIndexByID(saved.tblClientID);
            QVERIFY(k >= 0);
            const TClientSummary e = arClientSummaries.at(k);
            QCOMPARE(e.Title, saved.Title);
            QCOMPARE(e.Name, saved.Name);
            QCOMPARE(e.Surname, saved.Surname);
            QCOMPARE(ReadClient(e.ID, e.AdviserID, e.AdviserToken), k);
            const TClient &read = arClientSummaries.at(k).Details;
            for (QString TClient::*f : fields)
                QCOMPARE(read.*f, saved.*f);
            for (QString TClient::*f : lists)
                QCOMPARE(read.*f, saved.*f);
        };
        for (int i = 0; i < 6; ++i)
            c.*fields[i] = texts[i];
        s->ui.messages.clear();
        QVERIFY2(CreateClient(c), qPrintable(s->ui.messages.join(QLatin1Char('\n'))));
        readBack(c);
        // A failed QVERIFY inside readBack returns only from the lambda, so this check stops the
        // test before the update.
        if (QTest::currentTestFailed())
            return;
        TClient changed = arClientSummaries.at(FindClientIndexByID(c.tblClientID)).Details;
        // The two titles change places, and each name takes the next one's.
        changed.Title = texts[1];
        changed.PartnerTitle = texts[0];
        // Index i takes texts[2 + (i - 1) % 4]: Name gets text 3, Surname text 4, PartnerName text
        // 5, and PartnerSurname text 2. Every name field therefore changes.
        for (int i = 2; i < 6; ++i)
            changed.*fields[i] = texts[2 + (i - 1) % 4];
        QVERIFY2(UpdateClient(changed, arClientSummaries.at(FindClientIndexByID(c.tblClientID)).AdviserToken),
                 qPrintable(s->ui.messages.join(QLatin1Char('\n'))));
        readBack(changed);
        QVERIFY(DeleteClient(changed, arClientSummaries.at(FindClientIndexByID(c.tblClientID)).AdviserToken));
    }

    // What a record may hold that does not fit: another client's record is
    // refused; numbers beyond their fields read as 0.
    void recordRepliesThatDoNotFit_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("read");
        QTest::newRow("another client's record") << QByteArray(R"({"tblClientID":"{OTHER}","Surname":"x"})") << false;
        // NRA 1e300 and PartnerNRA "9999999999" do not fit an int. Cash 1e39 and Home -1e39 are
        // beyond the float range. MonthsLiquidity -1e300 does not fit an int. All of these read as
        // 0. Shares 1e38 fits a float and is kept.
        QTest::newRow("numbers beyond their fields")
            << QByteArray(R"({"tblClientID":"{ID}","NRA":1e300,"PartnerNRA":"9999999999","Cash":1e39,)"
                          R"("Home":-1e39,"Shares":1e38,"MonthsLiquidity":-1e300})")
            << true;
    }
    void recordRepliesThatDoNotFit()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, read);
        QVERIFY(LoadClientList());
        const TClientSummary e = arClientSummaries.at(0);
        s->ui.messages.clear();
        int k = -2;
        {
            // {ID} becomes the ID of the client being read, so the numbers row answers for the
            // right record. The other row names {OTHER} and must be refused.
            TTinyServerScope tiny(dmAPI->client1, 200, "application/json", reply.replace("{ID}", e.ID.toUtf8()));
            k = ReadClient(e.ID, e.AdviserID, e.AdviserToken);
        }
        if (!read) {
            QCOMPARE(k, -1);
            QCOMPARE(s->ui.messages, QStringList{QStringLiteral(
                                         "Error processing request The server answered with the record of another client.")});
            // A refused record leaves the entry without details, just as the list load left it.
            QVERIFY(!arClientSummaries.at(0).bolDownloadedDetails);
            return;
        }
        QCOMPARE(k, 0);
        const TClient &d = arClientSummaries.at(0).Details;
        QCOMPARE(d.NRA, 0);
        QCOMPARE(d.PartnerNRA, 0);
        QCOMPARE(d.Cash, 0.0f);
        QCOMPARE(d.Home, 0.0f);
        QCOMPARE(d.Shares, 1e38f);
        QCOMPARE(d.MonthsLiquidity, 0);
    }

    // Ages in years: days since the date over 365.25, the time of day added.
    void agesInYears_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // One day in years. Each range below is half-open and one day wide, because the time of
        // day adds less than a day.
        const double day = 1 / 365.25;
        QTest::newRow("today") << 0 << 0.0 << day;
        // 21915 days is exactly 60 * 365.25, so the age lies between 60 and 60 plus a day.
        QTest::newRow("60 years of 365.25 days") << 21915 << 60.0 << 60.0 + day;
        QTest::newRow("a day short of 60") << 21914 << 60.0 - day << 60.0;
        // 16546 / 365.25 is just above 45.3, and the time of day can add up to one more day.
        QTest::newRow("45.3") << 16546 << 16546 / 365.25 << 16546 / 365.25 + day; // 45.3005 at midnight
    }
    void agesInYears()
    {
        QFETCH(int, daysAgo);
        QFETCH(double, low);
        QFETCH(double, high);
        // Ages are measured from a date daysAgo days before today.
        const float age = AgeInYears(QDate::currentDate().addDays(-daysAgo));
        QVERIFY2(age >= float(low) && age < float(high), qPrintable(QString::number(age, 'f', 6)));
    }
    // An invalid date gives an age of 0 rather than an error.
    void noDateIsNoAge() { QCOMPARE(AgeInYears(QDate()), 0.0f); }

    void buildClientInfoTruncatesGrowth_data()
    {
        QTest::addColumn<float>("growth");
        QTest::addColumn<int>("whole");
        QTest::newRow("59.99") << 59.99f << 59;
        QTest::newRow("50") << 50.0f << 50;
        // Growth is truncated toward zero: -0.5 gives 0, not -1, and 59.99 gives 59.
        QTest::newRow("-0.5") << -0.5f << 0;
        QTest::newRow("70.9") << 70.9f << 70;
    }
    void buildClientInfoTruncatesGrowth()
    {
        QFETCH(float, growth);
        QFETCH(int, whole);
        // A list of exactly one summary, so index 0 is valid and index 1 is out of range.
        arClientSummaries = {TClientSummary()};
        TClient &d = arClientSummaries[0].Details;
        d.SuperGrowthNow = growth;
        d.SuperGrowthNRA = growth;
        d.SuperGrowth85 = growth;
        // Two savings values. Index 2 is the second value, and every later index repeats it up to
        // 50.
        d.SavingsPerc1 = QStringLiteral("10.000,12.000,");
        TClientInfo info;
        info.PostRxWorkSavings1 = 7;
        BuildClientInfo(0, info);
        QCOMPARE(info.gNow, whole);
        QCOMPARE(info.gNRA, whole);
        QCOMPARE(info.g85, whole);
        QCOMPARE(info.arSavings1[2], 12.0f);
        QCOMPARE(info.arSavings1[50], 12.0f);
        QCOMPARE(info.PostRxWorkSavings1, 7.0f); // left as the caller gave it
        // An index beyond the list raises ERangeError rather than reading past the end.
        QVERIFY_THROWS_EXCEPTION(ERangeError, BuildClientInfo(1, info));
    }

    void codesOfGenderAndHealth()
    {
        QCOMPARE(GenderCode(QStringLiteral("Male")), 0);
        // "Male" and "m" both give 0. "Female" and an empty text both give 1.
        QCOMPARE(GenderCode(QStringLiteral("m")), 0);
        QCOMPARE(GenderCode(QStringLiteral("Female")), 1);
        QCOMPARE(GenderCode(QString()), 1);
        const QStringList health = {"Very Poor", "Worse than Average", "Average", "Better than Average", "Healthy",
                                    "Very Healthy"};
        for (int i = 0; i < health.size(); ++i)
            QCOMPARE(HealthCode(health[i]), i);
        // Health codes follow the list order from 0 to 5. A text that does not match exactly, such
        // as lowercase "healthy", gives 2, the same code as "Average".
        QCOMPARE(HealthCode(QStringLiteral("healthy")), 2); // exact and case-sensitive
    }
};

QTEST_GUILESS_MAIN(TestClients)
#include "test_clients.moc"
