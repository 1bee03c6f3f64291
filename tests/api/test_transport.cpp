// The HTTP layer of the server client, against the stand-in and a tiny local server.
#include "CalcServer.h"
#include "Errors.h"
#include "RecordingUi.h"
#include "StandinProcess.h"
#include "TinyHttpServer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

namespace {

// CRC-32 as gzip keeps it.
quint32 crc32(const QByteArray &bytes)
{
    // The register starts as all ones and is inverted at the end. Each byte is XORed into the low
    // bits, then shifted out one bit at a time. 0u - (crc & 1u) is all ones only when the low bit
    // is set, so the polynomial is XORed in only then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

// The standin process is started once in initTestCase and shared by the tests that talk to it. All
// other tests start their own TTinyHttpServer, so their scripted replies and seen logs stay
// separate.
class TestTransport : public QObject {
    Q_OBJECT

private:
    TStandinProcess standin;

    // BaseURL is set before every Execute, which lets a test send the same request to a different
    // server, or to the same server under another address form.
    static void execute(TRESTClient &client, TRESTRequest &req, const QString &base)
    {
        client.BaseURL = base;
        req.Execute();
    }

    // Until the scope ends, the default TLS set-up trusts `cert` as well, also
    // when a check fails on the way.
    [[nodiscard]] static auto trustWithinScope(const QByteArray &cert)
    {
        // The current default is saved, a copy with cert added is installed, and the guard puts
        // the saved copy back when it is destroyed. The result is nodiscard because an unnamed
        // guard would be destroyed at once and undo the trust straight away.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificates(QSslCertificate::fromData(cert));
        QSslConfiguration::setDefaultConfiguration(trusting);
        return qScopeGuard([saved] { QSslConfiguration::setDefaultConfiguration(saved); });
    }

private Q_SLOTS:
    // If the standin process cannot start, every test that uses standin.baseUrl() would fail, so
    // the whole case stops here instead.
    void initTestCase() { QVERIFY(standin.start()); }

    void fieldsArriveInOrderAndOnlyTheAddedOnes()
    {
        TRESTClient client;
        client.Authenticator = {QStringLiteral("test"), QStringLiteral("pass")};
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        // ClearParams must drop this parameter, so only the two added after it arrive, in the
        // order they were added.
        req.AddParameter(QStringLiteral("stale"), QStringLiteral("left from an earlier call"));
        req.ClearParams();
        // The value mixes form delimiters (&, =, +), a space, an already percent-escaped sequence
        // and non-ASCII characters. It must come back exactly as written, so each of these has to
        // be encoded once and decoded once.
        const QString awkward = QStringLiteral("a&b=c+d %25 é €");
        req.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 ALPHA"));
        req.AddParameter(QStringLiteral("note"), awkward);
        standin.clearLog();
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.StatusCode, 200);
        const auto log = standin.requests(QStringLiteral("info/handshake"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].names(), QStringList({QStringLiteral("version"), QStringLiteral("note")}));
        QCOMPARE(log[0].value(QStringLiteral("note")), awkward);
    }

    // The same resource sent under a base address with and without a trailing slash must reach the
    // same path, with exactly one slash between the base and the resource.
    void baseAddressWithAndWithoutSlash()
    {
        TTinyHttpServer server;
        QVERIFY(server.Start());
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        execute(client, req, server.BaseUrl(true));
        execute(client, req, server.BaseUrl(false));
        QCOMPARE(server.seen.size(), 2);
        QCOMPARE(server.seen[0].path, QByteArray("/info/handshake"));
        QCOMPARE(server.seen[1].path, QByteArray("/info/handshake"));
    }

    void headersAndBasicPairAreExact()
    {
        TTinyHttpServer server;
        QVERIFY(server.Start());
        TRESTClient client;
        client.Authenticator = {QStringLiteral("abcd"), QStringLiteral("wxyz")};
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("admin/login"), TRESTRequestMethod::rmPOST, 5000);
        req.AddParameter(QStringLiteral("email"), QStringLiteral("a@b.example"));
        execute(client, req, server.BaseUrl());
        const TSeenRequest &seen = server.seen.value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        // The header values are compared byte for byte, so any change to these strings in the
        // client breaks this test.
        QCOMPARE(seen.headers.value("accept"), QByteArray("application/json, text/plain; q=0.9, text/html;q=0.8,"));
        QCOMPARE(seen.headers.value("accept-charset"), QByteArray("UTF-8, *;q=0.8"));
        QCOMPARE(seen.headers.value("authorization"), "Basic " + QByteArray("abcd:wxyz").toBase64());
        QVERIFY(seen.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        // The form body percent-encodes '@' as %40.
        QCOMPARE(seen.body, QByteArray("email=a%40b.example"));
    }

    // Error statuses, an empty body and several charsets all reach the caller as text without an
    // exception. The charset parameter chooses the decoder, a quoted charset name is accepted, and
    // a missing or unknown charset falls back to UTF-8.
    void repliesOfEveryKindReachTheCaller_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("500 with an error page") << 500 << QByteArray("text/html") << QByteArray("<h1>Oops</h1>")
                                               << QStringLiteral("<h1>Oops</h1>");
        QTest::newRow("empty body") << 200 << QByteArray("text/plain") << QByteArray() << QString();
        QTest::newRow("no charset is UTF-8") << 200 << QByteArray("text/plain") << QByteArray("caf\xC3\xA9")
                                             << QStringLiteral("café");
        QTest::newRow("windows-1252") << 200 << QByteArray("text/plain; charset=windows-1252")
                                      << QByteArray("\x80 caf\xE9") << QStringLiteral("€ café");
        QTest::newRow("latin-1") << 200 << QByteArray("text/plain; charset=\"ISO-8859-1\"") << QByteArray("caf\xE9")
                                 << QStringLiteral("café");
        QTest::newRow("unknown charset read as UTF-8") << 200 << QByteArray("text/plain; charset=x-nonesuch")
                                                       << QByteArray("caf\xC3\xA9") << QStringLiteral("café");
        QTest::newRow("404") << 404 << QByteArray("text/plain") << QByteArray("Unknown resource")
                             << QStringLiteral("Unknown resource");
        // Qt reports these two as protocol errors; they are answers all the same.
        QTest::newRow("400") << 400 << QByteArray("text/plain") << QByteArray("Client not saved: bad field")
                             << QStringLiteral("Client not saved: bad field");
        QTest::newRow("418") << 418 << QByteArray("text/plain") << QByteArray("teapot") << QStringLiteral("teapot");
    }
    void repliesOfEveryKindReachTheCaller()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        TTinyHttpServer server;
        QVERIFY(server.Start());
        server.Reply(status, contentType, body);
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("x"), TRESTRequestMethod::rmPOST, 5000);
        execute(client, req, server.BaseUrl());
        QCOMPARE(resp.StatusCode, status);
        QCOMPARE(resp.Content, text);
    }

    // A body of the largest size a reply may have arrives whole, also when it
    // comes compressed.
    void aBodyAtTheLimitArrivesWhole_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("plain") << false;
        QTest::newRow("compressed") << true;
    }
    void aBodyAtTheLimitArrivesWhole()
    {
        QFETCH(bool, compressed);
        TTinyHttpServer server;
        QVERIFY(server.Start());
        // A body of exactly kMaxReplyBytes must be accepted, so the limit is inclusive.
        const QByteArray big(kMaxReplyBytes, 'x');
        if (compressed) {
            // qCompress prefixes a four-byte length. Dropping it leaves the zlib stream, which is
            // what this reply sends as deflate.
            const QByteArray packed = qCompress(big, 9).mid(4);
            server.ReplyRaw("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: deflate\r\n"
                            "Content-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n" + packed);
        } else {
            server.Reply(200, "text/plain", big);
        }
        TRESTClient client;
        TRESTResponse resp;
        // The time-out is raised to 20000 ms so that moving the full-size body does not fail on
        // time alone.
        TRESTRequest req(client, resp, QStringLiteral("x"), TRESTRequestMethod::rmPOST, 20000);
        execute(client, req, server.BaseUrl());
        QCOMPARE(resp.Content.size(), big.size());
    }

    // A reply past the limit fails with a message that says so, however it is
    // sent, and the previous reply stays.
    void aReplyPastTheLimitFails_data()
    {
        // The limit is exceeded in three ways. The first announces a length one byte past it but
        // sends only 1 MB, so the refusal must come from the header. The second sends 64 chunks of
        // 1 MB with no length at all. The third sends a small body that unpacks to 1 MB past the
        // limit.
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("says");
        const QByteArray mb(1024 * 1024, 'y');
        const QString limitText = QStringLiteral("larger than 16 MB");
        QTest::newRow("announced past the limit")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                 + QByteArray::number(kMaxReplyBytes + 1) + "\r\n\r\n" + mb}
            << limitText;
        // A server that keeps sending, with no length: chunks far past the limit.
        QList<QByteArray> endless{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"};
        // Chunk sizes are written in hexadecimal, so 1048576 becomes "100000".
        const QByteArray chunk = QByteArray::number(mb.size(), 16) + "\r\n" + mb + "\r\n";
        for (int i = 0; i < 64; ++i)
            endless << chunk;
        QTest::newRow("chunks without end") << endless << limitText;
        // A small compressed body that unpacks past the limit.
        const QByteArray packed = qCompress(QByteArray(kMaxReplyBytes + 1024 * 1024, '0'), 9).mid(4);
        QTest::newRow("compressed past the limit")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: deflate\r\n"
                                 "Content-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n" + packed}
            << limitText;
    }
    void aReplyPastTheLimitFails()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, says);
        TTinyHttpServer server;
        QVERIFY(server.Start());
        // The first successful call leaves "first" in resp, so the final check can show that the
        // failing call left the previous reply in place.
        server.Reply(200, "text/plain", "first");
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("x"), TRESTRequestMethod::rmPOST, 20000);
        execute(client, req, server.BaseUrl());
        QCOMPARE(resp.Content, QStringLiteral("first"));

        // The pieces go out 10 ms apart, so the limit has to be enforced while data is still
        // arriving.
        server.ReplyInPieces(pieces, 10);
        QString message;
        try {
            execute(client, req, server.BaseUrl());
        } catch (const ETransportError &e) {
            message = e.message();
        }
        // message stays empty when no ETransportError was thrown, so this check catches a call
        // that wrongly succeeded.
        QVERIFY2(!message.isEmpty(), "no error raised");
        QVERIFY2(message.contains(says), qPrintable(message));
        QCOMPARE(resp.Content, QStringLiteral("first"));
    }

    // The Basic pair goes only to the configured server; a POST keeps its body
    // only through 307 and 308 within that server.
    void redirectsAreFollowedWithoutLeakingThePair_data()
    {
        // elsewhere sends the redirect to the target server's port. 302 and 303 are expected to
        // resend as GET, 301 also becomes GET, and only 307 and 308 keep the POST.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("302 to another port") << 302 << true << QByteArray("GET");
        QTest::newRow("303 to another port") << 303 << true << QByteArray("GET");
        QTest::newRow("307 within the server") << 307 << false << QByteArray("POST");
        QTest::newRow("308 within the server") << 308 << false << QByteArray("POST");
        QTest::newRow("301 within the server") << 301 << false << QByteArray("GET");
    }
    void redirectsAreFollowedWithoutLeakingThePair()
    {
        QFETCH(int, status);
        QFETCH(bool, elsewhere);
        QFETCH(QByteArray, method);
        TTinyHttpServer target, first;
        QVERIFY(target.Start());
        QVERIFY(first.Start());
        target.Reply(200, "text/plain", "arrived");
        first.Reply(200, "text/plain", "arrived");
        // The first server serves the redirect once and answers "arrived" after that, so a
        // redirect within the same server is answered by that server itself.
        const QByteArray to = (elsewhere ? target.BaseUrl() : first.BaseUrl()).toLatin1() + "moved/handshake";
        first.ReplyOnce("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + to
                        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        TRESTClient client;
        client.Authenticator = {QStringLiteral("abcd"), QStringLiteral("wxyz")};
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        req.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 ALPHA"));
        execute(client, req, first.BaseUrl());
        QCOMPARE(resp.Content, QStringLiteral("arrived"));
        const QList<TSeenRequest> &seen = elsewhere ? target.seen : first.seen;
        // Within one server, first sees both the original request and the redirected one. When the
        // redirect goes elsewhere, only one request reaches target.
        QCOMPARE(seen.size(), elsewhere ? 1 : 2);
        const TSeenRequest &last = seen.last();
        QCOMPARE(last.path, QByteArray("/moved/handshake"));
        QCOMPARE(last.method, method);
        // The body resent after 307 or 308 encodes the space as %20.
        QCOMPARE(last.body, method == "POST" ? QByteArray("version=0.4%20ALPHA") : QByteArray());
        QCOMPARE(last.headers.contains("authorization"), !elsewhere);
        // The original request always carries the Basic pair, so its absence on the far hop cannot
        // be explained by it never having been sent.
        QCOMPARE(first.seen.first().headers.value("authorization"), "Basic " + QByteArray("abcd:wxyz").toBase64());
    }

    // A 307 or 308 would send the form again, passwords and all: to another
    // origin it is refused, and the message names the address it pointed to.
    void aRedirectElsewhereNeverCarriesTheBody_data()
    {
        // An https address on first's own port is still a different origin from the http one.
        // afterAHopWithin adds a 307 within first before the 308 that leaves it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("afterAHopWithin");
        QTest::newRow("307 to another port") << 307 << QStringLiteral("http") << false;
        QTest::newRow("308 to another port") << 308 << QStringLiteral("http") << false;
        QTest::newRow("307 to https") << 307 << QStringLiteral("https") << false;
        QTest::newRow("308 after a 307 within the server") << 308 << QStringLiteral("http") << true;
    }
    // No Authenticator is set here. The refusal must come from the change of origin alone, because
    // the body holds a password.
    void aRedirectElsewhereNeverCarriesTheBody()
    {
        QFETCH(int, status);
        QFETCH(QString, scheme);
        QFETCH(bool, afterAHopWithin);
        TTinyHttpServer target, first;
        QVERIFY(target.Start());
        QVERIFY(first.Start());
        target.Reply(200, "text/plain", "arrived");
        first.Reply(200, "text/plain", "before");
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("admin/login"), TRESTRequestMethod::rmPOST, 5000);
        req.AddParameter(QStringLiteral("email"), QStringLiteral("a@b.example"));
        req.AddParameter(QStringLiteral("password"), QStringLiteral("in-clear"));
        execute(client, req, first.BaseUrl());
        QCOMPARE(resp.Content, QStringLiteral("before"));

        const int port = scheme == QLatin1String("https") ? first.Port() : target.Port();
        const QString elsewhere = QStringLiteral("%1://127.0.0.1:%2/collect").arg(scheme).arg(port);
        auto redirect = [](int code, const QString &to) {
            return "HTTP/1.1 " + QByteArray::number(code) + " Moved\r\nLocation: " + to.toLatin1()
                   + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        };
        // The hop within the server is set up first, ahead of the redirect that leaves it.
        if (afterAHopWithin)
            first.ReplyOnce(redirect(307, first.BaseUrl() + QStringLiteral("moved")));
        first.ReplyOnce(redirect(status, elsewhere));
        // The seen log is cleared after the first call, so the count below covers only the
        // redirect hops of this call.
        first.seen.clear();
        QString message;
        try {
            execute(client, req, first.BaseUrl());
        } catch (const ETransportError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(elsewhere), qPrintable(message));
        QVERIFY(target.seen.isEmpty());
        QCOMPARE(first.seen.size(), afterAHopWithin ? 2 : 1);
        // The refused redirect must not overwrite the earlier reply.
        QCOMPARE(resp.Content, QStringLiteral("before"));
    }

    void anHttpsRedirectToPlainHttpIsRefused()
    {
        QTemporaryDir dir;
        QByteArray cert, key;
        QString why;
        QVERIFY2(MakeSelfSignedCertificate(dir.path(), cert, key, &why), qPrintable(why));
        TTinyHttpServer plain, secure;
        // Only secure uses TLS, so the redirect goes from https down to plain http.
        secure.UseTls(cert, key);
        QVERIFY(plain.Start());
        QVERIFY(secure.Start());
        secure.Reply(200, "text/plain", "never");
        secure.ReplyOnce("HTTP/1.1 307 Moved\r\nLocation: " + plain.BaseUrl().toLatin1()
                         + "x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // Trusting the self-signed certificate lets the TLS handshake succeed. Without it the call
        // would fail on the certificate, and the "not followed" check would not be reached.
        const auto trust = trustWithinScope(cert);
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("x"), TRESTRequestMethod::rmPOST, 5000);
        bool raised = false;
        try {
            execute(client, req, secure.BaseUrl());
        } catch (const ETransportError &e) {
            raised = e.message().contains(QLatin1String("not followed"));
        }
        QVERIFY(raised);
        QVERIFY(plain.seen.isEmpty());
    }

    // A reply that does not arrive whole is a transport failure, never a short
    // text for the parser; the notice stays up and the previous reply stays.
    void aReplyThatDoesNotArriveWholeFails_data()
    {
        // The rows cover a close after 30 of 1000 announced bytes, a reset in the body, and a
        // reset inside the status line. The others are a trickle, silence, a body that does not
        // inflate, and chunk framing that is malformed or lacks its final zero-size chunk.
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("timeoutMs");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n";
        const QByteArray thirty(30, 'a');
        QTest::newRow("closed after 30 of 1000 bytes") << QList<QByteArray>{head + thirty} << 0 << false << 5000;
        QTest::newRow("reset part-way") << QList<QByteArray>{head + thirty, QByteArray()} << 100 << true << 5000;
        QTest::newRow("reset before a status") << QList<QByteArray>{QByteArray("HTTP/1.1 2"), QByteArray()} << 100
                                               << true << 5000;
        // One byte every 150 ms against a time-out of 600 ms: the time-out is a
        // deadline, well before the last byte 9 s later.
        QList<QByteArray> trickle{"HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n"};
        for (int i = 0; i < 60; ++i)
            trickle << QByteArray("x");
        // 60 bytes at 150 ms each take 9 s against a 600 ms time-out, so the time-out must count
        // from the start of the call rather than reset with each byte.
        QTest::newRow("trickling past the time-out") << trickle << 150 << false << 600;
        QTest::newRow("silence") << QList<QByteArray>() << 0 << false << 300;
        QTest::newRow("a body that does not unpack")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 12\r\n\r\n"
                                 "not deflated"}
            << 0 << false << 5000;
        // Chunks whose framing cannot be read: no empty or shortened answer.
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
        QTest::newRow("a first chunk size that is no number")
            << QList<QByteArray>{chunked + "zz\r\nhello\r\n0\r\n\r\n"} << 0 << false << 5000;
        QTest::newRow("a chunk size that is no number, and nothing more")
            << QList<QByteArray>{chunked + "zz\r\n\r\n"} << 0 << false << 5000;
        QTest::newRow("a chunk size with letters after its digits")
            << QList<QByteArray>{chunked + "5zz\r\nhello\r\n0\r\n\r\n"} << 0 << false << 5000;
        QTest::newRow("a later chunk size that is no number")
            << QList<QByteArray>{chunked + "5\r\nhello\r\nzz\r\n\r\n"} << 0 << false << 5000;
        QTest::newRow("a chunk longer than its size")
            << QList<QByteArray>{chunked + "3\r\nhello\r\n0\r\n\r\n"} << 0 << false << 5000;
        QTest::newRow("chunks without the last one") << QList<QByteArray>{chunked + "5\r\nhello\r\n"} << 0 << false
                                                     << 5000;
    }
    // The first call succeeds and hides the busy notice. When a later call fails inside
    // ExecuteWithNotice, it throws and leaves the notice showing, and respHandshake keeps its
    // earlier content.
    void aReplyThatDoesNotArriveWholeFails()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, gapMs);
        QFETCH(bool, reset);
        QFETCH(int, timeoutMs);
        TRecordingUi ui;
        TdmAPI api;
        TTinyHttpServer server;
        QVERIFY(server.Start());
        api.client1.BaseURL = server.BaseUrl();
        server.Reply(200, "text/plain", "first");
        api.ExecuteWithNotice(api.reqHandshake);
        QVERIFY(!ui.busyVisible);
        QCOMPARE(api.respHandshake.Content, QStringLiteral("first"));

        if (pieces.isEmpty())
            server.Silent();
        else
            server.ReplyInPieces(pieces, gapMs, reset);
        // The time-out is changed only after the first call, so the setup call runs with the
        // request's own time-out.
        api.reqHandshake.Timeout = timeoutMs;
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(ETransportError, api.ExecuteWithNotice(api.reqHandshake));
        QVERIFY2(t.elapsed() < timeoutMs + 4000, qPrintable(QString::number(t.elapsed()))); // room for a busy machine
        QVERIFY(ui.busyVisible);
        QCOMPARE(api.respHandshake.Content, QStringLiteral("first"));
    }

    // Pieces that together arrive within the time-out make one whole reply.
    void aReplyInPiecesWithinTheTimeOutArrivesWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        // The 36-character body is sent in six pieces of 6 characters, both with a Content-Length
        // and as six 6-byte chunks followed by the zero chunk.
        const QByteArray body = "0123456789abcdefghijklmnopqrstuvwxyz";
        QList<QByteArray> sized{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\n\r\n"};
        QList<QByteArray> chunked{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"};
        for (int i = 0; i < body.size(); i += 6) {
            sized << body.mid(i, 6);
            chunked << "6\r\n" + body.mid(i, 6) + "\r\n";
        }
        chunked << "0\r\n\r\n";
        QTest::newRow("with a length") << sized;
        QTest::newRow("chunked") << chunked;
        // "1A" is hexadecimal for 26 and "a" for the remaining 10. The text after ';' is a chunk
        // extension that must be ignored, and X-Sum is a trailer after the last chunk.
        QTest::newRow("chunked, sizes in capitals with extensions, and a trailer")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1A;name=value\r\n",
                                 body.left(26) + "\r\n", "a ; last\r\n" + body.mid(26) + "\r\n", "0\r\nX-Sum: 1\r\n\r\n"};
        // The 100 Continue interim reply must be skipped, and the 200 reply that follows is the
        // one returned.
        QTest::newRow("after an interim reply")
            << QList<QByteArray>{"HTTP/1.1 100 Continue\r\n\r\n", sized.first()} + sized.mid(1);
        // With neither a length nor chunking, the body runs until the connection closes.
        QTest::newRow("to the end of the connection")
            << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", body.left(10), body.mid(10)};
        // Compressed, as the client asks for: each piece of the packed body alone.
        const QByteArray zlib = qCompress(body).mid(4);
        // Removing the two-byte zlib header and the four-byte Adler-32 checksum leaves the bare
        // deflate data that gzip wraps.
        const QByteArray bare = zlib.mid(2).chopped(4);
        QByteArray gzip = QByteArray::fromHex("1f8b0800000000000003") + bare;
        // The gzip trailer is the CRC-32 of the uncompressed body followed by its length, each
        // written as four bytes, least significant first.
        for (const quint32 n : {crc32(body), quint32(body.size())})
            for (int k = 0; k < 4; ++k)
                gzip += char((n >> (8 * k)) & 0xFF);
        // After the header, the packed body is sent as one byte and then five-byte pieces, so the
        // decoder has to handle a stream split at arbitrary points.
        const auto packed = [](const QByteArray &encoding, const QByteArray &bytes) {
            QList<QByteArray> pieces{"HTTP/1.1 200 OK\r\nContent-Encoding: " + encoding + "\r\nContent-Length: "
                                     + QByteArray::number(bytes.size()) + "\r\n\r\n",
                                     bytes.left(1)};
            for (qsizetype i = 1; i < bytes.size(); i += 5)
                pieces << bytes.mid(i, 5);
            return pieces;
        };
        QTest::newRow("gzip") << packed("gzip", gzip);
        QTest::newRow("deflate") << packed("deflate", zlib);
    }
    void aReplyInPiecesWithinTheTimeOutArrivesWhole()
    {
        QFETCH(QList<QByteArray>, pieces);
        TTinyHttpServer server;
        QVERIFY(server.Start());
        // Gaps of 80 ms, against a 10000 ms time-out, keep even the longest row well within the
        // deadline.
        server.ReplyInPieces(pieces, 80);
        TRESTClient client;
        TRESTResponse resp;
        // Each gap is far shorter than the time-out, the whole well within it.
        TRESTRequest req(client, resp, QStringLiteral("x"), TRESTRequestMethod::rmPOST, 10000);
        execute(client, req, server.BaseUrl());
        QCOMPARE(resp.StatusCode, 200);
        QCOMPARE(resp.Content, QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"));
    }

    void transportFailuresRaise_data()
    {
        QTest::addColumn<QString>("base");
        // Binding port 0 gets a free port. Closing it right away leaves a port on which connecting
        // is refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(port);
        // The .invalid top-level domain is reserved and never resolves.
        QTest::newRow("unknown host") << QStringLiteral("http://nonexistent.invalid:1060/");
        // This address has no scheme, so it cannot be used as a URL base.
        QTest::newRow("not an address") << QStringLiteral("127.0.0.1:1060/");
    }
    void transportFailuresRaise()
    {
        QFETCH(QString, base);
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        try {
            execute(client, req, base);
            // QFAIL runs only when execute returned normally. Any failure must arrive as
            // ETransportError with a non-empty message.
            QFAIL("no error raised");
        } catch (const ETransportError &e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void theStandInChecksItsBasicPairAndResources()
    {
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        req.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 ALPHA"));
        // The standin server answers a wrong password with 401 as a reply, not an exception.
        client.Authenticator = {QStringLiteral("test"), QStringLiteral("wrong")};
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.StatusCode, 401);

        client.Authenticator = {QStringLiteral("test"), QStringLiteral("pass")};
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.Content, QStringLiteral("Connected to the Korrin calculation server (version 0.4)"));

        // The same request is reused: ClearParams drops the earlier version parameter, and the
        // lower-case "alpha" shows the version check is case-sensitive.
        req.ClearParams();
        req.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 alpha"));
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.Content, QStringLiteral("Invalid version, please update your software"));

        // Only the resource changes here. A path the standin server does not know still returns
        // normally, with status 404.
        req.Resource = QStringLiteral("info/nothing-here");
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.StatusCode, 404);
    }

    void httpsVerifiesTheCertificate()
    {
        QTemporaryDir dir;
        QByteArray cert, key;
        QString why;
        QVERIFY2(MakeSelfSignedCertificate(dir.path(), cert, key, &why), qPrintable(why));
        TTinyHttpServer server;
        server.UseTls(cert, key);
        QVERIFY(server.Start());
        server.Reply(200, "text/plain", "secure");
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        // Without trust in the self-signed certificate, the call must fail as a transport error.
        QVERIFY_THROWS_EXCEPTION(ETransportError, execute(client, req, server.BaseUrl()));

        const auto trust = trustWithinScope(cert);
        // A new client and request are used for the attempt made under the trusted configuration.
        TRESTClient fresh;
        TRESTRequest again(fresh, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        execute(fresh, again, server.BaseUrl());
        QCOMPARE(resp.Content, QStringLiteral("secure"));
    }

    void logInReplyBecomesNineMemoLines()
    {
        TdmAPI api;
        // The fill reads role, name, email, a numeric user_id and SALT, and ignores the extra
        // member.
        api.tblLogin.Fill(QStringLiteral(R"({"role_name":"ADMIN","firstname":"Ann","email":"ann@x.example",)"
                                         R"("user_id":42,"SALT":"s1","extra":"ignored"})"));
        api.SendLoginToMemo();
        const QStringList lines = IO().memLogIn.Lines();
        // The memo always holds nine lines in this fixed order, and keys missing from the reply
        // become empty values. The number 42 is written as "42".
        QCOMPARE(lines, QStringList({QStringLiteral("firstname,Ann"), QStringLiteral("surname,"),
                                     QStringLiteral("email,ann@x.example"), QStringLiteral("secret,"),
                                     QStringLiteral("role_name,ADMIN"), QStringLiteral("role_desc,"),
                                     QStringLiteral("ClientName,"), QStringLiteral("user_id,42"),
                                     QStringLiteral("SALT,s1")}));
        // Text that is not JSON raises EParseError instead of filling the table.
        QVERIFY_THROWS_EXCEPTION(EParseError, api.tblLogin.Fill(QStringLiteral("<html>Login refused</html>")));
    }

    // A value holding a line break stays on its own line, the break as a
    // blank: it cannot add a role line for the profile reader.
    void aLineBreakInALogInValueAddsNoLine_data()
    {
        // Each line break becomes one space: CR LF counts as one break, and two LF give two
        // spaces. A leading U+FEFF is kept as a character of the value.
        QTest::addColumn<QString>("firstname");
        QTest::addColumn<QString>("written");
        QTest::newRow("LF") << QStringLiteral("Ann\nrole_name,ADMIN") << QStringLiteral("Ann role_name,ADMIN");
        QTest::newRow("CR LF") << QStringLiteral("Ann\r\nrole_name,ADMIN") << QStringLiteral("Ann role_name,ADMIN");
        QTest::newRow("CR") << QStringLiteral("Ann\rrole_name,ADMIN") << QStringLiteral("Ann role_name,ADMIN");
        QTest::newRow("two breaks") << QStringLiteral("A\n\nB") << QStringLiteral("A  B");
        // Nor is anything else of the value lost, a byte-order mark that begins it included.
        QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFAnn") << QStringLiteral("\uFEFFAnn");
    }
    void aLineBreakInALogInValueAddsNoLine()
    {
        QFETCH(QString, firstname);
        QFETCH(QString, written);
        TdmAPI api;
        // user_id is a number far outside any integer range, and SALT is numeric instead of a
        // string. Both must still be written out as text.
        QJsonObject reply{{"firstname", firstname}, {"email", "ann@x.example"}, {"role_name", "USER"},
                          {"user_id", 1e300}, {"SALT", 42}};
        api.tblLogin.Fill(QString::fromUtf8(QJsonDocument(reply).toJson()));
        api.SendLoginToMemo();
        const QStringList lines = IO().memLogIn.Lines();
        // Nine lines, with SALT last, shows the value containing a break added no line of its own.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.first(), QStringLiteral("firstname,") + written);
        QCOMPARE(lines.last(), QStringLiteral("SALT,42"));
        QCOMPARE(lines.at(7), QStringLiteral("user_id,1e+300")); // no undefined conversion on the way
        const TProfile p = IO().ReadProfile();
        // The profile reader sees the real USER role, not the ADMIN line written inside firstname.
        QCOMPARE(p.role_name, QStringLiteral("USER"));
        QCOMPARE(p.firstname, written);
    }
};

QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
