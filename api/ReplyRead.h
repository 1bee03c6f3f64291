#pragma once
// Shared pieces of the reply parsers: a JSON reply read member by member, and
// the fields of a comma list read without a string per field (a large reply
// holds tens of thousands of them).
#include "Errors.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// A number truncated towards zero; 0 when it is not finite or outside the int range.
int TruncToInt(double value);

// JSON text as UTF-8 for Qt's reader. That reader drops a U+FEFF that begins a
// string, taking it for a byte-order mark; written as an escape it is kept.
QByteArray JsonBytes(const QString &text);

// A member or key name built in place from texts and numbers ("SFR_" 12,
// "TotalWx_Run_" 3 "_P_" 2): a reply's names are looked up by the thousand.
class TName {
public:
    explicit TName(const char *prefix) { *this << prefix; }
    TName &operator<<(const char *text);
    TName &operator<<(int n);
    operator QLatin1String() const { return QLatin1String(m_text, m_size); }
    QString Text() const { return QLatin1String(*this); }

private:
    void append(const char *begin, const char *end);
    char m_text[64];
    qsizetype m_size = 0;
};

// The JSON object of one reply. A member that is absent reads as 0, false or
// empty text; a number given as text reads as that number, and a text member
// given as a number reads as the number's text.
class TJsonReply {
public:
    // Raises EParseError when `text` is not a JSON object. `what` names the
    // reply in the error's text ("single forecast").
    TJsonReply(const QString &text, const QString &what);

    template <typename Key>
    int Int(const Key &name) const { return ToInt(Value(name)); }
    template <typename Key>
    double Number(const Key &name) const { return ToNumber(Value(name)); }
    template <typename Key>
    bool Bool(const Key &name) const { return ToBool(Value(name)); }
    QString Text(QStringView name) const;
    QString Text(QLatin1String name) const { return Text(QStringView(wide(name))); }
    // The text of a member without a copy where the reply holds it as written:
    // a view into the reply, or into `scratch` for a value that is not a text.
    QStringView TextView(QStringView name, QString &scratch) const;
    QStringView TextView(QLatin1String name, QString &scratch) const { return TextView(wide(name), scratch); }

    QJsonValue Value(QStringView name) const;
    QJsonValue Value(QLatin1String name) const { return Value(QStringView(wide(name))); }
    // The whole reply as an object (made on first use for a flat reply).
    const QJsonObject &Object() const;

    // Raises EParseError "The <what> reply could not be read: <reason>".
    [[noreturn]] void Fail(const QString &reason) const;

    static int ToInt(const QJsonValue &v);
    static double ToNumber(const QJsonValue &v);
    static bool ToBool(const QJsonValue &v);
    static QString ToText(const QJsonValue &v);
    // An ISO 8601 date ("1950-01-01", a time part ignored); an invalid date when unreadable.
    static QDate ToDate(const QJsonValue &v);

private:
    // Reads an object whose members are all texts, numbers, Booleans or null
    // (every calculation reply) in one pass over the text. False, and nothing
    // read, when a member holds an object or an array.
    bool readFlat();

    // A text is kept as a view and made a QJsonValue only when asked for one:
    // a calculation reply holds a thousand long lists.
    struct TMember {
        QString decodedName; // only when the name holds escapes
        QStringView name;
        QJsonValue value;    // not a text
        bool isText = false;
        QString decodedText; // only when the text holds escapes
        QStringView text;    // into the reply or decodedText
    };
    const TMember *member(QStringView name) const;
    const TMember *textMember(QStringView name) const; // a text member of a flat reply
    // A name of ours as the UTF-16 the reply's names are kept in.
    struct TWide {
        QVarLengthArray<char16_t, 64> chars;
        operator QStringView() const { return QStringView(chars.constData(), chars.size()); }
    };
    static TWide wide(QLatin1String name);
    static QJsonValue valueOf(const TMember &m);
    QString m_text; // the members' names are views into it
    QString m_what;
    bool m_flat = false;
    QList<TMember> m_members;
    QHash<QStringView, qsizetype> m_index;
    mutable QJsonObject m_object;
    mutable bool m_objectMade = false;
};
