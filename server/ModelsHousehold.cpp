// The household of a projection: the stored record, with the request's
// strategy fields in place of the record's where the request sends them.
#include "ModelsProjection.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace models::projection {

namespace {

// Balance fields of the five debts, read by the same index d as h.debt; kDebtYearsField at that
// index names the field holding that debt's repayment term in years.
constexpr const char *kDebtBalanceField[kDebts] = {"CreditCard", "Mortgage", "InvPropDebt", "MarginAcc",
                                                   "BusinessDebt"};
constexpr const char *kDebtYearsField[kDebts] = {"CreditCardRepay", "MortgageRepay", "InvPropRepay", "MarginRepay",
                                                 "BusinessDebtRepay"};

TFees feesOf(std::string_view code)
{
    // The unsigned char cast keeps toupper defined for bytes above 127.
    const char c = code.empty() ? 'I' : char(std::toupper(static_cast<unsigned char>(code.front())));
    if (c == 'R')
        return {0.014, 120};
    if (c == 'S')
        return {0.003, 3500};
    return {0.0085, 80};
}

// A comma list as the client record keeps it ("100.000,100.000,0.000,"): empty
// fields are skipped and a short list repeats its last value.
template <size_t N> std::array<double, N> yearlyValues(std::string_view list)
{
    std::array<double, N> out{};
    size_t n = 0;
    double last = 0;
    // Stops once N values are kept, so extra entries are ignored; "100,,50" with N = 4 keeps 100
    // and 50, and the padding below makes it 100, 50, 50, 50.
    while (!list.empty() && n < N) {
        const size_t comma = list.find(',');
        const std::string_view part = Trimmed(list.substr(0, comma));
        if (!part.empty())
            out[n++] = last = std::clamp(ToNumber(part), -1e12, 1e12);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    // An empty or all-blank list leaves last at 0, so every year is 0.
    for (; n < N; ++n)
        out[n] = last;
    return out;
}

// Record field names for one person; entry 0 of kPersonFields is the client and entry 1 the
// partner.
struct TPersonFields {
    const char *gender, *health, *dob, *nra, *salary, *work, *savings, *postRxWork, *postRxSavings, *postRxYears,
        *fund, *super, *deathNow, *deathNRA, *bequestFixed, *bequestOther, *rxIncome;
};
constexpr TPersonFields kPersonFields[2] = {
    {"Gender", "Health", "DOB", "NRA", "Salary1", "TimeWorked1", "SavingsPerc1", "PostRxWork1", "PostRxWorkSavings1",
     "PostRxWorkYrs1", "ClientSuperFund", "Super1", "SAAR_Death_Now_1", "SAAR_Death_NRA_1", "QxBenFixed1",
     "QxBenOtherPerc1", "RxIncome1"},
    {"PartnerGender", "PartnerHealth", "PartnerDOB", "PartnerNRA", "Salary2", "TimeWorked2", "SavingsPerc2",
     "PostRxWork2", "PostRxWorkSavings2", "PostRxWorkYrs2", "PartnerSuperFund", "Super2", "SAAR_Death_Now_2",
     "SAAR_Death_NRA_2", "QxBenFixed2", "QxBenOtherPerc2", "RxIncome2"},
};

} // namespace

THousehold householdOf(const TClientRow &client, const TFormFields &f, int today, int horizonYears)
{
    // A missing field reads as an empty view; the views point into client.values and last only as
    // long as client does.
    auto rec = [&](const char *name) -> std::string_view {
        const auto it = client.values.find(name);
        return it == client.values.end() ? std::string_view() : std::string_view(it->second);
    };
    // Amounts are kept within a trillion either way, so that no sum overflows to infinity.
    auto bounded = [](double v) { return std::clamp(v, -1e12, 1e12); };
    // num reads the record alone, while number takes the request's value when it sends one and
    // falls back to the record's.
    auto num = [&](const char *name) { return bounded(ToNumber(rec(name))); };
    // The request's strategy fields carry the record's names.
    auto text = [&](const char *name) { return f.Has(name) ? f.Get(name) : std::string(rec(name)); };
    auto number = [&](const char *name) { return bounded(FieldNumber(f, name, num(name))); };

    THousehold h;
    h.clientId = client.client_id;
    const std::string_view couple = rec("Couple");
    // Only "True", "true" or "1" make a couple; a missing or other value means single.
    h.couple = couple == "True" || couple == "true" || couple == "1";
    // Starts above any real age so the client's age, read on every call, always replaces it.
    double youngest = 200;
    for (int i = 0; i < 2; ++i) {
        const TPersonFields &n = kPersonFields[i];
        TPerson &p = h.p[i];
        // The partner is filled in only for a couple; otherwise that TPerson keeps its defaults.
        p.present = i == 0 || h.couple;
        if (!p.present)
            continue;
        p.age = AgeOn(rec(n.dob), today);
        youngest = std::min(youngest, p.age);
        p.gender = rec(n.gender);
        p.health = rec(n.health);
        p.life = TLife::Of(p.age, p.gender, p.health);
        p.nra = ClampedInt(number(n.nra), 0, 150);
        // The first year at whose end the person has reached the retirement age; 0: retired already.
        p.retireYear = p.age >= p.nra ? 0 : ClampedInt(std::ceil(p.nra - p.age - 1e-9), 1, 150);
        // The part of the retirement year still worked: age 60.3, NRA 65, retireYear 5 gives 65 −
        // 64.3 = 0.7; someone already retired gets a negative value, clamped to 0.
        p.lastYearShare = std::clamp(p.nra - (p.age + p.retireYear - 1), 0.0, 1.0);
        p.salary = num(n.salary);
        // The request may send its own work and savings lists, each read as 50 yearly values.
        p.work = yearlyValues<50>(text(n.work));
        p.savings = yearlyValues<50>(text(n.savings));
        p.postRxWork = number(n.postRxWork);
        p.postRxYears = ClampedInt(number(n.postRxYears), 0, 150);
        p.postRxSavings = num(n.postRxSavings);
        p.fund = text(n.fund);
        p.fees = feesOf(p.fund);
        p.super = num(n.super);
        p.deathCoverNow = num(n.deathNow);
        p.deathCoverNRA = num(n.deathNRA);
        p.bequestFixed = num(n.bequestFixed);
        p.bequestOtherPerc = num(n.bequestOther);
        p.rxIncome = yearlyValues<20>(rec(n.rxIncome));
    }
    // A given horizon wins; otherwise the table runs to the youngest person's age 100: youngest
    // 42.6 gives 100 − 42 = 58 years, kept within 1 to 100.
    h.years = horizonYears > 0 ? horizonYears : std::clamp(100 - int(std::floor(youngest)), 1, 100);
    // The household's retirement year is the client's.
    h.yrRetired = h.p[0].retireYear;
    h.cash = num("Cash");
    h.home = num("Home");
    h.invProp = num("InvProperties");
    h.nonSuper = num("Shares") + num("OwnBusiness");
    h.personalAssets = num("NonFinAssets");
    h.rent = num("RentIncome");
    for (int d = 0; d < kDebts; ++d) {
        h.debt[d] = num(kDebtBalanceField[d]);
        h.debtYears[d] = ClampedInt(num(kDebtYearsField[d]), 0, 150);
    }
    // Turns a percentage into a fraction: 70 gives 0.7, with anything outside 0 to 100 clamped.
    auto share = [](double percent) { return std::clamp(percent / 100, 0.0, 1.0); };
    h.nonSuperGrowthNow = share(num("NonSuperGrowthNow"));
    h.nonSuperGrowthNRA = share(num("NonSuperGrowthNRA"));
    h.gNow = share(number("SuperGrowthNow"));
    h.gNRA = share(number("SuperGrowthNRA"));
    h.g85 = share(number("SuperGrowth85"));
    h.homeRelease = share(FieldNumber(f, "HomeEqReleasePerc", 0));
    const std::string code = f.Get("AgePensionEscRate");
    // Any value other than "N", "0" or "W", an empty one included, becomes 'C'; front() is reached
    // only after a one-character match.
    h.pension = code == "N" || code == "0" || code == "W" ? code.front() : 'C';
    // Proportions of the planned discretionary spending and bequest: 100 = as planned.
    h.discShare = std::max(0.0, FieldNumber(f, "PropnOfDiscSpendingConsumed", 100) / 100);
    h.bequestShare = std::max(0.0, FieldNumber(f, "PropnOfDeathBenConsumed", 100) / 100);
    h.rxJoint = yearlyValues<20>(rec("RxIncomeJoint"));
    h.discSpend = yearlyValues<20>(rec("DiscSpendInRx"));
    h.consumption = std::clamp(FieldNumber(f, "AnnualConsumption", 0), 0.0, 1e12);
    return h;
}

} // namespace models::projection
