/*
 * Builds canned API replies and helpers for parser tests: compact JSON text for forecast replies,
 * JSON objects for efficacy and sustainable-consumption replies, and text lines for life tables.
 * Numeric series come from numbers(), which turns an index function into a comma-separated list so
 * tests can predict each value, and auditRow pads sparse rows with zeros. parseError captures the
 * EParseError message from a callable, while earlierSusCons and sameSusCons give a prefilled
 * result array and a field-by-field comparison.
 */
#include "ReplyFixtures.h"

#include "Errors.h"
#include "Utilities.h"

#include <QJsonDocument>

namespace fixture {

QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Calls value for 0..count-1 and joins the results with commas; count 0 gives an empty string. For
// example, count 3 with i*2 yields "0,2,4".
QString numbers(int count, const std::function<double(int)> &value)
{
    QStringList v;
    for (int i = 0; i < count; ++i)
        v << QString::number(value(i));
    return v.join(QLatin1Char(','));
}

// Returns an empty string when f throws nothing, so tests can tell success from a parse error;
// other exception types propagate.
QString parseError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EParseError &e) {
        return e.message();
    }
    return QString();
}

QString auditRow(std::initializer_list<std::pair<int, QString>> fields, int count)
{
    // Every column starts as "0" and each pair overwrites column i, so a later duplicate index
    // wins; indexes must lie in 0..count-1.
    QStringList f(count, QStringLiteral("0"));
    for (const auto &[i, v] : fields)
        f[i] = v;
    return f.join(QLatin1Char(','));
}

const QString kAuditHeading = QStringLiteral("Year,Age1,Age2,Status1,Status2,Inflation,...");

QString forecastReply(const QStringList &rows)
{
    QJsonObject o{{"Yr1Dies", 31},
                  {"Yr2Dies", 35},
                  {"YrRetired", 7},
                  {"YrSellSuper", 40},
                  {"ExperiencedShortfall", true},
                  {"NoYrsInShortfall", 3},
                  {"WealthAtNRA_Super", 812345.5},
                  {"BequestValHome", 650000},
                  {"MarketVol", 0.12},
                  {"ClientDetails", "Client: Ann Lee/r/nPartner: Bo Lee"}};
    // The heading row comes first, then the given rows, all joined into one string stored under
    // Audit.
    o[QStringLiteral("Audit")] = (QStringList{kAuditHeading} + rows).join(QStringLiteral("/r/n"));
    return json(o);
}

QStringList plainRows(int n)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << auditRow({{1, QString::number(60 + i)}, {25, QString::number(1000 * i)}});
    return rows;
}

QJsonObject efficacyReply(int H, int pathValues, int N)
{
    QJsonObject o{{"ProbRuin", 0.25}, {"AvgBequestHomeVal", 410000}, {"MarketVol", 0.11}, {"Horizon95Perc", H},
                  {"NoAuditForecasts", N}};
    const char *stats[] = {"WealthAtNRA_Total", "WealthAtNRA_Super", "WealthAtNRA_Home",
                           "WealthAtNRA_InvProp", "WealthAtNRA_Shares", "WealthAtNRA_Cash"};
    // Statistic s holds 100*s+i over 25 values, so WealthAtNRA_Home (s=2) reads 200,201,... up to
    // 224.
    for (int s = 0; s < 6; ++s)
        o[QLatin1String(stats[s])] = numbers(25, [s](int i) { return 100 * s + i; });
    // Each of the five percentiles gets pathValues entries; super values are the negated wealth
    // values, so the two series cannot be confused.
    for (int p = 0; p < 5; ++p) {
        o[QStringLiteral("WealthOverTime_") + PercentileLabel(p)] = numbers(pathValues, [p](int y) { return 1000 * p + y; });
        o[QStringLiteral("SuperOverTime_") + PercentileLabel(p)] = numbers(pathValues, [p](int y) { return -1000 * p - y; });
    }
    // One SFR row per forecast, numbered from 1, whose first field is 100+k.
    for (int k = 1; k <= N; ++k)
        o[QStringLiteral("SFR_%1").arg(k)] = QStringLiteral("%1,20,25,Y,18,4,0,12,0,30").arg(100 + k);
    return o;
}

QStringList lifeLines(int years)
{
    QStringList l{QStringLiteral("Life expectancy and survival"), QStringLiteral("EOX,20.5,23.25,27"),
                  QStringLiteral("Percentiles,30,33,35.5")};
    // Each year row holds six values t+(k+1)/10, so Yr2 gives 2.1 through 2.6.
    for (int t = 1; t <= years; ++t)
        l << QStringLiteral("Yr%1,").arg(t) + numbers(6, [t](int k) { return t + (k + 1) / 10.0; });
    return l;
}

QJsonObject susConsReply(int H)
{
    QJsonObject o{{"95PercHorizon", H}};
    // Runs 0 through 10 inclusive give eleven results, each with five percentile paths of H
    // values: total r*1000+k*10+y and super its negation.
    for (int r = 0; r <= 10; ++r) {
        o[QStringLiteral("SC_Results_%1").arg(r)] = numbers(10, [r](int i) { return r * 100 + i; });
        for (int k = 0; k < 5; ++k) {
            o[QStringLiteral("TotalWx_Run_%1_P_%2").arg(r).arg(k)] = numbers(H, [r, k](int y) { return r * 1000 + k * 10 + y; });
            o[QStringLiteral("SuperWx_Run_%1_P_%2").arg(r).arg(k)] = numbers(H, [r, k](int y) { return -(r * 1000 + k * 10 + y); });
        }
    }
    return o;
}

TArray0To10OfTSusCons earlierSusCons()
{
    TArray0To10OfTSusCons ar;
    // Fills all eleven entries with recognisable values: ConsAmt -1, AvgBequestSuperVal 7 and one
    // five-element total path of 1.5.
    for (int r = 0; r <= 10; ++r) {
        ar[r].ConsAmt = -1;
        ar[r].AvgBequestSuperVal = 7;
        ar[r].arWxTotal = {TSingleArray(5, 1.5f)};
    }
    return ar;
}

bool sameSusCons(const TArray0To10OfTSusCons &a, const TArray0To10OfTSusCons &b)
{
    // Checks the six listed fields of each of the eleven entries and returns false at the first
    // mismatch.
    for (int r = 0; r <= 10; ++r)
        if (a[r].ConsAmt != b[r].ConsAmt || a[r].ProbRuin != b[r].ProbRuin || a[r].AvgBequestHomeVal != b[r].AvgBequestHomeVal
            || a[r].AvgBequestSuperVal != b[r].AvgBequestSuperVal || a[r].arWxTotal != b[r].arWxTotal
            || a[r].arWxSuper != b[r].arWxSuper)
            return false;
    return true;
}

} // namespace fixture
