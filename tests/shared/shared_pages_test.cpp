// Pages on a store shared on a database server: desks opening a new store together each find the desk's own tables
// made once, and a page one desk saves is what another desk, its long transaction running, reads next.
#include "list/core/pages.h"
#include "store/database.h"
#include "store/desk_tables.h"
#include "store/schema.h"
#include "support/firebird_server.h"

#include <gtest/gtest.h>

#include <thread>

using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;
namespace list = orlamo::list;

// Runs in two stages: three threads race to create one store, then two connections in this thread
// check what the race left and pass a page from one to the other.
TEST(SharedPages, DesksMakeTheTablesOnceAndSeeOnePage) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    const store::StoreLogin login{"SYSDBA", server.Password()};

    constexpr int kDesks = 3;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<std::string> failures(kDesks);
    std::vector<std::thread> desks;
    for (int i = 0; i < kDesks; ++i) {
        // `i` is captured by value because the loop changes it while threads run; the locals taken
        // by reference outlive the threads, which are joined below. The catch matters too: an
        // exception leaving a thread's function would end the whole test program.
        desks.emplace_back([&, i] {
            try {
                store::Database db = store::OpenOrCreateStore(location, login);
                store::Transaction tx(db);
                tx.Start();
                list::ReadPages(tx);
                tx.Commit();
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    }
    for (auto& d : desks)
        d.join();
    // An empty string means that desk succeeded, so a mismatch prints the failing desk's message
    // at its index.
    EXPECT_EQ(failures, std::vector<std::string>(kDesks));

    store::Database first = store::OpenOrCreateStore(location, login);
    store::Database second = store::OpenOrCreateStore(location, login);
    store::Transaction one(first), other(second);
    one.Start();
    other.Start();
    std::string names;
    // Builds a quoted list for the IN clause: two names A and B give 'A','B'.
    for (std::string_view table : store::kDeskTableNames)
        names += (names.empty() ? "'" : ",'") + std::string(table) + "'";
    EXPECT_EQ(store::Query(one, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in (" + names + ")")[0][0]
                  .AsInt(),
              static_cast<std::int64_t>(std::size(store::kDeskTableNames)));
    // `other` reads before the save and is not restarted afterwards, so the page found below
    // reaches a transaction that was already running.
    EXPECT_TRUE(list::ReadPages(other).empty());
    list::SavePage(one, {"Shared", {"A", "B"}});
    const auto seen = list::ReadPage(other, "Shared");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->channels, (std::vector<std::string>{"A", "B"}));
}
