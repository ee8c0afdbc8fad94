// A programme whose items script fails part-way or leaves no item, synchronised into a store on a server, leaves what
// it leaves in a store beside the program: its announcement alone, no item and no status, while the programmes before
// it stay downloaded whole.
#include "canned_sync_service.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/firebird_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;

namespace {

// Each programme's status (or "<announced>") and its count of items, in key order.
std::vector<std::string> Contents(store::Database db) {
    store::Transaction tx(db);
    tx.Start();
    std::vector<std::string> out;
    // A null STATUS comes back as the text '<announced>', so a programme without a status still
    // gives a readable line, and the subselect gives 0 where P has no rows: "302 <announced> 0".
    // The fixed key order lets two stores be compared as plain vectors.
    for (const store::Row& r :
         store::Query(tx, "select PROGRAM.DATEKEY, coalesce(PROGRAM.STATUS, '<announced>'), (select count(*) from P "
                          "where P.DATEKEY = PROGRAM.DATEKEY) from PROGRAM order by PROGRAM.DATEKEY"))
        out.push_back(std::to_string(r[0].AsInt()) + " " + r[1].AsBytes() + " " + std::to_string(r[2].AsInt()));
    tx.Commit();
    return out;
}

} // namespace

TEST(FailedDownload, AScriptFailingPartWayLeavesTheAnnouncementAloneOnAServerAsBesideTheProgram) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    orlamo::testing::IsolatedUserConfig config;
    // The sync command line below names no store password; its --password goes with --login-name.
    orlamo::testing::ScopedVariable password("ORLAMO_DB_PASSWORD", server.Password());
    // Builds 120 inserts with the extra text between Item 59 and Item 60, so a bad statement is
    // met only after 60 good ones. An empty extra text gives a whole script. Hours run from 6 to
    // 23 and start over: i = 20 gives 8:00.
    const auto items = [](int key, const std::string& inTheMiddle) {
        std::string script;
        for (int i = 0; i < 120; ++i) {
            if (i == 60) script += inTheMiddle;
            script += "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" +
                      std::to_string(key) + ", '14.12.2026', '" + std::to_string(6 + i % 18) + ":00', 'Item " +
                      std::to_string(i) + "', '', '', '');\r\n";
        }
        return script;
    };
    struct Case {
        const char* what;
        std::string reply; // programme 302's
    } cases[] = {
        {"a time too long for its column",
         items(302, "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, ANONS) VALUES (302, '14.12.2026', '" +
                        std::string(200, '1') + "', 'x', '');\r\n")},
        {"a statement outside the programme's rows", items(302, "DELETE FROM SOKR;\r\n")},
        {"no item at all", "-- the items come later\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 302 stands between two good programmes, so there is one before the failure and one after
        // it.
        orlamo::testing::CannedSyncService service({301, 302, 303},
                                                   [&](int key) { return key == 302 ? c.reply : items(key, ""); });
        const std::string host = service.Host();
        const auto folder = server.NewDataFolder();
        const std::string remote = server.Location(folder / "ORB.gdb");
        orlamo::testing::TempDir dir;
        const std::string local = (dir / "ORB.gdb").string();
        std::vector<int> exits;
        // The server store goes first, so exits[0] is its exit code and exits[1] that of the local
        // store.
        for (const std::string& db : {remote, local}) {
            const auto run = orlamo::testing::RunProgram(
                orlamo::testing::BinDir() / "orlamo-cli",
                {"sync", "--db", db, "--host", host, "--login-name", "tv1234", "--password", "tvdemo"});
            exits.push_back(run.exitCode);
        }
        EXPECT_NE(exits[0], 0);
        EXPECT_EQ(exits[0], exits[1]);
        const auto here = Contents(store::OpenOrCreateStore(local, store::kDefaultStorePassword));
        // Stops here on a wrong count, since the next lines index the vector.
        ASSERT_EQ(here.size(), 3u);
        EXPECT_TRUE(here[0].ends_with(" 120")) << here[0]; // downloaded whole before 302 failed
        // In the first two cases 60 inserts precede the bad statement; a count of 0 shows that
        // none of them stayed.
        EXPECT_EQ(here[1], "302 <announced> 0");
        // What becomes of 303 is not fixed by itself, only that both stores agree on it.
        EXPECT_EQ(Contents(store::OpenOrCreateStore(remote, store::StoreLogin{"SYSDBA", server.Password()})), here);
    }
}
