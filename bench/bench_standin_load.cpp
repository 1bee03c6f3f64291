// The stand-in under a crowd: 50 parallel connections on 127.0.0.1 making
// client-list, read and calculation requests, a bounded number each and
// within a time limit; the 99th percentile of the latencies against their median.
#include "Bench.h"

#include "ClientRecords.h"
#include "CoreSession.h"
#include "Standin.h"
#include "StandinProcess.h"
#include "UiStartup.h"

#include <QByteArray>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Swallows every message and answers every dialog with mbOK, so start-up and log-in in the
// benchmark never wait on a dialog.
class TSilentUi : public TUiHooks {
public:
    void ShowMessage(const QString &) override {}
    int MessageDlg(const QString &, TMsgDlgType, int) override { return mbOK; }
};

// Joins name=value pairs with "&", percent-encoding only the values; names go in as given. For
// example {{"a", "x y"}, {"b", "1"}} gives "a=x%20y&b=1", and an empty list gives an empty string.
std::string form(const std::vector<std::pair<std::string, std::string>> &fields)
{
    std::string body;
    for (const auto &[name, value] : fields)
        body += (body.empty() ? "" : "&") + name + "="
            + QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
    return body;
}

// One request on a connection of its own; true when a 200 came back within the time-out.
bool exchange(int port, const std::string &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The whole request must leave in one send; a partial send counts as a failure. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of SIGPIPE.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    std::string reply;
    char buf[65536];
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Reads until the server closes (recv returns 0), which the request asks for with "Connection:
    // close", or until the 10 s deadline. poll wakes every second, so the deadline is checked even
    // when no bytes arrive.
    while (ok && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        reply.append(buf, size_t(n));
    }
    ::close(fd);
    // Only the status line is checked: rfind with position 0 tests that the reply starts with it.
    return ok && reply.rfind("HTTP/1.1 200", 0) == 0;
}

TBenchRegistrar standinLoad("standin_load_p99", 55, [](TBenchContext &c) {
    TSilentUi quiet;
    TCoreSession s;
    SetAppUi(&quiet);
    // Any failed step, or an empty client list, restores the null hooks and reports nothing.
    if (!s.Start() || !s.LogIn() || !LoadClientList() || arClientSummaries.isEmpty()) {
        SetAppUi(nullptr);
        return;
    }
    const std::string adviser = UserProfile.user_id.toStdString();
    const std::string secret = UserProfile.secret.toStdString();
    // The head keeps a "%s" slot for the resource and ends at "Content-Length: ", so request can
    // append the length, the blank line and the body.
    const std::string head = "POST /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Basic "
        + QByteArray("test:pass").toBase64().toStdString()
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: ";
    auto request = [&](const std::string &resource, const std::string &body) {
        std::string r = head;
        // Replaces only the first "%s", the one in the request line.
        r.replace(r.find("%s"), 2, resource);
        return r + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // The three kinds, for each client: the list, the record and a best-estimate forecast.
    std::vector<std::string> requests;
    for (const TClientSummary &cl : arClientSummaries) {
        const std::string id = cl.ID.toStdString();
        // Record and forecast requests sign the adviser, client and adviser token; the list
        // request signs the adviser and secret instead.
        const std::string hash = TStandin::Hash(adviser + id + cl.AdviserToken.toStdString());
        requests.push_back(request("clients/getclientlist", form({{"GUID", adviser}, {"hash", TStandin::Hash(adviser + secret)}})));
        requests.push_back(request("clients/read_client", form({{"hash", hash}, {"AdviserID", adviser}, {"ClientID", id}})));
        requests.push_back(request("projection/singleforecast",
                                   form({{"hash", hash}, {"AdviserID", adviser}, {"ClientID", id}, {"InvSimType", "D"},
                                         {"InvSimNo", "1"}, {"DemSimType", "D"}, {"DemSimNo", "1"},
                                         {"AddLifeExpYrs", "0"}, {"Audit", "T"}})));
    }
    // Up to 50 x 30 = 1500 timed requests, all under one 60 s deadline.
    constexpr int kClients = 50, kEach = 30;
    const auto stopAt = Clock::now() + std::chrono::seconds(60);
    std::mutex mutex;
    std::vector<double> ms;
    std::atomic<int> failed = 0, ready = 0;
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k)
        clients.emplace_back([&, k] {
            // Each thread spins until all 50 have started, so the crowd begins together instead of
            // ramping up as threads are created.
            ++ready;
            while (ready < kClients)
                std::this_thread::yield();
            std::vector<double> mine;
            for (int i = 0; i < kEach && Clock::now() < stopAt; ++i) {
                const auto start = Clock::now();
                // Thread k starts at request k and walks forward, so neighbouring threads send
                // different kinds at once. With 10 clients there are 30 requests and the index
                // wraps modulo 30.
                if (!exchange(s.standin.port(), requests[size_t(k + i) % requests.size()]))
                    ++failed;
                // Failed requests are timed too, so a time-out enters as a sample of about 10 s.
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            // Each thread keeps its own list and merges it once under the lock, so the mutex is
            // taken 50 times rather than once per request.
            std::lock_guard lock(mutex);
            ms.insert(ms.end(), mine.begin(), mine.end());
        });
    for (auto &t : clients)
        t.join();
    SetAppUi(nullptr);
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    // The 99th-percentile index is size * 99 / 100, capped at the last element: 1500 samples give
    // index 1485, 50 give 49.
    const double p50 = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    // The median is floored at 0.001 ms so the ratio never divides by zero.
    c.Report(QStringLiteral("standin_load_p99"), p99 / std::max(p50, 0.001), QStringLiteral("ratio"),
             QStringLiteral("<= 5"));
    c.Info(QStringLiteral("standin_load_p50_ms"), p50, QStringLiteral("ms"));
    c.Info(QStringLiteral("standin_load_p99_ms"), p99, QStringLiteral("ms"));
    c.Info(QStringLiteral("standin_load_requests"), double(ms.size()), QStringLiteral("requests"));
    c.Info(QStringLiteral("standin_load_failed"), failed, QStringLiteral("requests"));
});

// A 16 MB request body, sent and answered on one connection: the seconds it took.
double sendWhole(int port, const std::string &head, size_t bodyBytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The time runs from connect to the server closing the connection, so it includes reading the
    // body and answering. A failed connect returns -1.
    const auto start = Clock::now();
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string chunk(65536, 'x');
    for (size_t left = bodyBytes; left > 0;) {
        // The body is sent as 64 KiB chunks of 'x' until bodyBytes are gone; a send error stops it
        // early.
        const ssize_t n = ::send(fd, chunk.data(), std::min(left, chunk.size()), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        left -= size_t(n);
    }
    char buf[4096];
    // Drains the reply until the server closes or an error occurs.
    while (::recv(fd, buf, sizeof buf, 0) > 0)
        ;
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The largest request the stand-in reads whole, against the same bytes read
// by a bare loopback reader that answers at once.
TBenchRegistrar standinLargeRequest("standin_large_request", 56, [](TBenchContext &c) {
    // 16 x 1024 x 1024 = 16,777,216 bytes.
    constexpr size_t kBody = 16 * 1024 * 1024;
    TStandinProcess::Options options;
    options.seedDemo = false;
    TStandinProcess standin(options);
    if (!standin.start())
        return;
    const std::string head = "POST /info/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                             "Content-Type: application/octet-stream\r\nAuthorization: Basic "
        + QByteArray("test:pass").toBase64().toStdString() + "\r\nContent-Length: " + std::to_string(kBody)
        + "\r\n\r\n";

    // The address is zero-initialised, so the port is 0 and the kernel picks a free one;
    // getsockname reads it back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener, 4);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    std::atomic<bool> stop = false;
    // Serves one connection at a time: counts bytes until the head and body have all arrived or
    // the peer stops, then sends a fixed 200 and closes, without parsing anything.
    std::thread reader([&] {
        while (!stop) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::vector<char> buf(1 << 16);
            size_t got = 0;
            while (got < head.size() + kBody) {
                const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(fd);
        }
    });
    const int barePort = ntohs(a.sin_port);
    double ours = 1e300, bare = 1e300;
    // Five alternating rounds; each side keeps its fastest.
    for (int i = 0; i < 5; ++i) {
        ours = std::min(ours, sendWhole(standin.port(), head, kBody));
        bare = std::min(bare, sendWhole(barePort, head, kBody));
    }
    // The flag alone cannot wake a blocked accept; shutting the listener makes accept fail, so the
    // thread returns and join can finish.
    stop = true;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    reader.join();
    // A failed connect makes that side's minimum -1, and then nothing is reported.
    if (ours <= 0 || bare <= 0)
        return;
    c.Report(QStringLiteral("standin_large_request"), ours / bare, QStringLiteral("ratio"), QStringLiteral("<= 8"));
    c.Info(QStringLiteral("standin_large_request_ms"), ours * 1000, QStringLiteral("ms"));
});

} // namespace
