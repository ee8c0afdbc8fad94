// The store's schema checked against the engine's own extract, its numbering, cascade and reset, and opening a
// file that exists but cannot be used.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/desk_tables.h"
#include "store/engine_environment.h"
#include "store/open_marker.h"
#include "store/script_runner.h"
#include "store_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Tests stores as files on disk: their schema, numbering and reset, and how OpenOrCreateStore
// deals with a file half made, damaged, held by another process or made by an ordinary user. The
// two StoreChildProcess tests are helpers: a parent test runs this same binary again with a filter
// naming one of them and a path in an environment variable, without which they skip. Holder drives
// one such child through two pipes, one reporting that the store is open, the other closed to let
// the child finish. environ passes the variable on.
extern char** environ;

namespace orlamo::store::testing {
namespace {

namespace fs = std::filesystem;
using orlamo::testing::ReadFile;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;
using orlamo::testing::TestDataDir;
using orlamo::testing::WriteFile;

const fs::path kIsql = "/usr/bin/isql-fb";

// Whitespace runs become one blank: the extract's layout is not what is compared.
std::string Normalize(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Without the cast, Windows-1251 letters would be negative where char is signed and would
        // count as whitespace.
        if (static_cast<unsigned char>(c) <= 0x20) {
            // A blank is added only after other text, so leading whitespace vanishes: "  A \r\n B
            // " becomes "A B".
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// An extract's statements without its comments, normalized, parted into those of the desk's own tables (every
// name of theirs begins with DESK_) and the others, each part joined by ";" again.
struct SchemaParts {
    std::string service, desk;
};
SchemaParts SplitDeskTables(std::string text) {
    for (std::size_t at; (at = text.find("/*")) != std::string::npos;)
        text.erase(at, text.find("*/", at) + 2 - at);
    SchemaParts parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string statement = Normalize(text.substr(start, end - start));
        std::string& part = statement.find("DESK_") != std::string::npos ? parts.desk : parts.service;
        part += statement + ";";
        start = end + 1;
    }
    return parts;
}

TEST(StoreSchema, CreatedFileMatchesTheEngineExtract) {
    if (!fs::exists(kIsql)) GTEST_SKIP() << "isql-fb is not installed";
    TempDir dir;
    const std::string location = StoreLocation(dir.path().string() + "/");
    OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    ASSERT_TRUE(fs::exists(location)) << "the file the connection opens is the one created";
    EXPECT_FALSE(fs::exists(dir / "ORB.GDB"));

    // The extract runs as another process: it must share our engine settings (the lock folder).
    PrepareEngineLockFolder();
    auto r = RunProgram(kIsql, {"-x", location, "-user", kStoreUser, "-password", kDefaultStorePassword});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string extract = r.out;
    for (std::size_t at; (at = extract.find(location)) != std::string::npos;)
        extract.replace(at, location.size(), "@STORE@");
    // The store holds the creation script's schema exactly, and beside it the desk's own tables (named DESK_...),
    // made when the store was opened; each part is compared with its own statement of what it must be.
    const SchemaParts made = SplitDeskTables(extract);
    EXPECT_EQ(made.service, SplitDeskTables(ReadFile(TestDataDir() / "store" / "orb_schema_extract.sql")).service);
    EXPECT_EQ(made.desk, SplitDeskTables(ReadFile(TestDataDir() / "store" / "desk_tables_extract.sql")).desk);
    for (std::string_view table : kDeskTableNames)
        EXPECT_NE(made.desk.find("CREATE TABLE " + std::string(table) + " "), std::string::npos) << table;
}

TEST_F(StoreTest, TriggersNumberRowsTheCascadeFollowsAndResetRestartsItems) {
    auto addProgram = [&](int key) {
        Exec(*tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) VALUES (?, '2024-01-01', 'c', 'R')",
             {key});
    };
    // A null id leaves the numbering to the trigger. The programme with this key must already
    // exist.
    auto addItem = [&](int key, Value id) {
        Exec(*tx,
             "INSERT INTO P (ID, DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
             "VALUES (?, ?, '2024-01-01', '6.00', 't', 'x', 'n', 'a')",
             {id, key});
    };
    auto addRule = [&](Value id) { Exec(*tx, "INSERT INTO SOKR (ID, FIND_TYPE, PRIOR) VALUES (?, 'f', 1)", {id}); };

    addProgram(100);
    addProgram(200);
    addItem(100, Value());
    addItem(100, Value());
    addItem(200, 50); // an explicit ID is stored unchanged and does not move the generator
    // Gets 3: the generator stood at 2 and the explicit 50 did not move it.
    addItem(200, Value());
    addRule(Value());
    addRule(Value());
    addRule(10);
    EXPECT_EQ(Column("SELECT ID FROM P ORDER BY ID"), (std::vector<std::string>{"1", "2", "3", "50"}));
    EXPECT_EQ(Column("SELECT ID FROM SOKR ORDER BY ID"), (std::vector<std::string>{"1", "2", "10"}));

    Exec(*tx, "DELETE FROM PROGRAM WHERE DATEKEY = 200");
    // Items 50 and 3 belonged to programme 200 and went with it.
    EXPECT_EQ(Column("SELECT ID FROM P ORDER BY ID"), (std::vector<std::string>{"1", "2"})) << "cascade";

    Exec(*tx, "INSERT INTO REPL (NAME, TEXT, REPL, NUM) VALUES ('SOKR', 'a', 'b', 1)");
    ResetStore(*tx);
    EXPECT_TRUE(tx->Active());
    EXPECT_EQ(Column("SELECT COUNT(*) FROM PROGRAM"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM P"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column("SELECT NAME FROM REPL"), (std::vector<std::string>{"SOKR"}));

    addProgram(300);
    addItem(300, Value());
    addRule(Value());
    // Without the restart of the generator this item would be 4.
    EXPECT_EQ(Column("SELECT ID FROM P"), (std::vector<std::string>{"1"}));
    // The reset kept the rules, and their generator goes on from 2 to 3, past the explicit 10.
    EXPECT_EQ(Column("SELECT ID FROM SOKR ORDER BY ID"), (std::vector<std::string>{"1", "2", "3", "10"}))
        << "rule numbering continues";

    // The reset was committed: it survives a rollback of later work.
    tx->Rollback();
    tx->Start();
    EXPECT_EQ(Column("SELECT COUNT(*) FROM PROGRAM"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column("SELECT NAME FROM REPL"), (std::vector<std::string>{"SOKR"}));
}

TEST(StoreOpen, CreationStoppedHalfWayLeavesNoFileBehind) {
    TempDir dir;
    const std::string location = StoreLocation(dir.path().string() + "/");
    // The second CREATE TABLE repeats the first and fails, at a point where the database and one
    // table already exist.
    const std::string failing = "CREATE DATABASE 'ORB.GDB' USER 'SYSDBA' PASSWORD 'x';\n"
                                "CREATE TABLE PROGRAM (DATEKEY INTEGER NOT NULL);\n"
                                "CREATE TABLE PROGRAM (DATEKEY INTEGER NOT NULL);\n";
    EXPECT_THROW(OpenOrCreateStore(location, kDefaultStorePassword, failing), StoreError);
    EXPECT_FALSE(fs::exists(location)) << "a store without its full schema would be opened at the next start";

    // The next start creates the whole store.
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    // SOKR is not in the failing script, so the query works only if the full script ran this time.
    EXPECT_EQ(Query(tx, "SELECT COUNT(*) FROM SOKR")[0][0].AsInt(), 0);
}

TEST(StoreOpen, DamagedFileIsLeftUntouchedAndNamed) {
    TempDir dir;
    const std::string location = StoreLocation(dir.path().string() + "/");
    std::string junk(64 * 1024, '\0');
    std::mt19937 rng(7);
    for (char& c : junk)
        c = static_cast<char>(rng());
    WriteFile(location, junk);

    try {
        OpenOrCreateStore(location, kDefaultStorePassword);
        FAIL() << "a damaged file was accepted";
    } catch (const StoreError& e) {
        const std::string text = e.what();
        // A file that is no database at all is called so, with what to do.
        EXPECT_EQ(
            text.rfind(std::string("Файл "_w1251) + location + std::string(" — не база данных программы"_w1251), 0), 0u)
            << text;
        EXPECT_GT(text.size(), location.size() + 40) << "the engine's reason follows";
    }
    EXPECT_TRUE(ReadFile(location) == junk) << "the damaged file was changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A store to be made in a folder that is not there is told as that folder, not as a store that went away while the
// program ran; nothing is created.
TEST(StoreOpen, AStoreInAMissingFolderNamesTheFolder) {
    TempDir dir;
    const fs::path folder = dir.path() / "gone";
    try {
        OpenOrCreateStore((folder / "ORB.gdb").string(), kDefaultStorePassword);
        FAIL() << "a store was made in a missing folder";
    } catch (const StoreError& e) {
        const std::string shown = ExplainForUser(e);
        EXPECT_EQ(shown.rfind(std::string("Папки "_w1251) + folder.string() + std::string(" нет"_w1251), 0), 0u)
            << cp1251::ToUtf8(shown);
        EXPECT_EQ(shown.find("перезапустите"_w1251), std::string::npos) << cp1251::ToUtf8(shown);
    }
    EXPECT_FALSE(fs::exists(folder));
}

// A child process that holds the store open until its standard input closes (see StoreChildProcess.HoldOpen).
class Holder {
public:
    // `oneProcess`: the holder's engine runs in the mode that opens a store for one process only.
    explicit Holder(const std::string& location, bool oneProcess = false) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        setenv("ORLAMO_STORE_HOLD", location.c_str(), 1);
        if (oneProcess) setenv("ORLAMO_STORE_HOLD_ONE", "1", 1);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=StoreChildProcess.HoldOpen";
        char* argv[] = {self.data(), filter.data(), nullptr};
        int rc = posix_spawn(&pid_, self.c_str(), &fa, nullptr, argv, environ);
        unsetenv("ORLAMO_STORE_HOLD");
        unsetenv("ORLAMO_STORE_HOLD_ONE");
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        if (rc != 0) throw std::runtime_error("spawn");
        // Wait for the word that says the store is open.
        std::string seen;
        char buf[256];
        ssize_t n;
        while (seen.find("HOLDING") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0)
            seen.append(buf, static_cast<std::size_t>(n));
        close(out[0]);
        holding_ = seen.find("HOLDING") != std::string::npos;
    }
    ~Holder() {
        close(toChild_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    // Nothing is written to it; closing it is the signal.
    int toChild_ = -1;
    bool holding_ = false;
};

TEST(StoreChildProcess, HoldOpen) {
    const char* location = std::getenv("ORLAMO_STORE_HOLD");
    if (!location) GTEST_SKIP() << "helper of StoreOpen.FileHeldByAnotherProgram";
    if (std::getenv("ORLAMO_STORE_HOLD_ONE")) SetLocalStoreSharing(LocalStoreSharing::OneProcess);
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    std::printf("HOLDING\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

// Another process of the user that holds the store open does not keep this one out: both read and write it, each
// marked open in its own line; only a process whose engine opens a store for one process alone refuses the others,
// and that is said in plain words.
TEST(StoreOpen, AStoreHeldByAnotherProcessIsSharedAndAnEngineForOneIsSaidInPlainWords) {
    TempDir dir;
    const std::string location = StoreLocation(dir.path().string() + "/");
    OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    {
        Holder holder(location);
        ASSERT_TRUE(holder.holding());
        Database db = OpenOrCreateStore(location, kDefaultStorePassword);
        Transaction tx(db);
        tx.Start();
        Exec(tx, "INSERT INTO REPL (NAME) VALUES ('beside')");
        tx.Commit();
        const std::string marks = ReadFile(OpenMarkerPath(location));
        EXPECT_NE(marks.find(std::to_string(getpid()) + "\n"), std::string::npos) << marks;
        EXPECT_EQ(std::count(marks.begin(), marks.end(), '\n'), 2) << marks;
        db.Detach();
        EXPECT_EQ(ReadFile(OpenMarkerPath(location)).find(std::to_string(getpid()) + "\n"), std::string::npos)
            << "a clean close takes its own line away and leaves the holder's";
        EXPECT_TRUE(fs::exists(OpenMarkerPath(location)));
    }
    EXPECT_FALSE(fs::exists(OpenMarkerPath(location))) << "the last clean close takes the mark away";
    const std::string before = ReadFile(location);
    {
        Holder holder(location, true);
        ASSERT_TRUE(holder.holding());
        try {
            OpenOrCreateStore(location, kDefaultStorePassword);
            FAIL() << "opened a file an engine for one process holds";
        } catch (const StoreError& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind(std::string("База данных "_w1251) + location +
                                     std::string(" открыта другой программой.\r\n"_w1251),
                                 0),
                      0u)
                << text;
        }
    }
    // Once the other program lets go, the same file opens with its content intact.
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    EXPECT_EQ(Query(tx, "SELECT COUNT(*) FROM REPL WHERE NAME = 'beside'")[0][0].AsInt(), 1);
}

// Run by StoreOpen.MadeWhereTheFileSystemHasNoHardLinks with the shim preloaded: creates the store and uses it.
TEST(StoreChildProcess, Create) {
    const char* location = std::getenv("ORLAMO_STORE_CREATE");
    if (!location) GTEST_SKIP() << "helper of StoreOpen.MadeWhereTheFileSystemHasNoHardLinks";
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    Exec(tx, "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('made', 1)");
    EXPECT_EQ(Query(tx, "SELECT ID FROM SOKR")[0][0].AsInt(), 1);
    tx.Commit();
}

// FAT, exFAT and many SMB shares have no hard links, and some know no rename that refuses to replace either: the
// store is still made there, and a store another program made in the meantime is still never replaced.
TEST(StoreOpen, MadeWhereTheFileSystemHasNoHardLinks) {
    struct Case {
        const char* name;
        int linkErrno, renameat2Errno;
        bool madeMeanwhile;
    } cases[] = {
        {"no hard links", EPERM, 0, false},
        {"no links across the folder's device", EXDEV, 0, false},
        {"neither links nor a rename that refuses to replace", EPERM, EINVAL, false},
        {"no hard links, the store made meanwhile", EPERM, 0, true},
        {"neither, the store made meanwhile", EPERM, EINVAL, true},
    };
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const Case& c : cases) {
        TempDir dir;
        const std::string location = StoreLocation(dir.path().string() + "/");
        orlamo::testing::ScopedVariable preload("LD_PRELOAD", ORLAMO_NO_HARD_LINKS_SHIM);
        orlamo::testing::ScopedVariable asan("ASAN_OPTIONS", "verify_asan_link_order=0");
        orlamo::testing::ScopedVariable link("ORLAMO_SHIM_LINK_ERRNO", std::to_string(c.linkErrno));
        orlamo::testing::ScopedVariable rename("ORLAMO_SHIM_RENAMEAT2_ERRNO", std::to_string(c.renameat2Errno));
        orlamo::testing::ScopedVariable meanwhile("ORLAMO_SHIM_MEANWHILE", c.madeMeanwhile ? location : "");
        orlamo::testing::ScopedVariable target("ORLAMO_STORE_CREATE", location);
        const auto r = RunProgram(self, {"--gtest_filter=StoreChildProcess.Create"});
        if (c.madeMeanwhile) {
            EXPECT_EQ(ReadFile(location), "made meanwhile") << c.name << ": the other program's file was replaced";
        } else {
            EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
            EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << c.name << "\n" << r.out;
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != kStoreFileName) left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>()) << c.name << ": the store being made is left behind";
    }
}

// Run by StoreOpen.OrdinaryUserCreatesAndUsesTheStore as the user nobody, with FIREBIRD_LOCK unset.
TEST(StoreChildProcess, OpenAsUser) {
    const char* folder = std::getenv("ORLAMO_STORE_USER_DIR");
    if (!folder) GTEST_SKIP() << "helper of StoreOpen.OrdinaryUserCreatesAndUsesTheStore";
    // Makes sure the change of user really took place; as root the checks would prove little.
    ASSERT_NE(getuid(), 0u);
    Database db = OpenOrCreateStore(StoreLocation(std::string(folder) + "/"), kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    ScriptRunner runner(db, tx);
    runner.Run("INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('Тип', 1);\r\nCOMMIT WORK;\r\n"_w1251);
    EXPECT_EQ(Query(tx, "SELECT FIND_TYPE FROM SOKR")[0][0].AsBytes(), "Тип"_w1251);
    // The parent removed this variable from the environment, so a value here was set in this
    // process while opening the store.
    const char* lock = std::getenv("FIREBIRD_LOCK");
    ASSERT_NE(lock, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(lock, &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(StoreOpen, OrdinaryUserCreatesAndUsesTheStore) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    if (!fs::exists("/usr/sbin/runuser") && !fs::exists("/sbin/runuser")) GTEST_SKIP() << "runuser is missing";
    TempDir dir;
    const fs::path folder = dir / "exe";
    fs::create_directory(folder);
    // The child has to create the store in this folder, so the folder must belong to its user.
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0); // nobody
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Both variables are removed so that the child cannot take over root's engine settings and has
    // to find a lock folder of its own.
    auto r = RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", "/usr/bin/env", "-u", "FIREBIRD_LOCK", "-u",
                                              "XDG_RUNTIME_DIR", "ORLAMO_STORE_USER_DIR=" + folder.string(), self,
                                              "--gtest_filter=StoreChildProcess.OpenAsUser"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The exit code is also 0 when the helper skips itself or the filter matches nothing, so the
    // output must show that one test really passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(folder / "ORB.gdb"));
}

} // namespace
} // namespace orlamo::store::testing

namespace orlamo::store::testing {
namespace {

// A process of another user that holds the store keeps this one out (its engine's locks are in that user's lock
// folder, which no other user's engine shares), said in plain words; the store is left as it was.
TEST(StoreOpen, AStoreAnotherUsersProcessHoldsIsSaidInPlainWords) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
    TempDir dir;
    const std::string location = StoreLocation(dir.path().string() + "/");
    OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    const pid_t other = fork();
    if (other == 0) {
        execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "30",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 100 && fs::read_symlink("/proc/" + std::to_string(other) + "/exe").filename() != "sleep"; ++i)
        usleep(20'000);
    WriteFile(OpenMarkerPath(location), std::to_string(other) + "\n");
    const std::string before = ReadFile(location);
    try {
        OpenOrCreateStore(location, kDefaultStorePassword);
        ADD_FAILURE() << "opened a store another user's process holds";
    } catch (const StoreError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string("База данных "_w1251) + location +
                                                  std::string(" открыта другой программой.\r\n"_w1251),
                                              0),
                  0u)
            << e.what();
    }
    kill(other, SIGKILL);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_EQ(ReadFile(location), before);
    EXPECT_EQ(ReadFile(OpenMarkerPath(location)), std::to_string(other) + "\n") << "the mark is left as it was";
}

} // namespace
} // namespace orlamo::store::testing
