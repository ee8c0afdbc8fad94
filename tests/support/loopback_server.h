// A small HTTP peer for network tests: listens on 127.0.0.1 on an ephemeral port and serves one connection after
// another on its own thread. Each connection's request is read whole (head + Content-Length body), recorded,
// and answered with the bytes the test chose, after which the connection is closed, held open or reset.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlamo::testing {

struct CannedAnswer {
    enum class End { Close, Hold, Reset };
    std::string bytes;
    End end = End::Close; // Hold: keep the connection open until the server is destroyed
    int dripMs = 0;       // above 0: the bytes go out one at a time, this long apart (a server that drips)
};

// Which loopback the server listens on: 127.0.0.1 or ::1.
enum class Loopback { V4, V6 };

class LoopbackServer {
public:
    using Responder = std::function<CannedAnswer(const std::string& request)>;
    explicit LoopbackServer(Responder responder);
    // The same answer for every request. readRequest false: the answer goes out at once, the request unread.
    explicit LoopbackServer(CannedAnswer answer, bool readRequest = true);
    // The same answer for every request, on the loopback of `family`.
    LoopbackServer(Loopback family, CannedAnswer answer);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // Every request received so far, in order.
    std::vector<std::string> Requests() const;

private:
    void Start();
    void Serve();
    void Answer(int fd);
    void Finish(int fd, CannedAnswer::End end);

    Responder responder_;
    bool readRequest_ = true;
    Loopback family_ = Loopback::V4;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A free loopback port, for a server to be started on (bound once, then released).
int UnusedLoopbackPort();
// A loopback port on which nothing listens, and on which nothing will: it stays bound by this process, so a
// connection to it is refused even while other tests start servers on free ports.
int RefusingLoopbackPort();

} // namespace orlamo::testing
