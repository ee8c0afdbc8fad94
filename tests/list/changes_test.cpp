// What changed: the item comparison (added, removed, moved, retitled), and against a real store the versions of a
// channel-day — a newer programme, a re-read and an import that replaced a day's items — compared with the one
// exported or glued, and nothing when none was.
#include "list/core/changes.h"
#include "list/core/xmltv_exchange.h"
#include "platform/w1251_literal.h"
#include "store/desk_tables.h"
#include "store/programme_status.h"

#include "../store/store_fixture.h"

#include <algorithm>
#include <functional>

using namespace orlamo;
using namespace orlamo::list;
using namespace orlamo::cp1251::literals;

namespace {

// Tests the comparison of two item lists on plain data, then the reading of changes from a store
// that holds programme rows and their items. Results are flattened to strings, one per change, and
// compared as whole lists, so the order of changes is checked along with their content. The store
// tests put in a version marked exported or glued (or, as a counter-case, neither), replace or
// supersede it, and look at what is reported. Expected words are in Windows-1251, the encoding of
// the code under test.
const store::Date kMon{2015, 12, 21}, kTue{2015, 12, 22};

std::vector<std::string> Texts(std::initializer_list<std::string_view> texts) {
    // The iterator pair picks the range constructor, which builds each string explicitly; a
    // string_view does not convert to std::string by itself, so the list could not be passed on
    // directly.
    return {texts.begin(), texts.end()};
}

// Turns each change into "day word oldTime/oldTitle -> newTime/newTitle". Only the day of the
// month is printed, and the side an item does not have shows as a bare "/": a removal on the 21st
// ends in "8.00/b -> /".
std::vector<std::string> Changes(const std::vector<ItemChange>& changes) {
    std::vector<std::string> out;
    for (const ItemChange& c : changes)
        out.push_back(std::to_string(c.day.d) + " " + std::string(ChangeWord(c.kind)) + " " + c.oldTime + "/" +
                      c.oldTitle + " -> " + c.newTime + "/" + c.newTitle);
    return out;
}

// The cases fix how items are paired within a day. The same title at another time is a move, the
// same time with another title is a retitle, and an item matching in neither becomes a removal
// plus an addition. In the swap the title wins over the time, giving two moves and not two
// retitles, and b, now at 7.00, is listed before a, now at 8.00.
TEST(CompareItems, AddedRemovedMovedAndRetitledInTableOrder) {
    const std::string added = std::string("добавлено"_w1251), removed = std::string("удалено"_w1251),
                      moved = std::string("время"_w1251), retitled = std::string("название"_w1251);
    struct Case {
        const char* what;
        std::vector<ComparedItem> before, after;
        std::vector<std::string> changes;
    } cases[] = {
        {"nothing", {{kMon, "7.00", "a"}}, {{kMon, "7.00", "a"}}, {}},
        {"both empty", {}, {}, {}},
        {"an item added and one removed",
         {{kMon, "7.00", "a"}, {kMon, "8.00", "b"}},
         {{kMon, "7.00", "a"}, {kMon, "9.00", "c"}},
         {"21 " + removed + " 8.00/b -> /", "21 " + added + " / -> 9.00/c"}}, // another time and title
        {"a move, a retitle, an addition and a removal",
         {{kMon, "7.00", "a"}, {kMon, "8.00", "b"}, {kMon, "9.00", "c"}, {kTue, "7.00", "d"}},
         {{kMon, "7.00", "A"}, {kMon, "8.30", "b"}, {kMon, "10.00", "e"}, {kTue, "7.00", "d"}},
         {"21 " + retitled + " 7.00/a -> 7.00/A", "21 " + moved + " 8.00/b -> 8.30/b", "21 " + removed + " 9.00/c -> /",
          "21 " + added + " / -> 10.00/e"}},
        {"two items swapped are two moves",
         {{kMon, "7.00", "a"}, {kMon, "8.00", "b"}},
         {{kMon, "7.00", "b"}, {kMon, "8.00", "a"}},
         {"21 " + moved + " 8.00/b -> 7.00/b", "21 " + moved + " 7.00/a -> 8.00/a"}},
        {"a repeat keeps its pair, the extra is added",
         {{kMon, "7.00", "news"}, {kMon, "9.00", "news"}},
         {{kMon, "7.00", "news"}, {kMon, "9.00", "news"}, {kMon, "12.00", "news"}},
         {"21 " + added + " / -> 12.00/news"}},
        {"another day is another item",
         {{kMon, "7.00", "a"}},
         {{kTue, "7.00", "a"}},
         {"21 " + removed + " 7.00/a -> /", "22 " + added + " / -> 7.00/a"}},
        {"everything new", {}, {{kMon, "7.00", "a"}}, {"21 " + added + " / -> 7.00/a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Changes(CompareItems(c.before, c.after)), c.changes) << c.what;
}

// Rows go straight into PROGRAM and P through the inherited transaction tx. No helper here commits
// by itself, so a test that needs committed rows has to call CommitRetaining.
class ChangesStore : public store::testing::StoreTest {
protected:
    // The row is for Monday whatever days its items carry. The key decides which version is newer:
    // of two rows for one channel-day, the higher is the current one. An empty status is stored as
    // NULL.
    void Programme(std::int64_t key, const char* channel, const char* variant, std::string_view status) {
        store::Exec(
            *tx,
            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) values (?, ?, ?, ?, "
            "'TAB', 1, ?)",
            {key, kMon, channel, variant, status.empty() ? store::Value() : store::Value(status)});
    }
    // Adds to the items already stored under the key, so replacing them needs a delete first, as
    // in Reread.
    void Items(std::int64_t key, const std::vector<ComparedItem>& items) {
        for (const ComparedItem& i : items)
            store::Exec(*tx,
                        "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (?, ?, ?, ?, '', "
                        "'', '')",
                        {key, i.day, i.time, i.title});
    }
    // A re-read as the synchronisation makes it: the old items kept, then replaced.
    void Reread(std::int64_t key, const std::vector<ComparedItem>& items) {
        // Has to come first: the delete below removes the items to be kept, and the status write
        // wipes the exported or glued mark that decides whether they are kept at all.
        store::KeepReplacedItems(*tx, key);
        store::Exec(*tx, "delete from P where DATEKEY = ?", {key});
        store::WriteStatus(*tx, key, store::ProgrammeStatus::NewDownload);
        Items(key, items);
    }
    // The default request covers Monday and all channels, against the version exported or glued;
    // true as the last field narrows it to exported ones. In the "10->20" prefix the first key is
    // the version compared with and the second the current one; equal keys mean a row re-read in
    // place.
    std::vector<std::string> Report(ChangesRequest request = {kMon, {}, false}) {
        std::vector<std::string> out;
        for (const ChannelDayChanges& day : ReadChanges(*tx, request))
            for (const std::string& line : Changes(day.changes))
                out.push_back(day.chenelId + " " + std::to_string(day.baselineKey) + "->" +
                              std::to_string(day.currentKey) + " " + line);
        return out;
    }
    // From v1 to v2 there are two changes: b moves from 8.00 to 8.15 and c is added at 9.00, while
    // a stays as it was.
    const std::vector<ComparedItem> v1{{kMon, "7.00", "a"}, {kMon, "8.00", "b"}};
    const std::vector<ComparedItem> v2{{kMon, "7.00", "a"}, {kMon, "8.15", "b"}, {kMon, "9.00", "c"}};
};

TEST_F(ChangesStore, ANewerProgrammeAfterAnExportedOneIsMarkedAndShown) {
    Programme(10, "A", "R", store::kStatusExported);
    Items(10, v1);
    Programme(20, "A", "P", store::kStatusNewDownload); // a correction: the same channel-day, newer
    Items(20, v2);
    Programme(30, "A", "A", store::kStatusNewDownload); // announcements: a channel-day of their own
    Items(30, v2);
    const std::string moved = std::string("время"_w1251), added = std::string("добавлено"_w1251);
    EXPECT_EQ(Report(), (std::vector<std::string>{"A 10->20 21 " + moved + " 8.00/b -> 8.15/b",
                                                  "A 10->20 21 " + added + " / -> 9.00/c"}));
    // The mark goes on the newer row, 20, not on the exported row 10 it is compared with.
    EXPECT_EQ(ChangedProgrammes(*tx, kMon), std::set<std::int64_t>{20});
    ASSERT_TRUE(ReadProgrammeChanges(*tx, 10)); // asked on the older row: the same channel-day
    EXPECT_EQ(ReadProgrammeChanges(*tx, 10)->currentKey, 20);
    EXPECT_FALSE(ReadProgrammeChanges(*tx, 30));

    const auto lines = ChangeReportLines(ReadChanges(*tx, {kMon, {}, false}));
    // A heading for the channel, then a line for each change; a move names the title once, with
    // both times.
    EXPECT_EQ(lines, (Texts({"A: изменения после выгрузки в файл"_w1251,
                             "21.12.2015  время изменено: b — было 8.00, стало 8.15"_w1251,
                             "21.12.2015  добавлено: 9.00 c"_w1251})));
    // Columns are channel, date, kind of change, old time, old title, new time, new title.
    EXPECT_EQ(ChangeReportRows(ReadChanges(*tx, {kMon, {}, false})).front(),
              (std::vector<std::string>{"A", "21.12.2015", moved, "8.00", "b", "8.15", "b"}));

    // Row 20 is now itself the latest exported version and nothing newer follows it, so the
    // differences from row 10 no longer count.
    store::WriteStatus(*tx, 20, store::ProgrammeStatus::Exported); // the newer one exported too: nothing to show
    EXPECT_TRUE(Report().empty());
    EXPECT_TRUE(ChangedProgrammes(*tx, kMon).empty());
    // An empty list still gives one line saying there are no changes, not an empty report.
    EXPECT_EQ(ChangeReportLines({}), Texts({"Изменений нет."_w1251}));
}

TEST_F(ChangesStore, NothingWhenTheOlderVersionWasNeverExportedOrGlued) {
    Programme(10, "A", "R", store::kStatusViewed);
    Items(10, v1);
    Programme(20, "A", "R", store::kStatusNewDownload);
    Items(20, v2);
    Reread(20, v1); // a re-read of a programme never exported keeps nothing
    EXPECT_TRUE(Report().empty());
    // Row 20 was at NewDownload when it was re-read, so no items were put aside for it.
    EXPECT_EQ(store::Query(*tx, "select count(*) from DESK_REPLACED_P")[0][0].AsInt(), 0);
}

TEST_F(ChangesStore, AReReadOfAGluedProgrammeKeepsTheVersionItReplaced) {
    Programme(10, "A", "R", store::kStatusGlued);
    Items(10, v1);
    Reread(10, v2);
    const std::string moved = std::string("время"_w1251), added = std::string("добавлено"_w1251);
    // Both keys are 10 because the old items come from the kept copy and the new ones from P,
    // under the same programme.
    EXPECT_EQ(Report(), (std::vector<std::string>{"A 10->10 21 " + moved + " 8.00/b -> 8.15/b",
                                                  "A 10->10 21 " + added + " / -> 9.00/c"}));
    EXPECT_TRUE(Report({kMon, {}, true}).empty()); // glued, never exported
    EXPECT_EQ(Report({kMon, std::vector<std::string>{"B"}, false}), std::vector<std::string>{}); // not on the page

    // Exported now, then re-read again: compared with the exported version; since the export likewise.
    store::WriteStatus(*tx, 10, store::ProgrammeStatus::Exported);
    // The version put aside this time is v2, the one just exported. The removal below therefore
    // shows b at 8.15, its time in v2, and not at 8.00 as in v1.
    Reread(10, {{kMon, "7.00", "a2"}});
    const std::string retitled = std::string("название"_w1251), removed = std::string("удалено"_w1251);
    const std::vector<std::string> sinceExport{"A 10->10 21 " + retitled + " 7.00/a -> 7.00/a2",
                                               "A 10->10 21 " + removed + " 8.15/b -> /",
                                               "A 10->10 21 " + removed + " 9.00/c -> /"};
    EXPECT_EQ(Report(), sinceExport);
    EXPECT_EQ(Report({kMon, {}, true}), sinceExport);
    // Two re-reads each replaced a marked version, yet a single kept version remains: the exported
    // one has taken the place of the glued one.
    EXPECT_EQ(store::Query(*tx, "select count(*) from DESK_REPLACED_VERSION")[0][0].AsInt(), 1);
}

TEST_F(ChangesStore, AnImportReplacingAnExportedDayKeepsItsItems) {
    auto channel = [](std::vector<std::pair<int, std::string>> items) {
        text::XmltvChannel c;
        c.name = "X";
        // Minutes count from midnight: 420 is 7.00, 480 is 8.00 and 540 is 9.00.
        for (auto& [minute, title] : items) {
            text::XmltvItem item;
            item.day = kMon;
            item.minute = minute;
            item.title = title;
            c.items.push_back(item);
        }
        return c;
    };
    const XmltvImport first = ImportXmltv(*tx, {channel({{420, "a"}, {480, "b"}})});
    ASSERT_EQ(first.keys.size(), 1u);
    // Without this status the second import would replace a day that was neither exported nor
    // glued, and there would be nothing to compare with.
    store::WriteStatus(*tx, first.keys[0], store::ProgrammeStatus::Exported);
    ImportXmltv(*tx, {channel({{420, "a"}, {540, "b"}})});
    const auto changes = ReadChanges(*tx, {kMon, {}, false});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].chenelId, "X");
    // Only b differs, going from minute 480 to 540 under the same title, hence a single move.
    ASSERT_EQ(changes[0].changes.size(), 1u);
    EXPECT_EQ(changes[0].changes[0].kind, ChangeKind::Moved);
    EXPECT_EQ(changes[0].changes[0].newTitle, "b");
}

TEST_F(ChangesStore, TheFullResetForgetsTheKeptVersions) {
    Programme(10, "A", "R", store::kStatusGlued);
    Items(10, v1);
    // Re-reading a glued programme fills both tables of kept versions, so the zero counts below
    // are the work of the reset.
    Reread(10, v2);
    store::ResetStore(*tx);
    EXPECT_EQ(store::Query(*tx, "select count(*) from DESK_REPLACED_P")[0][0].AsInt(), 0);
    EXPECT_EQ(store::Query(*tx, "select count(*) from DESK_REPLACED_VERSION")[0][0].AsInt(), 0);
}

TEST_F(ChangesStore, ManyChannelDaysReadInOnePassGiveTheSameReport) {
    // 40 channels (more than are read one by one): each re-read after its gluing, half of them also newer
    // programmes of an exported one; an unrelated programme's items in between.
    for (int c = 0; c < 40; ++c) {
        const std::string channel = "C" + std::to_string(c);
        // Odd channels are exported and then get a newer row; even ones are glued and re-read in
        // place. So C3 is reported as 103->203 and C4 as 104->104.
        Programme(100 + c, channel.c_str(), "R", c % 2 ? store::kStatusExported : store::kStatusGlued);
        Items(100 + c, v1);
        if (c % 2) {
            Programme(200 + c, channel.c_str(), "P", store::kStatusNewDownload);
            Items(200 + c, v2);
        } else {
            Reread(100 + c, v2);
        }
    }
    const auto changes = ReadChanges(*tx, {kMon, {}, false});
    ASSERT_EQ(changes.size(), 40u);
    for (const ChannelDayChanges& day : changes) {
        // Takes the number back from the name, "C12" giving 12, so the check does not depend on
        // the order of the channel-days.
        const int c = std::stoi(day.chenelId.substr(1));
        EXPECT_EQ(day.currentKey, c % 2 ? 200 + c : 100 + c);
        EXPECT_EQ(day.baselineKey, 100 + c);
        // The expected changes come from CompareItems itself, so what is tested here is that the
        // right items were read for each channel.
        EXPECT_EQ(Changes(day.changes), Changes(CompareItems(v1, v2))) << day.chenelId;
    }
}

// 40 channel-days re-read after their gluing (C7's texts longer than an inline text), and `others` programmes of
// other channels never glued; the report is the same whichever way the items are read.
class ManyChannelDays : public ChangesStore, public ::testing::WithParamInterface<int> {};

TEST_P(ManyChannelDays, ReadInOnePassOrByKeyWithTextsLongerThanAnInlineText) {
    // A pass over many channel-days reads short texts by a quicker cast, which refuses a long one: the kept items
    // and the current ones are read again whole. With many programmes besides, only those compared are read.
    const std::string longTitle(2000, 'b'), longTime = "8.00" + std::string(1500, ' ');
    // Only C7 gets these. Its title grows from 2000 to 2001 characters and its time from 4 to
    // 1504, so a text cut short on reading would show up in the comparison.
    const std::vector<ComparedItem> before{{kMon, "7.00", "a"}, {kMon, "8.00", longTitle}};
    const std::vector<ComparedItem> after{{kMon, "7.00", "a"}, {kMon, longTime, longTitle + "!"}};
    for (int c = 0; c < 40; ++c) {
        const std::string channel = "C" + std::to_string(c);
        Programme(100 + c, channel.c_str(), "R", store::kStatusGlued);
        Items(100 + c, c == 7 ? before : v1);
        Reread(100 + c, c == 7 ? after : v2);
    }
    // These rows have no exported or glued version, so they must add nothing to the 40 results.
    // Every second one has long texts too.
    for (int o = 0; o < GetParam(); ++o) {
        const std::string channel = "O" + std::to_string(o);
        Programme(1000 + o, channel.c_str(), "R", store::kStatusNewDownload);
        Items(1000 + o, o % 2 ? after : v2);
    }
    const auto changes = ReadChanges(*tx, {kMon, {}, false});
    ASSERT_EQ(changes.size(), 40u);
    for (const ChannelDayChanges& day : changes)
        EXPECT_EQ(Changes(day.changes),
                  Changes(day.chenelId == "C7" ? CompareItems(before, after) : CompareItems(v1, v2)))
            << day.chenelId;
}

// With 0 the compared programmes are the only ones on the day; with 100 they are 40 among 140.
INSTANTIATE_TEST_SUITE_P(OthersBesides, ManyChannelDays, ::testing::Values(0, 100));

// ChangeMarkState gives a value that stays equal while the marks cannot have changed, and none
// while the transaction holds uncommitted writes. The writes below run in order on the same rows,
// each building on the one before.
TEST_F(ChangesStore, TheMarksStateChangesWithEveryWriteThatCanChangeTheMarks) {
    Programme(10, "A", "R", store::kStatusGlued);
    Items(10, v1);
    Programme(20, "B", "R", store::kStatusNewDownload);
    Items(20, v1);
    EXPECT_FALSE(ChangeMarkState(*tx, kMon)); // rows written in this transaction: the marks are read every time
    // Commits but keeps the transaction open, so tx can go on being used.
    tx->CommitRetaining();
    const auto settled = ChangeMarkState(*tx, kMon);
    ASSERT_TRUE(settled);
    // Two reads with no write between them must agree, or the state would never show that nothing
    // has changed.
    EXPECT_EQ(ChangeMarkState(*tx, kMon), settled);
    // Each write that can change the marks, each committed; the state differs from every one before it.
    const std::vector<std::pair<const char*, std::function<void()>>> writes{
        {"a re-read", [&] { Reread(10, v2); }},
        {"a re-read again, the status the same", [&] { Reread(10, v1); }},
        {"an export", [&] { store::WriteStatus(*tx, 10, store::ProgrammeStatus::Exported); }},
        {"a newer version", [&] { Programme(30, "B", "P", store::kStatusNewDownload); }},
        {"the items of a programme replaced by the synchronisation",
         [&] {
             // Both statements run before the commit, so the state is compared after the pair and
             // not between them.
             store::Exec(*tx, "delete from P where DATEKEY = 20");
             store::Exec(*tx, "update PROGRAM set TEXT = 'x' where DATEKEY = 20");
         }},
        {"the kept versions dropped", [&] { store::DropReplacedItems(*tx); }},
    };
    // Collects every state so far, not just the last. The second re-read brings back the items of
    // v1, yet its state must still differ from the first one.
    std::vector<std::string> seen{*settled};
    for (const auto& [what, write] : writes) {
        write();
        // For the drop only the state after the commit is checked, not the one before it.
        if (std::string_view(what) != "the kept versions dropped") {
            EXPECT_FALSE(ChangeMarkState(*tx, kMon)) << what;
        }
        tx->CommitRetaining();
        const auto state = ChangeMarkState(*tx, kMon);
        ASSERT_TRUE(state) << what;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), *state), 0) << what;
        seen.push_back(*state);
    }
}

} // namespace
