// Scripts from the server against a real store: what the policy refuses before anything runs, and what it lets
// through to run as it comes.
#include "store/script_runner.h"
#include "store/server_script_policy.h"
#include "store_fixture.h"

namespace orlamo::store::testing {
namespace {

using ServerScript = StoreTest;

const std::string kProgramme = "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) "
                               "VALUES (7, '21.12.2015', 'One', 'R');\r\n";

TEST_F(ServerScript, RefusedKindsRunNothingOfTheScript) {
    const struct {
        const char* statement;
        const char* named; // the first words the message names
    } cases[] = {
        {"DELETE FROM RDB$RELATIONS WHERE 1 = 0", "DELETE FROM RDB$RELATIONS"},
        {"UPDATE SOKR SET FIND_TYPE = (SELECT FIRST 1 MON$USER FROM MON$ATTACHMENTS)", "UPDATE SOKR SET"},
        {"DROP TABLE SOKR", "DROP TABLE SOKR"},
        {"create trigger T for PROGRAM before delete as begin end", "create trigger T"},
        {"ALTER TABLE REPL ADD X INTEGER", "ALTER TABLE REPL"},
        {"RECREATE TABLE REPL (A INTEGER)", "RECREATE TABLE REPL"},
        {"DECLARE EXTERNAL FUNCTION F ENTRY_POINT 'f' MODULE_NAME 'm'", "DECLARE EXTERNAL FUNCTION"},
        {"GRANT ALL ON PROGRAM TO PUBLIC", "GRANT ALL ON"},
        {"REVOKE ALL ON PROGRAM FROM PUBLIC", "REVOKE ALL ON"},
        {"EXECUTE BLOCK AS BEGIN END", "EXECUTE BLOCK AS"},
        {"EXECUTE PROCEDURE P1", "EXECUTE PROCEDURE P1"},
        {"COMMIT WORK", "COMMIT WORK"},
        {"ROLLBACK", "ROLLBACK"},
        {"SET TRANSACTION READ ONLY", "SET TRANSACTION READ"},
        {"SET TERM ^", "SET TERM"},
        {"CREATE DATABASE '/tmp/elsewhere.gdb' USER 'SYSDBA' PASSWORD 'x'", "CREATE DATABASE USER"},
        {"CONNECT '/tmp/elsewhere.gdb'", "CONNECT"},
        {"SET GENERATOR RDB$BACKUP_HISTORY TO 5", "SET GENERATOR RDB$BACKUP_HISTORY"},
        {"SET GENERATOR GEN_OTHER TO 5", "SET GENERATOR GEN_OTHER"},
        {"INSERT INTO OTHER (A) VALUES (1)", "INSERT INTO OTHER"},
        // The desk's own tables are out of the service's reach.
        {"DELETE FROM DESK_PAGE", "DELETE FROM DESK_PAGE"},
        {"INSERT INTO DESK_PAGE_CHANNEL (PAGE_NAME, POS, CHENELID) VALUES ('x', 1, 'y')",
         "INSERT INTO DESK_PAGE_CHANNEL"},
        {"UPDATE DESK_REPLACED_VERSION SET WAS_STATUS = NULL", "UPDATE DESK_REPLACED_VERSION SET"},
        {"DELETE FROM DESK_REPLACED_P WHERE 1 = 1", "DELETE FROM DESK_REPLACED_P"},
        {"MERGE INTO P USING PROGRAM ON 1 = 0 WHEN MATCHED THEN DELETE", "MERGE INTO P"},
        {"SELECT * FROM PROGRAM", "SELECT FROM PROGRAM"},
        {"INSERT INTO \"RDB$ROLES\" (RDB$ROLE_NAME) VALUES ('X')", "INSERT INTO \"RDB$ROLES\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        ScriptRunner runner(db, *tx);
        // Allowed work before and after the refused statement: none of it may run.
        const std::string script = kProgramme + c.statement + ";\r\nDELETE FROM SOKR;\r\n";
        try {
            runner.RunServerScript(script);
            ADD_FAILURE() << "ran";
        } catch (const ServerScriptRefused& e) {
            EXPECT_EQ(e.FirstWords(), c.named);
            EXPECT_EQ(e.Line(), 2);
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
        EXPECT_EQ(Column("SELECT COUNT(*) FROM PROGRAM"), std::vector<std::string>{"0"});
    }
    // The store is as it was made.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('PROGRAM','P','SOKR','REPL')"),
              std::vector<std::string>{"4"});
}

TEST_F(ServerScript, DataOfTheOwnTablesAndTheGeneratorsRunsAsItComes) {
    ScriptRunner runner(db, *tx);
    runner.RunServerScript("-- state: 3 new\r\n" + kProgramme +
                           "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values "
                           "(7, '21.12.2015', '6.00', 'Drop table; RDB$RELATIONS -- not a word', 'T', 'N', '');\r\n"
                           "/* a comment naming RDB$PAGES */ update PROGRAM set STATUS = NULL where DATEKEY = 7;\r\n"
                           "UPDATE P SET NAME = 'x' WHERE DATEKEY IN (SELECT DATEKEY FROM PROGRAM);\r\n"
                           "Delete From REPL;\r\n"
                           "INSERT INTO SOKR (FIND_TYPE, PRIOR) VALUES ('a', 1);\r\n"
                           "SET GENERATOR GEN_SOKR_ID TO 10;\r\n"
                           "set generator GEN_P_ID to 100;\r\n"
                           "INSERT INTO \"SOKR\" (FIND_TYPE, PRIOR) VALUES ('b', 2);\r\n");
    EXPECT_EQ(Column("SELECT TEXT FROM P"), std::vector<std::string>{"Drop table; RDB$RELATIONS -- not a word"});
    EXPECT_EQ(Column("SELECT ID FROM SOKR ORDER BY ID"), (std::vector<std::string>{"1", "11"}));
}

} // namespace
} // namespace orlamo::store::testing

namespace orlamo::store {
namespace {

std::optional<ServerScriptRefused> Check(const std::string& script) {
    return CheckServerScript(SplitScript(script));
}

// Found by server_script_policy_fuzz, which reads what the policy lets through with the engine's own lexer rules
// (blanks, names, numbers, q'...' literals): the policy must see the tokens the engine sees.
// Before, the first three cases copied system table data into P in a real store.
TEST(ServerScriptPolicy, TokensAreReadAsTheEngineReadsThem) {
    const char* const refused[] = {
        // q'...' literals (Firebird 3) hid the rest of the statement: read as the name Q and a string that ran on.
        "INSERT INTO P (TEXT) SELECT FIRST 1 q'{'}' FROM RDB$DATABASE",
        "UPDATE P SET TEXT = Q'<'>' || (SELECT FIRST 1 RDB$RELATION_NAME FROM RDB$RELATIONS)",
        "INSERT INTO P (TEXT) SELECT FIRST 1q'!'!' FROM RDB$DATABASE", // a number ends before the q
        // A system name behind bytes the engine does not read as part of a name.
        "INSERT INTO P (TEXT) SELECT FIRST 1 1RDB$RELATION_NAME FROM P",
        "INSERT INTO P (TEXT) SELECT \xC0RDB$RELATION_NAME FROM P",
        // The kind's words with something between them, or something before them.
        "DELETE(FROM SOKR",
        "(INSERT INTO P (A) VALUES (1))",
        "'x' UPDATE P SET A = 1",
        "1 DELETE FROM P",
        "INSERT \x01INTO P (A) VALUES (1)", // a control byte is no blank for the engine
        "INSERT INTO \"INTO\" P",
        "\"INSERT\" INTO P (A) VALUES (1)",
        // Anything after the generator's value.
        "SET GENERATOR GEN_P_ID TO 5 5",
        "SET GENERATOR GEN_P_ID TO (5)",
        "SET GENERATOR GEN_P_ID TO",
        // Two statements in one command (a quote the splitter reads otherwise than the engine).
        "UPDATE P SET TEXT = q'{it's}' WHERE 1 = 0;\r\nDROP TABLE P;\r\n",
    };
    for (const char* script : refused)
        EXPECT_TRUE(Check(script)) << script;

    const char* const allowed[] = {
        "UPDATE P SET TEXT = q'{RDB$RELATIONS}' || Q'(x)' || q'!a!' WHERE 1 = 0",
        "INSERT INTO P (TEXT) VALUES ('q''{')",
        "SET GENERATOR GEN_P_ID TO -5",
        "set generator GEN_SOKR_ID to +12",
        "/* lead */ DELETE -- the kind's words may have comments between them\n FROM \"P\" WHERE 1 = 0",
        "UPDATE P SET TEXT = 'Drop table; RDB$RELATIONS' WHERE DATEKEY = 7",
        "UPDATE\tP\rSET TEXT = 'x'\r\nWHERE DATEKEY = 7", // the engine's blanks
    };
    for (const char* script : allowed)
        EXPECT_FALSE(Check(script)) << script;
}

// The key an announcement names, read as the policy reads the statement: only a plain INSERT INTO PROGRAM whose
// DATEKEY is one whole number names one.
TEST(ServerScriptPolicy, AnAnnouncementsKeyIsItsLiteralDateKey) {
    const struct {
        const char* sql;
        std::optional<std::int64_t> key;
    } cases[] = {
        {"INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT) VALUES (7, '21.12.2015', 'One', 'R')", 7},
        {"insert into program (chenelid, \"DATEKEY\", variant) values ('a,b', 1796983555, 'R')", 1796983555},
        {"INSERT INTO PROGRAM VALUES (12, '21.12.2015', 'One', 'R', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
         "'TAB')",
         12},
        {"INSERT INTO PROGRAM (DATEKEY, CHENELID) VALUES (7 + 1, 'One')", std::nullopt},
        {"INSERT INTO PROGRAM (DATEKEY, CHENELID) VALUES ((SELECT MAX(DATEKEY) FROM PROGRAM), 'One')", std::nullopt},
        {"INSERT INTO PROGRAM (DATEKEY, DATEKEY) VALUES (7, 8)", std::nullopt},
        {"INSERT INTO PROGRAM (CHENELID) VALUES ('One')", std::nullopt},
        {"INSERT INTO P (DATEKEY, TEXT) VALUES (7, 'x')", std::nullopt},
        {"UPDATE PROGRAM SET STATUS = NULL WHERE DATEKEY = 7", std::nullopt},
        {"INSERT INTO PROGRAM (DATEKEY) SELECT 7 FROM RDB$DATABASE", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::vector<ScriptCommand> commands = SplitScript(std::string(c.sql) + ";");
        ASSERT_EQ(commands.size(), 1u) << c.sql;
        EXPECT_EQ(AnnouncedKey(commands[0]), c.key) << c.sql;
    }
}

} // namespace
} // namespace orlamo::store
