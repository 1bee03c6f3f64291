// The stand-in as a process on a loopback port, spoken to over raw sockets:
// its test switch, the input it refuses, its limits under slow and huge
// requests, and its request log.
#include "StandinProcess.h"

#include <QByteArray>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct THttpReply {
    int status = 0; // 0: no reply
    std::string body;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes or `ms` pass.
std::string readAll(int fd, int ms)
{
    std::string out;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    char buf[65536];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (::poll(&p, 1, std::max(1, left)) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    return out;
}

THttpReply parseReply(const std::string &raw)
{
    THttpReply r;
    if (raw.rfind("HTTP/1.1 ", 0) != 0)
        return r;
    r.status = std::atoi(raw.c_str() + 9);
    const size_t body = raw.find("\r\n\r\n");
    if (body != std::string::npos)
        r.body = raw.substr(body + 4);
    return r;
}

std::string request(const std::string &method, const std::string &resource, const std::string &body,
                    const std::string &basic = "dGVzdDpwYXNz") // test:pass
{
    std::string r = method + " /" + resource + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!basic.empty())
        r += "Authorization: Basic " + basic + "\r\n";
    if (method == "POST")
        r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
            + "\r\n";
    return r + "\r\n" + body;
}

// One request on a connection of its own.
THttpReply roundTrip(int port, const std::string &raw, int ms = 10000)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    ::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    const std::string reply = readAll(fd, ms);
    ::close(fd);
    return parseReply(reply);
}

THttpReply post(int port, const std::string &resource, const std::string &body)
{
    return roundTrip(port, request("POST", resource, body));
}

std::string encoded(const QString &text) { return QUrl::toPercentEncoding(text).toStdString(); }

} // namespace

class TestStandin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void testHooks_data();
    void testHooks();
};

void TestStandin::testHooks_data()
{
    // Whether the stand-in was started with the test switch, the mode asked
    // for, and what that request and the next handshake answer.
    QTest::addColumn<bool>("hooks");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("handshake");
    const QString connected = QStringLiteral("Connected to the Korrin calculation server (version 0.4)");
    QTest::newRow("no switch: no such resource") << false << "text:forged" << 404 << connected;
    QTest::newRow("no switch: no 500 either") << false << "500" << 404 << connected;
    QTest::newRow("switch: forged text") << true << "text:forged" << 200 << "forged";
    QTest::newRow("switch: delay not a number") << true << "delay:abc" << 400 << connected;
    QTest::newRow("switch: delay beyond a minute") << true << "delay:99999999999" << 400 << connected;
    QTest::newRow("switch: negative delay") << true << "delay:-5" << 400 << connected;
    QTest::newRow("switch: unknown mode") << true << "stall" << 400 << connected;
    QTest::newRow("switch: short delay") << true << "delay:10" << 200 << connected;
}

void TestStandin::testHooks()
{
    QFETCH(bool, hooks);
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QString, handshake);
    TStandinProcess::Options options;
    options.seedDemo = false;
    options.testHooks = hooks;
    TStandinProcess standin(options);
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    const THttpReply set =
        post(standin.port(), "standin/fail", "resource=info/handshake&mode=" + encoded(mode));
    QCOMPARE(set.status, status);
    if (status == 400)
        QVERIFY2(set.body.find("Request refused") == 0, set.body.c_str());
    const THttpReply shake = post(standin.port(), "info/handshake", "version=0.4+ALPHA");
    QCOMPARE(shake.status, 200);
    QCOMPARE(QString::fromStdString(shake.body), handshake);
    // Every answer is in the log, refusals included.
    const auto logged = standin.requests(QStringLiteral("standin/fail"));
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.first().status, status);
}

QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
