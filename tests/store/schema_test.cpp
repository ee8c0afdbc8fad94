// The store's schema checked against the engine's own extract, its numbering, cascade and reset, and opening a
// file that exists but cannot be used.
#include "platform/w1251_literal.h"
#include "store/desk_tables.h"
#include "store/engine_environment.h"
#include "store/script_runner.h"
#include "store_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (static_cast<unsigned char>(c) <= 0x20) {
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
    addItem(200, Value());
    addRule(Value());
    addRule(Value());
    addRule(10);
    EXPECT_EQ(Column("SELECT ID FROM P ORDER BY ID"), (std::vector<std::string>{"1", "2", "3", "50"}));
    EXPECT_EQ(Column("SELECT ID FROM SOKR ORDER BY ID"), (std::vector<std::string>{"1", "2", "10"}));

    Exec(*tx, "DELETE FROM PROGRAM WHERE DATEKEY = 200");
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
    EXPECT_EQ(Column("SELECT ID FROM P"), (std::vector<std::string>{"1"}));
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
    const std::string failing = "CREATE DATABASE 'ORB.GDB' USER 'SYSDBA' PASSWORD 'x';\n"
                                "CREATE TABLE PROGRAM (DATEKEY INTEGER NOT NULL);\n"
                                "CREATE TABLE PROGRAM (DATEKEY INTEGER NOT NULL);\n";
    EXPECT_THROW(OpenOrCreateStore(location, kDefaultStorePassword, failing), StoreError);
    EXPECT_FALSE(fs::exists(location)) << "a store without its full schema would be opened at the next start";

    // The next start creates the whole store.
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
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
        // A file that is no database at all is called damaged, with what to do.
        EXPECT_EQ(text.rfind(std::string("База данных "_w1251) + location + std::string(" повреждена."_w1251), 0), 0u)
            << text;
        EXPECT_GT(text.size(), location.size() + 40) << "the engine's reason follows";
    }
    EXPECT_TRUE(ReadFile(location) == junk) << "the damaged file was changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A child process that holds the store open until its standard input closes (see StoreChildProcess.HoldOpen).
class Holder {
public:
    explicit Holder(const std::string& location) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        setenv("ORLAMO_STORE_HOLD", location.c_str(), 1);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=StoreChildProcess.HoldOpen";
        char* argv[] = {self.data(), filter.data(), nullptr};
        int rc = posix_spawn(&pid_, self.c_str(), &fa, nullptr, argv, environ);
        unsetenv("ORLAMO_STORE_HOLD");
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
    int toChild_ = -1;
    bool holding_ = false;
};

TEST(StoreChildProcess, HoldOpen) {
    const char* location = std::getenv("ORLAMO_STORE_HOLD");
    if (!location) GTEST_SKIP() << "helper of StoreOpen.FileHeldByAnotherProgram";
    Database db = OpenOrCreateStore(location, kDefaultStorePassword);
    std::printf("HOLDING\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
}

TEST(StoreOpen, FileHeldByAnotherProgramIsSaidInPlainWords) {
    TempDir dir;
    const std::string location = StoreLocation(dir.path().string() + "/");
    OpenOrCreateStore(location, kDefaultStorePassword).Detach();
    const std::string before = ReadFile(location);
    {
        Holder holder(location);
        ASSERT_TRUE(holder.holding());
        try {
            OpenOrCreateStore(location, kDefaultStorePassword);
            FAIL() << "opened a file another process holds";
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
    EXPECT_EQ(Query(tx, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SOKR'")[0][0].AsInt(), 1);
}

// Run by StoreOpen.OrdinaryUserCreatesAndUsesTheStore as the user nobody, with FIREBIRD_LOCK unset.
TEST(StoreChildProcess, OpenAsUser) {
    const char* folder = std::getenv("ORLAMO_STORE_USER_DIR");
    if (!folder) GTEST_SKIP() << "helper of StoreOpen.OrdinaryUserCreatesAndUsesTheStore";
    ASSERT_NE(getuid(), 0u);
    Database db = OpenOrCreateStore(StoreLocation(std::string(folder) + "/"), kDefaultStorePassword);
    Transaction tx(db);
    tx.Start();
    ScriptRunner runner(db, tx);
    runner.Run("INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('Тип', 1);\r\nCOMMIT WORK;\r\n"_w1251);
    EXPECT_EQ(Query(tx, "SELECT FIND_TYPE FROM SOKR")[0][0].AsBytes(), "Тип"_w1251);
    const char* lock = std::getenv("FIREBIRD_LOCK");
    ASSERT_NE(lock, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(lock, &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(StoreOpen, OrdinaryUserCreatesAndUsesTheStore) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    if (!fs::exists("/usr/sbin/runuser") && !fs::exists("/sbin/runuser")) GTEST_SKIP() << "runuser is missing";
    TempDir dir;
    const fs::path folder = dir / "exe";
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0); // nobody
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto r = RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", "/usr/bin/env", "-u", "FIREBIRD_LOCK", "-u",
                                              "XDG_RUNTIME_DIR", "ORLAMO_STORE_USER_DIR=" + folder.string(), self,
                                              "--gtest_filter=StoreChildProcess.OpenAsUser"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(folder / "ORB.gdb"));
}

} // namespace
} // namespace orlamo::store::testing
