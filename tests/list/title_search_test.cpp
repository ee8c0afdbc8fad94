// Search of titles over a real store: letters of any case, "ё" as "е", a range of days, a page's channels and
// order, older versions of a channel-day passed over, and the table row an item is opened at.
#include "list/core/title_search.h"
#include "platform/w1251_literal.h"

#include "../store/store_fixture.h"

using namespace orlamo;
using namespace orlamo::list;
using namespace orlamo::cp1251::literals;

namespace {

class TitleSearch : public store::testing::StoreTest {
protected:
    // Programme date 21.12.2015: A (key 30, NUM 1), B (key 20, NUM 2) and an older version of B (key 10) whose
    // titles would match too.
    void SetUp() override {
        StoreTest::SetUp();
        const char* programme = "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM) values "
                                "(?, '21.12.2015', ?, 'R', 'TAB', ?)";
        store::Exec(*tx, programme, {30, "A", 1});
        store::Exec(*tx, programme, {20, "B", 2});
        store::Exec(*tx, programme, {10, "B", 2});
        Item(20, {2015, 12, 21}, "8.00", "Х/ф «ЁЛКИ»"_w1251);
        Item(30, {2015, 12, 21}, "9.00", "Новости"_w1251);
        Item(30, {2015, 12, 21}, "10.00", "Ёлки-палки. Новогодняя комедия"_w1251);
        Item(30, {2015, 12, 23}, "11.00", "Елки 2"_w1251);
        Item(10, {2015, 12, 21}, "8.00", "Ёлки (старая версия)"_w1251);
        Item(30, {2015, 12, 28}, "12.00", "ёлки next week"_w1251);
    }
    void Item(std::int64_t key, store::Date day, std::string_view time, std::string_view title) {
        store::Exec(
            *tx,
            "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, ?, ?, '', '', '')",
            {key, day, time, title});
    }
    std::vector<std::string> Hits(SearchRequest request) {
        std::vector<std::string> out;
        for (const SearchHit& h : FindTitles(*tx, request))
            out.push_back(std::to_string(h.day.d) + " " + h.chenelId + " " + h.time + " " + h.title);
        return out;
    }
};

TEST_F(TitleSearch, LettersOfAnyCaseAndYoAsYe) {
    EXPECT_EQ(SearchFold("ЁлКи ABC ё"_w1251), "елки abc е"_w1251);
    struct Case {
        std::string_view text;
        std::vector<std::string> hits;
    } cases[] = {
        {"ёлки"_w1251,
         {"21 A 10.00 " + std::string("Ёлки-палки. Новогодняя комедия"_w1251),
          "21 B 8.00 " + std::string("Х/ф «ЁЛКИ»"_w1251), "23 A 11.00 " + std::string("Елки 2"_w1251),
          "28 A 12.00 " + std::string("ёлки next week"_w1251)}},
        {"  НОВО  "_w1251,
         {"21 A 9.00 " + std::string("Новости"_w1251),
          "21 A 10.00 " + std::string("Ёлки-палки. Новогодняя комедия"_w1251)}},
        {"NEXT", {"28 A 12.00 " + std::string("ёлки next week"_w1251)}},
        {"старая"_w1251, {}}, // the older version of B is passed over
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hits({std::string(c.text), {}, {}, {}}), c.hits) << c.text;
}

TEST_F(TitleSearch, ATitleLongerThanAnInlineTextIsFoundWhole) {
    // The pass over the items reads short titles by a quicker cast, which refuses a long one: read again whole.
    const std::string longTitle = std::string("Ёлки: "_w1251) + std::string(3000, 'x') + " end";
    Item(30, {2015, 12, 22}, "13.00", longTitle);
    EXPECT_EQ(Hits({"x END", {}, {}, {}}), std::vector<std::string>{"22 A 13.00 " + longTitle});
    EXPECT_EQ(Hits({std::string("ёлки"_w1251), {}, {}, {}}).size(), 5u);
}

TEST_F(TitleSearch, ARangeOfDaysAndAPagesChannelsInItsOrder) {
    EXPECT_EQ(Hits({std::string("елки"_w1251), store::Date{2015, 12, 22}, store::Date{2015, 12, 27}, {}}),
              std::vector<std::string>{"23 A 11.00 " + std::string("Елки 2"_w1251)});
    EXPECT_EQ(Hits({std::string("елки"_w1251), store::Date{2015, 12, 21}, store::Date{2015, 12, 21},
                    std::vector<std::string>{"B", "A"}}),
              (std::vector<std::string>{"21 B 8.00 " + std::string("Х/ф «ЁЛКИ»"_w1251),
                                        "21 A 10.00 " + std::string("Ёлки-палки. Новогодняя комедия"_w1251)}));
    EXPECT_TRUE(Hits({std::string("елки"_w1251), {}, {}, std::vector<std::string>{"C"}}).empty());
}

TEST_F(TitleSearch, AHitOpensAtItsRowOfTheProgrammesTable) {
    const auto hits = FindTitles(*tx, {std::string("Елки 2"_w1251), {}, {}, {}});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].dateKey, 30);
    EXPECT_EQ(hits[0].programmeDate, (store::Date{2015, 12, 21}));
    EXPECT_EQ(ItemTableRow(*tx, 30, hits[0].itemId), 3); // the programme's third item by arrival
    EXPECT_EQ(ItemTableRow(*tx, 20, hits[0].itemId), 0);
}

} // namespace
