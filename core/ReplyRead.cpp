/*
 * Reads server replies. TJsonReply parses a reply text into a JSON object and converts its values
 * leniently to numbers, flags, text and dates, and Fail turns a problem into an EParseError that
 * names the reply. TName builds short names in a fixed buffer. TruncToInt gives the integer part
 * of a number, or 0 when it is out of range.
 */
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


int TruncToInt(double value)
{
    // A conversion outside the int range is undefined: such a value is no count or year.
    if (!std::isfinite(value) || value <= double(INT_MIN) - 1 || value >= double(INT_MAX) + 1)
        return 0;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return int(value);
}

TName &TName::operator<<(const char *text)
{
    append(text, text + std::strlen(text));
    return *this;
}

TName &TName::operator<<(int n)
{
    // The longest int, "-2147483648", takes eleven characters, so every int fits.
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

TJsonReply::TJsonReply(const QString &text, const QString &what) : m_what(what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Fail throws, so the object check and the assignment below run only for text that parsed.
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
        // A string is read with "." as the decimal point; a string that is no number gives 0.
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
    // Other strings go through ToNumber, so "false" and "abc" give false and "2" gives true.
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

// Only the first ten characters are read, so a time after the date is ignored; text that is not an
// ISO date gives an invalid QDate.
QDate TJsonReply::ToDate(const QJsonValue &v) { return QDate::fromString(ToText(v).trimmed().left(10), Qt::ISODate); }
