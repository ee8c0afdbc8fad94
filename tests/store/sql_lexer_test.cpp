// The lexer against the engine itself: each tricky text runs through the engine as written and as our tokens put
// it back together (every gap of blanks and comments made one space, tokens as written). Where the lexer reads a
// comment, a string or a name otherwise than the engine, the two give different results.
#include "store/script_splitter.h"
#include "store/server_script_policy.h"
#include "store/sql_lexer.h"
#include "store_fixture.h"

namespace orlamo::store::testing {
namespace {

using SqlLexer = StoreTest;

// The text as our tokens read it: a single space wherever the lexer saw blanks or comments.
std::string Rejoined(std::string_view sql) {
    std::string out;
    std::size_t last = 0;
    for (const SqlToken& t : SqlTokens(sql)) {
        if (!out.empty() && t.begin > last) out += ' ';
        out += t.In(sql);
        last = t.end;
    }
    return out;
}

// What the engine makes of a statement: its rows, every value as text, or "error".
std::string Outcome(Transaction& tx, const std::string& sql) {
    try {
        std::string out;
        for (const Row& r : Query(tx, sql)) {
            for (std::size_t i = 0; i < r.size(); ++i) {
                const Value& v = r[i];
                out += v.IsNull() ? "<null>" : v.kind() == Value::Kind::Int ? std::to_string(v.AsInt()) : v.AsBytes();
                out += '|';
            }
            out += '\n';
        }
        return out;
    } catch (const StoreError&) {
        return "error";
    }
}

TEST_F(SqlLexer, ReadsEveryTrickyTextAsTheEngineDoes) {
    const struct {
        const char* name;
        std::string sql;
        bool runs; // the engine runs it (else it must fail both ways)
    } cases[] = {
        {"a -- comment ends at a lone CR", "select 1 -- c\r, 2 from rdb$database", true},
        {"a -- comment ends at LF", "select 1 -- c\n, 2 from rdb$database", true},
        {"the system name behind a CR-ended comment",
         "select 'x', r -- \r.RDB$RELATION_NAME from RDB$RELATIONS r where r.RDB$RELATION_ID = 0", true},
        {"a -- comment at the very end", "select 1 from rdb$database --", true},
        {"/* */ spans lines and does not nest", "select 1 /* a \n /* b */, 2 from rdb$database", true},
        {"/* */ between tokens without blanks", "select 1/**/, 2/**/from rdb$database", true},
        {"a lone minus and slash", "select 4-2/1, 3 - -1 from rdb$database", true},
        {"quotes, comment starts and terminators inside strings",
         "select 'a''b', 'c--d', 'e/*f', 'g;h' from rdb$database", true},
        {"q-strings with each pair of delimiters",
         "select q'{a'b}', Q'(x)y)', q'[1]', q'<a>b>', q'!c!' from rdb$database", true},
        {"a q-string that hides a comment start", "select q'{--}', 2 from rdb$database", true},
        {"quoted names with a doubled quote",
         "select \"R\".\"RDB$RELATION_NAME\" from RDB$RELATIONS \"R\" where \"R\".RDB$RELATION_ID = 0", true},
        {"numbers the engine ends in their own places", "select 1e3, 1.5e-2, .5, 0x1F, 2.e1, 1.0 from rdb$database",
         true},
        {"a number followed by a name", "select 1x from rdb$database", true},
        {"introducers and hex strings", "select _win1251 'abc', x'41' from rdb$database", true},
        {"tab, CR and LF are blanks", "select\t1,\r2\nfrom rdb$database", true},
        {"a form feed is no blank", "select\f1 from rdb$database", false},
        {"a zero byte is no blank", std::string("select\0\x31 from rdb$database", 25), false},
        {"nor is a byte A0",
         "select\xa0"
         "1 from rdb$database",
         false},
        {"braces are name bytes, even first", "select 1 as {a}, 2 as a{b from rdb$database", true},
        {"_ starts no name but an introducer", "select 1 as _a from rdb$database", false},
        {"nor does $", "select 1 as $a from rdb$database", false},
        {"q-strings closed by a blank or a line end", "select q' a ', q'\na\n' from rdb$database", true},
        {"a vertical tab is no blank", "select 1\v, 2 from rdb$database", false},
        {"a byte of the upper half is no name", "select 1 \xC0 from rdb$database", false},
        {"names with $ and _", "select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = 'RDB$PAGES'", true},
        {"an unclosed string", "select 'abc from rdb$database", false},
        {"an unclosed q-string is a name and a string", "select q'{abc' from rdb$database", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string asWritten = Outcome(*tx, c.sql);
        EXPECT_EQ(asWritten != "error", c.runs) << asWritten;
        EXPECT_EQ(Outcome(*tx, Rejoined(c.sql)), asWritten) << Rejoined(c.sql);
    }
}

// The splitter, the policy and the runner read one set of tokens: a terminator, a comment and a system name are
// where the engine has them.
TEST(SqlLexerUse, TheSplitterAndThePolicyReadTheLexersTokens) {
    // The comment ends at the CR: the terminator after it ends the statement.
    const auto commands = SplitScript("select 1 -- c\r; delete from P; select 'a;b' from x;");
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].sql, "select 1 -- c");
    EXPECT_EQ(commands[1].sql, "delete from P");
    ASSERT_EQ(commands[1].tokens.size(), 3u);
    EXPECT_EQ(commands[1].tokens[2].In(commands[1].sql), "P");
    EXPECT_EQ(commands[2].tokens[1].kind, SqlToken::Kind::String);

    // Found by the fuzzers: an unclosed name or string running into the blanks trimmed from a statement's end was
    // left out of its tokens, and the policy let a security name through.
    const auto unclosed = SplitScript("UPDATE \"P\" SET A = 1 WHERE \"SEC$X = ;\r\n");
    ASSERT_EQ(unclosed.size(), 1u);
    EXPECT_EQ(unclosed[0].tokens.back().In(unclosed[0].sql), "\"SEC$X = ;");
    EXPECT_TRUE(CheckServerScript(unclosed));

    const char* const refused[] = {
        "INSERT INTO REPL (NAME, TEXT) SELECT 'x', r -- \r.RDB$RELATION_NAME FROM RDB$RELATIONS r",
        "INSERT INTO REPL (NAME, TEXT) SELECT 'x', SEC$USER_NAME FROM SEC$USERS",
        "UPDATE REPL SET TEXT = (SELECT FIRST 1 \"SEC$VALUE\" FROM \"SEC$USER_ATTRIBUTES\")",
        "UPDATE OR INSERT INTO OTHER (A) VALUES (1) MATCHING (A)",
        "UPDATE OR DELETE FROM P",
    };
    for (const char* sql : refused)
        EXPECT_TRUE(CheckServerScript(SplitScript(sql))) << sql;
    const char* const allowed[] = {
        "UPDATE OR INSERT INTO SOKR (ID, FIND_TYPE, PRIOR) VALUES (1, 'a', 1) MATCHING (ID)",
        "update or insert into \"P\" (ID, DATEKEY) values (1, 2)",
        "UPDATE P SET TEXT = 'SEC$USERS -- RDB$' WHERE DATEKEY = 1 -- MON$\r",
    };
    for (const char* sql : allowed)
        EXPECT_FALSE(CheckServerScript(SplitScript(sql))) << sql;
}

// A table programme's script: rows of P for its own key, nothing else.
TEST(SqlLexerUse, AProgrammesScriptInsertsItsOwnItemsOnly) {
    const auto scope = ServerScriptScope::Programme(77);
    const char* const allowed[] = {
        "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (77, '1.1.2024', '6', 't', "
        "'T', 'N', '')",
        "insert into \"P\" (\"TEXT\", DATEKEY) values (upper('a' || (select 'b' from P where 1 = 0)), 77)",
        "INSERT INTO P VALUES (NULL, 77, '1.1.2024', '6', 't', 'T', 'N', '')", // the columns in their order
    };
    for (const char* sql : allowed)
        EXPECT_FALSE(CheckServerScript(SplitScript(sql), scope)) << sql;
    const char* const refused[] = {
        "INSERT INTO P (DATEKEY, TEXT) VALUES (78, 't')",
        "INSERT INTO P (DATEKEY, TEXT) VALUES (77 + 1, 't')",
        "INSERT INTO P (DATEKEY, TEXT) VALUES ((77), 't')",
        "INSERT INTO P (DATEKEY, TEXT, DATEKEY) VALUES (77, 't', 78)",
        "INSERT INTO P (TEXT) VALUES ('t')",
        "INSERT INTO P (DATEKEY, TEXT) VALUES (77, 't') RETURNING ID",
        "INSERT INTO P (DATEKEY, TEXT) SELECT 77, TEXT FROM P",
        "INSERT INTO P VALUES (77, 1, '1.1.2024', '6', 't', 'T', 'N', '')",
        "INSERT INTO PROGRAM (DATEKEY) VALUES (77)",
        "UPDATE P SET TEXT = 'x' WHERE DATEKEY = 77",
        "DELETE FROM P WHERE DATEKEY = 77",
        "SET GENERATOR GEN_P_ID TO 5",
    };
    for (const char* sql : refused)
        EXPECT_TRUE(CheckServerScript(SplitScript(sql), scope)) << sql;
}

} // namespace
} // namespace orlamo::store::testing
