// The life-expectancy and demographic-simulation replies: lines found by key.
#include "ReplyLog.h"
#include "NumberFormat.h"

#include "ReplyRead.h"
#include "WindowHooks.h"

#include <algorithm>

namespace {

constexpr int kYears = 100;
constexpr int kPercentiles = 100;
constexpr int kSims = 2000;
constexpr int kSimsFrom = 100; // the life-expectancy lines come first

// A run of keys, each sought from the line of the previous hit, so that one
// pass over the reply finds them all; after a miss the search starts again at
// the top. Line 0 is the reply's heading and never a key line.
class TKeySearch {
public:
    TKeySearch(const TReplyMemo &mem, int from) : m_mem(mem), m_at(from) {}

    // The fields of the line of `key`; none when it is missing.
    TCommaFields Next(QLatin1String key)
    {
        m_key = key; // one key text for the whole run: thousands of keys, no string for each
        m_at = TReplyLog::FindLineNumber(m_mem, m_key, std::max(m_at, 1));
        if (m_at < 0)
            return {};
        ++m_hits;
        return TCommaFields(m_mem.Line(m_at));
    }
    int Hits() const { return m_hits; }

private:
    const TReplyMemo &m_mem;
    int m_at;
    int m_hits = 0;
    QString m_key;
};

float number(const TCommaFields &f, int i) { return ToSingle(f.Float(i)); }

// Fields 1 .. 6 of a line of at least seven fields; all 0 otherwise.
TDemogExperience experience(const TCommaFields &f)
{
    TDemogExperience e;
    if (f.size() >= 7) {
        e.Yr1Dies = f.Int(1);
        e.Yr1Sick = f.Int(2);
        e.Yr1Frail = f.Int(3);
        e.Yr2Dies = f.Int(4);
        e.Yr2Sick = f.Int(5);
        e.Yr2Frail = f.Int(6);
    }
    return e;
}

} // namespace

TLifeExpResults TReplyLog::ParseLifeExpResults(const TReplyMemo &mem, bool *ok)
{
    TLifeExpResults r;
    TKeySearch search(mem, 0);
    const TCommaFields eox = search.Next(QLatin1String("EOX"));
    if (eox.size() >= 4) {
        r.e0x = number(eox, 1);
        r.e0y = number(eox, 2);
        r.e0xy = number(eox, 3);
    }
    const TCommaFields percentiles = search.Next(QLatin1String("Percentiles"));
    if (percentiles.size() >= 4) {
        r.Pe0x = number(percentiles, 1);
        r.Pe0y = number(percentiles, 2);
        r.Pe0xy = number(percentiles, 3);
    }
    for (int t = 1; t <= kYears; ++t) {
        // The key "Yr" + t + ","; a key matches a whole first field, so the comma adds nothing.
        const TCommaFields f = search.Next(TName("Yr") << t);
        if (f.size() >= 7) {
            r.ar_tPx[t] = number(f, 1);
            r.ar_tPy[t] = number(f, 2);
            r.ar_tPxy[t] = number(f, 3);
            r.ar_tPxQx[t] = number(f, 4);
            r.ar_tPyQy[t] = number(f, 5);
            r.ar_tPxyQxy[t] = number(f, 6);
        }
    }
    // Single lines may be missing, but a text without any of them (an error page,
    // an empty body) is no life-expectancy reply.
    const bool found = search.Hits() > 0;
    if (!found)
        AppUi().ShowMessage(QStringLiteral("Error processing request ")
                            + QStringLiteral("(the reply holds no life-expectancy lines)"));
    if (ok)
        *ok = found;
    return r;
}

bool TReplyLog::ParseCalcLifeExpResponse()
{
    bool ok = false;
    const TLifeExpResults r = ParseLifeExpResults(memCalcLifeExp, &ok);
    // Also on failure, when r is all 0: an earlier client's figures must not stand for this one.
    if (CalcLifeExpTarget)
        *CalcLifeExpTarget = r;
    return ok;
}

bool TReplyLog::ParseDemographicSims(const QString &sCalcType)
{
    bool ok = false;
    const TLifeExpResults le = ParseLifeExpResults(memDemogSims, &ok);
    if (!ok) {
        // As for the life expectancy: no earlier client's figures may stand.
        if (AuditTarget)
            *AuditTarget = TAuditData();
        return false;
    }
    TDemogSims ds;
    TKeySearch search(memDemogSims, kSimsFrom);
    if (sCalcType == QLatin1String("Percentiles")) {
        for (int p = 1; p <= kPercentiles; ++p)
            ds.arDemogPercentiles[p] = experience(search.Next(TName("Percentile_") << p));
    } else if (sCalcType == QLatin1String("Histogram")) {
        for (int t = 1; t <= kYears; ++t) {
            const TCommaFields f = search.Next(TName("HistogramYr_") << t);
            if (f.size() >= 4)
                for (int k = 1; k <= 3; ++k)
                    ds.arHistogram[t][k] = number(f, k);
        }
    } else if (sCalcType == QLatin1String("Simulations")) {
        ds.arSims.resize(kSims);
        for (int s = 0; s < kSims; ++s)
            ds.arSims[s] = experience(search.Next(TName("Sims_") << s));
    }
    if (AuditTarget) {
        AuditTarget->LE = le;
        AuditTarget->DS = std::move(ds);
    }
    return true;
}
