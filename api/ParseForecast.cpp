// The single-forecast and efficacy replies (JSON objects).
#include "ReplyLog.h"
#include "NumberFormat.h"

#include "ReplyRead.h"

#include <algorithm>

namespace {

// A row needs at least this many fields, since readAuditRow reads indices up to 92; a shorter row
// fails before readAuditRow touches it.
constexpr int kAuditFields = 93;     // f0 .. f92
constexpr int kAuditLineLength = 25; // the table's rows are its lines at least this long
// Paths per kind: path p, from 0 to 4, is named with PercentileLabel(p).
constexpr int kPaths = 5;
// readSfr reads fields 0 to 9, so an SFR_ list needs at least ten values.
constexpr int kSfrValues = 10;

// Pairs a reply member name with an int field so one loop fills them all; the names differ from
// the fields, for example "Yr1Dies" fills Yr1Dead and "NoYrsInShortfall" fills NoYrsRuin.
struct TIntMember {
    const char *name;
    int TSingleForecastData::*field;
};
constexpr TIntMember kForecastInts[] = {
    {"Yr1Dies", &TSingleForecastData::Yr1Dead},
    {"Yr2Dies", &TSingleForecastData::Yr2Dead},
    {"YrRetired", &TSingleForecastData::YrRetired},
    {"YrShortfall", &TSingleForecastData::YrShortfall},
    {"YrHomeEqRelease", &TSingleForecastData::YrHomeEqRelease},
    {"YrSellHome", &TSingleForecastData::YrSellHome},
    {"YrSellInvProp", &TSingleForecastData::YrSellInvProp},
    {"YrSellSuper", &TSingleForecastData::YrSellSuper},
    {"YrSellNonSuper", &TSingleForecastData::YrSellNonSuper},
    {"NoYrsInShortfall", &TSingleForecastData::NoYrsRuin},
};

template <typename TRecord>
struct TNumberMember {
    const char *name;
    float TRecord::*field;
};
constexpr TNumberMember<TSingleForecastData> kForecastNumbers[] = {
    {"WealthAtNRA_House", &TSingleForecastData::WxNRA_House},
    {"WealthAtNRA_Shares", &TSingleForecastData::WxNRA_Shares},
    {"WealthAtNRA_Super", &TSingleForecastData::WxNRA_Super},
    {"WealthAtNRA_Cash", &TSingleForecastData::WxNRA_Cash},
    {"WealthAtNRA_InvProp", &TSingleForecastData::WxNRA_InvProp},
    {"WealthAtNRA_Other", &TSingleForecastData::WxNRA_Other},
    {"BequestValTot", &TSingleForecastData::Bequest_Total},
    {"BequestValSuper", &TSingleForecastData::Bequest_Super},
    {"BequestValHome", &TSingleForecastData::Bequest_Home},
    {"ProbCapitalLoss", &TSingleForecastData::ProbCapitalLoss},
    {"AvgSizeOfMarketLoss", &TSingleForecastData::AvgSizeOfMarketLoss},
    {"MarketVol", &TSingleForecastData::MarketVol},
};
constexpr TNumberMember<TEfficacyData> kEfficacyNumbers[] = {
    {"ProbRuin", &TEfficacyData::ProbRuin},
    {"AvgYrsInRuin", &TEfficacyData::AvgYrsInRuin},
    {"AvgPropnRxInRuin", &TEfficacyData::AvgPropnRxInRuin},
    {"AvgBequestPerc", &TEfficacyData::AvgBequestPerc},
    {"AvgBequestSuperPerc", &TEfficacyData::AvgBequestSuperPerc},
    {"AvgBequestHomePerc", &TEfficacyData::AvgBequestHomePerc},
    {"AvgBequestVal", &TEfficacyData::AvgBequestVal},
    {"AvgBequestSuperVal", &TEfficacyData::AvgBequestSuperVal},
    {"AvgBequestHomeVal", &TEfficacyData::AvgBequestHomeVal},
    {"ProbCapitalLoss", &TEfficacyData::ProbCapitalLoss},
    {"AvgSizeOfMarketLoss", &TEfficacyData::AvgSizeOfMarketLoss},
    {"MarketVol", &TEfficacyData::MarketVol},
};

struct TStatsMember {
    const char *name;
    TStats TEfficacyData::*field;
};
constexpr TStatsMember kEfficacyStats[] = {
    {"WealthAtNRA_Total", &TEfficacyData::WealthAtNRA_Total},
    {"WealthAtNRA_Super", &TEfficacyData::WealthAtNRA_Super},
    {"WealthAtNRA_Home", &TEfficacyData::WealthAtNRA_Home},
    {"WealthAtNRA_InvProp", &TEfficacyData::WealthAtNRA_InvProp},
    {"WealthAtNRA_Shares", &TEfficacyData::WealthAtNRA_Shares},
    {"WealthAtNRA_Cash", &TEfficacyData::WealthAtNRA_Cash},
};

// N comes from the array, so a new table entry needs no other change; each value is read as a
// double and narrowed to float by ToSingle.
template <typename TRecord, size_t N>
void readNumbers(const TJsonReply &reply, const TNumberMember<TRecord> (&members)[N], TRecord &out)
{
    for (const auto &m : members)
        out.*m.field = ToSingle(reply.Number(QLatin1String(m.name)));
}

// The server writes the line breaks of its text members as the four characters "/r/n".
QString withLineBreaks(QString text) { return text.replace(QLatin1String("/r/n"), QLatin1String("\r\n")); }

// Fills year i of every array from one audit row by fixed field index, several items being sums of
// fields; the arrays must already hold at least i + 1 entries.
void readAuditRow(const TCommaFields &f, int i, TSingleForecastData &d)
{
    // The server's own cumulative price index (f16), the one the workbook's Balance
    // Sheet divides by, so that both show the same real figures; compounded from
    // the year's inflation (f5) where the server gives none.
    const double index = f.Float(16);
    // The year's inflation as a growth factor: 0.03 in field 5 gives 1.03.
    const float inflation = ToSingle(1 + f.Float(5));
    // A positive index is taken as given; otherwise year 0 is its own factor and later years
    // compound, so factors 1.03 then 1.02 give 1.03 and 1.0506.
    d.arCPI_Indx[i] = index > 0 ? ToSingle(index) : i == 0 ? inflation : inflation * d.arCPI_Indx[i - 1];
    // Ages are truncated: 64.9 gives 64, and a non-finite or out-of-range value gives 0.
    d.arAge1[i] = TruncToInt(f.Float(1));
    d.arAge2[i] = TruncToInt(f.Float(2));
    d.arStatus1[i] = f.at(3).toString();
    d.arStatus2[i] = f.at(4).toString();
    // The balance sheet at the start of the year, as the workbook's Balance Sheet
    // shows it: year 1 is the household's balance sheet today.
    d.arHome[i] = ToSingle(f.Float(25));
    d.arMortgage[i] = ToSingle(f.Float(26));
    d.arInvProp[i] = ToSingle(f.Float(32));
    d.arInvPropDebt[i] = ToSingle(f.Float(33));
    d.arNonSuper[i] = ToSingle(f.Float(40));
    d.arMargin[i] = ToSingle(f.Float(41));
    d.arSuper1[i] = ToSingle(f.Float(67));
    d.arSuper2[i] = ToSingle(f.Float(74));
    d.arCash[i] = ToSingle(f.Float(48));
    d.arCC[i] = ToSingle(f.Float(49));
    d.arNonFin[i] = ToSingle(f.Float(55));
    d.arEmpInc[i] = ToSingle(f.Float(18) + f.Float(19));
    d.arAgePens[i] = ToSingle(f.Float(81));
    d.arInterest[i] = ToSingle(f.Float(50));
    d.arRent[i] = ToSingle(f.Float(37));
    d.arIntPaid[i] = ToSingle(f.Float(28) + f.Float(35) + f.Float(43) + f.Float(52));
    d.arTax[i] = ToSingle(f.Float(66));
    d.arSuperConts[i] = ToSingle(f.Float(68) + f.Float(75));
    // Fields 23 and 24 less the super contributions just stored, e.g. 5000 + 1000 - 4000 gives
    // 2000, so this line must stay after arSuperConts is set.
    d.arExtraSavings[i] = ToSingle(f.Float(23) + f.Float(24)) - d.arSuperConts[i];
    d.arMinNeeds[i] = ToSingle(f.Float(89));
    d.arDiscDesires[i] = ToSingle(f.Float(90));
    d.arConsAmt[i] = ToSingle(f.Float(91));
    d.arConsDesire[i] = ToSingle(f.Float(92));
    // The row carries no annuity income, so every year gets zero.
    d.arAnnuityIncome[i] = 0;
}

// The first H values of the text member `name` (a wealth path, year by year).
void readPath(const TJsonReply &reply, const QString &name, int H, TSingleArray &path)
{
    // TextView may return a view into scratch, so scratch must live as long as values.
    QString scratch;
    const TCommaFields values(reply.TextView(name, scratch));
    // Fail throws, so a short list never reaches the loop; a longer one is cut to its first H
    // values, e.g. 40 values with H = 30 keep 30.
    if (values.size() < H)
        reply.Fail(QStringLiteral("%1 has %2 values, %3 are needed").arg(name).arg(values.size()).arg(H));
    path.resize(H);
    for (int y = 0; y < H; ++y)
        path[y] = ToSingle(values.Float(y));
}

TSingleForecastResult readSfr(const TJsonReply &reply, int k)
{
    const TName name = TName("SFR_") << k;
    QString scratch;
    const TCommaFields f(reply.TextView(name, scratch));
    if (f.size() < kSfrValues)
        reply.Fail(QStringLiteral("%1 has %2 values, %3 are needed").arg(name.Text()).arg(f.size()).arg(kSfrValues));
    TSingleForecastResult r;
    r.InvSimNo = f.Int(0);
    r.Yr1Dies = f.Int(1);
    r.Yr2Dies = f.Int(2);
    r.bolRuin = IsTruthyText(f.at(3));
    r.YrShortfall = f.Int(4);
    r.NoYrsInShortfall = f.Int(5);
    r.YrHomeEqRelease = f.Int(6);
    r.YrSellInvProp = f.Int(7);
    r.YrSellNonSuper = f.Int(8);
    r.YrSellSuper = f.Int(9);
    return r;
}

} // namespace

// Reads the scalar members, then the audit and client-details texts, then counts the audit rows,
// sizes every year array to that count and fills them row by row; the two output strings are
// written only after every row was read, so a failure leaves them as they were.
void TReplyLog::ParseSingleForecastText(const QString &text, TSingleForecastData &d, QString &audit,
                                         QString &clientDetails)
{
    const TJsonReply reply(text, QStringLiteral("single forecast"));
    for (const TIntMember &m : kForecastInts)
        d.*m.field = reply.Int(QLatin1String(m.name));
    d.bolRuin = reply.Bool(QLatin1String("ExperiencedShortfall"));
    readNumbers(reply, kForecastNumbers, d);

    const QString auditText = withLineBreaks(reply.Text(QLatin1String("Audit")));
    const QString details = withLineBreaks(reply.Text(QLatin1String("ClientDetails")));
    const QList<QStringView> lines = LineViews(auditText);
    // Line 0 is the table's heading; its long lines come first, short or empty
    // ones only at its end. The heading is never a row, however short it is
    // (counting it among the long lines would drop the last row).
    int R = 0;
    // A heading, 30 lines of 100 characters and two empty lines give R = 30.
    for (qsizetype k = 1; k < lines.size(); ++k)
        R += lines.at(k).size() >= kAuditLineLength ? 1 : 0;
    // Every year array gets exactly R entries, so readAuditRow can index 0 to R - 1 and no years
    // from an earlier record remain past R.
    for (TSingleArray *a : {&d.arCPI_Indx, &d.arHome, &d.arMortgage, &d.arInvProp, &d.arInvPropDebt, &d.arNonSuper,
                            &d.arMargin, &d.arSuper1, &d.arSuper2, &d.arCash, &d.arCC, &d.arNonFin, &d.arEmpInc,
                            &d.arAgePens, &d.arInterest, &d.arRent, &d.arIntPaid, &d.arTax, &d.arSuperConts,
                            &d.arExtraSavings, &d.arMinNeeds, &d.arDiscDesires, &d.arConsAmt, &d.arConsDesire,
                            &d.arAnnuityIncome})
        a->resize(R);
    d.arAge1.resize(R);
    d.arAge2.resize(R);
    d.arStatus1.resize(R);
    d.arStatus2.resize(R);
    for (int i = 0; i < R; ++i) {
        const TCommaFields f(lines.at(i + 1));
        if (f.size() < kAuditFields)
            reply.Fail(QStringLiteral("audit row %1 has %2 fields, %3 are needed").arg(i + 1).arg(f.size()).arg(kAuditFields));
        readAuditRow(f, i, d);
    }

    audit = auditText;
    clientDetails = details;
}

// The memos are set only after the parse returns, so an EParseError leaves them and the target as
// they were.
void TReplyLog::ParseSingleForecast()
{
    TSingleForecastData d;
    QString auditText, clientDetails;
    ParseSingleForecastText(memSingleForecast.Text(), d, auditText, clientDetails);
    memSingleAudit.SetText(auditText);
    memAuditClientDetails.SetText(clientDetails);
    // Without a target the parsed record is dropped and only the memos change; with one, the whole
    // record is replaced except arNetWealth, carried over from the target before the move.
    if (SingleForecastTarget) {
        // The balance-sheet view sizes and fills the net wealth itself.
        d.arNetWealth = std::move(SingleForecastTarget->arNetWealth);
        *SingleForecastTarget = std::move(d);
    }
}

// Parses before touching the target, so an EParseError leaves EfficacyTarget's record whole;
// without a target the result is dropped.
void TReplyLog::ParseEfficacy()
{
    TEfficacyData e = ParseEfficacyText(memEfficacy.Text());
    if (EfficacyTarget)
        *EfficacyTarget = std::move(e);
}

// Reads the scalar numbers, the six statistics texts, the ten paths and then the SFR lists; any
// failure throws, so no partial record is returned.
TEfficacyData TReplyLog::ParseEfficacyText(const QString &text)
{
    const TJsonReply reply(text, QStringLiteral("efficacy"));
    TEfficacyData e;
    readNumbers(reply, kEfficacyNumbers, e);
    // An ERangeError from ParseStatsText becomes EParseError with the member name in front, e.g.
    // "WealthAtNRA_Super: " then its message.
    for (const TStatsMember &m : kEfficacyStats) {
        try {
            ParseStatsText(reply.Text(QLatin1String(m.name)), e.*m.field);
        } catch (const ERangeError &error) {
            reply.Fail(QLatin1String(m.name) + QStringLiteral(": ") + error.message());
        }
    }

    e.LongestTimeHorizon = reply.Int(QLatin1String("Horizon95Perc"));
    // A negative horizon reads as 0, so every path is then empty and no values are needed.
    const int H = std::max(0, e.LongestTimeHorizon);
    e.arWealthOverTime.resize(kPaths);
    e.arSuperOverTime.resize(kPaths);
    for (int p = 0; p < kPaths; ++p)
        readPath(reply, QStringLiteral("WealthOverTime_") + PercentileLabel(p), H, e.arWealthOverTime[p]);
    for (int p = 0; p < kPaths; ++p)
        readPath(reply, QStringLiteral("SuperOverTime_") + PercentileLabel(p), H, e.arSuperOverTime[p]);

    // Rows are added as they are read: a huge count with no rows behind it sizes
    // no more than room for the rows a run holds.
    constexpr int kRoomForRows = 10000;
    const int N = reply.Int(QLatin1String("NoAuditForecasts"));
    // N = -5 reserves nothing and reads no rows; N = 50000 reserves 10000, and the list grows past
    // that only as rows are actually read.
    e.arSFR.reserve(std::clamp(N, 0, kRoomForRows));
    // SFR_1 to SFR_N are read in order; the first one with fewer than ten values throws.
    for (int k = 1; k <= N; ++k)
        e.arSFR.append(readSfr(reply, k));
    return e;
}
