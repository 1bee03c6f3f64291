#pragma once
// Reading a sustainable-consumption result between its eleven tested amounts:
// the amount at a shortfall level, the shortfall figures at an amount, and what
// the view draws for a chosen amount. Rows ascend by amount and by shortfall.
#include "ResultMath.h"
#include "ResultRecords.h"

#include <QPointF>
#include <QVector>

// y2 when x >= x2; otherwise y1 when x <= x1; otherwise the line between.
float InterpolateClamped(float x, float x2, float x1, float y2, float y1);

// The yearly amount at a shortfall probability (percent). Never negative.
float GetSusCons(float Shortfall, const TArray0To10OfTSusCons &ar);
// The shortfall probability (percent, 0..100) at a yearly amount.
float GetRuin(float ConsAmt, const TArray0To10OfTSusCons &ar);
// Average years, and share of retirement, in shortfall at a yearly amount.
void GetRuinStats(float ConsAmt, const TArray0To10OfTSusCons &ar, float &YrsShortfall, float &PropnShortfall);

// What the amount slider at `position` (0..100 of the tested range) shows.
struct TSusConsReading {
    float Amount = 0;
    int Row = 1; // upper row of the bracket
    float ProbRuin = 0;
    float AvgYrsInRuin = 0;
    float AvgPropnRxInRuin = 0;
    float AvgBequestPerc = 0;
    float AvgBequestVal = 0;
    QVector<TBandValues> Wealth; // year n at index n - 1
    QVector<TBandValues> Super;
};
TSusConsReading ReadAtPosition(const TArray0To10OfTSusCons &ar, int position);
// The slider position of an amount, limited to 0..100.
int PositionOfAmount(float amount, const TArray0To10OfTSusCons &ar);

// The risk chart's three areas, split at the amounts of 5% and 25% shortfall.
struct TRuinAreas {
    float Frugal5 = 0;      // amount at 5%
    float Aggressive25 = 0; // amount at 25%
    QVector<QPointF> Frugal, Sustainable, Aggressive; // sorted by x
};
TRuinAreas SplitRuinAreas(const TArray0To10OfTSusCons &ar);
