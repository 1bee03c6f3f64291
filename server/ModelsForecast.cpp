// The single forecast: one projection with its audit table, under best-estimate
// returns, one numbered simulation or a path at a percentile, and a death year
// for each person.
#include "ModelsProjection.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace models {

using namespace projection;

namespace {

// Gives the header names in column-index order. The audit rows are written by the same index, so
// an entry here must stay at its column's c* position.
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
    // Year and ages get no decimals, the columns from cInflation through cWageIndex (rates and
    // indices) get 6, and every other column, money, gets 2.
    if (c == cYear || c == cAge1 || c == cAge2)
        return 0;
    return c >= cInflation && c <= cWageIndex ? 6 : 2;
}

const char *pensionText(char code)
{
    // Any code other than N, 0 or W, empty included, reads as rising with prices.
    switch (code) {
    case 'N': return "ignored";
    case '0': return "constant in nominal terms";
    case 'W': return "rising with wages";
    default: return "rising with prices";
    }
}

// Builds one text with a line per person and lines for assets, debts, growth mix and goals. line()
// puts the separator before every line but the first, and shares are printed as whole percentages,
// so 0.7 becomes 70%.
std::string clientDetails(const THousehold &h, const std::string &investment, const std::string &demography,
                          const int die[2])
{
    std::string out;
    auto money = [&](double v) { AppendNumber(out, v, 0); };
    // Labels, each followed by its amount or by its share as a percentage.
    using TLabelled = std::initializer_list<std::pair<const char *, double>>;
    auto amounts = [&](TLabelled labelled) {
        for (const auto &[label, v] : labelled) {
            out += label;
            money(v);
        }
    };
    auto percents = [&](TLabelled labelled) {
        for (const auto &[label, share] : labelled) {
            out += label;
            AppendNumber(out, share * 100, 0);
            out += '%';
        }
    };
    auto line = [&] {
        if (!out.empty())
            out += "/r/n";
    };
    // p[0] is the client and p[1] the partner; an absent person gets the line "Partner: none".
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
        amounts({{"; salary ", p.salary}, {", super ", p.super}});
        out += " in fund ";
        // An empty fund is shown as "I".
        out += p.fund.empty() ? "I" : p.fund;
        if (p.postRxYears > 0) {
            out += "; works ";
            AppendInt(out, p.postRxYears);
            out += " years after retiring for ";
            money(p.postRxWork);
        }
    }
    line();
    amounts({{"Assets: cash ", h.cash},
             {", home ", h.home},
             {", investment property ", h.invProp},
             {", shares and business ", h.nonSuper},
             {", personal assets ", h.personalAssets}});
    line();
    amounts({{"Debts: credit card ", h.debt[kCreditCard]},
             {", mortgage ", h.debt[kMortgage]},
             {", property debt ", h.debt[kInvPropDebt]},
             {", margin and business debt ", h.debt[kMarginDebt] + h.debt[kBusinessDebt]}});
    line();
    percents({{"Super growth assets: ", h.gNow}, {" now, ", h.gNRA}, {" at retirement, ", h.g85}});
    out += " from 85";
    line();
    amounts({{"Retirement spending goal ", h.consumption}});
    percents({{" a year (discretionary part at ", h.discShare},
              {"), bequest plan at ", h.bequestShare},
              {", home equity released ", h.homeRelease}});
    out += ", age pension ";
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
    // The seed comes from the client id, type and number, so repeating a request repeats its path.
    // An unparsable number counts as 1, and the clamped number gives z, so 17 gives about -0.95,
    // which fillPath receives with the percentile flag.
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
    // An unparsable DemSimNo counts as 50, and it is clamped to 1..99; the added years are clamped
    // to ±200.
    const int demNo = std::clamp(ToInt(request.Get("DemSimNo"), 50), 1, 99);
    const int addYears = std::clamp(ToInt(request.Get("AddLifeExpYrs"), 0), -200, 200);
    TScenario sc{growth.data(), defensive.data(), {0, 0}};
    // "P" takes the first year at or below the chosen survival percentile. Otherwise the death
    // year is expectancy plus the added years, rounded up and at least 1, so 24.3 + 5 gives 30; an
    // absent person keeps 0.
    for (int i = 0; i < 2; ++i)
        if (h.p[i].present)
            sc.die[i] = demType == "P" ? h.p[i].life.DeathYear(demNo / 100.0)
                                       : std::max(1, int(std::ceil(h.p[i].life.Expectancy() + addYears)));
    const std::string demography = demType == "P" ? "lifetime percentile " + std::to_string(demNo)
                                                  : "life expectancy + " + std::to_string(addYears) + " years";

    TState s = initialState(h);
    std::vector<TRow> rows(static_cast<size_t>(n));
    TRetirementWealth atNRA;
    // A yrRetired of 0 means retired at the start, so the snapshot is taken before year 1.
    // Otherwise it is taken after year yrRetired is projected, but not when that is the final
    // year, where atNRA stays default.
    if (h.yrRetired == 0)
        atNRA = enterRetirement(h, s);
    for (int t = 1; t <= n; ++t) {
        projectYear(h, sc, h.consumption, t, s, &rows[size_t(t - 1)]);
        if (t == h.yrRetired && t < n)
            atNRA = enterRetirement(h, s);
    }
    // Settles the estate at the horizon only when the projection has not already ended it.
    if (!s.ended)
        settleEstate(s);

    std::string audit;
    audit.reserve(size_t(n + 1) * kColumns * 10);
    // Writes the header row, then one row per projected year in the same column order. The status
    // columns are appended as characters, and every other column uses its column's decimals.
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

    // The market-risk figures are fractions that are written below scaled by 100.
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

} // namespace models
