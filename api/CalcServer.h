#pragma once
// The calculation-server client: one HTTP client, one request and response per
// server resource, the log-in reply table, and the program's current client
// with the settings of the next calculation.
#include "CalcRecords.h"
#include "ReplyLog.h"
#include "ResultRecords.h"
#include "Transport.h"
#include "ClientRecords.h"

#include <QList>
#include <QStringList>

// The log-in reply as one row of text fields (a JSON object becomes one row).
class TLoginTable {
public:
    static const QStringList &FieldNames(); // firstname .. SALT
    // Fills the row from a reply text; raises EParseError when it holds no JSON object.
    void Fill(const QString &replyText);
    void Clear() { m_values.clear(); }
    QString Value(const QString &field) const;
    bool IsEmpty() const { return m_values.isEmpty(); }

private:
    QStringList m_values;
};

// The answer to a write: the server's reply text, and whether it was taken
// (false when the server refused it with a status of 400 or above).
struct TSaveReply {
    bool Saved = false;
    QString Text;
};

class TdmAPI {
public:
    TdmAPI(); // DataModuleCreate
    TdmAPI(const TdmAPI &) = delete;
    TdmAPI &operator=(const TdmAPI &) = delete;

    TRESTClient client1;

    TRESTResponse respHandshake, respLogin, respResetPass, respChangePass, respEmailExists, respAddUser,
        respGetClients, respReadClient, respUpdateClient, respCreateClient, respDeleteClient,
        respSingleForecast, respEfficacy, respSusCons, respSusConsParams, respGetSusConsParams,
        respCalcLifeExp, respDemographicSimulation;

    TRESTRequest reqHandshake, reqLogin, reqResetPass, reqChangePass, reqEmailExists, reqAddUser,
        reqGetClients, reqReadClient, reqUpdateClient, reqCreateClient, reqDeleteClient,
        reqSingleForecast, reqEfficacy, reqSusCons, reqSusConsParams, reqGetSusConsParams,
        reqCalcLifeExp, reqDemographicSimulation;

    TLoginTable tblLogin; // filled from every reply of respLogin (adapterLogin)

    // The current client.
    QString ClientID;
    QString ClientName;
    int ClientIndx = -1;
    bool bolCouple = false;
    float x = 0;
    float y = 0;
    TClientInfo ClientInfo;
    TClientInfo SavedClientInfo;
    TSusConsClientUpdateParams SCUP;
    TSusConsClientUpdateParams SavedSCUP;
    TSimulation SimDetails;

    // The Basic pair of auth1, from the deployment settings.
    void ApplyDeploymentSettings();

    // Executes `req` under the busy notice: shown and painted first, hidden after
    // the reply. When the request raises, the notice stays up and the error goes on.
    void ExecuteWithNotice(TRESTRequest &req);
    // Executes reqLogin and fills tblLogin from its reply.
    void ExecuteLogin();

    void SendLoginToMemo();

    // Another adviser has signed in: nothing of the previous session may reach
    // them. Every request's fields and reply but those of the handshake and the
    // log-in (this session's own), the reply log but its log-in lines, the
    // client list with its tokens, the current client and the settings of the
    // next calculation all go, before the new session's first request.
    void EndSession();

    // Calculation requests and current-client state.
    // Makes the client current; false (error shown) when its record or saved
    // parameters could not be read, and then the previous client stays current.
    // Makes `clientID` the current client: its record (read once) and saved
    // parameters, switched in one piece. On failure the previous client stays
    // current and false is returned; every caller checks it.
    bool LoadClientInfo(const QString &clientID);
    // After a reload of the client list: the current client's new index, or no
    // current client when it left the list.
    void RefindCurrentClient();
    void ClearCurrentClient();
    // The ID of the client that is current, "" for none (ClientID may hold a pick not yet loaded).
    const QString &CurrentClientID() const { return m_currentID; }
    static void SetDefaultSimDetails(TSimulation &S);
    void UpdateTProjectionParams(const QString &ClientID, const TClientInfo &C, const TSimulation &S,
                                 TProjectionParams &PP);
    static QString iGranularityToStr(int i);
    // Posts PP and puts the forecast, with what it was run with, into `run`
    // alone: no window is touched. `run` is replaced only when the whole reply
    // parsed; a failed call or reply raises and leaves it as it was.
    void RunSingleForecast(const TProjectionParams &PP, TSingleForecastRun &run);
    // The same, into the single-forecast view (IO().SingleForecastRunTarget).
    void RunSingleForecast(const TProjectionParams &PP);
    void RunEfficacy(const TProjectionParams &PP);
    // The same into `into` alone, no window touched; a failed call or reply raises and leaves it as it was.
    void RunEfficacy(const TProjectionParams &PP, TEfficacyData &into);
    bool RunSusConsCalculator(const TProjectionParams &PP, TReplyMemo &mem, TArray0To10OfTSusCons &ar);
    bool GetSusConParameters(const QString &ClientID, TSusConsClientUpdateParams &SCUP);
    TSaveReply SaveSusConParameters(const QString &ClientID, const TSusConsClientUpdateParams &SCUP);
    bool CalcLifeExpectancy(const TLifeExpectancyRecord &LER);

private:
    void AddSusConsParam(const QString &name, const QString &value);
    void AddProjectionHead(TRESTRequest &req, const TProjectionParams &PP);
    QString m_currentID; // the ID of the client that is current, "" for none
};

extern TdmAPI *dmAPI;
