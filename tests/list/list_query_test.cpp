// The programme list without a window: the query and its filters run against a store filled by a script, the date
// list and its selection after a rebuild, the rows as read, the save-time display form, the status colours and
// the write-back that stores only TEXT and SHIFTTIME.
#include "list/core/list_query.h"
#include "platform/w1251_literal.h"
#include "store/script_runner.h"

#include "../store/store_fixture.h"

#include <cstdlib>

using namespace orlamo;
using namespace orlamo::list;

namespace {

// Two dates; on 05.01.2024 one programme of each variant code (X is named by no filter); programme 106 has two
// broadcast items, so the join gives it twice before DISTINCT.
constexpr const char* kFill = R"(
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES, SHIFTTIME, SUBVARIANT)
  VALUES (101, '05.01.2024', 'One', 'R', NULL, 'TXT', 0, 'prog');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES, SHIFTTIME)
  VALUES (102, '05.01.2024', 'Two', 'S', 'x', 'TXT', 3);
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (103, '05.01.2024', 'Three', 'P', 'TXT');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (104, '05.01.2024', 'Four', 'A', 'TXT');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (105, '05.01.2024', 'Five', 'X', 'TXT');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, TEXT)
  VALUES (106, '05.01.2024', 'Six', 'R', 'TAB', 'body');
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) VALUES (201, '04.01.2024', 'Old', 'R', 'TXT');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (106, '05.01.2024', '6.00', 'a', 't', 'n', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (106, '05.01.2024', '7.00', 'b', 't', 'n', '');
)";

class ListQueryTest : public store::testing::StoreTest {
protected:
    void Fill() {
        store::ScriptRunner runner(db, *tx);
        runner.Run(kFill);
    }
    std::vector<std::int64_t> Keys(const std::string& sql) {
        std::vector<std::int64_t> keys;
        for (const ProgramRow& r : ReadRows(*tx, sql))
            keys.push_back(r.dateKey);
        return keys;
    }
};

// Sets TZ for one test so local time is predictable.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

} // namespace

TEST(ListQueryText, IsBuiltFromTheDateAndTheKindFilter) {
    EXPECT_EQ(ListQuery(DateCondition("05.01.2024"), VariantCondition(1)),
              "select (select first 1 P.DATEKEY from P where P.DATEKEY = PROGRAM.DATEKEY) as P_DATEKEY, PROGRAM.* "
              "from PROGRAM where PROGRAM.DATEPROG = '05.01.2024'  and (PROGRAM.VARIANT='R' or "
              "PROGRAM.VARIANT='S')  order by PROGRAM.DATEKEY DESC");
    EXPECT_EQ(DateCondition(""), "PROGRAM.DATEPROG = '01.01.0001' ");
    EXPECT_EQ(DateCondition("1.1.200"), "PROGRAM.DATEPROG = '01.01.0001' "); // 7 characters are not a date
    EXPECT_EQ(VariantCondition(0), "");
    EXPECT_EQ(VariantCondition(2), " and PROGRAM.VARIANT='P' ");
    EXPECT_EQ(VariantCondition(3), " and PROGRAM.VARIANT='A' ");
    EXPECT_EQ(VariantCondition(7), "");
}

TEST_F(ListQueryTest, FiltersSelectTheirProgrammesNewestFirst) {
    Fill();
    struct Case {
        const char* date;
        int item;
        std::vector<std::int64_t> keys;
    } cases[] = {
        {"05.01.2024", 0, {106, 105, 104, 103, 102, 101}}, // every code, 106 once despite two items
        {"05.01.2024", 1, {106, 102, 101}},                // R and S together
        {"05.01.2024", 2, {103}},
        {"05.01.2024", 3, {104}},
        {"04.01.2024", 0, {201}},
        {"", 0, {}}, // no date selected: nothing, no error
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keys(ListQuery(DateCondition(c.date), VariantCondition(c.item))), c.keys)
            << c.date << " item " << c.item;
}

// The list once read a distinct left join of PROGRAM with P; it reads a look-up of P per programme now. Both must
// give the same rows in the same order with the same values, for every filter and for the refresh of one row:
// programmes with many items, one item and none, alike but for their keys, with and without texts and nulls.
TEST_F(ListQueryTest, ReadsWhatTheDistinctJoinRead) {
    Fill();
    store::ScriptRunner(db, *tx).Run(R"(
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, TEXT, STATUS, KATEGORY, NUM, COUNTS)
  VALUES (107, '05.01.2024', 'Six', 'R', 'TAB', 'body', 'y', 'k', 4, 7);
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, TEXT, STATUS, KATEGORY, NUM, COUNTS)
  VALUES (108, '05.01.2024', 'Six', 'R', 'TAB', 'body', 'y', 'k', 4, 7);
INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, FILENAME, TEXT)
  VALUES (109, '05.01.2024', 'File', 'A', 'FIL', 'a.bmp', 'BM');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (108, '05.01.2024', '8.00', 'c', 't', 'n', '');
INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (201, '04.01.2024', '9.00', 'd', 't', 'n', '');
)");
    for (int i = 0; i < 50; ++i)
        store::Exec(*tx,
                    "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (107, "
                    "'05.01.2024', '10.00', ?, 't', 'n', 'a')",
                    {store::Value("item " + std::to_string(i))});
    const auto distinctJoin = [](std::string_view where) {
        return "select DISTINCT P.DATEKEY as P_DATEKEY, PROGRAM.* from PROGRAM left outer join P on "
               "PROGRAM.DATEKEY = P.DATEKEY where " +
               std::string(where) + " order by PROGRAM.DATEKEY DESC";
    };
    for (const char* date : {"05.01.2024", "04.01.2024", ""})
        for (int item = 0; item <= 4; ++item) {
            const std::string where = DateCondition(date) + VariantCondition(item);
            const std::vector<ProgramRow> rows = ReadRows(*tx, ListQuery(DateCondition(date), VariantCondition(item)));
            EXPECT_EQ(rows, ReadRows(*tx, distinctJoin(where))) << date << " item " << item;
        }
    const std::vector<ProgramRow> all = ReadRows(*tx, ListQuery(DateCondition("05.01.2024"), ""));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[1].pDateKey, 108); // one item
    EXPECT_EQ(all[2].pDateKey, 107); // fifty
    EXPECT_FALSE(all[0].pDateKey);   // none
    for (const std::int64_t key : {101, 106, 107, 108, 109, 201}) {
        const std::vector<ProgramRow> former = ReadRows(*tx, distinctJoin("PROGRAM.DATEKEY = ?"), {store::Value(key)});
        ASSERT_EQ(former.size(), 1u) << key;
        EXPECT_EQ(ReadRow(*tx, key), former.front()) << key;
    }
}

TEST_F(ListQueryTest, DateListNewestFirstAndTheSelectionAfterARebuild) {
    EXPECT_TRUE(ReadDateList(*tx).empty());
    EXPECT_EQ(ChooseDateIndex({}, "05.01.2024"), -1);
    Fill();
    const std::vector<std::string> dates = ReadDateList(*tx);
    EXPECT_EQ(dates, (std::vector<std::string>{"05.01.2024", "04.01.2024"}));
    EXPECT_EQ(ChooseDateIndex(dates, "04.01.2024"), 1);
    EXPECT_EQ(ChooseDateIndex(dates, "03.01.2024"), 0); // vanished: the newest
    EXPECT_EQ(ChooseDateIndex(dates, ""), 0);
}

TEST_F(ListQueryTest, RowsCarryEveryColumnAndTheirNulls) {
    Fill();
    const std::vector<ProgramRow> rows = ReadRows(*tx, ListQuery(DateCondition("05.01.2024"), ""));
    ASSERT_EQ(rows.size(), 6u);
    const ProgramRow& six = rows[0];
    EXPECT_EQ(six.pDateKey, 106);
    EXPECT_EQ(six.text, "body");
    EXPECT_EQ(six.types, "TAB");
    EXPECT_EQ(six.dateProg, (store::Date{2024, 1, 5}));
    const ProgramRow& two = rows[4];
    EXPECT_FALSE(two.pDateKey);
    EXPECT_EQ(two.chenelId, "Two");
    EXPECT_EQ(two.variant, "S");
    EXPECT_EQ(two.status, "x");
    EXPECT_EQ(two.shiftTime, 3);
    EXPECT_FALSE(two.text);
    const ProgramRow& one = rows[5];
    EXPECT_FALSE(one.status); // announced: null, not empty
    EXPECT_EQ(one.subVariant, "prog");
    EXPECT_EQ(one.fileName, "");

    ASSERT_TRUE(ReadRow(*tx, 106));
    EXPECT_EQ(ReadRow(*tx, 106)->chenelId, "Six");
    EXPECT_FALSE(ReadRow(*tx, 999));
}

TEST_F(ListQueryTest, WriteBackStoresOnlyTheTimeZoneAndAtOnce) {
    Fill();
    tx->CommitRetaining();
    const std::optional<std::string> content = ReadRow(*tx, 102)->text;
    ProgramRow row = *ReadRow(*tx, 102);
    row.shiftTime = -2;
    row.text.reset(); // a list row read before the content came: its cached text is empty
    row.chenelId = "Typed over";
    row.status = "Typed";
    WriteBack(*tx, row, 102);
    tx->Rollback(); // a crash right after the edit
    tx->Start();
    ASSERT_TRUE(ReadRow(*tx, 102));
    ProgramRow stored = *ReadRow(*tx, 102);
    EXPECT_EQ(stored.shiftTime, -2) << "the edit was not made durable";
    EXPECT_EQ(stored.text, content) << "the programme's content was overwritten";
    EXPECT_EQ(stored.chenelId, "Two");
    EXPECT_EQ(stored.status, "x");

    // Nulls stay nulls: a programme never downloaded keeps a null TEXT.
    ProgramRow three = *ReadRow(*tx, 103);
    three.shiftTime.reset();
    three.text = "typed";
    WriteBack(*tx, three, 103);
    EXPECT_FALSE(ReadRow(*tx, 103)->text);
    EXPECT_FALSE(ReadRow(*tx, 103)->shiftTime);
}

TEST(ListDisplay, SaveTimeShownWithoutTheYear) {
    ScopedTimeZone utc("UTC");
    struct Case {
        std::int64_t key;
        const char* shown;
    } cases[] = {
        {0, "Thu Jan 01 00:00:00 "},
        {1104933789, "Wed Jan 05 14:03:09 "}, // zero-padded day
        {1735689599, "Tue Dec 31 23:59:59 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateDisplay(c.key), c.shown) << c.key;
    ScopedTimeZone moscow("MSK-3");
    EXPECT_EQ(DateDisplay(0), "Thu Jan 01 03:00:00 "); // local time
}

TEST(ListDisplay, StatusColours) {
    const auto fresh = ColoursOfStatus("Новая загрузка!"_w1251);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->background, (Rgb{255, 0, 0}));
    EXPECT_EQ(fresh->text, (Rgb{0, 0, 0}));
    const auto done = ColoursOfStatus("Выгружен в файл."_w1251);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->background, (Rgb{0, 128, 0}));
    for (std::string_view other : {"Просмотрен."_w1251, "Повторно загружено!"_w1251,
                                   "новая загрузка!"_w1251, // case counts
                                   "Новая загрузка! "_w1251, std::string_view()})
        EXPECT_FALSE(ColoursOfStatus(other)) << other;
}

TEST(ListDisplay, TypedShiftTime) {
    struct Case {
        const char* typed;
        std::optional<std::optional<int>> parsed;
    } cases[] = {
        {"3", std::optional<int>(3)},  {" -5 ", std::optional<int>(-5)},
        {"+2", std::optional<int>(2)}, {"", std::optional<int>()},
        {"  ", std::optional<int>()},  {"3a", std::nullopt},
        {"40000", std::nullopt},       {"-", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseShiftTime(c.typed), c.parsed) << "'" << c.typed << "'";
}
