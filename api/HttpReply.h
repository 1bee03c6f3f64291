#pragma once
// An HTTP/1.1 reply read from the bytes of its connection as they arrive: the
// status line, the headers, and a body framed by its length, by chunks or by
// the end of the connection, unpacked when it comes gzip- or deflate-encoded.
// The framing is read strictly: a reply whose framing cannot be read is a
// failure, never a shorter answer. The body is bounded as it arrives.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class THttpReplyReader {
public:
    enum class TState { Reading, Done, Failed };
    enum class TFailure {
        None,
        Framing,  // status line, headers, length or chunks that cannot be read
        TooLarge, // the body, unpacked, is larger than the limit
        CutOff,   // the connection ended before the reply did
        Unpack,   // a compressed body that does not unpack
    };

    // The most the line and headers may hold, blank line included.
    static constexpr qsizetype kMaxHead = 64 * 1024;

    explicit THttpReplyReader(qint64 maxBody);
    ~THttpReplyReader();
    THttpReplyReader(const THttpReplyReader &) = delete;
    THttpReplyReader &operator=(const THttpReplyReader &) = delete;

    // The next bytes of the connection; bytes after the reply are not read.
    TState Feed(QByteArrayView bytes);
    // The connection ended: a body that runs to the end is whole, any other reply is cut off.
    TState End();

    TState State() const { return m_state; }
    TFailure Failure() const { return m_failure; }
    const QString &Why() const { return m_why; } // for a framing failure

    bool HeadRead() const { return m_part != TPart::Head; } // a final status line and its headers
    bool AnyByte() const { return m_anyByte; }
    int Status() const { return m_status; }
    const QByteArray &Reason() const { return m_reason; }
    // The first header of that name (any case), or empty.
    QByteArray Header(QByteArrayView name) const;
    qint64 Announced() const { return m_announced; } // the Content-Length, or -1
    qint64 Received() const { return m_received; }   // body bytes as framed, before unpacking
    const QByteArray &Body() const { return m_body; }
    QByteArray TakeBody() { return std::move(m_body); }

private:
    enum class TPart { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, ToEnd, Over };
    class TInflater;

    TState fail(TFailure failure, const QString &why = QString());
    bool line(QByteArrayView text);       // a line of the head, a chunk size or a trailer, its break removed
    bool statusLine(QByteArrayView text);
    bool headerLine(QByteArrayView text);
    bool headEnded();
    bool chunkSize(QByteArrayView text);
    bool body(QByteArrayView bytes);
    bool finish();
    QList<QByteArray> values(QByteArrayView name) const; // of every header of that name, split at commas

    const qint64 m_maxBody;
    TState m_state = TState::Reading;
    TFailure m_failure = TFailure::None;
    QString m_why;
    TPart m_part = TPart::Head;
    QByteArray m_line;
    qsizetype m_headBytes = 0;
    bool m_anyByte = false;
    bool m_statusRead = false;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_announced = -1;
    qint64 m_left = 0;
    qint64 m_received = 0;
    QByteArray m_body;
    std::unique_ptr<TInflater> m_inflater;
};
