// The HTTP layer of the server client, against the stand-in and a tiny local server.
#include "CalcServer.h"
#include "Errors.h"
#include "RecordingUi.h"
#include "StandinProcess.h"
#include "TinyHttpServer.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

class TestTransport : public QObject {
    Q_OBJECT

private:
    TStandinProcess standin;

    static void execute(TRESTClient &client, TRESTRequest &req, const QString &base)
    {
        client.BaseURL = base;
        req.Execute();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(standin.start()); }

    void fieldsArriveInOrderAndOnlyTheAddedOnes()
    {
        TRESTClient client;
        client.Authenticator = {QStringLiteral("test"), QStringLiteral("pass")};
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        req.AddParameter(QStringLiteral("stale"), QStringLiteral("left from an earlier call"));
        req.ClearParams();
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
        QCOMPARE(seen.headers.value("accept"), QByteArray("application/json, text/plain; q=0.9, text/html;q=0.8,"));
        QCOMPARE(seen.headers.value("accept-charset"), QByteArray("UTF-8, *;q=0.8"));
        QCOMPARE(seen.headers.value("authorization"), "Basic " + QByteArray("abcd:wxyz").toBase64());
        QVERIFY(seen.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        QCOMPARE(seen.body, QByteArray("email=a%40b.example"));
    }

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

    void aFiftyMegabyteBody()
    {
        TTinyHttpServer server;
        QVERIFY(server.Start());
        const QByteArray big(50 * 1024 * 1024, 'x');
        server.Reply(200, "text/plain", big);
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("x"), TRESTRequestMethod::rmPOST, 5000);
        execute(client, req, server.BaseUrl());
        QCOMPARE(resp.Content.size(), big.size());
    }

    void redirectsAreFollowed()
    {
        TTinyHttpServer target, first;
        QVERIFY(target.Start());
        QVERIFY(first.Start());
        target.Reply(200, "text/plain", "arrived");
        first.ReplyRaw("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + target.BaseUrl().toLatin1()
                       + "info/handshake\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        req.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 ALPHA"));
        execute(client, req, first.BaseUrl());
        QCOMPARE(resp.Content, QStringLiteral("arrived"));
        QCOMPARE(target.seen.value(0).body, QByteArray("version=0.4%20ALPHA"));
    }

    // A failure leaves the notice up and the previous reply in place.
    void aTimeOutKeepsTheNoticeAndThePreviousReply()
    {
        TRecordingUi ui;
        TdmAPI api;
        TTinyHttpServer server;
        QVERIFY(server.Start());
        api.client1.BaseURL = server.BaseUrl();
        server.Reply(200, "text/plain", "first");
        api.ExecuteWithNotice(api.reqHandshake);
        QVERIFY(!ui.busyVisible);
        QCOMPARE(api.respHandshake.Content, QStringLiteral("first"));

        server.Silent();
        api.reqHandshake.Timeout = 300;
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(ETransportError, api.ExecuteWithNotice(api.reqHandshake));
        QVERIFY(t.elapsed() < 3000);
        QVERIFY(ui.busyVisible);
        QCOMPARE(api.respHandshake.Content, QStringLiteral("first"));
    }

    void transportFailuresRaise_data()
    {
        QTest::addColumn<QString>("base");
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QTest::newRow("unknown host") << QStringLiteral("http://nonexistent.invalid:1060/");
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
        client.Authenticator = {QStringLiteral("test"), QStringLiteral("wrong")};
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.StatusCode, 401);

        client.Authenticator = {QStringLiteral("test"), QStringLiteral("pass")};
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.Content, QStringLiteral("Connected to the Korrin calculation server (version 0.4)"));

        req.ClearParams();
        req.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 alpha"));
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.Content, QStringLiteral("Invalid version, please update your software"));

        req.Resource = QStringLiteral("info/nothing-here");
        execute(client, req, standin.baseUrl());
        QCOMPARE(resp.StatusCode, 404);
    }

    void httpsVerifiesTheCertificate()
    {
        QTemporaryDir dir;
        QByteArray cert, key;
        if (!MakeSelfSignedCertificate(dir.path(), cert, key))
            QSKIP("the openssl tool is not available");
        TTinyHttpServer server;
        server.UseTls(cert, key);
        QVERIFY(server.Start());
        server.Reply(200, "text/plain", "secure");
        TRESTClient client;
        TRESTResponse resp;
        TRESTRequest req(client, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        QVERIFY_THROWS_EXCEPTION(ETransportError, execute(client, req, server.BaseUrl()));

        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificates(QSslCertificate::fromData(cert));
        QSslConfiguration::setDefaultConfiguration(trusting);
        TRESTClient fresh;
        TRESTRequest again(fresh, resp, QStringLiteral("info/handshake"), TRESTRequestMethod::rmPOST, 5000);
        execute(fresh, again, server.BaseUrl());
        QSslConfiguration::setDefaultConfiguration(saved);
        QCOMPARE(resp.Content, QStringLiteral("secure"));
    }

    void logInReplyBecomesNineMemoLines()
    {
        TdmAPI api;
        api.tblLogin.Fill(QStringLiteral(R"({"role_name":"ADMIN","firstname":"Ann","email":"ann@x.example",)"
                                         R"("user_id":42,"SALT":"s1","extra":"ignored"})"));
        api.SendLoginToMemo();
        const QStringList lines = IO().memLogIn.Lines();
        QCOMPARE(lines, QStringList({QStringLiteral("firstname,Ann"), QStringLiteral("surname,"),
                                     QStringLiteral("email,ann@x.example"), QStringLiteral("secret,"),
                                     QStringLiteral("role_name,ADMIN"), QStringLiteral("role_desc,"),
                                     QStringLiteral("ClientName,"), QStringLiteral("user_id,42"),
                                     QStringLiteral("SALT,s1")}));
        QVERIFY_THROWS_EXCEPTION(EParseError, api.tblLogin.Fill(QStringLiteral("<html>Login refused</html>")));
    }
};

QTEST_GUILESS_MAIN(TestTransport)
#include "test_transport.moc"
