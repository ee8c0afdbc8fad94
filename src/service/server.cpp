// POSIX sockets for the stand-in service: accept, read with poll() against a deadline, send, drain, close.
#include "service/server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace orlamo::service {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Has to run before cleanup calls such as close(), which may overwrite the errno it reads.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Never negative, because poll() takes a negative time-out as waiting without end; a deadline
// already passed gives 0, a check that returns at once.
int MsLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, SteadyClock::time_point deadline) {
    // The time left is worked out again on each pass, so a signal that interrupts poll() does not
    // extend the deadline.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
        // Also true when the peer has hung up or the socket is in error; the recv or send that
        // follows reports it.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool SendAll(int fd, const std::string& bytes, SteadyClock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL makes a closed connection return an error here instead of raising SIGPIPE,
        // which would end the process by default. send may also take only part of the bytes, so
        // the loop goes on from `sent`.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// After the answer: end our side and read what the client still sends, so that closing does not reset the
// connection before the client has read the answer.
void DrainAndClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(1000);
    char sink[16384];
    std::size_t drained = 0;
    while (drained < 64u * 1024 * 1024 && WaitFor(fd, POLLIN, deadline)) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n <= 0) break;
        drained += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

Server::Server(const Service& service, ServerOptions options) : service_(service), options_(std::move(options)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(options_.port));
    if (options_.port < 0 || options_.port > 65535 || ::inet_pton(AF_INET, options_.bind.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("cannot listen on " + options_.bind + ":" + std::to_string(options_.port) +
                                 ": not an IPv4 address and port");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw SystemError("socket");
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
        // Made before close() so that errno still holds the reason. The socket is closed here
        // because the destructor does not run when a constructor throws.
        const auto error = SystemError("cannot listen on " + options_.bind + ":" + std::to_string(options_.port));
        ::close(listenFd_);
        throw error;
    }
    // With port 0 the system picks the port at bind, so the real number has to be read back.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

Server::~Server() {
    if (listenFd_ >= 0) ::close(listenFd_);
}

void Server::Serve(long maxConnections, const std::function<void(const std::string&)>& log) {
    long served = 0;
    while (maxConnections <= 0 || served < maxConnections) {
        if (options_.stopFlag && *options_.stopFlag) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted wait returns to the top of the loop, where the stop flag is tested
            // again.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
            throw SystemError("accept");
        }
        ++served;
        ServeConnection(fd, log);
    }
}

void Server::ServeConnection(int fd, const std::function<void(const std::string&)>& log) {
    // Set once for the whole request: bytes that arrive do not renew it, so a client that sends
    // slowly is timed out as well.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(options_.readTimeoutMs);
    std::string received;
    std::string line;
    std::string reply;
    std::size_t needed = 0;
    char chunk[65536];
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline)) {
            if (received.empty()) {
                if (log) log("silent client dropped");
                ::close(fd);
                return;
            }
            reply = service_.Respond(received, &line); // incomplete: 408
            break;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { // closed or reset before the request was whole
            if (received.empty()) {
                ::close(fd);
                return;
            }
            reply = HttpResponse(400, "Bad Request\r\n");
            line = "400 request cut short";
            break;
        }
        received.append(chunk, static_cast<std::size_t>(n));
        // Once the head has been parsed, `needed` is the full request length, so the parser is not
        // run again for each chunk: with 5000 needed and 3000 received the loop just reads on.
        if (received.size() < needed) continue;
        const ParseOutcome parsed = ParseRequest(received, service_.Config().limits);
        if (parsed.status == ParseStatus::Incomplete) {
            needed = parsed.needed;
            continue;
        }
        // Reached for refused requests too, since any status but Incomplete ends the reading;
        // Respond parses again and picks the answer.
        reply = service_.Respond(received, &line);
        break;
    }
    // Sending gets a fresh time limit, because reading may have used up the first.
    if (!SendAll(fd, reply, SteadyClock::now() + std::chrono::milliseconds(options_.readTimeoutMs)))
        line += " (client did not take the answer)";
    if (log) log(line);
    DrainAndClose(fd);
}

} // namespace orlamo::service
