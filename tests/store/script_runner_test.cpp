// The script runner on a real store: what real scripts contain, where it stops, where CREATE DATABASE puts the
// file, and INSERTs of literals giving the same results through shared prepared statements as written out.
#include "platform/w1251_literal.h"
#include "store/script_runner.h"
#include "store/script_splitter.h"
#include "store_fixture.h"

#include <filesystem>

namespace orlamo::store::testing {
namespace {

namespace fs = std::filesystem;
using orlamo::testing::TempDir;

struct RunCase {
    const char* name;
    std::string script;
    std::vector<std::string> rows; // NAME/TEXT of REPL afterwards, in NUM order
};

const RunCase kRunCases[] = {
    {"comments, quoted terminators, empty statements, last statement without terminator",
     "/* rules; */\n;;INSERT INTO REPL (NAME, TEXT, NUM) VALUES ('a', 'x;y', 1); -- one; \n"
     "INSERT INTO REPL (NAME, TEXT, NUM) VALUES ('a', 'it''s', 2) ; ;\n"
     "INSERT INTO REPL (NAME, TEXT, NUM) /* note; */ VALUES ('a', '--', 3)",
     {"a/x;y", "a/it's", "a/--"}},
    {"CR LF lines and Windows-1251 bytes",
     "INSERT INTO REPL (NAME, TEXT, NUM)\r\nVALUES ('\xD2\xE8\xEF', '\xCD\xEE\xE2\xEE\xF1\xF2\xE8\r\n\xFF', 1);\r\n"
     "INSERT INTO \"REPL\" (NAME, TEXT, NUM) VALUES ('b', '', 2);\r\n", // "Тип", "Новости"
     {"\xD2\xE8\xEF/\xCD\xEE\xE2\xEE\xF1\xF2\xE8\r\n\xFF", "b/"}},
    {"SET TERM around a block whose body holds the terminator",
     "SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN\n INSERT INTO REPL (NAME, NUM) VALUES ('c', 1);\n"
     " INSERT INTO REPL (NAME, NUM) VALUES ('c;^', 2);\nEND^\nSET TERM ; ^\n"
     "INSERT INTO REPL (NAME, NUM) VALUES ('c', 3);",
     {"c/<null>", "c;^/<null>", "c/<null>"}},
    {"definitions take effect for the statements after them",
     "CREATE TABLE T1 (A VARCHAR(5));\nINSERT INTO T1 VALUES ('d');\n"
     "INSERT INTO REPL (NAME, TEXT, NUM) SELECT 'd', A, 1 FROM T1;\nDROP TABLE T1;",
     {"d/d"}},
    {"COMMIT WORK between statements",
     "INSERT INTO REPL (NAME, NUM) VALUES ('e', 1);\nCOMMIT WORK;\nINSERT INTO REPL (NAME, NUM) VALUES ('e', 2);",
     {"e/<null>", "e/<null>"}},
};

TEST_F(StoreTest, RunsWhatRealScriptsContain) {
    ScriptRunner runner(db, *tx);
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        runner.Run(c.script);
        std::vector<std::string> got;
        for (const Row& r : Query(*tx, "SELECT NAME, TEXT FROM REPL ORDER BY NUM"))
            got.push_back(r["NAME"].AsBytes() + "/" + (r["TEXT"].IsNull() ? "<null>" : r["TEXT"].AsBytes()));
        EXPECT_EQ(got, c.rows);
        Exec(*tx, "DELETE FROM REPL");
    }
}

TEST_F(StoreTest, StopsAtTheFirstFailingStatementKeepingEarlierOnesInTheTransaction) {
    ScriptRunner runner(db, *tx);
    const std::string script = "INSERT INTO REPL (NAME, NUM) VALUES ('f', 1);\n"
                               "INSERT INTO NOPE (NAME) VALUES ('f');\n"
                               "INSERT INTO REPL (NAME, NUM) VALUES ('f', 3);\n";
    try {
        runner.Run(script);
        FAIL() << "the failing statement passed";
    } catch (const StoreError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Table unknown"), std::string::npos) << text;
        EXPECT_NE(text.find("NOPE"), std::string::npos) << text;
    }
    EXPECT_EQ(Column("SELECT NUM FROM REPL"), (std::vector<std::string>{"1"}));
    tx->Rollback(); // not committed: it was in the open transaction
    tx->Start();
    EXPECT_EQ(Column("SELECT COUNT(*) FROM REPL"), (std::vector<std::string>{"0"}));

    // A runner command it cannot understand stops the run the same way, in its place.
    EXPECT_THROW(runner.Run("INSERT INTO REPL (NAME, NUM) VALUES ('g', 1);\nSET TERM ;\nSELECT 1 FROM REPL;"),
                 StoreError);
    EXPECT_EQ(Column("SELECT NUM FROM REPL"), (std::vector<std::string>{"1"}));
}

// Literal INSERTs run through a shared prepared statement must give exactly what the statement as written gives:
// the same stored value, or the same error text.
TEST_F(StoreTest, LiteralInsertsThroughPreparedShapesMatchTheStatementAsWritten) {
    Exec(*tx, "CREATE TABLE EQ (K INTEGER, I INTEGER, S SMALLINT, V VARCHAR(3), C CHAR(3), D DATE, "
              "B BLOB SUB_TYPE 0 SEGMENT SIZE 80)");
    tx->CommitRetaining();
    struct Literal {
        const char* column;
        const char* literal;
    };
    const Literal cases[] = {
        {"I", "-7"},
        {"I", "'12'"},
        {"I", "'abc'"},
        {"I", "99999999999"},
        {"S", "40000"},
        {"I", "007"},
        {"I", "NULL"},
        {"V", "5"},
        {"V", "'abc'"},
        {"V", "'abcd'"},
        {"V", "'ab    '"},
        {"V", "''"},
        {"C", "'a'"},
        {"D", "'2024-01-05'"},
        {"D", "'05.01.2024'"},
        {"D", "'2024-02-30'"},
        {"D", "5"},
        {"B", "''"},
        {"B", "'Новости;'"_w1251.data()},
        {"B", "12"},
    };
    auto observe = [&](auto&& run) -> std::string {
        try {
            run();
        } catch (const StoreError& e) {
            return std::string("error: ") + e.what();
        }
        const auto rows = Query(*tx, "SELECT * FROM EQ WHERE K = 1");
        std::string seen;
        for (const Value& v : rows.at(0).Values()) {
            switch (v.kind()) {
            case Value::Kind::Null:
                seen += "null|";
                break;
            case Value::Kind::Int:
                seen += std::to_string(v.AsInt()) + "|";
                break;
            case Value::Kind::Date:
                seen += std::to_string(v.AsDate().y) + "-" + std::to_string(v.AsDate().m) + "-" +
                        std::to_string(v.AsDate().d) + "|";
                break;
            case Value::Kind::Bytes:
                seen += "'" + v.AsBytes() + "'|";
                break;
            }
        }
        Exec(*tx, "DELETE FROM EQ");
        return seen;
    };

    ScriptRunner runner(db, *tx);
    for (const Literal& c : cases) {
        const std::string sql = std::string("INSERT INTO EQ (K, ") + c.column + ") VALUES (1, " + c.literal + ")";
        SCOPED_TRACE(sql);
        ASSERT_TRUE(ParameterizeInsert(sql)) << "the case must take the prepared path";
        const std::string written = observe([&] { Exec(*tx, sql); });
        EXPECT_EQ(observe([&] { runner.Run(sql); }), written) << "first use of the shape";
        if (written.rfind("error", 0) != 0) {
            EXPECT_EQ(observe([&] { runner.Run(sql + ";\nDELETE FROM EQ;\n" + sql + ";"); }), written)
                << "the shape reused";
        }
    }
}

// A runner keeps its prepared shapes from one script to the next, across the caller's commits and rollbacks, and a
// shape whose statement failed is prepared anew.
TEST_F(StoreTest, PreparedShapesServeLaterScriptsOfTheRunner) {
    Exec(*tx, "CREATE TABLE SH (K INTEGER NOT NULL PRIMARY KEY, T VARCHAR(3))");
    tx->CommitRetaining();
    ScriptRunner runner(db, *tx);
    runner.Run("INSERT INTO SH (K, T) VALUES (1, 'a');");
    tx->CommitRetaining();
    runner.Run("INSERT INTO SH (K, T) VALUES (2, 'b');");
    tx->Rollback();
    tx->Start();
    runner.Run("INSERT INTO SH (K, T) VALUES (3, 'c');");
    EXPECT_THROW(runner.Run("INSERT INTO SH (K, T) VALUES (3, 'd');"), StoreError);
    EXPECT_THROW(runner.Run("INSERT INTO SH (K, T) VALUES (4, 'long');"), StoreError);
    runner.Run("INSERT INTO SH (K, T) VALUES (5, 'e');");
    std::string seen;
    for (const Row& r : Query(*tx, "SELECT K, T FROM SH ORDER BY K"))
        seen += std::to_string(r[0].AsInt()) + r[1].AsBytes() + " ";
    EXPECT_EQ(seen, "1a 3c 5e ");
}

TEST(ScriptRunner, CreateDatabasePlacesTheFileAndConnectsTheRunner) {
    TempDir dir;
    {
        // A relative name is taken inside the base folder; the runner works in the new database until closed.
        ScriptRunner runner;
        runner.SetBaseFolder(dir.path().string());
        runner.Run("CREATE DATABASE 'a.gdb' USER 'SYSDBA' PASSWORD 'pw';\n"
                   "CREATE TABLE T (A INTEGER);\nINSERT INTO T VALUES (1);\nCOMMIT WORK;");
        ASSERT_NE(runner.CurrentDatabase(), nullptr);
        EXPECT_EQ(runner.CurrentDatabase()->Location(), (dir / "a.gdb").string());
        runner.Close();
        EXPECT_EQ(runner.CurrentDatabase(), nullptr);
    }
    Database a = Database::Attach((dir / "a.gdb").string(), kStoreUser, "pw");
    Transaction ta(a);
    ta.Start();
    EXPECT_EQ(Query(ta, "SELECT A FROM T")[0][0].AsInt(), 1);

    {
        // A create target replaces the script's name and credentials; the runner then returns to its binding.
        ScriptRunner runner(a, ta);
        runner.SetCreateTarget({(dir / "ORB.gdb").string(), kStoreUser, "other"});
        runner.Run("CREATE DATABASE 'ORB.GDB' USER 'SYSDBA' PASSWORD 'qobzerind';\nCREATE TABLE U (B INTEGER);");
        EXPECT_EQ(runner.CurrentDatabase()->Location(), (dir / "ORB.gdb").string());
        runner.Close();
        EXPECT_EQ(runner.CurrentDatabase(), &a);
        runner.Run("INSERT INTO T VALUES (2);");
    }
    EXPECT_EQ(Query(ta, "SELECT COUNT(*) FROM T")[0][0].AsInt(), 2);
    EXPECT_TRUE(fs::exists(dir / "ORB.gdb"));
    EXPECT_FALSE(fs::exists(dir / "ORB.GDB"));
    EXPECT_NO_THROW(Database::Attach((dir / "ORB.gdb").string(), kStoreUser, "other"));

    // Without a database to work in, the first statement fails; a CREATE DATABASE never overwrites a file.
    ScriptRunner unbound;
    EXPECT_THROW(unbound.Run("SELECT 1 FROM RDB$DATABASE;"), StoreError);
    unbound.SetBaseFolder(dir.path().string());
    EXPECT_THROW(unbound.Run("CREATE DATABASE 'a.gdb';"), StoreError);
}

} // namespace
} // namespace orlamo::store::testing
