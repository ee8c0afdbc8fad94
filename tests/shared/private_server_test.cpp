// The private Firebird server the shared-store tests run against: it serves databases on its own loopback port to
// its own SYSDBA, to several attachments at once, and to no one with another password.
#include "store/database.h"
#include "support/firebird_server.h"

#include <gtest/gtest.h>

#include <filesystem>

using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;

TEST(PrivateServer, ServesSeveralAttachmentsOfItsOwnSysdba) {
    auto& server = SharedFirebirdServer();
    ASSERT_TRUE(server.Started()) << server.Failure();
    EXPECT_NE(server.Port(), 3050);

    const auto file = server.NewDataFolder() / "one.fdb";
    const std::string location = server.Location(file);
    {
        store::Database created = store::Database::Create(location, "SYSDBA", server.Password());
        store::Transaction tx(created);
        tx.Start();
        store::Exec(tx, "create table T (N integer)");
        tx.Commit();
        tx.Start();
        store::Exec(tx, "insert into T values (?)", {store::Value(std::int64_t{7})});

        // A second attachment while the first holds the database: what an embedded store never allows.
        store::Database other = store::Database::Attach(location, "SYSDBA", server.Password());
        store::Transaction otherTx(other);
        otherTx.Start();
        EXPECT_TRUE(store::Query(otherTx, "select N from T").empty()); // not committed yet
        tx.Commit();
        const auto rows = store::Query(otherTx, "select N from T");
        ASSERT_EQ(rows.size(), 1u); // read committed: the other attachment's commit shows at once
        EXPECT_EQ(rows[0][0].AsInt(), 7);
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_THROW(store::Database::Attach(location, "SYSDBA", server.Password() + "x"), store::StoreError);
}
