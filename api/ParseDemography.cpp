// The life-expectancy and demographic-simulation replies: lines found by key.
#include "ReplyLog.h"

#include "Errors.h"
#include "NumberFormat.h"

#include "ReplyRead.h"
#include "WindowHooks.h"

#include <algorithm>

namespace {

constexpr int kYears = 100;
constexpr int kPercentiles = 100;
constexpr int kSims = 2000;
constexpr int kSimsFrom = 100; // the life-expectancy lines come first

const QString kLifeExpReply = QStringLiteral("life-expectancy");
const QString kDemogReply = QStringLiteral("demographic simulations");

// A run of keys, each sought from the line of the previous hit, so that one
// pass over the reply finds them all. Line 0 is the reply's heading and never
// a key line. Every line the server writes must be there with all its fields:
// a break in a reply's framing ends the body as if it were whole, so a reply
// without its last lines would otherwise read as one whose later years are 0.
class TKeySearch {
public:
    TKeySearch(const TReplyMemo &mem, int from, const QString &what) : m_mem(mem), m_at(from), m_what(what) {}

    // The fields of the line of `key`, at least `count` of them; raises
    // EParseError when the line is missing or short.
    TCommaFields Need(QLatin1String key, int count)
    {
        m_key = key; // one key text for the whole run: thousands of keys, no string for each
        m_at = TReplyLog::FindLineNumber(m_mem, m_key, std::max(m_at, 1));
        if (m_at < 0)
            fail(QStringLiteral("it has no line %1").arg(m_key));
        TCommaFields f(m_mem.Line(m_at));
        if (f.size() < count)
            fail(QStringLiteral("its line %1 has %2 fields, %3 are needed").arg(m_key).arg(f.size()).arg(count));
        return f;
    }

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw EParseError(QStringLiteral("The %1 reply could not be read: %2; it may have been cut off.")
                              .arg(m_what, reason));
    }

    const TReplyMemo &m_mem;
    int m_at;
    const QString &m_what;
    QString m_key;
};

float number(const TCommaFields &f, int i) { return ToSingle(f.Float(i)); }

// Fields 1 .. 6 of a line.
TDemogExperience experience(const TCommaFields &f)
{
    TDemogExperience e;
    e.Yr1Dies = f.Int(1);
    e.Yr1Sick = f.Int(2);
    e.Yr1Frail = f.Int(3);
    e.Yr2Dies = f.Int(4);
    e.Yr2Sick = f.Int(5);
    e.Yr2Frail = f.Int(6);
    return e;
}

// The life-expectancy lines into `r`, as far as they go; raises EParseError
// at the first line that is missing or short.
void readLifeExp(const TReplyMemo &mem, const QString &what, TLifeExpResults &r)
{
    TKeySearch search(mem, 0, what);
    const TCommaFields eox = search.Need(QLatin1String("EOX"), 4);
    r.e0x = number(eox, 1);
    r.e0y = number(eox, 2);
    r.e0xy = number(eox, 3);
    const TCommaFields percentiles = search.Need(QLatin1String("Percentiles"), 4);
    r.Pe0x = number(percentiles, 1);
    r.Pe0y = number(percentiles, 2);
    r.Pe0xy = number(percentiles, 3);
    for (int t = 1; t <= kYears; ++t) {
        // The key "Yr" + t + ","; a key matches a whole first field, so the comma adds nothing.
        const TCommaFields f = search.Need(TName("Yr") << t, 7);
        r.ar_tPx[t] = number(f, 1);
        r.ar_tPy[t] = number(f, 2);
        r.ar_tPxy[t] = number(f, 3);
        r.ar_tPxQx[t] = number(f, 4);
        r.ar_tPyQy[t] = number(f, 5);
        r.ar_tPxyQxy[t] = number(f, 6);
    }
}

} // namespace

TLifeExpResults TReplyLog::ParseLifeExpResults(const TReplyMemo &mem, bool *ok)
{
    TLifeExpResults r;
    bool whole = true;
    try {
        readLifeExp(mem, kLifeExpReply, r);
    } catch (const EParseError &e) {
        AppUi().ShowMessage(QStringLiteral("Error processing request ") + e.message());
        whole = false;
    }
    if (ok)
        *ok = whole;
    return r;
}

void TReplyLog::ParseCalcLifeExpResponse()
{
    TLifeExpResults r;
    readLifeExp(memCalcLifeExp, kLifeExpReply, r);
    if (CalcLifeExpTarget)
        *CalcLifeExpTarget = r;
}

void TReplyLog::ParseDemographicSims(const QString &sCalcType)
{
    TLifeExpResults le;
    readLifeExp(memDemogSims, kDemogReply, le);
    TDemogSims ds;
    TKeySearch search(memDemogSims, kSimsFrom, kDemogReply);
    if (sCalcType == QLatin1String("Percentiles")) {
        for (int p = 1; p <= kPercentiles; ++p)
            ds.arDemogPercentiles[p] = experience(search.Need(TName("Percentile_") << p, 7));
    } else if (sCalcType == QLatin1String("Histogram")) {
        for (int t = 1; t <= kYears; ++t) {
            const TCommaFields f = search.Need(TName("HistogramYr_") << t, 4);
            for (int k = 1; k <= 3; ++k)
                ds.arHistogram[t][k] = number(f, k);
        }
    } else if (sCalcType == QLatin1String("Simulations")) {
        ds.arSims.resize(kSims);
        for (int s = 0; s < kSims; ++s)
            ds.arSims[s] = experience(search.Need(TName("Sims_") << s, 7));
    }
    if (AuditTarget) {
        AuditTarget->LE = le;
        AuditTarget->DS = std::move(ds);
    }
}
