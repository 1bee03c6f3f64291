/*
 * Reads reply members leniently: each reader accepts several JSON types and converts them, and an
 * absent or unsuited member gives a neutral value instead of an error; only Object throws.
 */
#include "JsonRead.h"

#include "Errors.h"
#include "NumberFormat.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace JsonRead {

QJsonObject Object(const QString &text, const QString &what)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    // The reported offset is a byte position in the UTF-8 text, not a character index.
    if (err.error != QJsonParseError::NoError)
        throw EParseError(QStringLiteral("The %1 reply could not be read (%2 at offset %3).")
                              .arg(what, err.errorString())
                              .arg(err.offset));
    if (!doc.isObject())
        throw EParseError(QStringLiteral("The %1 reply is not a JSON object.").arg(what));
    return doc.object();
}

QString Text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 1e15 print without a decimal part, 3.0 as "3"; others keep up to 15
        // significant digits, 0.1 as "0.1".
        return d == std::trunc(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return QString();
    }
}

double Number(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return TextToFloat(v.toString());
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return 0;
}

int Int(const QJsonObject &o, const QString &key)
{
    const double d = Number(o, key);
    // NaN, infinity and values outside the int range read as 0; others truncate toward zero, -2.7
    // becoming -2.
    if (!std::isfinite(d) || d >= 2147483647.0 || d <= -2147483648.0)
        return 0;
    return int(std::trunc(d));
}

bool Bool(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        // The text "true" in any case, "1" and "-1" count as true; any other text is false.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
            || s == QLatin1String("-1");
    }
    return false;
}

QDate Date(const QJsonObject &o, const QString &key)
{
    const QString s = Text(o, key).trimmed();
    // Only the first ten characters are parsed, so "1950-01-01T08:00:00" reads as 1950-01-01.
    return QDate::fromString(s.left(10), Qt::ISODate);
}

} // namespace JsonRead
