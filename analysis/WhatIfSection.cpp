/*
 * Builds the what-if section of a statement of advice from a snapshot taken after a run. kLevers
 * ties each of the nine actions, in step order, to its placeholder, piece file and impact field.
 * WhatIfLeverFields chooses an action's fields with a switch over TTileTypes and always appends
 * the action's effect last, computed from the snapshot's ten results. WhatIfFigureFields and the
 * success chart both take their chances from the same shortfall figure R, so the written
 * percentage and the chart agree.
 */
#include "WhatIfSection.h"

#include "NumberFormat.h"

#include <cmath>

namespace {

// Index k is action k and run step k + 1, in TTileTypes order; WhatIfLeverFields reads ImpactField
// from here by lever number.
const std::array<TWhatIfLever, 9> kLevers = {{
    {"<<ChangeRetirementAge>>", "WhatIfNRA.dhs", "<<RetireImpact>>"},
    {"<<ChangeSavings>>", "WhatIfSavings.dhs", "<<SavingsImpact>>"},
    {"<<ChangeAgePensionAssumption>>", "WhatIfAgePens.dhs", "<<AgePensionImpact>>"},
    {"<<WorkAfterRx>>", "WhatIfPostRxWork.dhs", "<<WorkImpact>>"},
    {"<<ChangeInvStrategy>>", "WhatIfInvStrat.dhs", "<<InvStratImpact>>"},
    {"<<ChangeSuper>>", "WhatIfSuper.dhs", "<<SuperImpact>>"},
    {"<<HomeEquityRelease>>", "WhatIfHomeEqRelease.dhs", "<<HomeImpact>>"},
    {"<<ChangeDiscSpend>>", "WhatIfDiscSpend.dhs", "<<DiscSpendImpact>>"},
    {"<<ChangeBequest>>", "WhatIfBequest.dhs", "<<BequestImpact>>"},
}};

QString percentText(int perc) { return QString::number(perc) + QLatin1Char('%'); }

// Works on a copy, so the caller's locale keeps its own options; only the group-separator flag is
// set.
QString noGroups(double v, int decimals, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', decimals);
}

// Clears the flag rather than relying on the given locale's options, so separators appear even if
// the caller's locale omits them.
QString withGroups(double v, int decimals, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', decimals);
}

} // namespace

const std::array<TWhatIfLever, 9> &WhatIfLevers() { return kLevers; }

// results[lever] is the cumulative amount before this action and results[lever + 1] the amount
// with it. For example, lever 0 with results 41,250 and 43,980 gives 43,900 − 41,200 = 2,700.
// Rounding both sides first makes the nine effects telescope to WholeHundreds(results[9]) −
// WholeHundreds(results[0]). lever must be 0..8.
float WhatIfLeverImpact(const std::array<float, kWhatIfSteps> &results, int lever)
{
    return WholeHundreds(results[size_t(lever + 1)]) - WholeHundreds(results[size_t(lever)]);
}

// Option 2 is the default and has no sentence, so it falls through to the empty text, as do
// indexes outside 0..3.
QString AgePensionAssumptionText(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("That no age pension is provided when you retire");
    case 1:
        return QStringLiteral("That the age pension remains constant in nominal terms (i.e. that it reduces in today's "
                              "money terms)");
    case 3:
        return QStringLiteral("That the age pension rises in line with Average Weekly Ordinary Time Earnings, which "
                              "typically rises at a rate faster than price inflation");
    default:
        return QString();
    }
}

// The text is trimmed before parsing. "", "abc" and "-999" all give recordAge, while " 67 " gives
// "67".
QString PlannedRetirementAgeText(const QString &saved, int recordAge)
{
    bool ok = false;
    const int v = TextToInt(saved.trimmed(), &ok);
    return QString::number(ok && v != -999 ? v : recordAge);
}

// partner() empties a value for a single client. strategy() truncates each growth share toward
// zero before building the text, so 69.8 is shown as 69. fund() turns a fund code into its tile
// label through its index.
TFieldValues WhatIfLeverFields(const TWhatIfSectionSource &s, int lever, const QLocale &locale)
{
    const TWhatIfAnalysis &v = s.Values;
    const bool couple = s.Couple;
    const auto partner = [couple](const QString &text) { return couple ? text : QString(); };
    const auto money = [&locale](double amount) { return FieldCurrencyText(amount, locale); };
    const auto perMonth = [&](double amount) { return money(amount) + QStringLiteral(" p.m."); };
    const auto strategy = [&s](float now, float atNRA, float at85) {
        return GrowthAllocationText(s.Record.NRA, int(std::trunc(now)), s.Age1, int(std::trunc(atNRA)),
                                    int(std::trunc(at85)));
    };
    const auto fund = [](const QString &code) { return TileLabelSuperFund(SuperFundToIndex(code)); };
    const QString partnerWord = partner(QStringLiteral("Partner"));

    TFieldValues f;
    // lever is expected in 0..8; each of the nine TTileTypes values has its own case.
    switch (TTileTypes(lever)) {
    case ttNRA:
        // The saved side shows the record's retirement age. The planned side shows the age saved
        // with the parameters, falling back to the record's.
        f = {{QStringLiteral("<<RetireSave1>>"), QString::number(s.Record.NRA)},
             {QStringLiteral("<<RetirePlan1>>"), PlannedRetirementAgeText(s.sNRA1, s.Record.NRA)},
             {QStringLiteral("<<RetireSave2>>"), partner(QString::number(s.Record.PartnerNRA))},
             {QStringLiteral("<<RetirePlan2>>"), partner(PlannedRetirementAgeText(s.sNRA2, s.Record.PartnerNRA))},
             {QStringLiteral("<<Partner?>>"), partnerWord}};
        break;
    case ttSavings:
        f = {{QStringLiteral("<<SavingsSave1>>"), perMonth(v.sSavings1)},
             {QStringLiteral("<<SavingsPlan1>>"), perMonth(v.nSavings1)},
             {QStringLiteral("<<SavingsSave2>>"), partner(perMonth(v.sSavings2))},
             {QStringLiteral("<<SavingsPlan2>>"), partner(perMonth(v.nSavings2))},
             {QStringLiteral("<<Partner?>>"), partnerWord}};
        break;
    case ttAgePension:
        // Only the chosen option is written; for the default option the field becomes empty.
        f = {{QStringLiteral("<<AgePensionAssumption>>"), AgePensionAssumptionText(v.nAgePensionIndex)}};
        break;
    case ttWorkAfter:
        f = {{QStringLiteral("<<WorkSave1>>"), TileLabelWorkAfterRx(v.sPostRxWorkYrs1, v.sPostRxWork1)},
             {QStringLiteral("<<WorkPlan1>>"), TileLabelWorkAfterRx(v.nPostRxWorkYrs1, v.nPostRxWork1)},
             {QStringLiteral("<<WorkSave2>>"), partner(TileLabelWorkAfterRx(v.sPostRxWorkYrs2, v.sPostRxWork2))},
             {QStringLiteral("<<WorkPlan2>>"), partner(TileLabelWorkAfterRx(v.nPostRxWorkYrs2, v.nPostRxWork2))},
             {QStringLiteral("<<Partner?>>"), partnerWord}};
        break;
    case ttInvStrat:
        f = {{QStringLiteral("<<InvStratSaved>>"), strategy(v.sGrowthNow, v.sGrowthNRA, v.sGrowth85)},
             {QStringLiteral("<<InvStratPlan>>"), strategy(v.nGrowthNow, v.nGrowthNRA, v.nGrowth85)}};
        break;
    case ttSuper:
        f = {{QStringLiteral("<<SuperSave1>>"), fund(v.sSuper1)},
             {QStringLiteral("<<SuperPlan1>>"), fund(v.nSuper1)},
             {QStringLiteral("<<SuperSave2>>"), partner(fund(v.sSuper2))},
             {QStringLiteral("<<SuperPlan2>>"), partner(fund(v.nSuper2))},
             {QStringLiteral("<<Partner?>>"), partnerWord}};
        break;
    case ttHomeEqRelease:
        f = {{QStringLiteral("<<HomeEquityPerc>>"), percentText(v.nHomeEqRelease)}};
        break;
    case ttDiscSpend:
        f = {{QStringLiteral("<<DiscSpendPerc>>"), percentText(v.nDiscSpendPerc)}};
        break;
    case ttBequest:
        f = {{QStringLiteral("<<BequestPerc>>"), percentText(v.nBequestPerc)}};
        break;
    }
    // Appended after the piece's other fields, because the impact field is replaced last. The
    // value is money, so a negative effect is formatted the same way as a gain.
    f.append({QLatin1String(kLevers[size_t(lever)].ImpactField), money(WhatIfLeverImpact(v.Results(), lever))});
    return f;
}

namespace {
// Written with one decimal and the locale's group separators, followed by a percent sign.
QString chanceText(float percent, const QLocale &locale) { return withGroups(percent, 1, locale) + QLatin1Char('%'); }
} // namespace

// Only the solved amount is cut to whole hundreds; the target is written as given. Years and share
// in shortfall use one decimal without group separators.
TFieldValues WhatIfFigureFields(float solved, float target, const TWhatIfOutcome &o, const QLocale &locale)
{
    return {{QStringLiteral("<<suscons_solved>>"), FieldCurrencyText(WholeHundreds(solved), locale)},
            {QStringLiteral("<<suscons_target>>"), FieldCurrencyText(target, locale)},
            {QStringLiteral("<<prob_success>>"), chanceText(SuccessTenths(o.R), locale)},
            {QStringLiteral("<<prob_ruin>>"), chanceText(ShortfallTenths(o.R), locale)},
            {QStringLiteral("<<ruin_years>>"), noGroups(o.Y, 1, locale)},
            {QStringLiteral("<<ruin_propn>>"), noGroups(o.P, 1, locale) + QLatin1Char('%')}};
}

QString SuccessChartTitle(float R, const QLocale &locale) { return chanceText(SuccessTenths(R), locale); }

// Success is 100 less the shortfall, so the two slices always sum to 100. Colours are in $00BBGGRR
// form: green for success, grey for shortfall.
std::array<TSuccessSlice, 2> SuccessChartSlices(float R)
{
    const double shortfall = double(ShortfallTenths(R));
    return {{{100.0 - shortfall, 0x00FF00}, {shortfall, 0x808080}}};
}
