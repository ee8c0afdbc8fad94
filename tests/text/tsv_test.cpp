// Tab-separated tables, rules and pairs: exact bytes written, round trips, and bad lines named by number.
#include "platform/w1251_literal.h"
#include "text/tsv.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using namespace orlamo::text;

namespace {

// Row 0 is always the header, so the rows passed in are data rows counted from 1, and an empty
// list gives a table of headers alone.
EditorTable Table(std::initializer_list<TableRow> rows) {
    EditorTable t;
    t.rows.push_back(EditorTable::Headers());
    t.rows.insert(t.rows.end(), rows);
    return t;
}

} // namespace

TEST(TableTsv, WritesRowsAfterTheHeaderWithEscapes) {
    constexpr std::string_view kType = "Х/ф"_w1251;
    // The literal is a backslash followed by the letter n, not a line feed. The writer has to
    // double that backslash, or the reader would turn the two characters into a real LF.
    constexpr std::string_view kTitle = "Кин\\n"_w1251;
    const EditorTable t = Table({
        {"1", "21.12.2015", "7.30", "a\tb\r\nc\\d", std::string(kType), std::string(kTitle), "K"},
        {},
    });
    // Seven fields need six tabs, so the empty row becomes six tabs and a LF. The header row is
    // not written, which is why the text starts with the first data row.
    EXPECT_EQ(WriteTableTsv(t), "1\t21.12.2015\t7.30\ta\\tb\\r\\nc\\\\d\tХ/ф\tКин\\\\n\tK\n"
                                "\t\t\t\t\t\t\n"_w1251);
    EXPECT_EQ(WriteTableTsv(Table({})), "");
}

// The text holds TAB, LF, CR, the backslash and a zero byte, so equality proves that escaping
// loses nothing and that no byte ends a cell early. The second row checks that a line of bare tabs
// counts as a row and is not dropped as blank.
TEST(TableTsv, RoundTripsEveryByteAndKeepsTheTrailingEmptyRow) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const EditorTable t = Table({{all, "", "x", all, "", "", "\\"}, {"", "", "", "", "", "", ""}});
    const EditorTable back = ReadTableTsv(WriteTableTsv(t));
    EXPECT_EQ(back.rows, t.rows);
    EXPECT_EQ(ReadTableTsv("").RowCount(), 1); // headers only
    // The last line needs no LF.
    EXPECT_EQ(ReadTableTsv("1\t2\t3\t4\t5\t6\t7").Cell(1, kColChannel), "7");
}

TEST(TableTsv, BadLinesAreNamedByNumberAndProblem) {
    const std::string good = "1\t2\t3\t4\t5\t6\t7\n";
    // Lines are counted from 1, so each "good" in front moves the bad line down by one. An empty
    // line is not skipped: it counts as a row with one field. A backslash right before a tab is
    // reported as ending its field, so it cannot swallow the tab and join two fields.
    struct Case {
        std::string input;
        int line;
        const char* problem;
    } cases[] = {
        {good + "1\t2\t3\t4\t5\t6\n", 2, "expected 7 fields, found 6"},
        {good + "1\t2\t3\t4\t5\t6\t7\t8\n", 2, "expected 7 fields, found 8"},
        {good + "\n" + good, 2, "expected 7 fields, found 1"},
        {good + good + "1\t2\\x\t3\t4\t5\t6\t7\n", 3, "unknown escape \\x in field 2"},
        {"1\t2\t3\t4\t5\t6\t7\\\n", 1, "backslash at the end of field 7"},
        {"1\t2\\\t3\t4\t5\t6\t7\n", 1, "backslash at the end of field 2"},
        {"1\t2\t3\t4\t5\t6\t7\r\n", 1, "carriage return in field 7 (write it as \\r)"}, // a CR LF file
    };
    // ADD_FAILURE only records the failure, so one wrongly accepted input does not keep the
    // remaining cases from running.
    for (const auto& c : cases) {
        try {
            ReadTableTsv(c.input);
            ADD_FAILURE() << "accepted: " << c.input;
        } catch (const TsvError& e) {
            EXPECT_EQ(e.line(), c.line) << c.input;
            EXPECT_EQ(e.problem(), c.problem) << c.input;
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + c.problem);
        }
    }
}

// The input order of PRIOR is 20, 5, 20, none, -3. The rule without one comes first, then -3, 5
// and the two 20s, which keep the order of the file.
TEST(RulesTsv, EmptyFieldsAreNullAndRulesComeInAscendingPriorThenFileOrder) {
    const auto rules = ReadRulesTsv("20\tх/ф\tХ/ф\t0\t\n"
                                    "5\tb\t\t\tN\n"
                                    "20\tc\tC\t2\tD\n"
                                    "\td\t\t\t\n"
                                    "-3\te\t\t1\t\"\n"_w1251);
    ASSERT_EQ(rules.size(), 5u);
    const std::string_view order[] = {"d", "e", "b", "х/ф"_w1251, "c"};
    for (size_t i = 0; i < rules.size(); ++i)
        EXPECT_EQ(rules[i].findType, order[i]) << i;
    EXPECT_EQ(rules[0].prior, std::nullopt);
    EXPECT_EQ(rules[1].prior, -3);
    // A double quote is an ordinary byte in this format; it neither opens a quoted field nor gets
    // removed.
    EXPECT_EQ(rules[1].deystvie, "\"");
    EXPECT_EQ(rules[2].spType, std::nullopt);
    EXPECT_EQ(rules[2].zoneFind, std::nullopt);
    EXPECT_EQ(rules[3].spType, "Х/ф"_w1251);
    // "0" stays text and differs from an empty field, which gives nullopt.
    EXPECT_EQ(rules[3].zoneFind, "0");
    EXPECT_EQ(rules[3].deystvie, std::nullopt);
}

TEST(RulesTsv, RejectsBadPriorAndFieldCount) {
    struct Case {
        const char* input;
        const char* problem;
    } cases[] = {
        {"1\ta\t\t\t\nx1\tb\t\t\t\n", "PRIOR \"x1\" is not a whole number"},
        {"1\ta\t\t\t\n1.5\tb\t\t\t\n", "PRIOR \"1.5\" is not a whole number"},
        {"1\ta\t\t\t\n99999999999999999999\tb\t\t\t\n", "PRIOR \"99999999999999999999\" is not a whole number"},
        {"1\ta\t\t\t\n2\tb\t\t\n", "expected 5 fields, found 4"},
    };
    for (const auto& c : cases) {
        try {
            ReadRulesTsv(c.input);
            ADD_FAILURE() << "accepted: " << c.input;
        } catch (const TsvError& e) {
            EXPECT_EQ(e.line(), 2) << c.input;
            EXPECT_EQ(e.problem(), c.problem);
        }
    }
}

// Unlike in the rules, an empty field here is empty text and not null, and a pair whose search
// text is empty is kept. Escapes are decoded as in tables: a\tb in the file becomes a real tab.
TEST(PairsTsv, KeepsFileOrderAndReadsEmptyReplacementAsEmptyText) {
    const auto pairs = ReadPairsTsv("Х/ф ^~\tФильм ^1\n"
                                    "a\\tb\t\n"
                                    "\tDel\n"_w1251);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].text, "Х/ф ^~"_w1251);
    EXPECT_EQ(pairs[0].repl, "Фильм ^1"_w1251);
    EXPECT_EQ(pairs[1].text, "a\tb");
    EXPECT_EQ(pairs[1].repl, "");
    EXPECT_EQ(pairs[2].text, "");
    EXPECT_EQ(pairs[2].repl, "Del");
    try {
        ReadPairsTsv("a\tb\nonly\n");
        ADD_FAILURE() << "one field accepted";
    } catch (const TsvError& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_EQ(e.problem(), "expected 2 fields, found 1");
    }
}
