#include "NumberFormat.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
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

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A plain decimal number -?digits(.digits)?([eE][+-]?digits)? read by hand: the
// general conversion costs several times more, and a reply holds thousands.
// False for anything else, and for a number the quick way cannot round exactly.
bool plainNumber(QStringView field, double &value)
{
    const char16_t *p = field.utf16();
    const char16_t *const end = p + field.size();
    const bool negative = p < end && *p == u'-';
    p += negative ? 1 : 0;
    uint64_t mantissa = 0;
    int digits = 0; // significant digits: from the first that is not 0
    auto readDigits = [&] {
        const char16_t *start = p;
        for (; p < end; ++p) {
            const unsigned digit = unsigned(*p) - u'0';
            if (digit > 9)
                break;
            mantissa = mantissa * 10 + digit;
            digits += mantissa != 0 ? 1 : 0;
        }
        return p - start;
    };
    if (readDigits() == 0)
        return false;
    int scale = 0;
    if (p < end && *p == u'.') {
        ++p;
        const auto fraction = readDigits();
        if (fraction == 0)
            return false;
        scale = -int(fraction);
    }
    if (digits > 15)
        return false;
    if (p < end && (*p == u'e' || *p == u'E')) {
        ++p;
        const bool down = p < end && *p == u'-';
        if (p < end && (*p == u'+' || *p == u'-'))
            ++p;
        const char16_t *start = p;
        int exponent = 0;
        for (; p < end && isDigit(*p) && exponent < 1000; ++p)
            exponent = exponent * 10 + (*p - u'0');
        if (p == start)
            return false;
        scale += down ? -exponent : exponent;
    }
    if (p != end)
        return false;
    // Up to 15 digits are exact in a double, and so are the powers of ten up to
    // 1e22: one multiplication or division then rounds correctly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (scale < -22 || scale > 22)
        return false;
    double v = double(mantissa);
    v = scale < 0 ? v / kPowers[-scale] : v * kPowers[scale];
    value = negative ? -v : v;
    return true;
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

double TextToFloat(QStringView text, bool *ok)
{
    double v = 0;
    if (plainNumber(text, v)) {
        if (ok)
            *ok = true;
        return v;
    }
    bool good = false;
    v = text.toDouble(&good); // always the C locale: "." and no group separators
    if (!good || !std::isfinite(v)) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    if (ok)
        *ok = true;
    return v;
}

float ToSingle(double value)
{
    // Converting a double outside the float range is undefined.
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return 0;
    return float(value);
}

int TextToInt(QStringView text, bool *ok)
{
    // Up to nine digits cannot leave the int range: read by hand.
    const qsizetype n = text.size();
    const qsizetype sign = n > 0 && text[0] == u'-' ? 1 : 0;
    if (n > sign && n - sign <= 9) {
        int v = 0;
        qsizetype i = sign;
        while (i < n && isDigit(text[i].unicode()))
            v = v * 10 + (text[i++].unicode() - u'0');
        if (i == n) {
            if (ok)
                *ok = true;
            return sign ? -v : v;
        }
    }
    bool good = false;
    int v = text.trimmed().toInt(&good, 10);
    if (ok)
        *ok = good;
    return good ? v : 0;
}
