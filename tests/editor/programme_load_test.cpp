// Opening a programme against a real store: the refusals, the "viewed" status that never replaces an export, the
// rule and category caches, and a programme loaded as table and text with and without the time-zone adaptation.
#include "editor/core/programme_load.h"
#include "platform/w1251_literal.h"

#include "editor_fixture.h"

using namespace orlamo;
using namespace orlamo::editor;
using namespace orlamo::editor::testing;

namespace {

// These are macros rather than constants because adjacent string literals join at compile time: a
// title can sit inside a longer expected row such as "1|05.01.2024|07:30|" NEWS "|7:00|", and the
// _w1251 suffix on any piece then applies to the whole joined literal.
#define NEWS "Новости"_w1251
#define FILM_19 "Фильм в 19:00"_w1251
// The expected result of adapting FILM_19 by a shift of three hours: 19 + 3 = 22, and the
// rewritten time has a dot where the stored one had a colon.
#define FILM_22 "Фильм в 22.00"_w1251
#define FEATURE "Х/ф"_w1251

// Two reasons can apply at once, as with an empty status and type FIL, and then NotLoaded has to
// win. Nothing is trimmed before comparing: a status of one space counts as loaded, and "FIL "
// with its trailing space is not an attached file.
TEST(OpenProgramme, RefusesWhatCannotBeViewed) {
    struct Case {
        std::optional<std::string> status;
        const char* types;
        OpenRefusal expected;
    } cases[] = {
        {std::nullopt, "TAB", OpenRefusal::NotLoaded},
        {"", "FIL", OpenRefusal::NotLoaded}, // not downloaded is said first
        {std::string(kNewLoad), "FIL", OpenRefusal::AttachedFile},
        {std::string(kExported), "FIL", OpenRefusal::AttachedFile},
        {std::string(kViewed), "TAB", OpenRefusal::None},
        {std::string(kNewLoad), "TXT", OpenRefusal::None},
        {std::string(kNewLoad), "fil", OpenRefusal::None}, // coded values compare byte for byte
        {" ", "FIL ", OpenRefusal::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckOpen(c.status, c.types), c.expected) << c.status.value_or("<null>") << " " << c.types;
    }
    EXPECT_EQ(ProgrammeTitle("R", "X"), "(R) X");
    EXPECT_EQ(GluingTitle(""), "Склейка "_w1251);
    EXPECT_EQ(GluingTitle("21.12.2015"), "Склейка 21.12.2015"_w1251);
}

using ProgrammeLoad = EditorStoreTest;

// Programme 3 is the only one whose export status has to survive the marking; the reread and glued
// ones become viewed just like the newly loaded one.
TEST_F(ProgrammeLoad, MarkViewedNeverReplacesAnExport) {
    const store::Date d{2024, 1, 5};
    Add(Programme{1, d, "A", "R", "", "TAB", {}, 1, 0, kNewLoad, {}});
    Add(Programme{2, d, "B", "R", "", "TAB", {}, 2, 0, kReread, {}});
    Add(Programme{3, d, "C", "R", "", "TAB", {}, 3, 0, kExported, {}});
    Add(Programme{4, d, "D", "R", "", "TAB", {}, 4, 0, kGlued, {}});
    Add(Programme{5, d, "E", "R", "", "TAB", {}, 5, 0, std::nullopt, {}});
    // Key 6 is left out of the marking loop, so its unchanged status shows that a mark reaches the
    // given key alone.
    Add(Programme{6, d, "F", "R", "", "TAB", {}, 6, 0, kNewLoad, {}});
    for (std::int64_t key = 1; key <= 5; ++key)
        MarkViewed(*tx, key);
    // The test adds the programmes without committing them itself, so they too outlive this
    // rollback only through the commits made while marking.
    tx->Rollback(); // a crash right after: each mark was made durable as it was made
    // The rollback ends the transaction, and Statuses() reads through the same tx, so a new one
    // has to be started first.
    tx->Start();
    // A null status stays null: NOT LIKE on null is not true, as the store decides it.
    EXPECT_EQ(Statuses(), Texts({kViewed, kViewed, kExported, kViewed, "<null>", kNewLoad}));
}

// Programme 7 spreads its items over two days and has one without a time; programme 8 is there
// only to show that its item does not leak into the loaded table or text.
TEST_F(ProgrammeLoad, TableProgrammeGivesItsItemsAndOneEmptyRow) {
    const store::Date d{2024, 1, 5}, d2{2024, 1, 6};
    Add(Programme{7, d, "NTV", "R", "", "TAB", {}, 1, 3, kViewed, {}});
    Add(Item{7, d, "07:30", NEWS, "7:00", "06:15 " NEWS});
    Add(Item{7, d, "", "  " FILM_19 " ", FEATURE, FILM_19});
    Add(Item{7, d2, "23.45", FILM_19, "", ""});
    Add(Programme{8, d, "Other", "R", "", "TAB", {}, 2, 0, kViewed, {}});
    Add(Item{8, d, "01:00", "other", "", ""});
    // The channel column and the shift used below are given here by hand, in the fourth and fifth
    // values, and agree with the stored programme 7.
    const CurrentProgramme programme{7, "TAB", "", "NTV", 3};

    const LoadedProgramme stored = LoadProgramme(*tx, programme, false);
    EXPECT_TRUE(stored.tableView);
    // Three items, the header row at index 0 and the empty closing row.
    ASSERT_EQ(stored.table.RowCount(), 3 + 2);
    EXPECT_EQ(stored.table.rows[0], text::EditorTable::Headers());
    EXPECT_EQ(Body(stored.table), Texts({
                                      "1|05.01.2024|07:30|" NEWS "|7:00|06:15 " NEWS "|NTV",
                                      "2|05.01.2024||  " FILM_19 " |" FEATURE "|" FILM_19 "|NTV",
                                      "3|06.01.2024|23.45|" FILM_19 "|||NTV",
                                      "||||||",
                                  }));
    // The load's lines keep the full title as stored, a missing time leaves the title alone.
    EXPECT_EQ(stored.text, "07:30 " NEWS "\r\n  " FILM_19 " \r\n23.45 " FILM_19);

    // Adapted: time, full and short title shifted by SHIFTTIME; the type is never touched.
    const LoadedProgramme adapted = LoadProgramme(*tx, programme, true);
    // With a shift of 3, 07:30 becomes 10.30 and 06:15 inside the short title becomes 9.15,
    // without a leading zero. 23.45 passes midnight and wraps to 2.45 while its date column stays
    // at 06.01.2024. The 7:00 in the type column looks like a time but has to stay.
    EXPECT_EQ(Body(adapted.table), Texts({
                                       "1|05.01.2024|10.30|" NEWS "|7:00|9.15 " NEWS "|NTV",
                                       "2|05.01.2024||  " FILM_22 " |" FEATURE "|" FILM_22 "|NTV",
                                       "3|06.01.2024|2.45|" FILM_22 "|||NTV",
                                       "||||||",
                                   }));
    // Lines are joined by CRLF with none after the last. The item without a time gets no
    // separating space either: the two spaces before its title belong to the stored title.
    EXPECT_EQ(adapted.text, "10.30 " NEWS "\r\n  " FILM_22 " \r\n2.45 " FILM_22);
}

TEST_F(ProgrammeLoad, TextAndEmptyProgrammes) {
    const store::Date d{2024, 1, 5};
    Add(Programme{9, d, "NTV", "R", "", "TAB", {}, 1, 0, kViewed, {}}); // a table without items
    // Named first: clang 14 fails on a std::string made straight from a _w1251 literal in an initialiser.
    constexpr std::string_view kText = FILM_19 "\r\n" NEWS;
    constexpr std::string_view kAdaptedText = FILM_22 "\r\n" NEWS;
    const std::string film(kText);
    // Key 10 is never added to the store, so the text expected for it can only come from the
    // programme passed in. The tableView value follows the storage form alone: it is true for TAB
    // even when a negative key loads nothing.
    struct Case {
        const char* what;
        CurrentProgramme programme;
        bool adapt;
        std::string text;
        bool tableView;
    } cases[] = {
        {"text as stored", {10, "TXT", film, "X", 3}, false, film, false},
        {"text adapted", {10, "TXT", film, "X", 3}, true, std::string(kAdaptedText), false},
        {"no shift, nothing to adapt", {10, "TXT", film, "X", 0}, true, film, false},
        {"another storage form shows its text unchanged", {10, "DOC", film, "X", 3}, true, film, false},
        {"an attached file shows nothing", {10, "FIL", film, "X", 3}, true, "", false},
        {"no key loads nothing", {0, "TXT", film, "X", 3}, true, "", false},
        {"a negative key loads nothing", {-9, "TAB", "", "NTV", 0}, false, "", true},
        {"a table without items", {9, "TAB", "", "NTV", 0}, false, "", true},
    };
    for (const Case& c : cases) {
        const LoadedProgramme loaded = LoadProgramme(*tx, c.programme, c.adapt);
        EXPECT_EQ(loaded.text, c.text) << c.what;
        EXPECT_EQ(loaded.tableView, c.tableView) << c.what;
        // Text programmes and refused keys also get the one empty row, so a table always has a row
        // below its header in these cases.
        EXPECT_EQ(Body(loaded.table), std::vector<std::string>{"||||||"}) << c.what;
    }
}

// The rules go in with PRIOR 30, 10, 20 and have to come out as 10, 20, 30. Null texts read as
// empty strings, and a zone that is null or not a number, such as "x", reads as 0, while "2" gives
// 2.
TEST_F(ProgrammeLoad, RuleCacheAndCategories) {
    const char* rule = "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, ?, ?)";
    store::Exec(*tx, rule, {"third", "T", 30, "D", "2"});
    store::Exec(*tx, rule, {"first", {}, 10, {}, {}});
    store::Exec(*tx, rule, {"second", "S", 20, "N", "x"});
    const auto rules = ReadAbbrevRules(*tx);
    ASSERT_EQ(rules.size(), 3u);
    struct Expected {
        const char* findType;
        const char* spType;
        const char* action;
        int zone;
    } expected[] = {{"first", "", "", 0}, {"second", "S", "N", 0}, {"third", "T", "D", 2}};
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].findType, expected[i].findType);
        EXPECT_EQ(rules[i].spType, expected[i].spType);
        EXPECT_EQ(rules[i].action, expected[i].action);
        EXPECT_EQ(rules[i].zone, expected[i].zone);
    }

    const char* pair = "insert into REPL (NAME, TEXT, REPL, NUM) values (?, 'a', 'b', ?)";
    // Sport is inserted twice and has to be listed once; the names come back sorted, not in
    // insertion order, and SOKR is listed like any other category.
    for (const char* name : {"Sport", "SOKR", "Sport", "Kino"})
        store::Exec(*tx, pair, {name, 1});
    EXPECT_EQ(ReadCategoryNames(*tx), (std::vector<std::string>{"Kino", "SOKR", "Sport"}));
}

} // namespace
