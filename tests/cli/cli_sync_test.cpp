// orlamo-cli sync as a newsroom's overnight job would run it, against orlamo-service on loopback: exit codes,
// status lines and messages, the credential from the user's settings, and a run killed in the middle.
#include "../net/sync_fixture.h"
#include "net/credentials.h"
#include "net/http_message.h"
#include "net/synchronisation.h"
#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/programme_status.h"
#include "store/schema.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlamo::cp1251::literals;
using orlamo::net::testing::ServiceProcess;
using orlamo::testing::BinDir;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;

namespace {

// Named views first: clang 14 cannot build a std::string straight from the literal in an initialiser.
constexpr std::string_view kRequestLineText = "Запрос списка новых поступлений.\n";
constexpr std::string_view kSummaryText = "Всего загружено: ";
constexpr std::string_view kSummaryEndText = " новых программ.\n";
constexpr std::string_view kWrongLoginText = "Неверный логин";
// The checks below join these with + to each other and to std::to_string results, which a
// string_view does not allow, so they are kept as std::string.
const std::string kRequestLine(kRequestLineText);
const std::string kSummary(kSummaryText);
const std::string kSummaryEnd(kSummaryEndText);
const std::string kWrongLogin(kWrongLoginText);

std::filesystem::path Cli() {
    return BinDir() / "orlamo-cli";
}

// With login false neither name nor password is passed, so the run has to take its credential from
// somewhere else. The host is given either way.
std::vector<std::string> SyncArgs(const std::string& db, const std::string& host, bool login = true) {
    std::vector<std::string> args = {"sync", "--db", db, "--host", host};
    if (login) args.insert(args.end(), {"--login-name", "tv1234", "--password", "tvdemo"});
    return args;
}

// An empty start matches every line. A last line without a line end counts, while a line end at
// the very end opens no further line: "a\nb" and "a\nb\n" both give 2. A remainder shorter than
// start simply compares unequal.
std::size_t CountLines(const std::string& text, const std::string& start) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t eol = text.find('\n', at);
        n += text.compare(at, start.size(), start) == 0;
        if (eol == std::string::npos) break;
        at = eol + 1;
    }
    return n;
}

// Programmes marked downloaded whose items are not all there (a table programme has days x items rows).
std::vector<std::int64_t> Incomplete(orlamo::store::Transaction& tx, int itemsEach) {
    std::vector<std::int64_t> out;
    // The subquery gives 0, not null, for a programme without items, so such a one is listed too.
    // Programmes with any other status, or none yet, are left out, as nothing is claimed of their
    // items.
    for (const auto& row : orlamo::store::Query(
             tx, "select DATEKEY, (select count(*) from P where P.DATEKEY = PROGRAM.DATEKEY) from PROGRAM "
                 "where TYPES = 'TAB' and STATUS = '" +
                     std::string(orlamo::store::kStatusNewDownload) + "'"))
        if (row[1].AsInt() != itemsEach) out.push_back(row[0].AsInt());
    return out;
}

} // namespace

TEST(CliSync, RunsToItsEndAndTellsWhenItCannot) {
    orlamo::testing::IsolatedUserConfig config;
    TempDir dir;
    const std::string db = (dir / "ORB.gdb").string();
    ServiceProcess service({"--channels", "2", "--days", "1", "--items", "3"});
    ASSERT_GT(service.Port(), 0);

    // The directory is fresh, so this run starts without a store. The later runs of this test use
    // the same path and rely on what this one leaves there.
    auto first = RunProgram(Cli(), SyncArgs(db, service.Host()));
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out.rfind(kRequestLine, 0), 0u) << first.out;
    // Every line but the request line and the summary is taken to report one programme: 5 lines
    // mean 3 programmes. The check of the summary below holds only if its figure agrees with that
    // count.
    const std::size_t downloaded = CountLines(first.out, "") - 2;
    EXPECT_GE(downloaded, 3u);
    EXPECT_NE(first.out.find(kSummary + std::to_string(downloaded) + kSummaryEnd), std::string::npos);
    EXPECT_NE(first.err.find("Восстановлена"), std::string::npos); // rules

    // The credential from the user's settings, as the account dialog stores it.
    orlamo::platform::Settings::WriteText(
        "UserID", orlamo::platform::Protect(orlamo::net::EncodeUserId(orlamo::net::CredentialString(1234, "tvdemo"),
                                                                      orlamo::net::SeededAddends(7))));
    auto second = RunProgram(Cli(), SyncArgs(db, service.Host(), false));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // The whole output is compared, so a programme fetched a second time would show as a line
    // between these two as well as in the figure.
    EXPECT_EQ(second.out, kRequestLine + kSummary + "0" + kSummaryEnd);

    // A server whose reply to the login carries no data.
    orlamo::testing::LoopbackServer empty(orlamo::testing::CannedAnswer{"HTTP/1.0 200 OK\r\n\r\nnothing"});
    constexpr std::string_view kNoConnection = "Нет соединения"; // named for clang 14
    // Exit code 1 stands for a run that was tried and failed, 2 for arguments that were refused.
    // The text in inErr need only occur somewhere in stderr.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string inErr;
    } cases[] = {
        {"reply without data", SyncArgs(db, "127.0.0.1:" + std::to_string(empty.port())), 1, "carried no data"},
        {"wrong password",
         {"sync", "--db", db, "--host", service.Host(), "--login-name", "tv1234", "--password", "x"},
         1,
         kWrongLogin},
        {"server unreachable", SyncArgs(db, "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort())), 1,
         std::string(kNoConnection)},
        {"login without password", {"sync", "--db", db, "--login-name", "tv1234"}, 2, "needs a password"},
        {"stray word", {"sync", "now"}, 2, "usage"},
    };
    for (const auto& c : cases) {
        auto r = RunProgram(Cli(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.name << "\n" << r.err;
    }
}

// A server or proxy that answers HTTP/1.1 with chunked transfer has its framing taken off: the stored text is the
// programme's own. A reply longer than the receive buffer, or whose chunk stream is broken, stores nothing: the
// programme stays announced, the status log names the request and what was wrong, the run exits 1, and the next
// run fetches it. A login reply cut short runs nothing.
TEST(CliSync, ABrokenReplyIsNeverStoredAndTheRunSaysSo) {
    orlamo::testing::IsolatedUserConfig config;
    TempDir dir;
    const std::string db = (dir / "ORB.gdb").string();
    // There is no Content-Length, so the header does not tell how long the body should be. Whether
    // such a reply is complete shows only in the closing delimiter of the payload.
    const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
    const std::string open(orlamo::net::kPayloadOpen), close(orlamo::net::kPayloadClose);
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // STATUS is not among the columns, so the new row has none until its text is stored;
    // contents() shows that state as "<announced>".
    const auto announce = [](int key) {
        return "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) values (" + std::to_string(key) +
               ", '04.03.2024', 'Channel " + std::to_string(key) + "', 'R', 'TXT');\r\n";
    };
    // The delimiters in chunks of their own, the text in chunks of 0x69 bytes: chunk-size lines "69" inside it.
    const auto chunked = [&](const std::string& body) {
        std::string out = chunkedHead;
        for (const std::string& part : {open, body, close}) {
            // An empty part writes no chunk at all. That matters, since a chunk of size 0 would
            // end the stream before the parts after it.
            for (std::size_t at = 0; at < part.size(); at += 0x69) {
                const std::string piece = part.substr(at, 0x69);
                char size[20];
                // Chunk sizes are hexadecimal without a prefix, so a full piece of 105 bytes is
                // announced as "69" and the six bytes of "mended" as "6".
                std::snprintf(size, sizeof size, "%zx", piece.size());
                out += size + std::string("\r\n") + piece + "\r\n";
            }
        }
        return out + "0\r\n\r\n";
    };
    std::string text;
    // The hours 6 to 9 give 16 lines of 19 bytes and the hours 10 to 15 give 24 lines of 20, 784
    // bytes in all. Chunked, that is seven pieces of 105 bytes and one of 49, so chunk ends fall
    // inside lines.
    for (int i = 0; i < 40; ++i)
        text += std::to_string(6 + i / 4) + "." + std::to_string(i % 4) + "5 Channel news\r\n";
    // Both delimiters are in place, so length is the only thing wrong with this reply: the filler
    // alone is as long as the buffer, and header and delimiters come on top.
    const std::string tooLong = ok + open + std::string(orlamo::net::kReceiveBufferSize, 'z') + close;
    // A bad size line in the middle of the text.
    std::string malformed = chunked(text);
    // The search starts behind the header and stops at the first size line "69"; the + 2 steps
    // over the CR LF before it. Since x is no hexadecimal digit, the size cannot be read, and as
    // two bytes replace two, nothing else moves. The text must be at least 105 bytes long, or
    // there is no such line to find.
    malformed.replace(malformed.find("\r\n69\r\n", chunkedHead.size()) + 2, 2, "6x");

    // Switches the same server from broken to good replies between two runs. It is atomic so that
    // the handler may read it on another thread than the test's. The handler holds this and the
    // strings above by reference, so they have to be declared before the server and outlive it.
    std::atomic<bool> mended{false};
    orlamo::testing::LoopbackServer server([&](const std::string& request) {
        const auto asks = [&](const std::string& what) { return request.find(what) != std::string::npos; };
        // The blank line before the number ties it to the start of the request body and the CR LF
        // after it to its end, so 101 would not match a request for 1010.
        const auto key = [&](int k) { return asks("getprogram.php") && asks("\r\n\r\n" + std::to_string(k) + "\r\n"); };
        if (asks("/login.php")) { // the next run has all four
            // Once mended, the reply announces nothing. The second run can therefore learn of 102
            // and 103 only from the rows the first run left in the store.
            return orlamo::testing::CannedAnswer{
                ok + open + (mended ? "" : announce(101) + announce(102) + announce(103) + announce(104)) + close};
        }
        if (asks("/sokr.php")) {
            return orlamo::testing::CannedAnswer{ok + open +
                                                 "insert into SOKR (FIND_TYPE, PRIOR) values ('a', 1);\r\n"
                                                 "insert into SOKR (FIND_TYPE, PRIOR) values ('b', 2);\r\n"
                                                 "insert into SOKR (FIND_TYPE, PRIOR) values ('c', 3);\r\n" +
                                                 close};
        }
        if (key(101)) return orlamo::testing::CannedAnswer{chunked(text)};
        if (key(102)) return orlamo::testing::CannedAnswer{mended ? ok + open + "whole" + close : tooLong};
        if (key(103)) return orlamo::testing::CannedAnswer{mended ? chunked("mended") : malformed};
        // Programme 104 is answered here, and so is any request not recognised above; an
        // unexpected one does not fail at this point.
        return orlamo::testing::CannedAnswer{ok + open + "plain" + close};
    });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // Store and transaction are locals, so they are gone on return and do not stand in the way of
    // the next run. Ordering by key puts programmes 101 to 104 at fixed places in the result.
    const auto contents = [&] {
        auto store = orlamo::store::OpenOrCreateStore(db, orlamo::store::kDefaultStorePassword);
        orlamo::store::Transaction tx(store);
        tx.Start();
        std::vector<std::string> out;
        for (const auto& row : orlamo::store::Query(
                 tx, "select coalesce(STATUS, '<announced>'), coalesce(TEXT, '<none>') from PROGRAM order by DATEKEY"))
            out.push_back(row[0].AsBytes() + ": " + row[1].AsBytes());
        return out;
    };
    const std::string downloaded = std::string(orlamo::store::kStatusNewDownload) + ": ";
    // The figure is written out here while tooLong is sized by kReceiveBufferSize, so a change of
    // that constant has to be checked against this text.
    constexpr std::string_view kLongerText = "отклонён: ответ длиннее 20480000 байт"; // named for clang 14
    constexpr std::string_view kMalformedText = "отклонён: поблочная передача (chunked) нарушена";

    auto first = RunProgram(Cli(), SyncArgs(db, host));
    EXPECT_EQ(first.exitCode, 1) << first.err;
    // 104 comes after the two broken replies and is stored all the same: a broken reply does not
    // stop the run.
    EXPECT_EQ(contents(), (std::vector<std::string>{downloaded + text, "<announced>: <none>", "<announced>: <none>",
                                                    downloaded + "plain"}));
    EXPECT_NE(first.out.find("\"getprogram 102\" " + std::string(kLongerText)), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("\"getprogram 103\" " + std::string(kMalformedText)), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(kSummary + "2" + kSummaryEnd), std::string::npos) << first.out;
    EXPECT_NE(first.err.find("2 programme(s) came with a broken reply"), std::string::npos) << first.err;

    mended = true;
    auto second = RunProgram(Cli(), SyncArgs(db, host));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(contents(), (std::vector<std::string>{downloaded + text, downloaded + "whole", downloaded + "mended",
                                                    downloaded + "plain"}));

    // A login script cut short is not run.
    orlamo::testing::LoopbackServer cutLogin(orlamo::testing::CannedAnswer{ok + open + announce(201) + "insert"});
    auto third = RunProgram(Cli(), SyncArgs(db, "127.0.0.1:" + std::to_string(cutLogin.port())));
    EXPECT_EQ(third.exitCode, 1) << third.err;
    EXPECT_NE(third.out.find("\"login\" "), std::string::npos) << third.out;
    // The cut script holds one whole insert, for 201, before the fragment. Still four rows means
    // that not even the complete statement was run.
    EXPECT_EQ(contents().size(), 4u);
}

TEST(CliSync, ANewVersionIsReportedAndNeverDownloaded) {
    TempDir dir;
    orlamo::testing::WriteFile(dir / "new-version.bin", "#!/bin/sh\nexit 0\n");
    ServiceProcess service({"--new-version", (dir / "new-version.bin").string(), "--announce-new-version"});
    auto r = RunProgram(Cli(), SyncArgs((dir / "ORB.gdb").string(), service.Host()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Вышла новая"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("does not download"), std::string::npos) << r.err;
    // The check looks beside the executable, so no file of that name may be there before the test
    // starts.
    EXPECT_FALSE(std::filesystem::exists(BinDir() / "new.exe"));
}

// Killed in the middle of its downloads, the store still opens; every programme it marked downloaded is whole,
// and the next run fetches the rest.
TEST(CliSync, NothingIsLostWhenTheRunIsKilled) {
    TempDir dir;
    const std::string db = (dir / "ORB.gdb").string();
    // Each table programme must have 7 x 60 = 420 items, and 40 channels make 16800, which gives
    // the kill time to land before the run is finished.
    const int days = 7, items = 60;
    ServiceProcess service({"--channels", "40", "--days", std::to_string(days), "--items", std::to_string(items)});
    ASSERT_GT(service.Port(), 0);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    auto lock = std::make_optional<orlamo::testing::PrivateEngineLock>(); // for the run that is killed only
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions are carried out in the order added. The pipe has to become stdout before
    // everything from descriptor 3 up is closed, since that closes the child's copies of both pipe
    // ends.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> words = SyncArgs(db, service.Host());
    // The path goes in before the pointers are taken: argv points into these strings, so words
    // must not change or go away until the process is started.
    words.insert(words.begin(), Cli().string());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent kept its own write end open, read would never report the end of the output,
    // and a run that ended early would hang the loop below.
    close(out[1]);

    // Kill it once the third programme has been reported.
    std::string seen;
    char buf[4096];
    // The output is gathered before it is searched, so a marker split over two reads is still
    // found. It counts only at the start of a line, which keeps "13) " from matching.
    while (CountLines(seen, "3) ") == 0) {
        const ssize_t got = read(out[0], buf, sizeof buf);
        if (got <= 0) break;
        seen.append(buf, static_cast<std::size_t>(got));
    }
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting makes sure the process is gone before the lock is released and the store opened. If
    // the run had already ended by itself, the kill changes nothing and the status shows a normal
    // exit, which the assertion below reports.
    waitpid(pid, &status, 0);
    close(out[0]);
    lock.reset();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed:\n" << seen;

    std::int64_t before = 0;
    {
        // The block closes this store before the next run opens the same file.
        auto store = orlamo::store::OpenOrCreateStore(db, orlamo::store::kDefaultStorePassword);
        orlamo::store::Transaction tx(store);
        tx.Start();
        EXPECT_EQ(Incomplete(tx, days * items), std::vector<std::int64_t>{});
        before = orlamo::store::Query(tx, "select count(*) from PROGRAM where STATUS is not null")[0][0].AsInt();
        // Three programmes were reported before the kill, so at least three must have kept their
        // status. Fewer than 40 shows that the run really was cut short.
        EXPECT_GE(before, 3);
        EXPECT_LT(before, 40);
    }

    auto next = RunProgram(Cli(), SyncArgs(db, service.Host()));
    EXPECT_EQ(next.exitCode, 0) << next.err;
    auto store = orlamo::store::OpenOrCreateStore(db, orlamo::store::kDefaultStorePassword);
    orlamo::store::Transaction tx(store);
    tx.Start();
    EXPECT_EQ(orlamo::store::Query(tx, "select count(*) from PROGRAM where STATUS is null")[0][0].AsInt(), 0);
    EXPECT_EQ(Incomplete(tx, days * items), std::vector<std::int64_t>{});
    // One table programme per channel: the second run neither lost any nor entered one twice.
    EXPECT_EQ(orlamo::store::Query(tx, "select count(*) from PROGRAM where TYPES = 'TAB'")[0][0].AsInt(), 40);
}
