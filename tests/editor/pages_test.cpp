// Pages of channels: kept in the store and seen by every desk on it, the programmes a page stands for on a date
// (the current version of each channel, the channels missing that day), and a gluing in the page's order.
#include "editor/core/day_gluing.h"
#include "list/core/pages.h"
#include "platform/w1251_literal.h"

#include "editor_fixture.h"

#include <stdexcept>

using namespace orlamo;
using namespace orlamo::editor;
using namespace orlamo::editor::testing;

namespace {

// 21.12.2015: channels A (NUM 1), B (NUM 2), C (NUM 3); A has an older version (key 300) and announcements
// (key 310); C is a guide's; the 14th has only B.
class Pages : public EditorStoreTest {
protected:
    void SetUp() override {
        EditorStoreTest::SetUp();
        const store::Date date{2015, 12, 21};
        Add(Programme{300, date, "A", "R", {}, "TAB", {}, 1, 0, kExported, {}});
        Add(Programme{301, date, "A", "P", {}, "TAB", {}, 1, 0, kNewLoad, {}});
        Add(Programme{310, date, "A", "A", {}, "TAB", {}, 4, 0, kNewLoad, {}});
        Add(Programme{201, date, "B", "S", {}, "TAB", {}, 2, 0, kNewLoad, {}});
        Add(Programme{101, date, "C", "R", {}, "TAB", kGuides, 3, 0, kNewLoad, {}});
        Add(Programme{501, {2015, 12, 14}, "B", "R", {}, "TAB", {}, 1, 0, kNewLoad, {}});
        Add(Item{300, date, "06:00", "a-old", "", ""});
        Add(Item{301, date, "06:00", "a1", "", ""});
        Add(Item{310, date, "06:00", "anons", "", ""});
        Add(Item{201, date, "07:00", "b1", "", ""});
        Add(Item{201, {2015, 12, 22}, "07:00", "b2", "", ""});
        Add(Item{301, {2015, 12, 22}, "06:00", "a2", "", ""});
        tx->CommitRetaining();
    }
    GlueRequest PageRequest(const std::vector<std::int64_t>& keys, std::optional<std::string> day = {}) {
        GlueRequest r;
        r.dateText = "21.12.2015";
        r.day = std::move(day);
        r.keys = keys;
        r.keysInOrder = true;
        r.dayName = platform::DefaultDayNames();
        r.monthName = platform::DefaultMonthNames();
        return r;
    }
};

TEST_F(Pages, SavedReplacedDeletedAndRefusedWhenEmpty) {
    EXPECT_TRUE(list::ReadPages(*tx).empty());
    list::SavePage(*tx, {std::string("  Первая  "_w1251), {"B", "A", " B ", "Z"}});
    list::SavePage(*tx, {std::string("Вторая"_w1251), {"C"}});
    auto pages = list::ReadPages(*tx);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, "Вторая"_w1251);
    EXPECT_EQ(pages[1].name, "Первая"_w1251);                                // trimmed
    EXPECT_EQ(pages[1].channels, (std::vector<std::string>{"B", "A", "Z"})); // a channel once, at its first place

    list::SavePage(*tx, {std::string("Первая"_w1251), {"A"}}); // replaces the page of that name
    EXPECT_EQ(list::ReadPage(*tx, "Первая"_w1251)->channels, std::vector<std::string>{"A"});
    EXPECT_TRUE(list::DeletePage(*tx, "Вторая"_w1251));
    EXPECT_FALSE(list::DeletePage(*tx, "Вторая"_w1251));
    EXPECT_FALSE(list::ReadPage(*tx, "Вторая"_w1251));
    EXPECT_EQ(list::ReadPages(*tx).size(), 1u);

    EXPECT_THROW(list::SavePage(*tx, {"  ", {"A"}}), std::invalid_argument);
    EXPECT_THROW(list::SavePage(*tx, {"x", {" "}}), std::invalid_argument);
    EXPECT_THROW(list::SavePage(*tx, {std::string(101, 'x'), {"A"}}), std::invalid_argument);
    EXPECT_EQ(list::ReadPages(*tx).size(), 1u);
}

TEST_F(Pages, StandForTheCurrentScheduleOfEachChannelAndNameTheMissing) {
    const list::Page page{"p", {"B", "X", "A", "C"}};
    const list::PageProgrammes on21 = list::ProgrammesOfPage(*tx, {2015, 12, 21}, page);
    EXPECT_EQ(on21.keys, (std::vector<std::int64_t>{201, 301}));   // A's newest version, not its announcements
    EXPECT_EQ(on21.missing, (std::vector<std::string>{"X", "C"})); // a guide's channel is none of a page's
    const list::PageProgrammes on14 = list::ProgrammesOfPage(*tx, {2015, 12, 14}, page);
    EXPECT_EQ(on14.keys, (std::vector<std::int64_t>{501}));
    EXPECT_EQ(list::MissingChannelsLine(page, on21.missing), "Полоса «p»: нет программы на эту дату: X, C"_w1251);
    EXPECT_EQ(list::MissingChannelsLine(page, {}), "");
}

TEST_F(Pages, GluedInThePagesOrderForTheWeekAndForOneDay) {
    const auto keys = list::ProgrammesOfPage(*tx, {2015, 12, 21}, {"p", {"B", "A"}}).keys;
    EXPECT_EQ(Body(GlueDays(*tx, PageRequest(keys))),
              Texts({"||||||",
                     "|21.12.2015||Понедельник, 21 декабря"_w1251
                     "|||",
                     "||||||", "|21.12.2015||B|||", "5|21.12.2015|07:00|b1|||B", "||||||", "|21.12.2015||A|||",
                     "8|21.12.2015|06:00|a1|||A", "||||||",
                     "|22.12.2015||Вторник, 22 декабря"_w1251
                     "|||",
                     "||||||", "|22.12.2015||B|||", "13|22.12.2015|07:00|b2|||B", "||||||", "|22.12.2015||A|||",
                     "16|22.12.2015|06:00|a2|||A", "||||||"}));
    const auto oneDay = Body(GlueDays(*tx, PageRequest(keys, "22.12.2015")));
    ASSERT_GE(oneDay.size(), 8u);
    EXPECT_EQ(oneDay[3], "|22.12.2015||B|||");
    EXPECT_EQ(oneDay[6], "|22.12.2015||A|||");
    // Without the page's order the programmes' own order holds: A before B.
    GlueRequest own = PageRequest(keys, "22.12.2015");
    own.keysInOrder = false;
    EXPECT_EQ(Body(GlueDays(*tx, own))[3], "|22.12.2015||A|||");
}

TEST_F(Pages, EveryDeskOfAStoreSeesAPageSavedByAnother) {
    // A second desk on the same store, its long transaction already running.
    store::Database other = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
    store::Transaction otherTx(other);
    otherTx.Start();
    EXPECT_TRUE(list::ReadPages(otherTx).empty());
    list::SavePage(*tx, {std::string("Общая"_w1251), {"A", "B"}});
    const auto seen = list::ReadPage(otherTx, "Общая"_w1251);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->channels, (std::vector<std::string>{"A", "B"}));
    list::DeletePage(otherTx, "Общая"_w1251);
    EXPECT_TRUE(list::ReadPages(*tx).empty());
}

} // namespace
