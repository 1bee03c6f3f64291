#include "GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Set by the gate when it refused a request whose body is still unread.
thread_local bool t_closeAfterReply = false;

bool waitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int r;
    do
        r = ::poll(&p, 1, std::max(0, ms));
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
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

// One request's reads share a deadline; the reads are buffered, as the
// request line and headers are read a byte at a time.
class TDeadlineStream : public httplib::Stream {
public:
    TDeadlineStream(int fd, Clock::time_point deadline, int writeMs)
        : m_fd(fd), m_deadline(deadline), m_writeMs(writeMs)
    {
    }

    bool is_readable() const override { return m_at < m_len || waitFor(m_fd, POLLIN, msLeft()); }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_at == m_len) {
            if (msLeft() <= 0 || !is_readable())
                return -1;
            if (size >= sizeof m_buf)
                return receive(ptr, size);
            const ssize_t n = receive(m_buf, sizeof m_buf);
            if (n <= 0)
                return n;
            m_at = 0;
            m_len = size_t(n);
        }
        const size_t n = std::min(size, m_len - m_at);
        std::memcpy(ptr, m_buf + m_at, n);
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

private:
    int msLeft() const
    {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count());
    }
    ssize_t receive(char *ptr, size_t size)
    {
        ssize_t n;
        do
            n = ::recv(m_fd, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    int m_fd;
    Clock::time_point m_deadline;
    int m_writeMs;
    char m_buf[4096];
    size_t m_at = 0, m_len = 0;
};

} // namespace

TGuardedServer::TGuardedServer(const Limits &limits) : m_limits(limits)
{
    new_task_queue = [n = m_limits.workers] { return new httplib::ThreadPool(size_t(n)); };
    set_payload_max_length(m_limits.maxBody);
    // SO_REUSEADDR only: httplib's default SO_REUSEPORT would let a second
    // server share a port that is in use.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        auto refuse = [&](int status, const char *text) {
            res.status = status;
            res.set_content(text, "text/plain; charset=utf-8");
            t_closeAfterReply = true;
            return HandlerResponse::Handled;
        };
        if (m_gate && !m_gate(req, res)) {
            t_closeAfterReply = true;
            return HandlerResponse::Handled;
        }
        if (req.has_header("Transfer-Encoding"))
            return refuse(411, "Request refused: send the body with a Content-Length");
        const std::string length = req.get_header_value("Content-Length");
        if (!length.empty()
            && (length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos
                || std::stoull(length) > m_limits.maxBody))
            return refuse(413, "Request refused: the request is larger than 16 MB");
        return HandlerResponse::Unhandled;
    });
    // httplib's own refusals (a malformed request, a body too large) carry no text.
    set_error_handler(HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return HandlerResponse::Unhandled;
        // httplib itself refuses form bodies above 8 KB.
        const char *text = res.status == 413 ? "Request refused: the request is too large"
            : res.status == 404              ? "Unknown resource"
                                             : "Request refused: the request could not be read";
        res.set_content(text, "text/plain; charset=utf-8");
        return HandlerResponse::Handled;
    }));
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

bool TGuardedServer::process_and_close_socket(socket_t sock)
{
    bool ok = false;
    for (int count = int(keep_alive_max_count_); count > 0 && svr_sock_ != INVALID_SOCKET; --count) {
        // Wait for the next request in short slices, so that a stop is seen.
        bool readable = false;
        for (int waited = 0; !readable && waited < m_limits.keepAliveSeconds * 1000 && svr_sock_ != INVALID_SOCKET;
             waited += 100)
            readable = waitFor(sock, POLLIN, 100);
        if (!readable)
            break;
        TDeadlineStream strm(sock, Clock::now() + std::chrono::seconds(m_limits.requestSeconds),
                             int(write_timeout_sec_ * 1000));
        bool closed = false;
        t_closeAfterReply = false;
        ok = process_request(strm, count == 1, closed, nullptr);
        if (t_closeAfterReply) {
            // The unread body: a little is drained so that the reply is not lost to a reset.
            ::shutdown(sock, SHUT_WR);
            char sink[16384];
            size_t drained = 0;
            const auto until = Clock::now() + std::chrono::seconds(1);
            while (drained < (1u << 20) && Clock::now() < until && waitFor(sock, POLLIN, 100)) {
                const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
                if (n <= 0)
                    break;
                drained += size_t(n);
            }
            break;
        }
        if (!ok || closed)
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
