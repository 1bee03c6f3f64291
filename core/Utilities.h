#pragma once
// Small shared routines and types: dates as text for the server, the e-mail
// check, the comma-list splitter and its fixed-array readers, a file-in-use
// test, percentile labels, a yes/true test and the distribution summary TStats.
#include "Errors.h"
#include "NumberFormat.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <array>

// A fixed array indexed Lo..Hi, checked: an index outside raises ERangeError.
template <typename T, int Lo, int Hi>
class TFixedArray {
public:
    static constexpr int Low = Lo;
    static constexpr int High = Hi;
    static constexpr int Length = Hi - Lo + 1;

    TFixedArray() { m_v.fill(T()); }
    T &operator[](int i) { return m_v[index(i)]; }
    const T &operator[](int i) const { return m_v[index(i)]; }
    void Fill(const T &value) { m_v.fill(value); }
    bool operator==(const TFixedArray &o) const { return m_v == o.m_v; }

private:
    static size_t index(int i)
    {
        if (i < Lo || i > Hi)
            throw ERangeError(QStringLiteral("Range check error: index %1 outside %2..%3").arg(i).arg(Lo).arg(Hi));
        return size_t(i - Lo);
    }
    std::array<T, size_t(Hi - Lo + 1)> m_v;
};

using TArrayOfString = QStringList;
using TArray1To50Ofsingle = TFixedArray<float, 1, 50>;
using TArray1To20Ofsingle = TFixedArray<float, 1, 20>;
using TArray1To10OfSingle = TFixedArray<float, 1, 10>;

struct TStats {
    float p5 = 0;
    float p25 = 0;
    float p50 = 0;
    float p75 = 0;
    float p95 = 0;
    TArray1To10OfSingle arValues;
    TArray1To10OfSingle arFreq;
};

// "YYYY-MM-DD"; "" for an invalid date.
QString DateToISOText(const QDate &date);
bool IsValidEMail(const QString &text);

// The fields of a comma list by the rules of SplitCommaList (an interior empty
// field keeps its place, a final comma ends the list, at most 1001 fields), as
// views into the list's text, which must outlive them.
class TCommaFields {
public:
    TCommaFields() = default;
    explicit TCommaFields(const QString &text) : TCommaFields(QStringView(text)) {}
    explicit TCommaFields(QStringView text);
    explicit TCommaFields(QString &&) = delete;

    qsizetype size() const { return m_fields.size(); }
    QStringView at(qsizetype i) const { return m_fields.at(i); }
    double Float(qsizetype i) const { return TextToFloat(m_fields.at(i)); }
    int Int(qsizetype i) const { return TextToInt(m_fields.at(i)); }

private:
    QVarLengthArray<QStringView, 100> m_fields;
};

// Splits a comma list into its fields. A text without a comma is one element
// (possibly empty). An empty field keeps its place (it reads as 0 where a number
// is wanted), so later values stay in their columns: "a,,b" gives a, "", b and
// ",a" gives "", a. Only the empty field after a final comma is not a value:
// "a,b," gives a, b and ",,," gives three empty fields. At most 1001 fields are
// examined; the rest of the text is ignored.
TArrayOfString SplitCommaList(const QString &text);
void CommaListTo50Singles(const QString &text, TArray1To50Ofsingle &out);
void CommaListTo20Singles(const QString &text, TArray1To20Ofsingle &out);

// True when another program holds the file (a lock on it, or an office
// program's lock file beside it) or it cannot be opened for writing (read-only).
// A missing file is not in use.
bool IsFileInUse(const QString &fileName);

QString PercentileLabel(int index);
bool IsTruthyText(QStringView text);
// At least 25 numbers: five percentiles, ten bin values, ten frequencies.
// Fewer (empty fields at the end not counted) raise ERangeError and leave
// `stats` unchanged.
void ParseStatsText(const QString &text, TStats &stats);
