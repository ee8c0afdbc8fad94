// TConnectHTTP: one exchange over a POSIX TCP socket with connect and receive time-outs. The request and the
// meaning of the reply come from http_message; this file only moves the bytes.
#include "net/connect_http.h"

#include "platform/w1251_literal.h"

#include "net/http_message.h"
#include "platform/clock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace orlamo::net {

using namespace cp1251::literals;

namespace {

// A port written as a whole decimal number 1 ... 65535, nothing else.
std::optional<int> ParsePort(std::string_view text) {
    int port = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// "Порт прокси-сервера "<text>" не является числом."
std::string NotAPortMessage(const std::string& text) {
    return std::string("Порт прокси-сервера \""_w1251) + text + std::string("\" не является числом."_w1251);
}

struct Target {
    std::string name;
    int port = kDefaultPort;
};

// A host as settings and options write it: "name", "name:port", "[v6-address]" or "[v6-address]:port"; an IPv6
// address without brackets (more than one ':') has no port. `port` is set only when the host names a valid one.
std::string HostName(const std::string& host, int* port) {
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close != std::string::npos) {
            const std::string_view rest = std::string_view(host).substr(close + 1);
            if (rest.empty()) return host.substr(1, close - 1);
            if (rest.front() == ':') {
                if (const auto p = ParsePort(rest.substr(1))) {
                    if (port) *port = *p;
                    return host.substr(1, close - 1);
                }
            }
            return host;
        }
    }
    const auto colon = host.rfind(':');
    if (colon == std::string::npos || host.find(':') != colon) return host;
    if (const auto p = ParsePort(std::string_view(host).substr(colon + 1))) {
        if (port) *port = *p;
        return host.substr(0, colon);
    }
    return host;
}

// Where the connection goes: the proxy when its host has 2+ characters, else the server's host without its
// ":port". A ProxyPort of 2+ characters is the port either way; otherwise the proxy is reached on 80 and the
// server on the port its host names (80 when none).
Target ChooseTarget(const std::string& host, const std::string& proxyHost, const std::string& proxyPort) {
    Target t;
    if (proxyHost.size() >= 2) {
        t.name = HostName(proxyHost, nullptr);
    } else {
        t.name = HostName(host, &t.port);
    }
    if (proxyPort.size() >= 2) {
        auto port = ParsePort(proxyPort);
        if (!port) throw std::invalid_argument(NotAPortMessage(proxyPort));
        t.port = *port;
    }
    return t;
}

} // namespace

std::vector<PeerAddress> ResolvePeers(const std::string& name, int port) {
    std::vector<PeerAddress> peers;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0) {
        for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
            if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            PeerAddress& peer = peers.emplace_back();
            std::memcpy(&peer.address, a->ai_addr, a->ai_addrlen);
            peer.length = a->ai_addrlen;
            peer.family = a->ai_family;
        }
    }
    if (list != nullptr) freeaddrinfo(list);
    in_addr dotted{};
    if (peers.empty() && inet_aton(name.c_str(), &dotted) != 0) {
        PeerAddress& peer = peers.emplace_back();
        auto& v4 = reinterpret_cast<sockaddr_in&>(peer.address);
        v4.sin_family = AF_INET;
        v4.sin_addr = dotted;
        peer.length = sizeof(sockaddr_in);
    }
    for (PeerAddress& peer : peers) {
        if (peer.family == AF_INET6)
            reinterpret_cast<sockaddr_in6&>(peer.address).sin6_port = htons(static_cast<std::uint16_t>(port));
        else
            reinterpret_cast<sockaddr_in&>(peer.address).sin_port = htons(static_cast<std::uint16_t>(port));
    }
    return peers;
}

namespace {

// Waits until the socket is ready for `events`; false on time-out or error.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The wait allowed for one step: its own time-out, cut to what is left of the exchange's deadline.
class Deadline {
public:
    explicit Deadline(int totalMs)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(totalMs, 0))) {}
    int Cap(int stepMs) const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, stepMs));
    }

private:
    std::chrono::steady_clock::time_point end_;
};

bool ConnectWithin(int fd, const PeerAddress& peer, int timeoutMs) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) == 0) return true;
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!WaitFor(fd, POLLOUT, timeoutMs)) return false;
    int error = 0;
    socklen_t len = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

bool SendAll(int fd, std::string_view bytes, const Deadline& deadline, int timeoutMs) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline.Cap(timeoutMs))) return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Closes the exchange's socket on every way out of Execute.
class SocketGuard {
public:
    explicit SocketGuard(int& fd) : fd_(fd) {}
    ~SocketGuard() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;

private:
    int& fd_;
};

} // namespace

int ConnectFirst(const std::vector<PeerAddress>& peers, int connectTimeoutMs, int deadlineMs) {
    const Deadline deadline(deadlineMs);
    for (const PeerAddress& peer : peers) {
        const int wait = deadline.Cap(connectTimeoutMs);
        if (wait <= 0) break;
        const int fd = socket(peer.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        if (ConnectWithin(fd, peer, wait)) return fd;
        close(fd);
    }
    return -1;
}

TConnectHTTP::TConnectHTTP(Ui& ui) : ui_(ui), buffer_(std::make_unique_for_overwrite<char[]>(kReceiveBufferSize)) {}

TConnectHTTP::~TConnectHTTP() {
    if (socket_ >= 0) close(socket_);
}

// Connects, sends RequestText and reads the reply into the buffer; the socket is closed before returning.
// Returns the number of bytes received, 0 for any network failure or time-out; `cut`: the buffer filled and the
// server had more to send.
std::size_t TConnectHTTP::Transfer(const std::string& targetName, int targetPort, bool& cut) {
    cut = false;
    SocketGuard guard(socket_);
    const Deadline deadline(ExchangeTimeoutMs);
    // Each address in turn, all within the exchange's deadline.
    socket_ = ConnectFirst(ResolvePeers(targetName, targetPort), ConnectTimeoutMs, ExchangeTimeoutMs);
    if (socket_ < 0) return 0;
    if (!SendAll(socket_, RequestText, deadline, ReceiveTimeoutMs)) return 0;

    // Read until the server closes, a receive fails (a proxy that refused a POST resets the connection after its
    // answer: what came before the reset is the reply) or the buffer is full. Waiting too long for the next byte
    // or past the exchange's deadline is a network failure, whatever came before. Once the buffer is full, one
    // byte more tells a reply longer than the buffer from one of exactly its size (the server closes then).
    std::size_t received = 0;
    char beyond = 0;
    for (;;) {
        const bool full = received == kReceiveBufferSize;
        const ssize_t n = full ? recv(socket_, &beyond, 1, 0)
                               : recv(socket_, buffer_.get() + received, kReceiveBufferSize - received, 0);
        if (n > 0 && full) {
            cut = true;
            break;
        }
        if (n > 0) {
            received += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(socket_, POLLIN, deadline.Cap(ReceiveTimeoutMs))) {
                Received = static_cast<std::int64_t>(received);
                return 0;
            }
        } else if (errno != EINTR) {
            break;
        }
    }
    Received = static_cast<std::int64_t>(received);
    return received;
}

int TConnectHTTP::Execute() {
    const std::int64_t t = platform::NowSeconds();
    Received = 0;
    Reply.clear();
    RequestText = BuildRequestText({Host, Request, Prog, ProxyUser, ProxyPassword, Login, DKey}, t);

    const Target target = ChooseTarget(Host, ProxyHost, ProxyPort);

    bool cut = false;
    const std::size_t received = Transfer(target.name, target.port, cut);
    if (received == 0) return kResultNetworkFailure;

    ClassifiedReply classified = ClassifyReply(std::string(buffer_.get(), received), cut);
    Reply = std::move(classified.reply);
    if (classified.message) ui_.Tell(classified.message->text, classified.message->caption);
    if (classified.result == kResultBrokenReply) {
        // One programme's request is named by its key.
        ui_.StatusLine(RefusedReplyLine(RequestLabel(Request, DKey), classified.fault));
    }
    return classified.result;
}

} // namespace orlamo::net
