#pragma once
// The fields of a statement of advice that describe the client, the partner,
// their balance sheet and super funds, the adviser and the spending target:
// each placeholder with the text that replaces it. No widgets: the wizard
// gathers the sources and replaces the placeholders in its section editors.
#include "ClientRecords.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <utility>

// The adviser's details as the settings page shows them.
struct TAdviserDetails {
    QString Name;
    QString Qual;
    QString Company;
    QString Address1;
    QString Address2;
    QString ContactNumber;
};

// Everything the fields are drawn from.
struct TClientFieldSource {
    TClient Client;
    bool Couple = false;
    float x = 0; // the client's age
    float y = 0; // the partner's age
    float DesiredConsumption = 0;
    TAdviserDetails Adviser;
    QDateTime Now;
};

// Placeholder and replacement, in the order they are replaced; an empty
// replacement deletes the placeholder.
using TFieldValues = QList<std::pair<QString, QString>>;

// "Industry", "Retail" or "SMSF" by the first letter of a fund code; "" for any other.
QString SuperFundTypeText(const QString &code);

// An age as every window, section and table shows it: the years completed
// by `today`, counted in whole days and cut down to a tenth (58.68 years
// reads 58.6). The client list gives ages so, and rounding up would make a
// client older than he is.
float ShownAge(const QDate &dob, const QDate &today);
// A fractional age, or the list's tenths, cut down the same way.
float ShownAge(float years);
// A shown age with one decimal in the locale's format.
QString AgeText(float shownAge, const QLocale &locale);
// Whole years still to go before the retirement age, cut down (10.3 years
// gives 10, half a year 0). A person whose age is past the retirement age
// has retired (retirementAge < age); the count is then negative or 0.
int YearsToRetirement(int retirementAge, float age);

// "Retired" when the retirement age is below the current age, else "Employed"
// with a salary, else "Not working".
QString ClientEmploymentStatus(const TClient &c, float x);
QString PartnerEmploymentStatus(const TClient &c, float y);

// Assets less debts (business assets and debts excluded), as a Single; the
// partner's super only for a couple.
float NetWealth(const TClient &c, bool couple);

// A field amount: nearest whole number with the locale's group separators, every
// digit written however large (no exponent form).
QString FieldNumberText(double value, const QLocale &locale);
// An amount in the locale's currency format, no decimals.
QString FieldCurrencyText(double value, const QLocale &locale);
// "YYYY MMM DD" with the locale's short month name.
QString ReportDateText(const QDate &date, const QLocale &locale);

// A single client's partner fields, the partner's super included, are empty,
// and so is the spending target of a client who never set a goal.
TFieldValues ClientDetailsFields(const TClientFieldSource &s, const QLocale &locale);
