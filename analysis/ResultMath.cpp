/*
 * Colours, rounds and reshapes simulation results for display. Success is worked out from the
 * rounded shortfall so that the two tenths add up to 100. BandsOverTime turns five percentile
 * paths into stacked chart bands, one per year.
 */
#include "ResultMath.h"

#include "Errors.h"

#include <cmath>

TColor Success2Colour(float prob)
{
    // The thresholds are strict: exactly 85 is dark green, 75 is orange and 49 is red.
    if (prob > 85)
        return clLime;
    if (prob > 75)
        return clDarkGreen;
    if (prob > 49)
        return clOrange;
    return clRed;
}

float TruncTenths(float x) { return std::trunc(x * 10.0f) / 10.0f; }

float ShortfallTenths(float percent) { return float(std::round(double(percent) * 10.0) / 10.0); }

float SuccessTenths(float shortfallPercent)
{
    // A shortfall of 15.14 rounds to 15.1, so success reads 84.9.
    return float(std::round((100.0 - double(ShortfallTenths(shortfallPercent))) * 10.0) / 10.0);
}

// Cutting the success down while the shortfall is rounded gave pairs such as
// 84.8 % and 15.1 %: the one is worked out from the other as shown.
float EfficacyGaugePosition(float probRuin) { return SuccessTenths(probRuin * 100.0f); }

float TruncPercent2(float fraction) { return std::trunc(fraction * 10000.0f) / 100.0f; }

TBandValues BandValues(const std::array<float, 5> &w)
{
    // Values are in thousands. The second value is the middle path and the third the lowest, then
    // come the gaps between neighbouring paths, so the stacked bands reach each percentile in
    // turn.
    return {0.0f,
            w[2] / 1000.0f,
            w[0] / 1000.0f,
            (w[1] - w[0]) / 1000.0f,
            (w[2] - w[1]) / 1000.0f,
            (w[3] - w[2]) / 1000.0f,
            (w[4] - w[3]) / 1000.0f};
}

QVector<TBandValues> BandsOverTime(const QVector<TSingleArray> &paths, int horizon)
{
    QVector<TBandValues> out;
    if (horizon <= 0)
        return out;
    // A non-positive horizon returns empty before any check runs. Fewer than five paths, or a path
    // shorter than the horizon, throws before any row is built.
    if (paths.size() < 5)
        throw ERangeError(QStringLiteral("Range check error: %1 percentile rows, 5 expected").arg(paths.size()));
    for (int p = 0; p < 5; ++p)
        if (paths[p].size() < horizon)
            throw ERangeError(QStringLiteral("Range check error: %1 years in a percentile row, %2 expected")
                                  .arg(paths[p].size())
                                  .arg(horizon));
    out.reserve(horizon);
    for (int i = 0; i < horizon; ++i)
        out.append(BandValues({paths[0][i], paths[1][i], paths[2][i], paths[3][i], paths[4][i]}));
    return out;
}
