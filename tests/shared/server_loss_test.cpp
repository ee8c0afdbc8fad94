// The server of a shared store lost while desks are attached to it: the failure says so in Russian at once (no
// wait on a server that is gone), the store keeps what was committed before, and once the server is back the same
// Database and Transaction objects work again without the program being started anew.
#include "platform/w1251_literal.h"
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
#include <thread>

using namespace orlamo::cp1251::literals;
using orlamo::testing::FailureOf;
using orlamo::testing::FirebirdServer;
using orlamo::testing::kServerLostLead;
namespace store = orlamo::store;

namespace {

void ExpectServerLost(const store::StoreError& e) {
    EXPECT_TRUE(store::IsConnectionLost(e)) << e.what();
    EXPECT_EQ(store::ExplainForUser(e).rfind(kServerLostLead, 0), 0u) << store::ExplainForUser(e);
}

} // namespace

TEST(ServerLoss, AttachedDeskIsToldTheServerIsGoneAndWorksAgainOnceItIsBack) {
    FirebirdServer server; // its own: this test ends it
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
    store::Transaction tx(db);
    tx.Start();
    store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('kept', 1)");
    tx.Commit();
    tx.Start();
    store::Statement count(tx, "select count(*) from SOKR");
    store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('pending', 2)");

    server.Kill();
    // Every kind of use fails the same way while the server is away: a statement, a prepared one, a commit.
    ExpectServerLost(FailureOf([&] { store::Query(tx, "select count(*) from SOKR"); }));
    EXPECT_FALSE(tx.Active());
    ExpectServerLost(FailureOf([&] { store::Query(tx, "select count(*) from SOKR"); })); // attaching is refused
    ExpectServerLost(FailureOf([&] { tx.CommitRetaining(); }));

    ASSERT_TRUE(server.Restart()) << server.Failure();
    // The next use attaches again and the transaction goes on; what was pending when the server died is gone.
    EXPECT_EQ(store::Query(tx, "select list(FIND_TYPE) from SOKR")[0][0].AsBytes(), "kept");
    ExpectServerLost(FailureOf([&] { count.Query(); })); // prepared on the attachment that died
    store::Statement again(tx, "select count(*) from SOKR");
    EXPECT_EQ(again.Query()[0][0].AsInt(), 1);
    store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('after', 3)");
    tx.Commit();

    // A second desk attaching afresh sees the work of both lives of the server.
    store::Database other = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
    store::Transaction read(other);
    read.Start();
    EXPECT_EQ(store::Query(read, "select list(FIND_TYPE, ',') from (select FIND_TYPE from SOKR order by PRIOR)")[0][0]
                  .AsBytes(),
              "kept,after");
}

// The server killed while a desk synchronises: the run ends at once with the reason, the store holds whole
// programmes only (each with all its items, or announced and still to come), and the next run completes it.
TEST(ServerLoss, SynchronisationCutByTheServerDyingIsCompletedByTheNextRun) {
    FirebirdServer server;
    ASSERT_TRUE(server.Started()) << server.Failure();
    orlamo::testing::IsolatedUserConfig config;
    orlamo::testing::ScopedVariable password("ORLAMO_DB_PASSWORD", server.Password());
    const auto folder = server.NewDataFolder();
    const std::string location = server.Location(folder / "ORB.gdb");
    const std::string serviceLog = (folder / "service.log").string();
    const int days = 2, items = 200;
    orlamo::testing::ServiceProcess service(
        {"--channels", "30", "--days", std::to_string(days), "--items", std::to_string(items)}, serviceLog);
    ASSERT_GT(service.Port(), 0);
    const std::vector<std::string> sync = {"sync",         "--db",   location,     "--host", service.Host(),
                                           "--login-name", "tv1234", "--password", "tvdemo"};

    orlamo::testing::RunResult cut;
    std::thread desk([&] { cut = orlamo::testing::RunProgram(orlamo::testing::BinDir() / "orlamo-cli", sync); });
    // Killed once the desk asks for its third programme: two are stored, one is in hand.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto asked = [&] {
        return std::filesystem::exists(serviceLog)
                   ? orlamo::testing::ReadServiceLog(orlamo::testing::ReadFile(serviceLog)).GetprogramRequests()
                   : 0;
    };
    while (asked() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Kill();
    desk.join();
    EXPECT_NE(cut.exitCode, 0) << cut.out;
    EXPECT_NE(cut.err.find("Нет связи с сервером базы данных"), std::string::npos) << cut.err; // UTF-8 there

    ASSERT_TRUE(server.Restart()) << server.Failure();
    {
        store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
        store::Transaction tx(db);
        tx.Start();
        EXPECT_GE(store::Query(tx, "select count(*) from PROGRAM where TYPES = 'TAB'")[0][0].AsInt(), 2);
        EXPECT_EQ(store::Query(tx,
                               "select count(*) from PROGRAM where (select count(*) from P where P.DATEKEY = "
                               "PROGRAM.DATEKEY) not in (0, ?)",
                               {store::Value(std::int64_t{days * items})})[0][0]
                      .AsInt(),
                  0)
            << "a programme with part of its items";
    }

    const orlamo::testing::RunResult next = orlamo::testing::RunProgram(orlamo::testing::BinDir() / "orlamo-cli", sync);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
    store::Transaction tx(db);
    tx.Start();
    const std::int64_t catalogue = store::Query(tx, "select count(*) from PROGRAM")[0][0].AsInt();
    EXPECT_GT(catalogue, 3);
    EXPECT_EQ(store::Query(tx,
                           "select count(*) from PROGRAM where TYPES = 'TAB' and (select count(*) from P where "
                           "P.DATEKEY = PROGRAM.DATEKEY) <> ?",
                           {store::Value(std::int64_t{days * items})})[0][0]
                  .AsInt(),
              0);
    EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM where TYPES <> 'TAB' and TEXT is null")[0][0].AsInt(), 0);
    // Every programme asked for once; the one in hand when the server died (if it died with one in hand rather
    // than between two) twice.
    const auto asks = orlamo::testing::ReadServiceLog(orlamo::testing::ReadFile(serviceLog)).getprogram;
    EXPECT_EQ(static_cast<std::int64_t>(asks.size()), catalogue);
    int twice = 0;
    for (const auto& [key, times] : asks) {
        EXPECT_LE(times, 2) << key;
        twice += times == 2;
    }
    EXPECT_LE(twice, 1);
}
