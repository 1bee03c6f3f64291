/*
 * Works the yearly forecast arrays into the figures the single-forecast view shows. A bounded
 * lookup reads year i from element i - 1 and gives 0 outside the array, so a row for any year can
 * be built. The deflators divide by the price index, which counts as 1 when it is 0 or below.
 * Balance-sheet rows use the previous year's index because they hold start-of-year balances, while
 * cash-flow and consumption rows use the year's own index. ForecastSummary reads the balance-sheet
 * row at the retirement year and derives the bequest shares and the shortfall proportion from it.
 */
#include "ForecastDisplay.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

float at(const TSingleArray &a, int year)
{
    // Year 0, negative years and years past the end of the array read 0 rather than failing.
    return year >= 1 && year <= a.size() ? a.at(year - 1) : 0.0f;
}

float index(const TSingleArray &cpi, int year)
{
    const float k = at(cpi, year);
    // A missing or non-positive index reads as 1, so deflating never divides by zero or flips a
    // sign.
    return k > 0 ? k : 1.0f;
}

} // namespace

float Deflator(bool real, const TSingleArray &cpi, int year)
{
    return real ? 1.0f / index(cpi, year) : 1.0f;
}

// For year 1 this asks for year 0, which at() answers with 0 and index() turns into 1, so the
// first year's start is not deflated.
float StartOfYearDeflator(bool real, const TSingleArray &cpi, int year) { return Deflator(real, cpi, year - 1); }

float Inflator(bool real, const TSingleArray &cpi, int year)
{
    return real ? 1.0f : index(cpi, year);
}

float RoundToHundredEven(float x)
{
    // Under the default rounding mode nearbyint breaks ties to even: 45750 becomes 457.5, then
    // 458, then 45800.
    return float(std::nearbyint(double(x) / 100.0) * 100.0);
}

QString AmountText(double x, const QLocale &locale)
{
    const double r = std::round(x);
    return locale.toString(r == 0 ? 0.0 : r, 'f', 0);
}

QString StatusCodeToText(bool couple, const QString &status1, const QString &status2)
{
    if (!couple) {
        if (status1 == QLatin1String("A"))
            return QStringLiteral("Employed");
        if (status1 == QLatin1String("R"))
            return QStringLiteral("Retired");
        if (status1 == QLatin1String("D"))
            return QStringLiteral("Dead");
        return QString();
    }
    // The client's code comes first and the partner's second. Any code other than upper-case A, R
    // or D gives an empty text.
    const QString both = status1 + status2;
    if (both == QLatin1String("AA"))
        return QStringLiteral("Both Employed");
    if (both == QLatin1String("RR"))
        return QStringLiteral("Both Retired");
    if (both == QLatin1String("DD"))
        return QStringLiteral("Both Dead");
    if (both == QLatin1String("AR") || both == QLatin1String("RA"))
        return QStringLiteral("1 Employed, 1 Retired");
    // With one partner dead, only the survivor's state is named.
    if (both == QLatin1String("AD") || both == QLatin1String("DA"))
        return QStringLiteral("1 Employed");
    if (both == QLatin1String("RD") || both == QLatin1String("DR"))
        return QStringLiteral("1 Retired");
    return QString();
}

QString ChartYearLabel(const TSingleForecastData &d, int year)
{
    // The checks run in this order, so a death year wins over retirement and over a multiple of
    // five.
    if (year == d.Yr1Dead)
        return QStringLiteral("Client's death");
    if (year == d.Yr2Dead)
        return QStringLiteral("Partner's death");
    if (year == d.YrRetired)
        return QStringLiteral("Client Retires");
    if (year % 5 == 0)
        return QString::number(year);
    return QString();
}

TBalanceSheetRow BalanceSheetRow(const TSingleForecastData &d, int i, bool real)
{
    // Balances at the start of year i take the index of year i - 1.
    const float k = StartOfYearDeflator(real, d.arCPI_Indx, i);
    TBalanceSheetRow r;
    const float home = at(d.arHome, i), mortgage = at(d.arMortgage, i);
    const float invProp = at(d.arInvProp, i), invDebt = at(d.arInvPropDebt, i);
    const float nonSuper = at(d.arNonSuper, i), margin = at(d.arMargin, i);
    const float super1 = at(d.arSuper1, i), super2 = at(d.arSuper2, i);
    const float cash = at(d.arCash, i), cc = at(d.arCC, i), nonFin = at(d.arNonFin, i);
    r.Home = home * k;
    r.Mortgage = mortgage * k;
    r.HomeNet = (home - mortgage) * k;
    r.InvProp = invProp * k;
    r.InvPropDebt = invDebt * k;
    r.InvPropNet = (invProp - invDebt) * k;
    r.NonSuper = nonSuper * k;
    r.Margin = margin * k;
    r.NonSuperNet = (nonSuper - margin) * k;
    r.Super1 = super1 * k;
    r.Super2 = super2 * k;
    r.SuperTotal = (super1 + super2) * k;
    r.Cash = cash * k;
    r.CC = cc * k;
    r.NonFin = nonFin * k;
    r.CashNet = (cash - cc) * k;
    // The raw values are summed in double and scaled once, so the total can differ slightly from
    // the sum of the scaled float columns.
    r.NetWealth = float((double(home) - mortgage + invProp - invDebt + nonSuper - margin + super1 + super2 + cash -
                         cc + nonFin) * k);
    return r;
}

namespace {
QString dollarsOf(bool real) { return real ? QStringLiteral("in today's dollars") : QStringLiteral("in nominal dollars"); }
} // namespace

QString NetWealthChartTitle(bool real)
{
    return QStringLiteral("Net wealth at the start of each year (%1)").arg(dollarsOf(real));
}

QString BalanceSheetGridTitle(bool real)
{
    return QStringLiteral("Balances at the start of each year (%1); ages and status at the end of the year")
        .arg(dollarsOf(real));
}

TCashflowRow CashflowRow(const TSingleForecastData &d, int i, bool real)
{
    // Flows during year i take that year's own index.
    const float k = Deflator(real, d.arCPI_Indx, i);
    TCashflowRow r;
    const float emp = at(d.arEmpInc, i), pens = at(d.arAgePens, i), interest = at(d.arInterest, i);
    const float rent = at(d.arRent, i), annuity = at(d.arAnnuityIncome, i);
    const float paid = at(d.arIntPaid, i), tax = at(d.arTax, i), conts = at(d.arSuperConts, i);
    const float extra = at(d.arExtraSavings, i);
    r.EmpInc = emp * k;
    r.AgePens = pens * k;
    r.Interest = interest * k;
    r.Rent = rent * k;
    r.Annuity = annuity * k;
    r.Receipts = float((double(emp) + pens + interest + rent + annuity) * k);
    r.IntPaid = paid * k;
    r.Tax = tax * k;
    r.SuperConts = conts * k;
    r.ExtraSavings = extra * k;
    r.Outflows = float((double(paid) + tax + conts + extra) * k);
    r.Net = r.Receipts - r.Outflows;
    return r;
}

float EssentialSpending(float annualConsumption, bool couple, int yr1Dead, int yr2Dead, int year)
{
    // From the year after the earlier death, a couple spends the survivor's share. With deaths in
    // years 20 and 30, 50,000 becomes 35,000 from year 21 on.
    if (couple && std::min(yr1Dead, yr2Dead) < year)
        return float(double(annualConsumption) * kSurvivorShare);
    return annualConsumption;
}

TConsumptionRow ConsumptionRow(const TSingleForecastRun &run, int i, bool real, float annualConsumption)
{
    TConsumptionRow r;
    // Years up to and including retirement return the all-zero row.
    if (i <= run.YrRetired)
        return r;
    const float k = Deflator(real, run.arCPI_Indx, i);
    // Goal and simulated consumption are deflated when real and then rounded to hundreds.
    r.Goal = RoundToHundredEven(at(run.arConsDesire, i) * k);
    r.Simulated = RoundToHundredEven(at(run.arConsAmt, i) * k);
    float e = EssentialSpending(annualConsumption, run.Entry.bolCouple, run.Yr1Dead, run.Yr2Dead, i);
    float b = 0;
    // A fixed benefit is added in the year of each death, and two deaths in the same year add
    // both.
    if (run.Yr1Dead == i)
        b += run.Entry.Details.QxBenFixed1;
    if (run.Yr2Dead == i)
        b += run.Entry.Details.QxBenFixed2;
    // Essential spending and bequests are held in today's dollars, so they are inflated only in
    // the nominal view, where k is 1.
    const float up = Inflator(real, run.arCPI_Indx, i);
    r.Essential = e * up;
    r.Bequest = b * up;
    // Discretionary is what is left of the goal, and it goes negative when essential spending plus
    // bequest exceed the goal.
    r.Discretionary = r.Goal - r.Bequest - r.Essential;
    return r;
}

float ShortfallProportion(const TSingleForecastData &d, bool summaryCouple)
{
    // A couple's summary runs retirement to the later death. Retired in year 10 with deaths in
    // years 30 and 35, 5 ruin years give 5 / 25 = 20 %.
    const int last = summaryCouple ? std::max(d.Yr1Dead, d.Yr2Dead) : d.Yr1Dead;
    const int span = std::max(1, last - d.YrRetired);
    return float(double(d.NoYrsRuin) / span * 100.0);
}

int RetirementWealthYear(const TSingleForecastData &d)
{
    // The year after retirement, never below 1: YrRetired 0 or below gives year 1, and a year
    // beyond the forecast gives 0.
    const int year = std::max(1, d.YrRetired + 1);
    return year <= ForecastYears(d) ? year : 0;
}

TForecastSummary ForecastSummary(const TSingleForecastData &d, bool summaryCouple)
{
    TForecastSummary s;
    // Not the server's own wealth at retirement, which it deflates its own
    // way: the summary shows what the grid and the workbook hold for the moment.
    s.WealthYear = RetirementWealthYear(d);
    if (s.WealthYear > 0) {
        const TBalanceSheetRow r = BalanceSheetRow(d, s.WealthYear, true);
        s.Super = r.SuperTotal;
        s.Home = r.HomeNet;
        s.InvProp = r.InvPropNet;
        s.Shares = r.NonSuperNet;
        s.Cash = r.CashNet;
        s.Other = r.NonFin;
        s.WealthTotal = r.NetWealth;
    }
    // A zero whole gives 0 % rather than dividing by zero. With no wealth year all the wholes stay
    // 0, so all three shares are 0.
    auto perc = [](float part, float whole) { return whole != 0 ? float(double(part) / whole * 100.0) : 0.0f; };
    s.BequestTotalPerc = perc(d.Bequest_Total, s.WealthTotal);
    s.BequestSuperPerc = perc(d.Bequest_Super, s.Super);
    s.BequestHomePerc = perc(d.Bequest_Home, s.Home);
    s.PropnShortfall = ShortfallProportion(d, summaryCouple);
    return s;
}

QString RetirementWealthMoment(const TSingleForecastData &d)
{
    const int year = RetirementWealthYear(d);
    // The checks run in order: a forecast that ends too early is reported before an
    // already-retired client.
    if (year == 0)
        return QStringLiteral("The forecast ends before the client retires.");
    if (d.YrRetired < 1)
        return QStringLiteral("At the start of year 1 in the balance sheet: the client has retired.");
    return QStringLiteral("At the start of year %1 in the balance sheet: the end of year %2, in which the client retires.")
        .arg(year)
        .arg(d.YrRetired);
}

// Deaths in years 40 and 82 give 82; deaths in years 40 and 60 give 75.
int TimelineSpan(const TSingleForecastData &d) { return std::max({75, d.Yr1Dead, d.Yr2Dead}); }

QVector<TTimelineEvent> TimelineEvents(const TSingleForecastRun &run)
{
    constexpr unsigned lightBlue = 0xADD8E6, grey = 0xA9A9A9, red = 0xFF0000;
    constexpr int white = 0xFFFFFF, black = 0x000000;
    // The partner's retirement year is the partner's retirement age less the partner's age, cut
    // toward zero; for example 67 - 58.6 gives year 8.
    const struct {
        const char *text;
        int year;
        unsigned colour;
        int textColour;
        bool below;
        bool happens;
    } all[] = {
        {"Client retires", run.YrRetired, lightBlue, -1, true, true},
        {"Partner retires", int(std::trunc(double(run.Params.NRA2) - run.y)), lightBlue, -1, true, run.bolCouple},
        {"Client dies", run.Yr1Dead, grey, -1, true, true},
        {"Partner dies", run.Yr2Dead, grey, -1, true, true},
        {"Shortfall", run.YrShortfall, 0x000000, white, false, true},
        {"Release Equity from Home", run.YrHomeEqRelease, red, white, false, true},
        {"Sell primary residence", run.YrSellHome, red, white, false, true},
        {"Sell investment properties", run.YrSellInvProp, 0x20B2AA, black, false, true},
        {"Sell all non-super financial assets", run.YrSellNonSuper, 0xFFFF00, black, false, true},
        {"Withdraw all super accounts", run.YrSellSuper, 0xFFFFFF, black, false, true},
    };
    QVector<TTimelineEvent> out;
    for (const auto &e : all)
        if (e.happens && e.year > 0 && e.year < 100)
            out.append({QString::fromLatin1(e.text), e.year, e.colour, e.textColour, e.below});
    return out;
}
