#pragma once
// What the what-if actions section of a statement of advice says: for each
// action its placeholder, its piece and the piece's fields with their values,
// the action's effect on sustainable consumption, and the figures and the
// success chart after the actions. No widgets: the wizard pastes and replaces.
#include "ClientFields.h"
#include "ClientRecords.h"
#include "WhatIf.h"

#include <QLocale>
#include <QString>

#include <array>

// One action of the section, in the order of the run's steps 1..9.
struct TWhatIfLever {
    const char *Placeholder; // where its piece goes in the section
    const char *Piece;       // the piece's template file
    const char *ImpactField; // the piece's field for the effect, replaced last
};
const std::array<TWhatIfLever, 9> &WhatIfLevers();

// Markers the pieces may bring along; removed from the section, letter case ignored.
inline constexpr const char *kWhatIfVersionMarker = "VERSION 0.1 ALPHA";

// What the section is written from: a snapshot taken after the run.
struct TWhatIfSectionSource {
    TWhatIfAnalysis Values; // saved and chosen values, and the ten amounts
    TClient Record;         // the client's record (retirement ages, age for the strategy text)
    float Age1 = 0;         // the client's age
    bool Couple = false;
    QString sNRA1, sNRA2;   // the planned retirement ages as saved with the parameters
    float DesiredConsumption = 0;
};

// The effect of action 0..8: its cumulative amount less the one before it,
// both in whole hundreds as the attribution page and the waterfall show them,
// so that the effects add up to the amounts the section writes.
float WhatIfLeverImpact(const std::array<float, kWhatIfSteps> &results, int lever);

// The sentence of an age-pension option; empty for the default (2) and unknown ones.
QString AgePensionAssumptionText(int index);

// A saved planned retirement age; the record's own when none was saved (empty, no number, -999).
QString PlannedRetirementAgeText(const QString &saved, int recordAge);

// The fields of action 0..8's piece with their values, the effect last; a
// single client's partner fields are emptied.
TFieldValues WhatIfLeverFields(const TWhatIfSectionSource &s, int lever, const QLocale &locale);

// The figures after the actions (the pictures excluded): the amount with all
// actions in whole hundreds, the goal, and the two chances with one decimal,
// the chance of success being 100 less the shortfall written.
TFieldValues WhatIfFigureFields(float solved, float target, const TWhatIfOutcome &o, const QLocale &locale);

// The success chart: its title line and its two slices (success, then shortfall).
struct TSuccessSlice {
    double Value = 0;
    TColor Colour = 0; // $00BBGGRR
};
QString SuccessChartTitle(float R, const QLocale &locale);
std::array<TSuccessSlice, 2> SuccessChartSlices(float R);
