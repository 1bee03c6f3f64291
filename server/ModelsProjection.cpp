// The household projection one year at a time, and the market it runs in.
#include "ModelsProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace models::projection {

namespace {

// A person's age in year t is the age at its end: the audit's age column, retirement,
// super access, the growth share and the age pension all read this one age.
double ageIn(const TPerson &p, int t) { return p.age + t; }

// The balances at the end of the year.
void recordEnd(double *c, const TState &s)
{
    c[cHomeEnd] = s.home;
    c[cMortgageEnd] = s.debt[kMortgage];
    c[cInvPropEnd] = s.invProp;
    c[cInvPropDebtEnd] = s.debt[kInvPropDebt];
    c[cSharesEnd] = s.nonSuper;
    c[cMarginEnd] = s.debt[kMarginDebt] + s.debt[kBusinessDebt];
    c[cCashEnd] = s.cash;
    c[cCardEnd] = s.debt[kCreditCard];
    c[cPersonalEnd] = s.personalAssets;
    c[cSuperEnd1] = s.super[0];
    c[cSuperEnd2] = s.super[1];
}

// Takes up to `amount` from cash, then non-super investments, then the super of
// the people in `fromSuper` (in proportion); returns what it took.
double withdraw(TState &s, double amount, const bool fromSuper[2], double *superTaken = nullptr)
{
    double left = std::max(0.0, amount);
    const double cash = std::min(left, std::max(0.0, s.cash));
    s.cash -= cash;
    left -= cash;
    const double ns = std::min(left, std::max(0.0, s.nonSuper));
    s.nonSuper -= ns;
    left -= ns;
    const double pool = (fromSuper[0] ? s.super[0] : 0) + (fromSuper[1] ? s.super[1] : 0);
    if (left > 0 && pool > 0) {
        const double take = std::min(left, pool);
        for (int i = 0; i < 2; ++i)
            if (fromSuper[i]) {
                const double part = take * s.super[i] / pool;
                s.super[i] -= part;
                if (superTaken)
                    superTaken[i] += part;
            }
        left -= take;
    }
    return std::max(0.0, amount) - left;
}

// A death at the start of year t; the last one settles the estate.
void die(const THousehold &h, TState &s, int who, int t)
{
    s.alive[who] = false;
    const TPerson &p = h.p[who];
    double cover = 0;
    if (t <= p.retireYear) {
        const double along = double(t - 1) / std::max(1, p.retireYear);
        cover = (p.deathCoverNow + (p.deathCoverNRA - p.deathCoverNow) * along) * s.price;
    }
    const int other = 1 - who;
    if (s.alive[other]) {
        // The survivor keeps the deceased's super and insurance; the deceased's own bequest is paid now.
        s.super[other] += s.super[who] + cover;
        s.super[who] = 0;
        const double gift = p.bequestFixed * h.bequestShare;
        const bool survivorsSuper[2] = {other == 0, other == 1};
        const double paid = withdraw(s, gift * s.price, survivorsSuper);
        s.bequestPaid += paid / s.price;
        s.reserve = std::max(0.0, s.reserve - gift);
        return;
    }
    s.super[who] += cover;
    settleEstate(s);
    // The estate goes to the heirs: nothing is left in the household.
    s.cash = s.nonSuper = s.home = s.invProp = s.personalAssets = s.reserve = 0;
    s.super[0] = s.super[1] = 0;
    std::fill(std::begin(s.debt), std::end(s.debt), 0.0);
    s.ended = true;
}

// Growth-asset share of a person's super at an age: from now to retirement,
// from retirement to 85 (both straight lines), constant from 85.
double superGrowth(const THousehold &h, const TPerson &p, double age)
{
    if (age >= 85)
        return h.g85;
    if (p.age < p.nra && age < p.nra)
        return h.gNow + (h.gNRA - h.gNow) * (age - p.age) / (p.nra - p.age);
    const double from = std::max<double>(p.nra, p.age);
    if (from >= 85)
        return h.g85;
    return h.gNRA + (h.g85 - h.gNRA) * (age - from) / (85 - from);
}

// Resident income tax with the Medicare levy; brackets in today's dollars,
// indexed with prices; seniors pay nothing on the first $33,000.
double incomeTax(double income, double price, bool senior)
{
    const double x = income / price;
    double tax = 0.16 * std::clamp(x - 18200, 0.0, 26800.0) + 0.30 * std::clamp(x - 45000, 0.0, 90000.0)
        + 0.37 * std::clamp(x - 135000, 0.0, 55000.0) + 0.45 * std::max(0.0, x - 190000);
    if (senior)
        tax = std::max(0.0, tax - 2368);
    if (x > (senior ? 43000 : 27000))
        tax += 0.02 * x;
    return tax * price;
}

struct TPension {
    double paid = 0, assets = 0, assetsCut = 0, incomeCut = 0, maxRate = 0;
};

// The age pension from 67: the lower of the assets test and the income test
// (deemed income on financial assets), both in today's dollars and indexed by
// the escalation code: "N" none, "0" constant in nominal terms, "C" with
// prices, "W" with wages.
TPension agePension(const THousehold &h, const TState &s, const double age[2], const double work[2],
                    double otherIncome)
{
    TPension r;
    if (h.pension == 'N')
        return r;
    const double index = h.pension == '0' ? 1.0 : h.pension == 'W' ? s.wage : s.price;
    int eligible = 0;
    double super = 0, workIncome = 0;
    for (int i = 0; i < 2; ++i) {
        if (!s.alive[i])
            continue;
        if (age[i] >= kPensionAge) {
            ++eligible;
            super += s.super[i]; // super is assessed from pension age only
        }
        workIncome += std::max(0.0, work[i] - 7800 * index); // work bonus
    }
    if (eligible == 0)
        return r;
    const bool pair = s.alive[0] && s.alive[1];
    const double financial = std::max(0.0, s.cash) + s.nonSuper + super;
    r.assets = std::max(0.0, financial + s.invProp - s.debt[kInvPropDebt] + s.personalAssets - s.debt[kMarginDebt]
                                 - s.debt[kBusinessDebt]);
    const double deemingThreshold = (pair ? 103800 : 62600) * index;
    const double deemed =
        0.0025 * std::min(financial, deemingThreshold) + 0.0225 * std::max(0.0, financial - deemingThreshold);
    r.maxRate = (pair ? 43700 : 29000) * index;
    const double assetsFree = ((pair ? 451500 : 301750) + (s.home > 0 ? 0 : 240000)) * index;
    r.assetsCut = std::max(0.0, r.assets - assetsFree) * 0.078;
    r.incomeCut = std::max(0.0, deemed + otherIncome + workIncome - (pair ? 9672 : 5512) * index) * 0.5;
    r.paid = std::max(0.0, r.maxRate - std::max(r.assetsCut, r.incomeCut)) * (pair && eligible == 1 ? 0.5 : 1.0);
    return r;
}

void advancePrices(TState &s)
{
    s.price *= 1 + kInflation;
    s.wage *= (1 + kInflation) * (1 + kRealWageGrowth);
}

// ---- The phases of a year ----

// The year being projected, as each phase reads it.
struct TYear {
    int t = 0;
    bool retired = false;
    size_t k = 0; // the year of retirement, for the 20-year lists
    size_t y = 0; // the year, for the 50-year lists
    double age[2] = {0, 0};
    double price = 1, wage = 1;
    double g = 0, d = 0; // the returns of growth and of defensive assets
};

TYear yearOf(const THousehold &h, const TScenario &sc, int t, const TState &s)
{
    TYear yr;
    yr.t = t;
    yr.retired = t > h.yrRetired;
    yr.k = size_t(std::clamp(t - h.yrRetired, 1, 20) - 1);
    yr.y = size_t(std::min(t, 50) - 1);
    for (int i = 0; i < 2; ++i)
        yr.age[i] = ageIn(h.p[i], t);
    yr.price = s.price;
    yr.wage = s.wage;
    yr.g = sc.growth[t - 1];
    yr.d = sc.defensive[t - 1];
    return yr;
}

// Recording: the year's rates and the balances at its start.
void recordStart(const THousehold &h, int t, const TState &s, double *c)
{
    c[cYear] = t;
    for (int i = 0; i < 2; ++i)
        c[cAge1 + i] = h.p[i].present ? std::floor(ageIn(h.p[i], t)) : 0;
    c[cInflation] = t == 1 ? 0 : kInflation; // the first row is priced in today's dollars
    c[cWageInflation] = t == 1 ? 0 : (1 + kInflation) * (1 + kRealWageGrowth) - 1;
    c[cPriceIndex] = s.price;
    c[cWageIndex] = s.wage;
    c[cHomeGrowth] = kPropertyGrowth;
    c[cRentalYield] = s.invProp > 0 ? h.rent * s.price / s.invProp : 0;
    c[cCashReturn] = kCashRate;
    c[cMortgageRate] = kDebtRate[kMortgage];
    c[cCardRate] = kDebtRate[kCreditCard];
    c[cMarginRate] = kDebtRate[kMarginDebt];
    c[cHomeStart] = s.home;
    c[cMortgageStart] = s.debt[kMortgage];
    c[cInvPropStart] = s.invProp;
    c[cInvPropDebtStart] = s.debt[kInvPropDebt];
    c[cSharesStart] = s.nonSuper;
    c[cMarginStart] = s.debt[kMarginDebt] + s.debt[kBusinessDebt];
    c[cCashStart] = s.cash;
    c[cCardStart] = s.debt[kCreditCard];
    c[cPersonalStart] = s.personalAssets;
    c[cSuperStart1] = s.super[0];
    c[cSuperStart2] = s.super[1];
}

// Deaths, at the start of the year.
void deaths(const THousehold &h, const TScenario &sc, int t, TState &s)
{
    for (int i = 0; i < 2; ++i)
        if (s.alive[i] && sc.die[i] == t)
            die(h, s, i, t);
}

// Recording: each person's status once the year's deaths are known.
void recordStatus(const THousehold &h, int t, const TState &s, TRow &row)
{
    for (int i = 0; i < 2; ++i)
        row.status[i] = !h.p[i].present ? "N.A."
            : !s.alive[i]                ? "Dead"
            : t < h.p[i].retireYear      ? "Active"
            : t == h.p[i].retireYear     ? "Retires"
                                         : "Retired";
}

// Downsizing in the first year of retirement.
void releaseHomeEquity(const THousehold &h, const TYear &yr, TState &s, double *c)
{
    c[cHomeReleased] = 0;
    if (yr.retired && yr.t == h.yrRetired + 1 && h.homeRelease > 0 && s.home > 0) {
        const double released = s.home * h.homeRelease;
        s.home -= released;
        double proceeds = released * (1 - kHomeReleaseCost);
        const double repaid = std::min(proceeds, s.debt[kMortgage]);
        s.debt[kMortgage] -= repaid;
        proceeds -= repaid;
        s.nonSuper += proceeds;
        s.yrHomeRelease = yr.t;
        if (h.homeRelease >= 1)
            s.yrSellHome = yr.t;
        c[cHomeReleased] = released;
    }
}

// What the year brings in and pays out before spending (nominal dollars).
struct TFlows {
    double work[2] = {0, 0}, superCont[2] = {0, 0}, saved[2] = {0, 0};
    double annuities = 0, rent = 0, pension = 0;
    double cashInterest = 0, nsEarnings = 0, nsTaxed = 0;
    double interest[kDebts] = {}, paid[kDebts] = {};
    double tax = 0;
};

// Work and savings, retirement incomes and rent.
void earn(const THousehold &h, const TYear &yr, const TState &s, TFlows &f, double *c)
{
    for (int i = 0; i < 2; ++i) {
        const TPerson &p = h.p[i];
        double total = 0, empIncome = 0, post = 0;
        if (s.alive[i] && yr.t <= p.retireYear) {
            empIncome = p.salary * yr.wage * p.work[yr.y] / 100 * (yr.t == p.retireYear ? p.lastYearShare : 1.0);
            total = empIncome * p.savings[yr.y] / 100;
        } else if (s.alive[i] && yr.t <= p.retireYear + p.postRxYears) {
            post = p.postRxWork * yr.price;
            total = post * p.postRxSavings / 100;
        }
        f.work[i] = empIncome + post;
        f.superCont[i] = std::min(std::max(0.0, total), kConcessionalCap * yr.wage);
        f.saved[i] = std::max(0.0, total) - f.superCont[i];
        c[cEmpIncome1 + i] = f.work[i];
        c[cSavings1 + i] = f.superCont[i] + f.saved[i];
    }
    c[cRxIncome1] = c[cRxIncome2] = c[cRxIncomeJoint] = 0;
    if (yr.retired) {
        for (int i = 0; i < 2; ++i)
            if (s.alive[i]) {
                c[cRxIncome1 + i] = h.p[i].rxIncome[yr.k] * yr.price;
                f.annuities += c[cRxIncome1 + i];
            }
        c[cRxIncomeJoint] = h.rxJoint[yr.k] * yr.price;
        f.annuities += c[cRxIncomeJoint];
    }
    f.rent = s.invProp > 0 ? h.rent * yr.price : 0;
    c[cRent] = f.rent;
}

// Investment returns on the start balances; super takes its contributions,
// taxes and fees; property grows, personal assets lose value.
void grow(const THousehold &h, const TYear &yr, TState &s, TFlows &f, double *c)
{
    f.cashInterest = std::max(0.0, s.cash) * kCashRate;
    const double nsGrowth = yr.retired ? h.nonSuperGrowthNRA : h.nonSuperGrowthNow;
    const double nsReturn = nsGrowth * yr.g + (1 - nsGrowth) * yr.d;
    f.nsEarnings = s.nonSuper * nsReturn;
    f.nsTaxed = std::max(0.0, f.nsEarnings) * kTaxedShareOfNonSuperReturn;
    c[cNonSuperReturn] = nsReturn;
    c[cDividends] = f.nsTaxed;
    c[cSharesGain] = f.nsEarnings - f.nsTaxed;
    c[cCashInterest] = f.cashInterest;
    for (int i = 0; i < 2; ++i) {
        const TPerson &p = h.p[i];
        const double share = s.alive[i] ? superGrowth(h, p, yr.age[i]) : 0;
        const double ret = share * yr.g + (1 - share) * yr.d;
        const double earnings = s.super[i] * ret;
        const double earningsTax = yr.t <= p.retireYear && earnings > 0 ? earnings * kAccumulationEarningsTax : 0;
        const double fees =
            s.super[i] > 0 ? std::min(s.super[i], s.super[i] * p.fees.rate + p.fees.fixed * yr.price) : 0;
        const double contTax = f.superCont[i] * kContributionsTax;
        s.super[i] = std::max(0.0, s.super[i] + earnings - earningsTax - fees + f.superCont[i] - contTax);
        const int at = i == 0 ? cSuperStart1 : cSuperStart2; // the partner's block follows the client's
        c[cSuperReturn1 + i] = ret;
        c[at + (cSuperCont1 - cSuperStart1)] = f.superCont[i];
        c[at + (cContTax1 - cSuperStart1)] = contTax;
        c[at + (cSuperFees1 - cSuperStart1)] = fees;
        c[at + (cInsurance1 - cSuperStart1)] = 0;
        c[at + (cSuperReturnAmt1 - cSuperStart1)] = earnings - earningsTax;
    }
    c[cHomeGain] = s.home * kPropertyGrowth;
    c[cInvPropGain] = s.invProp * kPropertyGrowth;
    s.home *= 1 + kPropertyGrowth;
    s.invProp *= 1 + kPropertyGrowth;
    s.personalAssets *= 1 - kPersonalAssetsDepreciation;
}

// Debts: level repayments over the years left (all at once when none are left).
void repay(const THousehold &h, int t, TState &s, TFlows &f, double *c)
{
    for (int i = 0; i < kDebts; ++i) {
        const double balance = s.debt[i];
        if (balance <= 0)
            continue;
        f.interest[i] = balance * kDebtRate[i];
        const int left = h.debtYears[i] - (t - 1);
        f.paid[i] =
            left <= 1 ? balance + f.interest[i] : balance * kDebtRate[i] / (1 - std::pow(1 + kDebtRate[i], -left));
        s.debt[i] = std::max(0.0, balance + f.interest[i] - f.paid[i]);
    }
    c[cCardPaid] = f.paid[kCreditCard];
    c[cCardInterest] = f.interest[kCreditCard];
    c[cMortgagePaid] = f.paid[kMortgage];
    c[cMortgageInterest] = f.interest[kMortgage];
    c[cInvPropDebtPaid] = f.paid[kInvPropDebt];
    c[cInvPropInterest] = f.interest[kInvPropDebt];
    c[cMarginPaid] = f.paid[kMarginDebt] + f.paid[kBusinessDebt];
    c[cMarginInterest] = f.interest[kMarginDebt] + f.interest[kBusinessDebt];
}

// Tax: investment income (net of deductible interest), the pension and the
// joint annuity are shared between the living.
void payTax(const THousehold &h, const TYear &yr, const TState &s, TFlows &f, double *c)
{
    const int living = int(s.alive[0]) + int(s.alive[1]);
    const double shared = (f.cashInterest + f.nsTaxed + f.rent - f.interest[kInvPropDebt] - f.interest[kMarginDebt]
                           - f.interest[kBusinessDebt] + f.pension + (yr.retired ? h.rxJoint[yr.k] * yr.price : 0))
        / living;
    c[cTaxableIncome] = 0;
    for (int i = 0; i < 2; ++i) {
        double taxable = 0, personal = 0;
        if (s.alive[i]) {
            taxable = std::max(0.0, f.work[i] - f.superCont[i] + shared
                                        + (yr.retired ? h.p[i].rxIncome[yr.k] * yr.price : 0));
            personal = incomeTax(taxable, yr.price, yr.age[i] >= kPensionAge);
        }
        c[cTaxableIncome] += taxable;
        c[cTax1 + i] = personal;
        f.tax += personal;
    }
    c[cTaxOffsets] = f.interest[kInvPropDebt] + f.interest[kMarginDebt] + f.interest[kBusinessDebt];
    c[cNetTaxable] = c[cTaxableIncome];
    c[cTax] = f.tax;
}

// Income and tax: the year's net cash flow, before spending.
double incomeAndTax(const THousehold &h, const TYear &yr, TState &s, double *c)
{
    TFlows f;
    earn(h, yr, s, f, c);
    // The age pension, on the assets at the start of the year.
    f.pension = agePension(h, s, yr.age, f.work, f.rent + f.annuities).paid;
    c[cAgePension] = f.pension;
    grow(h, yr, s, f, c);
    repay(h, yr.t, s, f, c);
    payTax(h, yr, s, f, c);
    s.cash += f.cashInterest;
    s.nonSuper += f.nsEarnings + f.saved[0] + f.saved[1];
    const double debtPaid = std::accumulate(std::begin(f.paid), std::end(f.paid), 0.0);
    const double net = f.work[0] + f.work[1] + f.annuities + f.rent + f.pension - f.tax - f.superCont[0]
        - f.superCont[1] - f.saved[0] - f.saved[1] - debtPaid;
    c[cNetCashflow] = net;
    return net;
}

// What the year's spending wanted and got.
struct TSpending {
    double desired = 0, achieved = 0, minNeeds = 0, disc = 0, invPropSale = 0;
    double superTaken[2] = {0, 0};
};

// While working, spending is what income leaves; a deficit is drawn from
// savings, then goes on the card.
TSpending spendWorking(const THousehold &h, double net, int living, double price, TState &s)
{
    TSpending sp;
    sp.achieved = std::max(0.0, net);
    if (net < 0) {
        const bool noSuper[2] = {false, false};
        s.debt[kCreditCard] += -net - withdraw(s, -net, noSuper);
    }
    sp.desired = sp.achieved;
    sp.minNeeds = std::min(sp.achieved, (h.couple && living == 2 ? kModestCouple : kModestSingle) * price);
    sp.disc = sp.achieved - sp.minNeeds;
    return sp;
}

// In retirement, the goal, drawn from savings above the bequest kept back
// (and super the person may touch); the investment property is sold first
// when those do not reach.
TSpending spendRetired(const THousehold &h, double level, const TYear &yr, double net, int living, TState &s)
{
    TSpending sp;
    const bool pair = living == 2;
    const double goal = level * (h.couple && !pair ? kSurvivorSpending : 1.0);
    const double basic = std::min(goal, pair ? kModestCouple : kModestSingle);
    sp.minNeeds = basic * yr.price;
    sp.disc = (goal - basic + h.discSpend[yr.k] * h.discShare) * yr.price;
    sp.desired = sp.minNeeds + sp.disc;
    if (net >= sp.desired) {
        s.cash += net - sp.desired;
        sp.achieved = sp.desired;
        return sp;
    }
    const double need = sp.desired - net;
    bool access[2];
    for (int i = 0; i < 2; ++i)
        access[i] = s.alive[i]
            && (yr.age[i] >= kUnrestrictedAge || (yr.t > h.p[i].retireYear && yr.age[i] >= kPreservationAge));
    auto spendable = [&] {
        return std::max(0.0, std::max(0.0, s.cash) + s.nonSuper + (access[0] ? s.super[0] : 0)
                                 + (access[1] ? s.super[1] : 0) - s.reserve * yr.price);
    };
    if (spendable() < need && s.invProp > 0) {
        const double proceeds = s.invProp * (1 - kPropertySaleCost) - s.debt[kInvPropDebt];
        if (proceeds > 0) {
            sp.invPropSale = s.invProp;
            s.nonSuper += proceeds;
            s.invProp = 0;
            s.debt[kInvPropDebt] = 0;
            s.yrSellInvProp = yr.t;
        }
    }
    sp.achieved = net + withdraw(s, std::min(need, spendable()), access, sp.superTaken);
    if (sp.achieved < 0) {
        s.debt[kCreditCard] += -sp.achieved;
        sp.achieved = 0;
    }
    return sp;
}

// Spending and withdrawals, and a retirement year's shortfall; true when it fell short.
bool spend(const THousehold &h, double level, const TYear &yr, double net, TState &s, double *c)
{
    const int living = int(s.alive[0]) + int(s.alive[1]);
    const double cashBefore = s.cash, nonSuperBefore = s.nonSuper, superBefore = s.super[0] + s.super[1];
    const TSpending sp =
        yr.retired ? spendRetired(h, level, yr, net, living, s) : spendWorking(h, net, living, yr.price, s);
    bool shortfall = false;
    if (yr.retired) {
        shortfall = sp.achieved < sp.desired - 1;
        ++s.retiredYears;
        if (shortfall) {
            ++s.yrsShortfall;
            if (s.yrShortfall == 0)
                s.yrShortfall = yr.t;
            s.shortfallDepth += (sp.desired - sp.achieved) / sp.desired;
        }
        if (s.yrSellNonSuper == 0 && nonSuperBefore > 1 && s.nonSuper <= 1)
            s.yrSellNonSuper = yr.t;
        if (s.yrSellSuper == 0 && superBefore > 1 && s.super[0] + s.super[1] <= 1)
            s.yrSellSuper = yr.t;
    }
    c[cInvPropSale] = sp.invPropSale;
    c[cCashUsage] = std::max(0.0, cashBefore - s.cash);
    c[cLiquidityRelease] = std::max(0.0, nonSuperBefore - s.nonSuper);
    c[cSuperWithdrawn] = sp.superTaken[0] + sp.superTaken[1];
    c[cMinNeeds] = sp.minNeeds;
    c[cDiscDesires] = sp.disc;
    c[cConsAchieved] = sp.achieved;
    c[cConsDesired] = sp.desired;
    return shortfall;
}

} // namespace

double netWealth(const TState &s)
{
    return s.home - s.debt[kMortgage] + s.invProp - s.debt[kInvPropDebt] + s.nonSuper - s.debt[kMarginDebt]
        - s.debt[kBusinessDebt] + s.super[0] + s.super[1] + s.cash - s.debt[kCreditCard];
}

TState initialState(const THousehold &h)
{
    TState s;
    s.cash = h.cash;
    s.nonSuper = h.nonSuper;
    s.home = h.home;
    s.invProp = h.invProp;
    s.personalAssets = h.personalAssets;
    for (int i = 0; i < 2; ++i) {
        s.super[i] = h.p[i].present ? h.p[i].super : 0;
        s.alive[i] = h.p[i].present;
    }
    std::copy(std::begin(h.debt), std::end(h.debt), s.debt);
    return s;
}

void settleEstate(TState &s)
{
    s.bequest[0] = netWealth(s) / s.price + s.bequestPaid;
    s.bequest[1] = (s.super[0] + s.super[1]) / s.price;
    s.bequest[2] = (s.home - s.debt[kMortgage]) / s.price;
}

bool projectYear(const THousehold &h, const TScenario &sc, double level, int t, TState &s, TRow *row)
{
    double scratch[kColumns];
    double *c = row ? row->v : scratch;
    recordStart(h, t, s, c);
    deaths(h, sc, t, s);
    if (row)
        recordStatus(h, t, s, *row);
    if (s.ended) {
        recordEnd(c, s);
        advancePrices(s);
        return false;
    }
    const TYear yr = yearOf(h, sc, t, s);
    releaseHomeEquity(h, yr, s, c);
    const double net = incomeAndTax(h, yr, s, c);
    const bool shortfall = spend(h, level, yr, net, s, c);
    recordEnd(c, s);
    advancePrices(s);
    return shortfall;
}

TRetirementWealth enterRetirement(const THousehold &h, TState &s)
{
    TRetirementWealth w;
    if (s.ended)
        return w;
    w.reached = true;
    w.house = (s.home - s.debt[kMortgage]) / s.price;
    w.shares = (s.nonSuper - s.debt[kMarginDebt] - s.debt[kBusinessDebt]) / s.price;
    w.super = (s.super[0] + s.super[1]) / s.price;
    w.cash = (s.cash - s.debt[kCreditCard]) / s.price;
    w.invProp = (s.invProp - s.debt[kInvPropDebt]) / s.price;
    w.other = s.personalAssets / s.price;
    double fixed = 0, otherPerc = 0;
    for (int i = 0; i < 2; ++i)
        if (s.alive[i]) {
            fixed += h.p[i].bequestFixed;
            otherPerc = std::max(otherPerc, h.p[i].bequestOtherPerc);
        }
    const double financial = std::max(0.0, w.shares + w.super + w.cash);
    s.reserve = h.bequestShare * (fixed + std::clamp(otherPerc, 0.0, 100.0) / 100 * financial);
    return w;
}

// ---- The market ----

TMarketRisk marketRisk(const THousehold &h)
{
    const double g = (h.gNRA + h.g85) / 2;
    const double mean = g * kGrowthMean + (1 - g) * kDefensiveMean;
    const double vol = std::hypot(g * kGrowthVol, (1 - g) * kDefensiveVol);
    const double z = mean / vol;
    const double probLoss = NormalCdf(-z);
    const double density = std::exp(-0.5 * z * z) / std::sqrt(2 * std::numbers::pi);
    return {probLoss, probLoss > 0 ? vol * density / probLoss - mean : 0, vol};
}

void fillPath(TRng &rng, int years, bool stratified, double z, double *growth, double *defensive)
{
    for (int t = 0; t < years; ++t) {
        growth[t] = rng.Normal();
        defensive[t] = rng.Normal();
    }
    if (stratified) {
        const int n = std::min(years, kStratifiedYears);
        const double mean = std::accumulate(growth, growth + n, 0.0) / n;
        const double shift = z / std::sqrt(double(n)) - mean;
        for (int t = 0; t < n; ++t)
            growth[t] += shift;
    }
    for (int t = 0; t < years; ++t) {
        growth[t] = std::max(-0.9, kGrowthMean + kGrowthVol * growth[t]);
        defensive[t] = std::max(-0.9, kDefensiveMean + kDefensiveVol * defensive[t]);
    }
}

} // namespace models::projection
