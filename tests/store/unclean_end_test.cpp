// What an unclean end leaves behind: a store killed while it was being created, a store killed while open (the
// open mark and the validation it brings), a damaged store named in plain words, and a local store that is never
// looked for on a database server.
#include "platform/w1251_literal.h"
#include "store/validation.h"
#include "store_fixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The tests here bring a store file into a bad state and then open it again through
// OpenOrCreateStore or Attach. For real kills, StartWorker runs this same test program as a child
// that executes StoreChildProcess.Work, and the path of the store travels to it in an environment
// variable; environ is declared here to hand that environment to posix_spawn. Kill ends the child
// without any cleanup, and ExpectWholeAndWritable then checks the file from the parent. Other
// tests imitate the damage by rewriting the file's bytes or planting marks and leftovers that
// carry process ids.
extern char** environ;

namespace orlamo::store::testing {
namespace {

namespace fs = std::filesystem;
using orlamo::testing::ReadFile;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;

// Runs StoreChildProcess.Work on `location` in a child: it opens (creating) the store and writes programmes with
// their blobs, committing each, until it is killed.
pid_t StartWorker(const std::string& location) {
    // Set just for the spawn and removed straight after it: the child keeps its copy, while this
    // process must not have it, or its own run of the Work test would loop without end instead of
    // being skipped.
    setenv("ORLAMO_STORE_WORK", location.c_str(), 1);
    // The link names the running test program, wherever it was started from. Both strings are not
    // const because argv takes char pointers into them.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=StoreChildProcess.Work";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Sends the child's standard output away so that its test report does not mix with the
    // parent's; standard error stays connected.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and 0 on success. The result is looked at after
    // the cleanup, so a failed spawn leaves no file actions and no variable behind.
    const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    unsetenv("ORLAMO_STORE_WORK");
    if (rc != 0) throw std::runtime_error("spawn");
    return pid;
}

void Kill(pid_t pid) {
    // SIGKILL cannot be caught, so no destructor, rollback or detach runs in the child. Waiting
    // for it matters as much: until it is reaped, its process id still exists and could pass for a
    // running program.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A process id that belonged to a process that has ended.
long EndedProcessId() {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream flushes the child inherited from the test program,
    // which must run once, in the parent.
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// In a normal run the variable is absent and the test is skipped. In the child the loop has no way
// out but a kill or an exception.
TEST(StoreChildProcess, Work) {
    const char* location = std::getenv("ORLAMO_STORE_WORK");
    if (!location) GTEST_SKIP() << "helper of StoreUncleanEnd";
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    // ExpectWholeAndWritable checks for this same length of 3000, so the two must be changed
    // together.
    const std::string text(3000, 'x');
    for (int key = 1;; ++key) {
        Exec(tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TEXT) VALUES (?, '2015-12-21', ?, 'R', ?)",
             {Value(key), Value(std::string("channel")), Value(text)});
        Exec(tx,
             "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
             "VALUES (?, '2015-12-21', '6.00', ?, 'T', 'N', 'A')",
             {Value(key), Value(text)});
        // Commits both inserts at once and keeps the transaction usable, so the loop needs no new
        // Start. A kill between the two inserts must therefore leave neither row.
        tx.CommitRetaining();
    }
}

// Every programme that is there has its text and its item whole, and the store takes new work.
void ExpectWholeAndWritable(const std::string& location) {
    // If the kill came before the store existed, this call creates it; the query then finds no
    // programmes and the check comes down to the insert at the end.
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    const auto programmes = Query(tx, "SELECT P1.DATEKEY, P1.TEXT, (SELECT COUNT(*) FROM P WHERE P.DATEKEY = "
                                      "P1.DATEKEY) FROM PROGRAM P1");
    for (const Row& r : programmes) {
        EXPECT_EQ(r[1].AsBytes().size(), 3000u) << "programme " << r[0].AsInt();
        // The worker inserts both rows under one key and in one commit, so a count of 0 would mean
        // that half a commit survived.
        EXPECT_EQ(r[2].AsInt(), 1) << "programme " << r[0].AsInt();
    }
    Exec(tx, "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('x', 1)");
    tx.Commit();
}

TEST(StoreUncleanEnd, KillsDuringCreationAndWorkLeaveAStoreThatOpensWhole) {
    TempDir dir;
    const std::string location = (dir / kStoreFileName).string();
    // From the first moments of creation (about a second and a half) into the writing that follows it.
    for (int delayMs : {30, 250, 600, 1000, 1800, 3000}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        {
            // Held while the worker lives and released at the end of the block, before this
            // process opens the store itself.
            const orlamo::testing::PrivateEngineLock lock;
            const pid_t worker = StartWorker(location);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            Kill(worker);
        }
        // Has to be read before the check below, which makes the file itself when it is missing.
        // After a kill at 30 ms, for example, there may be no store yet, and the one made by the
        // check is then removed again.
        const bool created = fs::exists(location);
        ExpectWholeAndWritable(location);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".creating."), std::string::npos)
                << "a leftover of the creation stays: " << entry.path();
        if (!created) fs::remove(location); // start the next round from an empty folder again
    }
}

TEST(StoreUncleanEnd, OpenMarkIsKeptWhileOpenAndGoneAfterAClean) {
    TempDir dir;
    const std::string location = (dir / kStoreFileName).string();
    {
        Database db = OpenOrCreateStore(location, kDefaultStorePassword);
        // The mark holds the owner's process id and a line feed, so process 4711 writes 4711 and
        // nothing else. A later start can tell from it whether the owner still runs.
        EXPECT_EQ(ReadFile(OpenMarkerPath(location)), std::to_string(getpid()) + "\n");
        db.Detach();
        EXPECT_FALSE(fs::exists(OpenMarkerPath(location)));
        db.Connect();
        EXPECT_TRUE(fs::exists(OpenMarkerPath(location)));
    }
    EXPECT_FALSE(fs::exists(OpenMarkerPath(location))) << "the end of the object is a clean close too";

    // A killed program leaves its mark; the next start validates the store and, as it is whole, uses it.
    {
        const orlamo::testing::PrivateEngineLock lock;
        const pid_t worker = StartWorker(location);
        // Waits up to 200 times 20 ms, 4 seconds, for the worker's mark, since creating the store
        // takes a good part of that time.
        for (int i = 0; i < 200 && !fs::exists(OpenMarkerPath(location)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Gives the worker time to get past opening and into its inserts before it is killed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Kill(worker);
    }
    // Without the mark the worker was not killed with the store open, and the checks below would
    // prove nothing, so the test stops here.
    ASSERT_TRUE(fs::exists(OpenMarkerPath(location)));
    ExpectWholeAndWritable(location);
    EXPECT_FALSE(fs::exists(OpenMarkerPath(location)));
}

// A store whose header is sound but one of whose data pages is overwritten: it attaches, and only reading the
// pages shows the damage.
std::string MakeStoreWithDamagedDataPage(const std::string& location) {
    // Found again by a plain byte search in the file, so it must occur in no other place and
    // should have no long runs of one character, which the engine's record packing may store in
    // another form.
    const std::string marker = "UNIQUE-MARKER-TEXT-OF-A-PROGRAMME";
    {
        Database db = OpenOrCreateStore(location, kDefaultStorePassword);
        Transaction tx(db);
        tx.Start();
        Exec(tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) VALUES (1, '2015-12-21', ?, 'R')",
             {Value(marker)});
        tx.Commit();
    }
    std::string bytes = ReadFile(location);
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos) throw std::runtime_error("the row is not in the file");
    const std::size_t pageSize = 8192; // the engine's default
    // Rounds the position down to the start of its page. With the text at 1500000 the remainder is
    // 864, so bytes 1499136 to 1507327 are overwritten, one whole page and nothing of its
    // neighbours.
    for (std::size_t i = at - at % pageSize; i < at - at % pageSize + pageSize; ++i)
        bytes[i] = '\xFF';
    WriteFile(location, bytes);
    return bytes;
}

TEST(StoreUncleanEnd, DamagedStoreFoundAfterAnUncleanEndIsRefusedInPlainWordsAndLeftAlone) {
    TempDir dir;
    const std::string location = (dir / kStoreFileName).string();
    const std::string damaged = MakeStoreWithDamagedDataPage(location);
    // Shows first that validation by itself sees the damage, so a failure further down points at
    // the opening and not at the prepared file.
    const ValidationReport report = ValidateStoreFile(location, kStoreUser, kDefaultStorePassword);
    EXPECT_FALSE(report.Clean()) << "the engine's validation misses the page: "
                                 << ::testing::PrintToString(report.lines);

    // Imitates a killed program: the process named in the mark has ended, so the mark cannot
    // belong to a store still in use.
    WriteFile(OpenMarkerPath(location), std::to_string(EndedProcessId()) + "\n");
    try {
        OpenOrCreateStore(location, kDefaultStorePassword);
        FAIL() << "a damaged store was opened after an unclean end";
    } catch (const StoreError& e) {
        const std::string text = e.what();
        // rfind with position 0 can match at the very start alone, which makes this a test of how
        // the message begins.
        EXPECT_EQ(text.rfind(std::string("База данных "_w1251) + location + std::string(" повреждена."_w1251), 0), 0u)
            << text;
        EXPECT_NE(text.find("Что делать"_w1251), std::string::npos) << text;
        EXPECT_NE(text.find("Error:"), std::string::npos) << "the validation's findings follow: " << text;
    }
    // The engine counts attachments in the header page; every other page is as it was.
    const std::string after = ReadFile(location);
    EXPECT_EQ(after.size(), damaged.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two whole databases. Both
    // offsets skip the first 8192 bytes, the header page.
    EXPECT_TRUE(after.compare(8192, std::string::npos, damaged, 8192) == 0) << "the damaged file was changed";
    EXPECT_TRUE(fs::exists(OpenMarkerPath(location))) << "the next start must look again";
}

TEST(StoreUncleanEnd, FilesThatAreNoStoreAreCalledDamaged) {
    TempDir dir;
    const std::string location = (dir / kStoreFileName).string();
    // Detach also takes the open mark away, so the first broken file has to be recognised without
    // a hint of an unclean end.
    OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    const std::string whole = ReadFile(location);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated to half", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"garbage after the header page", whole.substr(0, 8192) + std::string(whole.size() - 8192, '\x5A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole file, so a case does not build on what the one before it left.
        WriteFile(location, c.bytes);
        try {
            OpenOrCreateStore(location, kDefaultStorePassword);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(
                          std::string("База данных "_w1251) + location + std::string(" повреждена."_w1251), 0),
                      0u)
                << e.what();
        }
        EXPECT_TRUE(ReadFile(location) == c.bytes) << "the file was touched";
    }
}

TEST(StoreUncleanEnd, LeftoversOfEndedCreationsGoAndOthersStay) {
    TempDir dir;
    const std::string location = (dir / kStoreFileName).string();
    const std::string ended = location + ".creating." + std::to_string(EndedProcessId());
    // The parent process is certain to be another program than this one and is normally still
    // running, which makes its id a fitting owner for a creation in progress.
    const std::string running = location + ".creating." + std::to_string(getppid());
    // A suffix that is no number names no process, so nothing shows that its creation has ended.
    const std::string unrelated = location + ".creating.notanumber";
    for (const auto& f : {ended, running, unrelated})
        WriteFile(f, "half a store");
    OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running)) << "another program may be creating it right now";
    EXPECT_TRUE(fs::exists(unrelated));
}

// A listener on the port a database server would use; skipped where something else holds the port.
class ServerPortWatch {
public:
    ServerPortWatch() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(3050);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // listen is tried just when bind succeeded. If the socket could not be made, bind fails on
        // the bad descriptor too, so Bound turns false and the test is skipped.
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 8) == 0;
    }
    ~ServerPortWatch() { close(fd_); }
    bool Bound() const { return bound_; }
    // A waiting connection makes the listening socket readable, and the zero timeout makes poll
    // answer at once. Nothing accepts connections, so a knock stays visible to later calls as
    // well.
    bool Knocked() const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

TEST(StoreUncleanEnd, LocalStoreIsNeverLookedForOnADatabaseServer) {
    ServerPortWatch watch;
    if (!watch.Bound()) GTEST_SKIP() << "the database server port is taken on this machine";
    TempDir dir;
    const std::string emptyFile = (dir / "empty.gdb").string();
    WriteFile(emptyFile, "");
    fs::create_directory(dir / "folder.gdb");
    // An empty file, a folder and a missing path each make the local attach fail, which is the
    // moment when a fallback to a server could be tried.
    for (const std::string& location : {emptyFile, (dir / "folder.gdb").string(), (dir / "none.gdb").string()}) {
        SCOPED_TRACE(location);
        EXPECT_THROW(Database::Attach(location, kStoreUser, kDefaultStorePassword), StoreError);
        EXPECT_FALSE(watch.Knocked()) << "the store's path and login were offered to a server";
    }
}

TEST(StoreLocation, ServedDatabasesAreToldFromFiles) {
    const struct {
        const char* location;
        bool remote;
    } cases[] = {
        {"/srv/orlamo/ORB.gdb", false},     {"ORB.gdb", false},          {"desk:/srv/orlamo/ORB.gdb", true},
        {"10.0.0.5/3051:/srv/x.gdb", true}, {"localhost:ORB.gdb", true}, {"/odd:name/ORB.gdb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRemoteLocation(c.location), c.remote) << c.location;
}

} // namespace
} // namespace orlamo::store::testing
