/*
 * Result records of the life-expectancy and demographic-simulation requests, grouped together in
 * TAuditData; the fixed arrays take their index bounds from their template arguments.
 */
#pragma once
// Results of the life-expectancy and demographic-simulation requests.
#include "Utilities.h"

#include <QVector>

using TArray1To100OfSingle = TFixedArray<float, 1, 100>;

struct TLifeExpResults {
    float e0x = 0;
    float e0y = 0;
    float e0xy = 0;
    float Pe0x = 0;
    float Pe0y = 0;
    float Pe0xy = 0;
    TArray1To100OfSingle ar_tPx;
    TArray1To100OfSingle ar_tPy;
    TArray1To100OfSingle ar_tPxy;
    TArray1To100OfSingle ar_tPxQx;
    TArray1To100OfSingle ar_tPyQy;
    TArray1To100OfSingle ar_tPxyQxy;
};

struct TDemogExperience {
    int Yr1Dies = 0;
    int Yr1Sick = 0;
    int Yr1Frail = 0;
    int Yr2Dies = 0;
    int Yr2Sick = 0;
    int Yr2Frail = 0;
};

// arSims grows with the number of simulations, while the percentile and histogram tables have a
// fixed 100 rows, each histogram row holding three floats.
struct TDemogSims {
    QVector<TDemogExperience> arSims;
    TFixedArray<TDemogExperience, 1, 100> arDemogPercentiles;
    TFixedArray<TFixedArray<float, 1, 3>, 1, 100> arHistogram;
};

// The result fields of the demographic-simulations window.
struct TAuditData {
    TLifeExpResults LE;
    TDemogSims DS;
};
