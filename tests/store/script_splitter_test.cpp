// Script splitting and the literal INSERT shapes, without a database.
#include "platform/w1251_literal.h"
#include "store/script_splitter.h"

#include <gtest/gtest.h>

namespace orlamo::store {
namespace {

using K = ScriptCommand::Kind;

// One command a script must yield. SplitCase pairs a script with a list of these, and the Cases
// test compares that list by position with what SplitScript returns, so a dropped, extra or
// reordered command fails the case.
struct Expected {
    K kind;
    std::string text; // Statement: the sql; SetTerm: the terminator; Invalid: nothing checked
    int line;
};

struct SplitCase {
    const char* name;
    std::string script;
    std::vector<Expected> commands;
};

// The SET TERM case shows how the terminator moves: the first command is itself ended by the old
// semicolon, the semicolon after NEW.A = 1 then stays in the trigger's text, and SET TERM ; ^ is
// ended by the caret. When adding bytes, remember that a \x escape swallows the hex digits after
// it, so a byte before a letter such as A needs the literal cut in two.
const SplitCase kSplitCases[] = {
    {"blanks and empty statements are dropped",
     "  ;; SELECT 1 FROM A ;\n\n ; SELECT 2 FROM B;  ",
     {{K::Statement, "SELECT 1 FROM A", 1}, {K::Statement, "SELECT 2 FROM B", 3}}},
    {"last statement without terminator, CR LF lines",
     "SELECT 1 FROM A;\r\nSELECT 2\r\nFROM B\r\n",
     {{K::Statement, "SELECT 1 FROM A", 1}, {K::Statement, "SELECT 2\r\nFROM B", 2}}},
    {"terminators inside strings and quoted identifiers",
     "INSERT INTO T VALUES ('a;b', 'it''s; fine');SELECT \"A;B\" FROM T;",
     {{K::Statement, "INSERT INTO T VALUES ('a;b', 'it''s; fine')", 1}, {K::Statement, "SELECT \"A;B\" FROM T", 1}}},
    {"comments: leading ones dropped, inner ones kept, comment-only statements dropped",
     "/* lead; */ SELECT 1 -- tail; not a terminator\n FROM A; -- trailing ; comment\n/* only ; */;\n",
     {{K::Statement, "SELECT 1 -- tail; not a terminator\n FROM A", 1}}},
    {"a quote inside a comment opens no string",
     "-- don't\nSELECT 1 FROM A; /* it's */ SELECT 2 FROM B;",
     {{K::Statement, "SELECT 1 FROM A", 2}, {K::Statement, "SELECT 2 FROM B", 2}}},
    {"SET TERM around trigger bodies",
     "SET TERM ^ ;\nCREATE TRIGGER X FOR T AS BEGIN NEW.A = 1; END^\nSET TERM ; ^\nCOMMIT WORK;",
     {{K::SetTerm, "^", 1},
      {K::Statement, "CREATE TRIGGER X FOR T AS BEGIN NEW.A = 1; END", 2},
      {K::SetTerm, ";", 3},
      {K::Commit, "COMMIT WORK", 4}}},
    {"multi-byte terminator, also quoted",
     "set term !! ;SELECT 1 FROM A!!SELECT '!!' FROM A!!",
     {{K::SetTerm, "!!", 1}, {K::Statement, "SELECT 1 FROM A", 1}, {K::Statement, "SELECT '!!' FROM A", 1}}},
    {"Windows-1251 bytes in literals",
     "INSERT INTO T VALUES ('\xCF\xE5\xF0\xE2\xFB\xE9;\xFF');\r\n", // "Первый"
     {{K::Statement, "INSERT INTO T VALUES ('\xCF\xE5\xF0\xE2\xFB\xE9;\xFF')", 1}}},
    {"commit and rollback forms",
     "COMMIT; commit work; COMMIT RETAIN; ROLLBACK WORK; ROLLBACK TO SAVEPOINT S1; COMMIT TRANSACTION",
     {{K::Commit, "COMMIT", 1},
      {K::Commit, "commit work", 1},
      {K::Commit, "COMMIT RETAIN", 1},
      {K::Rollback, "ROLLBACK WORK", 1},
      {K::Statement, "ROLLBACK TO SAVEPOINT S1", 1},
      {K::Statement, "COMMIT TRANSACTION", 1}}},
    {"a command word after a comment; a lone minus and slash open no comment",
     "/* c */ COMMIT; SELECT 4-2/1 FROM A; -- x\nrollback;",
     {{K::Commit, "COMMIT", 1}, {K::Statement, "SELECT 4-2/1 FROM A", 1}, {K::Rollback, "rollback", 2}}},
    {"an unterminated string runs to the end, for the engine to refuse",
     "SELECT 1 FROM A; SELECT 'abc; SELECT 2;",
     {{K::Statement, "SELECT 1 FROM A", 1}, {K::Statement, "SELECT 'abc; SELECT 2;", 1}}},
    {"runner commands that cannot be understood keep their place",
     "SELECT 1 FROM A; SET TERM ;\nCREATE DATABASE ORB;\nCREATE DATABASE 'x' LENGTH 5;",
     {{K::Statement, "SELECT 1 FROM A", 1}, {K::Invalid, "", 1}, {K::Invalid, "", 2}, {K::Invalid, "", 3}}},
};

TEST(SplitScript, Cases) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        const std::vector<ScriptCommand> got = SplitScript(c.script);
        // This check has to be the fatal one: the loop below runs to got.size() and indexes
        // c.commands with it, so a longer result would read past the expected list. It also ends
        // the whole test, leaving later cases unrun.
        ASSERT_EQ(got.size(), c.commands.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].kind, c.commands[i].kind);
            EXPECT_EQ(got[i].line, c.commands[i].line);
            if (c.commands[i].kind == K::SetTerm) {
                EXPECT_EQ(got[i].terminator, c.commands[i].text);
            } else if (c.commands[i].kind != K::Invalid) {
                // Compared byte for byte, so inner comments and CR LF must survive while the
                // terminator and the outer blanks must be gone.
                EXPECT_EQ(got[i].sql, c.commands[i].text);
            }
        }
    }
}

TEST(SplitScript, CreateDatabaseTakesFileUserPasswordAndOptions) {
    const auto got = SplitScript("create database 'dir/ORB.GDB' user 'SYSDBA' password 'it''s'\n"
                                 "  page_size = 4096 default character set win1251;\n"
                                 "CREATE SCHEMA \"x.gdb\";");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, K::CreateDatabase);
    EXPECT_EQ(got[0].file, "dir/ORB.GDB");
    EXPECT_EQ(got[0].user, "SYSDBA");
    // The doubled quote inside the literal stands for one, so the password comes out four
    // characters long.
    EXPECT_EQ(got[0].password, "it's");
    EXPECT_EQ(got[0].pageSize, 4096);
    // The script writes win1251 in small letters and the parsed name is expected in capitals,
    // while the file name above keeps its case.
    EXPECT_EQ(got[0].charset, "WIN1251");
    EXPECT_EQ(got[1].kind, K::CreateDatabase);
    EXPECT_EQ(got[1].file, "x.gdb");
    // A missing USER clause leaves the field empty instead of making the command Invalid.
    EXPECT_EQ(got[1].user, "");
}

// Literals in the VALUES list give way to question marks in shape, and what they stood for goes to
// values in the same order, so inserts that differ in their data alone can share one shape.
TEST(ParameterizeInsert, LiteralValueListsBecomeMarkers) {
    const auto p =
        ParameterizeInsert("insert into P (A, \"b;c\", C, D, E) values ( 1, 'x''y;', NULL, -5 , 'Тип')"_w1251);
    ASSERT_TRUE(p);
    // Blanks inside the value list are evened out, while the text before it keeps its case and the
    // semicolon in the quoted name.
    EXPECT_EQ(p->shape, "insert into P (A, \"b;c\", C, D, E) values (?, ?, ?, ?, ?)");
    EXPECT_EQ(p->values, (Params{1, "x'y;", Value(), std::int64_t{-5}, "Тип"_w1251}));

    const auto empty = ParameterizeInsert("INSERT INTO T VALUES ('', +7)");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->values, (Params{"", 7}));
}

// The long number has 19 digits and would fit a signed 64-bit integer, yet it is expected to be
// left alone like the fractions and expressions.
TEST(ParameterizeInsert, AnythingButPlainLiteralsIsLeftAlone) {
    const char* const kept[] = {
        "INSERT INTO T VALUES (1.5)",
        "INSERT INTO T VALUES (1e3)",
        "INSERT INTO T VALUES (DATE '2024-01-01')",
        "INSERT INTO T VALUES (CURRENT_DATE)",
        "INSERT INTO T VALUES (1 + 2)",
        "INSERT INTO T VALUES (X'41')",
        "INSERT INTO T VALUES (_WIN1251 'x')",
        "INSERT INTO T VALUES (\"A\")",
        "INSERT INTO T VALUES (1234567890123456789)",
        "INSERT INTO T VALUES ('a') RETURNING ID",
        "INSERT INTO T VALUES ('a'",
        "INSERT INTO T VALUES (?)",
        "INSERT INTO T SELECT * FROM U",
        "UPDATE T SET A = 1",
        "SELECT 'INSERT INTO T VALUES (1)' FROM T",
    };
    for (const char* sql : kept)
        EXPECT_FALSE(ParameterizeInsert(sql)) << sql;
}

} // namespace
} // namespace orlamo::store
