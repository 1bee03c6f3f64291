#pragma once
// The contrast of two colours as the accessibility guidelines reckon it (1 to 21),
// worked out here apart from the program's own, for the window tests to hold it to.
#include <QColor>

#include <algorithm>
#include <cmath>

namespace TestColours {

inline double Luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace TestColours
