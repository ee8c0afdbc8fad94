// Auto-replace runs on the text and the table, and the find-and-replace walk with its per-row decisions.
#include "platform/w1251_literal.h"
#include "text/auto_replace.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orlamo::cp1251::literals;
using namespace orlamo::text;

namespace {

constexpr std::string_view kNews = "Новости"_w1251;
// ^~ takes the rest of the line and ^1 puts it back, so the pair turns "Х/ф Титаник" into "Фильм
// Титаник".
constexpr std::string_view kFilmFind = "Х/ф ^~"_w1251;
constexpr std::string_view kFilmRepl = "Фильм ^1"_w1251;
constexpr std::string_view kFilmTitanic = "Х/ф Титаник"_w1251;
constexpr std::string_view kFilmLongTitanic = "Фильм Титаник"_w1251;

// Passed as the per-line clean-up in place of the default one, so that the cases show only the
// splitting, the dropping of short lines and the pairs.
std::string Identity(std::string_view line) {
    return std::string(line);
}

// A table whose column `col` holds `cells` in rows 1.., every other cell "keep".
EditorTable TableWithColumn(int col, const std::vector<std::string>& cells) {
    EditorTable t = EditorTable::Empty();
    // One row more than there are cells, for the headers in row 0; the loop starts at 1 and leaves
    // them alone. A "keep" that changes reveals a run straying from its column.
    t.SetRowCount(static_cast<int>(cells.size()) + 1);
    for (int r = 1; r < t.RowCount(); ++r)
        for (int c = 0; c < kColumnCount; ++c)
            t.Cell(r, c) = c == col ? cells[static_cast<size_t>(r - 1)] : "keep";
    return t;
}

std::vector<std::string> CellsOf(const EditorTable& t, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < t.RowCount(); ++r)
        out.push_back(t.Cell(r, col));
    return out;
}

} // namespace

// Lines under two bytes are dropped and the kept ones are ended by CR LF before the first pair
// runs over the joined text. That is why "b^p^pc" can match across "ab" and "cd", the two ^p
// covering CR and LF, and give "a-d". Del works by line here: it removes the lines with a match
// and leaves the others.
TEST(AutoReplaceText, LinesArePreparedThenPairsRunInOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ReplacePair> pairs;
        std::string expected;
    } cases[] = {
        {"short and empty lines go", "a\r\nbb\r\n\r\nc\r\ndd", {}, "bb\r\ndd\r\n"},
        {"CR, LF and CR LF all end lines", "bb\ncc\rdd\r\n", {}, "bb\r\ncc\r\ndd\r\n"},
        {"pairs in order see earlier results", "aa\r\n", {{"a", "b"}, {"b", "c"}}, "cc\r\n"},
        {"empty find changes nothing", "aa\r\n", {{"", "x"}}, "aa\r\n"},
        {"the subject spans lines", "ab\r\ncd\r\n", {{"b^p^pc", "-"}}, "a-d\r\n"},
        {"film pair on a line of the text",
         std::string(kFilmTitanic) + "\r\nzz",
         {{std::string(kFilmFind), std::string(kFilmRepl)}},
         std::string(kFilmLongTitanic) + "\r\nzz\r\n"},
        {"Del removes only the matching lines",
         "keep 1\r\nreklama\r\nkeep 2\r\nreklama 2\r\n",
         {{"reklama", "Del"}},
         "keep 1\r\nkeep 2\r\n"},
        {"later pairs run on what Del left", "xx\r\nyy\r\n", {{"xx", "Del"}, {"y", "z"}}, "zz\r\n"},
        {"Del on every line leaves an empty text", "aa\r\nab", {{"a", "Del"}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoReplaceText(c.text, c.pairs, Identity), c.expected) << c.name;
}

TEST(AutoReplaceText, DefaultCleanUpNormalisesTimesAndBlanks) {
    // "07:30  Новости" -> "7.30 Новости"; a line of blanks is long enough to stay and becomes empty.
    const std::string text = "07:30  " + std::string(kNews) + "\r\n   \r\n\xAB" + std::string(kNews) + "\xBB\r\n";
    // The length check comes before the clean-up: three blanks pass it and are then cleaned to
    // nothing, hence the empty line in the result. The angle quotes \xAB and \xBB become straight
    // ones.
    EXPECT_EQ(AutoReplaceText(text, {}), "7.30 " + std::string(kNews) + "\r\n\r\n\"" + std::string(kNews) + "\"\r\n");
    // Times are rewritten before the pairs see them.
    EXPECT_EQ(AutoReplaceText("9:05 x\r\n", {{"9.05", "ok"}}), "ok x\r\n");
}

// Columns 0 to 3 all lead to the full title, where a closing full stop follows; columns 4 to 6 are
// used as given and get none. The column really used is returned.
TEST(AutoReplaceTable, ColumnChoiceAndClosingFullStop) {
    const std::vector<std::string> cells = {"abc", "abc.", "abc!", "abc?", "abc ", ""};
    // Only the first cell gains a full stop: '.', '!' and '?' already close a text, and a cell
    // that is empty or ends in a blank is left as it is.
    const std::vector<std::string> stopped = {"abc.", "abc.", "abc!", "abc?", "abc ", ""};
    struct Case {
        int current;
        int used;
        std::vector<std::string> expected;
    } cases[] = {
        {0, kColFullTitle, stopped}, {1, kColFullTitle, stopped}, {2, kColFullTitle, stopped},
        {3, kColFullTitle, stopped}, {4, kColType, cells},        {5, kColTitle, cells},
        {6, kColChannel, cells},
    };
    // The pair matches nothing, but it has to be there: the full stops are added after a pair has
    // run, so an empty list adds none.
    const std::vector<ReplacePair> noMatch = {{"zzz", "y"}};
    for (const auto& c : cases) {
        EditorTable t = TableWithColumn(c.used, cells);
        EXPECT_EQ(AutoReplaceTable(t, c.current, noMatch), c.used) << c.current;
        EXPECT_EQ(CellsOf(t, c.used), c.expected) << c.current;
        EXPECT_EQ(t.rows[0], EditorTable::Headers());
    }
    // Without pairs nothing is touched, not even the full stops.
    EditorTable t = TableWithColumn(kColFullTitle, cells);
    AutoReplaceTable(t, kColFullTitle, {});
    EXPECT_EQ(CellsOf(t, kColFullTitle), cells);

    EXPECT_THROW(AutoReplaceTable(t, -1, noMatch), std::out_of_range);
    EXPECT_THROW(AutoReplaceTable(t, kColumnCount, noMatch), std::out_of_range);
}

TEST(AutoReplaceTable, PairsRunCellByCellAndDelEmptiesOnlyItsCell) {
    EditorTable t = TableWithColumn(kColFullTitle, {std::string(kFilmTitanic), "reklama", "x reklama y", "other", ""});
    // The current column is the date, so the run moves to the full title. Del empties the entire
    // cell, "x reklama y" included, and the emptied cells get no full stop.
    AutoReplaceTable(t, kColDate, {{std::string(kFilmFind), std::string(kFilmRepl)}, {"reklama", "Del"}});
    EXPECT_EQ(CellsOf(t, kColFullTitle),
              (std::vector<std::string>{std::string(kFilmLongTitanic) + ".", "", "", "other.", ""}));
    EXPECT_EQ(t.Cell(2, kColTitle), "keep");

    // The full stop follows every pair, so a later pair sees it.
    EditorTable u = TableWithColumn(kColFullTitle, {"abc"});
    // The first pair does not match, yet "abc" becomes "abc." after it. In the second, c^~ takes
    // that full stop as ^1 and gives "ab[.]", which ends in ']' and so gets one more.
    AutoReplaceTable(u, kColFullTitle, {{"q", "q"}, {"c^~", "[^1]"}});
    EXPECT_EQ(u.Cell(1, kColFullTitle), "ab[.].");
}

TEST(FindAndReplace, ReplaceAllTouchesEveryRowOfTheColumn) {
    EditorTable t = TableWithColumn(kColNum, {"1", "", "22", "x"});
    // ^# matches one digit, so "22" holds two matches and becomes "<2><2>", but replacedRows
    // counts it as one row. The column is taken as given, with no move to the full title.
    const FindReplaceResult r = FindAndReplace(t, kColNum, "^#", "<^1>", ReplaceMode::All);
    EXPECT_EQ(CellsOf(t, kColNum), (std::vector<std::string>{"<1>", "", "<2><2>", "x"}));
    EXPECT_EQ(r.replacedRows, 2);
    EXPECT_FALSE(r.cancelled);

    // "^~" turns every non-empty cell without line ends into the replacement; empty cells stay empty.
    EditorTable u = TableWithColumn(kColTitle, {"abc", "", "d e"});
    FindAndReplace(u, kColTitle, "^~", "Z", ReplaceMode::All);
    EXPECT_EQ(CellsOf(u, kColTitle), (std::vector<std::string>{"Z", "", "Z"}));

    // "Del" empties the cell, nothing else.
    EditorTable v = TableWithColumn(kColTitle, {"a q b", "b"});
    FindAndReplace(v, kColTitle, "q", "Del", ReplaceMode::All);
    EXPECT_EQ(CellsOf(v, kColTitle), (std::vector<std::string>{"", "b"}));

    EXPECT_THROW(FindAndReplace(v, 7, "q", "", ReplaceMode::All), std::out_of_range);
    EXPECT_THROW(FindAndReplace(v, 1, "q", "", ReplaceMode::Confirm), std::invalid_argument);
}

TEST(FindAndReplace, ConfirmAsksOnlyForChangingRowsAndHonoursEachAnswer) {
    struct Asked {
        int row;
        std::string cell, replaced;
        bool operator==(const Asked&) const = default;
    };
    struct Case {
        const char* name;
        std::vector<RowDecision> answers;
        std::vector<std::string> expected;
        std::vector<int> askedRows;
        int replacedRows;
        // Cancel ends the walk but undoes nothing: after Replace and Cancel, row 1 stays "Xa", row
        // 3 keeps "qc" and row 4 is never asked about.
        bool cancelled;
    } cases[] = {
        {"yes to all",
         {RowDecision::Replace, RowDecision::Replace, RowDecision::Replace},
         {"Xa", "b", "Xc", "Xd"},
         {1, 3, 4},
         3,
         false},
        {"no goes on with the next row",
         {RowDecision::Skip, RowDecision::Replace, RowDecision::Skip},
         {"qa", "b", "Xc", "qd"},
         {1, 3, 4},
         1,
         false},
        {"cancel keeps earlier replacements",
         {RowDecision::Replace, RowDecision::Cancel},
         {"Xa", "b", "qc", "qd"},
         {1, 3},
         1,
         true},
    };
    for (const auto& c : cases) {
        EditorTable t = TableWithColumn(kColTitle, {"qa", "b", "qc", "qd"});
        std::vector<Asked> asked;
        size_t next = 0;
        const FindReplaceResult r = FindAndReplace(t, kColTitle, "q", "X", ReplaceMode::Confirm,
                                                   [&](int row, std::string_view cell, std::string_view replaced) {
                                                       // The callback is handed views, so the texts are
                                                       // copied to outlive the call.
                                                       asked.push_back({row, std::string(cell), std::string(replaced)});
                                                       // at() throws when the walk asks more often than the
                                                       // case has answers, for instance if it also asked
                                                       // about "b", which has no match.
                                                       return c.answers.at(next++);
                                                   });
        EXPECT_EQ(CellsOf(t, kColTitle), c.expected) << c.name;
        // ASSERT, because the loop and asked[0] below rely on the list having the expected length.
        ASSERT_EQ(asked.size(), c.askedRows.size()) << c.name;
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(asked[i].row, c.askedRows[i]) << c.name;
        EXPECT_EQ(asked[0], (Asked{1, "qa", "Xa"})) << c.name;
        EXPECT_EQ(r.replacedRows, c.replacedRows) << c.name;
        EXPECT_EQ(r.cancelled, c.cancelled) << c.name;
    }
}
