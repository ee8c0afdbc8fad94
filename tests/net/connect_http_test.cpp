// TConnectHTTP over real sockets: a loopback peer serves canned replies, a real proxy (tinyproxy) forwards.
#include "net/connect_http.h"

#include "net/credentials.h"
#include "net/http_message.h"
#include "platform/clock.h"
#include "platform/w1251_literal.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orlamo;
using namespace orlamo::net;
using orlamo::testing::CannedAnswer;
using orlamo::testing::LoopbackServer;

// POSIX leaves this declaration to the program. TinyProxy hands it to posix_spawn so that the
// child runs with the test's own environment.
extern char** environ;

namespace {

// Stands in for the user interface and keeps what the exchange shows: message boxes with their
// captions in told, status log lines in lines. A question is answered "no" at once, so no test
// waits for a person.
class RecordingUi : public Ui {
public:
    void Tell(std::string_view text, std::string_view caption) override {
        told.push_back({std::string(text), std::string(caption)});
    }
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void StatusLine(std::string_view line) override { lines.emplace_back(line); }
    void PumpMessages() override {}

    std::vector<Notice> told;
    std::vector<std::string> lines;
};

// Held as std::string so that the replies below can be put together with +.
const std::string kOpen(kPayloadOpen);
const std::string kClose(kPayloadClose);
// Ends with the empty line that closes the head, so a body can be appended directly. It gives no
// content length: the end of such a reply is known only by the peer closing the connection.
const std::string kOkHead = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
// Named first: clang 14 fails on a std::string made straight from a _w1251 literal in an initialiser.
constexpr std::string_view kMessageCaptionText = "Сообщение"_w1251;
constexpr std::string_view kProxyCaptionText = "Авторизация прокси-сервера"_w1251;
constexpr std::string_view kProxyTextStartText = "Ваш прокси"_w1251;
constexpr std::string_view kErrorCaptionText = "Ошибка"_w1251;
constexpr std::string_view kErrorMessageText = "Ошибка получения данных."_w1251;
constexpr std::string_view kNewVersionText = "Вышла новая версия"_w1251;
const std::string kMessageCaption(kMessageCaptionText);
const std::string kProxyCaption(kProxyCaptionText);
const std::string kProxyTextStart(kProxyTextStartText);
const std::string kErrorCaption(kErrorCaptionText);
const std::string kErrorText(kErrorMessageText);
const std::string kNewVersion(kNewVersionText);

// An exchange object aimed at a loopback port, with short time-outs.
struct Client {
    RecordingUi ui;
    // Must stay below ui: members are constructed in the order of declaration, and http is handed
    // ui while it is being constructed.
    TConnectHTTP http{ui};
    explicit Client(int port) {
        http.Host = "127.0.0.1:" + std::to_string(port);
        http.Prog = "20";
        http.Request = "login";
        // These two bound how long a test hangs when the peer does not play its part. Tests about
        // time-outs set their own values after construction.
        http.ConnectTimeoutMs = 2'000;
        http.ReceiveTimeoutMs = 2'000;
    }
};

// Counts the entries of /proc/self/fd (Linux). Reading the folder opens a descriptor of its own,
// which is counted too, so one figure means little; compare two calls.
int OpenDescriptors() {
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

} // namespace

TEST(ConnectHttp, SendsTheBuiltRequestAndCutsThePayload) {
    // The request id depends on the time, so the clock is pinned before Execute; DecodeRequestId
    // below needs the same moment to get the login back.
    platform::ManualClock clock(1450656789);
    platform::ScopedClock scoped(clock);
    // A message between its markers, then the payload, then a line break. The message goes to
    // Tell, the payload keeps the line breaks inside its delimiters, and the final "\r\n" after
    // the closing delimiter is dropped.
    const std::string reply = kOkHead + "MsG>Hello<MsG\r\n" + kOpen + "\r\nline 1\r\n" + kClose + "\r\n";
    LoopbackServer server(CannedAnswer{reply});
    Client c(server.port());
    c.http.Login = CredentialString(1234, "Пароль"_w1251);
    c.http.DKey = "20,300,1000";

    ASSERT_EQ(c.http.Execute(), 1);
    EXPECT_EQ(c.http.Reply, "\r\nline 1\r\n");
    ASSERT_EQ(c.ui.told.size(), 1u);
    EXPECT_EQ(c.ui.told[0].text, "Hello");
    EXPECT_EQ(c.ui.told[0].caption, kMessageCaption);

    // The peer got exactly RequestText; its request line keeps the host's port and its id decodes back.
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request, c.http.RequestText);
    EXPECT_EQ(request.rfind("POST http://" + c.http.Host + "/login.php?id=", 0), 0u);
    // The 3 skips "id=" itself; the id then runs up to "&prog=", the next parameter of the request
    // line.
    const auto idStart = request.find("id=") + 3;
    const std::string id = request.substr(idStart, request.find("&prog=") - idStart);
    EXPECT_EQ(DecodeRequestId(id, 1450656789), c.http.Login);
    // Received counts the reply as it came over the wire, head, message and delimiters included,
    // not the length of the payload.
    EXPECT_EQ(c.http.Received, static_cast<std::int64_t>(reply.size()));
}

// Every row of the failure table and the framing edge cases, each served by a fresh peer.
TEST(ConnectHttp, RepliesAndTheirResults) {
    const std::string body407 = "<html>Proxy Authentication Required</html>";
    struct Case {
        const char* name;
        // Rows with a zero byte give the literal's length, as it would otherwise end at that byte:
        // "MsG>ab", the zero and "cd<MsG" make 6 + 1 + 6 = 13. In the chunked rows the sizes are
        // hexadecimal: 22 is the 34 bytes of the opening delimiter, 24 the 36 of the closing one,
        // and ";x=1" is a chunk extension that must not reach the payload.
        std::string reply;
        // As the rows show: 1 is a payload cut out, 2 a message announcing a new version, 3 a
        // reply without an opening delimiter, -2 a refusal by the proxy or the server, -3 a reply
        // that broke off.
        int result;
        // With -2 and 2 the body after the head is kept whole, delimiters included; with 3 and -3
        // Reply is empty. With two blocks the cut runs from the first opening delimiter to the
        // last closing one, so the inner delimiters stay in the payload.
        std::string expectedReply;
        std::vector<Notice> told; // texts compared by their start
    } cases[] = {
        {"payload", kOkHead + kOpen + "abc" + kClose, 1, "abc", {}},
        {"proxy 407",
         "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n" + body407,
         -2,
         body407,
         {{kProxyTextStart, kProxyCaption}}},
        {"407 wins over 200 OK",
         "HTTP/1.0 200 OK\r\nX-Note: 407 \r\n\r\n" + kOpen + "a" + kClose,
         -2,
         kOpen + "a" + kClose,
         {{kProxyTextStart, kProxyCaption}}},
        {"not 200 OK",
         "HTTP/1.0 500 Internal Server Error\r\n\r\n" + kOpen + "a" + kClose,
         -2,
         kOpen + "a" + kClose,
         {{kErrorText, kErrorCaption}}},
        {"new version",
         kOkHead + "MsG>" + kNewVersion + " 21<MsG" + kOpen + "x" + kClose,
         2,
         "MsG>" + kNewVersion + " 21<MsG" + kOpen + "x" + kClose,
         {{kNewVersion + " 21", kMessageCaption}}},
        {"no delimiters, message", kOkHead + "MsG>Wrong login<MsG", 3, "", {{"Wrong login", kMessageCaption}}},
        {"closing delimiter only", kOkHead + "x" + kClose, 3, "", {}},
        {"opening delimiter only: cut short", kOkHead + kOpen + "x", -3, "", {}},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n22\r\n" + kOpen + "\r\n3;x=1\r\nabc\r\n24\r\n" + kClose +
             "\r\n0\r\n\r\n",
         1,
         "abc",
         {}},
        {"chunked, cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n22\r\n" + kOpen, -3, "", {}},
        {"no head: no head checks", "HTTP/1.0 500 Bad\r\n" + kOpen + "p" + kClose, 1, "p", {}},
        {"message markers reversed", kOkHead + "<MsG x MsG>" + kOpen + kClose, 1, "", {}},
        {"empty message", kOkHead + "MsG><MsG" + kOpen + "p" + kClose, 1, "p", {}},
        {"message up to its zero byte",
         kOkHead + std::string("MsG>ab\0cd<MsG", 13) + kOpen + "p" + kClose,
         1,
         "p",
         {{"ab", kMessageCaption}}},
        {"two blocks",
         kOkHead + kOpen + "a" + kClose + "\r\n" + kOpen + "b" + kClose + "tail",
         1,
         "a" + kClose + "\r\n" + kOpen + "b",
         {}},
        {"empty payload", kOkHead + kOpen + kClose, 1, "", {}},
        {"payload bytes kept",
         kOkHead + kOpen + std::string("\r\n\0\xFF \r\n", 7) + kClose,
         1,
         std::string("\r\n\0\xFF \r\n", 7),
         {}},
    };
    for (const auto& c : cases) {
        LoopbackServer server(CannedAnswer{c.reply});
        Client client(server.port());
        EXPECT_EQ(client.http.Execute(), c.result) << c.name;
        EXPECT_EQ(client.http.Reply, c.expectedReply) << c.name;
        EXPECT_EQ(client.http.Received, static_cast<std::int64_t>(c.reply.size())) << c.name;
        // ASSERT, not EXPECT: the loop below indexes both lists by the expected count and would
        // run past the end of a shorter told.
        ASSERT_EQ(client.ui.told.size(), c.told.size()) << c.name;
        for (size_t i = 0; i < c.told.size(); ++i) {
            EXPECT_EQ(client.ui.told[i].caption, c.told[i].caption) << c.name;
            EXPECT_EQ(client.ui.told[i].text.rfind(c.told[i].text, 0), 0u) << c.name;
        }
        // A broken reply is named in the status log, and nothing else is.
        EXPECT_EQ(client.ui.lines.size(), c.result == kResultBrokenReply ? 1u : 0u) << c.name;
        if (!client.ui.lines.empty()) {
            // With an empty reason RefusedReplyLine gives the beginning shared by the refusals of
            // this request, so the reason itself is not compared here. ReplyIsCutAtTheBufferSize
            // compares a whole line.
            EXPECT_EQ(client.ui.lines[0].rfind(RefusedReplyLine("login", ""), 0), 0u) << client.ui.lines[0];
        }
    }
}

TEST(ConnectHttp, NetworkFailuresAreMinusOneWithNothingShown) {
    const std::string refused = "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort());
    struct Case {
        const char* name;
        CannedAnswer answer;
        // Optional because the empty string is a case of its own: "empty host" must overwrite the
        // address, while nullopt leaves the one Client has set.
        std::optional<std::string_view> host; // none: the peer's address
    } cases[] = {
        {"closed without a byte", {"", CannedAnswer::End::Close}, std::nullopt},
        {"never closes", {"", CannedAnswer::End::Hold}, std::nullopt},
        {"stalls after a part", {kOkHead + kOpen + "abc", CannedAnswer::End::Hold}, std::nullopt},
        {"connection refused", {"", CannedAnswer::End::Close}, refused},
        {"name does not resolve", {"", CannedAnswer::End::Close}, "no-such-host.invalid"},
        {"empty host", {"", CannedAnswer::End::Close}, ""},
    };
    for (const auto& c : cases) {
        LoopbackServer server(c.answer);
        Client client(server.port());
        // The rows with End::Hold end only when this wait runs out, so it is cut from 2 seconds to
        // 300 ms.
        client.http.ReceiveTimeoutMs = 300;
        if (c.host) client.http.Host = std::string(*c.host);
        // A leftover value proves that Execute empties Reply itself even when the exchange fails.
        client.http.Reply = "left from before";
        // The stalled row has an opening delimiter and no closing one, like the -3 row of the
        // table above, but there the peer closed the connection. Here the wait ran out, which
        // counts as a network failure: -1, and no line in the status log.
        EXPECT_EQ(client.http.Execute(), -1) << c.name;
        EXPECT_EQ(client.http.Reply, "") << c.name;
        EXPECT_TRUE(client.ui.told.empty()) << c.name;
    }
}

// A server that drips its reply, a byte well inside the wait for the next byte, cannot hold the exchange past
// its deadline: the exchange ends as a time-out with what came so far thrown away. The drip would go on for
// minutes; ending early is the proof.
TEST(ConnectHttp, DrippingServerEndsAtTheExchangeDeadline) {
    // The filler alone is 2,000 bytes at 50 ms each, 100 seconds in all. By the deadline of 600 ms
    // about a dozen bytes can have come, not even the whole head.
    CannedAnswer drip{kOkHead + kOpen + std::string(2'000, 'd') + kClose};
    drip.dripMs = 50;
    LoopbackServer server(drip);
    Client c(server.port());
    // Far longer than the 50 ms between bytes and also longer than the exchange deadline, so the
    // wait for a single byte cannot be what ends this exchange.
    c.http.ReceiveTimeoutMs = 5'000;
    c.http.ExchangeTimeoutMs = 600;
    c.http.Reply = "left from before";
    EXPECT_EQ(c.http.Execute(), -1);
    EXPECT_EQ(c.http.Reply, "");
    // Some bytes but not all: the exchange was under way when it was stopped. The count stays
    // although Reply is emptied.
    EXPECT_GT(c.http.Received, 0);
    EXPECT_LT(c.http.Received, static_cast<std::int64_t>(drip.bytes.size()));
    EXPECT_TRUE(c.ui.told.empty());

    // Within the deadline the same drip is an ordinary reply.
    CannedAnswer shortDrip{kOkHead + kOpen + "abc" + kClose};
    shortDrip.dripMs = 1;
    LoopbackServer quick(shortDrip);
    Client q(quick.port());
    q.http.ExchangeTimeoutMs = 60'000;
    EXPECT_EQ(q.http.Execute(), 1);
    EXPECT_EQ(q.http.Reply, "abc");
}

TEST(ConnectHttp, ResetAfterTheAnswerKeepsWhatCame) {
    // The whole payload is sent before the connection is reset. The read error that may follow
    // must not throw away a reply that already has its closing delimiter.
    LoopbackServer server(CannedAnswer{kOkHead + kOpen + "abc" + kClose, CannedAnswer::End::Reset});
    Client c(server.port());
    EXPECT_EQ(c.http.Execute(), 1);
    EXPECT_EQ(c.http.Reply, "abc");
}

TEST(ConnectHttp, PeerClosingWhileWeSendDoesNotKillTheProcess) {
    LoopbackServer server(CannedAnswer{"", CannedAnswer::End::Close}, /*readRequest=*/false);
    Client c(server.port());
    // 8 MiB, so the client is still sending when the peer closes. Writing to a socket whose peer
    // is gone raises SIGPIPE, which by default ends the process; the test passes only if the
    // client gets an ordinary error instead.
    c.http.DKey.assign(8 << 20, 'k'); // far more than the socket buffers hold
    EXPECT_EQ(c.http.Execute(), -1);
}

TEST(ConnectHttp, ReplyIsCutAtTheBufferSize) {
    const std::string head = kOkHead + kOpen;
    // Chosen so that head, filler and closing delimiter add up to exactly kReceiveBufferSize. With
    // extra = 1 the last byte of the delimiter no longer fits; with extra = 1000 none of the
    // delimiter does.
    const std::size_t fill = kReceiveBufferSize - head.size() - kClose.size();
    struct Case {
        std::size_t extra; // bytes beyond the buffer
        int result;
    } cases[] = {{0, 1}, {1, -3}, {1000, -3}};
    for (const auto& c : cases) {
        // Exactly the buffer: the closing delimiter is its last bytes. Longer: the reply is cut, whatever the
        // buffer holds, and the status log says so.
        LoopbackServer server(CannedAnswer{head + std::string(fill + c.extra, 'z') + kClose});
        Client client(server.port());
        client.http.Request = "getprogram";
        client.http.DKey = "101";
        EXPECT_EQ(client.http.Execute(), c.result) << c.extra;
        // The same figure in all three rows: bytes beyond the buffer are not counted, so Received
        // alone does not tell a full reply from a cut one.
        EXPECT_EQ(client.http.Received, static_cast<std::int64_t>(kReceiveBufferSize));
        EXPECT_EQ(client.http.Reply.size(), c.result == 1 ? fill : 0u);
        // The line names the request together with its DKey, "getprogram 101". A reply that just
        // fills the buffer leaves the log empty.
        EXPECT_EQ(client.ui.lines, c.result == 1 ? std::vector<std::string>{}
                                                 : std::vector<std::string>{RefusedReplyLine(
                                                       "getprogram 101", "ответ длиннее 20480000 байт, его конец не "
                                                                         "прочитан"_w1251)})
            << c.extra;
    }
}

// Which address and port the connection uses, and what the request line names.
TEST(ConnectHttp, TargetAndPortChoice) {
    // One peer serves all the rows and its list of requests grows, which is why each row looks at
    // the last entry.
    LoopbackServer server(CannedAnswer{kOkHead + kOpen + "ok" + kClose});
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* name;
        std::string host, proxyHost, proxyPort;
        std::string requestLineStart;
    } cases[] = {
        {"host with its port, one-character proxy port ignored", "127.0.0.1:" + port, "", "8",
         "POST http://127.0.0.1:" + port + "/"},
        {"proxy port without proxy host reaches the server", "127.0.0.1", "", port, "POST http://127.0.0.1/"},
        {"proxy port wins over the host's port", "127.0.0.1:1", "", port, "POST http://127.0.0.1:1/"},
        {"proxy by dotted address, absolute server address", "tv1.orlamo.ru:8080", "127.0.0.1", port,
         "POST http://tv1.orlamo.ru:8080/login.php"},
        {"proxy by name", "tv1.orlamo.ru", "localhost", port, "POST http://tv1.orlamo.ru/login.php"},
        {"one-character proxy host ignored", "127.0.0.1:" + port, "x", "", "POST http://127.0.0.1:" + port + "/"},
    };
    for (const auto& c : cases) {
        Client client(server.port());
        client.http.Host = c.host;
        client.http.ProxyHost = c.proxyHost;
        client.http.ProxyPort = c.proxyPort;
        EXPECT_EQ(client.http.Execute(), 1) << c.name;
        EXPECT_EQ(client.http.Reply, "ok") << c.name;
        EXPECT_EQ(server.Requests().back().rfind(c.requestLineStart, 0), 0u) << c.name;
    }
}

// An IPv6 server and proxy are reached with the address in brackets, the request bytes as for any host; a bare
// IPv6 address has no port.
TEST(ConnectHttp, IPv6HostsInBracketsWithAndWithoutAPort) {
    LoopbackServer server(orlamo::testing::Loopback::V6, CannedAnswer{kOkHead + kOpen + "ok" + kClose});
    const std::string port = std::to_string(server.port());
    struct Case {
        const char* name;
        // In the bare "::1" the last colon does not start a port: the connection takes its port
        // from proxyPort. With a proxy, the ":81" of the server appears in the request line but is
        // not connected to.
        std::string host, proxyHost, proxyPort;
        std::string requestLineStart;
    } cases[] = {
        {"server by address and port", "[::1]:" + port, "", "", "POST http://[::1]:" + port + "/login.php"},
        {"server in brackets, the port from ProxyPort", "[::1]", "", port, "POST http://[::1]/login.php"},
        {"server without brackets, the port from ProxyPort", "::1", "", port, "POST http://::1/login.php"},
        {"proxy by address", "tv1.orlamo.ru", "[::1]", port, "POST http://tv1.orlamo.ru/login.php"},
        {"proxy by bare address", "tv1.orlamo.ru:81", "::1", port, "POST http://tv1.orlamo.ru:81/login.php"},
    };
    for (const auto& c : cases) {
        Client client(server.port());
        client.http.Host = c.host;
        client.http.ProxyHost = c.proxyHost;
        client.http.ProxyPort = c.proxyPort;
        EXPECT_EQ(client.http.Execute(), 1) << c.name;
        EXPECT_EQ(client.http.Reply, "ok") << c.name;
        // back() of an empty list is undefined, so the test stops here if no request has arrived.
        ASSERT_FALSE(server.Requests().empty()) << c.name;
        EXPECT_EQ(server.Requests().back(), client.http.RequestText) << c.name;
        EXPECT_EQ(server.Requests().back().rfind(c.requestLineStart, 0), 0u) << c.name;
    }
}

// The addresses are tried in turn: one that refuses does not end the exchange while another is left.
TEST(ConnectHttp, EveryAddressIsTriedInTurn) {
    LoopbackServer server(CannedAnswer{kOkHead + kOpen + "ok" + kClose});
    const int unused = orlamo::testing::RefusingLoopbackPort();
    // The order matters: a refusing IPv6 address, a refusing IPv4 one, then the listening peer
    // last. Reaching the third proves that both refusals were passed over.
    std::vector<PeerAddress> peers = ResolvePeers("::1", unused);
    for (const PeerAddress& p : ResolvePeers("127.0.0.1", unused))
        peers.push_back(p);
    for (const PeerAddress& p : ResolvePeers("127.0.0.1", server.port()))
        peers.push_back(p);
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0].family, AF_INET6);
    // Returns a connected descriptor that the caller must close, or -1 when no address accepts.
    const int fd = ConnectFirst(peers, 2'000, 10'000);
    ASSERT_GE(fd, 0);
    // Large enough for an address of either family, so ss_family can be read before the cast to
    // sockaddr_in below.
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    ASSERT_EQ(getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len), 0);
    EXPECT_EQ(peer.ss_family, AF_INET);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in&>(peer).sin_port), server.port());
    close(fd);
    EXPECT_EQ(ConnectFirst({peers[0], peers[1]}, 2'000, 10'000), -1) << "none accepts";
}

TEST(ConnectHttp, ProxyPortThatIsNoNumberThrows) {
    LoopbackServer server(CannedAnswer{kOkHead + kOpen + kClose});
    // Each value has at least two characters, since a single one would count as not given. "99999"
    // is above the highest port, 65535, "00" is port zero, and "8a", " 80" and "-80" are values
    // that a lenient conversion such as atoi would let through.
    for (const char* bad : {"8a", "abc", " 80", "99999", "00", "-80"}) {
        Client c(server.port());
        c.http.ProxyPort = bad;
        EXPECT_THROW(c.http.Execute(), std::invalid_argument) << bad;
    }
    // The port is checked before anything is sent: no request has reached the peer.
    EXPECT_TRUE(server.Requests().empty());
}

TEST(ConnectHttp, RepeatedExchangesLeakNoDescriptor) {
    LoopbackServer ok(CannedAnswer{kOkHead + kOpen + "p" + kClose});
    Client c(ok.port());
    const std::string refused = "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort());
    // Taken after the server and the client exist, so that what they hold open is part of both
    // counts.
    const int before = OpenDescriptors();
    // Each round leaves Execute in three ways: with a payload, with a refused connection and by an
    // exception. A descriptor lost on one of them would add 20 to the count.
    for (int i = 0; i < 20; ++i) {
        c.http.Host = "127.0.0.1:" + std::to_string(ok.port());
        // The previous round left "x1" here, which would make the first Execute of this round
        // throw.
        c.http.ProxyPort.clear();
        EXPECT_EQ(c.http.Execute(), 1);
        c.http.Host = refused;
        EXPECT_EQ(c.http.Execute(), -1);
        c.http.ProxyPort = "x1";
        EXPECT_THROW(c.http.Execute(), std::invalid_argument);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// ---- A real proxy --------------------------------------------------------------------------------------------

namespace {

// tinyproxy on a free loopback port with Basic authorisation, logging into the temp folder; stopped on destruction.
class TinyProxy {
public:
    // Writes the configuration, starts the program and waits up to 100 times 50 ms, about 5
    // seconds, for it to accept. A failure is not reported from here: the tests check Accepts()
    // before they use the proxy.
    TinyProxy(const std::filesystem::path& program, const std::string& user, const std::string& password) {
        port_ = orlamo::testing::UnusedLoopbackPort();
        const auto conf = dir_ / "tinyproxy.conf";
        orlamo::testing::WriteFile(conf, "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nAllow 127.0.0.1\n" +
                                             "BasicAuth " + user + " " + password + "\nLogFile \"" +
                                             (dir_ / "tinyproxy.log").string() + "\"\nLogLevel Info\nTimeout 30\n" +
                                             "MaxClients 4\n");
        const std::string programText = program.string(), confText = conf.string();
        // "-d" keeps tinyproxy in the foreground, so pid_ is the proxy itself and not a parent
        // that exits at once. The casts are there because posix_spawn takes char* const[]; it does
        // not change the strings.
        char* argv[] = {const_cast<char*>(programText.c_str()), const_cast<char*>("-d"), const_cast<char*>("-c"),
                        const_cast<char*>(confText.c_str()), nullptr};
        // posix_spawn returns an error number rather than -1, and after a failure the value in
        // pid_ is not to be relied on, so it is set back to "no child".
        if (posix_spawn(&pid_, programText.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        // Ready once it accepts connections.
        for (int i = 0; i < 100 && pid_ > 0 && !Accepts(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~TinyProxy() {
        // The guard matters: kill with -1 signals every process the user may signal, and with 0
        // the whole process group of the test.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child so that no zombie stays. It also means the proxy has ended before
            // dir_, destroyed after this body, goes away with its log file.
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    // Tries a plain connection and closes it without sending anything. The constructor uses it to
    // wait for the proxy, the tests to make sure that it runs.
    bool Accepts() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }

private:
    orlamo::testing::TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace

TEST(ConnectHttp, RealProxyWithBasicAuthorisation) {
    const auto program = orlamo::testing::FindOnPath("tinyproxy");
    if (program.empty()) GTEST_SKIP() << "tinyproxy is not installed";
    const std::string password = "Pr0xy-s3cret";
    TinyProxy proxy(program, "editor", password);
    ASSERT_TRUE(proxy.Accepts());
    LoopbackServer server(CannedAnswer{kOkHead + "MsG>hi<MsG" + kOpen + "through the proxy" + kClose});

    // The caption tells the two refusals apart. Missing credentials get a 407 and the proxy
    // caption; a wrong password gets a 401, which is handled like any other reply that is not 200
    // OK and gets the error caption. Both give -2.
    struct Case {
        const char* name;
        std::string user, password;
        int result;
        std::string caption;
    } cases[] = {
        {"right credentials", "editor", password, 1, kMessageCaption},
        {"no credentials: 407", "", "", -2, kProxyCaption},
        {"wrong password: 401", "editor", "wrong", -2, kErrorCaption},
        {"password without user: 407", "", password, -2, kProxyCaption},
    };
    for (const auto& c : cases) {
        Client client(server.port());
        client.http.Host = "127.0.0.1:" + std::to_string(server.port());
        client.http.ProxyHost = "127.0.0.1";
        client.http.ProxyPort = std::to_string(proxy.port());
        client.http.ProxyUser = c.user;
        client.http.ProxyPassword = c.password;
        // Non-ASCII bytes in the body, looked up again below in what the proxy passed on.
        client.http.DKey = "Первый"_w1251;
        EXPECT_EQ(client.http.Execute(), c.result) << c.name;
        ASSERT_EQ(client.ui.told.size(), 1u) << c.name;
        EXPECT_EQ(client.ui.told[0].caption, c.caption) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(client.http.Reply, "through the proxy");
        }
        // The password travels only inside the Proxy-Authorization header, never in anything shown.
        for (const auto& n : client.ui.told)
            EXPECT_EQ(n.text.find(password), std::string::npos) << c.name;
        EXPECT_TRUE(client.ui.lines.empty());
    }
    // Only the authorised request reached the server, with its body intact and the credentials taken off.
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string forwarded = server.Requests()[0];
    // The id is empty because this test sets no Login; 20 is the Prog that Client sets.
    EXPECT_NE(forwarded.find("/login.php?id=&prog=20&time="), std::string::npos) << forwarded;
    EXPECT_NE(forwarded.find("\r\n\r\nПервый\r\n--1BEF0A57BE110FD467A--\r\n"_w1251), std::string::npos);
    EXPECT_EQ(forwarded.find("Proxy-Authorization"), std::string::npos);
}

// A server behind a real proxy answers HTTP/1.1 with chunked transfer: whatever the proxy passes on, the payload
// comes out without its chunk framing.
TEST(ConnectHttp, AChunkedReplyThroughARealProxyIsDecoded) {
    const auto program = orlamo::testing::FindOnPath("tinyproxy");
    if (program.empty()) GTEST_SKIP() << "tinyproxy is not installed";
    TinyProxy proxy(program, "editor", "pw");
    ASSERT_TRUE(proxy.Accepts());
    // "06.00 News\r\n" is 12 bytes, so the filler brings the text to 0x69 = 105 bytes, the size
    // announced for its chunk below. Change the text and both figures must follow.
    const std::string text = "06.00 News\r\n" + std::string(0x69 - 12, 'x');
    // The delimiters and the text travel in chunks of their own, 0x22, 0x69 and 0x24 bytes, ended
    // by the zero chunk. If the framing were left in, Reply would begin with the "69" line.
    LoopbackServer server(CannedAnswer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                       "22\r\n" +
                                       kOpen + "\r\n69\r\n" + text + "\r\n24\r\n" + kClose + "\r\n0\r\n\r\n"});
    Client client(server.port());
    client.http.ProxyHost = "127.0.0.1";
    client.http.ProxyPort = std::to_string(proxy.port());
    client.http.ProxyUser = "editor";
    client.http.ProxyPassword = "pw";
    EXPECT_EQ(client.http.Execute(), 1);
    EXPECT_EQ(client.http.Reply, text);
    EXPECT_TRUE(client.ui.lines.empty());
}
