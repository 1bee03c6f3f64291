// The stand-in as a process on a loopback port, spoken to over raw sockets:
// its test switch, the input it refuses, its limits under slow and huge
// requests, its request log and the files it keeps.
#include "IniFile.h"
#include "RequestLog.h"
#include "Standin.h"
#include "StandinProcess.h"
#include "TestFiles.h"
#include "TestRuns.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct THttpReply {
    int status = 0; // 0: no reply
    std::string headers; // the status line and header lines, each ending in CRLF
    std::string body;
};

// A connection to the server from a loopback address of its own (127.0.0.2 as
// another machine would be), or from the default one.
int connectTo(int port, const char *from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (from) {
        ::inet_pton(AF_INET, from, &a.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
    }
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The server closed the connection (an end of file or a reset waits to be read).
bool closedByServer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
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

// The replies one after another on a connection, each as long as its Content-Length says.
QList<THttpReply> parseReplies(std::string raw)
{
    QList<THttpReply> replies;
    while (raw.rfind("HTTP/1.1 ", 0) == 0) {
        const size_t head = raw.find("\r\n\r\n");
        if (head == std::string::npos)
            break;
        THttpReply r;
        r.status = std::atoi(raw.c_str() + 9);
        r.headers = raw.substr(0, head + 2);
        const size_t length = r.headers.find("\r\nContent-Length: ");
        const size_t bytes = length == std::string::npos ? 0 : size_t(std::atol(r.headers.c_str() + length + 18));
        r.body = raw.substr(head + 4, bytes);
        replies << r;
        raw.erase(0, std::min(raw.size(), head + 4 + bytes));
    }
    return replies;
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

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The peak resident memory of a process, in MB.
int peakMegabytes(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return int(line.mid(6).trimmed().split(' ').first().toLong() / 1024);
    return -1;
}

// The room of the listen queue on a loopback port, as the kernel keeps it (ss
// shows it as the send queue of a listening socket); -1 when not found.
int listenQueueRoom(int port)
{
    const QStringList fields = RunTool(QStringLiteral("ss"), {QStringLiteral("-Hltn"), QStringLiteral("sport = :%1").arg(port)})
                                   .simplified()
                                   .split(QLatin1Char(' '));
    return fields.size() >= 3 && fields.at(0) == QLatin1String("LISTEN") ? fields.at(2).toInt() : -1;
}

// The server's connections on a loopback port and the bytes they hold that the server has not read yet.
int serverSideUnread(int port, int &connections)
{
    const QStringList lines = RunTool(QStringLiteral("ss"), {QStringLiteral("-Htn"), QStringLiteral("state"),
                                                              QStringLiteral("established"),
                                                              QStringLiteral("sport = :%1").arg(port)})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    connections = int(lines.size());
    int unread = 0;
    for (const QString &line : lines)
        unread += line.simplified().section(QLatin1Char(' '), 0, 0).toInt();
    return unread;
}

TStandinProcess::Options bareStandin()
{
    TStandinProcess::Options options;
    options.seedDemo = false;
    return options;
}

} // namespace

class TestStandin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void testHooks_data();
    void testHooks();
    void slowRequestsAreCut();
    void largeRequests_data();
    void largeRequests();
    void parallelUploadsWithoutThePair();
    void crowdOfClients();
    void slowHeadersHoldNoWorker_data();
    void slowHeadersHoldNoWorker();
    void tricklingBodiesMakeRoom();
    void theBodyTricklingLongestMakesRoom();
    void requestsOnOneConnectionStayApart_data();
    void requestsOnOneConnectionStayApart();
    void headersSentTwice_data();
    void headersSentTwice();
    void basicHeader_data();
    void basicHeader();
    void clientSettingsArePrivate_data();
    void clientSettingsArePrivate();
    void logResumesAfterWriteFailure();
    void aStandinEndsWithTheTestThatStartedIt();
    void privateFilesAndMaskedHashes();
    void readableFilesOfAnOlderRunAreMadePrivate();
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

void TestStandin::slowRequestsAreCut()
{
    // Connections that send one header byte every half second: each is cut
    // when its request has not arrived within the read time-out, and nobody
    // else waits for them meanwhile.
    TStandinProcess standin(bareStandin());
    QVERIFY(standin.start());
    const std::string head = request("POST", "info/handshake", "version=0.4+ALPHA");
    const auto start = Clock::now();
    std::vector<int> slow;
    for (int i = 0; i < 12; ++i)
        slow.push_back(connectTo(standin.port()));
    std::vector<int> closedAt(slow.size(), -1);
    size_t sent = 0;
    bool answered = false;
    while (msSince(start) < 20000) {
        for (size_t i = 0; i < slow.size(); ++i) {
            if (closedAt[i] >= 0)
                continue;
            pollfd p{slow[i], POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && ::recv(slow[i], nullptr, 0, MSG_DONTWAIT) <= 0)
                closedAt[i] = msSince(start);
            else
                ::send(slow[i], head.data() + sent % 20, 1, MSG_NOSIGNAL);
        }
        ++sent;
        if (!answered && msSince(start) > 1000) {
            const auto asked = Clock::now();
            const THttpReply r = roundTrip(standin.port(), head, 10000);
            QCOMPARE(r.status, 200);
            // Asked a second in: an answer that had to wait for a worker held
            // by the slow ones would come only once they are cut, 4 s later.
            QVERIFY2(msSince(asked) < 3500, qPrintable(QString::number(msSince(asked))));
            answered = true;
        }
        if (std::count(closedAt.begin(), closedAt.end(), -1) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (size_t i = 0; i < slow.size(); ++i) {
        ::close(slow[i]);
        QVERIFY2(closedAt[i] >= 4000 && closedAt[i] < 15000, qPrintable(QString::number(closedAt[i])));
    }
    QVERIFY(answered);
}

void TestStandin::largeRequests_data()
{
    // Only the headers are sent, except where the body is small enough to be read.
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<qint64>("bodyBytes"); // sent after the headers
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    const QByteArray post = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray pair = "Authorization: Basic dGVzdDpwYXNz\r\n";
    const qint64 limit = 16 * 1024 * 1024;
    QTest::newRow("60 MB without the pair") << post + "Content-Length: 62914560\r\n\r\n" << qint64(0) << 401
                                            << "Unauthorised";
    QTest::newRow("60 MB") << post + pair + "Content-Length: 62914560\r\n\r\n" << qint64(0) << 413
                           << "Request refused: the request is larger than 16 MB";
    QTest::newRow("a byte over 16 MB") << post + pair + "Content-Length: " + QByteArray::number(limit + 1) + "\r\n\r\n"
                                       << qint64(0) << 413 << "Request refused: the request is larger than 16 MB";
    QTest::newRow("a length of 30 digits") << post + pair + "Content-Length: " + QByteArray(30, '9') + "\r\n\r\n"
                                           << qint64(0) << 413 << "Request refused: the request is larger than 16 MB";
    // A form up to the limit is read: httplib's own form limit (8 KB) is not the server's.
    const QString noVersion = QStringLiteral("Invalid version, please update your software");
    QTest::newRow("a form above 8 KB") << post + pair + "Content-Length: 9000\r\n\r\n" << qint64(9000) << 200
                                       << noVersion;
    QTest::newRow("a form of 16 MB, read whole")
        << post + pair + "Content-Length: " + QByteArray::number(limit) + "\r\n\r\n" << limit << 200 << noVersion;
    // The request line and headers may fill 64 KiB, blank line included, and not a byte more,
    // also when they come in one piece.
    const auto headOf = [&](qsizetype length) {
        QByteArray head = post + pair + "Content-Length: 0\r\n";
        for (qsizetype rest = length - head.size() - 2; rest > 0;) {
            qsizetype line = std::min<qsizetype>(rest, 8000);
            if (rest - line > 0 && rest - line < 10)
                line -= 10;
            head += "X-Pad: " + QByteArray(line - 9, 'p') + "\r\n";
            rest -= line;
        }
        return head + "\r\n";
    };
    QTest::newRow("a head of 64 KiB") << headOf(65536) << qint64(0) << 200 << noVersion;
    QTest::newRow("a head a byte over 64 KiB") << headOf(65537) << qint64(0) << 431
                                               << "Request refused: the request's headers are too large";
    QTest::newRow("chunked") << post + pair + "Transfer-Encoding: chunked\r\n\r\n" << qint64(0) << 411
                             << "Request refused: send the body with a Content-Length";
    // Not a form: a body of another type is read up to the same limit.
    const QByteArray octets = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/octet-stream\r\n";
    QTest::newRow("16 MB, read whole") << octets + pair + "Content-Length: " + QByteArray::number(limit) + "\r\n\r\n"
                                       << limit << 200 << "Invalid version, please update your software";
    // The limit is on the body as it is read, unpacked: a few kilobytes may unpack to gigabytes.
    const QByteArray packed = qCompress(QByteArray(limit + 1, 'x'), 9).mid(4);
    QTest::newRow("a compressed body that unpacks past 16 MB")
        << octets + pair + "Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(packed.size())
               + "\r\n\r\n" + packed
        << qint64(0) << 413 << "Request refused: the request is larger than 16 MB";
}

void TestStandin::largeRequests()
{
    QFETCH(QByteArray, headers);
    QFETCH(qint64, bodyBytes);
    QFETCH(int, status);
    QFETCH(QString, text);
    static TStandinProcess standin(bareStandin());
    if (!standin.isRunning())
        QVERIFY(standin.start());
    const int fd = connectTo(standin.port());
    ::send(fd, headers.constData(), size_t(headers.size()), MSG_NOSIGNAL);
    const std::string chunk(65536, 'x');
    for (qint64 left = bodyBytes; left > 0;) {
        const ssize_t n = ::send(fd, chunk.data(), size_t(std::min<qint64>(left, qint64(chunk.size()))), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        left -= n;
    }
    const THttpReply r = parseReply(readAll(fd, kLongestWaitMs));
    ::close(fd);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.body), text);
}

void TestStandin::parallelUploadsWithoutThePair()
{
    // Eight clients without the Basic pair each try to upload 60 MB: each is
    // refused before its body is read, and the server's memory stays small.
    TStandinProcess standin(bareStandin());
    QVERIFY(standin.start());
    std::atomic<int> refused = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            const int fd = connectTo(standin.port());
            const std::string head = request("POST", "clients/getclientlist", std::string(), "");
            const std::string withLength =
                head.substr(0, head.find("Content-Length: ")) + "Content-Length: 62914560\r\n\r\n";
            ::send(fd, withLength.data(), withLength.size(), MSG_NOSIGNAL);
            const std::string chunk(1 << 20, 'x');
            for (int mb = 0; mb < 60; ++mb)
                if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
                    break;
            refused += parseReply(readAll(fd, kLongestWaitMs)).status == 401;
            ::close(fd);
        });
    for (auto &t : clients)
        t.join();
    QVERIFY(refused >= 1);
    const int peak = peakMegabytes(standin.pid());
    QVERIFY2(peak > 0 && peak < 120, qPrintable(QString::number(peak)));
}

void TestStandin::crowdOfClients()
{
    // Fifty clients at once: the listen queue holds them all, so none waits a
    // second for its connection to be retried.
    TStandinProcess standin(bareStandin());
    QVERIFY(standin.start());
    const std::string shake = request("POST", "info/handshake", "version=0.4+ALPHA");
    std::atomic<int> ready = 0, answered = 0, slowest = 0;
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i)
        clients.emplace_back([&] {
            ++ready;
            while (ready < 50)
                std::this_thread::yield();
            const auto start = Clock::now();
            answered += roundTrip(standin.port(), shake, 5000).status == 200;
            const int ms = msSince(start);
            for (int s = slowest; ms > s && !slowest.compare_exchange_weak(s, ms);)
                ;
        });
    for (auto &t : clients)
        t.join();
    QCOMPARE(int(answered), 50);
    // A connection the queue had no room for waits a second for its retry;
    // how long each took depends on the machine's load, the queue's room does not.
    qInfo("slowest of 50 at once: %d ms", int(slowest));
    QVERIFY2(listenQueueRoom(standin.port()) >= 50, qPrintable(QString::number(listenQueueRoom(standin.port()))));
}

void TestStandin::slowHeadersHoldNoWorker_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("from");
    QTest::newRow("200 from another address") << 200 << "127.0.0.2";
    QTest::newRow("1000 from another address") << 1000 << "127.0.0.2";
    QTest::newRow("300 from the client's own address") << 300 << "127.0.0.1";
}

void TestStandin::slowHeadersHoldNoWorker()
{
    // Connections that send a header byte a second and never the Basic pair:
    // the honest client's handshakes meanwhile are each answered within its
    // 5 s time-out, and the server keeps at most 64 of them open.
    QFETCH(int, connections);
    QFETCH(QString, from);
    rlimit files{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
    if (files.rlim_cur < rlim_t(connections + 100)) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, connections + 100);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < rlim_t(connections + 100))
        QSKIP("too few file descriptors for the crowd");
    TStandinProcess standin(bareStandin());
    QVERIFY(standin.start());
    const std::string head = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 17\r\n";
    std::vector<int> slow;
    for (int i = 0; i < connections; ++i) {
        const int fd = connectTo(standin.port(), qPrintable(from));
        QVERIFY2(fd >= 0, std::strerror(errno));
        ::send(fd, head.data(), 1, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        for (size_t at = 1; !done; ++at) {
            for (const int fd : slow)
                ::send(fd, head.data() + at % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int slice = 0; slice < 10 && !done; ++slice)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const std::string shake = request("POST", "info/handshake", "version=0.4+ALPHA");
    const auto start = Clock::now();
    auto handshake = [&](const char *when) {
        const THttpReply r = roundTrip(standin.port(), shake, 5000);
        return r.status == 200 ? QString() : QStringLiteral("the handshake %1 had no answer within 5 s").arg(when);
    };
    QString failed = handshake("at once");
    // The address's connections beyond 64 are closed as they come (not when their time runs out).
    const auto open = [&] {
        return std::count_if(slow.begin(), slow.end(), [](int fd) { return !closedByServer(fd); });
    };
    for (const auto until = Clock::now() + std::chrono::seconds(4); open() > 64 && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto held = open();
    if (failed.isEmpty())
        failed = handshake("a moment later");
    while (failed.isEmpty() && msSince(start) < 4000)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (failed.isEmpty())
        failed = handshake("after four seconds");
    done = true;
    trickle.join();
    for (const int fd : slow)
        ::close(fd);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(held <= 64, qPrintable(QStringLiteral("%1 connections still open").arg(held)));
}

void TestStandin::tricklingBodiesMakeRoom()
{
    // 64 connections from the client's own address send their headers whole
    // and then hold back the body: each sits on a worker, and the address is at
    // its limit. The client's handshakes meanwhile each take the place of the
    // one whose body has been coming longest; none is refused with a 503.
    TStandinProcess standin(bareStandin());
    QVERIFY(standin.start());
    const std::string shake = request("POST", "info/handshake", "version=0.4+ALPHA");
    const size_t head = shake.find("\r\n\r\n") + 4;
    std::vector<int> slow;
    const auto closeSlow = qScopeGuard([&] {
        for (const int fd : slow)
            ::close(fd);
    });
    for (int i = 0; i < 64; ++i) {
        const int fd = connectTo(standin.port());
        QVERIFY2(fd >= 0, std::strerror(errno));
        slow.push_back(fd);
        ::send(fd, shake.data(), head, MSG_NOSIGNAL);
    }
    int connections = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(serverSideUnread(standin.port(), connections) == 0 && connections == 64,
                              "the 64 headers read by the server", 10000);
    // A byte of each body, read by the worker that serves it.
    for (const int fd : slow)
        ::send(fd, shake.data() + head, 1, MSG_NOSIGNAL);
    QTRY_VERIFY2_WITH_TIMEOUT(serverSideUnread(standin.port(), connections) == 0 && connections == 64,
                              "the first byte of each body read by its worker", 10000);
    for (int i = 0; i < 3; ++i) {
        const THttpReply r = roundTrip(standin.port(), shake, 5000);
        QVERIFY2(r.status == 200, qPrintable(QStringLiteral("handshake %1: %2 %3").arg(i + 1).arg(r.status).arg(
                                      QString::fromStdString(r.body))));
    }
}

void TestStandin::theBodyTricklingLongestMakesRoom()
{
    // At its address's limit, all 64 connections waiting for their bodies, a
    // new one cuts the one whose request began first: here one that is
    // neither the first nor the last to have reached a worker.
    TStandinProcess standin(bareStandin());
    QVERIFY(standin.start());
    const std::string shake = request("POST", "info/handshake", "version=0.4+ALPHA");
    const size_t head = shake.find("\r\n\r\n") + 4;
    const size_t firstLine = shake.find("\r\n") + 2;
    std::vector<int> open;
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : open)
            ::close(fd);
    });
    auto connectOne = [&] {
        const int fd = connectTo(standin.port());
        open.push_back(fd);
        return fd;
    };
    int connections = 0;
    const int longest = connectOne();
    QVERIFY2(longest >= 0, std::strerror(errno));
    ::send(longest, shake.data(), firstLine, MSG_NOSIGNAL);
    QTRY_VERIFY2_WITH_TIMEOUT(serverSideUnread(standin.port(), connections) == 0 && connections == 1,
                              "the first line read by the server", 10000);
    // Later requests begin later.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 63; ++i) {
        if (i == 31)
            ::send(longest, shake.data() + firstLine, head - firstLine, MSG_NOSIGNAL);
        const int fd = connectOne();
        QVERIFY2(fd >= 0, std::strerror(errno));
        ::send(fd, shake.data(), head, MSG_NOSIGNAL);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(serverSideUnread(standin.port(), connections) == 0 && connections == 64,
                              "the 64 headers read by the server", 10000);
    for (const int fd : open)
        ::send(fd, shake.data() + head, 1, MSG_NOSIGNAL);
    QTRY_VERIFY2_WITH_TIMEOUT(serverSideUnread(standin.port(), connections) == 0 && connections == 64,
                              "the first byte of each body read by its worker", 10000);

    const THttpReply r = roundTrip(standin.port(), shake, 5000);
    QCOMPARE(r.status, 200);
    // The cut is made before the new connection is served.
    QVERIFY2(closedByServer(longest), "the connection whose request began first is still open");
    for (size_t i = 1; i < open.size(); ++i)
        QVERIFY2(!closedByServer(open[i]), qPrintable(QStringLiteral("connection %1 was cut").arg(i + 1)));
}

void TestStandin::requestsOnOneConnectionStayApart_data()
{
    // What is sent on one connection at once, and the statuses of the replies
    // it gets before the server ends the connection, with the last of them.
    // Nothing of a request that could not be read, or whose body was not
    // read, is taken for a request.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QList<int>>("statuses");
    const std::string body = "version=0.4+ALPHA";
    const std::string keepOpen = request("POST", "info/handshake", body);
    const QByteArray next = QByteArray::fromStdString(
        keepOpen.substr(0, keepOpen.find("Connection: close\r\n")) + keepOpen.substr(keepOpen.find("Authorization")));
    const QByteArray last = QByteArray::fromStdString(keepOpen);
    const QByteArray longHeader = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + QByteArray(9000, 'a')
        + "\r\nAuthorization: Basic dGVzdDpwYXNz\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: 17\r\n\r\n"
        + QByteArray::fromStdString(body);
    QTest::newRow("two requests") << next + last << QList<int>{200, 200};
    QTest::newRow("a header line over 8 KB") << longHeader << QList<int>{400};
    QTest::newRow("a header line over 8 KB, then a request") << longHeader + next << QList<int>{400};
    QTest::newRow("a request line over 8 KB, then a request")
        << "POST /" + QByteArray(9000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + next << QList<int>{414};
    QTest::newRow("a line that is no request, then a request") << "HELLO\r\n\r\n" + next << QList<int>{400};
    QTest::newRow("a GET whose body is a request")
        << "GET /admin/emailexists/a@b.example HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic dGVzdDpwYXNz\r\n"
           "Content-Length: " + QByteArray::number(next.size()) + "\r\n\r\n" + next
        << QList<int>{200};
    // A request without a length has no body.
    QTest::newRow("a POST without a length, then a request")
        << "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic dGVzdDpwYXNz\r\n\r\n" + last
        << QList<int>{200, 200};
}

void TestStandin::requestsOnOneConnectionStayApart()
{
    QFETCH(QByteArray, sent);
    QFETCH(QList<int>, statuses);
    static TStandinProcess standin(bareStandin());
    if (!standin.isRunning())
        QVERIFY(standin.start());
    // Opened first and idle since, it is ended by the server's idle time-out
    // before that time-out could end the connection under test.
    const int witness = connectTo(standin.port());
    const int fd = connectTo(standin.port());
    QVERIFY(witness >= 0 && fd >= 0);
    ::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL);
    // Until the server ends the connection.
    const QList<THttpReply> replies = parseReplies(readAll(fd, kLongestWaitMs));
    const bool ended = closedByServer(fd);
    const bool witnessOpen = !closedByServer(witness);
    ::close(fd);
    ::close(witness);
    QList<int> seen;
    for (const THttpReply &r : replies)
        seen << r.status;
    QCOMPARE(seen, statuses);
    // The last reply says the connection ends, and it does, with the reply,
    // not with the time-out.
    for (qsizetype i = 0; i < replies.size(); ++i)
        QVERIFY2((replies[i].headers.find("\r\nConnection: close\r\n") != std::string::npos)
                     == (i == replies.size() - 1),
                 replies[i].headers.c_str());
    QVERIFY(ended);
    QVERIFY(witnessOpen);
}

void TestStandin::headersSentTwice_data()
{
    // Headers of a handshake beside its own Content-Length and pair; each
    // header that a server must read once is refused when sent twice, also
    // with the same value, whichever of the two is right.
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    const QString twiceLength = QStringLiteral("Request refused: the header Content-Length is sent more than once");
    const QString twicePair = QStringLiteral("Request refused: the header Authorization is sent more than once");
    QTest::newRow("nothing more") << QByteArray() << 200
                                  << "Connected to the Korrin calculation server (version 0.4)";
    QTest::newRow("the length twice") << QByteArray("Content-Length: 17\r\n") << 400 << twiceLength;
    QTest::newRow("a shorter length first") << QByteArray("Content-Length: 3\r\n") << 400 << twiceLength;
    QTest::newRow("the length twice, in lower case") << QByteArray("content-length: 17\r\n") << 400 << twiceLength;
    QTest::newRow("the pair twice") << QByteArray("Authorization: Basic dGVzdDpwYXNz\r\n") << 400 << twicePair;
    QTest::newRow("another pair first") << QByteArray("Authorization: Basic b3RoZXI6cGFpcg==\r\n") << 400 << twicePair;
}

void TestStandin::headersSentTwice()
{
    QFETCH(QByteArray, extra);
    QFETCH(int, status);
    QFETCH(QString, text);
    static TStandinProcess standin(bareStandin());
    if (!standin.isRunning())
        QVERIFY(standin.start());
    const std::string body = "version=0.4+ALPHA";
    const std::string raw = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        + extra.toStdString()
        + "Authorization: Basic dGVzdDpwYXNz\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const THttpReply r = roundTrip(standin.port(), raw);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.body), text);
}

void TestStandin::basicHeader_data()
{
    // The Authorization header of a handshake to a stand-in whose pair is
    // test:pass (dGVzdDpwYXNz), or test:passw and test:passwd, whose Base64
    // ends in padding (dGVzdDpwYXNzdw== and dGVzdDpwYXNzd2Q=). Only the
    // standard spelling of the pair is the pair.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");
    const QString pass = QStringLiteral("pass"), passw = QStringLiteral("passw"), passwd = QStringLiteral("passwd");
    QTest::newRow("the pair") << pass << QByteArray("Basic dGVzdDpwYXNz") << 200;
    QTest::newRow("junk after the Base64") << pass << QByteArray("Basic dGVzdDpwYXNz!!") << 401;
    QTest::newRow("padding beyond the end") << pass << QByteArray("Basic dGVzdDpwYXNz==") << 401;
    QTest::newRow("a character that is no Base64") << pass << QByteArray("Basic dGVzd*DpwYXNz") << 401;
    // httplib reads %59 in a header as Y: the pair as sent is not Base64.
    QTest::newRow("a letter written as a percent escape") << pass << QByteArray("Basic dGVzdDpw%59XNz") << 401;
    QTest::newRow("a blank inside") << pass << QByteArray("Basic dGVzdDpw YXNz") << 401;
    QTest::newRow("a tab inside") << pass << QByteArray("Basic dGVzdDpw\tYXNz") << 401;
    QTest::newRow("two blanks after the scheme") << pass << QByteArray("Basic  dGVzdDpwYXNz") << 401;
    QTest::newRow("the pair twice") << pass << QByteArray("Basic dGVzdDpwYXNz dGVzdDpwYXNz") << 401;
    QTest::newRow("no scheme") << pass << QByteArray("dGVzdDpwYXNz") << 401;
    QTest::newRow("the pair without its password's end") << pass << QByteArray("Basic dGVzdDpwYQ==") << 401; // test:pa
    QTest::newRow("two pads") << passw << QByteArray("Basic dGVzdDpwYXNzdw==") << 200;
    QTest::newRow("two pads missing") << passw << QByteArray("Basic dGVzdDpwYXNzdw") << 401;
    QTest::newRow("one of two pads") << passw << QByteArray("Basic dGVzdDpwYXNzdw=") << 401;
    QTest::newRow("three pads") << passw << QByteArray("Basic dGVzdDpwYXNzdw===") << 401;
    QTest::newRow("two pads, unused bits set") << passw << QByteArray("Basic dGVzdDpwYXNzdx==") << 401;
    QTest::newRow("one pad") << passwd << QByteArray("Basic dGVzdDpwYXNzd2Q=") << 200;
    QTest::newRow("one pad missing") << passwd << QByteArray("Basic dGVzdDpwYXNzd2Q") << 401;
    QTest::newRow("one pad, unused bits set") << passwd << QByteArray("Basic dGVzdDpwYXNzd2R=") << 401;
    QTest::newRow("a pad inside") << passwd << QByteArray("Basic dGVzdDpw=YXNzd2Q") << 401;
}

void TestStandin::basicHeader()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    static std::map<QString, std::unique_ptr<TStandinProcess>> standins;
    auto &standin = standins[password];
    if (!standin) {
        TStandinProcess::Options options = bareStandin();
        options.basicPassword = password;
        standin = std::make_unique<TStandinProcess>(options);
    }
    if (!standin->isRunning())
        QVERIFY(standin->start());
    const std::string body = "version=0.4+ALPHA";
    const std::string raw = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: "
        + authorization.toStdString()
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
    QCOMPARE(roundTrip(standin->port(), raw).status, status);
}

void TestStandin::logResumesAfterWriteFailure()
{
    // A file-size limit plays the full disk: the line that does not fit is
    // lost whole, and the next one is written once there is room again.
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/requests.jsonl")).toStdString();
    TRequestLog log;
    std::string error;
    QVERIFY(log.Open(path, &error));
    QVERIFY(log.Append("{\"line\":1}"));
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    tight.rlim_cur = 20; // the first line and a few bytes more
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &tight) == 0);
    const bool torn = log.Append("{\"line\":2,\"fields\":[\"a long line that does not fit\"]}");
    const bool full = log.Append("{\"line\":3,\"fields\":[\"nor this one\"]}");
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!torn && !full);
    QCOMPARE(log.Dropped(), 2L);
    QVERIFY(log.Append("{\"line\":4}"));
    QCOMPARE(log.Dropped(), 0L);
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("{\"line\":1}\n{\"line\":4}\n"));
}

void TestStandin::aStandinEndsWithTheTestThatStartedIt()
{
    // The child's part: start a stand-in, say which process it is, and die
    // as a test killed by its time limit does, with no chance to stop it.
    if (qEnvironmentVariableIsSet("TALLYRA_DIE_AFTER_START")) {
        static TStandinProcess standin(bareStandin());
        if (!standin.start())
            ::_exit(3);
        std::printf("STANDIN %lld\n", standin.pid());
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALLYRA_DIE_AFTER_START"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("aStandinEndsWithTheTestThatStartedIt")});
    QVERIFY(child.waitForFinished(kLongestWaitMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("STANDIN ");
    QVERIFY2(at >= 0, out.constData());
    const pid_t standin = pid_t(out.mid(at + 8, out.indexOf('\n', at) - at - 8).toLongLong());
    QVERIFY(standin > 0);
    const auto running = [standin] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(standin));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll(); // "pid (name) state ..."
        const qsizetype close = s.lastIndexOf(')');
        return close > 0 && s.mid(close + 2, 1) != "Z";
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!running(), "the stand-in outlived the test that started it", 20000);
}

void TestStandin::privateFilesAndMaskedHashes()
{
    // Under a umask that leaves new files readable to all, the database and the
    // mailbox are still the user's alone; the log keeps no hash over a password.
    QTemporaryDir dir;
    TStandinProcess::Options options;
    options.mailbox = dir.filePath(QStringLiteral("mailbox.txt"));
    TStandinProcess standin(options);
    const mode_t umaskBefore = ::umask(022);
    const bool started = standin.start();
    ::umask(umaskBefore);
    QVERIFY(started);
    const std::string email = "demo@tallyra.example", password = "demo-adviser-pw";
    const std::string loginHash = TStandin::Hash(email + password + "TLY04");
    const std::string changeHash = TStandin::Hash(email + "wrong" + "TLY04");
    const std::string addHash = TStandin::Hash(email + password + "TLY04x");
    QCOMPARE(post(standin.port(), "admin/login", "email=" + email + "&password=" + password + "&hash=" + loginHash).status,
             200);
    post(standin.port(), "admin/passwordchange",
         "email=" + email + "&hash=" + changeHash + "&oldpassword=wrong&newpassword=neverset");
    post(standin.port(), "admin/adduser",
         "admin_email=" + email + "&admin_password=" + password + "&hash=" + addHash
             + "&user_email=new%40tallyra.example&name=N&surname=S&role=USER");
    const THttpReply reset =
        post(standin.port(), "admin/passwordreset", "email=" + email + "&hash=" + TStandin::Hash(email + "TLY04"));
    QCOMPARE(reset.status, 200);

    for (const QString &path : {standin.dbPath(), standin.dbPath() + QStringLiteral("-wal"), options.mailbox})
        QVERIFY2(fileMode(path) == 0600, qPrintable(QStringLiteral("%1: %2").arg(path).arg(fileMode(path), 0, 8)));
    for (const char *resource : {"admin/login", "admin/passwordchange", "admin/adduser"}) {
        const auto logged = standin.requests(QString::fromLatin1(resource));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first().value(QStringLiteral("hash")), QStringLiteral("***"));
    }
    QFile log(standin.dir() + QStringLiteral("/requests.jsonl"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    for (const std::string &hash : {loginHash, changeHash, addHash})
        QVERIFY2(!text.contains(hash.c_str()), hash.c_str());
}

void TestStandin::readableFilesOfAnOlderRunAreMadePrivate()
{
    // An older run, or another umask, left the database, its journals, the
    // log and the mailbox readable to all: the stand-in makes them private.
    QTemporaryDir dir;
    TStandinProcess::Options options;
    options.mailbox = dir.filePath(QStringLiteral("mailbox.txt"));
    TStandinProcess standin(options);
    const QStringList files = {standin.dbPath(), standin.dbPath() + QStringLiteral("-wal"),
                               standin.dbPath() + QStringLiteral("-shm"),
                               standin.dir() + QStringLiteral("/requests.jsonl"), options.mailbox};
    for (const QString &path : files) {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.close();
        QVERIFY(::chmod(path.toLocal8Bit().constData(), 0644) == 0);
    }
    QVERIFY(standin.start());
    // The mailbox is opened for each mail.
    const std::string email = "demo@tallyra.example";
    const std::string reset = "email=" + email + "&hash=" + TStandin::Hash(email + "TLY04");
    QCOMPARE(post(standin.port(), "admin/passwordreset", reset).status, 200);
    for (const QString &path : files)
        QVERIFY2(fileMode(path) == 0600, qPrintable(QStringLiteral("%1: %2").arg(path).arg(fileMode(path), 0, 8)));
}

void TestStandin::clientSettingsArePrivate_data()
{
    // The program's settings file that the stand-in writes holds the Basic
    // pair: it is the user's alone under a umask that leaves new files
    // readable to all, also when it was there before, readable to all.
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::newRow("a new file") << QByteArray();
    QTest::newRow("a file readable to all") << QByteArray("[Skin]\nSkin=Dark\n");
}

void TestStandin::clientSettingsArePrivate()
{
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("tallyra.ini"));
    if (!before.isEmpty()) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        f.close();
        QVERIFY(::chmod(ini.toLocal8Bit().constData(), 0644) == 0);
    }
    TStandinProcess::Options options = bareStandin();
    options.extraArgs = {QStringLiteral("--write-client-ini"), ini};
    TStandinProcess standin(options);
    const mode_t umaskBefore = ::umask(022);
    const bool started = standin.start();
    ::umask(umaskBefore);
    QVERIFY(started);
    QCOMPARE(fileMode(ini), 0600);
    const TIniFile written(ini);
    QCOMPARE(written.ReadString(QStringLiteral("Server"), QStringLiteral("Port")), QString::number(standin.port()));
    QCOMPARE(written.ReadString(QStringLiteral("Deployment"), QStringLiteral("BasicPassword")), QStringLiteral("pass"));
    if (!before.isEmpty())
        QCOMPARE(written.ReadString(QStringLiteral("Skin"), QStringLiteral("Skin")), QStringLiteral("Dark"));
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tallyra.ini")});
}

QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
