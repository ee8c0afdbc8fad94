// The stand-in service's socket loop: one client after another on a listening TCP socket (loopback by default),
// each connection read with a time-out, answered once and closed (HTTP/1.0, no keep-alive).
#pragma once

#include "service/service.h"

#include <csignal>
#include <functional>
#include <string>

namespace orlamo::service {

struct ServerOptions {
    std::string bind = "127.0.0.1"; // dotted IPv4 address
    int port = 0;                   // 0: an ephemeral port, see Port()
    int readTimeoutMs = 10'000;     // a client silent for this long is dropped (408 when it sent part of a request)
    const volatile std::sig_atomic_t* stopFlag = nullptr; // when set non-zero (by a signal), Serve returns
};

class Server {
public:
    // Binds and listens; throws std::runtime_error with the system's reason when it cannot.
    Server(const Service& service, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const { return port_; }

    // Serves connections until `maxConnections` have been served (0: no limit) or the stop flag is set. Every
    // accepted connection counts, answered or not. `log` gets one line per connection.
    void Serve(long maxConnections, const std::function<void(const std::string&)>& log = {});

    // Reads one request from a connected socket, answers it and closes the socket.
    void ServeConnection(int fd, const std::function<void(const std::string&)>& log);

private:
    const Service& service_;
    ServerOptions options_;
    int listenFd_ = -1;
    int port_ = 0;
};

} // namespace orlamo::service
