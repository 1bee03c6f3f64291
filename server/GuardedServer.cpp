#include "GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What the worker knows of the request it serves, beyond what httplib parsed.
struct TRequestFacts {
    bool closeAfterReply = false; // its body is unread, or its framing could not be read
    bool saysClose = false;       // httplib's reply says "Connection: close" on its own
    int contentLengths = 0;       // Content-Length lines in the head
    std::vector<std::string> authorizations; // Authorization values as sent
};
thread_local TRequestFacts t_request;

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The header lines of a request head as httplib reads them (lines that end in
// CRLF, after the request line), with the values as sent: httplib decodes
// %XX in header values, so a gate that read its copy would judge other bytes.
TRequestFacts factsOf(std::string_view head)
{
    TRequestFacts facts;
    size_t at = head.find('\n');
    while (at != std::string_view::npos && at + 1 < head.size()) {
        const size_t from = at + 1;
        at = head.find('\n', from);
        if (at == std::string_view::npos || at == from || head[at - 1] != '\r')
            continue;
        const std::string_view line = head.substr(from, at - 1 - from);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        const std::string_view name = line.substr(0, colon);
        if (sameName(name, "Content-Length"))
            ++facts.contentLengths;
        else if (sameName(name, "Authorization"))
            facts.authorizations.emplace_back(value);
    }
    return facts;
}

// The length of the head (its blank line included), or npos while it has not come whole.
size_t headLength(const std::string &buffer)
{
    const size_t end = buffer.find("\r\n\r\n");
    return end == std::string::npos ? end : end + 4;
}

bool waitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int r;
    do
        r = ::poll(&p, 1, std::max(0, ms));
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

int msUntil(Clock::time_point t)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count());
}

void addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if ((peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len)
              : ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len))
            != 0
        || a.ss_family != AF_INET)
        return;
    const auto *in = reinterpret_cast<const sockaddr_in *>(&a);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(in->sin_port);
}

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// A refusal sent without waiting, on a connection that is then closed.
void refuseAndClose(int fd, const char *status, const std::string &text)
{
    const std::string reply = std::string("HTTP/1.1 ") + status
        + "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: "
        + std::to_string(text.size()) + "\r\n\r\n" + text;
    ::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    closeSocket(fd);
}

// One request's reads share a deadline. They start with what the reception
// read ahead, and are buffered, as the request line and headers are read a
// byte at a time; what is left belongs to the next request.
class TDeadlineStream : public httplib::Stream {
public:
    // `awaiting` is set while the stream waits for bytes of the request that have not come.
    TDeadlineStream(int fd, Clock::time_point deadline, int writeMs, std::string readAhead, std::atomic<bool> &awaiting)
        : m_fd(fd), m_deadline(deadline), m_writeMs(writeMs), m_buf(std::move(readAhead)), m_awaiting(awaiting)
    {
    }

    bool is_readable() const override { return m_at < m_buf.size() || bytesCome(); }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_at == m_buf.size()) {
            if (msUntil(m_deadline) <= 0)
                return -1;
            // Large reads, and a wait only when nothing has come: the HTTP
            // library asks for a body 4 KB at a time.
            m_buf.resize(kChunk);
            m_at = 0;
            ssize_t n = receive(m_buf.data(), kChunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                n = bytesCome() ? receive(m_buf.data(), kChunk, 0) : -1;
            m_buf.resize(n > 0 ? size_t(n) : 0);
            if (n <= 0)
                return n;
        }
        const size_t n = std::min(size, m_buf.size() - m_at);
        std::memcpy(ptr, m_buf.data() + m_at, n);
        m_at += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(m_fd, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(m_fd, false, ip, port); }
    socket_t socket() const override { return m_fd; }

    std::string Unread() const { return m_buf.substr(m_at); }

private:
    static constexpr size_t kChunk = 65536;

    // Waits, up to the request's deadline, for bytes of the request that have not come.
    bool bytesCome() const
    {
        m_awaiting = true;
        const bool readable = waitFor(m_fd, POLLIN, msUntil(m_deadline));
        m_awaiting = false;
        return readable;
    }

    ssize_t receive(char *ptr, size_t size, int flags)
    {
        ssize_t n;
        do
            n = ::recv(m_fd, ptr, size, flags);
        while (n < 0 && errno == EINTR);
        return n;
    }

    int m_fd;
    Clock::time_point m_deadline;
    int m_writeMs;
    std::string m_buf;
    size_t m_at = 0;
    std::atomic<bool> &m_awaiting;
};

// A body of megabytes in 2 MB pages where the system allows: touched 4 KB at
// a time, its first filling took longer than its reading from the socket.
void preferHugePages(std::string &room)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const auto start = reinterpret_cast<uintptr_t>(room.data());
    const uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (start + room.capacity()) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

struct TGuardedServer::TConnection {
    int fd = -1;
    std::string address;
    bool counted = false;        // among its address's open connections
    int requestsLeft = 0;        // on this connection
    std::string buffer;          // read ahead: a request's head and whatever followed it
    Clock::time_point waiting;   // since when it waits for a request
    Clock::time_point idleUntil; // the first byte of the request is due by then
    bool started = false;        // a byte of the request has come
    Clock::time_point requestDue; // from its first byte: the whole request is due by then
    std::atomic<bool> awaiting = false; // on a worker, waiting for the rest of its request

    bool HeadComplete() const { return headLength(buffer) != std::string::npos; }
    // The head has come, or is still coming, past the limit.
    bool HeadTooLarge(size_t maxHead) const
    {
        const size_t length = headLength(buffer);
        return length == std::string::npos ? buffer.size() >= maxHead : length > maxHead;
    }
    void Wait(const TServerLimits &limits)
    {
        waiting = Clock::now();
        idleUntil = waiting + std::chrono::seconds(limits.keepAliveSeconds);
        started = !buffer.empty();
        requestDue = waiting + std::chrono::seconds(limits.requestSeconds);
    }
};

// One thread holds every connection that waits for a request's headers, and
// hands each one whose headers have come to a worker.
class TGuardedServer::TReception {
public:
    TReception(TGuardedServer &server, const TServerLimits &limits) : m_server(server), m_limits(limits) {}
    ~TReception() { Stop(); }

    void Start()
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_running = true;
        m_stopping = false;
        m_thread = std::thread([this] { receive(); });
        for (int i = 0; i < m_limits.workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }

    // Ends the threads once the running requests are answered; waiting connections are closed.
    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            m_stopping = true;
        }
        wake();
        m_ready.notify_all();
        m_thread.join();
        for (std::thread &t : m_workers)
            t.join();
        m_workers.clear();
        std::lock_guard lock(m_mutex);
        for (auto &c : m_incoming)
            closeLocked(*c);
        for (auto &c : m_heads)
            closeLocked(*c);
        m_incoming.clear();
        m_heads.clear();
        ::close(m_wake);
        m_wake = -1;
        m_running = false;
    }

    // A new connection, from the accepting thread.
    void Accept(int fd)
    {
        auto c = std::make_unique<TConnection>();
        c->fd = fd;
        int port = 0;
        addressOf(fd, true, c->address, port);
        c->requestsLeft = int(m_server.keep_alive_max_count_);
        hand(std::move(c));
    }

    // A kept-alive connection, from a worker, to wait for its next request.
    void Return(std::unique_ptr<TConnection> c)
    {
        {
            std::lock_guard lock(m_mutex);
            offWorker(*c);
        }
        c->Wait(m_limits);
        hand(std::move(c));
    }

    void Close(TConnection &c)
    {
        std::lock_guard lock(m_mutex);
        closeLocked(c);
    }

private:
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }

    void hand(std::unique_ptr<TConnection> c)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopping) {
                m_incoming.push_back(std::move(c));
                c = nullptr;
            } else {
                closeLocked(*c);
            }
        }
        wake();
    }

    void uncountLocked(TConnection &c)
    {
        if (c.counted) {
            auto it = m_open.find(c.address);
            if (it != m_open.end() && --it->second <= 0)
                m_open.erase(it);
            c.counted = false;
        }
    }

    void offWorker(TConnection &c)
    {
        const auto it = std::find(m_onWorkers.begin(), m_onWorkers.end(), &c);
        if (it != m_onWorkers.end())
            m_onWorkers.erase(it);
    }

    void closeLocked(TConnection &c)
    {
        offWorker(c);
        if (c.fd >= 0)
            closeSocket(c.fd);
        c.fd = -1;
        uncountLocked(c);
    }

    // Of the address's connections on workers, the one whose request began
    // first and that is waiting for the rest of it is cut: its worker sees the
    // end of the connection at once and closes it. False when there is none.
    bool cutSlowestBodyLocked(const std::string &address)
    {
        TConnection *slowest = nullptr;
        for (TConnection *w : m_onWorkers)
            if (w->address == address && w->awaiting && (!slowest || w->requestDue < slowest->requestDue))
                slowest = w;
        if (!slowest)
            return false;
        ::shutdown(slowest->fd, SHUT_RDWR); // the worker still owns the descriptor
        offWorker(*slowest);
        uncountLocked(*slowest);
        return true;
    }

    // A new connection is counted against its address; at the address's limit
    // the one of it that has waited longest for its headers makes room, or else
    // the one whose body has been coming longest.
    bool admit(TConnection &c, std::vector<std::unique_ptr<TConnection>> &waiting)
    {
        if (c.counted)
            return true;
        std::lock_guard lock(m_mutex);
        const auto counted = m_open.find(c.address);
        if (counted != m_open.end() && counted->second >= m_limits.perAddress) {
            auto oldest = waiting.end();
            for (auto it = waiting.begin(); it != waiting.end(); ++it)
                if ((*it)->address == c.address && (oldest == waiting.end() || (*it)->waiting < (*oldest)->waiting))
                    oldest = it;
            if (oldest != waiting.end()) {
                closeLocked(**oldest);
                waiting.erase(oldest);
            } else if (!cutSlowestBodyLocked(c.address)) {
                refuseAndClose(c.fd, "503 Service Unavailable", "Request refused: too many connections from this address");
                c.fd = -1;
                return false;
            }
        }
        ++m_open[c.address];
        c.counted = true;
        c.Wait(m_limits);
        return true;
    }

    void refuseHead(TConnection &c)
    {
        refuseAndClose(c.fd, "431 Request Header Fields Too Large", "Request refused: the request's headers are too large");
        c.fd = -1;
        Close(c); // counts the address down
    }

    void toWorker(std::unique_ptr<TConnection> c)
    {
        {
            std::lock_guard lock(m_mutex);
            m_heads.push_back(std::move(c));
        }
        m_ready.notify_one();
    }

    void receive()
    {
        std::vector<std::unique_ptr<TConnection>> waiting, still;
        std::vector<pollfd> fds;
        char chunk[4096];
        for (;;) {
            std::vector<std::unique_ptr<TConnection>> arrived;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    break;
                arrived.swap(m_incoming);
            }
            for (auto &c : arrived) {
                if (!admit(*c, waiting))
                    continue;
                // A kept-alive connection may bring the next head whole, and a head past the limit.
                if (c->HeadTooLarge(m_limits.maxHead))
                    refuseHead(*c);
                else if (c->HeadComplete())
                    toWorker(std::move(c));
                else
                    waiting.push_back(std::move(c));
            }
            int timeout = 1000;
            fds.assign(1, pollfd{m_wake, POLLIN, 0});
            for (const auto &c : waiting) {
                fds.push_back(pollfd{c->fd, POLLIN, 0});
                timeout = std::min(timeout, msUntil(c->started ? c->requestDue : c->idleUntil) + 1);
            }
            if (::poll(fds.data(), nfds_t(fds.size()), std::max(timeout, 0)) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
            }
            const auto now = Clock::now();
            still.clear();
            for (size_t i = 0; i < waiting.size(); ++i) {
                auto &c = waiting[i];
                bool gone = false;
                if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
                    if (n > 0) {
                        if (!c->started) {
                            c->started = true;
                            c->requestDue = now + std::chrono::seconds(m_limits.requestSeconds);
                        }
                        c->buffer.append(chunk, size_t(n));
                    } else {
                        gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                    }
                }
                if (!gone && c->HeadTooLarge(m_limits.maxHead)) {
                    refuseHead(*c);
                } else if (!gone && c->HeadComplete()) {
                    toWorker(std::move(c));
                } else if (gone || now >= (c->started ? c->requestDue : c->idleUntil)) {
                    Close(*c);
                } else {
                    still.push_back(std::move(c));
                }
            }
            waiting.swap(still);
        }
        std::lock_guard lock(m_mutex);
        for (auto &c : waiting)
            closeLocked(*c);
    }

    void work()
    {
        for (;;) {
            std::unique_ptr<TConnection> c;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return m_stopping || !m_heads.empty(); });
                if (m_stopping)
                    return;
                c = std::move(m_heads.front());
                m_heads.pop_front();
                m_onWorkers.push_back(c.get());
            }
            m_server.serve(std::move(c));
        }
    }

    TGuardedServer &m_server;
    const TServerLimits &m_limits;
    int m_wake = -1;
    std::mutex m_mutex;
    bool m_running = false, m_stopping = false;
    std::vector<std::unique_ptr<TConnection>> m_incoming; // new and kept-alive connections
    std::deque<std::unique_ptr<TConnection>> m_heads;     // whose headers have come, for the workers
    std::condition_variable m_ready;
    std::map<std::string, int> m_open; // open connections by address
    std::vector<TConnection *> m_onWorkers; // owned by the workers that serve them
    std::thread m_thread;
    std::vector<std::thread> m_workers;
};

namespace {

// httplib's task queue, as the accepting thread sees it.
class TAcceptQueue : public httplib::TaskQueue {
public:
    explicit TAcceptQueue(TGuardedServer::TReception &reception) : m_reception(reception) { m_reception.Start(); }
    void enqueue(std::function<void()> fn) override { fn(); } // process_and_close_socket, which returns at once
    void shutdown() override { m_reception.Stop(); }

private:
    TGuardedServer::TReception &m_reception;
};

} // namespace

TGuardedServer::TGuardedServer(const Limits &limits)
    : m_limits(limits), m_reception(std::make_unique<TReception>(*this, m_limits))
{
    // The accepting thread hands each connection to the reception at once; the
    // reception's workers run the requests.
    new_task_queue = [this] { return new TAcceptQueue(*m_reception); };
    set_payload_max_length(m_limits.maxBody);
    // SO_REUSEADDR only: httplib's default SO_REUSEPORT would let a second
    // server share a port that is in use.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        auto refuse = [&](int status, const std::string &text) {
            res.status = status;
            res.set_content(text, "text/plain; charset=utf-8");
            closeAfterReply(res);
            return HandlerResponse::Handled;
        };
        // Two lengths or two pairs are read one way here and another way by a
        // proxy in front: refused, whichever comes first.
        if (t_request.contentLengths > 1)
            return refuse(400, "Request refused: the header Content-Length is sent more than once");
        if (t_request.authorizations.size() > 1)
            return refuse(400, "Request refused: the header Authorization is sent more than once");
        if (m_gate && !m_gate(req, res)) {
            closeAfterReply(res);
            return HandlerResponse::Handled;
        }
        if (req.has_header("Transfer-Encoding"))
            return refuse(411, "Request refused: send the body with a Content-Length");
        const std::string length = req.get_header_value("Content-Length");
        if (!length.empty()
            && (length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos
                || std::stoull(length) > m_limits.maxBody))
            return refuse(413, tooLargeText());
        // httplib reads the body of a POST alone: another method's body would be
        // read as the next request.
        if (req.method != "POST" && !length.empty() && std::stoull(length) > 0)
            closeAfterReply(res);
        return HandlerResponse::Unhandled;
    });
    // httplib's own refusals carry no text: a request whose line, headers or
    // body could not be read. What follows it on the connection cannot be told
    // from the rest of it, so the connection ends with the reply.
    set_error_handler(HandlerWithResponse([this](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return HandlerResponse::Unhandled;
        closeAfterReply(res);
        const std::string text = res.status == 413 ? tooLargeText()
            : res.status == 404                    ? "Unknown resource"
                                                   : "Request refused: the request could not be read";
        res.set_content(text, "text/plain; charset=utf-8");
        return HandlerResponse::Handled;
    }));
}

std::string TGuardedServer::tooLargeText() const
{
    return "Request refused: the request is larger than " + std::to_string(m_limits.maxBody / (1024 * 1024)) + " MB";
}

void TGuardedServer::closeAfterReply(httplib::Response &res)
{
    if (!t_request.closeAfterReply && !t_request.saysClose)
        res.set_header("Connection", "close");
    t_request.closeAfterReply = true;
}

void TGuardedServer::Post(const std::string &pattern, Handler handler)
{
    // The body is read here, not by httplib: its reading would refuse a form
    // above 8 KB after reading it whole (the limit is the server's, checked
    // from the length before a byte is read), and would read a body that
    // declares no length to the end of the connection (it has none).
    httplib::Server::Post(pattern, [this, handler = std::move(handler)](const httplib::Request &req,
                                                                        httplib::Response &res,
                                                                        const httplib::ContentReader &reader) {
        httplib::Request full = req;
        if (req.has_header("Content-Length")) {
            // The length was checked against the limit before a byte was read.
            full.body.reserve(size_t(std::min<uint64_t>(req.get_header_value<uint64_t>("Content-Length"), m_limits.maxBody)));
            preferHugePages(full.body);
            bool tooLarge = false;
            const bool read = reader([&](const char *data, size_t n) {
                // Counted as it arrives: a compressed body unpacks past its length.
                tooLarge = full.body.size() + n > m_limits.maxBody;
                if (!tooLarge)
                    full.body.append(data, n);
                return !tooLarge;
            });
            if (!read) {
                res.status = tooLarge ? 413 : 400;
                res.set_content(tooLarge ? tooLargeText() : "Request refused: the request could not be read",
                                "text/plain; charset=utf-8");
                closeAfterReply(res);
                return;
            }
        }
        handler(full, res);
    });
}

int TGuardedServer::BindLoopback(int port)
{
    const int bound = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return -1;
    // httplib listens with a queue of 5: a crowd of clients would wait for SYN retries.
    ::listen(svr_sock_, m_limits.backlog);
    return bound;
}

TGuardedServer::~TGuardedServer() = default;

bool TGuardedServer::process_and_close_socket(socket_t sock)
{
    m_reception->Accept(sock);
    return true;
}

void TGuardedServer::serve(std::unique_ptr<TConnection> c)
{
    t_request = factsOf(std::string_view(c->buffer).substr(0, headLength(c->buffer)));
    TDeadlineStream strm(c->fd, c->requestDue, int(write_timeout_sec_ * 1000), std::move(c->buffer), c->awaiting);
    bool closed = false;
    const bool last = c->requestsLeft <= 1;
    t_request.saysClose = last;
    const bool ok = process_request(strm, last, closed, [last](httplib::Request &req) {
        t_request.saysClose = last || req.get_header_value("Connection") == "close";
        // The gate judges the pair as it was sent.
        req.headers.erase("Authorization");
        for (const std::string &value : t_request.authorizations)
            req.headers.emplace("Authorization", value);
    });
    if (t_request.closeAfterReply) {
        // The unread body: a little is drained so that the reply is not lost to a reset.
        ::shutdown(c->fd, SHUT_WR);
        char sink[16384];
        size_t drained = 0;
        const auto until = Clock::now() + std::chrono::seconds(1);
        while (drained < (1u << 20) && Clock::now() < until && waitFor(c->fd, POLLIN, 100)) {
            const ssize_t n = ::recv(c->fd, sink, sizeof sink, 0);
            if (n <= 0)
                break;
            drained += size_t(n);
        }
    } else if (ok && !closed && --c->requestsLeft > 0 && svr_sock_ != INVALID_SOCKET) {
        c->buffer = strm.Unread();
        m_reception->Return(std::move(c));
        return;
    }
    m_reception->Close(*c);
}
