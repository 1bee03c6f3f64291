#include "Transport.h"

#include "Ansi1252.h"
#include "Errors.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <algorithm>

TRESTClient::TRESTClient() = default;
TRESTClient::~TRESTClient() = default;

QString TRESTClient::RequestURL(const QString &resource) const
{
    QString url = BaseURL;
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + resource;
}

QNetworkAccessManager &TRESTClient::Manager()
{
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        // Redirects are followed by Execute itself, which decides where the Basic pair may go.
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m_manager;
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

// The reply did not come through whole: no connection, a reset, a cut-off body,
// a protocol fault. The codes that only mirror an HTTP status (400 and 418 give
// ProtocolInvalidOperationError, 407 ProxyAuthenticationRequiredError, other
// 4xx the content errors) are answers; a content error under a status that is
// no refusal is a body that could not be read (one that would not unpack).
bool isTransportError(QNetworkReply::NetworkError e, int status)
{
    if (e == QNetworkReply::ProtocolInvalidOperationError || e == QNetworkReply::ProxyAuthenticationRequiredError)
        return false;
    const int code = int(e);
    if (code >= 200 && code < 300)
        return status < 400;
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

constexpr int kMaxRedirects = 10;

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
    const QByteArray pair = (Client.Authenticator.Username + QLatin1Char(':') + Client.Authenticator.Password).toUtf8();

    // The time-out bounds the whole call, redirects included: a server that
    // trickles its reply cannot hold the program (and user input) past it.
    const QDeadlineTimer deadline(Timeout, Qt::PreciseTimer);
    QNetworkAccessManager &nam = Client.Manager();
    for (int hop = 0;; ++hop) {
        nam.setProxy(isLoopback(url) ? QNetworkProxy(QNetworkProxy::NoProxy)
                                     : QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkRequest req(url);
        req.setRawHeader("Accept", Client.Accept.toUtf8());
        req.setRawHeader("Accept-Charset", Client.AcceptCharset.toUtf8());
        // The Basic pair belongs to the configured server: a redirect elsewhere goes without it.
        if (sameOrigin(url, configured))
            req.setRawHeader("Authorization", "Basic " + pair.toBase64());
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // A compressed body is bounded by the reply limit below, counted as it unpacks; the
        // library's own check would drop one past 10 MB as an empty answer.
        req.setDecompressedSafetyCheckThreshold(-1);

        QNetworkReply *reply = nullptr;
        if (post) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            reply = nam.post(req, body);
        } else {
            reply = nam.get(req);
        }
        std::unique_ptr<QNetworkReply> guard(reply);

        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        bool timedOut = false;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        // The body is taken as it comes, so that one past the limit is dropped
        // before it is whole: a server that keeps sending holds no more than that.
        QByteArray bytes;
        bool tooLarge = false;
        const qint64 limit = Client.MaxReplyBytes;
        auto throwTooLarge = [&] {
            throw ETransportError(QStringLiteral("The reply of the server at %1 is larger than %2 MB, the most a "
                                                 "reply may hold; it was not read.")
                                      .arg(shown(configured))
                                      .arg(double(limit) / (1024 * 1024), 0, 'g', 3));
        };
        auto takeBody = [&] {
            if (tooLarge)
                return;
            const QByteArray piece = reply->readAll();
            if (bytes.size() + piece.size() > limit) {
                tooLarge = true;
                bytes.clear();
                reply->abort();
                return;
            }
            bytes += piece;
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!tooLarge && announced.isValid() && announced.toLongLong() > limit) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, takeBody);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) {
            timer.start(std::max<qint64>(0, deadline.remainingTime()));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            timer.stop();
        }

        if (timedOut) {
            throw ETransportError(QStringLiteral("The server at %1 did not answer within %2 seconds.")
                                      .arg(shown(configured))
                                      .arg(Timeout / 1000.0, 0, 'g', 3));
        }
        if (tooLarge)
            throwTooLarge();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() <= 0 || isTransportError(reply->error(), status.toInt())) {
            throw ETransportError(QStringLiteral("Could not reach the server at %1: %2")
                                      .arg(shown(configured), reply->errorString()));
        }
        takeBody();
        if (tooLarge)
            throwTooLarge();
        // A body shorter than announced was cut off, whatever the library made of it.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
            && bytes.size() < announced.toLongLong()) {
            throw ETransportError(QStringLiteral("The reply of the server at %1 was cut off (%2 of %3 bytes).")
                                      .arg(shown(configured))
                                      .arg(bytes.size())
                                      .arg(announced.toLongLong()));
        }

        const int code = status.toInt();
        const QByteArray location = reply->rawHeader("Location");
        if ((code == 301 || code == 302 || code == 303 || code == 307 || code == 308) && !location.isEmpty()) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (hop >= kMaxRedirects)
                throw ETransportError(QStringLiteral("The server at %1 redirected the request too many times.")
                                          .arg(shown(configured)));
            const QString scheme = next.scheme().toLower();
            if (!next.isValid() || next.host().isEmpty()
                || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
                || (url.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https"))) {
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
        Response.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        Response.ContentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
        Response.ContentCharset = CharsetOf(Response.ContentType);
        Response.RawBytes = std::move(bytes);
        Response.Content = DecodeBody(Response.RawBytes, Response.ContentCharset);
        return;
    }
}
