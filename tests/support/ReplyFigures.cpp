/*
 * Reads figures straight out of a reply's JSON text for tests to compare against. A missing or
 * unreadable value comes back as NaN, never as zero.
 */
#include "ReplyFigures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
QJsonObject objectOf(const QString &reply) { return QJsonDocument::fromJson(reply.toUtf8()).object(); }
} // namespace

double ReplyNumber(const QString &reply, const QString &name)
{
    const QJsonValue v = objectOf(reply).value(name);
    return v.isDouble() ? v.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

double ReplyListNumber(const QString &reply, const QString &name, int index)
{
    const QStringList values = objectOf(reply).value(name).toString().split(QLatin1Char(','));
    bool ok = false;
    const double v = values.value(index).trimmed().toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

double ReplyAmountAtShortfall(const QString &reply, double shortfall)
{
    const QJsonObject o = objectOf(reply);
    // In Singles, as the server's figures are read: a cut to whole hundreds then lands alike.
    float amount[11], prob[11];
    for (int r = 0; r <= 10; ++r) {
        // Rows SC_Results_0 to SC_Results_10, each "amount,probability"; a missing row reads as 0,
        // 0.
        const QStringList row = o.value(QStringLiteral("SC_Results_%1").arg(r)).toString().split(QLatin1Char(','));
        amount[r] = float(row.value(0).toDouble());
        prob[r] = float(row.value(1).toDouble());
    }
    const float s = float(shortfall);
    // The first tested amount whose shortfall is above the level, and the one before it.
    int hi = 10;
    // With s 5 and probabilities 0, 2, 4, 7, r 3 is the first above, so the result is amount[2] +
    // (5 - 4) / (7 - 4) × (amount[3] - amount[2]). When row 0 is already above, rows 0 and 1 are
    // used; when no row is above, rows 9 and 10 are.
    for (int r = 0; r <= 10; ++r)
        if (prob[r] > s) {
            hi = std::max(1, r);
            break;
        }
    // Equal probabilities would divide by zero, so the lower amount is returned instead.
    if (prob[hi] == prob[hi - 1])
        return amount[hi - 1];
    return amount[hi - 1] + (s - prob[hi - 1]) / (prob[hi] - prob[hi - 1]) * (amount[hi] - amount[hi - 1]);
}

// Truncates toward zero, so 12345.6 gives 12300 and -150 gives -100.
double CutToHundreds(double amount) { return double(std::trunc(float(amount) / 100.0f) * 100.0f); }
