#pragma once
// Typed reading of JSON reply members. A member that is absent reads as 0,
// false or empty text; a number sent as text reads as that number, and a text
// member sent as a number gives its text.
#include <QDate>
#include <QJsonObject>
#include <QString>

namespace JsonRead {

// The whole reply as a JSON object; raises EParseError naming `what` otherwise.
QJsonObject Object(const QString &text, const QString &what);

QString Text(const QJsonObject &o, const QString &key);
int Int(const QJsonObject &o, const QString &key);
double Number(const QJsonObject &o, const QString &key);
bool Bool(const QJsonObject &o, const QString &key);
// An ISO 8601 date ("1950-01-01", a time part ignored); an invalid date when unreadable.
QDate Date(const QJsonObject &o, const QString &key);

} // namespace JsonRead
