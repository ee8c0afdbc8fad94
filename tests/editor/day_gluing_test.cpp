// Day gluing against a real store: the channel and day lists of a date, the glued table row by row (day and
// channel headings, numbering, dropped leading items without a time, guides left out, the time-zone adaptation),
// and the statuses the gluing leaves.
#include "editor/core/day_gluing.h"
#include "platform/w1251_literal.h"

#include "editor_fixture.h"

#include <map>
#include <set>

using namespace orlamo;
using namespace orlamo::editor;
using namespace orlamo::editor::testing;

namespace {

#define MON_21 "Понедельник, 21 декабря"_w1251
#define TUE_22 "Вторник, 22 декабря"_w1251
#define WED_23 "Среда, 23 декабря"_w1251

TEST(DayGluingText, HeadingsKeysAndDateCondition) {
    struct HeadingCase {
        store::Date day;
        std::string_view heading;
    } headings[] = {
        {{2015, 12, 21}, MON_21},
        {{2016, 1, 1}, "Пятница, 1 января"_w1251},
        {{2024, 2, 29}, "Четверг, 29 февраля"_w1251},
        {{2023, 5, 7}, "Воскресенье, 7 мая"_w1251},
        {{1999, 12, 31}, "Пятница, 31 декабря"_w1251},
    };
    for (const HeadingCase& c : headings)
        EXPECT_EQ(DayHeading(c.day, platform::DefaultDayNames(), platform::DefaultMonthNames()), c.heading)
            << c.day.y << c.day.m;

    EXPECT_EQ(KeyList({12, 15, 20}), "12','15','20");
    EXPECT_EQ(KeyList({4102444800}), "4102444800");
    EXPECT_EQ(KeyList({}), "0");

    const std::string none = "PROGRAM.DATEPROG = '01.01.0001' ";
    EXPECT_EQ(ProgrammeDateCondition("21.12.2015"), "PROGRAM.DATEPROG = '21.12.2015' ");
    EXPECT_EQ(ProgrammeDateCondition(""), none);
    EXPECT_EQ(ProgrammeDateCondition("1.1.015"), none);             // shorter than 8
    EXPECT_EQ(ProgrammeDateCondition("21.12.2015' or ''='"), none); // never pasted unless a date text
}

// One programme date (21.12.2015) with three table channels in programme order A, B, Guides, a text programme, and
// a table channel of another date:
//   A   (key 301, NUM 1, SHIFTTIME 3, category "Дети"): 21st 06:00, 07:00; 22nd 06:00; 23rd 06:00
//   B   (key 201, NUM 2, no category, exported): 21st "" (dropped), 08:00, "" (kept, later in the block)
//   G   (key 101, NUM 3, "Гиды"): 21st 09:00
class DayGluing : public EditorStoreTest {
protected:
    void SetUp() override {
        EditorStoreTest::SetUp();
        const store::Date date{2015, 12, 21}, d22{2015, 12, 22}, d23{2015, 12, 23};
        Add(Programme{301, date, "A", "R", "plus", "TAB", kChildren, 1, 3, kNewLoad, {}});
        Add(Programme{201, date, "B", "S", {}, "TAB", {}, 2, 0, kExported, {}});
        Add(Programme{101, date, "G", "R", "x", "TAB", kGuides, 3, 0, kNewLoad, {}});
        Add(Programme{401, date, "T", "R", "", "TXT", {}, 0, 0, kNewLoad, "06:00 text"});
        Add(Programme{501, {2015, 12, 14}, "A", "R", "", "TAB", {}, 1, 0, kNewLoad, {}});
        // Inserted out of order: the table follows days, then programme order, then arrival.
        Add(Item{201, date, "", "b0", "t", "n"});
        Add(Item{301, d23, "06:00", "a4", "", ""});
        Add(Item{301, date, "06:00", "a1 19:00", "7:00", "a1 20:00"});
        Add(Item{301, d22, "06:00", "a3", "", ""});
        Add(Item{301, date, "07:00", "a2", "", ""});
        Add(Item{201, date, "08:00", "b1", "t", "n"});
        Add(Item{201, date, "", "b2", "", ""});
        Add(Item{101, date, "09:00", "g1", "", ""});
        Add(Item{501, {2015, 12, 14}, "05:00", "old", "", ""});
        tx->CommitRetaining();
    }
    GlueRequest Request(std::vector<std::int64_t> keys, std::optional<std::string> day = {}, bool adapt = false) {
        GlueRequest r;
        r.dateText = "21.12.2015";
        r.day = std::move(day);
        r.keys = std::move(keys);
        r.adapt = adapt;
        r.dayName = platform::DefaultDayNames();
        r.monthName = platform::DefaultMonthNames();
        return r;
    }
};

TEST_F(DayGluing, ChannelAndDayChoices) {
    const auto channels = ReadGlueChannels(*tx, "21.12.2015");
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].dateKey, 301);
    EXPECT_EQ(channels[0].line, "A (R) plus");
    EXPECT_EQ(channels[1].dateKey, 201);
    EXPECT_EQ(channels[1].line, "B (S) ");
    EXPECT_EQ(channels[2].dateKey, 101);
    EXPECT_EQ(ReadGlueDays(*tx, "21.12.2015"), (std::vector<std::string>{"21.12.2015", "22.12.2015", "23.12.2015"}));
    EXPECT_TRUE(ReadGlueChannels(*tx, "").empty());
    EXPECT_TRUE(ReadGlueDays(*tx, "").empty());

    // A programme first in programme order whose only day is the last: the days still come in calendar order.
    Add(Programme{601, {2015, 12, 21}, "Z", "R", "", "TAB", {}, 0, 0, kNewLoad, {}});
    Add(Item{601, {2015, 12, 23}, "05:00", "z", "", ""});
    EXPECT_EQ(ReadGlueDays(*tx, "21.12.2015"), (std::vector<std::string>{"21.12.2015", "22.12.2015", "23.12.2015"}));
}

TEST_F(DayGluing, GluedTablesRowByRow) {
    const std::string empty = "||||||";
    struct Case {
        const char* what;
        GlueRequest request;
        std::vector<std::string> rows;     // rows 1..last
        std::vector<std::string> statuses; // keys 101, 201, 301, 401, 501
    } cases[] = {
        {"one channel, whole week: no new channel heading at a new day", Request({301}),
         Texts({empty, "|21.12.2015||" MON_21 "|||", empty, "|21.12.2015||A|||",
                "5|21.12.2015|06:00|a1 19:00|7:00|a1 20:00|A", "6|21.12.2015|07:00|a2|||A", empty,
                "|22.12.2015||" TUE_22 "|||", "9|22.12.2015|06:00|a3|||A", empty, "|23.12.2015||" WED_23 "|||",
                "12|23.12.2015|06:00|a4|||A", empty}),
         Texts({kNewLoad, kExported, kGlued, kNewLoad, kNewLoad})},
        {"two channels on one day; a leading item without a time is dropped, a later one kept",
         Request({301, 201, 101}, "21.12.2015"),
         Texts({empty, "|21.12.2015||" MON_21 "|||", empty, "|21.12.2015||A|||",
                "5|21.12.2015|06:00|a1 19:00|7:00|a1 20:00|A", "6|21.12.2015|07:00|a2|||A", empty, "|21.12.2015||B|||",
                "9|21.12.2015|08:00|b1|t|n|B", "10|21.12.2015||b2|||B", empty}),
         Texts({kNewLoad, kExported, kGlued, kNewLoad, kNewLoad})},
        {"adapted to each programme's own shift", Request({201, 301}, "21.12.2015", true),
         Texts({empty, "|21.12.2015||" MON_21 "|||", empty, "|21.12.2015||A|||",
                "5|21.12.2015|9.00|a1 22.00|7:00|a1 23.00|A", "6|21.12.2015|10.00|a2|||A", empty, "|21.12.2015||B|||",
                "9|21.12.2015|08:00|b1|t|n|B", "10|21.12.2015||b2|||B", empty}),
         Texts({kNewLoad, kExported, kGlued, kNewLoad, kNewLoad})},
        {"one day of the week", Request({301, 201}, "22.12.2015"),
         Texts({empty, "|22.12.2015||" TUE_22 "|||", empty, "|22.12.2015||A|||", "5|22.12.2015|06:00|a3|||A", empty}),
         Texts({kNewLoad, kExported, kGlued, kNewLoad, kNewLoad})},
        {"guides never glued", Request({101}), {empty}, Texts({kNewLoad, kExported, kNewLoad, kNewLoad, kNewLoad})},
        {"nothing checked", Request({}), {empty}, Texts({kNewLoad, kExported, kNewLoad, kNewLoad, kNewLoad})},
        {"keys of another date or a text programme",
         Request({401, 501}),
         {empty},
         Texts({kNewLoad, kExported, kNewLoad, kNewLoad, kNewLoad})},
    };
    const auto initial = store::Query(*tx, "select DATEKEY, STATUS from PROGRAM");
    for (Case& c : cases) {
        const text::EditorTable table = GlueDays(*tx, c.request);
        EXPECT_EQ(table.rows.at(0), text::EditorTable::Headers()) << c.what;
        EXPECT_EQ(Body(table), c.rows) << c.what;
        EXPECT_EQ(Statuses(), c.statuses) << c.what;
        // Every case starts from the statuses of SetUp (the marks of a gluing are committed at once).
        for (const store::Row& r : initial)
            store::Exec(*tx, "update PROGRAM set STATUS = ? where DATEKEY = ?", {r[1], r[0]});
    }
}

// The progress counts the days of the whole week (or the one chosen day) as the rows pass on to them: each step
// "done/total@rows handed out so far", told once.
TEST_F(DayGluing, ProgressCountsTheDaysAsTheRowsReachThem) {
    struct Case {
        const char* what;
        GlueRequest request;
        std::vector<std::string> steps;
    } cases[] = {
        {"a channel on every day", Request({301}), {"0/3@0", "1/3@6", "2/3@9", "3/3@13"}},
        {"a channel on the first day only: the rest in one step", Request({201}), {"0/3@0", "3/3@7"}},
        {"the days after the first", Request({301, 201}), {"0/3@0", "1/3@10", "2/3@15", "3/3@19"}},
        {"one chosen day", Request({301, 201}, "22.12.2015"), {"0/1@0", "1/1@6"}},
        {"nothing glued", Request({101}), {"0/3@0", "3/3@1"}},
    };
    for (Case& c : cases) {
        int rows = 0;
        std::vector<std::string> steps;
        GlueDaysRowByRow(
            *tx, c.request, [&](const text::TableRow&) { ++rows; },
            [&](int done, int total) {
                steps.push_back(std::to_string(done) + "/" + std::to_string(total) + "@" + std::to_string(rows));
            });
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

// One chosen day and the whole week put the items in the same order: programme order with a programme without a
// number first, programmes of equal number merged by arrival, and a title too long to come inline kept whole.
TEST_F(DayGluing, OneDayAndTheWeekOrderTiesAndProgrammesWithoutNumberAlike) {
    const store::Date date{2015, 12, 21};
    Add(Programme{701, date, "N", "R", {}, "TAB", {}, {}, {}, kNewLoad, {}});
    Add(Programme{702, date, "D", "R", {}, "TAB", {}, 5, {}, kNewLoad, {}});
    Add(Programme{703, date, "E", "R", {}, "TAB", {}, 5, {}, kNewLoad, {}});
    const std::string longTitle(3000, 'e');
    Add(Item{702, date, "06:00", "d1", "", ""});
    Add(Item{703, date, "06:10", "e1", "", ""});
    Add(Item{702, date, "06:20", "d2", "", ""});
    Add(Item{701, date, "05:00", "n1", "", ""});
    Add(Item{703, date, "06:30", longTitle, "", ""});
    const std::string empty = "||||||";
    const std::vector<std::string> expected =
        Texts({empty, "|21.12.2015||" MON_21 "|||", empty, "|21.12.2015||N|||", "5|21.12.2015|05:00|n1|||N", empty,
               "|21.12.2015||D|||", "8|21.12.2015|06:00|d1|||D", empty, "|21.12.2015||E|||",
               "11|21.12.2015|06:10|e1|||E", empty, "|21.12.2015||D|||", "14|21.12.2015|06:20|d2|||D", empty,
               "|21.12.2015||E|||", "17|21.12.2015|06:30|" + longTitle + "|||E", empty});
    EXPECT_EQ(Body(GlueDays(*tx, Request({703, 701, 702}, "21.12.2015"))), expected);
    EXPECT_EQ(Body(GlueDays(*tx, Request({703, 701, 702}))), expected);
}

TEST_F(DayGluing, ProgrammeWithoutCategoryIsGluedAndMarked) {
    store::Exec(*tx, "update PROGRAM set STATUS = ? where DATEKEY = 201", {kNewLoad});
    const text::EditorTable table = GlueDays(*tx, Request({201}, "21.12.2015"));
    EXPECT_EQ(Body(table), Texts({"||||||", "|21.12.2015||" MON_21 "|||", "||||||", "|21.12.2015||B|||",
                                  "5|21.12.2015|08:00|b1|t|n|B", "6|21.12.2015||b2|||B", "||||||"}));
    EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = 201"), Texts({kGlued}));
    tx->Rollback(); // a crash right after the gluing keeps its marks
    tx->Start();
    EXPECT_EQ(Column("select STATUS from PROGRAM where DATEKEY = 201"), Texts({kGlued}));
}

} // namespace

// A newsroom's date: more programmes than the engine takes in one list of keys. Programmes share numbers across
// any split of the keys, some have none, and their items arrived interleaved, so that the order of the gluing
// rests on all three of its keys.
class ManyProgrammesGluing : public EditorStoreTest {
protected:
    static constexpr int kProgrammes = 5000;
    static constexpr std::int64_t kFirstKey = 100000;
    const store::Date d1{2027, 1, 4}, d2{2027, 1, 5};

    void SetUp() override {
        EditorStoreTest::SetUp();
        store::Statement programme(*tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, "
                                        "STATUS) values (?, ?, ?, 'R', 'TAB', ?, ?)");
        for (int i = 0; i < kProgrammes; ++i)
            programme.Execute({store::Value(kFirstKey + i), store::Value(d1), store::Value("C" + std::to_string(i)),
                               Num(i) ? store::Value(*Num(i)) : store::Value(), store::Value(kNewLoad)});
        store::Statement item(*tx,
                              "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, ?, "
                              "?, 'x', ?, '')");
        for (int n = 0; n < 2; ++n)
            for (const store::Date& day : {d2, d1})
                for (int i = kProgrammes - 1; i >= 0; --i)
                    item.Execute(
                        {store::Value(kFirstKey + i), store::Value(day), store::Value(n ? "07:00" : "06:00"),
                         store::Value("t" + std::to_string(i) + "." + std::to_string(day.d) + "." + std::to_string(n)),
                         store::Value("n" + std::to_string(i))});
        tx->CommitRetaining();
    }
    static std::optional<int> Num(int i) {
        if (i % 7 == 0) return std::nullopt;
        return (i * 37) % 500;
    }
    GlueRequest Request(std::vector<std::int64_t> keys, std::optional<std::string> day = {}) {
        GlueRequest r;
        r.dateText = "04.01.2027";
        r.day = std::move(day);
        r.keys = std::move(keys);
        r.dayName = platform::DefaultDayNames();
        r.monthName = platform::DefaultMonthNames();
        return r;
    }
    // The item rows of a glued table, without their row numbers, by day.
    static std::map<std::string, std::vector<std::string>> ItemsByDay(const text::EditorTable& table) {
        std::map<std::string, std::vector<std::string>> items;
        for (std::size_t r = 1; r < table.rows.size(); ++r) {
            text::TableRow row = table.rows[r];
            if (row[text::kColTime].empty()) continue;
            row[text::kColNum].clear();
            items[row[text::kColDate]].push_back(RowText(row));
        }
        return items;
    }
};

// Gluing 1,501 and 5,000 programmes at once gives the items that gluing them by hand in batches of at most 1,000
// gives (batches that follow the programme order, so that each day's items are their batches' items one after the
// other), for the whole week and for one day, and marks every programme.
TEST_F(ManyProgrammesGluing, GluesAnyNumberOfProgrammesAsBatchesOfAThousandByHand) {
    for (const int count : {1501, kProgrammes}) {
        SCOPED_TRACE(std::to_string(count) + " programmes");
        std::vector<int> chosen(count);
        for (int i = 0; i < count; ++i)
            chosen[i] = i;
        // By hand: in programme order (no number first), split only between two numbers.
        std::vector<int> ordered = chosen;
        std::stable_sort(ordered.begin(), ordered.end(), [](int a, int b) { return Num(a) < Num(b); });
        std::vector<std::vector<std::int64_t>> byHand(1);
        for (std::size_t at = 0; at < ordered.size(); ++at) {
            if (byHand.back().size() >= 900 && Num(ordered[at]) != Num(ordered[at - 1])) byHand.emplace_back();
            byHand.back().push_back(kFirstKey + ordered[at]);
        }
        ASSERT_GT(byHand.size(), 1u);
        // At once: in the channel list's order, which is not the programme order.
        std::vector<std::int64_t> keys;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            keys.push_back(kFirstKey + chosen[(i * 7919) % chosen.size()]);
        ASSERT_EQ(std::set<std::int64_t>(keys.begin(), keys.end()).size(), keys.size());

        // The week by hand: each day's items are its batches' items of that day one after the other.
        std::map<std::string, std::vector<std::string>> week;
        for (const auto& batch : byHand) {
            ASSERT_LE(batch.size(), 1000u);
            for (auto& [date, items] : ItemsByDay(GlueDays(*tx, Request(batch))))
                week[date].insert(week[date].end(), items.begin(), items.end());
        }
        for (const std::optional<std::string>& day :
             {std::optional<std::string>{}, std::optional<std::string>{"05.01.2027"}}) {
            SCOPED_TRACE(day.value_or("whole week"));
            std::map<std::string, std::vector<std::string>> expected = week;
            if (day) std::erase_if(expected, [&](const auto& d) { return d.first != *day; });
            store::Exec(*tx, "update PROGRAM set STATUS = ?", {store::Value(kNewLoad)});
            const text::EditorTable table = GlueDays(*tx, Request(keys, day));
            const auto got = ItemsByDay(table);
            ASSERT_EQ(got.size(), day ? 1u : 2u);
            for (const auto& [date, items] : expected) {
                ASSERT_EQ(got.count(date), 1u) << date;
                EXPECT_EQ(got.at(date).size(), static_cast<std::size_t>(count) * 2) << date;
                EXPECT_TRUE(got.at(date) == items) << date; // (the whole list would not help in a failure)
            }
            // A day heading before each day, a channel heading wherever the channel changes.
            std::size_t headings = 0, changes = 0;
            for (std::size_t r = 1; r < table.rows.size(); ++r)
                headings += table.rows[r][text::kColTime].empty() && !table.rows[r][text::kColFullTitle].empty();
            std::string channel;
            for (const auto& [date, items] : expected)
                for (const std::string& item : items) {
                    changes += item.substr(item.rfind('|')) != channel;
                    channel = item.substr(item.rfind('|'));
                }
            EXPECT_EQ(headings, expected.size() + changes);
            if (count == 1501 && !day) { // a key given twice glues its programme once
                std::vector<std::int64_t> twice = keys;
                twice.push_back(keys[count / 2]);
                EXPECT_TRUE(Body(GlueDays(*tx, Request(twice, day))) == Body(table));
            }
            EXPECT_EQ(Column("select count(*) from PROGRAM where STATUS = '" + std::string(kGlued) + "'"),
                      Texts({std::to_string(count)}));
        }
    }
}
