/*
 * Shared helpers for the modelling replies. They parse trimmed numbers and ISO dates into day
 * counts from 1970-01-01, format fixed-decimal text, and build a seeded random generator from
 * request text. They also give normal quantiles and a Gompertz-Makeham survival table for one
 * person. TJsonWriter builds a flat JSON object one named value at a time, and Finish closes it
 * and moves its text out. Each public reply reads today's local date once and passes it to the
 * models' dated variant, so every age in a reply uses the same day. DumpSampleReplies calls those
 * variants for a fixed sample couple and writes each reply to a file.
 */
#include "Models.h"

#include "ModelsInternal.h"
#include "StoreColumns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace models {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int daysFromCivil(int y, int m, int d)
{
    // Counts January and February as months 13 and 14 of the year before, so the leap day falls
    // last in the year and the day-of-year needs no leap test; for example, 2000-02-29 is handled
    // as year 1999.
    y -= m <= 2;
    // Uses 400-year eras; the subtraction makes the division round down for negative years.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Gives the day of the March-based year. (153*mp+2)/5 counts the days before each month: March
    // gives 0, and April (mp 1) gives (153+2)/5 = 31.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: it gives era 4 and doe 135080, and 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Adds a fixed step to x and returns a mixed copy of it. TRng's constructor calls this four times
// on one seed, so the four state words differ.
uint64_t splitMix(uint64_t &x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must lie from 1 to 63, because shifting by 64 is undefined; the callers pass 7 and 45.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Gompertz-Makeham parameters, fitted to recent Australian life expectancies
// (about 19.9 years at 65 for men, 22.7 for women).
constexpr double kMakeham = 0.0003;
constexpr double kGompertzSlope = 0.11;
// Sets the baseline force of the Gompertz term for each sex; TLife scales it by the health factor
// and by exp(slope*age).
constexpr double kGompertzMale = 0.68e-5;
constexpr double kGompertzFemale = 0.48e-5;

} // namespace

// Strips spaces and tabs from both ends, and also CR and LF from the end, so a value that ends a
// CRLF line still parses.
std::string_view Trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

// Accepts a whole trimmed decimal with at most one leading '+', which from_chars alone rejects.
// Empty text, trailing characters, out-of-range values and inf or nan give the fallback: " +2.5\r"
// gives 2.5, and "2.5x" gives the fallback.
double ToNumber(std::string_view text, double fallback)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return fallback;
    return v;
}

// Follows the same rules for an int, so "12.0" gives the fallback because ".0" is left unread.
int ToInt(std::string_view text, int fallback)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        return fallback;
    return v;
}

// Always writes exactly `decimals` places and never an exponent. A value that is not finite
// becomes 0, and the magnitude is capped at 1e15 so the text fits in buf.
void AppendNumber(std::string &out, double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    value = std::clamp(value, -1e15, 1e15);
    // Magnitudes below half the last place are written as zero: with 2 decimals, -0.004 is below
    // 0.005 and becomes 0.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0; // never "-0.00"
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

void AppendInt(std::string &out, long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// A NaN fails value >= lo and so returns lo. Values at or above hi return hi, and the rest are
// truncated toward zero, so 3.9 gives 3.
int ClampedInt(double value, int lo, int hi)
{
    if (!(value >= lo))
        return lo;
    return value >= hi ? hi : int(value);
}

// A missing field gives the fallback, and so does a present field that does not parse.
double FieldNumber(const TFormFields &f, const std::string &name, double fallback)
{
    return f.Has(name) ? ToNumber(f.Get(name), fallback) : fallback;
}

// Only the exact form YYYY-MM-DD, after trimming, is accepted. The day must exist in its month, so
// 1900-02-29 fails the leap test because 1900 is a century year that 400 does not divide.
bool IsoDateToDays(std::string_view text, int &days)
{
    text = Trimmed(text);
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int y = ToInt(text.substr(0, 4), -1), m = ToInt(text.substr(5, 2), -1), d = ToInt(text.substr(8, 2), -1);
    // This table allows 29 February, and the leap test below rejects it in common years.
    static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kMonthDays[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap)
        return false;
    days = daysFromCivil(y, m, d);
    return true;
}

// Reverses daysFromCivil. It shifts to days from 0000-03-01, splits them into 400-year eras, then
// finds the year of the era, the March-based day and the month, and moves January and February
// into the next civil year; 0 gives "1970-01-01".
std::string DaysToIsoDate(int days)
{
    days += 719468;
    const int era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = days - era * 146097;
    // Removes the leap days at 4, 100 and 400 years inside the era, so yoe lands in 0..399 even on
    // the era's last day.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const int y = yoe + era * 400 + (m <= 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d); // digits only: the locale does not matter
    return buf;
}

double AgeOn(std::string_view isoDob, int todayDays)
{
    int dob = 0;
    // Divides the day difference by 365.25 to get fractional years, clamped to 0..130. A date that
    // does not parse gives an age of 65.
    return IsoDateToDays(isoDob, dob) ? std::clamp((todayDays - dob) / 365.25, 0.0, 130.0) : 65.0;
}

// Uses the local calendar date through POSIX localtime_r, so the result changes at local midnight.
int TodayDays()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Hashes each byte by xor then multiply, so equal parts always give the same seed and the same
// random stream.
uint64_t SeedOf(std::initializer_list<std::string_view> parts)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (std::string_view p : parts) {
        for (unsigned char c : p) {
            h ^= c;
            h *= 0x100000001B3ull;
        }
        // Mixes in a separator after each part, so ("ab","c") and ("a","bc") give different seeds.
        h ^= 0x1F;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Fills the four state words from the one seed, one splitMix step each.
TRng::TRng(uint64_t seed)
{
    for (uint64_t &w : m_s)
        w = splitMix(seed);
}

uint64_t TRng::Next()
{
    // Takes the output from word 1 before the state is changed, then mixes the four words with
    // xors, a shift and a rotation.
    const uint64_t result = rotl(m_s[1] * 5, 7) * 9;
    const uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = rotl(m_s[3], 45);
    return result;
}

// Adds a half to the top 53 bits and scales by 2^-53. The result lies strictly between 0 and 1, so
// log(Uniform()) and NormalQuantile never see 0 or 1.
double TRng::Uniform() { return (double(Next() >> 11) + 0.5) * 0x1.0p-53; }

double TRng::Normal() { return NormalQuantile(Uniform()); }

// Gives an index in 0..n-1, where n must be positive; min guards against rounding up to n.
int TRng::Below(int n) { return std::min(n - 1, int(Uniform() * n)); }

// Returns z such that NormalCdf(z) is about p; for example, 0.5 gives 0.
double NormalQuantile(double p)
{
    // P. J. Acklam's rational approximation (relative error below 1.2e-9).
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    // The clamp keeps log and sqrt finite at p = 0 or 1.
    p = std::clamp(p, 1e-12, 1 - 1e-12);
    // In the lower tail the rational function uses q = sqrt(-2 ln p).
    if (p < 0.02425) {
        const double q = std::sqrt(-2 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    // The upper tail follows by symmetry, as the negative of the lower-tail value for 1 - p.
    if (p > 1 - 0.02425)
        return -NormalQuantile(1 - p);
    // The central region uses a rational function in (p - 0.5)^2 multiplied by (p - 0.5).
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q
        / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Only a first character of M or m counts as male; anything else, empty text included, is treated
// as female.
bool IsMale(std::string_view gender)
{
    gender = Trimmed(gender);
    return !gender.empty() && (gender.front() == 'M' || gender.front() == 'm');
}

// Returns a factor that multiplies the Gompertz term. Two spellings are accepted for most levels,
// and any other text, "Average" and empty included, gives 1.0.
double HealthFactor(std::string_view health)
{
    health = Trimmed(health);
    if (health == "Very Poor" || health == "VeryPoor")
        return 2.5;
    if (health == "Worse than Average" || health == "Worse")
        return 1.6;
    if (health == "Better than Average" || health == "Better")
        return 0.75;
    if (health == "Healthy")
        return 0.6;
    if (health == "Very Healthy" || health == "VeryHealthy")
        return 0.45;
    return 1.0;
}

// Sets m_s[t] to the chance of living t more years: exp(-A*t - k*(e^(c*t) - 1)), where k folds in
// the sex, the health factor and e^(c*age)/c. expm1(0) is 0, so m_s[0] is 1.
TLife::TLife(double age, bool male, double healthFactor) : m_present(true)
{
    age = std::clamp(age, 0.0, 130.0);
    const double k = (male ? kGompertzMale : kGompertzFemale) * healthFactor * std::exp(kGompertzSlope * age)
        / kGompertzSlope;
    for (int t = 0; t <= kYears; ++t)
        m_s[size_t(t)] = std::exp(-kMakeham * t - k * std::expm1(kGompertzSlope * t));
}

TLife TLife::Of(double age, std::string_view gender, std::string_view health)
{
    return TLife(age, IsMale(gender), HealthFactor(health));
}

// Returns a value from 1 to kYears+1, where kYears+1 means survival never falls to 1-u within the
// table. u = 0.5 gives the first year at or below the median survival.
int TLife::DeathYear(double u) const
{
    // The first year t whose survival has fallen to 1 - u or below; the table falls, so bisect.
    const double target = 1 - u;
    int lo = 1, hi = kYears + 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_s[size_t(mid)] <= target)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Adds half a year to the sum of yearly survivals. If m_s[1] is 0.9 and every later value is 0,
// the result is 1.4; an absent life gives 0.
double TLife::Expectancy() const
{
    if (!m_present)
        return 0;
    double e = 0.5;
    for (int t = 1; t <= kYears; ++t)
        e += m_s[size_t(t)];
    return e;
}

double TLife::LongevityTenth() const
{
    if (!m_present)
        return 0;
    for (int t = 1; t <= kYears; ++t)
        if (m_s[size_t(t)] <= 0.1) {
            const double before = m_s[size_t(t - 1)], after = m_s[size_t(t)];
            return t - 1 + (before - 0.1) / std::max(1e-12, before - after);
        }
    return kYears;
}

// Conditions the table on living through the first `years` years: those entries become 1, and
// later ones are divided by m_s[years]. With years 3, m_s[3] = 0.9 and m_s[5] = 0.72, the new
// m_s[5] is 0.8; a base of 0 makes every later entry 0.
TLife TLife::SurvivingFirst(int years) const
{
    TLife l = *this;
    years = std::clamp(years, 0, kYears);
    const double base = m_s[size_t(years)];
    for (int t = 0; t <= kYears; ++t)
        l.m_s[size_t(t)] = t <= years ? 1.0 : (base > 0 ? m_s[size_t(t)] / base : 0.0);
    return l;
}

TJsonWriter::TJsonWriter()
{
    // Reserves space up front so a reply with a long audit table grows less often.
    m_out.reserve(1 << 12);
    m_out += '{';
}

// Writes a comma before every member but the first, then the quoted name. Names are written
// unescaped, and every caller in the document passes a literal.
void TJsonWriter::name(std::string_view n)
{
    if (!m_first)
        m_out += ',';
    m_first = false;
    m_out += '"';
    m_out += n;
    m_out += "\":";
}

void TJsonWriter::Text(std::string_view n, std::string_view value)
{
    name(n);
    m_out += '"';
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            m_out += '\\';
            m_out += ch;
        } else if (c < 0x20) {
            static const char *hex = "0123456789abcdef";
            m_out += "\\u00";
            m_out += hex[c >> 4];
            m_out += hex[c & 15];
        } else {
            m_out += ch;
        }
    }
    m_out += '"';
}

void TJsonWriter::Number(std::string_view n, double value, int decimals)
{
    name(n);
    AppendNumber(m_out, value, decimals);
}

void TJsonWriter::Integer(std::string_view n, long long value)
{
    name(n);
    AppendInt(m_out, value);
}

void TJsonWriter::Boolean(std::string_view n, bool value)
{
    name(n);
    m_out += value ? "true" : "false";
}

// Closes the object and moves the text out, so the writer is not used afterwards.
std::string TJsonWriter::Finish()
{
    m_out += '}';
    return std::move(m_out);
}

// Echoes saved parameters. Each name in kSusConsParamNames becomes "n" plus the name, and a
// missing key becomes an empty string. DesiredConsumption is also sent as a whole number, and err
// is always empty.
std::string SusConsParamsReply(const std::map<std::string, std::string> &saved)
{
    auto get = [&](const std::string &k) {
        const auto it = saved.find(k);
        return it == saved.end() ? std::string() : it->second;
    };
    TJsonWriter j;
    for (const char *n : kSusConsParamNames)
        j.Text(std::string("n") + n, get(n));
    j.Number("DesiredConsumption", ToNumber(get("DesiredConsumption")), 0);
    j.Text("err", "");
    return j.Finish();
}

} // namespace models

// Each public reply reads today's date once and hands it to the dated variant, the same one
// DumpSampleReplies calls with its own day.
std::string SingleForecastReply(const TClientRow &client, const TFormFields &request)
{
    return models::SingleForecastReplyAt(client, request, models::TodayDays());
}

std::string EfficacyReply(const TClientRow &client, const TFormFields &request)
{
    return models::EfficacyReplyAt(client, request, models::TodayDays());
}

std::string SusConReply(const TClientRow &client, const TFormFields &request)
{
    return models::SusConReplyAt(client, request, models::TodayDays());
}

std::string LifeExpectancyReply(const TFormFields &request)
{
    return models::LifeExpectancyReplyAt(request, models::TodayDays());
}

std::string DemographicSimsReply(const TFormFields &request)
{
    return models::DemographicSimsReplyAt(request, models::TodayDays());
}

namespace {

// The sample couple of the seed replies: 58 and 55 years old, both working,
// with a home, a mortgage, shares and super.
TClientRow sampleClient(int today)
{
    TClientRow c;
    c.client_id = "{5A3C1E2B-7D4F-4A21-9B6E-0C8D2F1A3B4C}";
    c.adviser_id = "{0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9}";
    // Sets each birth date back from today, so the couple stays 58.4 and 55.9 years old whenever
    // the samples are written.
    auto years = [&](double y) { return models::DaysToIsoDate(today - int(y * 365.25)); };
    const std::string full = "100.000,100.000,100.000,100.000,100.000,100.000,100.000,80.000,";
    c.values = {
        {"Title", "Mr"}, {"Gender", "Male"}, {"Health", "Average"}, {"PartnerTitle", "Mrs"},
        {"PartnerGender", "Female"}, {"PartnerHealth", "Better than Average"}, {"DOB", years(58.4)},
        {"PartnerDOB", years(55.9)}, {"NRA", "65"}, {"PartnerNRA", "63"}, {"Couple", "True"},
        {"Cash", "40000.00"}, {"Home", "1100000.00"}, {"InvProperties", "0.00"}, {"Shares", "80000.00"},
        {"NonFinAssets", "60000.00"}, {"Super1", "350000.00"}, {"Super2", "210000.00"}, {"OwnBusiness", "0.00"},
        {"CreditCard", "3000.00"}, {"Mortgage", "150000.00"}, {"InvPropDebt", "0.00"}, {"MarginAcc", "0.00"},
        {"BusinessDebt", "0.00"}, {"CreditCardRepay", "1"}, {"MortgageRepay", "8"}, {"InvPropRepay", "0"},
        {"MarginRepay", "0"}, {"BusinessDebtRepay", "0"}, {"RentIncome", "0.00"}, {"SuperGrowthNow", "70.00"},
        {"SuperGrowthNRA", "50.00"}, {"SuperGrowth85", "30.00"}, {"NonSuperGrowthNow", "70.00"},
        {"NonSuperGrowthNRA", "50.00"}, {"MonthsLiquidity", "12"}, {"ClientSuperFund", "I"},
        {"PartnerSuperFund", "R"}, {"SAAR_Death_Now_1", "500000.00"}, {"SAAR_Death_NRA_1", "200000.00"},
        {"SAAR_TPD_Now_1", "0.00"}, {"SAAR_TPD_NRA_1", "0.00"}, {"SAAR_Death_Now_2", "300000.00"},
        {"SAAR_Death_NRA_2", "100000.00"}, {"SAAR_TPD_Now_2", "0.00"}, {"SAAR_TPD_NRA_2", "0.00"},
        {"Salary1", "120000.00"}, {"Salary2", "85000.00"}, {"TimeWorked1", full}, {"TimeWorked2", full},
        {"SavingsPerc1", "15.000,15.000,15.000,18.000,"}, {"SavingsPerc2", "12.000,"}, {"RxIncome1", "0.000,"},
        {"RxIncome2", "0.000,"}, {"RxIncomeJoint", "0.000,"},
        {"DiscSpendInRx", "15000.000,10000.000,5000.000,0.000,"}, {"PostRxWork1", "20000.00"},
        {"PostRxWorkSavings1", "11.50"}, {"PostRxWork2", "0.00"}, {"PostRxWorkSavings2", "0.00"},
        {"PostRxWorkYrs1", "2"}, {"PostRxWorkYrs2", "0"}, {"QxBenFixed1", "20000.00"}, {"QxBenHomePerc1", "100.00"},
        {"QxBenInvPropPerc1", "0.00"}, {"QxBenOtherPerc1", "0.00"}, {"QxBenFixed2", "20000.00"},
        {"QxBenHomePerc2", "100.00"}, {"QxBenInvPropPerc2", "0.00"}, {"QxBenOtherPerc2", "0.00"},
    };
    return c;
}

// With singleForecast set, adds the scenario fields of the single forecast; otherwise adds the
// granularity fields that the efficacy and SusCon replies receive.
TFormFields sampleProjection(const TClientRow &c, bool singleForecast)
{
    TFormFields f;
    auto v = [&](const char *k) { return c.values.at(k); };
    f.Add("hash", "0123456789abcdef0123456789abcdef");
    f.Add("AdviserID", c.adviser_id);
    f.Add("ClientID", c.client_id);
    f.Add("NRA", v("NRA"));
    f.Add("PartnerNRA", v("PartnerNRA"));
    f.Add("SuperGrowthNow", v("SuperGrowthNow"));
    f.Add("SuperGrowthNRA", v("SuperGrowthNRA"));
    f.Add("SuperGrowth85", v("SuperGrowth85"));
    f.Add("ClientSuperFund", v("ClientSuperFund"));
    f.Add("PartnerSuperFund", v("PartnerSuperFund"));
    f.Add("TimeWorked1", v("TimeWorked1"));
    f.Add("TimeWorked2", v("TimeWorked2"));
    f.Add("SavingsPerc1", v("SavingsPerc1"));
    f.Add("SavingsPerc2", v("SavingsPerc2"));
    f.Add("PostRxWork1", "20000");
    f.Add("PostRxWork2", "0");
    f.Add("PostRxWorkYrs1", v("PostRxWorkYrs1"));
    f.Add("PostRxWorkYrs2", v("PostRxWorkYrs2"));
    if (singleForecast) {
        f.Add("InvSimType", "S");
        f.Add("InvSimNo", "17");
        f.Add("DemSimType", "D");
        f.Add("DemSimNo", "1");
        f.Add("AddLifeExpYrs", "5");
    } else {
        f.Add("InvSimGranularity", "EveryPercentile");
        f.Add("InvSimGranPerc", "-1");
        f.Add("DemSimGranularity", "Every10th");
        f.Add("DemSimGranPerc", "-1");
    }
    f.Add("Audit", "F");
    f.Add("AnnualConsumption", "70000");
    f.Add("HomeEqReleasePerc", "0");
    f.Add("AgePensionEscRate", "C");
    f.Add("PropnOfDiscSpendingConsumed", "100");
    f.Add("PropnOfDeathBenConsumed", "100");
    return f;
}

// A null kind gives a life-expectancy request. Otherwise the request also gets retirement ages,
// NoDeathBeforeNRA and the CalcnType that selects the simulation output.
TFormFields sampleDemography(const TClientRow &c, const char *calcType, const char *kind)
{
    TFormFields f;
    f.Add("c_dob", c.values.at("DOB"));
    f.Add("c_gender", "M");
    f.Add("c_health", "Average");
    f.Add("c_tot_wealth", "0");
    f.Add("c_couple", "1");
    f.Add("p_dob", c.values.at("PartnerDOB"));
    f.Add("p_gender", "F");
    f.Add("p_health", "Better");
    f.Add("s_calctype", calcType);
    if (kind) {
        f.Add("NRA1", "65.0");
        f.Add("NRA2", "63.0");
        f.Add("NoDeathBeforeNRA", "1");
        f.Add("CalcnType", kind);
    }
    f.Add("s_output", "C");
    f.Add("s_username", "demo@tallyra.example");
    f.Add("s_enc_token", "0123456789abcdef0123456789abcdef");
    return f;
}

} // namespace

// Creates dir, builds every reply in memory, then writes each file in binary so CRLF lines stay as
// they are. It returns 1 at the first failure, and files written before that remain.
int DumpSampleReplies(const std::string &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "cannot create " << dir << ": " << ec.message() << "\n";
        return 1;
    }
    // Uses one day for every sample, so the birth dates and the ages the models compute agree.
    const int today = models::TodayDays();
    const TClientRow client = sampleClient(today);
    const TFormFields forecast = sampleProjection(client, true);
    const TFormFields simulations = sampleProjection(client, false);
    const std::map<std::string, std::string> saved = {
        {"NRA1", "67"},          {"NRA2", "65"},          {"AgePension", "W"},     {"Savings1", "250"},
        {"Savings2", "0"},       {"PostRxWork1", "20000"}, {"PostRxWork2", "0"},   {"PostRxWorkYrs1", "3"},
        {"PostRxWorkYrs2", "0"}, {"HomeEqRelease", "20"}, {"GrowthNow", "70"},     {"GrowthNRA", "60"},
        {"Growth85", "40"},      {"DiscSpendPerc", "-10"}, {"BequestPerc", "0"},   {"Super1", "I"},
        {"Super2", "I"},         {"DesiredConsumption", "72000"},
    };
    const std::pair<const char *, std::string> files[] = {
        // The longest audit table the parser meets: 100 rows.
        {"singleforecast.json", models::SingleForecastReplyAt(client, forecast, today, 100)},
        {"efficacy.json", models::EfficacyReplyAt(client, simulations, today)},
        {"suscon.json", models::SusConReplyAt(client, simulations, today)},
        {"susconsparams.json", models::SusConsParamsReply(saved)},
        {"lifeexpectancy.txt", models::LifeExpectancyReplyAt(sampleDemography(client, "LifeExpectancy", nullptr), today)},
        {"demographicsims_percentiles.txt",
         models::DemographicSimsReplyAt(sampleDemography(client, "DemographicSimulations", "Percentiles"), today)},
        {"demographicsims_histogram.txt",
         models::DemographicSimsReplyAt(sampleDemography(client, "DemographicSimulations", "Histogram"), today)},
        {"demographicsims_simulations.txt",
         models::DemographicSimsReplyAt(sampleDemography(client, "DemographicSimulations", "Show All Sims"), today)},
    };
    for (const auto &[name, text] : files) {
        const std::filesystem::path path = std::filesystem::path(dir) / name;
        std::ofstream out(path, std::ios::binary);
        out << text;
        // A failed open or a failed write both leave the stream in a failed state, and either is
        // reported here.
        if (!out) {
            std::cerr << "cannot write " << path.string() << "\n";
            return 1;
        }
    }
    return 0;
}
