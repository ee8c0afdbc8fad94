// TConnectHTTP: one exchange with the service's server. Builds the HTTP/1.0 POST by hand, sends it directly or
// through an HTTP proxy (Basic authorisation), reads the whole reply into one buffer allocated for the life of
// the object, undoes a chunked transfer, shows the server's message and cuts the payload out. Execute() returns 1
// (payload in Reply), 2 (new version announced), 3 (no payload), -1 (network failure or time-out), -2 (proxy/HTTP
// failure, shown) or -3 (a reply cut at the buffer size or whose framing is broken: a status line says so).
#pragma once

#include "net/http_message.h"
#include "net/ui.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace orlamo::net {

// One address an exchange may connect to, with its port.
struct PeerAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
};
// Every address of a host name or address text, IPv6 and IPv4, in the resolver's order (a dotted IPv4 text the
// resolver does not know is read as one); none when it has none.
std::vector<PeerAddress> ResolvePeers(const std::string& name, int port);
// A non-blocking socket connected to the first of `peers` that accepts, each tried in turn for at most
// `connectTimeoutMs`, all of them within `deadlineMs`; -1 when none accepted.
int ConnectFirst(const std::vector<PeerAddress>& peers, int connectTimeoutMs, int deadlineMs);

class TConnectHTTP {
public:
    explicit TConnectHTTP(Ui& ui);
    ~TConnectHTTP();
    TConnectHTTP(const TConnectHTTP&) = delete;
    TConnectHTTP& operator=(const TConnectHTTP&) = delete;

    // Throws std::invalid_argument when ProxyPort has 2+ characters and is not a port number (1 ... 65535).
    int Execute();

    // Fields, as the callers set and read them (Windows-1251 texts). Host may carry ":port"; an IPv6 address
    // stands in brackets, "[::1]:8080" (ProxyHost "[::1]").
    std::string Host;
    std::string Request;
    std::string Prog;
    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyPassword;
    std::string ProxyUser;
    std::string RequestText;
    std::string Login;
    std::string DKey;
    std::string Reply;
    std::int64_t Received = 0;

    // Time-outs in milliseconds: connecting (15 s), waiting for the next byte (60 s), and the whole exchange from
    // connecting to the last byte (5 minutes), so a server that drips its reply cannot hold the exchange for
    // longer. Each ends the exchange as a network failure (-1). Tests shorten them.
    int ConnectTimeoutMs = 15'000;
    int ReceiveTimeoutMs = 60'000;
    int ExchangeTimeoutMs = 300'000;

private:
    std::size_t Transfer(const std::string& targetName, int targetPort, bool& cut);

    Ui& ui_;
    std::unique_ptr<char[]> buffer_; // kReceiveBufferSize bytes, allocated once
    int socket_ = -1;
};

} // namespace orlamo::net
