// The sustainable-consumption and saved-parameters replies, and money typed as text.
#include "ReplyLog.h"

#include "NumberFormat.h"
#include "ReplyRead.h"
#include "WindowHooks.h"

#include <algorithm>

namespace {

constexpr int kResultValues = 10;
constexpr int kPaths = 5;

// Fills row r from "SC_Results_r" and the total and super wealth lists of its five paths; it
// returns false at the first short list instead of throwing, leaving the row partly filled.
bool readRow(const TJsonReply &reply, int r, int H, TSusConsResults &row)
{
    QString scratch;
    const TCommaFields v(reply.TextView(TName("SC_Results_") << r, scratch));
    // A row needs ten values, 0 to 9; fewer returns false before anything is written.
    if (v.size() < kResultValues)
        return false;
    const auto value = [&v](int i) { return ToSingle(v.Float(i)); };
    row.ConsAmt = value(0);
    row.ProbRuin = value(1);
    row.AvgYrsInRuin = value(2);
    row.AvgPropnRxInRuin = value(3);
    row.IntensityRuin = value(4);
    row.AvgBequestPerc = value(5);
    row.AvgBequestSuperPerc = value(6);
    row.AvgBequestHomePerc = value(7);
    row.AvgBequestVal = value(8);
    // The row's tenth value is the home bequest; the reply carries no super bequest
    // value, so AvgBequestSuperVal keeps what the row held before.
    row.AvgBequestHomeVal = value(9);

    for (int k = 0; k < kPaths; ++k) {
        QString totalScratch, superScratch;
        // For r = 2 and k = 0 the names are "TotalWx_Run_2_P_0" and "SuperWx_Run_2_P_0"; both
        // lists need at least H values.
        const TCommaFields total(reply.TextView(TName("TotalWx_Run_") << r << "_P_" << k, totalScratch));
        const TCommaFields super(reply.TextView(TName("SuperWx_Run_") << r << "_P_" << k, superScratch));
        if (total.size() < H || super.size() < H)
            return false;
        if (k == 0) { // sized once the first lists show the years are there
            // Each of the H years holds one value per path, indexed [year][path]; sizing only at k
            // = 0 keeps the values that earlier paths wrote.
            row.arWxTotal.fill(TSingleArray(kPaths), H);
            row.arWxSuper.fill(TSingleArray(kPaths), H);
        }
        for (int y = 0; y < H; ++y) {
            row.arWxTotal[y][k] = ToSingle(total.Float(y));
            row.arWxSuper[y][k] = ToSingle(super.Float(y));
        }
    }
    return true;
}

struct TParamMember {
    const char *name;
    QString TSusConsClientUpdateParams::*field;
};
constexpr TParamMember kParamMembers[] = {
    {"nNRA1", &TSusConsClientUpdateParams::sNRA1},
    {"nNRA2", &TSusConsClientUpdateParams::sNRA2},
    {"nAgePension", &TSusConsClientUpdateParams::sAgePension},
    {"nSavings1", &TSusConsClientUpdateParams::sSavings1},
    {"nSavings2", &TSusConsClientUpdateParams::sSavings2},
    {"nPostRxWork1", &TSusConsClientUpdateParams::sPostRxWork1},
    {"nPostRxWork2", &TSusConsClientUpdateParams::sPostRxWork2},
    {"nPostRxWorkYrs1", &TSusConsClientUpdateParams::sPostRxWorkYrs1},
    {"nPostRxWorkYrs2", &TSusConsClientUpdateParams::sPostRxWorkYrs2},
    {"nHomeEqRelease", &TSusConsClientUpdateParams::sHomeEqRelease},
    {"nGrowthNow", &TSusConsClientUpdateParams::sGrowthNow},
    {"nGrowthNRA", &TSusConsClientUpdateParams::sGrowthNRA},
    {"nGrowth85", &TSusConsClientUpdateParams::sGrowth85},
    {"nDiscSpendPerc", &TSusConsClientUpdateParams::sDiscSpendPerc},
    {"nBequestPerc", &TSusConsClientUpdateParams::sBequestPerc},
    {"nSuper1", &TSusConsClientUpdateParams::sSuper1},
    {"nSuper2", &TSusConsClientUpdateParams::sSuper2},
};

} // namespace

// Works on a copy of ar, so a false return leaves ar unchanged; rows run from Low to High
// inclusive.
bool TReplyLog::ParseSusCons(const TReplyMemo &mem, TArray0To10OfTSusCons &ar)
{
    const TJsonReply reply(mem.Text(), QStringLiteral("sustainable consumption"));
    // A negative horizon reads as 0, so the path lists then need no values.
    const int H = std::max(0, reply.Int(QLatin1String("95PercHorizon")));
    // The copy also keeps fields the reply does not carry, such as AvgBequestSuperVal, at their
    // earlier values.
    TArray0To10OfTSusCons parsed = ar;
    for (int r = TArray0To10OfTSusCons::Low; r <= TArray0To10OfTSusCons::High; ++r) {
        if (!readRow(reply, r, H, parsed[r])) {
            // The first failing row shows the one message and ends the loop.
            AppUi().ShowMessage(QStringLiteral("error parsing response"));
            return false;
        }
    }
    ar = std::move(parsed);
    return true;
}

void TReplyLog::InitialiseSusConsParamRecord(TSusConsClientUpdateParams &SCUP)
{
    for (const TParamMember &m : kParamMembers)
        (SCUP.*m.field).clear();
}

// The reply is read before anything else, so an EParseError leaves SCUP untouched; the texts are
// cleared next, so an "err" reply returns false with them empty.
bool TReplyLog::ParseSusConsParameters(TSusConsClientUpdateParams &SCUP)
{
    const TJsonReply reply(memSusConsParams.Text(), QStringLiteral("saved parameters"));
    InitialiseSusConsParamRecord(SCUP);
    const QString err = reply.Text(QLatin1String("err"));
    if (!err.isEmpty()) {
        AppUi().ShowMessage(err);
        return false;
    }
    for (const TParamMember &m : kParamMembers)
        SCUP.*m.field = reply.Text(QLatin1String(m.name));
    // DesiredConsumption is the one member read as a number; the others stay text.
    SCUP.DesiredConsumption = ToSingle(reply.Number(QLatin1String("DesiredConsumption")));
    return true;
}

// Commas, spaces and dollar signs are removed and the rest trimmed before TextToFloat, so
// "$1,234.50" is read from "1234.50".
float TReplyLog::strCurrencyToFloat(const QString &str)
{
    QString t = str;
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' ')).remove(QLatin1Char('$'));
    return ToSingle(TextToFloat(t.trimmed()));
}

QString TReplyLog::strCurrencyToDBstring(const QString &str) { return FloatToFixed(strCurrencyToFloat(str), 3); }
