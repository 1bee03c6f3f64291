/*
 * Checks the resource path and form fields of a request and returns the first problem as a
 * sentence starting "Request refused:", or an empty string when everything passes. IsUtf8 and
 * IsPlainNumber check the shape of text; kRanges pairs field names with numeric ranges that
 * NumberRangeOf looks up and NumberRefusal applies. Utf8Refusal, EmailRefusal and CodeRefusal each
 * take the resource and the fields and check them independently, so they can be called in any
 * order. Every table here is constant, so no call changes state for another.
 */
#include "InputChecks.h"
#include "ModelsInternal.h"

#include "Utilities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

// Reads one encoded character per pass: the lead byte gives the count of continuation bytes and
// the smallest code point that length may carry. For example, C3 A9 takes the two-byte branch,
// with cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9 ≥ 0x80, so it is accepted. An empty string is
// accepted.
bool IsUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        unsigned min = 0, cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, so a sequence cut short by the end of the
        // string is refused before any byte past the end is read.
        if (i + size_t(more) >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // The per-length minimum refuses overlong forms; for example, E0 80 80 decodes to 0, which
        // is below 0x800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false; // overlong, beyond Unicode, or a surrogate
        i += size_t(more) + 1;
    }
    return true;
}

// Accepts an optional sign, digits with an optional fraction, then an optional exponent, and the
// whole text must be used. "-.5" and "1." pass; ".", "1e", "inf", "0x10", " 1" and the empty
// string fail.
bool IsPlainNumber(std::string_view s)
{
    size_t i = 0;
    // Moves the shared index past a run of digits and returns how many it passed.
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together, so either side may be empty but not
    // both.
    size_t n = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        n += digits();
    }
    if (n == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

namespace {

constexpr double kMoney = 1e12; // a trillion dollars either way
constexpr double kPercent = 1000;

struct TRangeEntry {
    const char *name;
    TNumberRange range;
};

// Names the record and the requests share; the record's whole-number fields are also checked as such.
constexpr TRangeEntry kRanges[] = {
    {"NRA", {0, 120, false}}, {"PartnerNRA", {0, 120, false}}, {"NRA1", {0, 120, false}},
    {"NRA2", {0, 120, false}}, {"MonthsLiquidity", {0, 1200, false}},
    {"CreditCardRepay", {0, 100, false}}, {"MortgageRepay", {0, 100, false}}, {"InvPropRepay", {0, 100, false}},
    {"MarginRepay", {0, 100, false}}, {"BusinessDebtRepay", {0, 100, false}},
    {"PostRxWorkYrs1", {0, 100, false}}, {"PostRxWorkYrs2", {0, 100, false}},
    {"InvSimNo", {-1, 10000, false}}, {"DemSimNo", {-1, 10000, false}}, {"InvSimGranPerc", {-1, 100, false}},
    {"DemSimGranPerc", {-1, 100, false}}, {"AddLifeExpYrs", {-100, 100, false}},
    {"Cash", {-kMoney, kMoney, false}}, {"Home", {-kMoney, kMoney, false}},
    {"InvProperties", {-kMoney, kMoney, false}}, {"Shares", {-kMoney, kMoney, false}},
    {"NonFinAssets", {-kMoney, kMoney, false}}, {"Super1", {-kMoney, kMoney, false}},
    {"Super2", {-kMoney, kMoney, false}}, {"OwnBusiness", {-kMoney, kMoney, false}},
    {"CreditCard", {-kMoney, kMoney, false}}, {"Mortgage", {-kMoney, kMoney, false}},
    {"InvPropDebt", {-kMoney, kMoney, false}}, {"MarginAcc", {-kMoney, kMoney, false}},
    {"BusinessDebt", {-kMoney, kMoney, false}}, {"RentIncome", {-kMoney, kMoney, false}},
    {"SAAR_Death_Now_1", {-kMoney, kMoney, false}}, {"SAAR_Death_NRA_1", {-kMoney, kMoney, false}},
    {"SAAR_TPD_Now_1", {-kMoney, kMoney, false}}, {"SAAR_TPD_NRA_1", {-kMoney, kMoney, false}},
    {"SAAR_Death_Now_2", {-kMoney, kMoney, false}}, {"SAAR_Death_NRA_2", {-kMoney, kMoney, false}},
    {"SAAR_TPD_Now_2", {-kMoney, kMoney, false}}, {"SAAR_TPD_NRA_2", {-kMoney, kMoney, false}},
    {"Salary1", {-kMoney, kMoney, false}}, {"Salary2", {-kMoney, kMoney, false}},
    {"PostRxWork1", {-kMoney, kMoney, false}}, {"PostRxWork2", {-kMoney, kMoney, false}},
    {"QxBenFixed1", {-kMoney, kMoney, false}}, {"QxBenFixed2", {-kMoney, kMoney, false}},
    {"AnnualConsumption", {-kMoney, kMoney, false}}, {"DesiredConsumption", {0, kMoney, false}},
    {"c_tot_wealth", {-kMoney, kMoney, false}},
    {"SuperGrowthNow", {-kPercent, kPercent, false}}, {"SuperGrowthNRA", {-kPercent, kPercent, false}},
    {"SuperGrowth85", {-kPercent, kPercent, false}}, {"NonSuperGrowthNow", {-kPercent, kPercent, false}},
    {"NonSuperGrowthNRA", {-kPercent, kPercent, false}}, {"PostRxWorkSavings1", {-kPercent, kPercent, false}},
    {"PostRxWorkSavings2", {-kPercent, kPercent, false}}, {"QxBenHomePerc1", {-kPercent, kPercent, false}},
    {"QxBenInvPropPerc1", {-kPercent, kPercent, false}}, {"QxBenOtherPerc1", {-kPercent, kPercent, false}},
    {"QxBenHomePerc2", {-kPercent, kPercent, false}}, {"QxBenInvPropPerc2", {-kPercent, kPercent, false}},
    {"QxBenOtherPerc2", {-kPercent, kPercent, false}}, {"HomeEqReleasePerc", {-kPercent, kPercent, false}},
    {"PropnOfDiscSpendingConsumed", {-kPercent, kPercent, false}},
    {"PropnOfDeathBenConsumed", {-kPercent, kPercent, false}},
    {"TimeWorked1", {-kPercent, kPercent, true}}, {"TimeWorked2", {-kPercent, kPercent, true}},
    {"SavingsPerc1", {-kPercent, kPercent, true}}, {"SavingsPerc2", {-kPercent, kPercent, true}},
    {"RxIncome1", {-kMoney, kMoney, true}}, {"RxIncome2", {-kMoney, kMoney, true}},
    {"RxIncomeJoint", {-kMoney, kMoney, true}}, {"DiscSpendInRx", {-kMoney, kMoney, true}},
    // The saved what-if parameters: whole numbers where the wizard reads them as such.
    {"sNRA1", {0, 120, false, true, true}}, {"sNRA2", {0, 120, false, true, true}},
    {"sSavings1", {-kMoney, kMoney, false, false, true}}, {"sSavings2", {-kMoney, kMoney, false, false, true}},
    {"sPostRxWork1", {-kMoney, kMoney, false, false, true}}, {"sPostRxWork2", {-kMoney, kMoney, false, false, true}},
    {"sPostRxWorkYrs1", {0, 100, false, true, true}}, {"sPostRxWorkYrs2", {0, 100, false, true, true}},
    {"sHomeEqRelease", {-kPercent, kPercent, false, true, true}},
    {"sGrowthNow", {-kPercent, kPercent, false, false, true}},
    {"sGrowthNRA", {-kPercent, kPercent, false, false, true}},
    {"sGrowth85", {-kPercent, kPercent, false, false, true}},
    {"sDiscSpendPerc", {-kPercent, kPercent, false, true, true}},
    {"sBequestPerc", {-kPercent, kPercent, false, true, true}},
};

// Takes only an optional sign followed by digits, so "1.0" and "1e3" fail here even though
// IsPlainNumber accepts them.
bool isWholeNumber(std::string_view s)
{
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The text must first pass the shape checks; only then is it parsed and compared with the bounds.
bool inRange(std::string_view text, const TNumberRange &r)
{
    if (!IsPlainNumber(text) || (r.whole && !isWholeNumber(text)))
        return false;
    double v = 0;
    // std::from_chars does not accept a leading '+', so it is skipped; a leading '-' is left for
    // the parse.
    const char *from = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(from, text.data() + text.size(), v);
    // The parse must use every character and give a finite value; a value too large for a double,
    // such as "1e400", sets an error code and is refused. When unfilled is set, a value whose
    // whole part is -999 passes even outside the bounds.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v)
        && ((v >= r.lo && v <= r.hi) || (r.unfilled && std::trunc(v) == -999));
}

// Trims only spaces and tabs; other whitespace stays and then fails the number checks.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// std::to_chars without a format writes the shortest text that reads back as the same double, so
// 120 prints as "120" and kMoney as "1e+12".
std::string numberText(double v)
{
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

} // namespace

// Linear search that takes the first matching name; on no match it returns false and leaves range
// as it was.
bool NumberRangeOf(const std::string &name, TNumberRange &range)
{
    for (const TRangeEntry &e : kRanges)
        if (name == e.name) {
            range = e.range;
            return true;
        }
    return false;
}

// Fields with no entry in kRanges are skipped. A value that is empty after trimming always passes.
std::string NumberRefusal(const TFormFields &f)
{
    for (const auto &[name, value] : f.All()) {
        TNumberRange r{};
        if (!NumberRangeOf(name, r))
            continue;
        bool ok = true;
        // A list value is split on commas and each part is trimmed; empty parts pass, so "1, ,3"
        // and "1," are accepted.
        if (r.list) {
            std::string_view rest = value;
            while (ok && !rest.empty()) {
                const size_t comma = rest.find(',');
                const std::string_view part = trimmed(rest.substr(0, comma));
                ok = part.empty() || inRange(part, r);
                // When no comma is left, the rest becomes empty, which ends the loop after the
                // last part.
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        } else {
            const std::string_view v = trimmed(value);
            ok = v.empty() || inRange(v, r);
        }
        // The message names the first failing field; a list is described first, then a whole
        // number, then a plain number.
        if (!ok)
            return "Request refused: the field " + name
                + (r.list ? " is not a list of numbers" : r.whole ? " is not a whole number" : " is not a number")
                + " from " + numberText(r.lo) + " to " + numberText(r.hi) + (r.unfilled ? " (or -999 for none)" : "");
    }
    return std::string();
}

// Checks the resource first, then each field's name and value in turn.
std::string Utf8Refusal(const std::string &resource, const TFormFields &f)
{
    if (!IsUtf8(resource))
        return "Request refused: the resource is not UTF-8 text";
    for (const auto &[name, value] : f.All())
        if (!IsUtf8(name) || !IsUtf8(value))
            return "Request refused: the field " + (IsUtf8(name) ? name : std::string("name"))
                + " is not UTF-8 text";
    return std::string();
}

// Counts bytes below 0x20, including tab, carriage return and line feed, plus DEL; bytes of 0x80
// and above are not counted, so UTF-8 text passes.
bool HasControlCharacter(std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

std::string EmailRefusal(const std::string &resource, const TFormFields &f)
{
    static const std::string kExists = "admin/emailexists/";
    // rfind with position 0 tests for a prefix; the part of the path after it is checked as the
    // address.
    if (resource.rfind(kExists, 0) == 0 && HasControlCharacter(resource.substr(kExists.size())))
        return "Request refused: the e-mail address holds a line break or another control character";
    // Only these four field names are checked for control characters; other fields may hold them.
    for (const auto &[name, value] : f.All())
        if ((name == "email" || name == "admin_email" || name == "user_email" || name == "s_username")
            && HasControlCharacter(value))
            return "Request refused: the field " + name + " holds a line break or another control character";
    // A new account's address passes the program's own check.
    if (resource == "admin/adduser" && !IsValidEMail(QString::fromStdString(f.Get("user_email"))))
        return "Request refused: the field user_email is not a valid e-mail address";
    return std::string();
}

namespace {

using TCodes = std::vector<std::string>;

const TCodes kGenders = {"Male", "Female"};
const TCodes kHealths = {"Very Poor", "Worse than Average", "Average", "Better than Average", "Healthy",
                         "Very Healthy"};
const TCodes kFunds = {"I", "R", "S"};
// The calculators send codes; a stored client's life expectancy is asked with its first letter and stored text.
const TCodes kGenderCodes = {"M", "F"};
// Accepts both the short codes and the longer stored health texts.
const TCodes kHealthCodes = {"VeryPoor", "Worse", "Average", "Better", "Healthy", "VeryHealthy",
                             "Very Poor", "Worse than Average", "Better than Average", "Very Healthy"};
const TCodes kFlags = {"0", "1"};
const TCodes kAgePensionCodes = {"N", "0", "C", "W"};

// Joins the codes with ", " for the refusal message.
std::string joined(const TCodes &codes)
{
    std::string out;
    for (const std::string &c : codes)
        out += (out.empty() ? "" : ", ") + c;
    return out;
}

// Born from 1900-01-01 (a record's date when none was given) to today.
bool isDateOfBirth(const std::string &text)
{
    // Both ends are inclusive, so today's date passes and "1899-12-31" fails; a text that
    // IsoDateToDays cannot convert fails.
    int days = 0, first = 0;
    return models::IsoDateToDays(text, days) && models::IsoDateToDays("1900-01-01", first) && days >= first
        && days <= models::TodayDays();
}

} // namespace

// Picks one rule set from the resource; any other resource gets no rules and passes. Rules are
// checked in order, and the first failure is returned.
std::string CodeRefusal(const std::string &resource, const TFormFields &f)
{
    // Each field's codes; `empty`: a field left empty is no code given.
    struct TRule {
        const char *field;
        const TCodes *codes; // nullptr: a date of birth
        bool empty;
    };
    std::vector<TRule> rules;
    // Each resource here is compared whole, except the projection/ prefix; updatesusconsparams is
    // tested before that prefix so that it gets its own rules.
    if (resource == "clients/update_client" || resource == "clients/create_client") {
        rules = {{"Gender", &kGenders, true},       {"PartnerGender", &kGenders, true},
                 {"Health", &kHealths, true},       {"PartnerHealth", &kHealths, true},
                 {"ClientSuperFund", &kFunds, true}, {"PartnerSuperFund", &kFunds, true},
                 {"DOB", nullptr, true},            {"PartnerDOB", nullptr, true}};
    } else if (resource == "projection/updatesusconsparams") {
        // Empty: the consumption dialog saves a client's goal before any what-if parameters.
        rules = {{"sAgePension", &kAgePensionCodes, true}, {"sSuper1", &kFunds, true}, {"sSuper2", &kFunds, true}};
    } else if (resource.rfind("projection/", 0) == 0) {
        rules = {{"ClientSuperFund", &kFunds, true}, {"PartnerSuperFund", &kFunds, true}};
    } else if (resource == "demography/lifeexpectancy" || resource == "demography/demographicsims") {
        // A single client's partner fields may stay empty; their date of birth is not read.
        const bool single = f.Get("c_couple") != "1";
        rules = {{"c_couple", &kFlags, false},        {"c_gender", &kGenderCodes, false},
                 {"c_health", &kHealthCodes, false},  {"c_dob", nullptr, false},
                 {"p_gender", &kGenderCodes, single}, {"p_health", &kHealthCodes, single}};
        // A partner's date of birth is required and checked only for a couple.
        if (!single)
            rules.push_back({"p_dob", nullptr, false});
    }
    for (const TRule &rule : rules) {
        const std::string value = f.Get(rule.field);
        // An empty value is skipped only where the rule allows it; otherwise it fails, since no
        // code list contains the empty string.
        if (value.empty() && rule.empty)
            continue;
        if (!rule.codes) {
            if (!isDateOfBirth(value))
                return std::string("Request refused: the field ") + rule.field
                    + " is not a date of birth (YYYY-MM-DD) from 1900-01-01 to today";
        } else if (std::find(rule.codes->begin(), rule.codes->end(), value) == rule.codes->end()) {
            // "(or empty)" is added only for rules that allow an empty value, such as a single
            // client's p_gender.
            return std::string("Request refused: the field ") + rule.field + " is not one of " + joined(*rule.codes)
                + (rule.empty ? " (or empty)" : "");
        }
    }
    return std::string();
}
