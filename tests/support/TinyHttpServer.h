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
    void ReplyRaw(const QByteArray &response) { m_response = response; m_silent = false; }
    void Silent() { m_silent = true; }

    // With a certificate and key (PEM), connections are TLS.
    void UseTls(const QByteArray &certPem, const QByteArray &keyPem);

    QList<TSeenRequest> seen;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void serve(QTcpSocket *socket);
    QByteArray m_response;
    bool m_silent = false;
    QByteArray m_cert, m_key;
};

// A throw-away self-signed certificate for 127.0.0.1 and localhost (made with the openssl tool).
bool MakeSelfSignedCertificate(const QString &dir, QByteArray &certPem, QByteArray &keyPem);
