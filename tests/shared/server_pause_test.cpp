// The server of a shared store stops answering (it hangs; its machine still takes connections for it): every store
// call waits no longer than the exchange deadline (a few seconds more when even the request to stop finds no
// answer) and then fails as for a lost server; a wait on another desk's row ends at the deadline too; and once the
// server answers again the same objects, and the next synchronisation, work on.
#include "platform/w1251_literal.h"
#include "private_cli.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store_failure.h"
#include "support/firebird_server.h"
#include "support/service_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ibase.h>
#include <thread>

using namespace orlamo::cp1251::literals;
using namespace std::chrono_literals;
using orlamo::testing::FailureOf;
using orlamo::testing::FirebirdServer;
using orlamo::testing::kServerLostLead;
using orlamo::testing::PrivateCli;
namespace fs = std::filesystem;
namespace store = orlamo::store;

namespace {

// The exchange deadline of this process for one test.
class ScopedExchangeDeadline {
public:
    explicit ScopedExchangeDeadline(std::chrono::milliseconds limit) : old_(store::ExchangeDeadline()) {
        store::SetExchangeDeadline(limit);
    }
    ~ScopedExchangeDeadline() { store::SetExchangeDeadline(old_); }
    ScopedExchangeDeadline(const ScopedExchangeDeadline&) = delete;
    ScopedExchangeDeadline& operator=(const ScopedExchangeDeadline&) = delete;

private:
    std::chrono::milliseconds old_;
};

} // namespace

TEST(ServerPause, EveryWaitOnAServerThatStopsAnsweringEndsAsForALostServer) {
    FirebirdServer server; // its own: this test stops it
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    const store::StoreLogin login{"SYSDBA", server.Password()};
    store::Database db = store::OpenOrCreateStore(location, login);
    store::Transaction tx(db);
    tx.Start();
    store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('kept', 1)");
    tx.CommitRetaining();
    const ScopedExchangeDeadline deadline(1s);

    // A wait on a row another desk holds, the server answering: ended at the deadline, the transaction goes on.
    {
        store::Database other = store::OpenOrCreateStore(location, login);
        store::Transaction holds(other);
        holds.Start();
        store::Exec(holds, "update SOKR set PRIOR = 2");
        const store::StoreError e = FailureOf([&] { store::Exec(tx, "update SOKR set PRIOR = 3"); });
        EXPECT_TRUE(e.HasCode(isc_cancelled)) << e.what();
        holds.Rollback();
    }
    EXPECT_EQ(store::Query(tx, "select PRIOR from SOKR")[0][0].AsInt(), 1);

    server.Pause();
    struct Case {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"a statement", [&] { store::Query(tx, "select count(*) from SOKR"); }},
        {"a commit", [&] { tx.Commit(); }}, // after the loss above: attaching again, to a server that is silent
        {"opening the store", [&] { store::OpenOrCreateStore(location, login); }},
    };
    for (const Case& c : cases) {
        const store::StoreError e = FailureOf(c.work);
        EXPECT_TRUE(store::IsConnectionLost(e)) << c.name << ": " << e.what();
        EXPECT_NE(store::ExplainForUser(e).find(kServerLostLead), std::string::npos)
            << c.name << ": " << store::ExplainForUser(e);
    }
    server.Resume();
    // The next use attaches again; what was committed is there.
    tx.Start();
    EXPECT_EQ(store::Query(tx, "select list(FIND_TYPE) from SOKR")[0][0].AsBytes(), "kept");
}

// The deadline times the calls to the server, not the caller's work between them: a walk over rows whose handling
// of each row takes longer than the deadline (and its grace) still walks them all on the same connection.
TEST(ServerPause, TheWorkOfARowWalkBetweenFetchesIsNotTimed) {
    FirebirdServer server; // its own: this test stops it
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
    store::Transaction tx(db);
    tx.Start();
    for (int i = 0; i < 3; ++i)
        store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('rule', ?)", {store::Value(i)});
    tx.CommitRetaining();
    const ScopedExchangeDeadline deadline(200ms);
    int rows = 0;
    store::Statement walk(tx, "select ID from SOKR");
    walk.ForEachRow({}, [&](store::Row&&) {
        std::this_thread::sleep_for(600ms);
        EXPECT_EQ(store::Query(tx, "select count(*) from SOKR")[0][0].AsInt(), 3); // a statement of its own
        ++rows;
    });
    EXPECT_EQ(rows, 3);

    // The server stops answering while a row is handled: the statement of the handling is cut as for a lost server,
    // and the walk ends with that failure.
    const store::StoreError e = FailureOf([&] {
        walk.ForEachRow({}, [&](store::Row&&) {
            server.Pause();
            store::Query(tx, "select count(*) from SOKR");
        });
    });
    EXPECT_TRUE(store::IsConnectionLost(e)) << e.what();
    server.Resume();
    tx.Start();
    EXPECT_EQ(store::Query(tx, "select count(*) from SOKR")[0][0].AsInt(), 3);
}

// A synchronisation whose store server stops answering halfway ends with the lost server's words within the
// exchange deadline, not when the server comes back; once it answers again the next run completes the store.
TEST(ServerPause, SynchronisationOnAServerThatStopsAnsweringEndsAtTheDeadlineAndTheNextRunCompletes) {
    FirebirdServer server;
    ASSERT_TRUE(server.Started()) << server.Failure();
    orlamo::testing::IsolatedUserConfig config;
    orlamo::testing::ScopedVariable password("ORLAMO_DB_PASSWORD", server.Password());
    const auto folder = server.NewDataFolder();
    const std::string location = server.Location(folder / "ORB.gdb");
    const std::string serviceLog = (folder / "service.log").string();
    const int days = 2, items = 50;
    orlamo::testing::ServiceProcess service(
        {"--channels", "20", "--days", std::to_string(days), "--items", std::to_string(items)}, serviceLog);
    ASSERT_GT(service.Port(), 0);
    orlamo::testing::TempDir programDir;
    const fs::path cli = PrivateCli(programDir.path(), "[General]\nExchangeTimeout=2\n");
    const std::vector<std::string> sync = {"sync",         "--db",   location,     "--host", service.Host(),
                                           "--login-name", "tv1234", "--password", "tvdemo"};

    orlamo::testing::RunResult cut;
    std::thread desk([&] { cut = orlamo::testing::RunProgram(cli, sync); });
    const auto asked = [&] {
        return fs::exists(serviceLog)
                   ? orlamo::testing::ReadServiceLog(orlamo::testing::ReadFile(serviceLog)).GetprogramRequests()
                   : 0;
    };
    while (asked() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Pause();
    desk.join(); // without the deadline, only the server's return would end it
    server.Resume();
    EXPECT_NE(cut.exitCode, 0) << cut.out;
    EXPECT_NE(cut.err.find("Нет связи с сервером базы данных"), std::string::npos) << cut.err; // UTF-8 there

    const orlamo::testing::RunResult next = orlamo::testing::RunProgram(cli, sync);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
    store::Transaction tx(db);
    tx.Start();
    EXPECT_GT(store::Query(tx, "select count(*) from PROGRAM")[0][0].AsInt(), 3);
    EXPECT_EQ(store::Query(tx,
                           "select count(*) from PROGRAM where TYPES = 'TAB' and (select count(*) from P where "
                           "P.DATEKEY = PROGRAM.DATEKEY) <> ?",
                           {store::Value(std::int64_t{days * items})})[0][0]
                  .AsInt(),
              0);
    EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM where TYPES <> 'TAB' and TEXT is null")[0][0].AsInt(), 0);
}
