#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int kPrecision = 9;

// Adds one unit at the last digit of `digits` (all '0'..'9'); returns true on a carry out.
bool incrementDigits(std::string &digits)
{
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    return true;
}

QString exponentForm(bool negative, const std::string &allDigits, int pointPos, int minExpDigits)
{
    // allDigits: the exact digits without sign or point; pointPos: digits before the point.
    size_t first = allDigits.find_first_not_of('0');
    if (first == std::string::npos)
        return QStringLiteral("0");
    int exponent = pointPos - int(first) - 1;
    std::string mant = allDigits.substr(first, kPrecision);
    mant.resize(kPrecision, '0');
    size_t next = first + kPrecision;
    if (next < allDigits.size() && allDigits[next] >= '5') {
        if (incrementDigits(mant)) {
            mant = "1" + mant.substr(0, kPrecision - 1);
            ++exponent;
        }
    }
    std::string expText = std::to_string(std::abs(exponent));
    while (int(expText.size()) < minExpDigits)
        expText.insert(expText.begin(), '0');
    std::string out;
    if (negative)
        out += '-';
    out += mant[0];
    out += '.';
    out += mant.substr(1);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    out += expText;
    return QString::fromStdString(out);
}

} // namespace

QString FloatToFixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (decimals < 0)
        decimals = 0;

    // The exact decimal expansion (far enough for every value we send), then one
    // rounding step of our own so that ties go away from zero.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 60);
    std::string text(buf, res.ptr);
    const size_t dot = text.find('.');
    std::string intPart = text.substr(0, dot);
    std::string fracPart = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    const bool negative = std::signbit(value);

    size_t firstNonZero = intPart.find_first_not_of('0');
    int intDigits = firstNonZero == std::string::npos ? 0 : int(intPart.size() - firstNonZero);
    if (intDigits > kPrecision)
        return exponentForm(negative, intPart + fracPart, int(intPart.size()), decimals);

    int maxDecimals;
    if (intDigits > 0) {
        maxDecimals = kPrecision - intDigits;
    } else {
        size_t lead = fracPart.find_first_not_of('0');
        maxDecimals = lead == std::string::npos ? decimals : int(lead) + kPrecision;
    }
    const int cut = std::min(decimals, maxDecimals);

    std::string digits = intPart + fracPart.substr(0, size_t(cut));
    const size_t roundAt = size_t(cut);
    if (roundAt < fracPart.size() && fracPart[roundAt] >= '5') {
        if (incrementDigits(digits))
            digits.insert(digits.begin(), '1');
    }
    const int newIntLen = int(digits.size()) - cut;
    std::string newInt = digits.substr(0, size_t(newIntLen));
    std::string newFrac = digits.substr(size_t(newIntLen));
    newInt.erase(0, std::min(newInt.find_first_not_of('0'), newInt.size() - 1));
    if (int(newInt.size()) > kPrecision && newInt != "0")
        return exponentForm(negative, digits, newIntLen, decimals);
    newFrac.resize(size_t(decimals), '0');

    const bool allZero = newInt == "0" && newFrac.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !allZero)
        out += '-';
    out += newInt;
    if (decimals > 0) {
        out += '.';
        out += newFrac;
    }
    return QString::fromStdString(out);
}

double TextToFloat(const QString &text, bool *ok)
{
    bool good = false;
    double v = text.toDouble(&good); // always the C locale: "." and no group separators
    if (!good || !std::isfinite(v)) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    if (ok)
        *ok = true;
    return v;
}

int TextToInt(const QString &text, bool *ok)
{
    bool good = false;
    int v = text.trimmed().toInt(&good, 10);
    if (ok)
        *ok = good;
    return good ? v : 0;
}
