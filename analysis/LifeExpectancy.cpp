/*
 * Converts between ages and dates of birth, maps list items to the server's codes, and reads
 * survival curves for charts. TAgeFromRecord remembers a stored date of birth together with the
 * age Fill showed. DateOfBirth returns that exact date until the box holds a different age.
 */
#include "LifeExpectancy.h"

#include "ClientFields.h"

#include <cmath>

QDateTime DateOfBirthForAge(const QDateTime &now, double age)
{
    // Years of 365.25 days are turned into milliseconds and rounded, so age 1 steps back
    // 31,557,600,000 ms.
    return now.addMSecs(-qint64(std::llround(age * 365.25 * 86400000.0)));
}

double TAgeFromRecord::Fill(const QDate &dob, const QDate &today)
{
    m_dob = dob;
    m_shown = double(ShownAge(dob, today));
    return m_shown;
}

QDate TAgeFromRecord::DateOfBirth(double boxValue, const QDateTime &now) const
{
    // The box holds tenths: a changed age differs by a tenth at least.
    if (m_dob.isValid() && std::abs(boxValue - m_shown) < 0.01)
        return m_dob;
    return DateOfBirthForAge(now, boxValue).date();
}

QString GenderCodeOfItem(int item) { return item == 0 ? QStringLiteral("M") : QStringLiteral("F"); }

QString HealthCodeOfItem(int item)
{
    switch (item) {
    case 0:
        return QStringLiteral("VeryPoor");
    case 1:
        return QStringLiteral("Worse");
    case 2:
        return QStringLiteral("Average");
    case 3:
        return QStringLiteral("Better");
    case 4:
        return QStringLiteral("Healthy");
    default:
        // Any index past 4, or a negative one, gives VeryHealthy.
        return QStringLiteral("VeryHealthy");
    }
}

// A single client's record has no partner gender: left(1), never the first character of nothing.
QString GenderInitial(const QString &gender) { return gender.left(1).toUpper(); }

int LastSurvivalYear(const TArray1To100OfSingle &ar)
{
    // The scan runs from year 100 down, so the first value above the floor is the last surviving
    // year; ar is indexed 1..100.
    for (int t = 100; t >= 1; --t)
        if (ar[t] > kSurvivalFloor)
            return t;
    return 0;
}

QVector<QPointF> PercentPoints(const TArray1To100OfSingle &ar, double after)
{
    QVector<QPointF> pts;
    for (int t = 1; t <= 100; ++t)
        if (t > after && ar[t] > kSurvivalFloor)
            pts.append(QPointF(t, 100.0 * ar[t]));
    return pts;
}
