// Planning blocks of INSERTs: how many rows a block takes, where a row's kinds or size end it, and that its text is
// the same for any number of rows it is meant to take (so one prepared statement serves every block of a run).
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

std::vector<Params> Items(std::size_t n, std::size_t textBytes = 10) {
    std::vector<Params> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(Item(7, std::string(textBytes, 'x')));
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
    EXPECT_NE(a.sql.find("V0_0 BIGINT = ?, V0_1 VARCHAR(32) CHARACTER SET NONE = ?"), std::string::npos) << a.sql;
    EXPECT_NE(a.sql.find("IF (N > 1) THEN INSERT INTO P (DATEKEY, TEXT, ANONS) VALUES (:V1_0, :V1_1, :V1_2);"),
              std::string::npos)
        << a.sql;

    // The row count, then the rows' values in order, then nulls for the rows not meant.
    ASSERT_EQ(a.params.size(), 1 + kBlockRows * 3);
    EXPECT_EQ(a.params[0], Value(5));
    EXPECT_EQ(a.params[1], Value(7));
    EXPECT_EQ(a.params[2], Value(std::string(10, 'x')));
    EXPECT_EQ(a.params[15], Value("a"));
    EXPECT_TRUE(a.params[16].IsNull());
    EXPECT_TRUE(a.params.back().IsNull());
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
    Rows mixed(rows);
    const InsertBlock b = mixed.Next();
    EXPECT_EQ(b.rows, 3u);
    EXPECT_NE(b.sql.find("V0_1 VARCHAR(64) CHARACTER SET NONE"), std::string::npos) << b.sql;

    // Texts of 4,000 bytes in two columns: a block takes what fits in the engine's message, and the next ones the
    // rest.
    std::vector<Params> wide;
    for (int i = 0; i < 20; ++i)
        wide.push_back(Item(i, std::string(4000, 't'), Value(std::string(4000, 'u'))));
    Rows deep(wide);
    const InsertBlock first = deep.Next();
    EXPECT_GT(first.rows, 1u);
    EXPECT_LT(first.rows, 20u);
    EXPECT_LE(first.rows * 2 * (4096 + 5), kBlockMessageBytes);
    EXPECT_EQ(deep.Next(first.rows).sql, first.sql);
}

} // namespace
} // namespace orlamo::store
