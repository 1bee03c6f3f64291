#pragma once
// What the life-expectancy and demographic windows compute from their inputs
// and from the server's life table, without widgets.
#include "DemographyResults.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVector>

// Survival below this counts as nobody left.
constexpr float kSurvivalFloor = 0.0001f;

// The moment `age` years (of 365.25 days) before `now`; its date is the date of birth sent.
QDateTime DateOfBirthForAge(const QDateTime &now, double age);

// An age box filled from a stored date of birth: it shows the age as every
// window does (ShownAge), and while it still holds that age a request carries
// the stored date itself, not one worked back from the tenth shown.
class TAgeFromRecord {
public:
    // The age to put into the box.
    double Fill(const QDate &dob, const QDate &today);
    void Forget() { m_dob = QDate(); }
    // The date of birth to send for what the box holds.
    QDate DateOfBirth(double boxValue, const QDateTime &now) const;

private:
    QDate m_dob;
    double m_shown = 0;
};

// The codes the server reads for the gender and health lists, by item index.
QString GenderCodeOfItem(int item);
QString HealthCodeOfItem(int item);
// The first character, upper-cased, of a stored gender; "" for none.
QString GenderInitial(const QString &gender);

// The largest year (100 down to 1) whose value is above the floor; 0 for none.
int LastSurvivalYear(const TArray1To100OfSingle &ar);

// (t, 100 x value) for every year t (1 .. 100) after `after` whose value is above the floor.
QVector<QPointF> PercentPoints(const TArray1To100OfSingle &ar, double after = 0);
