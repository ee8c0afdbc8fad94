// The orlamo-service program on an ephemeral loopback port: one client after another, silent, cut-short, malformed
// and oversized requests among them, then ordinary exchanges; it ends cleanly after --max-requests. Under the
// sanitizer build a leak would make its exit code non-zero.
#include "net/credentials.h"
#include "net/http_message.h"
#include "platform/w1251_literal.h"
#include "support/service_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orlamo::service {
namespace {

using orlamo::testing::BinDir;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;

using orlamo::testing::ServiceProcess;

// Opens a blocking connection to the service on loopback. Returns the descriptor, which the caller
// must close, or -1 when the connection fails.
int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A receive that waits 15 seconds fails with -1 instead of hanging the test. That also keeps a
    // stuck service apart from one that closed the connection, for which recv returns 0.
    timeval tv{15, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes (a refused rest is tolerated: the service may answer before reading everything) and reads
// until the service closes the connection.
std::string Exchange(int port, const std::string& bytes) {
    // The sending side is never shut down, so the service has to find the end of a request from
    // its bytes or from its own read timeout.
    const int fd = Connect(port);
    if (fd < 0) return "<no connection>";
    // send may take only part of the bytes, so the loop goes on from where the last call stopped.
    for (std::size_t sent = 0; sent < bytes.size();) {
        // Without MSG_NOSIGNAL, writing to a connection the service has already closed would raise
        // SIGPIPE and end the test program. With it send just returns -1 and the loop stops.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string got;
    char buf[65536];
    // Ends on 0 when the service closes and on -1 for an error or timeout; what came before is
    // returned either way.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return got;
}

// The credential must be built for the same password bytes as the accounts file holds; the service
// decodes it with the time given here.
std::string ClientRequest(std::string_view kind, std::string_view credential, std::string_view dkey) {
    net::RequestFields f;
    f.host = "127.0.0.1";
    f.request = kind;
    f.prog = "20";
    f.login = credential;
    f.dkey = dkey;
    return net::BuildRequestText(f, 1709539237);
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The service is told to end after nine connections, and the test makes nine: silent, half-way,
// three refused ones, login, wrong password, section and rules. An exchange added or removed here
// needs --max-requests changed with it, or WaitForExit fails.
TEST(ServiceProcess, ServesOneClientAfterAnother) {
    TempDir dir;
    // A subscriber with a Cyrillic password ("пароль") and the demo one.
    WriteFile(dir / "accounts.txt", std::string("# login password shift\ntv1234 tvdemo\n\ntv0777 пароль 3\n"_w1251));
    // 250 bytes in sections of 100 leave a short last section: the request for offset 200 gets the
    // remaining 50.
    std::string update(250, 'u');
    update[0] = '\0';
    WriteFile(dir / "new.exe", update);
    // Port 0 lets the system choose a free port, which Port() then reports. The read timeout of
    // 300 ms is what ends the silent and half-way connections, long before this side's 15 seconds
    // run out.
    ServiceProcess service({"--port",
                            "0",
                            "--accounts",
                            (dir / "accounts.txt").string(),
                            "--channels",
                            "2",
                            "--days",
                            "1",
                            "--items",
                            "5",
                            "--start-date",
                            "04.03.2024",
                            "--new-version",
                            (dir / "new.exe").string(),
                            "--announce-new-version",
                            "--section-size",
                            "100",
                            "--read-timeout-ms",
                            "300",
                            "--max-requests",
                            "9",
                            "--quiet"});
    ASSERT_GT(service.Port(), 0);
    const int port = service.Port();
    // The number 777 stands for the login tv0777, and the password is in Windows-1251 just as it
    // was written to the file.
    const std::string cyrillic = net::CredentialString(777, "пароль"_w1251);

    // A client that connects and says nothing is dropped; one that stops half-way hears 408.
    const int silent = Connect(port);
    ASSERT_GE(silent, 0);
    char byte;
    // 0 means an orderly close without a single byte sent; an answer would give 1 and a timeout
    // -1.
    EXPECT_EQ(recv(silent, &byte, 1, 0), 0) << "closed by the service";
    close(silent);
    // The header line is complete but the blank line never comes, so the service waits until its
    // timeout. Thirteen characters cover the version, the status code and the space after it.
    EXPECT_EQ(Exchange(port, "POST /login.php?time=5 HTTP/1.0\r\nContent-Length: 10\r\n").substr(0, 13),
              "HTTP/1.0 408 ");

    EXPECT_EQ(Exchange(port, "hello\r\n\r\n").substr(0, 13), "HTTP/1.0 400 ");
    // The head declares 100,000,000 bytes and one mebibyte really follows, so the service can
    // answer while the client is still sending.
    std::string huge = "POST /login.php?time=5 HTTP/1.0\r\nContent-Length: 100000000\r\n\r\n";
    huge += std::string(1 << 20, 'x');
    EXPECT_EQ(Exchange(port, huge).substr(0, 13), "HTTP/1.0 413 ");
    // A request line that never ends must be refused for its size, not buffered until the timeout,
    // which would give 408.
    EXPECT_EQ(Exchange(port, "POST /" + std::string(70000, 'a')).substr(0, 13), "HTTP/1.0 413 ");

    // Ordinary exchanges, read by the client's reply reader.
    const auto login = net::ClassifyReply(Exchange(port, ClientRequest("login", cyrillic, "")));
    EXPECT_EQ(login.result, 2) << "the new-version notice comes with the login";
    EXPECT_EQ(Count(login.reply, "INSERT INTO PROGRAM"), 6u); // two table schedules, three texts, one file
    EXPECT_EQ(Count(login.reply, ", 3, 1, '"), 6u) << "SHIFTTIME of this subscriber, then COUNTS";

    // Same login, wrong password: the refusal is an ordinary reply with result 3 and a message,
    // not an HTTP error.
    const auto wrong = net::ClassifyReply(Exchange(port, ClientRequest("login", net::CredentialString(777, "x"), "")));
    EXPECT_EQ(wrong.result, 3);
    ASSERT_TRUE(wrong.message.has_value());

    const auto section = net::ClassifyReply(Exchange(port, ClientRequest("newversion", cyrillic, "200")));
    EXPECT_EQ(section.result, 1);
    EXPECT_EQ(section.reply, update.substr(200));

    // The demo account from the file works beside the Cyrillic one.
    const auto rules =
        net::ClassifyReply(Exchange(port, ClientRequest("sokr", net::CredentialString(1234, "tvdemo"), "")));
    EXPECT_EQ(rules.result, 1);
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" check.
    EXPECT_EQ(rules.reply.rfind("DELETE FROM SOKR;", 0), 0u);

    EXPECT_EQ(service.WaitForExit(10000), 0) << "ends after nine connections";
}

// Exit code 2 goes with options or files the program cannot accept, and the usage text is then
// required on the error output. The bind address gives 1 instead, and --help ends with 0.
TEST(ServiceProcess, RefusesBadOptions) {
    TempDir dir;
    WriteFile(dir / "bad.txt", "tv12 short\n");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"--port", "http"}, 2},
        {{"--port", "70000"}, 2},
        {{"--frobnicate"}, 2},
        {{"--start-date", "2024-03-04"}, 2},
        {{"--accounts", (dir / "none.txt").string()}, 2},
        {{"--accounts", (dir / "bad.txt").string()}, 2},
        {{"--announce-new-version"}, 2},
        {{"--bind", "256.0.0.1"}, 1},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        const auto r = RunProgram(BinDir() / "orlamo-service", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << "\n" << r.err;
        if (c.exitCode == 2) {
            EXPECT_NE(r.err.find("usage:"), std::string::npos);
        }
    }
}

} // namespace
} // namespace orlamo::service
