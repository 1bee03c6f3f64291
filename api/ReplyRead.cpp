/*
 * Turns a server reply's text into a TJsonReply whose members are looked up by name. A fast
 * scanner handles a flat object whose values are only strings, numbers, true, false or null,
 * keeping views into the reply text and a hash index by name; nested values, overlong numbers and
 * text that does not open an object go to Qt's JSON reader instead. Lookups use the scanned
 * members when the scan succeeded and the Qt object otherwise, and each failure throws EParseError
 * naming the reply's kind. The conversion routines read values loosely: strings as numbers,
 * numbers as plain digits, numbers and strings as bools.
 */
#include "ReplyRead.h"

#include "NumberFormat.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVarLengthArray>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <climits>
#include <cmath>


// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2; NaN, infinity and values past the int
// range give 0.
int TruncToInt(double value)
{
    // A conversion outside the int range is undefined: such a value is no count or year.
    if (!std::isfinite(value) || value <= double(INT_MIN) - 1 || value >= double(INT_MAX) + 1)
        return 0;
    return int(value);
}

TName &TName::operator<<(const char *text)
{
    append(text, text + std::strlen(text));
    return *this;
}

TName &TName::operator<<(int n)
{
    // Twelve chars fit "-2147483648", the longest int, and to_chars writes no terminator, so the
    // end pointer it returns bounds the append.
    char digits[12];
    append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    return *this;
}

void TName::append(const char *begin, const char *end)
{
    // The names are the program's own, far shorter than the buffer.
    const qsizetype n = std::min<qsizetype>(end - begin, qsizetype(sizeof m_text) - m_size);
    std::memcpy(m_text + m_size, begin, size_t(n));
    m_size += n;
}

QByteArray JsonBytes(const QString &text)
{
    const QChar mark(0xFEFF);
    // One that begins the whole text is its byte-order mark.
    const qsizetype from = text.startsWith(mark) ? 1 : 0;
    if (text.indexOf(mark, from) < 0)
        return text.toUtf8();
    return text.left(from).toUtf8() + text.mid(from).replace(mark, QLatin1String("\\ufeff")).toUtf8();
}

// readFlat fills the members, throws or returns false; only false leads to Qt's reader, whose
// errors also throw, so the lines after each failed check run only on a usable object.
TJsonReply::TJsonReply(const QString &text, const QString &what) : m_text(text), m_what(what)
{
    if (readFlat())
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(JsonBytes(text), &error);
    if (error.error != QJsonParseError::NoError)
        Fail(QStringLiteral("it is not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        Fail(QStringLiteral("it is not a JSON object"));
    m_object = doc.object();
    m_objectMade = true;
}

namespace {

// A reader of JSON text as UTF-16, as lenient as Qt's own where Qt is lenient
// (control characters in strings, unknown escapes, "1." and ".5").
class TJsonScanner {
public:
    explicit TJsonScanner(QStringView text) : d(text.utf16()), n(text.size())
    {
        if (n > 0 && d[0] == 0xFEFF)
            i = 1;
    }

    void skipBlanks()
    {
        while (i < n && (d[i] == u' ' || d[i] == u'\t' || d[i] == u'\n' || d[i] == u'\r'))
            ++i;
    }
    bool take(char16_t c)
    {
        skipBlanks();
        if (i < n && d[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipBlanks();
        return i >= n;
    }
    char16_t peek()
    {
        skipBlanks();
        return i < n ? d[i] : u'\0';
    }

    // After the opening quote: a view when the string holds no escape, else decoded into `decoded`.
    bool string(QStringView &view, QString &decoded, bool &escaped)
    {
        // A string with no backslash comes back as a view with no copy; otherwise the part before
        // the first backslash is copied into decoded and the rest decoded unit by unit; a missing
        // closing quote returns false.
        const qsizetype start = i;
        const char16_t *p = d + i;
        const char16_t *const end = d + n;
        while (p < end && *p != u'"' && *p != u'\\')
            ++p;
        i = p - d;
        if (i >= n)
            return false;
        if (d[i] == u'"') {
            view = QStringView(d + start, i - start);
            escaped = false;
            ++i;
            return true;
        }
        escaped = true;
        decoded = QString(reinterpret_cast<const QChar *>(d + start), i - start);
        while (i < n) {
            const char16_t c = d[i++];
            if (c == u'"')
                return true;
            if (c != u'\\') {
                decoded.append(QChar(c));
                continue;
            }
            if (i >= n)
                return false;
            const char16_t e = d[i++];
            switch (e) {
            case u'b': decoded.append(QChar(u'\b')); break;
            case u'f': decoded.append(QChar(u'\f')); break;
            case u'n': decoded.append(QChar(u'\n')); break;
            case u'r': decoded.append(QChar(u'\r')); break;
            case u't': decoded.append(QChar(u'\t')); break;
            case u'u': {
                if (i + 4 > n)
                    return false;
                char16_t code = 0;
                for (int k = 0; k < 4; ++k) {
                    const char16_t h = d[i++];
                    const int v = h >= u'0' && h <= u'9'   ? h - u'0'
                                  : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                  : h >= u'A' && h <= u'F' ? h - u'A' + 10
                                                           : -1;
                    if (v < 0)
                        return false;
                    code = char16_t(code * 16 + v);
                }
                decoded.append(QChar(code));
                break;
            }
            default:
                // '"', '\\', '/' and, as Qt reads them, other escaped ASCII characters.
                if (e >= 0x80)
                    return false;
                decoded.append(QChar(e));
                break;
            }
        }
        return false;
    }

    enum class TNumber { Read, Bad, TooLong };

    // A number: -?(0|[1-9]d*)?(.d*)?([eE][+-]?d+)? with at least one digit.
    TNumber number(QJsonValue &value)
    {
        // The number's text as ASCII, "1." and ".5" (which Qt reads) written out in full.
        char buf[80];
        // put keeps counting past the 80-char buffer without writing, so an overlong number is
        // found after the scan instead of stopping it.
        qsizetype len = 0;
        auto put = [&](char c) {
            if (len < qsizetype(sizeof buf))
                buf[len] = c;
            ++len;
        };
        auto digitsHere = [&] {
            const qsizetype start = i;
            while (i < n && d[i] >= u'0' && d[i] <= u'9')
                put(char(d[i++]));
            return i - start;
        };
        if (i < n && d[i] == u'-') {
            put('-');
            ++i;
        }
        const qsizetype intStart = i;
        const qsizetype intDigits = digitsHere();
        // A leading zero must stand alone: "0" and "0.5" pass, "01" is Bad.
        if (intDigits > 1 && d[intStart] == u'0')
            return TNumber::Bad;
        qsizetype fracDigits = 0;
        bool integral = true;
        if (i < n && d[i] == u'.') {
            integral = false;
            ++i;
            // ".5" is written "0.5", "1." as "1.0" and "-.5" as "-0.5", so from_chars gets a
            // complete number.
            if (intDigits == 0)
                put('0');
            put('.');
            fracDigits = digitsHere();
            if (fracDigits == 0)
                put('0');
        }
        // "-" or "." alone has no digit and is Bad.
        if (intDigits + fracDigits == 0)
            return TNumber::Bad;
        if (i < n && (d[i] == u'e' || d[i] == u'E')) {
            integral = false;
            put('e');
            ++i;
            if (i < n && (d[i] == u'+' || d[i] == u'-'))
                put(char(d[i++]));
            if (digitsHere() == 0)
                return TNumber::Bad;
        }
        // TooLong makes readFlat hand the text to Qt's reader rather than fail.
        if (len > qsizetype(sizeof buf))
            return TNumber::TooLong; // beyond any number a server writes

        const char *first = buf, *last = buf + len;
        // Up to 18 digits always fit a qint64, so an integer such as 42 stays an exact 64-bit
        // value; longer or non-integral numbers are read as doubles.
        if (integral && intDigits <= 18) {
            qint64 v = 0;
            const auto r = std::from_chars(first, last, v);
            if (r.ec == std::errc() && r.ptr == last) {
                value = QJsonValue(v);
                return TNumber::Read;
            }
        }
        double v = 0;
        const auto r = std::from_chars(first, last, v);
        // An exponent too large for a double, e.g. "1e999", makes from_chars report out of range,
        // so the number is Bad.
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
            return TNumber::Bad;
        value = QJsonValue(v);
        return TNumber::Read;
    }

    // Compares length characters at the position without skipping blanks; callers have already
    // peeked, which skipped them.
    bool literal(const char16_t *word, qsizetype length)
    {
        if (i + length > n)
            return false;
        for (qsizetype k = 0; k < length; ++k)
            if (d[i + k] != word[k])
                return false;
        i += length;
        return true;
    }

    qsizetype position() const { return i; }

private:
    const char16_t *d;
    qsizetype n;
    qsizetype i = 0;
};

} // namespace

bool TJsonReply::readFlat()
{
    TJsonScanner s(m_text);
    auto fail = [&](const char *why) {
        Fail(QStringLiteral("it is not JSON (%1 at offset %2)").arg(QLatin1String(why)).arg(s.position()));
    };
    // Empty text fails, and text opening with "[" fails as a non-object, before Qt's reader is
    // tried.
    if (!s.take(u'{')) {
        if (s.atEnd())
            fail("empty text");
        const char16_t c = s.peek();
        if (c == u'[')
            Fail(QStringLiteral("it is not a JSON object"));
        return false; // let the full reader say what is wrong
    }
    if (s.take(u'}')) {
        if (!s.atEnd())
            fail("garbage at the end");
        m_flat = true;
        return true;
    }
    QList<TMember> members;
    QHash<QStringView, qsizetype> index;
    for (;;) {
        if (!s.take(u'"'))
            fail("a member name was expected");
        TMember m;
        bool nameEscaped = false;
        if (!s.string(m.name, m.decodedName, nameEscaped))
            fail("unterminated string");
        if (nameEscaped)
            m.name = m.decodedName;
        if (!s.take(u':'))
            fail("':' was expected");
        const char16_t c = s.peek();
        if (c == u'"') {
            s.take(u'"');
            bool escaped = false;
            if (!s.string(m.text, m.decodedText, escaped))
                fail("unterminated string");
            m.isText = true;
            if (escaped)
                m.text = m.decodedText;
        } else if (c == u'-' || c == u'.' || (c >= u'0' && c <= u'9')) {
            const auto read = s.number(m.value);
            if (read == TJsonScanner::TNumber::TooLong)
                return false;
            if (read == TJsonScanner::TNumber::Bad)
                fail("not a number");
        } else if (c == u't' && s.literal(u"true", 4)) {
            m.value = QJsonValue(true);
        } else if (c == u'f' && s.literal(u"false", 5)) {
            m.value = QJsonValue(false);
        } else if (c == u'n' && s.literal(u"null", 4)) {
            m.value = QJsonValue(QJsonValue::Null);
        } else if (c == u'{' || c == u'[') {
            return false; // a nested value: the full reader takes the whole text
        } else {
            fail("a value was expected");
        }
        // A later member of the same name replaces the earlier one, as Qt's reader does.
        if (const auto it = index.constFind(m.name); it != index.constEnd()) {
            // The name the index holds stays; moved strings keep their characters, so the views stay good.
            TMember &kept = members[it.value()];
            // For example {"a":1,"a":2} leaves one member "a" holding 2, under the name the index
            // already points at.
            m.name = kept.name;
            m.decodedName = std::move(kept.decodedName);
            kept = std::move(m);
        } else {
            // A moved QString keeps its characters where they are: the view stays good.
            members.append(std::move(m));
            index.insert(members.last().name, members.size() - 1);
        }
        if (s.take(u','))
            continue;
        if (s.take(u'}'))
            break;
        fail("',' or '}' was expected");
    }
    // Members are committed only after the closing brace and trailing blanks are checked, so a
    // throw leaves m_members and m_index untouched.
    if (!s.atEnd())
        fail("garbage at the end");
    m_members = std::move(members);
    m_index = std::move(index);
    m_flat = true;
    return true;
}

TJsonReply::TWide TJsonReply::wide(QLatin1String name)
{
    TWide w;
    w.chars.resize(name.size());
    for (qsizetype k = 0; k < name.size(); ++k)
        w.chars[k] = char16_t(uchar(name.data()[k]));
    return w;
}

const TJsonReply::TMember *TJsonReply::member(QStringView name) const
{
    const auto it = m_index.constFind(name);
    return it == m_index.constEnd() ? nullptr : &m_members.at(it.value());
}

QJsonValue TJsonReply::valueOf(const TMember &m) { return m.isText ? QJsonValue(m.text.toString()) : m.value; }

QJsonValue TJsonReply::Value(QStringView name) const
{
    // After Qt's reader the object answers directly, giving Undefined for a missing name as the
    // scanned path does.
    if (!m_flat)
        return m_object.value(name);
    const TMember *m = member(name);
    return m ? valueOf(*m) : QJsonValue(QJsonValue::Undefined);
}

const TJsonReply::TMember *TJsonReply::textMember(QStringView name) const
{
    // Only scanned string members qualify, so Text and TextView can return the stored characters
    // without building a QJsonValue; other cases go through Value and ToText.
    const TMember *m = m_flat ? member(name) : nullptr;
    return m && m->isText ? m : nullptr;
}

QString TJsonReply::Text(QStringView name) const
{
    if (const TMember *m = textMember(name))
        return m->text.toString();
    return ToText(Value(name));
}

QStringView TJsonReply::TextView(QStringView name, QString &scratch) const
{
    if (const TMember *m = textMember(name))
        return m->text;
    // With no stored view the text lands in scratch and the view points into it, so scratch must
    // outlive the returned view.
    scratch = ToText(Value(name));
    return scratch;
}

const QJsonObject &TJsonReply::Object() const
{
    // Qt's path sets m_objectMade in the constructor; for a scanned reply the object is built on
    // first request, once.
    if (!m_objectMade) {
        for (const TMember &m : m_members)
            m_object.insert(m.name.toString(), valueOf(m));
        m_objectMade = true;
    }
    return m_object;
}

void TJsonReply::Fail(const QString &reason) const
{
    throw EParseError(QStringLiteral("The %1 reply could not be read: %2").arg(m_what, reason));
}

int TJsonReply::ToInt(const QJsonValue &v) { return TruncToInt(ToNumber(v)); }

double TJsonReply::ToNumber(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::String:
        // TextToFloat reads the string; null, undefined, arrays and objects give 0.
        return TextToFloat(v.toString());
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

bool TJsonReply::ToBool(const QJsonValue &v)
{
    // "True" with blanks around it counts as true; a bool is taken as is; anything else is true
    // when its number is nonzero, so 2 is true and 0 is false.
    if (v.isString() && v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return v.isBool() ? v.toBool() : ToNumber(v) != 0;
}

QString TJsonReply::ToText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // Plain digits, never "1e+06".
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

// The first ten characters after trimming are read as an ISO date, so a time part after them is
// ignored; text in another form gives an invalid QDate.
QDate TJsonReply::ToDate(const QJsonValue &v) { return QDate::fromString(ToText(v).trimmed().left(10), Qt::ISODate); }
