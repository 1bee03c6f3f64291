#pragma once
// The HTTP layer of the server client: one client with a base address, the two
// fixed headers and HTTP Basic authentication; request objects that carry their
// own resource, method, time-out and form fields; and their responses. A request
// runs synchronously: it waits in a local event loop that takes no user input,
// so a notice painted before it stays painted and nothing else starts.
#include <QByteArray>
#include <QList>
#include <QString>


// The most a reply body may hold, after any decompression. The calculation
// server's largest replies are an efficacy run over every simulation (0.4 MB)
// and the client list, 0.4 kB a client (0.8 MB for 2,000); past this limit
// (some 40,000 clients) a server that keeps sending is cut short instead of
// filling memory.
constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

enum class TRESTRequestMethod { rmPOST, rmGET };

struct TRESTParam {
    QString Name;
    QString Value;
};

struct THTTPBasicAuthenticator {
    QString Username;
    QString Password;
};

class TRESTClient {
public:
    TRESTClient();
    ~TRESTClient();
    TRESTClient(const TRESTClient &) = delete;
    TRESTClient &operator=(const TRESTClient &) = delete;

    // Until a handshake or log-in sets it: a local endpoint on port 1060.
    QString BaseURL = QStringLiteral("http://localhost:1060/");
    QString Accept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
    QString AcceptCharset = QStringLiteral("UTF-8, *;q=0.8");
    THTTPBasicAuthenticator Authenticator; // auth1
    qint64 MaxReplyBytes = kMaxReplyBytes;

    // Base address, a "/" unless it already ends with one, then the resource.
    QString RequestURL(const QString &resource) const;
};

class TRESTResponse {
public:
    int StatusCode = 0;
    QString StatusText;
    QString ContentType;
    QString ContentCharset; // as declared by the reply; empty when none
    QByteArray RawBytes;
    QString Content;        // the body decoded by its declared charset (UTF-8 when none)
    // The server turned the request down (status 400 or above); its body says why.
    bool Refused() const { return StatusCode >= 400; }
    void Clear();
};

class TRESTRequest {
public:
    TRESTRequest(TRESTClient &client, TRESTResponse &response, const QString &resource,
                 TRESTRequestMethod method, int timeoutMs);

    TRESTClient &Client;
    TRESTResponse &Response;
    QString Resource;
    TRESTRequestMethod Method;
    int Timeout; // ms the whole call may take, redirects included

    QList<TRESTParam> Params;
    void ClearParams() { Params.clear(); }
    void AddParameter(const QString &name, const QString &value) { Params.append({name, value}); }

    // The URL-encoded form of the fields, in the order they were added.
    QByteArray EncodedParams() const;
    QString FullURL() const;

    // Sends the request on a connection of its own and waits for the whole
    // reply. Any HTTP status is a reply; only a transport failure (refused,
    // unknown host, time-out, TLS, a reset, a reply whose framing cannot be
    // read, a body cut off before its end or one larger than the client's
    // MaxReplyBytes) raises ETransportError, and then Response keeps the
    // previous reply. Redirects are followed; the Basic pair goes
    // only to the configured server's origin, and a POST that a 307 or 308
    // sends to another origin is refused (its body holds what the configured
    // server alone may read, passwords among them).
    void Execute();
};

// What the adviser reads of a refusal: the server's own text when it sent
// plain text, else the status it answered with.
QString RefusalMessage(const TRESTResponse &response);
// For a read: a refusal whose body is not JSON raises ERefusedError with
// RefusalMessage, so the adviser reads the server's words, not a parser's
// complaint. A JSON body of any status is left to the parser.
void RaiseOnRefusal(const TRESTResponse &response);

// The body as text, by the charset the reply declares; UTF-8 when it declares
// none or one we cannot read.
QString DecodeBody(const QByteArray &body, const QString &charset);
// The charset parameter of a Content-Type value, or empty.
QString CharsetOf(const QString &contentType);
