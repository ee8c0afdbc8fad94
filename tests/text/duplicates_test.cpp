// Tests of duplicate grouping: which rows are repeats, how the times are gathered, renumbering, and that long runs
// give exactly what the row-by-row walk gives.
#include "platform/w1251_literal.h"
#include "text/duplicates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orlamo::text {
namespace {

// The two dates differ only in the day, which is enough to end a run: the walk compares the date
// cells as plain text.
const std::string kDay1 = "01.02.2024";
const std::string kDay2 = "02.02.2024";
// Named first: clang 14 fails on a std::string made straight from a _w1251 literal in an initialiser.
constexpr std::string_view kLesnikText = "Т/с Лесник"_w1251;
constexpr std::string_view kNewsText = "Новости"_w1251;
constexpr std::string_view kWeatherText = "Погода"_w1251;
constexpr std::string_view kHeadingText = "Первый канал"_w1251;
// These strings are built from the views above them in this file, so their order matters:
// initialisation of namespace-scope objects within one file follows the order of definition.
const std::string kLesnik(kLesnikText);
const std::string kNews(kNewsText);
const std::string kWeather(kWeatherText);
const std::string kHeading(kHeadingText);

// Builds one data row with "T" in the type cell, so the type never tells two items apart. The
// defaults suit the plainest case: an empty title, which rules out a match by title and leaves the
// full title to decide, and channel "1", which keeps items of one date in one run.
TableRow Item(std::string num, std::string date, std::string time, std::string full, std::string title = "",
              std::string channel = "1") {
    return TableRow{std::move(num),   std::move(date),   std::move(time), std::move(full), "T",
                    std::move(title), std::move(channel)};
}

// Puts the header row at index 0, where the grouping code expects it, so data rows start at 1. The
// trailing blank row is not added here; a case that wants one lists kBlank itself.
EditorTable Table(const std::vector<TableRow>& items) {
    EditorTable t;
    t.rows.push_back(EditorTable::Headers());
    t.rows.insert(t.rows.end(), items.begin(), items.end());
    return t;
}

// Its empty date and channel differ from those of every dated item, so it ends the run before it
// and is never merged into an item.
const TableRow kBlank{};

// The table grouped row by row (DuplicateGrouper), as a table.
EditorTable GroupedRowByRow(const EditorTable& in) {
    // The input stays untouched, so a test can group the same table again with GroupDuplicates and
    // compare both results.
    EditorTable out;
    // The header goes straight to the output and is never handed to the grouper. at() throws on a
    // table without even a header row.
    out.rows.push_back(in.rows.at(0));
    // The grouper delivers finished rows through this callback, which holds a reference to `out`;
    // `out` is therefore declared first and outlives it.
    DuplicateGrouper grouper([&](const TableRow& row) { out.rows.push_back(row); });
    for (std::size_t r = 1; r < in.rows.size(); ++r)
        grouper.Add(in.rows[r]);
    // Must follow the last Add, since a row's list of times can still grow until its run is known
    // to be over. The closing blank row also comes from the grouper: a header-only table, with no
    // Add at all, still ends up with one.
    grouper.Finish();
    return out;
}

// The editor's example: one channel and date, the series shown twice.
class DuplicatesExample : public ::testing::Test {
protected:
    EditorTable table = Table({Item("1", kDay1, "7.00", kLesnik), Item("2", kDay1, "8.00", kNews),
                               Item("3", kDay1, "19.00", kLesnik), kBlank});
};

// Row 3 has the date, channel and full title of row 1, so its time is appended, "7.00" becoming
// "7.00, 19.00", and the row itself goes. The news row in between keeps its place and its number
// 2.
TEST_F(DuplicatesExample, MergesTheRepeatIntoTheFirstShowing) {
    GroupDuplicates(table);
    const EditorTable want = Table({Item("1", kDay1, "7.00, 19.00", kLesnik), Item("2", kDay1, "8.00", kNews), kBlank});
    EXPECT_EQ(table.rows, want.rows);
}

TEST_F(DuplicatesExample, SecondRunOnlyRenumbers) {
    GroupDuplicates(table);
    // After the first run no two rows repeat each other, so the second has no time to append and
    // numbers the rows 1 and 2 again. A joined time such as "7.00, 19.00" has to pass through as
    // an ordinary time cell.
    const EditorTable once = table;
    GroupDuplicates(table);
    EXPECT_EQ(table.rows, once.rows);
}

TEST(Duplicates, GroupsRepeatsWithinOneRunOfDateAndChannel) {
    struct Case {
        const char* name;
        std::vector<TableRow> in;
        std::vector<TableRow> want;
    };
    // Each case gives the rows without the header, which Table adds to both sides. In the last
    // one, row 3 matches row 1 by the title "L" and row 2 by its full title, so 9.00 lands in
    // both: "7.00, 9.00" and "8.00, 9.00". Being merged once removes a row from the output but not
    // from later comparisons.
    const Case cases[] = {
        {"a repeat on another date is not merged",
         {Item("1", kDay1, "7.00", kLesnik), Item("2", kDay2, "19.00", kLesnik), kBlank},
         {Item("1", kDay1, "7.00", kLesnik), Item("2", kDay2, "19.00", kLesnik), kBlank}},
        {"a row of another channel ends the run (day gluing)",
         {Item("1", kDay1, "7.00", kLesnik, "", "1"), Item("2", kDay1, "8.00", kNews, "", "2"),
          Item("3", kDay1, "19.00", kLesnik, "", "1"), kBlank},
         {Item("1", kDay1, "7.00", kLesnik, "", "1"), Item("2", kDay1, "8.00", kNews, "", "2"),
          Item("3", kDay1, "19.00", kLesnik, "", "1"), kBlank}},
        {"rows that are no repeats do not stop the walk",
         {Item("1", kDay1, "7.00", kLesnik), Item("2", kDay1, "8.00", kNews), Item("3", kDay1, "9.00", kWeather),
          Item("4", kDay1, "19.00", kLesnik), Item("5", kDay1, "23.00", kLesnik), kBlank},
         {Item("1", kDay1, "7.00, 19.00, 23.00", kLesnik), Item("2", kDay1, "8.00", kNews),
          Item("3", kDay1, "9.00", kWeather), kBlank}},
        {"same non-empty title, different full titles: merged",
         {Item("1", kDay1, "7.00", kLesnik + " 1", "L"), Item("2", kDay1, "19.00", kLesnik + " 2", "L"), kBlank},
         {Item("1", kDay1, "7.00, 19.00", kLesnik + " 1", "L"), kBlank}},
        {"empty titles, different full titles: not merged",
         {Item("1", kDay1, "7.00", kLesnik + " 1"), Item("2", kDay1, "19.00", kLesnik + " 2"), kBlank},
         {Item("1", kDay1, "7.00", kLesnik + " 1"), Item("2", kDay1, "19.00", kLesnik + " 2"), kBlank}},
        {"the first row's title decides: an empty one never matches by title",
         {Item("1", kDay1, "7.00", kLesnik + " 1", ""), Item("2", kDay1, "19.00", kLesnik + " 2", "L"), kBlank},
         {Item("1", kDay1, "7.00", kLesnik + " 1", ""), Item("2", kDay1, "19.00", kLesnik + " 2", "L"), kBlank}},
        {"a row with no time collects nothing but is merged, adding an empty time",
         {Item("1", kDay1, "7.00", kNews), Item("2", kDay1, "", kNews), Item("3", kDay1, "", kWeather),
          Item("4", kDay1, "9.00", kWeather), kBlank},
         {Item("1", kDay1, "7.00, ", kNews), Item("2", kDay1, "", kWeather), Item("3", kDay1, "9.00", kWeather),
          kBlank}},
        {"rows without a number keep it empty; the items are renumbered",
         {Item("", kDay1, "", kHeading), Item("5", kDay1, "7.00", kNews), Item("", kDay1, "", ""),
          Item("9", kDay1, "8.00", kWeather), kBlank},
         {Item("", kDay1, "", kHeading), Item("1", kDay1, "7.00", kNews), Item("", kDay1, "", ""),
          Item("2", kDay1, "8.00", kWeather), kBlank}},
        {"a row already merged is taken again by a later row that repeats it",
         {Item("1", kDay1, "7.00", kLesnik, "L"), Item("2", kDay1, "8.00", kNews, ""),
          Item("3", kDay1, "9.00", kNews, "L"), kBlank},
         {Item("1", kDay1, "7.00, 9.00", kLesnik, "L"), Item("2", kDay1, "8.00, 9.00", kNews, ""), kBlank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTable t = Table(c.in);
        // Runs before GroupDuplicates, which changes `t` in place; the other order would feed
        // already grouped rows to the grouper.
        EXPECT_EQ(GroupedRowByRow(t).rows, Table(c.want).rows) << "row by row";
        GroupDuplicates(t);
        EXPECT_EQ(t.rows, Table(c.want).rows);
    }
}

// --- Former bugs ---------------------------------------------------------------------------------------------------

// Merged rows used to be remembered by the text "(" + "№" + ")": once a row with an empty "№" was merged, every
// later row with an empty "№" was skipped too, the trailing empty row included, and the final clearing of the last
// row then wiped a real item.
TEST(DuplicatesFormerBugs, MergedUnnumberedRowDoesNotHideLaterUnnumberedRows) {
    EditorTable t = Table({Item("1", kDay1, "7.00", kNews), Item("", kDay1, "8.00", kNews),
                           Item("", kDay1, "", kHeading), Item("2", kDay1, "19.00", kLesnik), kBlank});
    // The heading has no number and does not advance the count, so the row after it is still
    // number 2.
    const EditorTable want = Table({Item("1", kDay1, "7.00, 8.00", kNews), Item("", kDay1, "", kHeading),
                                    Item("2", kDay1, "19.00", kLesnik), kBlank});
    EXPECT_EQ(GroupedRowByRow(t).rows, want.rows);
    GroupDuplicates(t);
    EXPECT_EQ(t.rows, want.rows);
}

// Clearing the last row to make the trailing empty row wiped the last item of a table that had none.
TEST(DuplicatesFormerBugs, LastItemSurvivesWithoutTrailingEmptyRow) {
    // Two items go in and three rows are expected after the header: the blank row has to be
    // appended, not made out of the second item.
    EditorTable t = Table({Item("1", kDay1, "7.00", kNews), Item("2", kDay1, "8.00", kLesnik)});
    EXPECT_EQ(GroupedRowByRow(t).rows,
              Table({Item("1", kDay1, "7.00", kNews), Item("2", kDay1, "8.00", kLesnik), kBlank}).rows);
    GroupDuplicates(t);
    EXPECT_EQ(t.rows, Table({Item("1", kDay1, "7.00", kNews), Item("2", kDay1, "8.00", kLesnik), kBlank}).rows);

    // The smallest valid table: with no data rows at all, both ways still have to produce the
    // closing blank row.
    EditorTable headerOnly = Table({});
    EXPECT_EQ(GroupedRowByRow(headerOnly).rows, Table({kBlank}).rows);
    GroupDuplicates(headerOnly);
    EXPECT_EQ(headerOnly.rows, Table({kBlank}).rows);
}

// --- Long runs -----------------------------------------------------------------------------------------------------

// The walk exactly as the editor describes it, row by row, merged rows marked by position.
void ReferenceGroup(EditorTable& table) {
    // The count includes the header. This walk adds no blank row of its own, so its result is
    // comparable with the other two only when the input already ends in one.
    const int n = table.RowCount();
    std::vector<bool> merged(static_cast<size_t>(n));
    // Comparisons read this copy while results are written into `table` from the top, so the
    // joined times and new numbers never take part in matching.
    std::vector<TableRow> in = table.rows;
    int out = 0;
    int running = 0;
    for (int r = 1; r < n; ++r) {
        const TableRow row = in[static_cast<size_t>(r)];
        if (merged[static_cast<size_t>(r)]) continue;
        std::string times = row[kColTime];
        // Looks at the row's own time only. A row without one gathers nothing, even from an exact
        // repeat, yet it can itself be merged into an earlier timed row, adding an empty entry as
        // in "7.00, ".
        if (!times.empty()) {
            for (int r2 = r + 1; r2 < n; ++r2) {
                const TableRow& other = in[static_cast<size_t>(r2)];
                // The first row of another date or channel stops the scan, so an equal title
                // further down is not reached even if its date and channel match again.
                if (other[kColDate] != row[kColDate] || other[kColChannel] != row[kColChannel]) break;
                // Two empty titles are no match, otherwise all untitled rows of a run would
                // collapse into one. The full titles have no such guard.
                if ((!row[kColTitle].empty() && row[kColTitle] == other[kColTitle]) ||
                    row[kColFullTitle] == other[kColFullTitle]) {
                    // The flag is not tested before this point, so a row taken by an earlier row
                    // is taken again here and its time is listed twice.
                    merged[static_cast<size_t>(r2)] = true;
                    times += ", " + other[kColTime];
                }
            }
        }
        // At most one row is written for each row read, so `out` never passes `r` and the slot
        // always exists.
        TableRow& o = table.rows[static_cast<size_t>(++out)];
        o = row;
        // `running` advances only for numbered rows, so headings leave no gap in the numbering.
        o[kColNum] = row[kColNum].empty() ? "" : std::to_string(++running);
        o[kColTime] = times;
    }
    // Drops the leftover rows below the last one written, the 1 being the header. With a header,
    // three items of which one is merged, and a blank row, `out` is 3 and the count goes from 5 to
    // 4.
    table.SetRowCount(1 + out);
}

TEST(Duplicates, LongRunsGiveWhatTheRowByRowWalkGives) {
    // A fixed seed with plain modulo, in place of a standard distribution whose results vary
    // between libraries, gives the same tables everywhere, so a failing round can be repeated.
    std::mt19937 random(20240201);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 20; ++round) {
        std::vector<TableRow> items;
        // Runs short and long (the long ones beyond any row-by-row limit), few distinct titles, so that repeats,
        // rows merged twice, empty times, empty titles and unnumbered rows all occur.
        for (int run : {3, 300, 1, 60, 1500}) {
            const std::string date = "0" + std::to_string(1 + pick(3)) + ".02.2024";
            // The number of items so far, 0, 3, 303, 304 and 364, is different for each run.
            // Neighbouring runs therefore stay apart even when they draw the same date.
            const std::string channel = std::to_string(items.size());
            for (int i = 0; i < run; ++i) {
                const std::string num = pick(10) == 0 ? "" : std::to_string(items.size() + 1);
                const std::string time = pick(5) == 0 ? "" : std::to_string(pick(24)) + ".00";
                // Four full titles for runs under 100 rows and 40 for longer ones; at 1500 rows
                // each is drawn dozens of times, so one row gathers many times from far down the
                // run.
                const std::string full = "F" + std::to_string(pick(run < 100 ? 4 : 40));
                const std::string title = pick(3) == 0 ? "" : "T" + std::to_string(pick(run < 100 ? 3 : 30));
                items.push_back(Item(num, date, time, full, title, channel));
            }
        }
        items.push_back(kBlank);
        EditorTable t = Table(items);
        EditorTable want = t;
        ReferenceGroup(want);
        // ASSERT ends the test at the first differing round, as later rounds would only add more
        // output from tables of nearly two thousand rows.
        ASSERT_EQ(GroupedRowByRow(t).rows, want.rows) << "row by row, round " << round;
        GroupDuplicates(t);
        ASSERT_EQ(t.rows, want.rows) << "round " << round;
    }
}

} // namespace
} // namespace orlamo::text
