/*
 * Builds what the statement of advice's life-expectancy and sustainable-consumption sections draw
 * and print, from a mortality table and the eleven-row sustainable-consumption result.
 * SusConsSection reads the amounts at 5, 10, 25 and 50 % shortfall through the lookup functions.
 * It cuts the 10 % and 50 % amounts down to whole hundreds and places the super-balance bands at
 * the 10 % amount. SusConsFields then turns that section and the retirement texts into the
 * report's placeholder values. RetirementTexts prefers the saved retirement age and falls back to
 * the client record's, treating -999 as unfilled.
 */
#include "SoASections.h"

#include "LifeExpectancy.h"
#include "WhatIf.h"

#include <algorithm>
#include <cmath>

namespace {

// The value either retirement age holds when it is unfilled; RetirementTexts returns all-empty
// texts when neither age is set.
constexpr int kUnfilled = -999;

} // namespace

// Dying and LongevityRisk both come from PercentPoints over the same q, the second also given P;
// the life-expectancy series is a single point at height 1.
TCurveOfDeath CurveOfDeath(const TArray1To100OfSingle &q, float e, float P)
{
    TCurveOfDeath c;
    c.Dying = PercentPoints(q);
    c.LifeExpectancy = {QPointF(e, 1)};
    c.LongevityRisk = PercentPoints(q, P);
    return c;
}

QString YearsText(float years, const QLocale &locale) { return locale.toString(double(years), 'f', 1); }

QString DollarText(float amount, const QLocale &locale) { return FieldCurrencyText(amount, locale); }

// Rows are scanned from 0 upward, so with ascending amounts this is the lowest row at or above c.
// When c is above every tested amount the result is 1, not 10. The chart then brackets rows 0 and
// 1, and InterpolateClamped returns row 1's values because c is above both.
int SuperBracket(const TArray0To10OfTSusCons &ar, float c)
{
    for (int k = 0; k <= 10; ++k)
        if (ar[k].ConsAmt >= c)
            return k;
    return 1;
}

QVector<TBandValues> SuperBandsAt(const TArray0To10OfTSusCons &ar, float c)
{
    const int k = SuperBracket(ar, c);
    const TSusConsResults &hi = ar[k];
    const TSusConsResults &lo = ar[std::max(0, k - 1)]; // no row before row 0: its own paths
    // The year count comes from the upper row's total-wealth paths. The loop stops at the first
    // year that either row's super table lacks, or that holds fewer than five percentiles, so the
    // result can be shorter than H.
    const int H = int(hi.arWxTotal.size());
    QVector<TBandValues> out;
    for (int t = 0; t < H; ++t) {
        if (t >= hi.arWxSuper.size() || t >= lo.arWxSuper.size() || hi.arWxSuper[t].size() < 5
            || lo.arWxSuper[t].size() < 5)
            break;
        std::array<float, 5> v{};
        for (int j = 0; j < 5; ++j)
            v[size_t(j)] = InterpolateClamped(c, hi.ConsAmt, lo.ConsAmt, hi.arWxSuper[t][j], lo.arWxSuper[t][j]);
        out.append(BandValues(v));
    }
    return out;
}

TSusConsSection SusConsSection(const TArray0To10OfTSusCons &ar)
{
    TSusConsSection s;
    // SplitRuinAreas has already looked up the 5 % and 25 % amounts, so c5 and c25 are taken from
    // it.
    s.Areas = SplitRuinAreas(ar);
    s.c5 = s.Areas.Frugal5;
    s.c25 = s.Areas.Aggressive25;
    s.c10 = GetSusCons(10, ar);
    s.c50 = GetSusCons(50, ar);
    // These are the amounts the report prints: 12345 becomes 12300.
    s.A90 = WholeHundreds(s.c10);
    s.A50 = WholeHundreds(s.c50);
    s.Recommended = {QPointF(s.c10, 50)};
    s.TenPercent = {QPointF(ar[0].ConsAmt, 10), QPointF(s.c10, 10)};
    // The bracket and the super bands use the same 10 % amount as the Recommended marker.
    s.Bracket = SuperBracket(ar, s.c10);
    s.Super = SuperBandsAt(ar, s.c10);
    return s;
}

TRetirementTexts RetirementTexts(int savedNRA, int recordNRA, float age)
{
    // Example: a saved age of -999 with a record age of 67 gives 67.
    const int nra = savedNRA != kUnfilled ? savedNRA : recordNRA;
    if (nra == kUnfilled)
        return {};
    const int years = YearsToRetirement(nra, age);
    const QString at = QString::number(nra);
    QString plan;
    // A past age wins over the year count: at age 68.5 with retirement age 67 the sentence says
    // the client retired, whatever YearsToRetirement returned.
    if (float(nra) < age)
        plan = QStringLiteral("You retired at age %1.").arg(at);
    else if (years == 0)
        plan = QStringLiteral("You plan to retire at age %1, within a year.").arg(at);
    else
        plan = QStringLiteral("You plan to retire at age %1, in %2 year%3.").arg(at).arg(years).arg(years == 1 ? "" : "s");
    return {at, QString::number(years), plan};
}

TFieldValues SusConsFields(const TSusConsSection &s, const TRetirementTexts &rx, const QLocale &locale)
{
    // Two placeholders carry the same 10 % amount.
    const QString a90 = DollarText(s.A90, locale);
    return {{QStringLiteral("<<SusCons90>>"), a90},
            {QStringLiteral("<<suscons_nochange>>"), a90},
            {QStringLiteral("<<SusCons50>>"), DollarText(s.A50, locale)},
            {QStringLiteral("<<NRA1>>"), rx.NRA1},
            {QStringLiteral("<<RxYearsTime>>"), rx.RxYearsTime},
            {QStringLiteral("<<RetirementPlan>>"), rx.Plan}};
}

TSusConsPieces SusConsPieces(const TClient &c, bool couple)
{
    TSusConsPieces p;
    // The partner's bequest counts only for a couple.
    p.Bequest = c.QxBenFixed1 > 0 || (couple && c.QxBenFixed2 > 0);
    float disc = 0;
    // Discretionary spending goes in when its sum over retirement years 1..20 is positive.
    for (int i = 1; i <= 20; ++i)
        disc += c.arDiscSpendInRx[i];
    p.DiscSpend = disc > 0;
    p.Couple = couple;
    return p;
}

TFieldValues BequestFields(const TClient &c, bool couple, const QLocale &locale)
{
    // For a single client the partner fields are still listed, with empty strings, so their
    // placeholders are replaced with nothing.
    return {{QStringLiteral("<<Bequest1>>"), FieldCurrencyText(c.QxBenFixed1, locale)},
            {QStringLiteral("<<Name1>>"), c.Name},
            {QStringLiteral("<<Bequest2>>"), couple ? FieldCurrencyText(c.QxBenFixed2, locale) : QString()},
            {QStringLiteral("<<BequestPartnerDescription>>"),
             couple ? QStringLiteral("Bequest Objective for ") + c.PartnerName : QString()}};
}
