#pragma once
// The reply log: the text of the last server reply of each kind, and the
// routines that read values back out of it. The developer-tools window
// (TfrmIO) shows these memos and carries these routines under their names.
#include "CalcRecords.h"
#include "ReplyMemo.h"
#include "ResultRecords.h"
#include "UserProfile.h"
#include "DemographyResults.h"
#include "ForecastRun.h"

#include <QList>
#include <QPair>

class TReplyLog {
public:
    TReplyLog();
    virtual ~TReplyLog() = default;

    TReplyMemo memLogIn;
    TReplyMemo memCalcLifeExp;
    TReplyMemo memDemogSims;
    TReplyMemo memClientList;
    TReplyMemo memClient;
    TReplyMemo memSingleForecast;
    TReplyMemo memSingleAudit;
    TReplyMemo memAuditClientDetails;
    TReplyMemo memEfficacy;
    TReplyMemo memSusCons;
    TReplyMemo memSusCons_NRA;
    TReplyMemo memSusConsSavings;
    TReplyMemo memSusConsAP;
    TReplyMemo memSusConsWorkAfter;
    TReplyMemo memSusConsInvStrat;
    TReplyMemo memSusConsSuper;
    TReplyMemo memSusConsHome;
    TReplyMemo memSusConsDisc;
    TReplyMemo memSusConsBequest;
    TReplyMemo memSusConsParams;

    struct TMemoEntry {
        QString group;   // "" for top-level pages
        QString caption; // page caption
        QString name;    // object name
        TReplyMemo *memo;
    };
    // Every memo with its page caption, in the order the developer view shows them.
    const QList<TMemoEntry> &Memos() const { return m_memos; }
    // Clears every memo but the log-in lines: what a session left for the next
    // (the result windows clear their own results).
    void ForgetReplies();

    // Where the parsers put their results: the windows that own them (or a test's records).
    TSingleForecastData *SingleForecastTarget = nullptr;
    // Where TdmAPI::RunSingleForecast(PP) puts the whole run (the single-forecast view).
    TSingleForecastRun *SingleForecastRunTarget = nullptr;
    TEfficacyData *EfficacyTarget = nullptr;
    TLifeExpResults *CalcLifeExpTarget = nullptr;
    TAuditData *AuditTarget = nullptr;

    // Line routines. A key is the first field of a line and matches that field
    // as a whole (a trailing comma in the key stands for the field's end), so
    // "Percentile_7" is never found on the line of "Percentile_70".
    static int FindLineNumber(const TReplyMemo &mem, const QString &sData);
    static int FindLineNumber(const TReplyMemo &mem, const QString &sData, int startFrom);
    static int CountLines(int minLength, const TReplyMemo &mem);
    static TArrayOfString StringOfCommaSepValsToArray(const QString &str);
    static QString GetStrValue(const TReplyMemo &mem, const QString &sKey);

    // The profile that memLogIn holds, without touching UserProfile.
    TProfile ReadProfile() const;
    // memLogIn -> UserProfile and status-bar panels 1, 3 and 5.
    void ParseProfile();
    // `profile` -> UserProfile and the three panels.
    static void CommitProfile(const TProfile &profile);

    // Each parser fills a temporary and commits it only when the whole reply
    // was read; otherwise the previous results stay whole.
    // memSingleForecast -> SingleForecastTarget, memSingleAudit, memAuditClientDetails.
    // Raises EParseError (nothing changed) on a reply it cannot read.
    void ParseSingleForecast();
    // `text` -> `d`, the audit table and the client details, touching nothing
    // else; raises EParseError on a reply it cannot read (`d` may then be partly filled).
    static void ParseSingleForecastText(const QString &text, TSingleForecastData &d, QString &audit,
                                        QString &clientDetails);
    // memEfficacy -> EfficacyTarget; raises EParseError as above.
    void ParseEfficacy();
    // An efficacy reply as a record, touching nothing; raises EParseError on a reply it cannot read.
    static TEfficacyData ParseEfficacyText(const QString &text);

    // A line reply is read only when it is whole: every line its kind has
    // ("EOX", "Percentiles", "Yr1" .. "Yr100", then the 100 percentile or
    // histogram lines or the 2000 simulation lines), each with all its fields.
    // The life-expectancy lines of `mem`. `ok` is false (and the message shown)
    // when one is missing or short; the values read until then are returned.
    TLifeExpResults ParseLifeExpResults(const TReplyMemo &mem, bool *ok = nullptr);
    // memCalcLifeExp -> CalcLifeExpTarget. Raises EParseError (nothing changed)
    // on a reply that is not whole.
    void ParseCalcLifeExpResponse();
    // memDemogSims -> AuditTarget. Raises EParseError (nothing changed) on a
    // reply that is not whole.
    void ParseDemographicSims(const QString &sCalcType);

    // `mem` -> `ar` as a whole; false (message shown once, `ar` unchanged) on a short row or list.
    // Raises EParseError (nothing changed) when the text is not a JSON object.
    bool ParseSusCons(const TReplyMemo &mem, TArray0To10OfTSusCons &ar);
    // memSusConsParams -> SCUP; false when the server's "err" was shown (texts empty).
    // Raises EParseError (SCUP unchanged) when the text is not a JSON object.
    bool ParseSusConsParameters(TSusConsClientUpdateParams &SCUP);
    static void InitialiseSusConsParamRecord(TSusConsClientUpdateParams &SCUP);

    static float strCurrencyToFloat(const QString &str);
    static QString strCurrencyToDBstring(const QString &str);

private:
    QList<TMemoEntry> m_memos;
};

// The program's reply log (the developer-tools window, or a test's own).
TReplyLog &IO();
void SetIO(TReplyLog *log);
