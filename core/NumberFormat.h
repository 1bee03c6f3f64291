#pragma once
// Numbers on the wire. Whatever the adviser's locale, numbers sent to and read
// from the server use "." as the decimal point and no group separators: a comma
// locale would corrupt the comma-separated lists.
#include <QString>
#include <QStringView>

// Fixed-point text with `decimals` decimals and at most 9 significant digits;
// ties round away from zero (0.125 -> "0.13"). A value needing more than 9
// digits left of the point comes out in exponent form ("1.23456789E+09").
QString FloatToFixed(double value, int decimals);

// A number as the server writes it; text that is no number (or not finite) reads as 0.
double TextToFloat(QStringView text, bool *ok = nullptr);
inline double TextToFloat(const QString &text, bool *ok = nullptr) { return TextToFloat(QStringView(text), ok); }

// A number read from the server as a Single; 0 when it is not finite or outside
// the Single range (as an integer out of range reads as 0).
float ToSingle(double value);

// A plain decimal integer; anything else reads as 0.
int TextToInt(QStringView text, bool *ok = nullptr);
inline int TextToInt(const QString &text, bool *ok = nullptr) { return TextToInt(QStringView(text), ok); }
