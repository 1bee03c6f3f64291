#pragma once
// cpp-httplib's server with limits that keep slow or huge requests from
// stopping the service: each request must arrive whole within a few seconds
// (not a few seconds per byte), bodies above a size are refused before they
// are read, the workers outnumber a crowd of clients and the listen queue
// holds them all. A gate refuses requests (the Basic pair) before their body
// is read; the connection is then closed.
#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>

struct TServerLimits {
    int requestSeconds = 5;   // to read one request: its line, headers and body
    int keepAliveSeconds = 5; // an idle connection waits this long for its next request
    size_t maxBody = 16 * 1024 * 1024;
    int workers = 64;
    int backlog = 128;
};

class TGuardedServer : public httplib::Server {
public:
    using Limits = TServerLimits;
    // Fills `res` and returns false to refuse a request before its body is read.
    using Gate = std::function<bool(const httplib::Request &req, httplib::Response &res)>;

    explicit TGuardedServer(const Limits &limits = Limits());
    const Limits &GetLimits() const { return m_limits; }
    void SetGate(Gate gate) { m_gate = std::move(gate); }

    // Binds to 127.0.0.1 (port 0: any free one); the port, or -1.
    int BindLoopback(int port);

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    Limits m_limits;
    Gate m_gate;
};
