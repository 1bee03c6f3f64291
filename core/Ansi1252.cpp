/*
 * Converts between QString and single-byte Windows-1252 text. Code points below 0x80 and from 0xA0
 * to 0xFF map straight to the byte of the same value, and bytes 0x80..0x9F go through kHigh.
 * reverseHigh inverts that table for encoding. ToAnsi writes "?" for anything it cannot map, and
 * AnsiMissingCharacters lists exactly those characters, so a caller can learn in advance what
 * encoding would lose.
 */
#include "Ansi1252.h"

#include <QHash>

namespace {

// Code points of bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the control character of the same value, as Windows does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char> &reverseHigh()
{
    // Built once, on first use, from the 32 entries, e.g. U+20AC back to byte 0x80.
    static const QHash<char16_t, char> map = [] {
        QHash<char16_t, char> m;
        for (int i = 0; i < 32; ++i)
            m.insert(kHigh[i], char(0x80 + i));
        return m;
    }();
    return map;
}

} // namespace

QByteArray ToAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto &rev = reverseHigh();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Code points 0x80..0x9F are left out here; only the five that kHigh maps to themselves
        // reach a byte through rev, e.g. U+0081 gives 0x81, while U+0080 becomes "?".
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
        } else if (auto it = rev.constFind(c); it != rev.constEnd()) {
            out.append(it.value());
        } else {
            out.append('?');
            // A surrogate pair is one character: one "?".
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return out;
}

QString FromAnsi(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    // Each byte gives exactly one UTF-16 unit, so decoding cannot fail and the length is
    // preserved.
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

QStringList AnsiMissingCharacters(const QString &text)
{
    QStringList missing;
    const auto &rev = reverseHigh();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || rev.contains(c))
            continue;
        qsizetype len = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        const QString ch = text.mid(i, len);
        // Each character is listed once, in the order it first appears.
        if (!missing.contains(ch))
            missing << ch;
        // Steps over the low surrogate of a pair.
        i += len - 1;
    }
    return missing;
}
