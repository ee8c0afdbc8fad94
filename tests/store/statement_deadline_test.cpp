// A deadline on the statements of a store of this machine: a statement that outlives it is cancelled and fails
// with a StoreError, through the script runner as any failing statement; the store, the connection and the
// transaction go on afterwards, and what ran before the slow statement is still there.
#include "store/script_runner.h"
#include "store_fixture.h"

#include <ibase.h>

namespace orlamo::store::testing {
namespace {

using namespace std::chrono_literals;

// Enough rows in P that a join of three copies of it runs for minutes.
void FillP(Transaction& tx, int rows) {
    Exec(tx, "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) VALUES (1, '2015-12-21', 'c', 'R')");
    Statement insert(tx, "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                         "VALUES (1, '2015-12-21', '6.00', 'x', 'T', 'n', 'a')");
    for (int i = 0; i < rows; ++i)
        insert.Execute();
    tx.CommitRetaining();
}

TEST_F(StoreTest, AStatementOutlivingItsDeadlineIsCancelledAndTheStoreGoesOn) {
    FillP(*tx, 2000);
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"a join of three copies of a table", "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('before', 1);\n"
                                              "INSERT INTO SOKR (FIND_TYPE, PRIOR) SELECT 'joined', COUNT(*) "
                                              "FROM P a, P b, P c;\n"},
        {"an update waiting for the largest sum over such a join",
         "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('before', 1);\n"
         "UPDATE SOKR SET PRIOR = (SELECT MAX(a.ID + b.ID + c.ID) FROM P a, P b, P c);\n"},
        {"a loop counting to a huge number", "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('before', 1);\n"
                                             "SET TERM ^ ;\n"
                                             "EXECUTE BLOCK AS DECLARE i BIGINT = 0; BEGIN "
                                             "WHILE (i < 100000000000) DO i = i + 1; END^\n"
                                             "SET TERM ; ^\n"},
    };
    for (const Case& c : cases) {
        {
            // A call timed against a far deadline comes first: the one that follows, due much sooner, is still
            // cancelled at its own (else this test hangs for an hour).
            const StatementDeadline far(*tx, 1h);
            Exec(*tx, "SELECT 1 FROM RDB$DATABASE");
        }
        {
            ScriptRunner runner(db, *tx);
            const StatementDeadline deadline(*tx, 1s);
            try {
                runner.Run(c.script);
                ADD_FAILURE() << c.name << ": ran to its end";
            } catch (const StoreError& e) {
                EXPECT_TRUE(e.HasCode(isc_cancelled)) << c.name << ": " << e.what();
            }
        }
        // The same transaction goes on: what came before the slow statement is pending in it, nothing of that one.
        EXPECT_EQ(Column("SELECT LIST(FIND_TYPE) FROM SOKR"), (std::vector<std::string>{"before"})) << c.name;
        EXPECT_EQ(Column("SELECT COUNT(*) FROM P"), (std::vector<std::string>{"2000"})) << c.name;
        tx->Rollback();
        tx->Start();
    }
    // Without a deadline, and with one that is not reached, statements run as before.
    const StatementDeadline deadline(*tx, 60s);
    Exec(*tx, "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('after', 2)");
    tx->Commit();
    tx->Start();
    EXPECT_EQ(Column("SELECT FIND_TYPE FROM SOKR"), (std::vector<std::string>{"after"}));
}

} // namespace
} // namespace orlamo::store::testing
