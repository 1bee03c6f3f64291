#pragma once
// The arithmetic of the single-forecast view: deflation, rounding, the rows of
// its grids and charts, the summary figures and the time line's events. The
// view and the statement of advice draw these; nothing here knows a widget.
// Years are counted from 1; element i - 1 of a yearly array is year i.
#include "ForecastRun.h"

#include <QString>
#include <QVector>

// 1 / the cumulative price index of `year` in real dollars; 1 in nominal
// dollars or where the index is 0 or below.
float Deflator(bool real, const TSingleArray &cpi, int year);
// The deflator of a balance at the start of `year`: the index at the end of the
// year before, 1 for the first year (whose start is today).
float StartOfYearDeflator(bool real, const TSingleArray &cpi, int year);
// The inverse for amounts held in today's dollars: the index of `year` in
// nominal dollars (1 where it is 0 or below), 1 in real dollars.
float Inflator(bool real, const TSingleArray &cpi, int year);

// x to the nearest multiple of 100, a half going to the even hundred (45650 -> 45600).
float RoundToHundredEven(float x);

// An amount for a grid cell: group separators of `locale`, no decimals ("1,234,568").
QString AmountText(double x, const QLocale &locale);

// Number of projected years of a forecast.
inline int ForecastYears(const TSingleForecastData &d) { return int(d.arStatus1.size()); }

// The display text of the year-end status codes (first letters, upper case).
QString StatusCodeToText(bool couple, const QString &status1, const QString &status2);
// A bottom-axis label: the deaths, retirement and every fifth year; else "".
QString ChartYearLabel(const TSingleForecastData &d, int year);

// One row of the balance sheet: the balances at the start of the year, in the
// dollars chosen (columns 4..19 of the grid).
struct TBalanceSheetRow {
    float Home, Mortgage, HomeNet;
    float InvProp, InvPropDebt, InvPropNet;
    float NonSuper, Margin, NonSuperNet;
    float Super1, Super2, SuperTotal;
    float Cash, CC, NonFin;
    float NetWealth;
    float CashNet; // cash less short-term debt, for the chart
};
TBalanceSheetRow BalanceSheetRow(const TSingleForecastData &d, int year, bool real);
// What the balance-sheet chart and grid show, for their titles.
QString NetWealthChartTitle(bool real);
QString BalanceSheetGridTitle(bool real);

// One row of the cash flows (columns 1..12).
struct TCashflowRow {
    float EmpInc, AgePens, Interest, Rent, Annuity;
    float Receipts;
    float IntPaid, Tax, SuperConts, ExtraSavings;
    float Outflows;
    float Net;
};
TCashflowRow CashflowRow(const TSingleForecastData &d, int year, bool real);

// The couple's spending falls to this share from the year after the first death.
constexpr double kSurvivorShare = 0.7;

// Essential spending of `year` in today's dollars.
float EssentialSpending(float annualConsumption, bool couple, int yr1Dead, int yr2Dead, int year);

// One row of the consumption view: essential, discretionary, bequest, goal and
// simulated consumption. Years up to retirement are all 0. In nominal dollars
// essential and bequest are inflated by the year's index and discretionary is
// the goal less both, so the three bars add up to the goal as they do in real dollars.
struct TConsumptionRow {
    float Essential = 0, Discretionary = 0, Bequest = 0, Goal = 0, Simulated = 0;
};
TConsumptionRow ConsumptionRow(const TSingleForecastRun &run, int year, bool real, float annualConsumption);

// "Propn Retirement in Shortfall" in per cent; the retirement span counts as at least a year.
float ShortfallProportion(const TSingleForecastData &d, bool summaryCouple);

// The wealth at retirement is the balance sheet's at the start of the first
// year in retirement, the end of the year the client retires (year 1 for a
// client retired already): the figures the grid and the workbook hold for
// that year, in today's dollars as they deflate them. 0 when the forecast
// ends before that year.
int RetirementWealthYear(const TSingleForecastData &d);

struct TForecastSummary {
    int WealthYear = 0; // the balance-sheet year the wealth is read at, 0 for none
    float Super = 0, Home = 0, InvProp = 0, Shares = 0, Cash = 0, Other = 0;
    float WealthTotal = 0; // the six kinds at retirement
    float BequestTotalPerc = 0, BequestSuperPerc = 0, BequestHomePerc = 0;
    float PropnShortfall = 0;
};
TForecastSummary ForecastSummary(const TSingleForecastData &d, bool summaryCouple);
// What the summary says of the moment its wealth at retirement is taken.
QString RetirementWealthMoment(const TSingleForecastData &d);

// A marker of the time line.
struct TTimelineEvent {
    QString Text;
    int Year = 0;
    unsigned Colour = 0;    // 0xRRGGBB of the annotation
    int TextColour = -1;    // 0xRRGGBB, or -1 for the default
    bool Below = false;     // life events go below the bar, financial ones above
};
// The time line covers this many years: at least 75, and both deaths.
int TimelineSpan(const TSingleForecastData &d);
// The markers to draw, in order. Events of year 0 or below, or of year 100 or
// later (not happening), are left out; "Partner retires" only for a couple, at
// the partner's retirement age that was sent.
QVector<TTimelineEvent> TimelineEvents(const TSingleForecastRun &run);
