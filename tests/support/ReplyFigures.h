#pragma once
// Figures a test works out for itself from a server reply's text, so that
// what it pins does not come from the program's own reading of the reply.
#include <QString>

// A number member of a JSON reply; NaN when it is missing.
double ReplyNumber(const QString &reply, const QString &name);
// The number at `index` (from 0) of a text member that lists numbers between
// commas; NaN when there is none.
double ReplyListNumber(const QString &reply, const QString &name, int index);
// The yearly amount of a sustainable-consumption reply at a shortfall level
// (percent): the line between the two tested amounts around it.
double ReplyAmountAtShortfall(const QString &reply, double shortfall);
// An amount cut down to whole hundreds, in Singles.
double CutToHundreds(double amount);
