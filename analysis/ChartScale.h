#pragma once
// The value scale of a chart axis: round steps over what the chart holds,
// worked out from the figures alone, so that the same figures always give the
// same axis; and the texts its ticks read, money as the grids write it.
#include <QLocale>
#include <QString>
#include <QVector>

struct TAxisScale {
    double Min = 0, Max = 1, Step = 1;
    // Min, Min + Step, ... Max.
    QVector<double> Ticks() const;
};

// The narrowest range of whole steps (1, 2 or 5 times a power of ten) holding
// [lo, hi] in no more than `most` steps. An empty or reversed range gets one step.
TAxisScale AxisScale(double lo, double hi, int most = 6);

// How an axis writes its ticks.
enum class TAxisAmounts {
    Plain,     // "1500", "0.5"
    Dollars,   // "$1,500,000", "-$200,000"
    Thousands, // amounts in thousands of dollars: "1,500", "-200" (the title says "$'000s")
};

// A tick's text: as many decimals as the step needs, groups and a leading minus
// sign for amounts, the currency symbol before the digits for dollars.
QString AxisTickText(double v, double step, TAxisAmounts kind, const QLocale &locale);
