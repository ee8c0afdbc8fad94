// A desk announcing programmes that another desk has stored already, while that desk still holds one of them (its
// claim of it not yet committed), leaves those announcements out without waiting for it, and downloads the rest.
#include "canned_sync_service.h"
#include "platform/w1251_literal.h"
#include "private_cli.h"
#include "store/database.h"
#include "store/programme_status.h"
#include "store/schema.h"
#include "support/firebird_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;

TEST(AnnouncingDesks, AnAnnouncementOfAProgrammeStoredAlreadyWaitsForNoDeskThatHoldsIt) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    orlamo::testing::IsolatedUserConfig config;
    orlamo::testing::ScopedVariable password("ORLAMO_DB_PASSWORD", server.Password());
    orlamo::testing::CannedSyncService service({401, 402}, [](int key) {
        return "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" + std::to_string(key) +
               ", '14.12.2026', '6:00', 'News', '', '', '');\r\n";
    });

    const std::string location = server.Location(server.NewDataFolder() / "ORB.gdb");
    store::Database db = store::OpenOrCreateStore(location, store::StoreLogin{"SYSDBA", server.Password()});
    {
        store::Transaction tx(db);
        tx.Start();
        store::Exec(tx, orlamo::testing::Announcement(401));
        tx.Commit();
    }
    // The other desk: programme 401 claimed, its download still going on.
    store::Transaction other(db, store::TransactionOptions{false, {}});
    other.Start();
    ASSERT_TRUE(store::AnnouncementClaim(other).Claim(other, 401));

    // With a short exchange deadline, a wait for the other desk would end the login as a failed statement.
    orlamo::testing::TempDir programDir;
    const auto cli = orlamo::testing::PrivateCli(programDir.path(), "[General]\nExchangeTimeout=2\n");
    const orlamo::testing::RunResult run = orlamo::testing::RunProgram(
        cli, {"sync", "--db", location, "--host", service.Host(), "--login-name", "tv1234", "--password", "tvdemo"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    other.Rollback();

    store::Transaction tx(db);
    tx.Start();
    EXPECT_EQ(store::Query(tx, "select count(*) from PROGRAM")[0][0].AsInt(), 2);
    // 402 downloaded; 401 left to the desk that held it (given up here, so announced again).
    EXPECT_EQ(store::Query(tx, "select count(*) from P where DATEKEY = 402")[0][0].AsInt(), 1);
    EXPECT_TRUE(store::Query(tx, "select STATUS from PROGRAM where DATEKEY = 401")[0][0].IsNull());
}
