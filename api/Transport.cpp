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

TRESTClient::TRESTClient() = default;
TRESTClient::~TRESTClient() = default;

QString TRESTClient::RequestURL(const QString &resource) const
{
    QString url = BaseURL;
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + resource;
}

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
    if (!text.isEmpty() && (type.isEmpty() || type == QLatin1String("text/plain")))
        return text;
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
    if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')))
        return;
    throw ERefusedError(RefusalMessage(response));
}

namespace {

bool isLoopback(const QUrl &url)
{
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

QString shown(const QUrl &url) { return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery); }

constexpr int kMaxRedirects = 10;

// The request as it goes on the wire. Each goes on a connection of its own,
// closed after the reply: no reply is ever read from a connection that
// carried another.
QByteArray requestBytes(const QUrl &url, bool post, const QByteArray &body, const TRESTClient &client, bool withPair)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    QByteArray r = (post ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    r += "Accept: " + client.Accept.toUtf8() + "\r\n";
    r += "Accept-Charset: " + client.AcceptCharset.toUtf8() + "\r\n";
    r += "Accept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n";
    if (withPair) {
        const QByteArray pair = (client.Authenticator.Username + QLatin1Char(':') + client.Authenticator.Password).toUtf8();
        r += "Authorization: Basic " + pair.toBase64() + "\r\n";
    }
    if (post)
        r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\n";
    return r + "\r\n" + body;
}

} // namespace

void TRESTRequest::Execute()
{
    QUrl url(FullURL());
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ETransportError(QStringLiteral("The server address \"%1\" is not a valid address.").arg(FullURL()));
    if (Method == TRESTRequestMethod::rmGET && !Params.isEmpty())
        url.setQuery(QString::fromLatin1(EncodedParams()));
    const QUrl configured = url;
    bool post = Method == TRESTRequestMethod::rmPOST;
    QByteArray body = post ? EncodedParams() : QByteArray();

    // The time-out bounds the whole call, redirects included: a server that
    // trickles its reply cannot hold the program (and user input) past it.
    const QDeadlineTimer deadline(Timeout, Qt::PreciseTimer);
    for (int hop = 0;; ++hop) {
        const QString scheme = url.scheme().toLower();
        const bool tls = scheme == QLatin1String("https");
        if (!tls && scheme != QLatin1String("http"))
            throw ETransportError(QStringLiteral("The server address \"%1\" is not an http or https address.")
                                      .arg(shown(url)));
        if (tls && !QSslSocket::supportsSsl())
            throw ETransportError(QStringLiteral("Could not reach the server at %1: TLS is not available here.")
                                      .arg(shown(configured)));
        // The Basic pair belongs to the configured server: a redirect elsewhere goes without it.
        const QByteArray wire = requestBytes(url, post, body, Client, sameOrigin(url, configured));

        // Declared before the socket, which may signal as it goes.
        const qint64 limit = Client.MaxReplyBytes;
        THttpReplyReader reader(limit);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        bool timedOut = false;
        QString socketError;
        std::unique_ptr<QTcpSocket> socket(tls ? new QSslSocket : new QTcpSocket);
        socket->setProxy(isLoopback(url) ? QNetworkProxy(QNetworkProxy::NoProxy)
                                         : QNetworkProxy(QNetworkProxy::DefaultProxy));
        QTcpSocket *const sock = socket.get();
        auto take = [&] {
            if (reader.State() == THttpReplyReader::TState::Reading)
                reader.Feed(sock->readAll());
            if (reader.State() != THttpReplyReader::TState::Reading)
                loop.quit();
        };
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        auto send = [&] { sock->write(wire); };
        if (tls)
            QObject::connect(static_cast<QSslSocket *>(sock), &QSslSocket::encrypted, &loop, send);
        else
            QObject::connect(sock, &QTcpSocket::connected, &loop, send);
        QObject::connect(sock, &QTcpSocket::readyRead, &loop, take);
        QObject::connect(sock, &QTcpSocket::disconnected, &loop, [&] {
            take();
            reader.End();
            loop.quit();
        });
        QObject::connect(sock, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
            take();
            if (e == QAbstractSocket::RemoteHostClosedError)
                reader.End(); // a reply that runs to the end of the connection is whole
            if (reader.State() == THttpReplyReader::TState::Reading && socketError.isEmpty())
                socketError = sock->errorString();
            loop.quit();
        });
        if (tls) {
            auto *ssl = static_cast<QSslSocket *>(sock);
            ssl->setPeerVerifyName(url.host());
            ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        } else {
            sock->connectToHost(url.host(), quint16(url.port(80)));
        }
        timer.start(std::max<qint64>(0, deadline.remainingTime()));
        while (reader.State() == THttpReplyReader::TState::Reading && !timedOut && socketError.isEmpty())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        timer.stop();
        QObject::disconnect(sock, nullptr, &loop, nullptr);
        sock->abort();

        if (reader.State() != THttpReplyReader::TState::Done) {
            if (reader.Failure() == THttpReplyReader::TFailure::TooLarge)
                throw ETransportError(QStringLiteral("The reply of the server at %1 is larger than %2 MB, the most a "
                                                     "reply may hold; it was not read.")
                                          .arg(shown(configured))
                                          .arg(double(limit) / (1024 * 1024), 0, 'g', 3));
            if (timedOut)
                throw ETransportError(QStringLiteral("The server at %1 did not answer within %2 seconds.")
                                          .arg(shown(configured))
                                          .arg(Timeout / 1000.0, 0, 'g', 3));
            switch (reader.Failure()) {
            case THttpReplyReader::TFailure::Framing:
                throw ETransportError(QStringLiteral("The reply of the server at %1 could not be read: %2.")
                                          .arg(shown(configured), reader.Why()));
            case THttpReplyReader::TFailure::Unpack:
                throw ETransportError(QStringLiteral("The reply of the server at %1 could not be read: its "
                                                     "compressed body does not unpack.")
                                          .arg(shown(configured)));
            case THttpReplyReader::TFailure::CutOff:
                if (reader.HeadRead() && reader.Announced() >= 0)
                    throw ETransportError(QStringLiteral("The reply of the server at %1 was cut off (%2 of %3 bytes).")
                                              .arg(shown(configured))
                                              .arg(reader.Received())
                                              .arg(reader.Announced()));
                if (reader.AnyByte())
                    throw ETransportError(QStringLiteral("The reply of the server at %1 was cut off.").arg(shown(configured)));
                break;
            default:
                break;
            }
            throw ETransportError(QStringLiteral("Could not reach the server at %1: %2")
                                      .arg(shown(configured),
                                           socketError.isEmpty() ? QStringLiteral("the connection was closed before "
                                                                                  "a reply came")
                                                                 : socketError));
        }

        const int code = reader.Status();
        const QByteArray location = reader.Header("Location");
        if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) && !location.isEmpty()) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (hop >= kMaxRedirects)
                throw ETransportError(QStringLiteral("The server at %1 redirected the request too many times.")
                                          .arg(shown(configured)));
            const QString nextScheme = next.scheme().toLower();
            if (!next.isValid() || next.host().isEmpty()
                || (nextScheme != QLatin1String("https") && nextScheme != QLatin1String("http"))
                || (tls && nextScheme != QLatin1String("https"))) {
                throw ETransportError(QStringLiteral("The server at %1 redirected the request to %2, which is "
                                                     "not followed.")
                                          .arg(shown(configured), shown(next)));
            }
            // As browsers do, only 307 and 308 repeat a POST with its body; and
            // that body is for the configured server alone, as the Basic pair is.
            if ((code == 307 || code == 308) && post && !sameOrigin(next, configured)) {
                throw ETransportError(QStringLiteral("The server at %1 redirected the request to another server, "
                                                     "%2; it was not sent there.")
                                          .arg(shown(configured), shown(next)));
            }
            if (code != 307 && code != 308) {
                post = false;
                body.clear();
            }
            url = next;
            continue;
        }

        // Any HTTP status is an answer; its body goes to the caller like any other.
        Response.Clear();
        Response.StatusCode = code;
        Response.StatusText = QString::fromLatin1(reader.Reason());
        Response.ContentType = QString::fromLatin1(reader.Header("Content-Type"));
        Response.ContentCharset = CharsetOf(Response.ContentType);
        Response.RawBytes = reader.TakeBody();
        Response.Content = DecodeBody(Response.RawBytes, Response.ContentCharset);
        return;
    }
}
