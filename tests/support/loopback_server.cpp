// The loopback HTTP peer of the network tests.
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace orlamo::testing {

namespace {

int ListenOnLoopback(int& port, Loopback family = Loopback::V4) {
    const bool v6 = family == Loopback::V6;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_storage storage{};
    socklen_t len = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (v6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(storage);
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(storage);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if (bind(fd, address, len) != 0 || listen(fd, 8) != 0 || getsockname(fd, address, &len) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                    : reinterpret_cast<sockaddr_in&>(storage).sin_port);
    return fd;
}

// Waits for `fd` or the stop pipe; false when the server is stopping.
bool WaitReadable(int fd, int stopFd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int n = poll(p, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // Stopping wins when both are ready. A hangup or error on `fd` counts as readable, and the
        // caller's next call on it finds out.
        if (n < 0 || (p[1].revents & POLLIN)) return false;
        return true;
    }
}

// The request is complete once the head has ended and Content-Length body bytes followed it.
bool RequestComplete(const std::string& r) {
    const auto end = r.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::size_t length = 0;
    const auto at = r.find("Content-Length: ");
    if (at != std::string::npos && at < end) length = std::stoul(r.substr(at + 16));
    // With the blank line found at 60 and a Content-Length of 5, the request is whole at 60 + 4 +
    // 5 = 69 bytes. Without the header the head alone is enough.
    return r.size() >= end + 4 + length;
}

} // namespace

LoopbackServer::LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    Start();
}

LoopbackServer::LoopbackServer(CannedAnswer answer, bool readRequest)
    : responder_([answer](const std::string&) { return answer; }), readRequest_(readRequest) {
    Start();
}

LoopbackServer::LoopbackServer(Loopback family, CannedAnswer answer)
    : responder_([answer](const std::string&) { return answer; }), family_(family) {
    Start();
}

void LoopbackServer::Start() {
    listener_ = ListenOnLoopback(port_, family_);
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    const char stop = 's';
    (void)!write(stopPipe_[1], &stop, 1);
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::Serve() {
    while (WaitReadable(listener_, stopPipe_[0])) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(fd);
    }
}

void LoopbackServer::Answer(int fd) {
    std::string request;
    char buf[4096];
    while (readRequest_ && !RequestComplete(request) && WaitReadable(fd, stopPipe_[0])) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    {
        // Recorded before the answer goes out, so a client that has its answer finds its request
        // in Requests. An unread request is recorded as an empty string.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const CannedAnswer answer = responder_(request);
    std::size_t sent = 0;
    while (sent < answer.bytes.size()) {
        // The wait on the stop pipe doubles as the pause between bytes: 5 bytes at 100 ms take
        // four pauses, as the first goes out at once.
        if (answer.dripMs > 0 && sent > 0) {
            pollfd p{stopPipe_[0], POLLIN, 0};
            if (poll(&p, 1, answer.dripMs) != 0) break; // stopping (or a failed wait): no more bytes
        }
        const std::size_t chunk = answer.dripMs > 0 ? 1 : answer.bytes.size() - sent;
        const ssize_t n = send(fd, answer.bytes.data() + sent, chunk, MSG_NOSIGNAL);
        if (n <= 0) break; // the client stopped reading (a full buffer) and closed
        sent += static_cast<std::size_t>(n);
    }
    Finish(fd, answer.end);
}

void LoopbackServer::Finish(int fd, CannedAnswer::End end) {
    if (end == CannedAnswer::End::Hold) {
        // This holds up the only serving thread, so no further connection is accepted until the
        // destructor runs.
        pollfd p{stopPipe_[0], POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    } else if (end == CannedAnswer::End::Reset) {
        // Lingering for zero seconds makes close send a reset instead of an orderly end.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(fd);
}

int UnusedLoopbackPort() {
    int port = 0;
    // Nothing reserves the port after this, so a caller must be ready to find it taken, as
    // FirebirdServer is with its repeated attempts.
    close(ListenOnLoopback(port));
    return port;
}

int RefusingLoopbackPort() {
    // The port stays bound, and not listening, for the rest of the process: a connection to it is refused, and no
    // other program (a service another test starts meanwhile) can be given it. Released at once, it was given to
    // such a program now and then, and a test that wanted no answer got one.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        throw std::runtime_error("cannot bind on loopback");
    }
    return ntohs(a.sin_port); // the socket is kept open on purpose
}

} // namespace orlamo::testing
