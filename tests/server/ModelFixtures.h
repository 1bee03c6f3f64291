#pragma once
// What the tests of the stand-in's models share: three households (a working
// couple, a single working woman and a retired man), the requests the program
// sends about them, and the replies read as the program reads them.
#include "ModelsInternal.h"
#include "RequestFields.h"
#include "Store.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace fixture {

using TValues = std::map<std::string, std::string>;

// A fixed day, so that ages do not move between runs.
constexpr int kToday = 20089; // 2025-01-01

std::string dobForAge(double age);

// "couple", "single" or "retired", with fixed IDs.
TClientRow clientRow(const QString &kind);

// The request fields as the program sends them for each projection resource.
TValues projectionFields(const TClientRow &c, const QString &resource);

// The saved what-if parameters as the what-if wizard sends them: each text differs from the others.
TValues savedParamsFields();

TFormFields formOf(const TValues &values);

TValues demographyFields(bool couple, const char *calcType, const char *kind);

// The model's reply on the fixed day, by the resource's name ("singleforecast", "suscon", ...).
std::string reply(const QString &resource, const TClientRow &c, const TValues &fields);

QJsonObject json(const std::string &text);

// A comma list as the program splits it (empty fields skipped).
QStringList values(const QString &text);

struct TSusConRow {
    double amount, probRuin;
};

QList<TSusConRow> susconRows(const QJsonObject &o);

// The amount sustainable at a shortfall probability, interpolated as the sustainable-consumption view does.
double sustainableAt(const QList<TSusConRow> &rows, double shortfall);

} // namespace fixture
