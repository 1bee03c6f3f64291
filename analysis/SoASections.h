#pragma once
// What the statement of advice's life-expectancy and sustainable-consumption
// sections draw and write: chart points, the amounts at 10 % and 50 %
// shortfall, and the texts of their fields.
#include "ClientFields.h"
#include "ClientRecords.h"
#include "DemographyResults.h"
#include "ResultMath.h"
#include "ResultRecords.h"
#include "SusConsLookup.h"

#include <QLocale>
#include <QPointF>
#include <QVector>

// One curve-of-death chart: the yearly probability of dying (percent) where it
// is above the floor, the life expectancy as a marker at (e, 1), and the
// longevity-risk area over the years after the 10th-percentile longevity P.
struct TCurveOfDeath {
    QVector<QPointF> Dying;
    QVector<QPointF> LifeExpectancy;
    QVector<QPointF> LongevityRisk;
};
TCurveOfDeath CurveOfDeath(const TArray1To100OfSingle &q, float e, float P);

// A figure of years as the section writes it: one decimal, the locale's separators.
QString YearsText(float years, const QLocale &locale);
// An amount as the report writes every amount: the locale's currency, no decimals.
QString DollarText(float amount, const QLocale &locale);

// The first row whose amount reaches `c` (1 when none does); the super-balance
// chart interpolates between the row before it and it.
int SuperBracket(const TArray0To10OfTSusCons &ar, float c);
// The super balance's seven band series (thousands) by year at amount `c`,
// between the rows of its bracket; row 0 alone when the bracket is row 0.
// Years either row lacks are left out.
QVector<TBandValues> SuperBandsAt(const TArray0To10OfTSusCons &ar, float c);

struct TSusConsSection {
    float c5 = 0, c10 = 0, c25 = 0, c50 = 0;
    float A90 = 0, A50 = 0; // c10 and c50 cut down to whole hundreds
    TRuinAreas Areas;                 // frugal, sustainable, aggressive
    QVector<QPointF> Recommended;     // the marker at (c10, 50)
    QVector<QPointF> TenPercent;      // the 10 % line from the first tested amount to c10
    int Bracket = 1;
    QVector<TBandValues> Super;
};
TSusConsSection SusConsSection(const TArray0To10OfTSusCons &ar);

// The retirement age to print and the years until it, from the saved age
// (the client record's where the saved one is unfilled, -999), and the
// sentence the section says it in: the years ahead, or that the client has
// retired (the age is past, as the client details count it); all empty when
// neither age is filled.
struct TRetirementTexts {
    QString NRA1;
    QString RxYearsTime; // negative or 0 once the age is past
    QString Plan;
};
TRetirementTexts RetirementTexts(int savedNRA, int recordNRA, float age);

// The fields of the sustainable-consumption section (and of the what-if
// section, which repeats them).
TFieldValues SusConsFields(const TSusConsSection &s, const TRetirementTexts &rx, const QLocale &locale);

// Which of the section's pieces go in for a client.
struct TSusConsPieces {
    bool Bequest = false;
    bool DiscSpend = false;
    bool Couple = false;
};
TSusConsPieces SusConsPieces(const TClient &c, bool couple);
// The bequest piece's fields; the partner's lines empty for a single client.
TFieldValues BequestFields(const TClient &c, bool couple, const QLocale &locale);
