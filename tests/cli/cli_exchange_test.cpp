// orlamo-cli exchange through the real executable against a loopback peer: payload, messages and exit codes.
#include "net/credentials.h"
#include "net/http_message.h"
#include "platform/w1251_literal.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orlamo;
using orlamo::testing::CannedAnswer;
using orlamo::testing::LoopbackServer;
using orlamo::testing::RunProgram;

namespace {

// Starts the real program against a loopback server that gives one prepared reply, then checks
// both ends of the exchange. On the program's side these are the payload on stdout, the message
// and result line on stderr, and the exit code; on the server's side, the recorded request. The
// server must be created before the arguments are put together, because they carry its port. For
// input that has to be refused, an empty request list shows that nothing was sent.
std::filesystem::path Cli() {
    return orlamo::testing::BinDir() / "orlamo-cli";
}

// The headers end here and give no length, so under HTTP/1.0 the body runs until the connection
// closes. That lets each test append whatever body it needs.
const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";
const std::string kOpen(net::kPayloadOpen);
const std::string kClose(net::kPayloadClose);

} // namespace

TEST(CliExchange, SendsTheCredentialAndPrintsPayloadAndMessage) {
    // The length is given because the text holds a zero byte: 31 characters of SQL, CR, LF, the
    // zero and 0xFF make 35. Without it the string would stop at 33 and the test would lose its
    // binary tail.
    const std::string payload("insert into PROGRAM values (1);\r\n\0\xFF", 35);
    // The message stands before the payload in one body, and the program has to part them: payload
    // to stdout byte for byte, message to stderr.
    LoopbackServer server(CannedAnswer{kOk + std::string("MsG>Привет<MsG"_w1251) + kOpen + payload + kClose});
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    auto r = RunProgram(Cli(), {"exchange", "--host", host, "--request", "getprogram", "--dkey", "1000", "--login-name",
                                "tv1234", "--password", std::string("пароль"_w1251)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, payload);
    // "Сообщение: Привет"
    EXPECT_EQ(r.err, "Сообщение: Привет\nresult: 1\n");

    // The request names the host with its port, the kind, prog 20 and an id that decodes to the credential.
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    const std::string start = "POST http://" + host + "/getprogram.php?id=";
    // rfind from position 0 matches only at the very start, so this is a prefix test.
    ASSERT_EQ(request.rfind(start, 0), 0u) << request;
    const auto idEnd = request.find("&prog=20&time=");
    ASSERT_NE(idEnd, std::string::npos);
    const std::string id = request.substr(start.size(), idEnd - start.size());
    // 14 is the length of "&prog=20&time="; stoll then reads the digits and stops at the first
    // other character.
    const std::int64_t time = std::stoll(request.substr(idEnd + 14));
    // The id can be decoded only with the time sent in the same request, so both are cut from it.
    // The login tv1234 enters the credential as the number 1234.
    EXPECT_EQ(net::DecodeRequestId(id, time), net::CredentialString(1234, "пароль"_w1251));
    // The body follows the blank line and begins with the --dkey value on a line of its own.
    EXPECT_NE(request.find("\r\n\r\n1000\r\n"), std::string::npos);
}

TEST(CliExchange, ExitCodesFollowTheResult) {
    // Positive results exit 0: payload (1), message alone (2), neither (3). Negative ones exit 1:
    // a body that breaks off (-3), an HTTP error status (-2), no reply at all (-1). The chunked
    // reply announces a chunk of 3 bytes but never sends the closing zero chunk, so it counts as
    // cut short too.
    struct Case {
        std::string reply;
        int exitCode;
        const char* resultLine;
    } cases[] = {
        {kOk + kOpen + "p" + kClose, 0, "result: 1\n"},
        {kOk + std::string("MsG>Вышла новая версия<MsG"_w1251), 0, "result: 2\n"},
        {kOk + "nothing", 0, "result: 3\n"},
        {kOk + kOpen + "p, cut short", 1, "result: -3\n"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n" + kOpen.substr(0, 3), 1, "result: -3\n"},
        {"HTTP/1.0 404 Not Found\r\n\r\n", 1, "result: -2\n"},
        {"", 1, "result: -1\n"},
    };
    for (const auto& c : cases) {
        LoopbackServer server(CannedAnswer{c.reply});
        auto r = RunProgram(Cli(),
                            {"exchange", "--host", "127.0.0.1:" + std::to_string(server.port()), "--request", "login"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.resultLine << r.err;
        // Only the end is compared, since a message may come before the result line, as in the
        // case with result 2.
        EXPECT_TRUE(r.err.ends_with(c.resultLine)) << r.err;
    }
}

// The passwords need not stand on the command line, where every local user sees them: "-" reads a line of
// standard input (the login's first, then the proxy's), one not given comes from the environment, and a word on
// the command line wins over the environment.
TEST(CliExchange, PasswordsFromStandardInputOrTheEnvironment) {
    constexpr std::string_view kLogin = "пароль"_w1251; // named: clang 14 cannot build a string from it directly
    constexpr std::string_view kProxy = "прокси"_w1251;
    const std::string login(kLogin);
    const std::string proxy(kProxy);
    // A null loginEnv or proxyEnv leaves that variable unset; the last two fields are the
    // passwords that must arrive. The inputs end in CR LF, in LF and in nothing, and none of these
    // endings may become part of a password.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        const char* loginEnv;
        const char* proxyEnv;
        std::string loginPassword;
        std::string proxyPassword;
    } cases[] = {
        {"both from stdin",
         {"--password", "-", "--proxy-password", "-"},
         login + "\r\n" + proxy + "\n",
         nullptr,
         nullptr,
         login,
         proxy},
        {"both from the environment", {}, "", "env-login", "env-proxy", "env-login", "env-proxy"},
        {"the command line wins",
         {"--password", "word", "--proxy-password", "pword"},
         "",
         "env-login",
         "env-proxy",
         "word",
         "pword"},
        {"login from stdin, proxy from the environment",
         {"--password", "-"},
         login,
         nullptr,
         "env-proxy",
         login,
         "env-proxy"},
    };
    for (const auto& c : cases) {
        LoopbackServer server(CannedAnswer{kOk + kOpen + "p" + kClose});
        std::vector<std::string> args = {"exchange",
                                         "--host",
                                         "srv.example",
                                         "--request",
                                         "login",
                                         "--login-name",
                                         "tv1234",
                                         "--proxy-host",
                                         "127.0.0.1",
                                         "--proxy-port",
                                         std::to_string(server.port()),
                                         "--proxy-user",
                                         "desk"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Set in the test's own environment, which the started program inherits.
        if (c.loginEnv) setenv("ORLAMO_PASSWORD", c.loginEnv, 1);
        if (c.proxyEnv) setenv("ORLAMO_PROXY_PASSWORD", c.proxyEnv, 1);
        auto r = RunProgram(Cli(), args, c.input);
        // Cleared before the checks: a failing ASSERT leaves the test at once, and a variable
        // still set would supply a password to later cases and tests.
        unsetenv("ORLAMO_PASSWORD");
        unsetenv("ORLAMO_PROXY_PASSWORD");
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        ASSERT_EQ(server.Requests().size(), 1u) << c.name;
        const std::string request = server.Requests()[0];
        const auto idStart = request.find("id=") + 3;
        const auto idEnd = request.find("&prog=20&time=");
        ASSERT_NE(idEnd, std::string::npos) << c.name;
        const std::int64_t time = std::stoll(request.substr(idEnd + 14));
        // The login's password is proved by decoding the id, the proxy's by the Basic header
        // below, so two passwords read in the wrong order would fail both checks.
        EXPECT_EQ(net::DecodeRequestId(request.substr(idStart, idEnd - idStart), time),
                  net::CredentialString(1234, c.loginPassword))
            << c.name;
        // Basic authorization is the Base64 of user:password, here over the password's
        // Windows-1251 bytes as they were given.
        EXPECT_NE(request.find("Proxy-Authorization: Basic " + net::Base64("desk:" + c.proxyPassword) + "\r\n"),
                  std::string::npos)
            << c.name;
    }

    // A login name with no password anywhere, or "-" with nothing on standard input: refused before connecting.
    LoopbackServer server(CannedAnswer{kOk});
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"--password", "-"}}) {
        std::vector<std::string> args = {"exchange", "--host", host, "--request", "login", "--login-name", "tv1234"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = RunProgram(Cli(), args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // The refusal names the source that came up empty: the variable when no option was given,
        // standard input when "-" was.
        EXPECT_NE(r.err.find(extra.empty() ? "ORLAMO_PASSWORD" : "standard input"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(CliExchange, RefusesBadInputWithoutConnecting) {
    LoopbackServer server(CannedAnswer{kOk});
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // In turn: a login name with too few digits, a login without a password, no --request, a port
    // that is not a number, and an option without its value. The second case needs ORLAMO_PASSWORD
    // to be unset, or a password would be found.
    const std::vector<std::vector<std::string>> cases = {
        {"exchange", "--host", host, "--request", "login", "--login-name", "tv12", "--password", "p"},
        {"exchange", "--host", host, "--request", "login", "--login-name", "tv1234"},
        {"exchange", "--host", host},
        {"exchange", "--host", host, "--request", "login", "--proxy-port", "80a"},
        {"exchange", "--host", host, "--request", "login", "--proxy-password"},
    };
    for (const auto& args : cases) {
        auto r = RunProgram(Cli(), args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        // stdout carries payload only, so a refusal must leave it empty and explain itself on
        // stderr.
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A service on the IPv6 loopback, named as "[::1]:port".
TEST(CliExchange, ReachesAServiceOnTheIPv6Loopback) {
    LoopbackServer server(orlamo::testing::Loopback::V6, CannedAnswer{kOk + kOpen + "six" + kClose});
    // The brackets keep the colons of the address apart from the one before the port.
    const auto r = RunProgram(Cli(), {"exchange", "--host=[::1]:" + std::to_string(server.port()), "--request=login"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "six");
    ASSERT_EQ(server.Requests().size(), 1u);
    // The request line must keep the brackets as well, or the port could not be told from the
    // address.
    EXPECT_EQ(server.Requests()[0].rfind("POST http://[::1]:" + std::to_string(server.port()) + "/login.php?", 0), 0u);
}
