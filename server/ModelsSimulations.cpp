// Efficacy and sustainable consumption: the projection over stratified
// investment and demographic simulations.
#include "ModelsProjection.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace models {

using namespace projection;

namespace {

void appendList(std::string &out, const double *values, int n, int decimals)
{
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ',';
        AppendNumber(out, values[i], decimals);
    }
}

std::string listText(const std::vector<double> &values, int decimals)
{
    std::string s;
    s.reserve(values.size() * 10);
    appendList(s, values.data(), int(values.size()), decimals);
    return s;
}

constexpr double kPathPercentiles[5] = {0.05, 0.25, 0.50, 0.75, 0.95};

int granularityCount(const std::string &name, int all)
{
    if (name == "Every5th")
        return 20;
    if (name == "Every10th")
        return 10;
    if (name == "Single")
        return 1;
    if (name == "All")
        return all;
    return 100; // "EveryPercentile"
}

// The value at quantile q of `v` (reordered).
double quantile(std::vector<double> &v, double q)
{
    if (v.empty())
        return 0;
    const size_t at = size_t(std::lround(q * double(v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(at), v.end());
    return v[at];
}

struct TLevelResult {
    double probRuin = 0, avgYears = 0, avgPropn = 0, intensity = 0;
    double bequestPerc = 0, bequestSuperPerc = 0, bequestHomePerc = 0; // fractions
    double bequestVal = 0, bequestSuperVal = 0, bequestHomeVal = 0;
    std::array<std::vector<double>, 5> total, super; // [percentile][year]
    std::vector<std::array<int, 10>> audit;          // one row per simulation when asked for
};

// Investment scenarios crossed with demographic scenarios, each simulation run
// up to the start of retirement once; the retirement years are then run for
// each consumption level on copies of that state (common random numbers).
class TSimulations {
public:
    TSimulations(const THousehold &h, const TFormFields &f);

    int Count() const { return int(m_atRetirement.size()); }
    int Horizon() const { return m_horizon; }
    // Whether someone of simulation i lives into the first year of retirement: only those can run short.
    bool AliveAtRetirement(int i) const
    {
        const auto &die = m_die[size_t(i)];
        return std::max(die[0], die[1]) > m_h.yrRetired + 1 && m_h.yrRetired < m_h.years;
    }
    // The highest level any search has tried.
    double MaxTested() const { return m_maxTested; }
    TLevelResult Run(double level, std::vector<char> *shortBelow, bool audit);
    // The highest level at which simulation i never runs short (bisection).
    double Sustainable(int i);
    // The distribution of wealth at retirement: one part, or the total when none is given.
    std::string RetirementStats(double TRetirementWealth::*part = nullptr) const;

private:
    TScenario scenario(int i) const;
    bool runsShort(int i, double level);
    void record(std::vector<std::vector<double>> &total, std::vector<std::vector<double>> &super, int t,
                const TState &s) const;
    std::string statsText(std::vector<double> values) const;

    const THousehold &m_h;
    int m_invCount = 0, m_demCount = 0, m_horizon = 0;
    double m_maxTested = 0;
    std::vector<double> m_growth, m_defensive;
    std::vector<std::array<int, 2>> m_die;
    std::vector<TState> m_atRetirement;
    std::vector<TRetirementWealth> m_wealth;
    std::vector<std::vector<double>> m_preTotal, m_preSuper; // [year][living household] before retirement
    std::vector<std::vector<double>> m_total, m_super;       // the same for one level's retirement years
};

TSimulations::TSimulations(const THousehold &h, const TFormFields &f) : m_h(h)
{
    const std::string invName = f.Get("InvSimGranularity"), demName = f.Get("DemSimGranularity");
    const std::string invPerc = f.Get("InvSimGranPerc"), demPerc = f.Get("DemSimGranPerc");
    m_invCount = granularityCount(invName, 500);
    m_demCount = std::min(granularityCount(demName, 100), std::max(1, kMaxSimulations / m_invCount));
    const int n = h.years;
    // The seed leaves the strategy out: requests that differ only in the strategy share their simulations.
    // A simulation number counts only where it picks the one simulation; with many it is no setting,
    // and reads as the home menu's -1.
    TRng rng(SeedOf({h.clientId, invName, m_invCount == 1 ? invPerc : std::string("-1"), demName,
                     m_demCount == 1 ? demPerc : std::string("-1")}));
    auto singleQuantile = [](const std::string &perc) { return (std::clamp(ToInt(perc, 50), 1, 100) - 0.5) / 100; };

    m_growth.resize(size_t(m_invCount * n));
    m_defensive.resize(m_growth.size());
    for (int k = 0; k < m_invCount; ++k) {
        const double q = m_invCount == 1 ? singleQuantile(invPerc) : (k + 0.5) / m_invCount;
        fillPath(rng, n, true, NormalQuantile(q), &m_growth[size_t(k * n)], &m_defensive[size_t(k * n)]);
    }
    // Lifetimes by stratified quantiles; the partner's strata are shuffled for each investment scenario.
    m_die.resize(size_t(m_invCount * m_demCount));
    std::vector<int> band(static_cast<size_t>(m_demCount));
    for (int k = 0; k < m_invCount; ++k) {
        std::iota(band.begin(), band.end(), 0);
        for (int i = m_demCount - 1; i > 0; --i)
            std::swap(band[size_t(i)], band[size_t(rng.Below(i + 1))]);
        for (int j = 0; j < m_demCount; ++j) {
            auto &die = m_die[size_t(k * m_demCount + j)];
            for (int p = 0; p < 2; ++p) {
                const double u = m_demCount == 1 ? singleQuantile(demPerc)
                                                 : ((p == 0 ? j : band[size_t(j)]) + rng.Uniform()) / m_demCount;
                die[size_t(p)] = h.p[p].present ? std::min(n + 1, h.p[p].life.DeathYear(u)) : 0;
            }
        }
    }
    // Years with someone alive at their start, and the horizon most households stay within.
    std::vector<double> lifetimes;
    for (const auto &die : m_die)
        lifetimes.push_back(std::min(n, std::max(die[0], die[1])));
    m_horizon = std::max(1, int(quantile(lifetimes, 0.95)));

    m_preTotal.assign(size_t(std::min(h.yrRetired, m_horizon)), {});
    m_preSuper.assign(m_preTotal.size(), {});
    m_atRetirement.resize(m_die.size());
    m_wealth.resize(m_die.size());
    for (int i = 0; i < Count(); ++i) {
        TState s = initialState(h);
        const TScenario sc = scenario(i);
        for (int t = 1; t <= std::min(h.yrRetired, n) && !s.ended; ++t) {
            record(m_preTotal, m_preSuper, t, s);
            projectYear(h, sc, 0, t, s, nullptr);
        }
        if (h.yrRetired < n)
            m_wealth[size_t(i)] = enterRetirement(h, s);
        m_atRetirement[size_t(i)] = s;
    }
}

TScenario TSimulations::scenario(int i) const
{
    const size_t k = size_t(i / m_demCount) * size_t(m_h.years);
    const auto &die = m_die[size_t(i)];
    return TScenario{&m_growth[k], &m_defensive[k], {die[0], die[1]}};
}

// Real wealth and super at the start of year t, kept for the percentile paths.
void TSimulations::record(std::vector<std::vector<double>> &total, std::vector<std::vector<double>> &super, int t,
                          const TState &s) const
{
    const size_t y = size_t(t - 1);
    if (s.ended || y >= total.size())
        return;
    total[y].push_back(netWealth(s) / s.price);
    super[y].push_back((s.super[0] + s.super[1]) / s.price);
}

bool TSimulations::runsShort(int i, double level)
{
    TState s = m_atRetirement[size_t(i)];
    const TScenario sc = scenario(i);
    for (int t = m_h.yrRetired + 1; t <= m_h.years && !s.ended; ++t)
        if (projectYear(m_h, sc, level, t, s, nullptr))
            return true;
    return false;
}

double TSimulations::Sustainable(int i)
{
    double lo = 0, hi = 40000;
    while (!runsShort(i, hi)) {
        // Never short up to the highest level tried below the cap: that level, as tested.
        lo = hi;
        m_maxTested = std::max(m_maxTested, hi);
        if (hi * 2 > kMaxLevel)
            return lo;
        hi *= 2;
    }
    m_maxTested = std::max(m_maxTested, hi);
    for (int step = 0; step < 12; ++step) {
        const double mid = (lo + hi) / 2;
        (runsShort(i, mid) ? hi : lo) = mid;
    }
    return lo;
}

TLevelResult TSimulations::Run(double level, std::vector<char> *shortBelow, bool audit)
{
    TLevelResult r;
    m_total.assign(size_t(m_horizon), {});
    m_super.assign(size_t(m_horizon), {});
    int ruined = 0, retiring = 0, withWealth = 0, withSuper = 0, withHome = 0;
    double years = 0, propn = 0, depth = 0;
    for (int i = 0; i < Count(); ++i) {
        TState s = m_atRetirement[size_t(i)];
        const TScenario sc = scenario(i);
        for (int t = m_h.yrRetired + 1; t <= m_h.years && !s.ended; ++t) {
            record(m_total, m_super, t, s);
            projectYear(m_h, sc, level, t, s, nullptr);
        }
        if (!s.ended)
            settleEstate(s);
        // A simulation that runs short at a lower level counts as short at every higher one.
        bool isShort = s.yrsShortfall > 0;
        if (shortBelow) {
            isShort = isShort || (*shortBelow)[size_t(i)];
            (*shortBelow)[size_t(i)] = isShort;
        }
        // A household that died out before retiring cannot run short: the chances are those of the retired.
        if (AliveAtRetirement(i)) {
            ++retiring;
            ruined += isShort;
            years += s.yrsShortfall;
            if (s.retiredYears > 0)
                propn += double(s.yrsShortfall) / s.retiredYears;
        }
        depth += s.shortfallDepth;
        const TRetirementWealth &w = m_wealth[size_t(i)];
        r.bequestVal += s.bequest[0];
        r.bequestSuperVal += s.bequest[1];
        r.bequestHomeVal += s.bequest[2];
        if (w.reached && w.Total() > 0) {
            r.bequestPerc += s.bequest[0] / w.Total();
            ++withWealth;
        }
        if (w.reached && w.super > 0) {
            r.bequestSuperPerc += s.bequest[1] / w.super;
            ++withSuper;
        }
        if (w.reached && w.house > 0) {
            r.bequestHomePerc += s.bequest[2] / w.house;
            ++withHome;
        }
        if (audit)
            r.audit.push_back({i / m_demCount + 1, sc.die[0], sc.die[1], isShort, s.yrShortfall, s.yrsShortfall,
                               s.yrHomeRelease, s.yrSellInvProp, s.yrSellNonSuper, s.yrSellSuper});
    }
    const double count = Count(), retired = std::max(1, retiring);
    r.probRuin = ruined / retired;
    r.avgYears = years / retired;
    r.avgPropn = propn / retired;
    r.intensity = years > 0 ? depth / years : 0;
    r.bequestVal /= count;
    r.bequestSuperVal /= count;
    r.bequestHomeVal /= count;
    r.bequestPerc = withWealth ? r.bequestPerc / withWealth : 0;
    r.bequestSuperPerc = withSuper ? r.bequestSuperPerc / withSuper : 0;
    r.bequestHomePerc = withHome ? r.bequestHomePerc / withHome : 0;
    for (int y = 0; y < m_horizon; ++y) {
        const bool before = size_t(y) < m_preTotal.size();
        std::vector<double> total = before ? m_preTotal[size_t(y)] : m_total[size_t(y)];
        std::vector<double> super = before ? m_preSuper[size_t(y)] : m_super[size_t(y)];
        for (size_t p = 0; p < 5; ++p) {
            r.total[p].push_back(quantile(total, kPathPercentiles[p]));
            r.super[p].push_back(quantile(super, kPathPercentiles[p]));
        }
    }
    return r;
}

// Five percentiles, ten bin centres and ten bin frequencies.
std::string TSimulations::statsText(std::vector<double> values) const
{
    double out[25] = {};
    if (!values.empty()) {
        for (int p = 0; p < 5; ++p)
            out[p] = quantile(values, kPathPercentiles[p]);
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        const double low = *lo, width = (*hi - *lo) / 10;
        for (int b = 0; b < 10; ++b)
            out[5 + b] = low + width * (b + 0.5);
        for (double v : values) {
            const int b = width > 0 ? ClampedInt((v - low) / width, 0, 9) : 0;
            out[15 + b] += 1.0 / values.size();
        }
    }
    std::string s;
    appendList(s, out, 15, 0);
    s += ',';
    appendList(s, out + 15, 10, 4);
    return s;
}

std::string TSimulations::RetirementStats(double TRetirementWealth::*part) const
{
    std::vector<double> v;
    for (const TRetirementWealth &w : m_wealth)
        if (w.reached)
            v.push_back(part ? w.*part : w.Total());
    return statsText(std::move(v));
}

constexpr const char *kPathLabels[5] = {"5P", "25P", "Median", "75P", "95"};

} // namespace

std::string EfficacyReplyAt(const TClientRow &client, const TFormFields &request, int todayDays)
{
    const THousehold h = householdOf(client, request, todayDays, 0);
    TSimulations sims(h, request);
    const TLevelResult r = sims.Run(h.consumption, nullptr, true);
    const TMarketRisk risk = marketRisk(h);
    TJsonWriter j;
    j.Number("ProbRuin", r.probRuin, 6);
    j.Number("AvgYrsInRuin", r.avgYears, 4);
    j.Number("AvgPropnRxInRuin", r.avgPropn, 6);
    j.Number("AvgBequestPerc", r.bequestPerc, 6);
    j.Number("AvgBequestSuperPerc", r.bequestSuperPerc, 6);
    j.Number("AvgBequestHomePerc", r.bequestHomePerc, 6);
    j.Number("AvgBequestVal", r.bequestVal, 2);
    j.Number("AvgBequestSuperVal", r.bequestSuperVal, 2);
    j.Number("AvgBequestHomeVal", r.bequestHomeVal, 2);
    j.Number("ProbCapitalLoss", risk.probLoss, 6);
    j.Number("AvgSizeOfMarketLoss", risk.avgLoss, 6);
    j.Number("MarketVol", risk.vol, 6);
    j.Text("WealthAtNRA_Total", sims.RetirementStats());
    j.Text("WealthAtNRA_Super", sims.RetirementStats(&TRetirementWealth::super));
    j.Text("WealthAtNRA_Home", sims.RetirementStats(&TRetirementWealth::house));
    j.Text("WealthAtNRA_InvProp", sims.RetirementStats(&TRetirementWealth::invProp));
    j.Text("WealthAtNRA_Shares", sims.RetirementStats(&TRetirementWealth::shares));
    j.Text("WealthAtNRA_Cash", sims.RetirementStats(&TRetirementWealth::cash));
    j.Integer("Horizon95Perc", sims.Horizon());
    for (size_t p = 0; p < 5; ++p) {
        j.Text(std::string("WealthOverTime_") + kPathLabels[p], listText(r.total[p], 0));
        j.Text(std::string("SuperOverTime_") + kPathLabels[p], listText(r.super[p], 0));
    }
    j.Integer("NoAuditForecasts", long(r.audit.size()));
    for (size_t i = 0; i < r.audit.size(); ++i) {
        std::string row;
        for (size_t v = 0; v < 10; ++v) {
            if (v)
                row += ',';
            if (v == 3)
                row += r.audit[i][v] ? 'Y' : 'N';
            else
                AppendInt(row, r.audit[i][v]);
        }
        j.Text("SFR_" + std::to_string(i + 1), row);
    }
    return j.Finish();
}

std::string SusConReplyAt(const TClientRow &client, const TFormFields &request, int todayDays)
{
    const THousehold h = householdOf(client, request, todayDays, 0);
    TSimulations sims(h, request);

    // The eleven levels sit at quantiles of what the simulations can sustain
    // (searched on every fourth simulation), so the shortfall probabilities
    // run from about 1 % to 80 %; amounts in whole hundreds, at least 2 % of
    // the median apart, evenly around the median when the quantiles are too close.
    std::vector<double> sustainable;
    for (int i = 0; i < sims.Count(); i += 4)
        if (sims.AliveAtRetirement(i))
            sustainable.push_back(sims.Sustainable(i));
    static constexpr double kLevelQuantiles[11] = {0.01, 0.03, 0.06, 0.10, 0.15, 0.22,
                                                   0.30, 0.40, 0.52, 0.66, 0.82};
    auto hundreds = [](double v) { return std::round(v / 100) * 100; };
    const double median = quantile(sustainable, 0.5);
    const double step = std::max(100.0, hundreds(0.02 * median));
    double levels[11];
    const bool narrow = quantile(sustainable, kLevelQuantiles[10]) - quantile(sustainable, kLevelQuantiles[0])
        < 10 * step;
    for (int r = 0; r < 11; ++r) {
        if (narrow)
            levels[r] = std::max(1000.0, hundreds(median - 5 * step)) + r * step;
        else {
            const double v = hundreds(quantile(sustainable, kLevelQuantiles[r]));
            levels[r] = r == 0 ? std::max(1000.0, v) : std::max(v, levels[r - 1] + step);
        }
    }
    // No row above the highest level a search tried.
    if (const double over = levels[10] - std::max(sims.MaxTested(), 1000.0 + 10 * step); over > 0)
        for (double &level : levels)
            level = std::max(100.0 * double(&level - levels + 1), level - over);

    TJsonWriter j;
    j.Integer("95PercHorizon", sims.Horizon());
    std::vector<char> shortBelow(size_t(sims.Count()), 0);
    for (int r = 0; r < 11; ++r) {
        const TLevelResult res = sims.Run(levels[r], &shortBelow, false);
        std::string row;
        appendList(row,
                   std::array<double, 10>{levels[r], res.probRuin * 100, res.avgYears, res.avgPropn * 100,
                                          res.intensity * 100, res.bequestPerc * 100, res.bequestSuperPerc * 100,
                                          res.bequestHomePerc * 100, res.bequestVal, res.bequestHomeVal}
                       .data(),
                   10, 4);
        const std::string run = std::to_string(r);
        j.Text("SC_Results_" + run, row);
        for (size_t p = 0; p < 5; ++p) {
            j.Text("TotalWx_Run_" + run + "_P_" + std::to_string(p), listText(res.total[p], 0));
            j.Text("SuperWx_Run_" + run + "_P_" + std::to_string(p), listText(res.super[p], 0));
        }
    }
    return j.Finish();
}

} // namespace models
