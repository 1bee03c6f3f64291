// Loading a large client list, and the stand-in's answer to a sustainable-consumption request.
#include "Bench.h"

#include "CoreSession.h"
#include "CalcServer.h"
#include "ReplyRead.h"
#include "UiClientGrids.h"
#include "UiStartup.h"
#include "ProtocolText.h"
#include "ClientRecords.h"

#include <QElapsedTimer>
#include <QJsonArray>

namespace {

// Shows nothing and answers every dialog with mbOK, so the session's messages neither block the
// run nor need anyone at the screen.
class TSilentUi : public TUiHooks {
public:
    void ShowMessage(const QString &) override {}
    int MessageDlg(const QString &, TMsgDlgType, int) override { return mbOK; }
};

// Client i takes first name i mod 16 and surname (7·i) mod 18 with i mod 37 appended, so the 1,999
// clients' names vary in text and length.
const QStringList kFirst = {"Olivia", "Jack", "Charlotte", "William", "Amelia", "Noah", "Isla", "Thomas", "Mia",
                            "Lucas", "Grace", "Henry", "Zoe", "Leo", "Ruby", "Oscar"};
const QStringList kLast = {"Smith", "Jones", "Williams", "Brown", "Wilson", "Taylor", "Nguyen", "Johnson", "Martin",
                           "White", "Anderson", "Walker", "Thompson", "Harris", "Ryan", "Robinson", "Kelly", "King"};

// Time to load and show the whole client list over the time to decrypt its stored names alone; a
// ratio near 1 means loading adds little beyond the decryption.
TBenchRegistrar clientList("client_list", 40, [](TBenchContext &c) {
    TSilentUi quiet;
    SetAppUi(&quiet);
    TCoreSession s;
    SetAppUi(&quiet);
    if (!s.Start() || !s.LogIn(QStringLiteral("other@tallyra.example"))) {
        SetAppUi(nullptr);
        return;
    }
    // Starts at 1, so 1,999 clients are created here; the number actually loaded is printed as
    // client_list_clients.
    for (int i = 1; i < 2000; ++i) {
        TClient cl;
        InitialiseClient(cl);
        cl.tblClientID = NewGUIDText();
        cl.tblAdviserID = UserProfile.user_id;
        cl.Title = i % 2 ? QStringLiteral("Mr") : QStringLiteral("Ms");
        cl.Name = kFirst.at(i % kFirst.size());
        cl.Surname = kLast.at((i * 7) % kLast.size()) + QString::number(i % 37);
        // Year 1950 to 1989, month 1 to 12, day 1 to 28, so every date exists; i = 45 gives
        // 1955-10-18.
        cl.DOB = QDate(1950 + i % 40, 1 + i % 12, 1 + i % 28);
        CreateClient(cl);
    }
    // Every window, so that every client grid is filled; the new server client is pointed at the stand-in.
    CreateApplicationForms();
    SetAppUi(&quiet);
    dmAPI->client1.BaseURL = s.api->client1.BaseURL;
    dmAPI->client1.Authenticator = s.api->client1.Authenticator;

    // One untimed warm-up and then the best of five runs, each reading the list and filling every
    // client grid.
    const double load = BestSeconds(5, [] {
        LoadClientList();
        RefreshClientGrids();
    });
    // The same stored names decrypted on their own.
    QList<QPair<QString, QString>> stored;
    // Each member's value is an array whose first object holds the stored Name and Surname and the
    // ID that DecryptName takes with them.
    const TJsonReply reply(IO().memClientList.Text(), QStringLiteral("client list"));
    const QJsonObject &list = reply.Object();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const QJsonObject o = it.value().toArray().first().toObject();
        const QString id = TJsonReply::ToText(o.value(QStringLiteral("ID")));
        stored << qMakePair(TJsonReply::ToText(o.value(QStringLiteral("Name"))), id)
               << qMakePair(TJsonReply::ToText(o.value(QStringLiteral("Surname"))), id);
    }
    // Two names per client, each decrypted once per run.
    const double decrypt = BestSeconds(5, [&] {
        for (const auto &[text, id] : stored)
            DecryptName(text, id);
    });
    // For example, 130 ms of loading over 100 ms of decryption gives 1.3, the edge of the target.
    c.Report(QStringLiteral("client_list"), load / decrypt, QStringLiteral("ratio"), QStringLiteral("<= 1.3"));
    c.Info(QStringLiteral("client_list_ms"), load * 1000, QStringLiteral("ms"));
    c.Info(QStringLiteral("client_list_clients"), arClientSummaries.size(), QStringLiteral("clients"));
    c.Info(QStringLiteral("client_list_names"), stored.size(), QStringLiteral("names"));
    DestroyApplicationForms();
    // Once the forms are destroyed, dmAPI points back at the session's own server client, so later
    // figures use a live one.
    dmAPI = s.api.get();
    SetAppUi(nullptr);
});

TBenchRegistrar standinSuscon("standin_suscon", 50, [](TBenchContext &c) {
    TSilentUi quiet;
    TCoreSession s;
    SetAppUi(&quiet);
    if (!s.Start() || !s.LogIn() || !LoadClientList()) {
        SetAppUi(nullptr);
        return;
    }
    // A couple: the heavier of the demo's requests.
    int couple = 0;
    // Keeps the last couple in the list; when there is none, index 0 stays and the first client is
    // used.
    for (int i = 0; i < arClientSummaries.size(); ++i)
        if (arClientSummaries.at(i).bolCouple)
            couple = i;
    const QString id = arClientSummaries.at(couple).ID;
    if (!dmAPI->LoadClientInfo(id)) {
        SetAppUi(nullptr);
        return;
    }
    // Default simulation details and the client's saved info give the projection parameters;
    // running the calculator once prepares reqSusCons, which the timing then sends again.
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    TProjectionParams pp;
    dmAPI->UpdateTProjectionParams(id, dmAPI->SavedClientInfo, dmAPI->SimDetails, pp);
    TArray0To10OfTSusCons rows;
    dmAPI->RunSusConsCalculator(pp, IO().memSusCons, rows);
    const double t = BestSeconds(5, [] { dmAPI->reqSusCons.Execute(); });
    c.Report(QStringLiteral("standin_suscon"), t * 1000, QStringLiteral("ms"), QStringLiteral("< 300"));
    SetAppUi(nullptr);
});

} // namespace
