/*
 * Sends one REST request over a socket of its own per hop and fills a TRESTResponse with the final
 * reply. Execute builds the URL, with GET parameters as the query and POST parameters as a form
 * body, then loops. Each pass, TRoute gives the current URL and wire bytes, exchange runs one
 * connection in a local event loop feeding a THttpReplyReader, and raiseUnlessWhole turns a reply
 * that did not arrive whole into ETransportError. TRoute::Follow then decides whether to hop
 * again, and a single deadline spans every hop. CharsetOf, DecodeBody, RefusalMessage and
 * RaiseOnRefusal turn a reply's header and bytes into text and refusal errors.
 */
#include "Transport.h"

#include "Ansi1252.h"
#include "Errors.h"
#include "HttpReply.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

TRESTClient::TRESTClient() = default;
TRESTClient::~TRESTClient() = default;

QString TRESTClient::RequestURL(const QString &resource) const
{
    QString url = BaseURL;
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + resource;
}

// Every field is reset so a reused response keeps nothing from an earlier call; fillResponse
// relies on this before filling.
void TRESTResponse::Clear()
{
    StatusCode = 0;
    StatusText.clear();
    ContentType.clear();
    ContentCharset.clear();
    RawBytes.clear();
    Content.clear();
}

TRESTRequest::TRESTRequest(TRESTClient &client, TRESTResponse &response, const QString &resource,
                           TRESTRequestMethod method, int timeoutMs)
    : Client(client), Response(response), Resource(resource), Method(method), Timeout(timeoutMs)
{
}

// Pairs are joined by '&' and each name and value is percent-encoded, so a space becomes %20, not
// '+': a="x y", b="1" gives "a=x%20y&b=1". No parameters give an empty array.
QByteArray TRESTRequest::EncodedParams() const
{
    QByteArray body;
    for (const TRESTParam &p : Params) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(p.Name);
        body += '=';
        body += QUrl::toPercentEncoding(p.Value);
    }
    return body;
}

QString TRESTRequest::FullURL() const { return Client.RequestURL(Resource); }

// Index 0, the media type, is skipped; the first parameter named charset, in any case, wins and
// one pair of surrounding quotes is removed, so "text/plain; Charset=\"utf-8\"" gives utf-8. No
// charset gives empty text.
QString CharsetOf(const QString &contentType)
{
    const auto parts = contentType.split(QLatin1Char(';'));
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return QString();
}

// Windows-1252 names go to FromAnsi, and another name goes to QStringDecoder when Qt knows it; an
// empty, UTF-8 or unknown name falls back to UTF-8.
QString DecodeBody(const QByteArray &body, const QString &charset)
{
    const QString cs = charset.trimmed().toLower();
    if (cs == QLatin1String("windows-1252") || cs == QLatin1String("cp1252") || cs == QLatin1String("x-cp1252"))
        return FromAnsi(body);
    if (!cs.isEmpty() && cs != QLatin1String("utf-8") && cs != QLatin1String("utf8")) {
        QStringDecoder decoder(cs.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QString RefusalMessage(const TRESTResponse &response)
{
    const QString text = response.Content.trimmed();
    const QString type = response.ContentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // A non-empty body counts as the server's own words only when it is plain text or has no
    // content type; anything else gets the generic status message.
    if (!text.isEmpty() && (type.isEmpty() || type == QLatin1String("text/plain")))
        return text;
    // With an empty StatusText the text would end "status 503 ."; the replace turns that into
    // "status 503.".
    return QStringLiteral("The server answered with status %1 %2.")
        .arg(response.StatusCode)
        .arg(response.StatusText)
        .replace(QStringLiteral(" ."), QStringLiteral("."));
}

void RaiseOnRefusal(const TRESTResponse &response)
{
    if (!response.Refused())
        return;
    const QString text = response.Content.trimmed();
    // A refused reply with a body that begins like JSON raises nothing here, so its body reaches
    // the caller like any other reply.
    if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')))
        return;
    throw ERefusedError(RefusalMessage(response));
}

namespace {

bool isLoopback(const QUrl &url)
{
    // Matches the name localhost in any case or a loopback IP literal; exchange sends such hosts
    // past any proxy.
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress addr;
    return addr.setAddress(host) && addr.isLoopback();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultA = a.scheme() == QLatin1String("https") ? 443 : 80;
    const int defaultB = b.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultA) == b.port(defaultB);
}

// Drops user info and query so messages never show a password or the request's parameters.
QString shown(const QUrl &url) { return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

constexpr int kMaxRedirects = 10;

// The request as it goes on the wire. Each goes on a connection of its own,
// closed after the reply: no reply is ever read from a connection that
// carried another.
QByteArray requestBytes(const QUrl &url, bool post, const QByteArray &body, const TRESTClient &client, bool withPair)
{
    // Only path and query go in the request line, and an empty path becomes "/".
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal is bracketed in the Host header, and a port is added only when the URL names
    // one.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    QByteArray r = (post ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    r += "Accept: " + client.Accept.toUtf8() + "\r\n";
    r += "Accept-Charset: " + client.AcceptCharset.toUtf8() + "\r\n";
    r += "Accept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n";
    // Wire passes true only while the URL has the configured origin, so the Basic pair never goes
    // to a redirect target on another server.
    if (withPair) {
        const QByteArray pair = (client.Authenticator.Username + QLatin1Char(':') + client.Authenticator.Password).toUtf8();
        r += "Authorization: Basic " + pair.toBase64() + "\r\n";
    }
    // A GET has an empty body here: Execute gives TRoute no body for it, and Follow clears the
    // body when it drops the POST.
    if (post)
        r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\n";
    return r + "\r\n" + body;
}

// Where the request goes, hop after hop, and with what. The Basic pair and a
// POST's body belong to the configured server alone; a redirect from https
// never falls back to http; at most kMaxRedirects are followed.
class TRoute {
public:
    TRoute(const QUrl &configured, bool post, QByteArray body)
        : m_configured(configured), m_url(configured), m_post(post), m_body(std::move(body))
    {
    }

    const QUrl &Url() const { return m_url; }
    bool Tls() const { return m_url.scheme().toLower() == QLatin1String("https"); }
    // The configured server as messages name it.
    QString Server() const { return shown(m_configured); }
    QByteArray Wire(const TRESTClient &client) const
    {
        return requestBytes(m_url, m_post, m_body, client, sameOrigin(m_url, m_configured));
    }

    // After a reply: true when it redirects and the request goes on to the
    // new place, false when the reply is the answer. A redirect that may not
    // be followed raises ETransportError.
    bool Follow(int code, const QByteArray &location)
    {
        // Only these five codes with a Location redirect; any other status, 304 included, is the
        // answer.
        if ((code != 301 && code != 302 && code != 303 && code != 307 && code != 308) || location.isEmpty())
            return false;
        const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
        // The check runs before m_hops grows, so hops 0 to 9 are followed and the eleventh
        // redirect raises.
        if (m_hops >= kMaxRedirects)
            throw ETransportError(
                QStringLiteral("The server at %1 redirected the request too many times.").arg(Server()));
        const QString nextScheme = next.scheme().toLower();
        // Refuses a target with no host, a scheme other than http or https, or a step down from
        // https to http.
        if (!next.isValid() || next.host().isEmpty()
            || (nextScheme != QLatin1String("https") && nextScheme != QLatin1String("http"))
            || (Tls() && nextScheme != QLatin1String("https"))) {
            throw ETransportError(QStringLiteral("The server at %1 redirected the request to %2, which is "
                                                 "not followed.")
                                      .arg(Server(), shown(next)));
        }
        // As browsers do, only 307 and 308 repeat a POST with its body; and
        // that body is for the configured server alone, as the Basic pair is.
        const bool repeats = code == 307 || code == 308;
        if (repeats && m_post && !sameOrigin(next, m_configured)) {
            throw ETransportError(QStringLiteral("The server at %1 redirected the request to another server, "
                                                 "%2; it was not sent there.")
                                      .arg(Server(), shown(next)));
        }
        // 301, 302 and 303 turn the request into a GET without a body.
        if (!repeats) {
            m_post = false;
            m_body.clear();
        }
        m_url = next;
        ++m_hops;
        return true;
    }

private:
    const QUrl m_configured;
    QUrl m_url;
    bool m_post;
    QByteArray m_body;
    int m_hops = 0;
};

// How an exchange ended, besides what its reader holds.
struct TExchangeEnd {
    bool timedOut = false;
    QString socketError;
};

// One hop: connects to the URL's host (TLS for https), sends `wire` once the
// connection is up and feeds the reply to `reader` until it is whole or
// fails, the connection ends or the deadline passes. It waits in a local
// event loop that takes no user input.
TExchangeEnd exchange(const QUrl &url, bool tls, const QByteArray &wire, THttpReplyReader &reader,
                      const QDeadlineTimer &deadline)
{
    TExchangeEnd end;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The socket is owned here and aborted before return, so no connection outlives its hop.
    std::unique_ptr<QTcpSocket> socket(tls ? new QSslSocket : new QTcpSocket);
    socket->setProxy(isLoopback(url) ? QNetworkProxy(QNetworkProxy::NoProxy)
                                     : QNetworkProxy(QNetworkProxy::DefaultProxy));
    QTcpSocket *const sock = socket.get();
    // Feeds the reader only while it is still reading and quits the loop once it is done or has
    // failed, so bytes after a whole reply are ignored.
    auto take = [&] {
        if (reader.State() == THttpReplyReader::TState::Reading)
            reader.Feed(sock->readAll());
        if (reader.State() != THttpReplyReader::TState::Reading)
            loop.quit();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        end.timedOut = true;
        loop.quit();
    });
    // For TLS the request waits for the handshake to finish, not merely for the TCP connection.
    auto send = [&] { sock->write(wire); };
    if (tls)
        QObject::connect(static_cast<QSslSocket *>(sock), &QSslSocket::encrypted, &loop, send);
    else
        QObject::connect(sock, &QTcpSocket::connected, &loop, send);
    QObject::connect(sock, &QTcpSocket::readyRead, &loop, take);
    // Remaining bytes are drained before End, so the reader can judge a reply whose end is the
    // connection's close.
    QObject::connect(sock, &QTcpSocket::disconnected, &loop, [&] {
        take();
        reader.End();
        loop.quit();
    });
    QObject::connect(sock, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        take();
        if (e == QAbstractSocket::RemoteHostClosedError)
            reader.End(); // a reply that runs to the end of the connection is whole
        // A socket error counts only while the reply is unfinished, and the first one is kept.
        if (reader.State() == THttpReplyReader::TState::Reading && end.socketError.isEmpty())
            end.socketError = sock->errorString();
        loop.quit();
    });
    if (tls) {
        auto *ssl = static_cast<QSslSocket *>(sock);
        ssl->setPeerVerifyName(url.host());
        ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        sock->connectToHost(url.host(), quint16(url.port(80)));
    }
    // The timer gets what is left of the whole call's deadline, so later hops get less time; an
    // expired deadline starts it at 0.
    timer.start(std::max<qint64>(0, deadline.remainingTime()));
    // The loop is re-entered until an outcome is set, since a quit can come before the reply is
    // finished.
    while (reader.State() == THttpReplyReader::TState::Reading && !end.timedOut && end.socketError.isEmpty())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    // Disconnecting before abort keeps abort's signals from calling the lambdas, which would feed
    // or end the reader after the outcome is fixed.
    QObject::disconnect(sock, nullptr, &loop, nullptr);
    sock->abort();
    return end;
}

// A reply that did not arrive whole raises the transport failure that says
// why, naming the configured server.
void raiseUnlessWhole(const THttpReplyReader &reader, const TExchangeEnd &end, const QString &server, qint64 limit,
                      int timeoutMs)
{
    if (reader.State() == THttpReplyReader::TState::Done)
        return;
    // Oversize is checked first, before the time-out. A limit of 52428800 bytes is shown as "50"
    // MB, with three significant digits.
    if (reader.Failure() == THttpReplyReader::TFailure::TooLarge)
        throw ETransportError(QStringLiteral("The reply of the server at %1 is larger than %2 MB, the most a "
                                             "reply may hold; it was not read.")
                                  .arg(server)
                                  .arg(double(limit) / (1024 * 1024), 0, 'g', 3));
    // A timeout of 30000 ms reads "within 30 seconds".
    if (end.timedOut)
        throw ETransportError(QStringLiteral("The server at %1 did not answer within %2 seconds.")
                                  .arg(server)
                                  .arg(timeoutMs / 1000.0, 0, 'g', 3));
    switch (reader.Failure()) {
    case THttpReplyReader::TFailure::Framing:
        throw ETransportError(
            QStringLiteral("The reply of the server at %1 could not be read: %2.").arg(server, reader.Why()));
    case THttpReplyReader::TFailure::Unpack:
        throw ETransportError(QStringLiteral("The reply of the server at %1 could not be read: its "
                                             "compressed body does not unpack.")
                                  .arg(server));
    case THttpReplyReader::TFailure::CutOff:
        // Byte counts are given only when the head was read and announced a length; a cut-off
        // before any byte falls through to the "could not reach" message.
        if (reader.HeadRead() && reader.Announced() >= 0)
            throw ETransportError(QStringLiteral("The reply of the server at %1 was cut off (%2 of %3 bytes).")
                                      .arg(server)
                                      .arg(reader.Received())
                                      .arg(reader.Announced()));
        if (reader.AnyByte())
            throw ETransportError(QStringLiteral("The reply of the server at %1 was cut off.").arg(server));
        break;
    default:
        break;
    }
    throw ETransportError(QStringLiteral("Could not reach the server at %1: %2")
                              .arg(server, end.socketError.isEmpty() ? QStringLiteral("the connection was closed "
                                                                                      "before a reply came")
                                                                     : end.socketError));
}

// Any HTTP status is an answer; its body goes to the caller like any other.
void fillResponse(TRESTResponse &response, THttpReplyReader &reader)
{
    response.Clear();
    // Reason and Content-Type are read as Latin-1; the body is decoded by the charset named in
    // Content-Type.
    response.StatusCode = reader.Status();
    response.StatusText = QString::fromLatin1(reader.Reason());
    response.ContentType = QString::fromLatin1(reader.Header("Content-Type"));
    response.ContentCharset = CharsetOf(response.ContentType);
    response.RawBytes = reader.TakeBody();
    response.Content = DecodeBody(response.RawBytes, response.ContentCharset);
}

} // namespace

void TRESTRequest::Execute()
{
    QUrl url(FullURL());
    // Checked before any connection, and reported with the unparsed address.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ETransportError(QStringLiteral("The server address \"%1\" is not a valid address.").arg(FullURL()));
    // setQuery replaces any query the URL already had.
    if (Method == TRESTRequestMethod::rmGET && !Params.isEmpty())
        url.setQuery(QString::fromLatin1(EncodedParams()));
    const bool post = Method == TRESTRequestMethod::rmPOST;
    TRoute route(url, post, post ? EncodedParams() : QByteArray());

    // The time-out bounds the whole call, redirects included: a server that
    // trickles its reply cannot hold the program (and user input) past it.
    const QDeadlineTimer deadline(Timeout, Qt::PreciseTimer);
    for (;;) {
        const QString scheme = route.Url().scheme().toLower();
        const bool tls = route.Tls();
        // Checked on every hop because the configured URL may have any scheme; Follow only admits
        // http and https later.
        if (!tls && scheme != QLatin1String("http"))
            throw ETransportError(QStringLiteral("The server address \"%1\" is not an http or https address.")
                                      .arg(shown(route.Url())));
        // Raises at once when no TLS library is present, instead of failing inside the socket.
        if (tls && !QSslSocket::supportsSsl())
            throw ETransportError(
                QStringLiteral("Could not reach the server at %1: TLS is not available here.").arg(route.Server()));

        const qint64 limit = Client.MaxReplyBytes;
        // A fresh reader per hop, each capped at the client's MaxReplyBytes.
        THttpReplyReader reader(limit);
        const TExchangeEnd end = exchange(route.Url(), tls, route.Wire(Client), reader, deadline);
        raiseUnlessWhole(reader, end, route.Server(), limit, Timeout);
        // Follow may raise for a redirect it refuses; otherwise a non-redirect reply, whatever its
        // status, fills the response.
        if (!route.Follow(reader.Status(), reader.Header("Location"))) {
            fillResponse(Response, reader);
            return;
        }
    }
}
