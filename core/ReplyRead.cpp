#include "ReplyRead.h"

#include "NumberFormat.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <climits>
#include <cmath>

namespace {

constexpr int kMaxCommaFields = 1001;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A plain decimal number -?digits(.digits)?([eE][+-]?digits)? read by hand: the
// general conversion costs several times more, and a reply holds thousands.
// False for anything else, and for a number the quick way cannot round exactly.
bool plainNumber(QStringView field, double &value)
{
    const qsizetype n = field.size();
    qsizetype i = 0;
    const bool negative = n > 0 && field[0] == u'-';
    if (negative)
        ++i;
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    auto take = [&](bool fraction) {
        const qsizetype start = i;
        for (; i < n && isDigit(field[i].unicode()); ++i) {
            if (mantissa == 0 && field[i] == u'0') {
                scale -= fraction ? 1 : 0; // a leading zero adds no digit
                continue;
            }
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + (field[i].unicode() - u'0');
            scale -= fraction ? 1 : 0;
        }
        return i > start;
    };
    if (!take(false))
        return false;
    if (i < n && field[i] == u'.') {
        ++i;
        if (!take(true))
            return false;
    }
    if (i < n && (field[i] == u'e' || field[i] == u'E')) {
        ++i;
        const bool down = i < n && field[i] == u'-';
        if (i < n && (field[i] == u'+' || field[i] == u'-'))
            ++i;
        const qsizetype start = i;
        int exponent = 0;
        for (; i < n && isDigit(field[i].unicode()) && exponent < 1000; ++i)
            exponent = exponent * 10 + (field[i].unicode() - u'0');
        if (i == start)
            return false;
        scale += down ? -exponent : exponent;
    }
    if (i != n)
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

int TruncToInt(double value)
{
    // A conversion outside the int range is undefined: such a value is no count or year.
    if (!std::isfinite(value) || value <= double(INT_MIN) - 1 || value >= double(INT_MAX) + 1)
        return 0;
    return int(value);
}

double FieldToFloat(QStringView field)
{
    double v = 0;
    return plainNumber(field, v) ? v : TextToFloat(field.toString());
}

int FieldToInt(QStringView field)
{
    // Up to nine digits cannot leave the int range.
    const qsizetype n = field.size();
    const qsizetype sign = n > 0 && field[0] == u'-' ? 1 : 0;
    if (n > sign && n - sign <= 9) {
        int v = 0;
        qsizetype i = sign;
        while (i < n && isDigit(field[i].unicode()))
            v = v * 10 + (field[i++].unicode() - u'0');
        if (i == n)
            return sign ? -v : v;
    }
    return TextToInt(field.toString());
}

TName &TName::operator<<(const char *text)
{
    append(text, text + std::strlen(text));
    return *this;
}

TName &TName::operator<<(int n)
{
    char digits[12];
    append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    return *this;
}

void TName::append(const char *begin, const char *end)
{
    // The names are the program's own, far shorter than the buffer.
    const qsizetype n = std::min<qsizetype>(end - begin, qsizetype(sizeof m_text) - m_size);
    std::memcpy(m_text + m_size, begin, size_t(n));
    m_size += n;
}

TCommaFields::TCommaFields(const QString &text)
{
    // A text without a comma is one field, also when empty. Fields are short:
    // a plain loop finds their ends faster than a search call per field.
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (m_fields.size() < kMaxCommaFields) {
        qsizetype end = pos;
        while (end < n && data[end] != u',')
            ++end;
        m_fields.append(QStringView(data + pos, end - pos));
        if (end >= n - 1)
            break; // the text's end, or a final comma that ends the list
        pos = end + 1;
    }
}

TJsonReply::TJsonReply(const QString &text, const QString &what) : m_what(what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        Fail(QStringLiteral("it is not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        Fail(QStringLiteral("it is not a JSON object"));
    m_object = doc.object();
}

void TJsonReply::Fail(const QString &reason) const
{
    throw EParseError(QStringLiteral("The %1 reply could not be read: %2").arg(m_what, reason));
}

int TJsonReply::ToInt(const QJsonValue &v) { return TruncToInt(ToNumber(v)); }

double TJsonReply::ToNumber(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::String:
        return TextToFloat(v.toString());
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

bool TJsonReply::ToBool(const QJsonValue &v)
{
    if (v.isString() && v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return v.isBool() ? v.toBool() : ToNumber(v) != 0;
}

QString TJsonReply::ToText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // Plain digits, never "1e+06".
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}
