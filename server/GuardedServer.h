#pragma once
// cpp-httplib's server with limits that keep slow or huge requests from
// stopping the service. Connections wait for their request's headers in one
// reception thread, never on a worker: a crowd that sends its headers a byte
// at a time holds no worker, each request must arrive whole within a few
// seconds (not a few seconds per byte), and one address keeps only so many
// connections open: at that number a new one takes the place of the one that
// has waited longest for its headers, or else of the one whose body has been
// coming longest, and is refused only when all are being answered. Bodies
// above a size are refused before they are read, and the listen queue holds a
// crowd of clients. A gate refuses requests (the Basic pair) before their body
// is read; the connection is then closed, as it is after a request that could
// not be read whole, so that nothing of one request is taken for the next.
#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct TServerLimits {
    int requestSeconds = 5;   // to read one request, from its first byte: its line, headers and body
    int keepAliveSeconds = 5; // a connection waits this long for its first or next request
    size_t maxBody = 16 * 1024 * 1024;
    size_t maxHead = 64 * 1024; // the request line and headers
    int perAddress = 64;        // connections open from one address
    int workers = 64;
    int backlog = 128;
};

class TGuardedServer : public httplib::Server {
public:
    using Limits = TServerLimits;
    // Fills `res` and returns false to refuse a request before its body is read.
    using Gate = std::function<bool(const httplib::Request &req, httplib::Response &res)>;

    explicit TGuardedServer(const Limits &limits = Limits());
    ~TGuardedServer() override;
    const Limits &GetLimits() const { return m_limits; }
    void SetGate(Gate gate) { m_gate = std::move(gate); }

    // Routes a POST; its body, read here within the limit, is in req.body.
    // (httplib's own POST routes are hidden: their reading is not bounded so.)
    void Post(const std::string &pattern, Handler handler);

    // Binds to 127.0.0.1 (port 0: any free one); the port, or -1.
    int BindLoopback(int port);

    struct TConnection;
    class TReception;

protected:
    // Called on the accepting thread: hands the connection to the reception.
    bool process_and_close_socket(socket_t sock) override;

private:
    // On a worker: the requests of a connection whose headers have arrived.
    void serve(std::unique_ptr<TConnection> connection);
    std::string tooLargeText() const;
    // The reply says so, and the connection ends once it is sent.
    static void closeAfterReply(httplib::Response &res);

    Limits m_limits;
    Gate m_gate;
    std::unique_ptr<TReception> m_reception;
};
