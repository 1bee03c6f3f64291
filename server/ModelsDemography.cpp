// Life expectancy and demographic simulations of a client (and partner) from
// date of birth, gender and health.
#include "ModelsInternal.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace models {

namespace {

// Sets how many year lines are written; it also caps the simulated death year, so histogram counts
// fit in years 0..100.
constexpr int kTableYears = 100;
// Sets the number of simulated lives, which is also the number of equal quantile bands they are
// drawn from.
constexpr int kDemogSims = 2000;

struct TLives {
    TLife x, y; // y is absent for a single client
    bool couple = false;
};

// Only a c_couple of exactly "1" makes a couple; otherwise y stays default-constructed, and its
// Expectancy and LongevityTenth give 0.
TLives livesOf(const TFormFields &f, int today)
{
    TLives l;
    l.couple = f.Get("c_couple") == "1";
    l.x = TLife::Of(AgeOn(f.Get("c_dob"), today), f.Get("c_gender"), f.Get("c_health"));
    if (l.couple)
        l.y = TLife::Of(AgeOn(f.Get("p_dob"), today), f.Get("p_gender"), f.Get("p_health"));
    return l;
}

// Last survivor of the couple; the client alone for a single client.
double jointSurvival(const TLives &l, int t)
{
    // Gives the chance that at least one of the couple is alive: survivals of 0.8 and 0.5 give 1 -
    // 0.2*0.5 = 0.9.
    return l.couple ? 1 - (1 - l.x.Survival(t)) * (1 - l.y.Survival(t)) : l.x.Survival(t);
}

void appendLine(std::string &out, std::string_view key, std::initializer_list<double> values, int decimals)
{
    out += key;
    for (double v : values) {
        out += ',';
        AppendNumber(out, v, decimals);
    }
    out += "\r\n";
}

// The heading line, then "EOX", "Percentiles" and the hundred year lines.
std::string lifeTable(const TLives &l, std::string_view heading)
{
    // e0xy and tenth are worked out as TLife::Expectancy and LongevityTenth are, but on joint
    // survival; tenth stays 0 until the first crossing of 0.1 is found.
    std::string out;
    out.reserve(kDemogSims * 40);
    out += heading;
    out += "\r\n";
    double e0xy = 0.5, tenth = 0;
    for (int t = 1; t <= TLife::kYears; ++t) {
        const double s = jointSurvival(l, t);
        e0xy += s;
        if (tenth == 0 && s <= 0.1) {
            const double before = jointSurvival(l, t - 1);
            tenth = t - 1 + (before - 0.1) / std::max(1e-12, before - s);
        }
    }
    appendLine(out, "EOX", {l.x.Expectancy(), l.y.Expectancy(), e0xy}, 2);
    appendLine(out, "Percentiles", {l.x.LongevityTenth(), l.y.LongevityTenth(), tenth}, 2);
    // Each year line holds three survivals, then three one-year death chances, each being the drop
    // from the year before.
    for (int t = 1; t <= kTableYears; ++t) {
        std::string key = "Yr";
        AppendInt(key, t);
        const double px = l.x.Survival(t), py = l.y.Survival(t), pxy = jointSurvival(l, t);
        appendLine(out, key,
                   {px, py, pxy, l.x.Survival(t - 1) - px, l.y.Survival(t - 1) - py, jointSurvival(l, t - 1) - pxy},
                   6);
    }
    return out;
}

struct TLifePath {
    int dies = 0, sick = 0, frail = 0;
};

// Frailty comes a year or two before death, chronic sickness a few years before that.
TLifePath simulateLife(const TLife &life, double u, TRng &rng)
{
    TLifePath p;
    p.dies = std::min(kTableYears, life.DeathYear(u));
    const int frailGap = std::min(6, int(-1.5 * std::log(rng.Uniform())));
    const int sickGap = frailGap + std::min(10, int(-3.0 * std::log(rng.Uniform())));
    p.frail = std::max(1, p.dies - frailGap);
    p.sick = std::max(1, p.dies - sickGap);
    return p;
}

// Applies a Fisher-Yates shuffle to 0..n-1, so each band appears exactly once.
std::vector<int> shuffled(int n, TRng &rng)
{
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    for (int i = n - 1; i > 0; --i)
        std::swap(v[size_t(i)], v[size_t(rng.Below(i + 1))]);
    return v;
}

} // namespace

std::string LifeExpectancyReplyAt(const TFormFields &request, int todayDays)
{
    return lifeTable(livesOf(request, todayDays), "Life expectancy and survival (Gompertz-Makeham mortality)");
}

std::string DemographicSimsReplyAt(const TFormFields &request, int todayDays)
{
    TLives l = livesOf(request, todayDays);
    if (request.Get("NoDeathBeforeNRA") == "1") {
        // Each life is known to reach its retirement age: the table and the simulations alike.
        auto reach = [&](TLife &life, const char *nraField, const char *dobField) {
            // Works out the years until retirement age. The 1e-9 keeps an exact whole count such
            // as 7.0 from rounding up to 8, and negative counts clamp to 0, so nothing is
            // conditioned.
            const double years = FieldNumber(request, nraField, 0) - AgeOn(request.Get(dobField), todayDays);
            life = life.SurvivingFirst(ClampedInt(std::ceil(years - 1e-9), 0, TLife::kYears + 1));
        };
        reach(l.x, "NRA1", "c_dob");
        if (l.couple)
            reach(l.y, "NRA2", "p_dob");
    }
    std::string out = lifeTable(l, "Demographic simulations: 2000 simulated lives (Gompertz-Makeham mortality)");

    // Stratified lifetimes: each of the 2000 quantile bands is drawn once, in a shuffled order.
    TRng rng(SeedOf({request.Get("c_dob"), request.Get("c_gender"), request.Get("c_health"), request.Get("c_couple"),
                     request.Get("p_dob"), request.Get("p_gender"), request.Get("p_health"), request.Get("NRA1"),
                     request.Get("NRA2"), request.Get("NoDeathBeforeNRA")}));
    // The RNG is used in a fixed order, two shuffles and then the draws for each life, so changing
    // that order changes every simulated life for the same request.
    const std::vector<int> bandX = shuffled(kDemogSims, rng), bandY = shuffled(kDemogSims, rng);
    std::vector<std::array<int, 6>> sims(kDemogSims);
    for (int s = 0; s < kDemogSims; ++s) {
        // Each u lies inside its band, (band + uniform)/2000, so across the 2000 lives every
        // 1/2000 slice of the lifetime distribution is used once. The separate shuffle pairs the
        // partner's bands at random with the client's.
        const TLifePath x = simulateLife(l.x, (bandX[size_t(s)] + rng.Uniform()) / kDemogSims, rng);
        const TLifePath y = l.couple ? simulateLife(l.y, (bandY[size_t(s)] + rng.Uniform()) / kDemogSims, rng)
                                     : TLifePath();
        sims[size_t(s)] = {x.dies, x.sick, x.frail, y.dies, y.sick, y.frail};
    }

    auto appendInts = [&](std::string_view key, int number, const std::array<int, 6> &v) {
        out += key;
        AppendInt(out, number);
        for (int x : v) {
            out += ',';
            AppendInt(out, x);
        }
        out += "\r\n";
    };
    const std::string kind = request.Get("CalcnType");
    if (kind == "Percentiles") {
        std::array<std::vector<int>, 6> columns;
        for (size_t c = 0; c < 6; ++c) {
            for (const auto &s : sims)
                columns[c].push_back(s[c]);
            std::sort(columns[c].begin(), columns[c].end());
        }
        for (int p = 1; p <= 100; ++p) {
            // Indexes the sorted columns by ceil(p/100 * 2000) - 1: p = 1 gives 19, and p = 100
            // gives 1999.
            const size_t at = size_t(std::ceil(p / 100.0 * kDemogSims)) - 1;
            std::array<int, 6> v{};
            for (size_t c = 0; c < 6; ++c)
                v[c] = columns[c][at];
            appendInts("Percentile_", p, v);
        }
    } else if (kind == "Histogram") {
        // Indexed by death year. For a single client column 1 stays zero and column 2 copies
        // column 0; for a couple column 2 counts the last survivor's year, the later of the two.
        std::array<std::array<int, 3>, kTableYears + 1> deaths{};
        for (const auto &s : sims) {
            ++deaths[size_t(s[0])][0];
            if (l.couple) {
                ++deaths[size_t(s[3])][1];
                ++deaths[size_t(std::max(s[0], s[3]))][2];
            } else {
                ++deaths[size_t(s[0])][2];
            }
        }
        for (int t = 1; t <= kTableYears; ++t) {
            std::string key = "HistogramYr_";
            AppendInt(key, t);
            const auto &d = deaths[size_t(t)];
            appendLine(out, key, {double(d[0]) / kDemogSims, double(d[1]) / kDemogSims, double(d[2]) / kDemogSims},
                       6);
        }
    } else {
        // Any other CalcnType, empty included, lists all 2000 lives, numbered from 0.
        for (int s = 0; s < kDemogSims; ++s)
            appendInts("Sims_", s, sims[size_t(s)]);
    }
    return out;
}

} // namespace models
