// A store on a server whose creation never completed, because the server was killed while the first desk created
// it: the next desks make it anew themselves (no administrator), each starting together with others, and none of
// them ever makes it twice or drops what another made.
#include "store/database.h"
#include "store/schema.h"
#include "store/script_runner.h"
#include "support/firebird_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

using orlamo::testing::FirebirdServer;
namespace fs = std::filesystem;
namespace store = orlamo::store;

namespace {

// Desks starting together on the store: every one opens it and numbers a rule through its trigger.
std::vector<std::string> DesksStart(const std::string& location, const store::StoreLogin& login, int desks) {
    std::vector<std::string> failures(desks);
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i)
        threads.emplace_back([&, i] {
            try {
                store::Database db = store::OpenOrCreateStore(location, login);
                store::Transaction tx(db);
                tx.Start();
                store::Exec(tx, "insert into SOKR (FIND_TYPE, PRIOR) values ('desk', ?)", {store::Value(i)});
                tx.Commit();
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    for (auto& t : threads)
        t.join();
    return failures;
}

// The whole schema, and one numbered rule for each desk.
void ExpectWhole(const std::string& location, const store::StoreLogin& login, int desks, const std::string& name) {
    store::Database db = store::OpenOrCreateStore(location, login);
    store::Transaction tx(db);
    tx.Start();
    EXPECT_EQ(store::Query(tx, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in "
                               "('PROGRAM', 'P', 'REPL', 'SOKR')")[0][0]
                  .AsInt(),
              4)
        << name;
    EXPECT_EQ(store::Query(tx, "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in ('P_BI', 'SOKR_BI')")[0][0]
                  .AsInt(),
              2)
        << name;
    EXPECT_EQ(store::Query(tx, "select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('PK_P', 'PK_SOKR', 'P_IDX1') "
                               "or RDB$RELATION_NAME = 'P' and RDB$FOREIGN_KEY is not null")[0][0]
                  .AsInt(),
              4)
        << name;
    EXPECT_EQ(store::Query(tx, "select count(distinct ID) from SOKR")[0][0].AsInt(), desks) << name;
}

} // namespace

TEST(AbandonedCreation, TheNextDesksRemakeAStoreWhoseServerWasKilledWhileItWasMade) {
    FirebirdServer server; // its own: this test kills it
    ASSERT_TRUE(server.Started()) << server.Failure();
    const store::StoreLogin login{"SYSDBA", server.Password()};
    constexpr int kDesks = 3;

    // Killed at a known point: every object made but the last.
    {
        const fs::path file = server.NewDataFolder() / "ORB.gdb";
        const std::string location = server.Location(file);
        std::string script = store::CreationScript();
        script = script.substr(0, script.find("CREATE TRIGGER SOKR_BI")) + "SET TERM ; ^\n";
        store::ScriptRunner runner;
        runner.SetCreateTarget({location, login.user, login.password});
        runner.Run(script);
        server.Kill(); // the creating desk's attachment still on it
        ASSERT_TRUE(server.Restart()) << server.Failure();
        EXPECT_EQ(DesksStart(location, login, kDesks), std::vector<std::string>(kDesks));
        ExpectWhole(location, login, kDesks, "all but the last object");
    }

    // Killed while the first desk runs the creation script, at moments after the store first opens (the
    // test's own attachment, gone with the server).
    for (const int afterMs : {0, 20, 60, 150}) {
        const std::string name = "killed " + std::to_string(afterMs) + " ms after the store first opened";
        const fs::path file = server.NewDataFolder() / "ORB.gdb";
        const std::string location = server.Location(file);
        std::thread first([&] {
            try {
                store::OpenOrCreateStore(location, login);
            } catch (const store::StoreError&) {
                // the server is gone
            }
        });
        std::optional<store::Database> look;
        while (!look) {
            try {
                if (fs::exists(file)) look = store::Database::Attach(location, login.user, login.password);
            } catch (const store::StoreError&) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        server.Kill();
        first.join();
        look.reset();
        ASSERT_TRUE(server.Restart()) << server.Failure();
        const auto failures = DesksStart(location, login, kDesks);
        EXPECT_EQ(failures, std::vector<std::string>(kDesks)) << name;
        ExpectWhole(location, login, kDesks, name);
    }
}
