#include "Transport.h"

#include "Ansi1252.h"
#include "Errors.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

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
        m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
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

namespace {

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress addr;
    return addr.setAddress(host) && addr.isLoopback();
}

} // namespace

void TRESTRequest::Execute()
{
    QUrl url(FullURL());
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ETransportError(QStringLiteral("The server address \"%1\" is not a valid address.").arg(FullURL()));
    if (Method == TRESTRequestMethod::rmGET && !Params.isEmpty())
        url.setQuery(QString::fromLatin1(EncodedParams()));

    QNetworkAccessManager &nam = Client.Manager();
    nam.setProxy(isLoopback(url) ? QNetworkProxy(QNetworkProxy::NoProxy) : QNetworkProxy(QNetworkProxy::DefaultProxy));

    QNetworkRequest req(url);
    req.setRawHeader("Accept", Client.Accept.toUtf8());
    req.setRawHeader("Accept-Charset", Client.AcceptCharset.toUtf8());
    const QByteArray pair = (Client.Authenticator.Username + QLatin1Char(':') + Client.Authenticator.Password).toUtf8();
    req.setRawHeader("Authorization", "Basic " + pair.toBase64());
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QNetworkReply *reply = nullptr;
    if (Method == TRESTRequestMethod::rmPOST) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = nam.post(req, EncodedParams());
    } else {
        reply = nam.get(req);
    }
    std::unique_ptr<QNetworkReply> guard(reply);

    // A reply that stops arriving for `Timeout` ms is given up; progress restarts the clock.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, [&] { timer.start(Timeout); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, [&] { timer.start(Timeout); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(Timeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        throw ETransportError(QStringLiteral("The server at %1 did not answer within %2 seconds.")
                                  .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
                                  .arg(Timeout / 1000.0, 0, 'g', 3));
    }
    if (!status.isValid() || status.toInt() <= 0) {
        throw ETransportError(QStringLiteral("Could not reach the server at %1: %2")
                                  .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), reply->errorString()));
    }

    // Any HTTP status is an answer; its body goes to the caller like any other.
    Response.Clear();
    Response.StatusCode = status.toInt();
    Response.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    Response.ContentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    Response.ContentCharset = CharsetOf(Response.ContentType);
    Response.RawBytes = reply->readAll();
    Response.Content = DecodeBody(Response.RawBytes, Response.ContentCharset);
}
