// The household projection: one year at a time for a client (and partner),
// under one investment path and one pair of death years. The single forecast
// runs it once with an audit table; efficacy and sustainable consumption run
// it over stratified investment and demographic simulations.
#include "ModelsInternal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace models {

namespace {

// ---- Assumptions (nominal rates a year) ----
constexpr double kInflation = 0.025;
constexpr double kRealWageGrowth = 0.01;
constexpr double kGrowthMean = 0.09, kGrowthVol = 0.13;
constexpr double kDefensiveMean = 0.04, kDefensiveVol = 0.03;
constexpr double kCashRate = 0.03;
constexpr double kPropertyGrowth = 0.045;
constexpr double kPersonalAssetsDepreciation = 0.05;
constexpr double kPropertySaleCost = 0.03, kHomeReleaseCost = 0.05;
constexpr double kContributionsTax = 0.15, kAccumulationEarningsTax = 0.075;
constexpr double kConcessionalCap = 30000;
constexpr double kTaxedShareOfNonSuperReturn = 0.5; // franking, the capital-gains discount and deferral
constexpr double kSurvivorSpending = 0.7;
constexpr double kModestCouple = 39666, kModestSingle = 27595; // ASFA modest standard, today's dollars
constexpr double kPreservationAge = 60, kUnrestrictedAge = 65, kPensionAge = 67;
constexpr int kStratifiedYears = 30;   // the investment paths are stratified by their mean over these years
constexpr double kMaxLevel = 5e6;      // the highest consumption the level search tries
constexpr int kMaxSimulations = 10000;

enum TDebt { kCreditCard, kMortgage, kInvPropDebt, kMarginDebt, kBusinessDebt, kDebts };
constexpr double kDebtRate[kDebts] = {0.18, 0.062, 0.065, 0.08, 0.08};
constexpr const char *kDebtBalanceField[kDebts] = {"CreditCard", "Mortgage", "InvPropDebt", "MarginAcc",
                                                   "BusinessDebt"};
constexpr const char *kDebtYearsField[kDebts] = {"CreditCardRepay", "MortgageRepay", "InvPropRepay", "MarginRepay",
                                                 "BusinessDebtRepay"};

// ---- The audit table's columns, in the order of the workbook's Results sheet (columns B to CP) ----
enum TColumn {
    cYear, cAge1, cAge2, cStatus1, cStatus2,
    // rates of the year, then the cumulative price and wage indices
    cInflation, cWageInflation, cHomeGrowth, cRentalYield, cCashReturn, cNonSuperReturn, cSuperReturn1,
    cSuperReturn2, cMortgageRate, cCardRate, cMarginRate, cPriceIndex, cWageIndex,
    // incomes and savings
    cEmpIncome1, cEmpIncome2, cRxIncome1, cRxIncome2, cRxIncomeJoint, cSavings1, cSavings2,
    // home, investment property, shares (margin and business debt), cash and card, personal assets
    cHomeStart, cMortgageStart, cHomeGain, cMortgageInterest, cMortgagePaid, cHomeEnd, cMortgageEnd,
    cInvPropStart, cInvPropDebtStart, cInvPropGain, cInvPropInterest, cInvPropDebtPaid, cRent, cInvPropEnd,
    cInvPropDebtEnd,
    cSharesStart, cMarginStart, cSharesGain, cMarginInterest, cMarginPaid, cDividends, cSharesEnd, cMarginEnd,
    cCashStart, cCardStart, cCashInterest, cCardPaid, cCardInterest, cCashEnd, cCardEnd,
    cPersonalStart, cPersonalEnd,
    // tax
    cTaxableIncome, cTaxOffsets, cLongGains, cDeferredTaxRelease, cDeferredTaxAsset, cLongTaxableGains,
    cNetTaxable, cTax1, cTax2, cTax,
    // each partner's super
    cSuperStart1, cSuperCont1, cContTax1, cSuperFees1, cInsurance1, cSuperReturnAmt1, cSuperEnd1,
    cSuperStart2, cSuperCont2, cContTax2, cSuperFees2, cInsurance2, cSuperReturnAmt2, cSuperEnd2,
    cAgePension, cNetCashflow,
    // assets sold to pay for spending
    cMinWithdrawal, cCashUsage, cSuperWithdrawn, cInvPropSale, cHomeReleased, cLiquidityRelease,
    cMinNeeds, cDiscDesires, cConsAchieved, cConsDesired, kColumns
};
static_assert(kColumns == 93);
// The fields the program's forecast reader takes, by position.
static_assert(cInflation == 5 && cPriceIndex == 16 && cEmpIncome1 == 18 && cSavings1 == 23 && cHomeStart == 25
              && cMortgageStart == 26 && cMortgageInterest == 28 && cInvPropStart == 32 && cInvPropDebtStart == 33
              && cInvPropInterest == 35 && cRent == 37 && cSharesStart == 40 && cMarginStart == 41
              && cMarginInterest == 43 && cCashStart == 48 && cCardStart == 49 && cCashInterest == 50
              && cCardInterest == 52 && cPersonalStart == 55 && cTax == 66 && cSuperStart1 == 67 && cSuperCont1 == 68
              && cSuperStart2 == 74 && cSuperCont2 == 75 && cAgePension == 81 && cMinNeeds == 89
              && cConsDesired == 92);

constexpr const char *kColumnNames[kColumns] = {
    "Year", "Age1", "Age2", "Status1", "Status2", "Inflation", "WageInflation", "HomeGrowth", "RentalYield",
    "CashReturn", "NonSuperReturn", "SuperReturn1", "SuperReturn2", "MortgageRate", "CardRate", "MarginRate",
    "PriceIndex", "WageIndex", "EmpIncome1", "EmpIncome2", "RxIncome1", "RxIncome2", "RxIncomeJoint", "Savings1",
    "Savings2", "HomeStart", "MortgageStart", "HomeGain", "MortgageInterest", "MortgagePaid", "HomeEnd",
    "MortgageEnd", "InvPropStart", "InvPropDebtStart", "InvPropGain", "InvPropInterest", "InvPropDebtPaid", "Rent",
    "InvPropEnd", "InvPropDebtEnd", "SharesStart", "MarginStart", "SharesGain", "MarginInterest", "MarginPaid",
    "Dividends", "SharesEnd", "MarginEnd", "CashStart", "CardStart", "CashInterest", "CardPaid", "CardInterest",
    "CashEnd", "CardEnd", "PersonalAssetsStart", "PersonalAssetsEnd", "TaxableIncome", "TaxOffsets", "LongGains",
    "DeferredTaxRelease", "DeferredTaxAsset", "LongTaxableGains", "NetTaxable", "Tax1", "Tax2", "Tax",
    "SuperStart1", "SuperCont1", "ContributionsTax1", "SuperFees1", "Insurance1", "SuperReturn1Amount",
    "SuperEnd1", "SuperStart2", "SuperCont2", "ContributionsTax2", "SuperFees2", "Insurance2",
    "SuperReturn2Amount", "SuperEnd2", "AgePension", "NetCashflow", "MinWithdrawal", "CashUsage",
    "SuperWithdrawn", "InvPropSale", "HomeEquityReleased", "LiquidityRelease", "MinNeeds", "DiscDesires",
    "ConsAchieved", "ConsDesired",
};

// Decimals of a column: integers, rates, money.
int columnDecimals(int c)
{
    if (c == cYear || c == cAge1 || c == cAge2)
        return 0;
    return c >= cInflation && c <= cWageIndex ? 6 : 2;
}

// ---- The household ----
struct TFees {
    double rate, fixed;
};

TFees feesOf(std::string_view code)
{
    const char c = code.empty() ? 'I' : char(std::toupper(static_cast<unsigned char>(code.front())));
    if (c == 'R')
        return {0.014, 120};
    if (c == 'S')
        return {0.003, 3500};
    return {0.0085, 80};
}

struct TPerson {
    bool present = false;
    double age = 0; // now
    std::string gender, health;
    TLife life;
    int nra = 67;
    int retireYear = 0; // the year of retirement; 0 when retired already
    double lastYearShare = 1; // the part of that year worked, until the retirement age
    double salary = 0;
    std::array<double, 50> work{}, savings{}; // percent, year 1 .. 50 from now
    double postRxWork = 0, postRxSavings = 0;
    int postRxYears = 0;
    std::string fund;
    TFees fees{};
    double super = 0;
    double deathCoverNow = 0, deathCoverNRA = 0;
    double bequestFixed = 0, bequestOtherPerc = 0;
    std::array<double, 20> rxIncome{};
};

struct THousehold {
    std::string clientId;
    bool couple = false;
    TPerson p[2];
    int years = 1;     // rows of the projection
    int yrRetired = 0; // the client's last working year: retirement spending starts the year after
    double cash = 0, home = 0, invProp = 0, nonSuper = 0, personalAssets = 0, rent = 0;
    double debt[kDebts] = {};
    int debtYears[kDebts] = {};
    double nonSuperGrowthNow = 0.7, nonSuperGrowthNRA = 0.5;
    double gNow = 0.7, gNRA = 0.5, g85 = 0;
    double homeRelease = 0;
    char pension = 'C';
    double discShare = 1, bequestShare = 1;
    std::array<double, 20> rxJoint{}, discSpend{};
    double consumption = 0;
};

// A comma list as the client record keeps it ("100.000,100.000,0.000,"): empty
// fields are skipped and a short list repeats its last value.
template <size_t N> std::array<double, N> yearlyValues(std::string_view list)
{
    std::array<double, N> out{};
    size_t n = 0;
    double last = 0;
    while (!list.empty() && n < N) {
        const size_t comma = list.find(',');
        const std::string_view part = Trimmed(list.substr(0, comma));
        if (!part.empty())
            out[n++] = last = std::clamp(ToNumber(part), -1e12, 1e12);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    for (; n < N; ++n)
        out[n] = last;
    return out;
}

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

// The household from the stored record, with the request's strategy fields in
// place of the record's where the request sends them.
THousehold householdOf(const TClientRow &client, const TFormFields &f, int today, int horizonYears)
{
    auto rec = [&](const char *name) -> std::string_view {
        const auto it = client.values.find(name);
        return it == client.values.end() ? std::string_view() : std::string_view(it->second);
    };
    // Amounts are kept within a trillion either way, so that no sum overflows to infinity.
    auto bounded = [](double v) { return std::clamp(v, -1e12, 1e12); };
    auto num = [&](const char *name) { return bounded(ToNumber(rec(name))); };
    // The request's strategy fields carry the record's names.
    auto text = [&](const char *name) { return f.Has(name) ? f.Get(name) : std::string(rec(name)); };
    auto number = [&](const char *name) { return bounded(FieldNumber(f, name, num(name))); };

    THousehold h;
    h.clientId = client.client_id;
    const std::string_view couple = rec("Couple");
    h.couple = couple == "True" || couple == "true" || couple == "1";
    double youngest = 200;
    for (int i = 0; i < 2; ++i) {
        const TPersonFields &n = kPersonFields[i];
        TPerson &p = h.p[i];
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
        p.lastYearShare = std::clamp(p.nra - (p.age + p.retireYear - 1), 0.0, 1.0);
        p.salary = num(n.salary);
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
    h.years = horizonYears > 0 ? horizonYears : std::clamp(100 - int(std::floor(youngest)), 1, 100);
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
    auto share = [](double percent) { return std::clamp(percent / 100, 0.0, 1.0); };
    h.nonSuperGrowthNow = share(num("NonSuperGrowthNow"));
    h.nonSuperGrowthNRA = share(num("NonSuperGrowthNRA"));
    h.gNow = share(number("SuperGrowthNow"));
    h.gNRA = share(number("SuperGrowthNRA"));
    h.g85 = share(number("SuperGrowth85"));
    h.homeRelease = share(FieldNumber(f, "HomeEqReleasePerc", 0));
    const std::string code = f.Get("AgePensionEscRate");
    h.pension = code == "N" || code == "0" || code == "W" ? code.front() : 'C';
    // Proportions of the planned discretionary spending and bequest: 100 = as planned.
    h.discShare = std::max(0.0, FieldNumber(f, "PropnOfDiscSpendingConsumed", 100) / 100);
    h.bequestShare = std::max(0.0, FieldNumber(f, "PropnOfDeathBenConsumed", 100) / 100);
    h.rxJoint = yearlyValues<20>(rec("RxIncomeJoint"));
    h.discSpend = yearlyValues<20>(rec("DiscSpendInRx"));
    h.consumption = std::clamp(FieldNumber(f, "AnnualConsumption", 0), 0.0, 1e12);
    return h;
}

// ---- One year ----
struct TScenario {
    const double *growth = nullptr;
    const double *defensive = nullptr;
    int die[2] = {0, 0}; // the year each person dies (later than the table: survives it)
};

struct TState {
    double cash = 0, nonSuper = 0, home = 0, invProp = 0, personalAssets = 0;
    double super[2] = {0, 0};
    double debt[kDebts] = {};
    bool alive[2] = {false, false};
    bool ended = false;            // nobody left: the estate has been paid out
    double price = 1, wage = 1;    // price and wage level of the year being projected
    double reserve = 0;            // the planned bequest kept back in retirement (today's dollars)
    double bequestPaid = 0;        // bequests paid at the first death (today's dollars)
    double bequest[3] = {0, 0, 0}; // total, from super, from the home (today's dollars)
    int yrShortfall = 0, yrsShortfall = 0, retiredYears = 0;
    double shortfallDepth = 0; // sum over shortfall years of the share of spending not met
    int yrHomeRelease = 0, yrSellHome = 0, yrSellInvProp = 0, yrSellNonSuper = 0, yrSellSuper = 0;
};

struct TRow {
    double v[kColumns] = {};
    const char *status[2] = {"N.A.", "N.A."};
};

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

// Wealth net of debt, without personal assets.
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

// The estate at the last death (or at the end of the table) is the bequest.
void settleEstate(TState &s)
{
    s.bequest[0] = netWealth(s) / s.price + s.bequestPaid;
    s.bequest[1] = (s.super[0] + s.super[1]) / s.price;
    s.bequest[2] = (s.home - s.debt[kMortgage]) / s.price;
}

void die(const THousehold &h, TState &s, int who, int t, double &benefits, double &bequestsPaid)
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
        benefits += s.super[who] + cover;
        s.super[other] += s.super[who] + cover;
        s.super[who] = 0;
        const double gift = p.bequestFixed * h.bequestShare;
        const bool survivorsSuper[2] = {other == 0, other == 1};
        const double paid = withdraw(s, gift * s.price, survivorsSuper);
        bequestsPaid += paid;
        s.bequestPaid += paid / s.price;
        s.reserve = std::max(0.0, s.reserve - gift);
        return;
    }
    s.super[who] += cover;
    benefits += cover;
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

// Projects year t (1 = the coming year). Balances in the row are those at the
// start of the year; deaths happen at its start. Returns true when spending in
// retirement fell short of the goal.
bool projectYear(const THousehold &h, const TScenario &sc, double level, int t, TState &s, TRow *row)
{
    double scratch[kColumns];
    double *c = row ? row->v : scratch;
    const double price = s.price, wage = s.wage;
    c[cYear] = t;
    for (int i = 0; i < 2; ++i)
        c[cAge1 + i] = h.p[i].present ? std::floor(ageIn(h.p[i], t)) : 0;
    c[cInflation] = t == 1 ? 0 : kInflation; // the first row is priced in today's dollars
    c[cWageInflation] = t == 1 ? 0 : (1 + kInflation) * (1 + kRealWageGrowth) - 1;
    c[cPriceIndex] = price;
    c[cWageIndex] = wage;
    c[cHomeGrowth] = kPropertyGrowth;
    c[cRentalYield] = s.invProp > 0 ? h.rent * price / s.invProp : 0;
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

    double benefits = 0, bequestsPaid = 0;
    for (int i = 0; i < 2; ++i)
        if (s.alive[i] && sc.die[i] == t)
            die(h, s, i, t, benefits, bequestsPaid);
    if (row)
        for (int i = 0; i < 2; ++i)
            row->status[i] = !h.p[i].present ? "N.A."
                : !s.alive[i]                 ? "Dead"
                : t < h.p[i].retireYear       ? "Active"
                : t == h.p[i].retireYear      ? "Retires"
                                              : "Retired";
    const double g = sc.growth[t - 1], d = sc.defensive[t - 1];
    if (s.ended) {
        recordEnd(c, s);
        advancePrices(s);
        return false;
    }

    const bool retired = t > h.yrRetired;
    const size_t k = size_t(std::clamp(t - h.yrRetired, 1, 20) - 1); // year of retirement, for the 20-year lists
    const size_t y = size_t(std::min(t, 50) - 1);
    double age[2];
    for (int i = 0; i < 2; ++i)
        age[i] = ageIn(h.p[i], t);

    // Downsizing in the first year of retirement.
    c[cHomeReleased] = 0;
    if (retired && t == h.yrRetired + 1 && h.homeRelease > 0 && s.home > 0) {
        const double released = s.home * h.homeRelease;
        s.home -= released;
        double proceeds = released * (1 - kHomeReleaseCost);
        const double repaid = std::min(proceeds, s.debt[kMortgage]);
        s.debt[kMortgage] -= repaid;
        proceeds -= repaid;
        s.nonSuper += proceeds;
        s.yrHomeRelease = t;
        if (h.homeRelease >= 1)
            s.yrSellHome = t;
        c[cHomeReleased] = released;
    }

    // Work and savings.
    double work[2] = {0, 0}, superCont[2] = {0, 0}, saved[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const TPerson &p = h.p[i];
        double total = 0, empIncome = 0, post = 0;
        if (s.alive[i] && t <= p.retireYear) {
            empIncome = p.salary * wage * p.work[y] / 100 * (t == p.retireYear ? p.lastYearShare : 1.0);
            total = empIncome * p.savings[y] / 100;
        } else if (s.alive[i] && t <= p.retireYear + p.postRxYears) {
            post = p.postRxWork * price;
            total = post * p.postRxSavings / 100;
        }
        work[i] = empIncome + post;
        superCont[i] = std::min(std::max(0.0, total), kConcessionalCap * wage);
        saved[i] = std::max(0.0, total) - superCont[i];
        c[cEmpIncome1 + i] = work[i];
        c[cSavings1 + i] = superCont[i] + saved[i];
    }
    double annuities = 0;
    c[cRxIncome1] = c[cRxIncome2] = c[cRxIncomeJoint] = 0;
    if (retired) {
        for (int i = 0; i < 2; ++i)
            if (s.alive[i]) {
                c[cRxIncome1 + i] = h.p[i].rxIncome[k] * price;
                annuities += c[cRxIncome1 + i];
            }
        c[cRxIncomeJoint] = h.rxJoint[k] * price;
        annuities += c[cRxIncomeJoint];
    }
    const double rent = s.invProp > 0 ? h.rent * price : 0;
    c[cRent] = rent;

    // The age pension, on the assets at the start of the year.
    const TPension pension = agePension(h, s, age, work, rent + annuities);
    c[cAgePension] = pension.paid;

    // Investment returns on the start balances.
    const double cashInterest = std::max(0.0, s.cash) * kCashRate;
    const double nsGrowth = retired ? h.nonSuperGrowthNRA : h.nonSuperGrowthNow;
    const double nsReturn = nsGrowth * g + (1 - nsGrowth) * d;
    const double nsEarnings = s.nonSuper * nsReturn;
    const double nsTaxed = std::max(0.0, nsEarnings) * kTaxedShareOfNonSuperReturn;
    c[cNonSuperReturn] = nsReturn;
    c[cDividends] = nsTaxed;
    c[cSharesGain] = nsEarnings - nsTaxed;
    c[cCashInterest] = cashInterest;
    for (int i = 0; i < 2; ++i) {
        const TPerson &p = h.p[i];
        const double share = s.alive[i] ? superGrowth(h, p, age[i]) : 0;
        const double ret = share * g + (1 - share) * d;
        const double earnings = s.super[i] * ret;
        const double earningsTax = t <= p.retireYear && earnings > 0 ? earnings * kAccumulationEarningsTax : 0;
        const double fees = s.super[i] > 0 ? std::min(s.super[i], s.super[i] * p.fees.rate + p.fees.fixed * price) : 0;
        const double contTax = superCont[i] * kContributionsTax;
        s.super[i] = std::max(0.0, s.super[i] + earnings - earningsTax - fees + superCont[i] - contTax);
        const int at = i == 0 ? cSuperStart1 : cSuperStart2; // the partner's block follows the client's
        c[cSuperReturn1 + i] = ret;
        c[at + (cSuperCont1 - cSuperStart1)] = superCont[i];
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

    // Debts: level repayments over the years left (all at once when none are left).
    double interest[kDebts] = {}, paid[kDebts] = {};
    for (int i = 0; i < kDebts; ++i) {
        const double balance = s.debt[i];
        if (balance <= 0)
            continue;
        interest[i] = balance * kDebtRate[i];
        const int left = h.debtYears[i] - (t - 1);
        paid[i] = left <= 1 ? balance + interest[i] : balance * kDebtRate[i] / (1 - std::pow(1 + kDebtRate[i], -left));
        s.debt[i] = std::max(0.0, balance + interest[i] - paid[i]);
    }
    const double debtPaid = std::accumulate(std::begin(paid), std::end(paid), 0.0);
    c[cCardPaid] = paid[kCreditCard];
    c[cCardInterest] = interest[kCreditCard];
    c[cMortgagePaid] = paid[kMortgage];
    c[cMortgageInterest] = interest[kMortgage];
    c[cInvPropDebtPaid] = paid[kInvPropDebt];
    c[cInvPropInterest] = interest[kInvPropDebt];
    c[cMarginPaid] = paid[kMarginDebt] + paid[kBusinessDebt];
    c[cMarginInterest] = interest[kMarginDebt] + interest[kBusinessDebt];

    // Tax: investment income (net of deductible interest), the pension and the
    // joint annuity are shared between the living.
    const int living = int(s.alive[0]) + int(s.alive[1]);
    const double shared = (cashInterest + nsTaxed + rent - interest[kInvPropDebt] - interest[kMarginDebt]
                           - interest[kBusinessDebt] + pension.paid + (retired ? h.rxJoint[k] * price : 0))
        / living;
    double tax = 0;
    c[cTaxableIncome] = 0;
    for (int i = 0; i < 2; ++i) {
        double taxable = 0, personal = 0;
        if (s.alive[i]) {
            taxable = std::max(0.0, work[i] - superCont[i] + shared + (retired ? h.p[i].rxIncome[k] * price : 0));
            personal = incomeTax(taxable, price, age[i] >= kPensionAge);
        }
        c[cTaxableIncome] += taxable;
        c[cTax1 + i] = personal;
        tax += personal;
    }
    c[cTaxOffsets] = interest[kInvPropDebt] + interest[kMarginDebt] + interest[kBusinessDebt];
    c[cNetTaxable] = c[cTaxableIncome];
    c[cTax] = tax;

    s.cash += cashInterest;
    s.nonSuper += nsEarnings + saved[0] + saved[1];
    const double net = work[0] + work[1] + annuities + rent + pension.paid - tax - superCont[0] - superCont[1]
        - saved[0] - saved[1] - debtPaid;
    c[cNetCashflow] = net;

    // Spending: from income while working; in retirement the goal, drawn from
    // savings above the bequest kept back.
    const double cashBefore = s.cash, nonSuperBefore = s.nonSuper, superBefore = s.super[0] + s.super[1];
    double superTaken[2] = {0, 0};
    double desired = 0, achieved = 0, minNeeds = 0, disc = 0, invPropSale = 0;
    bool shortfall = false;
    if (!retired) {
        achieved = std::max(0.0, net);
        if (net < 0) {
            const bool noSuper[2] = {false, false};
            s.debt[kCreditCard] += -net - withdraw(s, -net, noSuper);
        }
        desired = achieved;
        minNeeds = std::min(achieved, (h.couple && living == 2 ? kModestCouple : kModestSingle) * price);
        disc = achieved - minNeeds;
    } else {
        const bool pair = living == 2;
        const double goal = level * (h.couple && !pair ? kSurvivorSpending : 1.0);
        const double basic = std::min(goal, pair ? kModestCouple : kModestSingle);
        minNeeds = basic * price;
        disc = (goal - basic + h.discSpend[k] * h.discShare) * price;
        desired = minNeeds + disc;
        if (net >= desired) {
            s.cash += net - desired;
            achieved = desired;
        } else {
            const double need = desired - net;
            bool access[2];
            for (int i = 0; i < 2; ++i)
                access[i] = s.alive[i]
                    && (age[i] >= kUnrestrictedAge || (t > h.p[i].retireYear && age[i] >= kPreservationAge));
            auto spendable = [&] {
                return std::max(0.0, std::max(0.0, s.cash) + s.nonSuper + (access[0] ? s.super[0] : 0)
                                         + (access[1] ? s.super[1] : 0) - s.reserve * price);
            };
            if (spendable() < need && s.invProp > 0) {
                const double proceeds = s.invProp * (1 - kPropertySaleCost) - s.debt[kInvPropDebt];
                if (proceeds > 0) {
                    invPropSale = s.invProp;
                    s.nonSuper += proceeds;
                    s.invProp = 0;
                    s.debt[kInvPropDebt] = 0;
                    s.yrSellInvProp = t;
                }
            }
            achieved = net + withdraw(s, std::min(need, spendable()), access, superTaken);
            if (achieved < 0) {
                s.debt[kCreditCard] += -achieved;
                achieved = 0;
            }
        }
        shortfall = achieved < desired - 1;
        ++s.retiredYears;
        if (shortfall) {
            ++s.yrsShortfall;
            if (s.yrShortfall == 0)
                s.yrShortfall = t;
            s.shortfallDepth += (desired - achieved) / desired;
        }
        if (s.yrSellNonSuper == 0 && nonSuperBefore > 1 && s.nonSuper <= 1)
            s.yrSellNonSuper = t;
        if (s.yrSellSuper == 0 && superBefore > 1 && s.super[0] + s.super[1] <= 1)
            s.yrSellSuper = t;
    }
    c[cInvPropSale] = invPropSale;
    c[cCashUsage] = std::max(0.0, cashBefore - s.cash);
    c[cLiquidityRelease] = std::max(0.0, nonSuperBefore - s.nonSuper);
    c[cSuperWithdrawn] = superTaken[0] + superTaken[1];
    c[cMinNeeds] = minNeeds;
    c[cDiscDesires] = disc;
    c[cConsAchieved] = achieved;
    c[cConsDesired] = desired;

    recordEnd(c, s);
    advancePrices(s);
    return shortfall;
}

// Wealth at retirement by kind, today's dollars.
struct TRetirementWealth {
    bool reached = false;
    double house = 0, shares = 0, super = 0, cash = 0, invProp = 0, other = 0;
    double Total() const { return house + shares + super + cash + invProp; }
};

// At the start of the first retirement year: the wealth reached and the bequest kept back from then on.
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

// Market figures of the retirement years under the normal model: the chance
// of a year with a loss, the average loss when one occurs, the volatility.
struct TMarketRisk {
    double probLoss, avgLoss, vol;
};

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

// An investment path: normal yearly returns; when stratified, the growth
// shocks' mean over the first years is set to z / sqrt(years), which keeps
// their joint distribution and places the path at a chosen quantile.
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

// ---- Single forecast ----

const char *pensionText(char code)
{
    switch (code) {
    case 'N': return "ignored";
    case '0': return "constant in nominal terms";
    case 'W': return "rising with wages";
    default: return "rising with prices";
    }
}

std::string clientDetails(const THousehold &h, const std::string &investment, const std::string &demography,
                          const int die[2])
{
    std::string out;
    auto money = [&](double v) { AppendNumber(out, v, 0); };
    auto line = [&] {
        if (!out.empty())
            out += "/r/n";
    };
    for (int i = 0; i < 2; ++i) {
        const TPerson &p = h.p[i];
        line();
        if (!p.present) {
            out += "Partner: none";
            continue;
        }
        out += i == 0 ? "Client: " : "Partner: ";
        out += IsMale(p.gender) ? "male" : "female";
        out += ", health " + (p.health.empty() ? std::string("Average") : p.health) + ", age ";
        AppendNumber(out, p.age, 1);
        out += ", retires at ";
        AppendInt(out, p.nra);
        out += " (after year ";
        AppendInt(out, p.retireYear);
        out += "), dies in year ";
        AppendInt(out, die[i]);
        out += "; salary ";
        money(p.salary);
        out += ", super ";
        money(p.super);
        out += " in fund ";
        out += p.fund.empty() ? "I" : p.fund;
        if (p.postRxYears > 0) {
            out += "; works ";
            AppendInt(out, p.postRxYears);
            out += " years after retiring for ";
            money(p.postRxWork);
        }
    }
    line();
    out += "Assets: cash ";
    money(h.cash);
    out += ", home ";
    money(h.home);
    out += ", investment property ";
    money(h.invProp);
    out += ", shares and business ";
    money(h.nonSuper);
    out += ", personal assets ";
    money(h.personalAssets);
    line();
    out += "Debts: credit card ";
    money(h.debt[kCreditCard]);
    out += ", mortgage ";
    money(h.debt[kMortgage]);
    out += ", property debt ";
    money(h.debt[kInvPropDebt]);
    out += ", margin and business debt ";
    money(h.debt[kMarginDebt] + h.debt[kBusinessDebt]);
    line();
    out += "Super growth assets: ";
    AppendNumber(out, h.gNow * 100, 0);
    out += "% now, ";
    AppendNumber(out, h.gNRA * 100, 0);
    out += "% at retirement, ";
    AppendNumber(out, h.g85 * 100, 0);
    out += "% from 85";
    line();
    out += "Retirement spending goal ";
    money(h.consumption);
    out += " a year (discretionary part at ";
    AppendNumber(out, h.discShare * 100, 0);
    out += "%), bequest plan at ";
    AppendNumber(out, h.bequestShare * 100, 0);
    out += "%, home equity released ";
    AppendNumber(out, h.homeRelease * 100, 0);
    out += "%, age pension ";
    out += pensionText(h.pension);
    line();
    out += "Investment scenario: " + investment + "; demographic scenario: " + demography;
    return out;
}

} // namespace

std::string SingleForecastReplyAt(const TClientRow &client, const TFormFields &request, int todayDays,
                                  int horizonYears)
{
    const THousehold h = householdOf(client, request, todayDays, horizonYears);
    const int n = h.years;

    // Investment: best-estimate returns ("D"), one numbered simulation ("S") or a
    // volatile path placed at a percentile ("P").
    std::vector<double> growth(size_t(n), kGrowthMean), defensive(size_t(n), kDefensiveMean);
    const std::string invType = request.Get("InvSimType"), invNo = request.Get("InvSimNo");
    std::string investment = "best estimate returns";
    if (invType == "S" || invType == "P") {
        TRng rng(SeedOf({h.clientId, invType, invNo}));
        const int number = ToInt(invNo, 1);
        const bool percentile = invType == "P";
        const double z = NormalQuantile(std::clamp(number, 1, 99) / 100.0);
        fillPath(rng, n, percentile, z, growth.data(), defensive.data());
        investment = (percentile ? "percentile " : "simulation ") + std::to_string(number);
    }
    // Demography: life expectancy plus the added years ("D") or a percentile of the lifetimes ("P").
    const std::string demType = request.Get("DemSimType");
    const int demNo = std::clamp(ToInt(request.Get("DemSimNo"), 50), 1, 99);
    const int addYears = std::clamp(ToInt(request.Get("AddLifeExpYrs"), 0), -200, 200);
    TScenario sc{growth.data(), defensive.data(), {0, 0}};
    for (int i = 0; i < 2; ++i)
        if (h.p[i].present)
            sc.die[i] = demType == "P" ? h.p[i].life.DeathYear(demNo / 100.0)
                                       : std::max(1, int(std::ceil(h.p[i].life.Expectancy() + addYears)));
    const std::string demography = demType == "P" ? "lifetime percentile " + std::to_string(demNo)
                                                  : "life expectancy + " + std::to_string(addYears) + " years";

    TState s = initialState(h);
    std::vector<TRow> rows(static_cast<size_t>(n));
    TRetirementWealth atNRA;
    if (h.yrRetired == 0)
        atNRA = enterRetirement(h, s);
    for (int t = 1; t <= n; ++t) {
        projectYear(h, sc, h.consumption, t, s, &rows[size_t(t - 1)]);
        if (t == h.yrRetired && t < n)
            atNRA = enterRetirement(h, s);
    }
    if (!s.ended)
        settleEstate(s);

    std::string audit;
    audit.reserve(size_t(n + 1) * kColumns * 10);
    for (int col = 0; col < kColumns; ++col) {
        if (col)
            audit += ',';
        audit += kColumnNames[col];
    }
    for (const TRow &r : rows) {
        audit += "/r/n";
        for (int col = 0; col < kColumns; ++col) {
            if (col)
                audit += ',';
            if (col == cStatus1 || col == cStatus2)
                audit += r.status[col - cStatus1];
            else
                AppendNumber(audit, r.v[col], columnDecimals(col));
        }
    }

    const TMarketRisk risk = marketRisk(h);
    TJsonWriter j;
    j.Integer("Yr1Dies", sc.die[0]);
    j.Integer("Yr2Dies", sc.die[1]);
    j.Integer("YrRetired", h.yrRetired);
    j.Integer("YrShortfall", s.yrShortfall);
    j.Integer("YrHomeEqRelease", s.yrHomeRelease);
    j.Integer("YrSellHome", s.yrSellHome);
    j.Integer("YrSellInvProp", s.yrSellInvProp);
    j.Integer("YrSellSuper", s.yrSellSuper);
    j.Integer("YrSellNonSuper", s.yrSellNonSuper);
    j.Boolean("ExperiencedShortfall", s.yrsShortfall > 0);
    j.Integer("NoYrsInShortfall", s.yrsShortfall);
    j.Number("WealthAtNRA_House", atNRA.house, 2);
    j.Number("WealthAtNRA_Shares", atNRA.shares, 2);
    j.Number("WealthAtNRA_Super", atNRA.super, 2);
    j.Number("WealthAtNRA_Cash", atNRA.cash, 2);
    j.Number("WealthAtNRA_InvProp", atNRA.invProp, 2);
    j.Number("WealthAtNRA_Other", atNRA.other, 2);
    j.Number("BequestValTot", s.bequest[0], 2);
    j.Number("BequestValSuper", s.bequest[1], 2);
    j.Number("BequestValHome", s.bequest[2], 2);
    // The forecast view shows these unscaled, as percentages.
    j.Number("ProbCapitalLoss", risk.probLoss * 100, 4);
    j.Number("AvgSizeOfMarketLoss", risk.avgLoss * 100, 4);
    j.Number("MarketVol", risk.vol * 100, 4);
    j.Text("Audit", audit);
    j.Text("ClientDetails", clientDetails(h, investment, demography, sc.die));
    return j.Finish();
}

namespace {

// ---- Simulations ----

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
