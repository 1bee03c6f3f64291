#pragma once
// The household projection's shared pieces: the assumptions, the household as
// the record and the request give it, and the projection one year at a time
// under one investment path and one pair of death years. The single forecast
// runs it once with an audit table; efficacy and sustainable consumption run
// it over stratified investment and demographic simulations.
#include "ModelsInternal.h"

#include <array>
#include <string>
#include <string_view>

namespace models::projection {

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

// ---- The household ----
struct TFees {
    double rate, fixed;
};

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

// The household from the stored record, with the request's strategy fields in
// place of the record's where the request sends them.
THousehold householdOf(const TClientRow &client, const TFormFields &f, int today, int horizonYears);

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

TState initialState(const THousehold &h);
// Wealth net of debt, without personal assets.
double netWealth(const TState &s);
// The estate at the last death (or at the end of the table) is the bequest.
void settleEstate(TState &s);

// Projects year t (1 = the coming year). Balances in the row are those at the
// start of the year; deaths happen at its start. Returns true when spending in
// retirement fell short of the goal.
bool projectYear(const THousehold &h, const TScenario &sc, double level, int t, TState &s, TRow *row);

// Wealth at retirement by kind, today's dollars.
struct TRetirementWealth {
    bool reached = false;
    double house = 0, shares = 0, super = 0, cash = 0, invProp = 0, other = 0;
    double Total() const { return house + shares + super + cash + invProp; }
};

// At the start of the first retirement year: the wealth reached and the bequest kept back from then on.
TRetirementWealth enterRetirement(const THousehold &h, TState &s);

// ---- The market ----
// Market figures of the retirement years under the normal model: the chance
// of a year with a loss, the average loss when one occurs, the volatility.
struct TMarketRisk {
    double probLoss, avgLoss, vol;
};

TMarketRisk marketRisk(const THousehold &h);

// An investment path: normal yearly returns; when stratified, the growth
// shocks' mean over the first years is set to z / sqrt(years), which keeps
// their joint distribution and places the path at a chosen quantile.
void fillPath(TRng &rng, int years, bool stratified, double z, double *growth, double *defensive);

} // namespace models::projection
