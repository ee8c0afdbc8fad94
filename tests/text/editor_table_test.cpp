// Line forms of editor table rows: the text view's lines and the save, copy and print lines.
#include "platform/w1251_literal.h"
#include "text/editor_table.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using namespace orlamo::text;

namespace {

#define NEWS "Новости"_w1251
#define FEATURE "Х/ф"_w1251
#define KIN "Кин-дза-дза"_w1251
#define MONDAY "Понедельник"_w1251
#define FIRST "Первый"_w1251

TableRow Row(std::string_view num, std::string_view date, std::string_view time, std::string_view full,
             std::string_view type = {}, std::string_view title = {}, std::string_view channel = {}) {
    return {std::string(num),  std::string(date),  std::string(time),   std::string(full),
            std::string(type), std::string(title), std::string(channel)};
}

// Expected lines, written as literals and Windows-1251 literals alike.
std::vector<std::string> Lines(std::initializer_list<std::string_view> lines) {
    return {lines.begin(), lines.end()};
}

EditorTable Table(std::initializer_list<TableRow> rows) {
    EditorTable t;
    t.rows.push_back(EditorTable::Headers());
    t.rows.insert(t.rows.end(), rows);
    return t;
}

// A glued table: spacer, day heading, spacer, channel heading, two items, the trailing empty row.
EditorTable GluedDay() {
    return Table({
        Row("", "", "", ""),
        Row("", "21.12.2015", "", MONDAY ", 21"),
        Row("", "", "", ""),
        Row("", "21.12.2015", "", FIRST),
        Row("5", "21.12.2015", "7.30", " " NEWS " ", "", NEWS, FIRST),
        Row("6", "21.12.2015", "9.00", KIN, FEATURE, KIN, FIRST),
        Row("", "", "", ""),
    });
}

} // namespace

TEST(EditorTableLines, TextViewLineKeepsTitleAtLoadAndTrimsItAtRebuild) {
    struct Case {
        std::string_view time;
        std::string_view full;
        std::string_view loaded;
        std::string_view rebuilt;
    } cases[] = {
        {"7.30", " " NEWS " ", "7.30  " NEWS " ", "7.30 " NEWS},
        {"", "\t" NEWS "\r\n", "\t" NEWS "\r\n", NEWS},
        {" 7.30", "x", " 7.30 x", " 7.30 x"}, // the time cell is never trimmed here
        {"", "", "", ""},
        {"9.00", "   ", "9.00    ", "9.00 "},
    };
    for (const auto& c : cases) {
        const TableRow row = Row("1", "21.12.2015", c.time, c.full);
        EXPECT_EQ(LoadedTextLine(row), c.loaded) << c.time << "|" << c.full;
        EXPECT_EQ(TextViewLine(row), c.rebuilt) << c.time << "|" << c.full;
    }
}

TEST(EditorTableLines, RebuiltTextOfSingleProgrammeMarksEveryDateChange) {
    const EditorTable t = Table({
        Row("1", "21.12.2015", "7.30", NEWS),
        Row("2", "21.12.2015", "", "x "),
        Row("3", "22.12.2015", "8.00", KIN),
        Row("", "", "", ""),
    });
    const std::vector<std::string> expected = Lines({"", "7.30 " NEWS, "x", "", "8.00 " KIN, "", ""});
    EXPECT_EQ(TextViewLines(t, true), expected);
}

TEST(EditorTableLines, RebuiltTextOfGluedTableHasOneLinePerRow) {
    const std::vector<std::string> expected = Lines({"", MONDAY ", 21", "", FIRST, "7.30 " NEWS, "9.00 " KIN, ""});
    EXPECT_EQ(TextViewLines(GluedDay(), false), expected);
    EXPECT_TRUE(TextViewLines(Table({}), true).empty());
}

TEST(EditorTableLines, CursorColumnChoosesTheForm) {
    for (int col = -1; col < kColumnCount; ++col)
        EXPECT_EQ(FormOfColumn(col), col >= kColType ? LineForm::Short : LineForm::Full) << col;
}

TEST(EditorTableLines, SaveCopyAndPrintDifferOnlyInTrimmingTheTime) {
    struct Case {
        TableRow row;
        LineForm form;
        std::string_view save;
        std::string_view copy;
        std::string_view print;
    } cases[] = {
        {Row("1", "d", "7.30", "Full", FEATURE, KIN), LineForm::Short, "7.30 " FEATURE " " KIN, "7.30 " FEATURE " " KIN,
         "7.30 " FEATURE " " KIN},
        {Row("1", "d", " 7.30 ", " Full ", " " FEATURE " ", " " KIN " "), LineForm::Full, "7.30 Full", " 7.30  Full",
         " 7.30  Full"},
        {Row("1", "d", " 7.30 ", " Full ", " " FEATURE " ", " " KIN " "), LineForm::Short, "7.30 " FEATURE " " KIN,
         "7.30 " FEATURE " " KIN, " 7.30  " FEATURE " " KIN},
        // No time, no type: the title alone.
        {Row("1", "d", "", " Full ", "", " " KIN), LineForm::Full, "Full", "Full", "Full"},
        {Row("1", "d", "", " Full ", "", " " KIN), LineForm::Short, KIN, KIN, KIN},
        // A heading holds its text in the full title, so the short form gives an empty line.
        {Row("", "21.12.2015", "", FIRST), LineForm::Short, "", "", ""},
        // A blank time or type cell is not empty: its trimmed (empty) text is still followed by the space.
        {Row("1", "d", "  ", "Full", " ", "T"), LineForm::Short, "  T", "  T", "    T"},
    };
    for (const auto& c : cases) {
        const auto label = c.row[kColTime] + "|" + c.row[kColFullTitle] + "|" + c.row[kColType];
        EXPECT_EQ(SaveLine(c.row, c.form), c.save) << label;
        EXPECT_EQ(CopyLine(c.row, c.form), c.copy) << label;
        EXPECT_EQ(PrintLine(c.row, c.form), c.print) << label;
    }
}

TEST(EditorTableLines, WholeTableOutputs) {
    const EditorTable t = GluedDay();
    const std::vector<std::string> saveShort = Lines({"", "", "", "", "7.30 " NEWS, "9.00 " FEATURE " " KIN, ""});
    EXPECT_EQ(SaveLines(t, LineForm::Short), saveShort);
    // Every row 1..last, the trailing empty row giving an empty last line.
    EXPECT_EQ(CopyText(t, LineForm::Full), "\r\n" MONDAY ", 21\r\n\r\n" FIRST "\r\n7.30 " NEWS "\r\n9.00 " KIN "\r\n");
    // Print leaves out the rows without a date: the spacers and the trailing empty row.
    const std::vector<std::string> printFull = Lines({MONDAY ", 21", FIRST, "7.30 " NEWS, "9.00 " KIN});
    EXPECT_EQ(PrintLines(t, LineForm::Full), printFull);
    EXPECT_EQ(CopyText(Table({}), LineForm::Full), "");
}
