#include "Utilities.h"

#include "NumberFormat.h"

#include <QFile>
#include <QFileInfo>

#include <pcre2.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Plain address, display name with the address in angle brackets, quoted local
// part, IPv4 or tagged domain literal.
constexpr char kEMailPattern[] =
    R"re(^((?>[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+\x20*|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*"\x20*)*(?<angle><))?((?!\.)(?>\.?[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+)+|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*")@(((?!-)[a-zA-Z\d\-]+(?<!-)\.)+[a-zA-Z]{2,}|\[(((?(?<!\[)\.)(25[0-5]|2[0-4]\d|[01]?\d?\d)){4}|[a-zA-Z\d\-]*[a-zA-Z\d]:((?=[\x01-\x7f])[^\\\[\]]|\\[\x01-\x7f])+)\])(?(angle)>)$)re";

class TEMailPattern {
public:
    TEMailPattern()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // "$" only at the very end: "a@b.com\n" is no address.
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEMailPattern), PCRE2_ZERO_TERMINATED,
                               PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE); // without JIT the interpreter runs
    }
    ~TEMailPattern() { pcre2_code_free(m_code); }
    TEMailPattern(const TEMailPattern &) = delete;
    TEMailPattern &operator=(const TEMailPattern &) = delete;

    bool Matches(const QByteArray &utf8) const
    {
        pcre2_match_data *match = pcre2_match_data_create(1, nullptr);
        const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                                   0, 0, match, nullptr);
        pcre2_match_data_free(match);
        return rc >= 0;
    }

private:
    pcre2_code *m_code = nullptr;
};

constexpr int kMaxCommaFields = 1001;
constexpr int kStatsValues = 25;

template <typename TArray>
void commaListToSingles(const QString &text, TArray &out)
{
    // A short list is padded with its last value.
    const TArrayOfString items = SplitCommaList(text);
    float value = 0;
    for (int i = 0; i < TArray::Length; ++i) {
        if (i < items.size())
            value = ToSingle(TextToFloat(items[i]));
        out[TArray::Low + i] = value;
    }
}

// A lock on the file from another open of it: fcntl record locks (also those
// of this process through another descriptor) and flock locks.
bool isLocked(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = false;
    struct flock probe = {};
    probe.l_type = F_WRLCK; // conflicts with any lock; the whole file
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        locked = true;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        locked = errno == EWOULDBLOCK;
    else
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

} // namespace

QString DateToISOText(const QDate &date)
{
    if (!date.isValid())
        return QString(); // no date is no text, never "0-00-00"
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool IsValidEMail(const QString &text)
{
    static const TEMailPattern pattern;
    return pattern.Matches(text.toUtf8());
}

TCommaFields::TCommaFields(QStringView text)
{
    // A text without a comma is one field, also when empty. Fields are short:
    // a plain loop finds their ends faster than a search call per field.
    const QChar *data = text.data();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (m_fields.size() < kMaxCommaFields) {
        qsizetype end = pos;
        while (end < n && data[end] != u',')
            ++end;
        m_fields.append(QStringView(data + pos, end - pos));
        if (end >= n - 1)
            break; // the text's end, or a final comma that ends the list
        pos = end + 1;
    }
}

TArrayOfString SplitCommaList(const QString &text)
{
    const TCommaFields fields(text);
    TArrayOfString out;
    out.reserve(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i)
        out << fields.at(i).toString();
    return out;
}

void CommaListTo50Singles(const QString &text, TArray1To50Ofsingle &out) { commaListToSingles(text, out); }

void CommaListTo20Singles(const QString &text, TArray1To20Ofsingle &out) { commaListToSingles(text, out); }

bool IsFileInUse(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    // A file that cannot be opened for writing is as good as in use. The write
    // bits are looked at too: root opens any file, yet a read-only file must
    // not be written over.
    if ((info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) == 0)
        return true;
    if (const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CLOEXEC); fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY;
    else
        ::close(fd);
    // LibreOffice and Microsoft Office mark an open document with a file beside it.
    const QString dir = info.absolutePath() + QLatin1Char('/');
    const QString name = info.fileName();
    if (QFileInfo::exists(dir + QStringLiteral(".~lock.") + name + QLatin1Char('#'))
        || QFileInfo::exists(dir + QStringLiteral("~$") + name))
        return true;
    return isLocked(fileName);
}

QString PercentileLabel(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("5P");
    case 1:
        return QStringLiteral("25P");
    case 3:
        return QStringLiteral("75P");
    case 4:
        return QStringLiteral("95");
    default:
        return QStringLiteral("Median");
    }
}

bool IsTruthyText(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar c = t.front().toUpper();
    return c == u'-' || c == u'1' || c == u'T' || c == u'Y';
}

void ParseStatsText(const QString &text, TStats &stats)
{
    // Empty fields at the end are no values: 24 numbers and ",," are too few.
    TArrayOfString items = SplitCommaList(text);
    while (!items.isEmpty() && items.last().trimmed().isEmpty())
        items.removeLast();
    if (items.size() < kStatsValues)
        throw ERangeError(QStringLiteral("Range check error: %1 distribution values, %2 needed")
                              .arg(items.size())
                              .arg(kStatsValues));
    const auto value = [&items](int i) { return ToSingle(TextToFloat(items[i])); };
    TStats parsed;
    parsed.p5 = value(0);
    parsed.p25 = value(1);
    parsed.p50 = value(2);
    parsed.p75 = value(3);
    parsed.p95 = value(4);
    for (int k = 1; k <= 10; ++k) {
        parsed.arValues[k] = value(4 + k);
        parsed.arFreq[k] = value(14 + k);
    }
    stats = parsed;
}
