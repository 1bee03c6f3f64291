/*
 * Reads an eleven-row sustainable-consumption table at amounts and shortfall levels that fall
 * between its rows. Each row is a tested yearly amount with its shortfall figures and percentile
 * wealth paths. Amount lookups find the first row above the amount and interpolate from the row
 * before it, extending the line through rows 9 and 10 past the top. GetSusCons does the inverse,
 * interpolating amount on shortfall probability. ReadAtPosition maps a 0..100 slider onto the
 * tested range and clamps every figure to its bracket. SplitRuinAreas cuts the rows into the risk
 * chart's three areas at the 5 % and 25 % amounts.
 */
#include "SusConsLookup.h"

#include <algorithm>
#include <cmath>

namespace {

float C(const TArray0To10OfTSusCons &ar, int i) { return ar[i].ConsAmt; }
float P(const TArray0To10OfTSusCons &ar, int i) { return ar[i].ProbRuin; }

// The first row whose amount is above (or, with orEqual, at least) c; -1 when none.
int firstAbove(const TArray0To10OfTSusCons &ar, float c, bool orEqual)
{
    for (int k = 0; k <= 10; ++k)
        if (orEqual ? C(ar, k) >= c : C(ar, k) > c)
            return k;
    return -1;
}

// Rows 9 and 10 extended to c, slope and intercept held as Single.
float extendTop(const TArray0To10OfTSusCons &ar, float c, float TSusConsResults::*field)
{
    // Example: rows 9 and 10 at 90000 and 100000 with values 40 and 50 give slope 0.001 and
    // intercept -50, so c = 110000 reads 60.
    const float slope = (ar[10].*field - ar[9].*field) / (C(ar, 10) - C(ar, 9));
    const float intercept = ar[10].*field - slope * C(ar, 10);
    return slope * c + intercept;
}

float between(const TArray0To10OfTSusCons &ar, int i, float c, float TSusConsResults::*field)
{
    // An amount exactly at the lower row returns that row's value as stored.
    if (c == C(ar, i - 1))
        return ar[i - 1].*field;
    return ar[i - 1].*field + (c - C(ar, i - 1)) / (C(ar, i) - C(ar, i - 1)) * (ar[i].*field - ar[i - 1].*field);
}

float lookup(const TArray0To10OfTSusCons &ar, float c, float TSusConsResults::*field)
{
    const int k = firstAbove(ar, c, false);
    if (k < 0)
        return extendTop(ar, c, field);
    // When c is below row 0's amount, k is 0 and the clamp to 1 extends rows 0 and 1 downward;
    // GetRuin and GetRuinStats return 0 before reaching this.
    return between(ar, std::clamp(k, 1, 10), c, field);
}

// The range also counts as not reached when the first tested amount is zero or less, so every
// figure then reads 0.
bool belowRange(const TArray0To10OfTSusCons &ar, float c) { return C(ar, 0) <= 0 || C(ar, 0) > c; }

// The wealth paths of both rows of a bracket, over the years both hold.
QVector<TBandValues> bandsBetween(const QVector<TSingleArray> &upper, const QVector<TSingleArray> &lower, float A, float xUpper,
                                  float xLower)
{
    QVector<TBandValues> out;
    // Years run to the shorter of the two tables and stop at the first year either row gives fewer
    // than five percentiles.
    const int H = int(std::min(upper.size(), lower.size()));
    for (int n = 0; n < H; ++n) {
        if (upper[n].size() < 5 || lower[n].size() < 5)
            break;
        std::array<float, 5> w{};
        for (int j = 0; j < 5; ++j)
            w[j] = InterpolateClamped(A, xUpper, xLower, upper[n][j], lower[n][j]);
        out.append(BandValues(w));
    }
    return out;
}

} // namespace

float InterpolateClamped(float x, float x2, float x1, float y2, float y1)
{
    if (x >= x2)
        return y2;
    if (x <= x1)
        return y1;
    return y1 + (x - x1) / (x2 - x1) * (y2 - y1);
}

float GetSusCons(float Shortfall, const TArray0To10OfTSusCons &ar)
{
    int k = -1;
    for (int r = 0; r <= 10 && k < 0; ++r)
        if (P(ar, r) > Shortfall)
            k = r;
    // A level no row reaches extends the top of the tested range, not its bottom.
    const int i = k < 0 ? 10 : std::clamp(k, 1, 10);
    float result;
    // Rows with equal shortfall would divide by zero, so the lower row's amount is taken. Example:
    // rows at 30000 (8 %) and 40000 (12 %) with a level of 10 give 35000.
    if (P(ar, i) == P(ar, i - 1))
        result = C(ar, i - 1);
    else
        result = C(ar, i - 1) + (Shortfall - P(ar, i - 1)) / (P(ar, i) - P(ar, i - 1)) * (C(ar, i) - C(ar, i - 1));
    // A line extended down from the low rows could give a negative amount; it is held at 0.
    return std::max(0.0f, result);
}

float GetRuin(float ConsAmt, const TArray0To10OfTSusCons &ar)
{
    if (belowRange(ar, ConsAmt))
        return 0;
    const float r = lookup(ar, ConsAmt, &TSusConsResults::ProbRuin);
    // Extending past row 10 can leave 0..100, so the probability is clamped to it.
    return std::max(0.0f, std::min(100.0f, r));
}

void GetRuinStats(float ConsAmt, const TArray0To10OfTSusCons &ar, float &YrsShortfall, float &PropnShortfall)
{
    if (belowRange(ar, ConsAmt)) {
        YrsShortfall = 0;
        PropnShortfall = 0;
        return;
    }
    YrsShortfall = lookup(ar, ConsAmt, &TSusConsResults::AvgYrsInRuin);
    PropnShortfall = lookup(ar, ConsAmt, &TSusConsResults::AvgPropnRxInRuin);
}

TSusConsReading ReadAtPosition(const TArray0To10OfTSusCons &ar, int position)
{
    TSusConsReading r;
    position = std::clamp(position, 0, 100);
    // At the end of the slider the amount is the last tested one exactly.
    r.Amount = position == 100 ? C(ar, 10) : C(ar, 0) + float(position) / 100.0f * (C(ar, 10) - C(ar, 0));
    // At-least makes an amount equal to a tested amount the upper row of its bracket. At position
    // 0 the amount is row 0's, the clamp makes row 1 the upper row, and the interpolation returns
    // row 0's values.
    const int first = firstAbove(ar, r.Amount, true);
    const int b = first < 0 ? 10 : std::clamp(first, 1, 10);
    r.Row = b;
    const TSusConsResults &hi = ar[b];
    const TSusConsResults &lo = ar[b - 1];
    auto at = [&](float TSusConsResults::*field) {
        return InterpolateClamped(r.Amount, hi.ConsAmt, lo.ConsAmt, hi.*field, lo.*field);
    };
    r.ProbRuin = at(&TSusConsResults::ProbRuin);
    r.AvgYrsInRuin = at(&TSusConsResults::AvgYrsInRuin);
    r.AvgPropnRxInRuin = at(&TSusConsResults::AvgPropnRxInRuin);
    r.AvgBequestPerc = at(&TSusConsResults::AvgBequestPerc);
    r.AvgBequestVal = at(&TSusConsResults::AvgBequestVal);
    // Total and super wealth are interpolated year by year on the same bracket and amount.
    r.Wealth = bandsBetween(hi.arWxTotal, lo.arWxTotal, r.Amount, hi.ConsAmt, lo.ConsAmt);
    r.Super = bandsBetween(hi.arWxSuper, lo.arWxSuper, r.Amount, hi.ConsAmt, lo.ConsAmt);
    return r;
}

int PositionOfAmount(float amount, const TArray0To10OfTSusCons &ar)
{
    const float span = C(ar, 10) - C(ar, 0);
    // A zero, negative or NaN width maps every amount to 0; the negated test also catches NaN.
    if (!(span > 0))
        return 0;
    // Truncation toward zero: an amount 37.9 % of the way along the range gives 37, and amounts
    // below row 0 clamp to 0.
    const float p = std::trunc((amount - C(ar, 0)) / span * 100.0f);
    return int(std::clamp(p, 0.0f, 100.0f));
}

TRuinAreas SplitRuinAreas(const TArray0To10OfTSusCons &ar)
{
    TRuinAreas r;
    // Both bounds come from GetSusCons, so they lie on the interpolated line between rows rather
    // than on a row.
    const float a = GetSusCons(5, ar);
    const float b = GetSusCons(25, ar);
    r.Frugal5 = a;
    r.Aggressive25 = b;
    for (int i = 0; i <= 10; ++i) {
        const QPointF pt(C(ar, i), P(ar, i));
        if (C(ar, i) < a)
            r.Frugal << pt;
        if (a < C(ar, i) && C(ar, i) < b)
            r.Sustainable << pt;
        if (C(ar, i) > b)
            r.Aggressive << pt;
    }
    // Each boundary point closes one area and opens the next; a row exactly at
    // a boundary is drawn by the boundary point.
    r.Frugal << QPointF(a, 5);
    r.Sustainable << QPointF(a, 5) << QPointF(b, 25);
    r.Aggressive << QPointF(b, 25);
    // Sorting by amount puts the appended boundary points in place; stable_sort keeps points of
    // equal amount in the order they were added.
    for (QVector<QPointF> *s : {&r.Frugal, &r.Sustainable, &r.Aggressive})
        std::stable_sort(s->begin(), s->end(), [](const QPointF &x, const QPointF &y) { return x.x() < y.x(); });
    return r;
}
