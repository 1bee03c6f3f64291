#pragma once
// A session of the core library against the stand-in, without windows: the
// server client, the reply log and a logged-in adviser.
#include "CalcServer.h"
#include "RecordingUi.h"
#include "StandinProcess.h"

#include <memory>

// Logs in through admin/login with `api` and commits the profile; false when refused.
bool SignInThroughApi(TdmAPI &api, TReplyLog &log, const QString &email, const QString &password);

class TCoreSession {
public:
    explicit TCoreSession(const TStandinProcess::Options &options = TStandinProcess::Options());
    ~TCoreSession();
    bool Start();
    // Logs in through admin/login and commits the profile; false when refused.
    bool LogIn(const QString &email = QString(), const QString &password = QString());

    TStandinProcess standin;
    TRecordingUi ui;
    TReplyLog log;
    std::unique_ptr<TdmAPI> api;
};
