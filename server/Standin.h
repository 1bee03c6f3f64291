#pragma once
// The stand-in calculation server: it answers every resource of the protocol
// with the fields, hashes and replies the program binds, checks the Basic pair,
// the request hashes and client ownership, and logs every request.
#include "RequestFields.h"
#include "RequestLog.h"
#include "Store.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>

class TGuardedServer;

struct TStandinConfig {
    std::string basicUser;
    std::string basicPassword;
    std::string productSuffix = "TLY04";
    std::string demoEmail = "demo@tallyra.example";
    std::string demoPassword;
    std::string mailbox; // file that stands in for e-mail (new passwords); empty: none
    static TStandinConfig Read(const std::string &iniPath);
};

struct TReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    static TReply Text(const std::string &body, int status = 200);
    static TReply Json(const std::string &body);
};

class TStandin {
public:
    TStandin(TStandinConfig config, TStore &store);

    bool OpenLog(const std::string &path, std::string *error);
    void Install(TGuardedServer &server);

    // One request, as the HTTP layer hands it over (Basic pair already checked).
    TReply Handle(const std::string &method, const std::string &resource, const TFormFields &fields);

    // Seeds the demo adviser and clients (once per database).
    void SeedDemo();

    // Lets tests make resources fail through "standin/fail"; off unless asked for.
    void EnableTestHooks(bool on) { m_testHooks = on; }

    const TStandinConfig &Config() const { return m_config; }
    TStore &Store() { return m_store; }

    // MD5Hex of the ANSI bytes of the text, as the program computes request hashes.
    static std::string Hash(const std::string &utf8Text);
    // The per-client token of an adviser: part of every request hash about that client.
    static std::string ClientToken(const TUser &owner, const std::string &clientId);

    // Checks AdviserID, ClientID and hash of a request about an existing client.
    // Fills `row` and `owner`; otherwise fills `refusal`.
    bool CheckClientRequest(const TFormFields &f, TClientRow &row, TUser &owner, TReply &refusal);
    // Checks the demography token (s_username, c_dob, c_gender, c_health, s_enc_token).
    bool CheckDemographyRequest(const TFormFields &f, TReply &refusal);

private:
    TReply Handshake(const TFormFields &f);
    TReply Login(const TFormFields &f);
    TReply PasswordReset(const TFormFields &f);
    TReply PasswordChange(const TFormFields &f);
    TReply EmailExists(const std::string &address);
    TReply AddUser(const TFormFields &f);

    // clients/* (StandinClients.cpp)
    TReply ClientList(const TFormFields &f);
    TReply ReadClient(const TFormFields &f);
    TReply WriteClient(const TFormFields &f, bool create);
    TReply DeleteClient(const TFormFields &f);

    // projection/* and demography/* (StandinProjection.cpp)
    TReply SingleForecast(const TFormFields &f);
    TReply Efficacy(const TFormFields &f);
    TReply SusCon(const TFormFields &f);
    TReply GetSusConsParams(const TFormFields &f);
    TReply UpdateSusConsParams(const TFormFields &f);
    TReply LifeExpectancy(const TFormFields &f);
    TReply DemographicSims(const TFormFields &f);

    void SeedDemoClients(const TUser &adviser);
    void Mail(const std::string &to, const std::string &text);
    void Log(const std::string &method, const std::string &resource, int status, const TFormFields &f);
    bool BasicOk(const std::string &authorization) const;
    TReply SetFailure(const TFormFields &f);

    TStandinConfig m_config;
    TStore &m_store;
    std::mutex m_mailMutex;
    TRequestLog m_log;
    bool m_testHooks = false;
    std::mutex m_failMutex;
    std::map<std::string, std::string> m_failures; // resource -> mode
};
