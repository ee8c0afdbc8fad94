// Planning blocks of INSERTs: how many rows a block takes, where a row's kinds or size end it, that a column of one
// value goes once, and that a block's text is the same for any number of rows it is meant to take (so one prepared
// statement serves every block of a run).
#include "store/insert_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlamo::store {
namespace {

constexpr std::string_view kHead = "INSERT INTO P (DATEKEY, TEXT, ANONS) VALUES";

struct Rows {
    explicit Rows(std::vector<Params> r) : rows(std::move(r)) {
        for (Params& p : rows)
            pointers.push_back(&p);
    }
    InsertBlock Next(std::size_t from = 0) {
        return NextInsertBlock(kHead, std::span<Params* const>(pointers).subspan(from));
    }
    std::vector<Params> rows;
    std::vector<Params*> pointers;
};

Params Item(int key, std::string text, Value anons = Value("a")) {
    return {key, std::move(text), std::move(anons)};
}

// Items of one programme (key 7) and one announcement ("a"), each with a text of its own.
std::vector<Params> Items(std::size_t n, std::size_t textBytes = 10) {
    std::vector<Params> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(Item(7, std::string(textBytes, 'x') + std::to_string(i)));
    return out;
}

TEST(InsertBlocks, ABlockTakesRowsOfOneKindUpToItsCapacityWithOneTextForAnyCount) {
    Rows five(Items(5)), many(Items(kBlockRows + 3));
    const InsertBlock a = five.Next(), b = many.Next(), rest = many.Next(kBlockRows);
    EXPECT_EQ(a.rows, 5u);
    EXPECT_EQ(b.rows, kBlockRows);
    EXPECT_EQ(rest.rows, 3u);
    EXPECT_EQ(a.sql, b.sql);
    EXPECT_EQ(a.sql, rest.sql);
    // The key and the announcement are the same in every row: one parameter each.
    EXPECT_EQ(a.sql.rfind("EXECUTE BLOCK (N INTEGER = ?, C0 BIGINT = ?, C2 VARCHAR(32) CHARACTER SET NONE = ?, "
                          "V0_1 VARCHAR(32) CHARACTER SET NONE = ?, V1_1 VARCHAR(32) CHARACTER SET NONE = ?",
                          0),
              0u)
        << a.sql;
    EXPECT_NE(a.sql.find("IF (N > 1) THEN INSERT INTO P (DATEKEY, TEXT, ANONS) VALUES (:C0, :V1_1, :C2);"),
              std::string::npos)
        << a.sql;

    // The row count, the values sent once, then each row's own values in order, then nulls for the rows not meant.
    ASSERT_EQ(a.params.size(), 3 + kBlockRows);
    EXPECT_EQ(a.params[0], Value(5));
    EXPECT_EQ(a.params[1], Value(7));
    EXPECT_EQ(a.params[2], Value("a"));
    EXPECT_EQ(a.params[3], Value(std::string(10, 'x') + "0"));
    EXPECT_EQ(a.params[7], Value(std::string(10, 'x') + "4"));
    EXPECT_TRUE(a.params[8].IsNull());
    EXPECT_TRUE(a.params.back().IsNull());

    // Rows whose key differs send it with each row.
    std::vector<Params> two = Items(2);
    two[1][0] = Value(8);
    Rows keys(two);
    const InsertBlock k = keys.Next();
    EXPECT_NE(k.sql.find("(N INTEGER = ?, C2 VARCHAR(32) CHARACTER SET NONE = ?, V0_0 BIGINT = ?, V0_1 VARCHAR"),
              std::string::npos)
        << k.sql;
    EXPECT_NE(k.sql.find("VALUES (:V1_0, :V1_1, :C2);"), std::string::npos) << k.sql;
}

TEST(InsertBlocks, ARowEndsTheBlockBeforeItWhenItsKindsOrSizeDoNotFit) {
    const std::string longest(8192, 'l');
    struct Case {
        const char* name;
        std::vector<Params> rows;
        std::vector<std::size_t> blocks; // rows each block takes, in order; 0 for a row that goes alone
    } cases[] = {
        {"a number where texts were", {Item(1, "a"), Item(2, "b"), {3, 4, "c"}, {5, 6, "d"}}, {2, 2}},
        {"nulls fit either kind", {Item(1, "a"), {Value(), Value(), Value()}, {2, 3, "c"}}, {2, 0}},
        {"a number of another column count", {Item(1, "a"), {1, "a"}, Item(2, "b"), Item(3, "c")}, {0, 0, 2}},
        {"a text too long for a block goes alone",
         {Item(1, "a"), Item(2, "b"), Item(3, longest + "!"), Item(4, "d"), Item(5, "e")},
         {2, 0, 2}},
        {"the longest text a block takes", {Item(1, longest), Item(2, "b")}, {2}},
        {"one row goes alone", {Item(1, "a")}, {0}},
    };
    for (Case& c : cases) {
        Rows rows(c.rows);
        std::vector<std::size_t> blocks;
        for (std::size_t at = 0; at < rows.rows.size();) {
            const InsertBlock b = rows.Next(at);
            blocks.push_back(b.sql.empty() ? 0 : b.rows);
            EXPECT_TRUE(!b.sql.empty() || b.rows == 1) << c.name;
            at += b.rows;
        }
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
}

TEST(InsertBlocks, TextsRoomIsTheWidestRowsAndWideRowsMakeShallowBlocks) {
    std::vector<Params> rows = Items(3, 20);
    rows[1][1] = Value(std::string(40, 'w'));
    rows[2][2] = Value("b");
    Rows mixed(rows);
    const InsertBlock b = mixed.Next();
    EXPECT_EQ(b.rows, 3u);
    EXPECT_NE(b.sql.find("V0_1 VARCHAR(64) CHARACTER SET NONE"), std::string::npos) << b.sql;
    EXPECT_NE(b.sql.find("V0_2 VARCHAR(32) CHARACTER SET NONE"), std::string::npos) << b.sql;

    // Texts of 4,000 bytes in two columns: a block takes what fits in the engine's message, and the next ones the
    // rest.
    std::vector<Params> wide;
    for (int i = 0; i < 20; ++i)
        wide.push_back(Item(i, std::string(4000, 't') + std::to_string(i), Value(std::string(4000, 'u') + "!")));
    Rows deep(wide);
    const InsertBlock first = deep.Next();
    EXPECT_GT(first.rows, 1u);
    EXPECT_LT(first.rows, 20u);
    EXPECT_LE(first.rows * (4096 + 5) + (4096 + 5), kBlockMessageBytes);
    EXPECT_GT(first.rows * 2 * (4096 + 5), kBlockMessageBytes); // deeper for the announcement going once
    EXPECT_EQ(deep.Next(first.rows).sql, first.sql);
}

} // namespace
} // namespace orlamo::store
