#pragma once
// A tiny HTTP server inside the test process, for replies the stand-in would
// never give: a raw status line and headers, a huge or empty body, silence.
// The transport's local event loop serves it while a request waits.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

class QSslSocket;

struct TSeenRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class TTinyHttpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit TTinyHttpServer(QObject *parent = nullptr);
    bool Start();
    int Port() const { return int(serverPort()); }
    QString BaseUrl(bool withSlash = true) const;

    // The reply to give: the whole response text, or silence (no answer at all).
    void Reply(int status, const QByteArray &contentType, const QByteArray &body);
    void ReplyRaw(const QByteArray &response) { ReplyInPieces({response}, 0); }
    // The response text in pieces, `gapMs` apart; with `reset`, the connection
    // is reset (not closed) after the last piece.
    void ReplyInPieces(const QList<QByteArray> &pieces, int gapMs, bool reset = false);
    void Silent() { m_silent = true; }
    // A response for the next request only; they queue before the standing reply.
    void ReplyOnce(const QByteArray &response) { m_once << response; }

    // With a certificate and key (PEM), connections are TLS.
    void UseTls(const QByteArray &certPem, const QByteArray &keyPem);

    QList<TSeenRequest> seen;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void serve(QTcpSocket *socket);
    void sendPiece(QTcpSocket *socket, int index);
    QList<QByteArray> m_pieces;
    QList<QByteArray> m_once;
    int m_gapMs = 0;
    bool m_reset = false;
    bool m_silent = false;
    QByteArray m_cert, m_key;
};

class TRESTClient;

// For its lifetime `client` talks to a tiny server of its own giving one
// reply; the client's previous address comes back at the end.
class TTinyServerScope {
public:
    TTinyServerScope(TRESTClient &client, int status, const QByteArray &contentType, const QByteArray &body);
    ~TTinyServerScope();
    TTinyServerScope(const TTinyServerScope &) = delete;
    TTinyServerScope &operator=(const TTinyServerScope &) = delete;
    bool Started() const { return m_started; }

    TTinyHttpServer server;

private:
    TRESTClient &m_client;
    QString m_saved;
    bool m_started = false;
};

// A throw-away self-signed certificate for 127.0.0.1 and localhost (made with
// the openssl tool); false, and why in `why`, when none was made.
bool MakeSelfSignedCertificate(const QString &dir, QByteArray &certPem, QByteArray &keyPem, QString *why = nullptr);
