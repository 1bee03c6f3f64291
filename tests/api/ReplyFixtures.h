#pragma once
// What the tests of the reply parsers share: replies of each kind built as the
// server writes them, with figures that tell each field from the next, and
// results as they stood before a reply.
#include "ResultRecords.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

namespace fixture {

// The fields of a row of the single forecast's audit table.
constexpr int kAuditFields = 93;

// The object as compact JSON, as the server writes it.
QString json(const QJsonObject &o);

// value(0) .. value(count - 1), joined with commas.
QString numbers(int count, const std::function<double(int)> &value);

// The message of the EParseError that `f` raises; empty when it raises none.
QString parseError(const std::function<void()> &f);

// An audit row of `count` fields, all "0" but those given.
QString auditRow(std::initializer_list<std::pair<int, QString>> fields, int count = kAuditFields);

// The heading line of the audit table.
extern const QString kAuditHeading;

// A reply whose audit table is the heading and `rows`, its lines joined as the server writes them.
QString forecastReply(const QStringList &rows);

// `n` audit rows: the first age 60, 61 ..., field 25 0, 1000 ...
QStringList plainRows(int n);

// An efficacy reply: horizon H with paths of `pathValues` values, N audit forecasts.
QJsonObject efficacyReply(int H, int pathValues, int N);

// Heading, "EOX", "Percentiles" and `years` year lines; year t holds t + 0.1 .. t + 0.6.
QStringList lifeLines(int years = 100);

// Row r: values r*100 + 0 .. 9; path k of row r, year y: total r*1000 + k*10 + y, super the negative.
QJsonObject susConsReply(int H);

// Results of an earlier run, unlike anything a reply here holds.
TArray0To10OfTSusCons earlierSusCons();

// Whether every figure a reply fills is the same in both.
bool sameSusCons(const TArray0To10OfTSusCons &a, const TArray0To10OfTSusCons &b);

} // namespace fixture
