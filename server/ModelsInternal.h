#pragma once
// Pieces shared by the stand-in's models: wire numbers and dates, the seeded
// random generator, the mortality law and a small JSON writer. Nothing here
// keeps state between calls.
#include "RequestFields.h"
#include "Store.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace models {

// Numbers on the wire use "." and no group separators whatever the process
// locale (Qt sets the user's), hence from_chars/to_chars and never printf.
double ToNumber(std::string_view text, double fallback = 0);
int ToInt(std::string_view text, int fallback = 0);
void AppendNumber(std::string &out, double value, int decimals);
void AppendInt(std::string &out, long long value);

// A whole number within [lo, hi] (NaN: lo): a double out of int's range never reaches a cast.
int ClampedInt(double value, int lo, int hi);

// A request field as a number; `fallback` when it was not sent or is no number.
double FieldNumber(const TFormFields &f, const std::string &name, double fallback);

// Days since 1970-01-01 of a "YYYY-MM-DD" text; false when it is no such date.
bool IsoDateToDays(std::string_view text, int &days);
std::string DaysToIsoDate(int days);
int TodayDays(); // the local calendar date
// Age in years on `todayDays` of a person born on the "YYYY-MM-DD" date; 65
// when the text is no date (the demography handler refuses those).
double AgeOn(std::string_view isoDob, int todayDays);

std::string_view Trimmed(std::string_view text);

// FNV-1a over the texts (with a separator), the seed of one request.
uint64_t SeedOf(std::initializer_list<std::string_view> parts);

// xoshiro256** seeded through splitmix64.
class TRng {
public:
    explicit TRng(uint64_t seed);
    uint64_t Next();
    double Uniform(); // in (0, 1)
    double Normal();
    int Below(int n); // 0 .. n-1

private:
    uint64_t m_s[4];
};

double NormalQuantile(double p);
double NormalCdf(double x);

bool IsMale(std::string_view gender);         // "M", "Male", ... (as the program's gender code)
double HealthFactor(std::string_view health); // stored texts and the calculator's codes

// Gompertz-Makeham mortality mu(x) = A + B * health * exp(b * x), as a table of
// survival probabilities t = 0 .. kYears years from now.
class TLife {
public:
    static constexpr int kYears = 120;
    TLife() = default; // nobody: survival 0
    TLife(double age, bool male, double healthFactor);
    static TLife Of(double age, std::string_view gender, std::string_view health);

    double Survival(int t) const { return t <= 0 ? (m_present ? 1.0 : 0.0) : t > kYears ? 0.0 : m_s[size_t(t)]; }
    // The year (1 .. kYears + 1) in which a life at quantile u of the lifetime distribution dies.
    int DeathYear(double u) const;
    // Complete expectation of life in years (the sum of the survival curve plus half a year).
    double Expectancy() const;
    // Years after which only 10 % are still alive (interpolated within the year).
    double LongevityTenth() const;
    // The same life known to survive the first `years` years.
    TLife SurvivingFirst(int years) const;

private:
    bool m_present = false;
    std::array<double, kYears + 1> m_s{};
};

// A JSON object written member by member.
class TJsonWriter {
public:
    TJsonWriter();
    void Text(std::string_view name, std::string_view value);
    void Number(std::string_view name, double value, int decimals);
    void Integer(std::string_view name, long long value);
    void Boolean(std::string_view name, bool value);
    std::string Finish();

private:
    void name(std::string_view n);
    std::string m_out;
    bool m_first = true;
};

// The saved what-if parameters as the getsusconsparams reply gives them
// (a client never saved: empty texts and DesiredConsumption 0).
std::string SusConsParamsReply(const std::map<std::string, std::string> &saved);

// The model functions with the date (and, for the single forecast, a table
// length) fixed by the caller: the sample replies and the tests use them.
std::string SingleForecastReplyAt(const TClientRow &client, const TFormFields &request, int todayDays,
                                  int horizonYears = 0);
std::string EfficacyReplyAt(const TClientRow &client, const TFormFields &request, int todayDays);
std::string SusConReplyAt(const TClientRow &client, const TFormFields &request, int todayDays);
std::string LifeExpectancyReplyAt(const TFormFields &request, int todayDays);
std::string DemographicSimsReplyAt(const TFormFields &request, int todayDays);

} // namespace models
