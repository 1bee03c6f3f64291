#pragma once
// Figures the result views share: the success colour, truncated percentages,
// and the seven values a percentile-band chart draws for one year.
#include "ResultRecords.h"

#include <QVector>

#include <array>
#include <cstdint>

// A colour in the Windows order $00BBGGRR.
using TColor = std::uint32_t;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clDarkGreen = 0x006400;
constexpr TColor clOrange = 0x00A5FF;
constexpr TColor clRed = 0x0000FF;

// The gauge colour of a success percentage.
TColor Success2Colour(float prob);

// Trunc(x * 10) / 10 in 32-bit floats: a percentage with one decimal, cut down.
float TruncTenths(float x);
// A shortfall probability (percent) with one decimal, as it is written: halves away from zero.
float ShortfallTenths(float percent);
// The chance of success that goes with it: the two always add up to 100.
float SuccessTenths(float shortfallPercent);
// Success of an efficacy run from its shortfall fraction, complementing the shortfall shown.
float EfficacyGaugePosition(float probRuin);
// A fraction as a percentage with two decimals, cut down: Trunc(x * 10000) / 100.
float TruncPercent2(float fraction);

// One year of a band chart: Axis (0), Median, the transparent base (5th
// percentile) and the four band heights, all in thousands.
using TBandValues = std::array<float, 7>;
constexpr int kBandSeries = 7;
// From the 5th, 25th, 50th, 75th and 95th percentiles of that year.
TBandValues BandValues(const std::array<float, 5> &w);

// The bands of years 1..horizon of a [percentile][year] table; raises
// ERangeError when the table has fewer than five rows or a row is shorter.
QVector<TBandValues> BandsOverTime(const QVector<TSingleArray> &paths, int horizon);
