/*
 * Reads an HTTP reply incrementally and bounds its body. Feed sorts each arriving byte into the
 * current part. Line parts (the head, a chunk's size line, the trailer) collect in m_line up to a
 * newline and are then handled by line(). Counted parts (a length, chunk data) and a body that
 * runs to the end go to body(), which appends or inflates into m_body. headEnded picks the framing
 * once the head is read. finish and fail end reading, and End must be called when the connection
 * closes.
 */
#include "HttpReply.h"

#include "HexDigit.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// A chunk's size line, its extensions included.
constexpr qsizetype kMaxChunkLine = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Digits only, as a length; -1 when it is not one.
qint64 decimal(QByteArrayView s)
{
    // At most 18 digits, so the value cannot overflow qint64; "007" gives 7, while "", "+5" and "5
    // " give -1.
    if (s.isEmpty() || s.size() > 18)
        return -1;
    qint64 n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

// A gzip or deflate (zlib format) body unpacked as it comes.
class THttpReplyReader::TInflater {
public:
    enum class TResult { More, Ended, Bad, TooLarge };

    // MAX_WBITS + 16 makes zlib expect a gzip header, and plain MAX_WBITS a zlib header. If
    // initialisation fails, m_ok is false and every Take returns Bad.
    explicit TInflater(bool gzip) : m_ok(inflateInit2(&m_z, gzip ? MAX_WBITS + 16 : MAX_WBITS) == Z_OK) {}
    ~TInflater()
    {
        if (m_ok)
            inflateEnd(&m_z);
    }

    bool Ended() const { return m_ended; }

    // Unpacks `in` onto `out`, which may not grow past `max`.
    TResult Take(QByteArrayView in, QByteArray &out, qint64 max)
    {
        if (!m_ok)
            return TResult::Bad;
        if (m_ended)
            return TResult::Ended; // what follows the stream is not read
        return run(in, out, max);
    }

private:
    TResult run(QByteArrayView in, QByteArray &out, qint64 max)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        m_z.avail_in = uInt(in.size());
        char buffer[65536];
        for (;;) {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            const qsizetype made = qsizetype(sizeof buffer - m_z.avail_out);
            // The size is checked before appending, so out never exceeds max: with max 100, out 90
            // and made 20, nothing is appended.
            if (out.size() + made > max)
                return TResult::TooLarge;
            out.append(buffer, made);
            if (r == Z_STREAM_END) {
                m_ended = true;
                return TResult::Ended;
            }
            // No output and a buffer error mean inflate cannot progress until more input arrives.
            if (r == Z_BUF_ERROR && made == 0)
                return TResult::More; // it needs more input
            if (r != Z_OK && r != Z_BUF_ERROR)
                return TResult::Bad;
            // Input used up with output space to spare means this piece is finished. A full buffer
            // may hide pending output, so the loop runs again.
            if (m_z.avail_in == 0 && m_z.avail_out != 0)
                return TResult::More;
        }
    }

    z_stream m_z{};
    const bool m_ok;
    bool m_ended = false;
};

THttpReplyReader::THttpReplyReader(qint64 maxBody) : m_maxBody(maxBody) {}
THttpReplyReader::~THttpReplyReader() = default;

// The body is cleared so a failed reply never offers a partial body. The state is returned so Feed
// can return it directly.
THttpReplyReader::TState THttpReplyReader::fail(TFailure failure, const QString &why)
{
    m_state = TState::Failed;
    m_failure = failure;
    m_why = why;
    m_body.clear();
    return m_state;
}

QByteArray THttpReplyReader::Header(QByteArrayView name) const
{
    for (const auto &[n, v] : m_headers)
        if (sameName(n, name))
            return v;
    return QByteArray();
}

// For example, "Transfer-Encoding: gzip, chunked" yields "gzip" and "chunked".
QList<QByteArray> THttpReplyReader::values(QByteArrayView name) const
{
    QList<QByteArray> out;
    for (const auto &[n, v] : m_headers)
        if (sameName(n, name))
            for (const QByteArray &part : v.split(','))
                out << trimmed(part).toByteArray();
    return out;
}

THttpReplyReader::TState THttpReplyReader::Feed(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        m_anyByte = true;
    qsizetype at = 0;
    // Stops as soon as the state leaves Reading, so bytes after the reply's end are left unread.
    while (m_state == TState::Reading && at < bytes.size()) {
        const QByteArrayView rest = bytes.sliced(at);
        switch (m_part) {
        case TPart::Head:
        case TPart::ChunkSize:
        case TPart::Trailer: {
            const char *nl = static_cast<const char *>(std::memchr(rest.data(), '\n', size_t(rest.size())));
            const qsizetype take = nl ? qsizetype(nl - rest.data()) + 1 : rest.size();
            // A chunk's size line is limited on its own. Head and trailer lines share one running
            // total, m_headBytes, which includes the bytes of any interim replies.
            if (m_part == TPart::ChunkSize ? m_line.size() + take > kMaxChunkLine : m_headBytes + take > kMaxHead)
                return fail(TFailure::Framing, m_part == TPart::ChunkSize ? QStringLiteral("a chunk's size line is too long")
                                                                        : QStringLiteral("its headers are too large"));
            if (m_part != TPart::ChunkSize)
                m_headBytes += take;
            m_line.append(rest.data(), take);
            at += take;
            if (nl) {
                // Drops the LF and an optional CR before it, so a bare LF also ends a line.
                QByteArrayView text(m_line);
                text.chop(1);
                if (text.endsWith('\r'))
                    text.chop(1);
                const bool ok = line(text);
                m_line.clear();
                // line() returns false both on failure and on finish, and either way reading
                // stops.
                if (!ok)
                    return m_state;
            }
            break;
        }
        case TPart::Length:
        case TPart::ChunkData: {
            // Takes no more than the part still needs; the bytes after it belong to the next part.
            const qsizetype take = qsizetype(std::min<qint64>(m_left, rest.size()));
            if (!body(rest.first(take)))
                return m_state;
            m_left -= take;
            at += take;
            if (m_left == 0) {
                if (m_part == TPart::Length) {
                    finish();
                    return m_state;
                }
                m_part = TPart::ChunkEnd;
            }
            break;
        }
        case TPart::ChunkEnd: {
            // CR LF after a chunk's data, exactly where its size said it ends.
            const char c = rest.front();
            ++at;
            // A first CR is remembered in m_line. A second CR, or any other byte, fails. A lone LF
            // is accepted.
            if (c == '\r' && m_line.isEmpty()) {
                m_line = "\r";
            } else if (c == '\n') {
                m_line.clear();
                m_part = TPart::ChunkSize;
            } else {
                return fail(TFailure::Framing, QStringLiteral("a chunk does not end where its size says"));
            }
            break;
        }
        case TPart::ToEnd:
            if (!body(rest))
                return m_state;
            at = bytes.size();
            break;
        case TPart::Over:
            return m_state;
        }
    }
    return m_state;
}

THttpReplyReader::TState THttpReplyReader::End()
{
    if (m_state != TState::Reading)
        return m_state;
    // Only a body framed by the end of the connection is whole here. Closing in the head,
    // mid-length or mid-chunk is CutOff.
    if (m_part == TPart::ToEnd) {
        finish();
        return m_state;
    }
    return fail(TFailure::CutOff);
}

bool THttpReplyReader::line(QByteArrayView text)
{
    switch (m_part) {
    case TPart::Head:
        if (!m_statusRead)
            return statusLine(text);
        return text.isEmpty() ? headEnded() : headerLine(text);
    case TPart::ChunkSize:
        return chunkSize(text);
    case TPart::Trailer:
        // The empty line after the trailer fields ends a chunked reply.
        if (text.isEmpty())
            return finish();
        return true; // trailer fields are not read
    default:
        return true;
    }
}

bool THttpReplyReader::statusLine(QByteArrayView text)
{
    // HTTP/1.x, a blank, three digits, and a reason after a blank.
    const bool ok = text.size() >= 12 && text.startsWith("HTTP/1.") && text[7] >= '0' && text[7] <= '9'
        && text[8] == ' ' && decimal(text.sliced(9, 3)) >= 100 && (text.size() == 12 || text[12] == ' ');
    // For "HTTP/1.1 200 OK", text[7] is '1', text[8] is a blank, "200" is the status and "OK" the
    // reason. "HTTP/1.1 204" with no reason also passes, but "HTTP/1.1 099 x" does not.
    if (!ok) {
        fail(TFailure::Framing, QStringLiteral("its first line is not an HTTP status line"));
        return false;
    }
    m_status = int(decimal(text.sliced(9, 3)));
    m_reason = text.size() > 12 ? text.sliced(13).toByteArray() : QByteArray();
    m_statusRead = true;
    return true;
}

bool THttpReplyReader::headerLine(QByteArrayView text)
{
    // text is never empty here, because line() sends empty lines to headEnded.
    if (isBlank(text.front())) {
        // A value folded onto the next line belongs to the header before it.
        if (m_headers.isEmpty()) {
            fail(TFailure::Framing, QStringLiteral("its headers begin with a folded line"));
            return false;
        }
        m_headers.last().second += ' ' + trimmed(text).toByteArray();
        return true;
    }
    const qsizetype colon = text.indexOf(':');
    const QByteArrayView name = colon > 0 ? text.first(colon) : QByteArrayView();
    // Lines with no colon, a leading colon, or blanks in the name are skipped.
    if (name.isEmpty() || std::any_of(name.begin(), name.end(), isBlank))
        return true; // no header: not read, as other clients do
    m_headers.append({name.toByteArray(), trimmed(text.sliced(colon + 1)).toByteArray()});
    return true;
}

bool THttpReplyReader::headEnded()
{
    // For example, a 100 reply followed by a 200 reply: the head starts over, but m_headBytes
    // keeps counting.
    if (m_status < 200 && m_status != 101) {
        // An interim reply: the final one follows.
        m_statusRead = false;
        m_headers.clear();
        m_reason.clear();
        return true;
    }
    if (m_status == 101) {
        fail(TFailure::Framing, QStringLiteral("it switches to another protocol"));
        return false;
    }
    // Only an exact single coding is unpacked. Any other value leaves the body as received.
    const QByteArray encoding = Header("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")
        m_inflater = std::make_unique<TInflater>(encoding != "deflate");

    // These statuses carry no body. Done is set without finish, so no unpacked stream is required.
    if (m_status == 204 || m_status == 304) {
        m_part = TPart::Over;
        m_state = TState::Done;
        return false;
    }
    // Transfer-Encoding is checked first, so chunks take precedence over any Content-Length.
    const QList<QByteArray> codings = values("Transfer-Encoding");
    if (!codings.isEmpty()) {
        // A length beside the chunks is not read (they frame the body).
        if (codings.size() != 1 || !sameName(codings.first(), "chunked")) {
            fail(TFailure::Framing, QStringLiteral("its transfer coding \"%1\" is not chunked")
                                        .arg(QString::fromLatin1(codings.join(", "))));
            return false;
        }
        m_part = TPart::ChunkSize;
        return true;
    }
    const QList<QByteArray> lengths = values("Content-Length");
    if (!lengths.isEmpty()) {
        const qint64 length = decimal(lengths.first());
        // Repeats of one value ("5, 5") are accepted. Differing values ("5, 6") fail.
        if (length < 0 || std::any_of(lengths.begin(), lengths.end(), [&](const QByteArray &l) { return l != lengths.first(); })) {
            fail(TFailure::Framing, QStringLiteral("its length \"%1\" is not one number")
                                        .arg(QString::fromLatin1(lengths.join(", "))));
            return false;
        }
        // Set before the limit check, so a caller can still see the announced size after a
        // TooLarge failure.
        m_announced = length;
        if (length > m_maxBody) {
            fail(TFailure::TooLarge);
            return false;
        }
        // With a compressed encoding, a zero length reaches finish with no stream ended and fails
        // Unpack.
        if (length == 0)
            return finish();
        m_left = length;
        m_part = TPart::Length;
        return true;
    }
    // With no framing header, the body runs until End is called.
    m_part = TPart::ToEnd;
    return true;
}

bool THttpReplyReader::chunkSize(QByteArrayView text)
{
    // Hexadecimal digits, then nothing but blanks or an extension after ";".
    qsizetype digits = 0;
    qint64 size = 0;
    while (digits < text.size() && HexDigitValue(text[digits]) >= 0) {
        // Fifteen hex digits (60 bits) fit in qint64, so the sixteenth is refused; "1a" gives 26.
        if (digits == 15) {
            fail(TFailure::Framing, QStringLiteral("a chunk's size is too large"));
            return false;
        }
        size = size * 16 + HexDigitValue(text[digits++]);
    }
    const QByteArrayView after = trimmed(text.sliced(digits));
    // "1a;name=v" and "1a  " pass, but "1a x" and ";x" fail.
    if (digits == 0 || !(after.isEmpty() || after.front() == ';')) {
        fail(TFailure::Framing, QStringLiteral("a chunk's size \"%1\" is not a number")
                                    .arg(QString::fromLatin1(text.first(std::min<qsizetype>(40, text.size())).toByteArray())));
        return false;
    }
    // The zero-size chunk is the last one; trailer lines follow it.
    if (size == 0) {
        m_part = TPart::Trailer;
        return true;
    }
    m_left = size;
    m_part = TPart::ChunkData;
    return true;
}

bool THttpReplyReader::body(QByteArrayView bytes)
{
    // Counts framed bytes before any limit check or unpacking.
    m_received += bytes.size();
    if (!m_inflater) {
        if (m_body.size() + bytes.size() > m_maxBody) {
            fail(TFailure::TooLarge);
            return false;
        }
        m_body.append(bytes.data(), bytes.size());
        return true;
    }
    // The inflater appends straight into m_body, so the limit applies to the unpacked size.
    switch (m_inflater->Take(bytes, m_body, m_maxBody)) {
    case TInflater::TResult::More:
    case TInflater::TResult::Ended:
        return true;
    case TInflater::TResult::TooLarge:
        fail(TFailure::TooLarge);
        return false;
    case TInflater::TResult::Bad:
        break;
    }
    fail(TFailure::Unpack);
    return false;
}

bool THttpReplyReader::finish()
{
    // A compressed body must reach its stream's end; framing that ends mid-stream is an Unpack
    // failure.
    if (m_inflater && !m_inflater->Ended()) {
        fail(TFailure::Unpack);
        return false;
    }
    m_part = TPart::Over;
    m_state = TState::Done;
    // Returns false even on success, so the caller stops reading.
    return false; // nothing more is read
}
