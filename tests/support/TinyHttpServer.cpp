/*
 * A QTcpServer on the loopback interface that answers each HTTP request with a scripted response:
 * queued one-shot replies first, then silence or the standing reply written in timed pieces.
 * incomingConnection wraps each accepted descriptor in a plain or a TLS socket and hands it to
 * serve, which buffers bytes until the headers and the whole Content-Length body have arrived,
 * records the request in `seen` and replies. Reply and ReplyRaw both end in ReplyInPieces, so the
 * standing reply is a list of pieces. TTinyServerScope points a client at such a server for one
 * scope, and MakeSelfSignedCertificate makes the PEM data UseTls takes.
 */
#include "TinyHttpServer.h"

#include "TestRuns.h"
#include "Transport.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <sys/socket.h>

// A new server already has a standing 200 "OK" reply, so a test sets one only when it needs
// another.
TTinyHttpServer::TTinyHttpServer(QObject *parent) : QTcpServer(parent) { Reply(200, "text/plain", "OK"); }

// Port 0 lets the system choose a free port; Port() and BaseUrl read it back after a successful
// listen.
bool TTinyHttpServer::Start() { return listen(QHostAddress::LocalHost, 0); }

QString TTinyHttpServer::BaseUrl(bool withSlash) const
{
    // Any certificate given to UseTls makes the URL https.
    const QString scheme = m_cert.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(Port()).arg(withSlash ? QStringLiteral("/") : QString());
}

void TTinyHttpServer::Reply(int status, const QByteArray &contentType, const QByteArray &body)
{
    // The reason phrase is "Status" whatever the code; Content-Length counts the body's bytes, and
    // Connection: close tells the client that the socket ends after the body.
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    if (!contentType.isEmpty())
        r += "Content-Type: " + contentType + "\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ReplyRaw(r);
}

void TTinyHttpServer::ReplyInPieces(const QList<QByteArray> &pieces, int gapMs, bool reset)
{
    m_pieces = pieces;
    m_gapMs = gapMs;
    m_reset = reset;
    // Setting pieces undoes an earlier Silent(), so whichever of Reply, ReplyRaw, ReplyInPieces or
    // Silent was called last decides the standing behaviour.
    m_silent = false;
}

void TTinyHttpServer::sendPiece(QTcpSocket *socket, int index)
{
    // The chain stops once the client has gone; the socket is also each timer's context object, so
    // deleting the socket drops the pieces still pending.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (index < m_pieces.size()) {
        socket->write(m_pieces.at(index));
        socket->flush();
    }
    // Each later piece is scheduled m_gapMs after the one before: three pieces 100 ms apart go out
    // at about 0, 100 and 200 ms, then the connection ends. An empty list writes nothing and ends
    // the connection at once.
    if (index + 1 < m_pieces.size()) {
        QTimer::singleShot(m_gapMs, socket, [this, socket, index] { sendPiece(socket, index + 1); });
        return;
    }
    if (m_reset) {
        // A zero linger time makes the close a reset.
        const linger l{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        socket->abort();
    } else {
        // disconnectFromHost closes only after the written pieces have been sent.
        socket->disconnectFromHost();
    }
}

void TTinyHttpServer::UseTls(const QByteArray &certPem, const QByteArray &keyPem)
{
    m_cert = certPem;
    m_key = keyPem;
}

void TTinyHttpServer::incomingConnection(qintptr handle)
{
    if (m_cert.isEmpty()) {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        serve(socket);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(handle);
    socket->setLocalCertificate(QSslCertificate(m_cert));
    // The key is read as RSA, the kind MakeSelfSignedCertificate asks openssl for.
    socket->setPrivateKey(QSslKey(m_key, QSsl::Rsa));
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->ignoreSslErrors(); });
    socket->startServerEncryption();
    // serve connects its handlers at once; for a QSslSocket, readyRead reports decrypted data only
    // after the handshake.
    serve(socket);
}

void TTinyHttpServer::serve(QTcpSocket *socket)
{
    // The per-connection buffer is freed by the disconnected handler, which also schedules the
    // socket's deletion.
    auto *buffer = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Nothing is parsed until the blank line that ends the headers has arrived; partial data
        // waits for the next readyRead.
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        TSeenRequest req;
        // Lines are split on LF only; the CR left at the end of each is removed by trimmed().
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Header names are stored in lower case, and a repeated header keeps only its last
            // value, as QMap::insert replaces.
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = req.headers.value("content-length", "0").toInt();
        // The whole body must have arrived: with the headers ending at offset 40 and a
        // Content-Length of 10, 40 + 4 + 10 = 54 bytes are needed.
        if (buffer->size() < end + 4 + length)
            return;
        req.body = buffer->mid(end + 4, length);
        // The buffer is emptied so a following request on the same connection is parsed from its
        // start.
        buffer->clear();
        seen << req;
        // A queued one-shot reply goes before both silence and the standing reply; it is used
        // once, and the connection is closed after it.
        if (!m_once.isEmpty()) {
            socket->write(m_once.takeFirst());
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        // With Silent() the request is still recorded in `seen` but never answered, and the
        // connection stays open.
        if (m_silent)
            return;
        sendPiece(socket, 0);
    });
}

TTinyServerScope::TTinyServerScope(TRESTClient &client, int status, const QByteArray &contentType,
                                   const QByteArray &body)
    : m_client(client), m_saved(client.BaseURL)
{
    // Start's result is kept for Started(); the reply and the client's address are set whether or
    // not listening worked.
    m_started = server.Start();
    server.Reply(status, contentType, body);
    m_client.BaseURL = server.BaseUrl();
}

// The destructor puts back the address saved at construction.
TTinyServerScope::~TTinyServerScope() { m_client.BaseURL = m_saved; }

bool MakeSelfSignedCertificate(const QString &dir, QByteArray &certPem, QByteArray &keyPem, QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    const QString cert = dir + QStringLiteral("/cert.pem");
    const QString key = dir + QStringLiteral("/key.pem");
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    if (!p.waitForStarted(kLongestWaitMs))
        return fail(QStringLiteral("the openssl tool did not start: ") + p.errorString());
    if (!p.waitForFinished(kLongestWaitMs))
        return fail(QStringLiteral("the openssl tool made no certificate within %1 s").arg(kLongestWaitMs / 1000));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("the openssl tool failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    QFile c(cert), k(key);
    // The PEM files stay in `dir`; the caller owns that folder and whatever is left in it.
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the openssl tool wrote no certificate and key"));
    certPem = c.readAll();
    keyPem = k.readAll();
    return true;
}
