// The calculation requests of TdmAPI and the current client.
#include "CalcServer.h"

#include "Errors.h"
#include "NumberFormat.h"
#include "WindowHooks.h"
#include "ProtocolText.h"


namespace {

// Fixed-point texts with 0 or 2 decimals, used for the request fields below.
QString f0(float v) { return FloatToFixed(v, 0); }
QString f2(float v) { return FloatToFixed(v, 2); }
QString num(int v) { return QString::number(v); }

// Throws ERangeError when the client is missing. The reference points into arClientSummaries, so
// it is only valid while that list is unchanged.
const TClientSummary &entryOf(const QString &clientID)
{
    const int k = FindClientIndex(clientID);
    if (k < 0)
        throw ERangeError(QStringLiteral("Range check error: the client is not in the client list."));
    return arClientSummaries.at(k);
}

} // namespace

// Changes the current client only when every read succeeds. These reads are the summary lookup,
// downloading the details when they are missing, and reading the saved parameters. On any failure,
// ClientID is set back to m_currentID, false is returned, and the previous client's state stays in
// place.
bool TdmAPI::LoadClientInfo(const QString &clientID)
{
    // m_currentID holds the client last switched to successfully, so restoring ClientID from it
    // undoes a ClientID the caller may have set beforehand.
    auto keepPrevious = [this] { ClientID = m_currentID; };
    const int k = FindClientIndexByID(clientID);
    if (k < 0) {
        AppUi().ShowMessage(QStringLiteral("Unable to load client details - please log in again and retry"));
        keepPrevious();
        return false;
    }
    // Details are fetched only once per summary; ReadClient returning a negative value counts as
    // failure.
    if (!arClientSummaries.at(k).bolDownloadedDetails) {
        const TClientSummary &e = arClientSummaries.at(k);
        if (ReadClient(clientID, e.AdviserID, e.AdviserToken) < 0) {
            keepPrevious();
            return false;
        }
    }
    // Read into a local copy, so a failing request leaves SavedSCUP and SCUP untouched.
    TSusConsClientUpdateParams saved;
    try {
        GetSusConParameters(clientID, saved);
    } catch (const std::exception &e) {
        // The error is shown here and false is returned, so exceptions from this request do not
        // propagate to the caller.
        AppUi().ShowMessage(QStringLiteral("Error processing request ") + ErrorText(e));
        keepPrevious();
        return false;
    }

    // Everything read: the switch happens in one piece.
    const TClientSummary &e = arClientSummaries.at(k);
    TClientInfo info;
    // Built before any member changes, so the assignments below all come from one successful read.
    BuildClientInfo(k, info);
    m_currentID = clientID;
    ClientID = clientID;
    ClientIndx = k;
    // The working copies SCUP and ClientInfo start equal to the saved copies; later edits go to
    // the working ones.
    SavedSCUP = saved;
    SCUP = SavedSCUP;
    bolCouple = e.bolCouple;
    ClientName = e.DisplayedName;
    SavedClientInfo = info;
    ClientInfo = SavedClientInfo;
    // x and y are the ages in whole years of the client and the partner, taken from the summary's
    // birth dates.
    x = AgeInYears(e.Details.DOB);
    y = AgeInYears(e.Details.PartnerDOB);
    // The status panel and the change notice come after every field is set, so listeners see the
    // new client complete.
    AppUi().SetStatusPanel(7, ClientName);
    AppUi().CurrentClientChanged();
    return true;
}

// Re-finds the current client's index by ID after the summary list may have been reordered. A
// client that has vanished is cleared rather than left at a stale index.
void TdmAPI::RefindCurrentClient()
{
    if (m_currentID.isEmpty())
        return;
    const int k = FindClientIndexByID(m_currentID);
    if (k >= 0)
        ClientIndx = k;
    else
        ClearCurrentClient();
}

// Resets every member set by LoadClientInfo, empties status panel 7, and sends the same change
// notice.
void TdmAPI::ClearCurrentClient()
{
    m_currentID.clear();
    ClientID.clear();
    ClientName.clear();
    ClientIndx = -1;
    bolCouple = false;
    x = 0;
    y = 0;
    ClientInfo = TClientInfo();
    SavedClientInfo = TClientInfo();
    SCUP = TSusConsClientUpdateParams();
    SavedSCUP = TSusConsClientUpdateParams();
    AppUi().SetStatusPanel(7, QString());
    AppUi().CurrentClientChanged();
}

// Fills a fresh record and assigns it at the end, so a PP field not listed here gets
// TProjectionParams' default rather than keeping its old value. If the client is missing, entryOf
// throws before PP is touched. Audit is always "F".
void TdmAPI::UpdateTProjectionParams(const QString &ClientID, const TClientInfo &C, const TSimulation &S,
                                     TProjectionParams &PP)
{
    const TClientSummary &e = entryOf(ClientID);
    TProjectionParams p;
    p.ClientID = ClientID;
    p.AdviserID = e.AdviserID;
    p.AdviserToken = e.AdviserToken;
    p.NRA1 = C.NRA1;
    p.NRA2 = C.NRA2;
    p.SuperGrowthNow = float(C.gNow);
    p.SuperGrowthNRA = float(C.gNRA);
    p.SuperGrowth85 = float(C.g85);
    p.ClientSuperFund = C.sSuper1;
    p.PartnerSuperFund = C.sSuper2;
    p.TimeWorked1 = C.sTimeWorked1;
    p.TimeWorked2 = C.sTimeWorked2;
    p.SavingsPerc1 = C.sSavings1;
    p.SavingsPerc2 = C.sSavings2;
    p.PostRxWork1 = C.PostRxWork1;
    p.PostRxWork2 = C.PostRxWork2;
    p.PostRxWorkYrs1 = C.PostRxWorkYrs1;
    p.PostRxWorkYrs2 = C.PostRxWorkYrs2;
    p.InvSimType = S.InvSimType;
    p.DemSimType = S.DemSimType;
    p.InvSimGranularity = S.InvSimGranPerc;
    p.DemSimGranularity = S.DemSimGranPerc;
    p.InvSim = S.InvSim;
    p.DemSim = S.DemSim;
    p.AddLifeExpYrs = S.AddLifeExpYrs;
    p.Audit = QStringLiteral("F");
    p.HomeEqReleasePerc = S.HomeEqReleasePerc;
    p.PropnOfDiscSpendingConsumed = S.PropnOfDiscSpendingConsumed;
    p.PropnOfDeathBenConsumed = S.PropnOfDeathBenConsumed;
    p.AnnualConsumption = S.AnnualConsumption;
    p.AgePensionEscRate = S.AgePensionEscRate;
    PP = p;
}

// Fields 1 to 14 of the three projection requests.
void TdmAPI::AddProjectionHead(TRESTRequest &req, const TProjectionParams &PP)
{
    // The request objects are members reused between calls, so their old parameters must be
    // cleared first.
    req.ClearParams();
    // The hash is computed from the adviser ID, client ID and adviser token of the request record.
    req.AddParameter(QStringLiteral("hash"), RequestHash::Client(PP.AdviserID, PP.ClientID, PP.AdviserToken));
    req.AddParameter(QStringLiteral("AdviserID"), PP.AdviserID);
    req.AddParameter(QStringLiteral("ClientID"), PP.ClientID);
    req.AddParameter(QStringLiteral("NRA"), num(PP.NRA1));
    req.AddParameter(QStringLiteral("PartnerNRA"), num(PP.NRA2));
    req.AddParameter(QStringLiteral("SuperGrowthNow"), f2(PP.SuperGrowthNow));
    req.AddParameter(QStringLiteral("SuperGrowthNRA"), f2(PP.SuperGrowthNRA));
    req.AddParameter(QStringLiteral("SuperGrowth85"), f2(PP.SuperGrowth85));
    req.AddParameter(QStringLiteral("ClientSuperFund"), PP.ClientSuperFund);
    req.AddParameter(QStringLiteral("PartnerSuperFund"), PP.PartnerSuperFund);
    req.AddParameter(QStringLiteral("TimeWorked1"), PP.TimeWorked1);
    req.AddParameter(QStringLiteral("TimeWorked2"), PP.TimeWorked2);
    req.AddParameter(QStringLiteral("SavingsPerc1"), PP.SavingsPerc1);
    req.AddParameter(QStringLiteral("SavingsPerc2"), PP.SavingsPerc2);
    req.Method = TRESTRequestMethod::rmPOST;
}

namespace {

// Post-retirement earnings go in whole dollars, and years as integers.
void addPostRxWork(TRESTRequest &req, const TProjectionParams &PP)
{
    req.AddParameter(QStringLiteral("PostRxWork1"), f0(PP.PostRxWork1));
    req.AddParameter(QStringLiteral("PostRxWork2"), f0(PP.PostRxWork2));
    req.AddParameter(QStringLiteral("PostRxWorkYrs1"), num(PP.PostRxWorkYrs1));
    req.AddParameter(QStringLiteral("PostRxWorkYrs2"), num(PP.PostRxWorkYrs2));
}

// The granularity names, and the simulation numbers in the fields ending in GranPerc.
void addGranularity(TRESTRequest &req, const TProjectionParams &PP)
{
    // The fields named GranPerc carry the simulation numbers InvSim and DemSim, not a percentage.
    req.AddParameter(QStringLiteral("InvSimGranularity"), PP.InvSimGranularity);
    req.AddParameter(QStringLiteral("InvSimGranPerc"), num(PP.InvSim));
    req.AddParameter(QStringLiteral("DemSimGranularity"), PP.DemSimGranularity);
    req.AddParameter(QStringLiteral("DemSimGranPerc"), num(PP.DemSim));
}

// withConsumption is false only for the sustainable-consumption request, which sends no
// AnnualConsumption.
void addSpending(TRESTRequest &req, const TProjectionParams &PP, bool withConsumption)
{
    if (withConsumption)
        req.AddParameter(QStringLiteral("AnnualConsumption"), f0(PP.AnnualConsumption));
    req.AddParameter(QStringLiteral("HomeEqReleasePerc"), f0(PP.HomeEqReleasePerc));
    req.AddParameter(QStringLiteral("AgePensionEscRate"), PP.AgePensionEscRate);
    req.AddParameter(QStringLiteral("PropnOfDiscSpendingConsumed"), f0(PP.PropnOfDiscSpendingConsumed));
    req.AddParameter(QStringLiteral("PropnOfDeathBenConsumed"), f0(PP.PropnOfDeathBenConsumed));
}

} // namespace

// For the current client, the stored partner age, couple flag, client info and simulation details
// are used. For any other client, the age and couple flag are derived from its summary, and
// ClientInfo and SimDetails stay default. The result is built in r and moved into run only at the
// end, so a throw leaves run unchanged.
void TdmAPI::RunSingleForecast(const TProjectionParams &PP, TSingleForecastRun &run)
{
    TSingleForecastRun r;
    r.Params = PP;
    r.Entry = entryOf(PP.ClientID);
    const bool current = !m_currentID.isEmpty() && PP.ClientID == m_currentID;
    r.y = current ? y : AgeInYears(r.Entry.Details.PartnerDOB);
    r.bolCouple = current ? bolCouple : r.Entry.bolCouple;
    if (current) {
        r.ClientInfo = ClientInfo;
        r.SimDetails = SimDetails;
    }

    TRESTRequest &req = reqSingleForecast;
    AddProjectionHead(req, PP);
    addPostRxWork(req, PP);
    req.AddParameter(QStringLiteral("InvSimType"), PP.InvSimType);
    req.AddParameter(QStringLiteral("InvSimNo"), num(PP.InvSim));
    req.AddParameter(QStringLiteral("DemSimType"), PP.DemSimType);
    req.AddParameter(QStringLiteral("DemSimNo"), num(PP.DemSim));
    req.AddParameter(QStringLiteral("AddLifeExpYrs"), num(PP.AddLifeExpYrs));
    req.AddParameter(QStringLiteral("Audit"), PP.Audit);
    addSpending(req, PP, true);
    // The raw reply is copied and shown in the memo before the refusal check, so a refused reply
    // can still be inspected.
    ExecuteWithNotice(req);
    r.Reply = req.Response.Content;
    IO().memSingleForecast.Clear();
    IO().memSingleForecast.SetText(r.Reply);
    RaiseOnRefusal(req.Response);
    // Fills the run's figures from the reply and splits off the audit text and client-details text
    // shown in the two memos below.
    TReplyLog::ParseSingleForecastText(r.Reply, r, r.Audit, r.ClientDetails);
    IO().memSingleAudit.SetText(r.Audit);
    IO().memAuditClientDetails.SetText(r.ClientDetails);
    run = std::move(r);
}

// Sends the run to whichever of the two targets is set; when neither is set, the result is
// dropped.
void TdmAPI::RunSingleForecast(const TProjectionParams &PP)
{
    TSingleForecastRun run;
    RunSingleForecast(PP, run);
    // The balance-sheet view sizes and fills the net wealth itself.
    if (TSingleForecastData *d = IO().SingleForecastTarget) {
        TSingleForecastData data = run;
        // Each target keeps its own arNetWealth, since the balance-sheet view sizes and fills it;
        // only the other fields are replaced.
        data.arNetWealth = std::move(d->arNetWealth);
        *d = std::move(data);
    }
    // Handled after the first target's copy is taken, so moving run here does not affect it.
    if (TSingleForecastRun *view = IO().SingleForecastRunTarget) {
        run.arNetWealth = std::move(view->arNetWealth);
        *view = std::move(run);
    }
}

// The parsed data is discarded when no efficacy target is set.
void TdmAPI::RunEfficacy(const TProjectionParams &PP)
{
    TEfficacyData e;
    RunEfficacy(PP, e);
    if (TEfficacyData *target = IO().EfficacyTarget)
        *target = std::move(e);
}

// Sends the consumption with the spending fields, unlike the sustainable-consumption request.
// RunClientID and RunNRA record which client and retirement age the figures belong to, because the
// parsed reply is not tied to either.
void TdmAPI::RunEfficacy(const TProjectionParams &PP, TEfficacyData &into)
{
    TRESTRequest &req = reqEfficacy;
    AddProjectionHead(req, PP);
    addSpending(req, PP, true);
    addGranularity(req, PP);
    req.AddParameter(QStringLiteral("Audit"), PP.Audit);
    ExecuteWithNotice(req);
    IO().memEfficacy.Clear();
    IO().memEfficacy.SetText(req.Response.Content);
    RaiseOnRefusal(req.Response);
    TEfficacyData e = TReplyLog::ParseEfficacyText(req.Response.Content);
    e.RunClientID = PP.ClientID;
    e.RunNRA = PP.NRA1;
    into = std::move(e);
}

// mem is the caller's memo, one per what-if step. The return value is the parse result, and ar
// receives the eleven tested levels.
bool TdmAPI::RunSusConsCalculator(const TProjectionParams &PP, TReplyMemo &mem, TArray0To10OfTSusCons &ar)
{
    // No "AnnualConsumption": the server tests eleven levels itself.
    TRESTRequest &req = reqSusCons;
    AddProjectionHead(req, PP);
    addPostRxWork(req, PP);
    addGranularity(req, PP);
    req.AddParameter(QStringLiteral("Audit"), PP.Audit);
    addSpending(req, PP, false);
    ExecuteWithNotice(req);
    mem.Clear();
    mem.SetText(req.Response.Content);
    RaiseOnRefusal(req.Response);
    return IO().ParseSusCons(mem, ar);
}

// Sends only the hash, adviser and client IDs. SCUP is filled by the parse of the memo text, and
// that parse also gives the return value.
bool TdmAPI::GetSusConParameters(const QString &ClientID, TSusConsClientUpdateParams &SCUP)
{
    const TClientSummary &e = entryOf(ClientID);
    TRESTRequest &req = reqGetSusConsParams;
    req.ClearParams();
    req.AddParameter(QStringLiteral("hash"), RequestHash::Client(e.AdviserID, ClientID, e.AdviserToken));
    req.AddParameter(QStringLiteral("AdviserID"), e.AdviserID);
    req.AddParameter(QStringLiteral("ClientID"), ClientID);
    req.Method = TRESTRequestMethod::rmPOST;
    ExecuteWithNotice(req);
    IO().memSusConsParams.Clear();
    IO().memSusConsParams.SetText(req.Response.Content);
    RaiseOnRefusal(req.Response);
    return IO().ParseSusConsParameters(SCUP);
}

void TdmAPI::AddSusConsParam(const QString &name, const QString &value) { reqSusConsParams.AddParameter(name, value); }

// Each saved value is already text and is sent as is; only DesiredConsumption is formatted, in
// whole dollars. A refusal is returned in the reply's first member instead of being raised, so the
// caller decides what to show.
TSaveReply TdmAPI::SaveSusConParameters(const QString &ClientID, const TSusConsClientUpdateParams &SCUP)
{
    const TClientSummary &e = entryOf(ClientID);
    reqSusConsParams.ClearParams();
    AddSusConsParam(QStringLiteral("hash"), RequestHash::Client(e.AdviserID, ClientID, e.AdviserToken));
    AddSusConsParam(QStringLiteral("AdviserID"), e.AdviserID);
    AddSusConsParam(QStringLiteral("ClientID"), ClientID);
    AddSusConsParam(QStringLiteral("sNRA1"), SCUP.sNRA1);
    AddSusConsParam(QStringLiteral("sNRA2"), SCUP.sNRA2);
    AddSusConsParam(QStringLiteral("sAgePension"), SCUP.sAgePension);
    AddSusConsParam(QStringLiteral("sSavings1"), SCUP.sSavings1);
    AddSusConsParam(QStringLiteral("sSavings2"), SCUP.sSavings2);
    AddSusConsParam(QStringLiteral("sPostRxWork1"), SCUP.sPostRxWork1);
    AddSusConsParam(QStringLiteral("sPostRxWork2"), SCUP.sPostRxWork2);
    AddSusConsParam(QStringLiteral("sPostRxWorkYrs1"), SCUP.sPostRxWorkYrs1);
    AddSusConsParam(QStringLiteral("sPostRxWorkYrs2"), SCUP.sPostRxWorkYrs2);
    AddSusConsParam(QStringLiteral("sHomeEqRelease"), SCUP.sHomeEqRelease);
    AddSusConsParam(QStringLiteral("sGrowthNow"), SCUP.sGrowthNow);
    AddSusConsParam(QStringLiteral("sGrowthNRA"), SCUP.sGrowthNRA);
    AddSusConsParam(QStringLiteral("sGrowth85"), SCUP.sGrowth85);
    AddSusConsParam(QStringLiteral("sDiscSpendPerc"), SCUP.sDiscSpendPerc);
    AddSusConsParam(QStringLiteral("sBequestPerc"), SCUP.sBequestPerc);
    AddSusConsParam(QStringLiteral("sSuper1"), SCUP.sSuper1);
    AddSusConsParam(QStringLiteral("sSuper2"), SCUP.sSuper2);
    AddSusConsParam(QStringLiteral("DesiredConsumption"), f0(SCUP.DesiredConsumption));
    reqSusConsParams.Method = TRESTRequestMethod::rmPOST;
    ExecuteWithNotice(reqSusConsParams);
    return {!respSusConsParams.Refused(), respSusConsParams.Content};
}

// Every failure path clears the results target, shows the message and returns false. The checks
// run before anything is sent.
bool TdmAPI::CalcLifeExpectancy(const TLifeExpectancyRecord &LER)
{
    // Figures of an earlier calculation must not pass for this client's.
    auto fail = [](const QString &message) {
        if (IO().CalcLifeExpTarget)
            *IO().CalcLifeExpTarget = TLifeExpResults();
        AppUi().ShowMessage(message);
        return false;
    };
    // An unset date would go out as no date at all: nothing is sent without it.
    QString missing;
    // The partner's birth date is required only for a couple.
    if (!LER.cDOB.isValid())
        missing = QStringLiteral("the client's date of birth");
    else if (LER.bolCouple && !LER.pDOB.isValid())
        missing = QStringLiteral("the partner's date of birth");
    if (!missing.isEmpty())
        return fail(QStringLiteral("The life expectancy cannot be calculated: %1 is missing.").arg(missing));
    try {
        const QString cDob = DateToISOText(LER.cDOB);
        // The partner's date is converted and sent even for a single client.
        const QString pDob = DateToISOText(LER.pDOB);
        TRESTRequest &req = reqCalcLifeExp;
        req.Resource = QStringLiteral("demography/lifeexpectancy");
        req.ClearParams();
        req.AddParameter(QStringLiteral("c_dob"), cDob);
        req.AddParameter(QStringLiteral("c_gender"), LER.c_gender);
        req.AddParameter(QStringLiteral("c_health"), LER.c_health);
        // Total wealth is always sent as "0" for this calculation.
        req.AddParameter(QStringLiteral("c_tot_wealth"), QStringLiteral("0"));
        req.AddParameter(QStringLiteral("c_couple"), LER.bolCouple ? QStringLiteral("1") : QStringLiteral("0"));
        req.AddParameter(QStringLiteral("p_dob"), pDob);
        req.AddParameter(QStringLiteral("p_gender"), LER.p_gender);
        req.AddParameter(QStringLiteral("p_health"), LER.p_health);
        req.AddParameter(QStringLiteral("s_calctype"), QStringLiteral("LifeExpectancy"));
        req.AddParameter(QStringLiteral("s_output"), QStringLiteral("C"));
        req.AddParameter(QStringLiteral("s_username"), UserProfile.email);
        // The token is computed from the user's email, the client's birth date, gender and health,
        // and the user's secret.
        req.AddParameter(QStringLiteral("s_enc_token"), RequestHash::Demography(UserProfile.email, cDob, LER.c_gender,
                                                                                 LER.c_health, UserProfile.secret));
        req.Method = TRESTRequestMethod::rmPOST;
        ExecuteWithNotice(req);
        IO().memCalcLifeExp.Clear();
        IO().memCalcLifeExp.SetText(req.Response.Content);
        RaiseOnRefusal(req.Response);
        // Returns true once parsing returns; any std::exception raised from conversion through
        // parsing is reported by the handler below.
        IO().ParseCalcLifeExpResponse();
        return true;
    } catch (const std::exception &e) {
        return fail(QStringLiteral("Error processing request: ") + ErrorText(e));
    }
}
