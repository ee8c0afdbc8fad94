// The print proof's layout: the kinds of its lines read from an editor table and from saved lines (both readings
// agree on a glued day), and the placing of headings and items on pages with measures of a fixed-pitch font.
#include "platform/civil_date.h"
#include "platform/w1251_literal.h"
#include "text/proof_layout.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace orlamo::cp1251::literals;
using namespace orlamo::text;

namespace {

#define MONDAY "Понедельник, 21 декабря"_w1251
#define TUESDAY "Вторник, 22 декабря"_w1251
#define FIRST "Первый"_w1251
#define RUSSIA "Россия"_w1251
#define NEWS "Новости"_w1251
#define HABITAT "Среда обитания"_w1251
#define DOC "Д/с"_w1251
#define EVENING "Вечер"_w1251

TableRow Row(std::string_view num, std::string_view date, std::string_view time, std::string_view full,
             std::string_view type = {}, std::string_view title = {}, std::string_view channel = {}) {
    return {std::string(num),  std::string(date),  std::string(time),   std::string(full),
            std::string(type), std::string(title), std::string(channel)};
}

// A glued table of two days: spacers, day and channel headings, an item whose title names a weekday, an item
// without a time, cells with blanks around them, the trailing empty row.
EditorTable GluedDays() {
    EditorTable t;
    t.rows = {EditorTable::Headers(),
              Row("", "", "", ""),
              Row("", "21.12.2015", "", MONDAY),
              Row("", "", "", ""),
              Row("", "21.12.2015", "", FIRST),
              Row("5", "21.12.2015", "07:00", " " NEWS " ", "", NEWS, FIRST),
              Row("6", "21.12.2015", "08:00 ", HABITAT, DOC, HABITAT, FIRST),
              Row("", "", "", ""),
              Row("", "21.12.2015", "", RUSSIA),
              Row("9", "21.12.2015", "", EVENING, "", EVENING, RUSSIA),
              Row("", "", "", ""),
              Row("", "22.12.2015", "", TUESDAY),
              Row("", "", "", ""),
              Row("", "22.12.2015", "", FIRST),
              Row("13", "22.12.2015", "7.00", NEWS, "", NEWS, FIRST),
              Row("", "", "", "")};
    return t;
}

ProofLine Day(std::string_view text) {
    return {ProofKind::DayHeading, {}, std::string(text)};
}
ProofLine Channel(std::string_view text) {
    return {ProofKind::ChannelHeading, {}, std::string(text)};
}
ProofLine Item(std::string_view time, std::string_view title) {
    return {ProofKind::Item, std::string(time), std::string(title)};
}

std::vector<std::string> Strings(std::initializer_list<std::string_view> lines) {
    return {lines.begin(), lines.end()};
}

const auto& Days() {
    return orlamo::platform::DefaultDayNames();
}

} // namespace

TEST(ProofOfTable, HeadingsKeepTheirTextAndItemsFollowTheForm) {
    const std::vector<ProofLine> full = {
        Day(MONDAY),       Channel(FIRST), Item("07:00", NEWS), Item("08:00", HABITAT), Channel(RUSSIA),
        Item("", EVENING), Day(TUESDAY),   Channel(FIRST),      Item("7.00", NEWS)};
    EXPECT_EQ(ProofOfTable(GluedDays(), LineForm::Full, Days()), full);

    // The short form: type and short title; the headings stay (the saved lines of this form lose them).
    std::vector<ProofLine> abbreviated = full;
    abbreviated[3].title = DOC " " HABITAT;
    EXPECT_EQ(ProofOfTable(GluedDays(), LineForm::Short, Days()), abbreviated);

    // A heading row is told by its empty "№" and "Время" alone: with no weekday in it, it is a channel heading.
    std::array<std::string, 8> noDays;
    EXPECT_EQ(ProofOfTable(GluedDays(), LineForm::Full, noDays)[0], Channel(MONDAY));
}

TEST(ProofOfTable, RowsWithNothingToPrintAreLeftOut) {
    EditorTable t;
    t.rows = {EditorTable::Headers(),           Row("", "", "", "  "),
              Row("", "21.12.2015", "", ""),    Row("3", "21.12.2015", "", "", DOC, ""),
              Row("4", "21.12.2015", " ", " "), Row("", "", "09:00", NEWS)};
    // In the full form row 3 has no title; in the short form it has its type. A row with a time but no "№" (typed
    // into an inserted row) is an item.
    EXPECT_EQ(ProofOfTable(t, LineForm::Full, Days()), (std::vector<ProofLine>{Item("09:00", NEWS)}));
    EXPECT_EQ(ProofOfTable(t, LineForm::Short, Days()), (std::vector<ProofLine>{Item("", DOC " "), Item("09:00", "")}));
}

TEST(ProofOfLines, SavedLinesOfAGluedTableReadBackAsTheTable) {
    const EditorTable table = GluedDays();
    EXPECT_EQ(ProofOfLines(SaveLines(table, LineForm::Full), Days()), ProofOfTable(table, LineForm::Full, Days()));
    // So do the text view's lines, even with the empty lines a single programme's view puts before each new date.
    EXPECT_EQ(ProofOfLines(TextViewLines(table, true), Days()), ProofOfTable(table, LineForm::Full, Days()));
}

TEST(ProofOfLines, TheFirstWordIsATimeOnlyWhenItLooksLikeOne) {
    struct Case {
        std::string_view line;
        ProofLine expected;
    } cases[] = {
        {"7.30 " NEWS, Item("7.30", NEWS)},
        {"07:30:00\t" NEWS, Item("07:30:00", NEWS)},
        {"07.30-08.00 " NEWS, Item("07.30-08.00", NEWS)},
        {"  23.55  " NEWS "  ", Item("23.55", NEWS)},
        {"07.30", Item("07.30", "")},
        // Not times: a year, a date with its four-digit year, a channel's digits, a separator at an end.
        {"2015 " NEWS, Channel("2015 " NEWS)},
        {"21.12.2015 " NEWS, Channel("21.12.2015 " NEWS)},
        {"1+1", Channel("1+1")},
        {"7. " NEWS, Channel("7. " NEWS)},
        {".30 " NEWS, Channel(".30 " NEWS)},
        {"123.30 " NEWS, Channel("123.30 " NEWS)},
        {"7.30" NEWS, Channel("7.30" NEWS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProofOfLines({std::string(c.line)}, Days()), std::vector<ProofLine>{c.expected});
    }
}

TEST(ProofOfLines, ALineWithoutATimeHeadsABlockOrContinuesIt) {
    const std::vector<std::string> lines =
        Strings({FIRST, "07:00 " NEWS, EVENING, "", "  ", RUSSIA, "08:00 " HABITAT, "", "08:30 " NEWS, MONDAY});
    // A weekday name makes a day heading even in the middle of a block; an item's title may name one freely.
    EXPECT_EQ(ProofOfLines(lines, Days()),
              (std::vector<ProofLine>{Channel(FIRST), Item("07:00", NEWS), Item("", EVENING), Channel(RUSSIA),
                                      Item("08:00", HABITAT), Item("08:30", NEWS), Day(MONDAY)}));
    EXPECT_TRUE(ProofOfLines({"", "", ""}, Days()).empty());
}

namespace {

// A fixed-pitch font: 6 pt a byte, lines of 10 pt (items, page numbers), 12 pt (channels), 20 pt (days); wrapping
// by bytes. `textHeight` is the height left for the text above the page number and its gap.
constexpr double kFooter = 10 + kProofFooterGap;
ProofMeasure Measure(double textHeight) {
    ProofMeasure m;
    m.pageWidth = 480;
    m.pageHeight = textHeight + kFooter;
    m.width = [](ProofKind, std::string_view s) { return 6.0 * static_cast<double>(s.size()); };
    m.lineHeight = [](ProofKind kind) {
        return kind == ProofKind::DayHeading ? 20.0 : kind == ProofKind::ChannelHeading ? 12.0 : 10.0;
    };
    m.lineCount = [](ProofKind, std::string_view s, double width) {
        const int perLine = std::max(1, static_cast<int>(width / 6.0));
        return std::max(1, (static_cast<int>(s.size()) + perLine - 1) / perLine);
    };
    return m;
}

// "kind:text@x,y,w,h" of every piece of a page but its page number.
std::vector<std::string> Shown(const ProofPage& page) {
    std::vector<std::string> out;
    for (const ProofPiece& p : page) {
        if (p.kind == ProofKind::PageNumber) continue;
        const char* kind = p.kind == ProofKind::DayHeading       ? "day"
                           : p.kind == ProofKind::ChannelHeading ? "channel"
                           : p.isTime                            ? "time"
                                                                 : "title";
        char box[64];
        std::snprintf(box, sizeof box, "@%g,%g,%g,%g", p.x, p.y, p.width, p.height);
        out.push_back(std::string(kind) + ":" + p.text + box);
    }
    return out;
}

} // namespace

TEST(LayOutProof, ColumnsHeadingsAndWrappedTitles) {
    const std::string longTitle(100, 'x'); // 100 bytes in a title column of 70 bytes: two lines
    const std::vector<ProofLine> lines = {
        Day("Day"),   Channel("A"),        Item("07:00", "News"), Item("", longTitle), Item("07:30:00", "Film"),
        Channel("B"), Item("8.00", "Late")};
    const auto pages = LayOutProof(lines, Measure(1000));
    ASSERT_EQ(pages.size(), 1u);
    // The time column: the widest time (8 bytes, 48 pt) and the gap; the title column the rest of 480 pt.
    EXPECT_EQ(Shown(pages[0]), (std::vector<std::string>{
                                   "day:Day@0,0,480,20",
                                   "channel:A@0,36,480,12",
                                   "time:07:00@0,48,48,10",
                                   "title:News@56,48,424,10",
                                   "title:" + longTitle + "@56,58,424,20",
                                   "time:07:30:00@0,78,48,10",
                                   "title:Film@56,78,424,10",
                                   "channel:B@0,98,480,12",
                                   "time:8.00@0,110,48,10",
                                   "title:Late@56,110,424,10",
                               }));
}

TEST(LayOutProof, EachDayOpensAPageAndAChannelHeadingGoesWithItsFirstItem) {
    // Text height 75: day 20 + 6, gap 10 + channel A 12, two items of 10 end at 68, so the third item opens page 2.
    // There A's continued heading (12) and two items end at 32, B (gap 10, 12) and its item at 64; C's heading alone
    // would end at 86.
    const std::vector<ProofLine> lines = {Day("Mon"),        Channel("A"),      Item("1.00", "a"), Item("2.00", "b"),
                                          Item("3.00", "c"), Item("4.00", "d"), Channel("B"),      Item("5.00", "e"),
                                          Channel("C"),      Item("6.00", "f"), Day("Tue"),        Channel("A"),
                                          Item("7.00", "g")};
    const auto pages = LayOutProof(lines, Measure(75));
    std::vector<std::vector<std::string>> texts;
    for (const ProofPage& page : pages) {
        texts.emplace_back();
        for (const ProofPiece& p : page)
            if (p.kind != ProofKind::PageNumber) texts.back().push_back(p.text);
    }
    EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{
                         {"Mon", "A", "1.00", "a", "2.00", "b"},
                         {std::string("A (продолжение)"_w1251), "3.00", "c", "4.00", "d", "B", "5.00", "e"},
                         {"C", "6.00", "f"},
                         {"Tue", "A", "7.00", "g"},
                     }));
    EXPECT_EQ(pages[2][0].y, 0); // a heading at the top of a page has no gap above it
}

TEST(LayOutProof, EdgeCases) {
    // Nothing to print: one empty page. No times: the titles take the whole width.
    const auto empty = LayOutProof({}, Measure(100));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(Shown(empty[0]).empty());
    const auto untimed = LayOutProof({Item("", "a")}, Measure(100));
    EXPECT_EQ(Shown(untimed[0]), std::vector<std::string>{"title:a@0,0,480,10"});
    // A very wide time gets at most a third of the page; a piece taller than a page stands alone on its page.
    const std::string wide(200, '9');
    const auto pages = LayOutProof(
        {Item("1.00", "a"), Item(wide.substr(0, 100) + ".1", std::string(2000, 'x')), Item("2.00", "b")}, Measure(100));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1][0].width, 160 - kProofColumnGap);
    EXPECT_EQ(pages[1][1].x, 160);
    EXPECT_EQ(pages[2][0].text, "2.00");
}

// Former bugs: the PDF proof had no page numbers, and a channel whose items went on to the next page had no heading
// there (the page began with a bare item). Every page ends with "стр. N из M" in its last line; a page that goes on
// with a channel's items opens with "<channel> (продолжение)"; a page opened by a day or by a channel heading, and
// items before any channel heading, get none.
TEST(LayOutProof, PagesAreNumberedAndAContinuedChannelIsHeadedAgain) {
    const std::vector<ProofLine> lines = {Item("", "intro"), Item("0.30", "x"), Item("0.40", "y"), Channel(FIRST),
                                          Item("1.00", "a"), Item("2.00", "b"), Item("3.00", "c"), Item("4.00", "d"),
                                          Item("5.00", "e"), Day("Tue"),        Channel(RUSSIA),   Item("6.00", "f"),
                                          Channel("B"),      Item("7.00", "g")};
    // Text height 60: page 1 intro, x, y, then FIRST (10 + 12) with a would end at 62: page 2 FIRST, a to d; page 3
    // FIRST continued (12), e; page 4 Tue (26), RUSSIA (10 + 12), f end at 58; B (10 + 12 + 10) does not fit: page 5.
    const auto pages = LayOutProof(lines, Measure(60));
    std::vector<std::vector<std::string>> texts;
    for (const ProofPage& page : pages) {
        texts.emplace_back();
        for (const ProofPiece& p : page)
            if (p.kind != ProofKind::PageNumber) texts.back().push_back(p.text);
    }
    const std::string first(FIRST), russia(RUSSIA), continued = first + std::string(" (продолжение)"_w1251);
    EXPECT_EQ(texts, (std::vector<std::vector<std::string>>{
                         {"intro", "0.30", "x", "0.40", "y"},
                         {first, "1.00", "a", "2.00", "b", "3.00", "c", "4.00", "d"},
                         {continued, "5.00", "e"},
                         {"Tue", russia, "6.00", "f"},
                         {"B", "7.00", "g"},
                     }));
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(Shown(pages[2])[0], "channel:" + continued + "@0,0,480,12");
    EXPECT_EQ(Shown(pages[2])[1], "time:5.00@0,12,24,10");
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_FALSE(pages[p].empty());
        const ProofPiece& number = pages[p].back();
        EXPECT_EQ(number.kind, ProofKind::PageNumber);
        EXPECT_EQ(number.text, std::string("стр. "_w1251) + std::to_string(p + 1) + std::string(" из 5"_w1251));
        EXPECT_EQ(number.y, 60 + kProofFooterGap);
        EXPECT_EQ(number.height, 10);
        EXPECT_EQ(number.width, 480);
        for (const ProofPiece& piece : pages[p]) // the text stands above the gap
            if (&piece != &number) {
                EXPECT_LE(piece.y + piece.height, 60);
            }
    }
    // One page of nothing still has its number.
    const auto empty = LayOutProof({}, Measure(40));
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_EQ(empty[0].size(), 1u);
    EXPECT_EQ(empty[0][0].text, "стр. 1 из 1"_w1251);
}
