/*
 * Picks round steps for a chart axis and writes the tick texts. AxisScale tries steps of 1, 2 and
 * 5 times a growing power of ten. For each step it widens the range outward to whole steps and
 * stops at the first step count that fits. Ticks then lists the values from Min to Max, and
 * AxisTickText writes each one with as many decimals as the step needs.
 */
#include "ChartScale.h"

#include <algorithm>
#include <cmath>

QVector<double> TAxisScale::Ticks() const
{
    QVector<double> out;
    // The step count is rounded, not cut, so float error in (Max - Min) / Step cannot lose the
    // last tick.
    const int n = int(std::lround((Max - Min) / Step));
    for (int k = 0; k <= n; ++k)
        out << Min + k * Step;
    return out;
}

TAxisScale AxisScale(double lo, double hi, int most)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        lo = hi = 0;
    if (hi < lo)
        std::swap(lo, hi);
    most = std::max(1, most);
    const double span = hi - lo;
    if (span <= 0) {
        // One step around a single value: from it (or to it, below zero), its own size.
        const double size = lo == 0 ? 1 : std::pow(10.0, std::floor(std::log10(std::abs(lo))));
        const double base = std::floor(lo / size) * size;
        return {base, base + size, size};
    }
    // From a power of ten no larger than a step can be, up through 1, 2, 5 times it.
    double power = std::pow(10.0, std::floor(std::log10(span / most)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double step = m * power;
            const double min = std::floor(lo / step) * step, max = std::ceil(hi / step) * step;
            if (std::lround((max - min) / step) <= most)
                return {min, max, step};
        }
        power *= 10;
    }
}

QString AxisTickText(double v, double step, TAxisAmounts kind, const QLocale &locale)
{
    int decimals = 0;
    // Counts the decimals needed to make the step whole, up to 6: step 0.25 gives 2 and step 5
    // gives 0.
    while (decimals < 6 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    const double scale = std::pow(10.0, decimals);
    v = std::round(v * scale) / scale;
    if (v == 0)
        v = 0; // no "-0"
    if (kind == TAxisAmounts::Plain) {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(v, 'f', decimals);
    }
    const QString digits = locale.toString(std::abs(v), 'f', decimals);
    const QString sign = v < 0 ? locale.negativeSign() : QString();
    return kind == TAxisAmounts::Dollars ? sign + locale.currencySymbol() + digits : sign + digits;
}
