// A server's script run into a store on a database server, where its INSERTs go in blocks of parameters, leaves
// what it leaves in a store beside the program, statement for statement (rows of any shape, kind and width): the same
// rows with the same values and order, the same announcement passed over as another desk's, and for a statement the
// engine refuses, the engine's own error for that statement and nothing of the script.
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/script_runner.h"
#include "store/store_error.h"
#include "support/firebird_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using orlamo::testing::SharedFirebirdServer;
namespace store = orlamo::store;

namespace {

constexpr std::int64_t kKey = 1796983555;

// Both stores, each with the programme the items belong to and one announcement already there.
struct TwoStores {
    TwoStores() {
        auto& server = SharedFirebirdServer();
        remote.emplace(store::OpenOrCreateStore(server.Location(server.NewDataFolder() / "ORB.gdb"),
                                                store::StoreLogin{"SYSDBA", server.Password()}));
        local.emplace(store::OpenOrCreateStore((dir / "ORB.gdb").string(), store::kDefaultStorePassword));
        for (store::Database* db : {&*remote, &*local}) {
            store::Transaction tx(*db);
            tx.Start();
            for (const std::int64_t key : {kKey, kKey + 1})
                store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) values (" +
                                    std::to_string(key) + ", '14.12.2026', 'A', 'R', 'TAB')");
            tx.Commit();
        }
    }
    orlamo::testing::TempDir dir;
    std::optional<store::Database> remote, local;
};

// Runs `script` in `scope` on `db`, committed when it succeeds; the error's text when it fails (rolled back). With
// `inBlocks`, the rows the script's blocks of parameters inserted, as the engine counts them.
std::string RunScript(store::Database& db, const std::string& script, const store::ServerScriptScope& scope,
                      std::int64_t* inBlocks = nullptr) {
    store::Transaction tx(db);
    tx.Start();
    store::ScriptRunner runner(db, tx);
    runner.SetPassOver([](std::string_view sql, const store::StoreError& e) {
        return sql.find("INSERT INTO PROGRAM") != std::string_view::npos && store::IsDuplicateKey(e);
    });
    try {
        runner.RunServerScript(script, scope);
        if (inBlocks) {
            *inBlocks = store::Query(tx, "select coalesce(sum(r.MON$RECORD_INSERTS), 0) from MON$STATEMENTS s "
                                         "join MON$RECORD_STATS r on r.MON$STAT_ID = s.MON$STAT_ID "
                                         "where s.MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                                         "and s.MON$SQL_TEXT starting with 'EXECUTE BLOCK (N INTEGER'")
                            .at(0)[0]
                            .AsInt();
        }
    } catch (const store::StoreError& e) {
        tx.Rollback();
        return e.what();
    }
    tx.Commit();
    return {};
}

std::vector<std::string> Rows(store::Database& db, const std::string& sql) {
    store::Transaction tx(db);
    tx.Start();
    std::vector<std::string> out;
    for (const store::Row& r : store::Query(tx, sql)) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c)
            line += (r[c].IsNull()                             ? "<null>"
                     : r[c].kind() == store::Value::Kind::Int  ? std::to_string(r[c].AsInt())
                     : r[c].kind() == store::Value::Kind::Date ? "date"
                                                               : r[c].AsBytes()) +
                    "|";
        out.push_back(line);
    }
    tx.Commit();
    return out;
}

// More items than one block holds, with quotes, Windows-1251 texts, an empty time, a long announcement and a
// comment between two of them.
std::string Items(int count, const std::string& inTheMiddle = {}) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        if (i == count / 2) script += inTheMiddle;
        script += "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" +
                  std::to_string(kKey) + ", '14.12.2026', '" + (i % 50 ? std::to_string(6 + i % 18) + ":00" : "") +
                  "', '" + std::string("Х/ф \"\"Брат\"\" (16+) — ''"_w1251) + std::to_string(i) + "', '', " +
                  (i % 3 ? "'n'" : "''") + ", '" + std::string(i == 7 ? 3000 : 10, 'a') + "');\r\n";
        if (i == 3) script += "-- a comment; between two items\r\n";
    }
    return script;
}

// Items of a second programme whose rows change shape and kind on the way: the table's own column order now and
// then, a number for a text, texts too long for a block, and one wide enough to make blocks shallow.
std::string MixedItems(std::int64_t key) {
    std::string script;
    const std::string k = std::to_string(key);
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        const std::string anons = i == 100 ? std::string(9000, 'L') : i == 200 ? std::string(5000, 'w') : "a" + n;
        if (i % 7 == 3)
            script += "INSERT INTO P VALUES (NULL, " + k + ", '14.12.2026', '7:00', 'own order " + n +
                      "', 'T', 'n', '" + anons + "');\r\n";
        else
            script += "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (" + k +
                      ", '14.12.2026', '8:00', 'item " + n + "', " + (i % 11 == 5 ? "12" : "'T'") + ", " +
                      (i % 13 == 4 ? "''" : "'n'") + ", '" + anons + "');\r\n";
    }
    return script;
}

} // namespace

TEST(ServerScriptBlocks, AServersStoreGetsWhatALocalStoreGetsStatementForStatement) {
    ASSERT_TRUE(SharedFirebirdServer().Started()) << SharedFirebirdServer().Failure();
    TwoStores stores;
    const std::string items = "select DATEKEY, EFIRTIME, TEXT, TYPES, NAME, ANONS from P order by ID";
    const std::string programmes = "select DATEKEY, CHENELID, NUM from PROGRAM order by DATEKEY";

    // The items of a programme.
    const auto programme = store::ServerScriptScope::Programme(kKey);
    std::int64_t inBlocks = 0;
    EXPECT_EQ(RunScript(*stores.remote, Items(450), programme, &inBlocks), "");
    EXPECT_EQ(RunScript(*stores.local, Items(450), programme), "");
    EXPECT_EQ(Rows(*stores.remote, items).size(), 450u);
    EXPECT_EQ(Rows(*stores.remote, items), Rows(*stores.local, items));
    EXPECT_EQ(inBlocks, 450); // every row, none of them a statement of its own

    const auto second = store::ServerScriptScope::Programme(kKey + 1);
    EXPECT_EQ(RunScript(*stores.remote, MixedItems(kKey + 1), second, &inBlocks), "");
    EXPECT_GT(inBlocks, 200); // the runs of one shape and kind; a row of its own goes on its own
    EXPECT_EQ(RunScript(*stores.local, MixedItems(kKey + 1), second), "");
    EXPECT_EQ(Rows(*stores.remote, items).size(), 750u);
    EXPECT_EQ(Rows(*stores.remote, items), Rows(*stores.local, items));

    // Announcements, one of them there already: passed over, the others stored.
    std::string login;
    for (int i = 0; i < 300; ++i)
        login += "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, NUM, TYPES) VALUES (" +
                 std::to_string(kKey + (i == 120 ? 1 : 10 + i)) + ", '14.12.2026', 'C" + std::to_string(i) +
                 "', 'R', " + std::to_string(i) + ", 'TAB');\r\n";
    EXPECT_EQ(RunScript(*stores.remote, login, store::ServerScriptScope::Login()), "");
    EXPECT_EQ(RunScript(*stores.local, login, store::ServerScriptScope::Login()), "");
    EXPECT_EQ(Rows(*stores.remote, programmes).size(), 301u);
    EXPECT_EQ(Rows(*stores.remote, programmes), Rows(*stores.local, programmes));

    // A statement the engine refuses (a time too long for its column) in the middle of the items: its own error,
    // and nothing of the script stays.
    const std::string refused = Items(300, "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                                           "VALUES (" +
                                               std::to_string(kKey) + ", '14.12.2026', '1', 'x', '" +
                                               std::string(200, 't') + "', '', '');\r\n");
    const std::string remoteError = RunScript(*stores.remote, refused, programme);
    EXPECT_NE(remoteError, "");
    EXPECT_EQ(remoteError, RunScript(*stores.local, refused, programme));
    EXPECT_EQ(Rows(*stores.remote, items), Rows(*stores.local, items));
    EXPECT_EQ(Rows(*stores.remote, items).size(), 750u);
}
