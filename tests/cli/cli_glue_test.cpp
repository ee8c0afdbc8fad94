// orlamo-cli glue through the real executable on a store filled here: the glued table of every channel or of chosen
// keys as TSV, a chosen day, the time-zone adaptation, the statuses it leaves committed (none when the output was
// not written), a pipe into dedupe, and bad input refused before the store is touched.
#include "platform/cp1251.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orlamo;
using orlamo::testing::RunProgram;

namespace {

#define NEWS "\xCD\xEE\xE2\xEE\xF1\xF2\xE8"                                         // "Новости"
#define EXPORTED "\xC2\xFB\xE3\xF0\xF3\xE6\xE5\xED\x20\xE2\x20\xF4\xE0\xE9\xEB\x2E" // "Выгружен в файл."
#define NEW_LOAD "\xCD\xEE\xE2\xE0\xFF\x20\xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE0\x21"     // "Новая загрузка!"
#define GLUED "\xCF\xF0\xEE\xF1\xEC\x2E\x20\xE2\x20\xF1\xEA\xEB\xE5\xE9\xEA\xE5"    // "Просм. в склейке"
#define GUIDES "\xC3\xE8\xE4\xFB"                                                   // "Гиды"
#define MON_21                                                                                                         \
    "\xCF\xEE\xED\xE5\xE4\xE5\xEB\xFC\xED\xE8\xEA, 21 \xE4\xE5\xEA\xE0\xE1\xF0\xFF" // "Понедельник, 21 декабря"
#define TUE_22 "\xC2\xF2\xEE\xF0\xED\xE8\xEA, 22 \xE4\xE5\xEA\xE0\xE1\xF0\xFF" // "Вторник, 22 декабря"

class CliGlue : public ::testing::Test {
protected:
    // On 21.12.2015: channel A (key 30, NUM 1, shift 2) with news twice on the 21st and once on the 22nd; channel B
    // (key 20, NUM 2, exported); guides (key 10, NUM 3).
    void SetUp() override {
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        const char* insert = "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, KATEGORY, NUM, "
                             "SHIFTTIME, STATUS) values (?, ?, ?, 'R', 'TAB', ?, ?, ?, ?)";
        const store::Date date{2015, 12, 21}, d22{2015, 12, 22};
        store::Exec(tx, insert, {30, date, "A", {}, 1, 2, NEW_LOAD});
        store::Exec(tx, insert, {20, date, "B", {}, 2, 0, EXPORTED});
        store::Exec(tx, insert, {10, date, "G", GUIDES, 3, 0, NEW_LOAD});
        const char* item = "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                           "values (?, ?, ?, ?, '', ?, '')";
        store::Exec(tx, item, {30, date, "7:00", NEWS, NEWS});
        store::Exec(tx, item, {30, date, "19:00", NEWS, NEWS});
        store::Exec(tx, item, {30, d22, "7:00", "film", "f"});
        store::Exec(tx, item, {20, date, "8:00", "b\tline", "b"});
        store::Exec(tx, item, {10, date, "9:00", "guide", "g"});
        tx.Commit();
    }

    orlamo::testing::RunResult Glue(std::vector<std::string> args) {
        args.insert(args.begin(), {"glue", "--db", location});
        return RunProgram(orlamo::testing::BinDir() / "orlamo-cli", args);
    }
    std::vector<std::string> Statuses() {
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        std::vector<std::string> out;
        for (const store::Row& r : store::Query(tx, "select STATUS from PROGRAM order by DATEKEY"))
            out.push_back(r[0].IsNull() ? "<null>" : r[0].AsBytes());
        return out;
    }

    orlamo::testing::TempDir dir;
    std::string location = (dir / store::kStoreFileName).string();
};

TEST_F(CliGlue, WholeWeekOfEveryChannel) {
    const auto r = Glue({"--date", "21.12.2015", "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\t\t\t\t\t\t\n"
                     "\t21.12.2015\t\t" MON_21 "\t\t\t\n"
                     "\t\t\t\t\t\t\n"
                     "\t21.12.2015\t\tA\t\t\t\n"
                     "5\t21.12.2015\t7:00\t" NEWS "\t\t" NEWS "\tA\n"
                     "6\t21.12.2015\t19:00\t" NEWS "\t\t" NEWS "\tA\n"
                     "\t\t\t\t\t\t\n"
                     "\t21.12.2015\t\tB\t\t\t\n"
                     "9\t21.12.2015\t8:00\tb\\tline\t\tb\tB\n"
                     "\t\t\t\t\t\t\n"
                     "\t22.12.2015\t\t" TUE_22 "\t\t\t\n"
                     "\t\t\t\t\t\t\n"
                     "\t22.12.2015\t\tA\t\t\t\n" // A starts the new day after B: a heading again
                     "14\t22.12.2015\t7:00\tfilm\t\tf\tA\n"
                     "\t\t\t\t\t\t\n");
    // Guides are offered but never glued; the export keeps its status; all of it is committed.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{NEW_LOAD, EXPORTED, GLUED}));
}

TEST_F(CliGlue, ChosenKeysDayAndAdaptationPipedIntoDedupe) {
    // Key 99 is no channel of the date and simply matches nothing.
    const auto r = Glue({"--date", "21.12.2015", "--day", "21.12.2015", "--keys", "30,99", "--adapt", "--utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string news = cp1251::ToUtf8(NEWS);
    EXPECT_EQ(r.out, "\t\t\t\t\t\t\n"
                     "\t21.12.2015\t\t" +
                         cp1251::ToUtf8(MON_21) +
                         "\t\t\t\n"
                         "\t\t\t\t\t\t\n"
                         "\t21.12.2015\t\tA\t\t\t\n"
                         "5\t21.12.2015\t9.00\t" +
                         news + "\t\t" + news + "\tA\n" + "6\t21.12.2015\t21.00\t" + news + "\t\t" + news +
                         "\tA\n"
                         "\t\t\t\t\t\t\n");
    EXPECT_EQ(Statuses(), (std::vector<std::string>{NEW_LOAD, EXPORTED, GLUED}));

    // The table goes on as any other: the repeated news gather into one row.
    const auto d = RunProgram(orlamo::testing::BinDir() / "orlamo-cli", {"dedupe", "--utf8"}, r.out);
    ASSERT_EQ(d.exitCode, 0) << d.err;
    EXPECT_NE(d.out.find("1\t21.12.2015\t9.00, 21.00\t" + news), std::string::npos) << d.out;
}

// A gluing that never reaches its reader (a full stdout, a file on a full disk) marks nothing, and says so (exit 1).
TEST_F(CliGlue, OutputNotWrittenMarksNothing) {
    for (const bool week : {true, false}) {
        SCOPED_TRACE(week ? "the week" : "one day");
        std::vector<std::string> args = {"glue", "--db", location, "--date", "21.12.2015", "--all"};
        if (!week) args.insert(args.end(), {"--day", "21.12.2015"});
        const auto r =
            orlamo::testing::RunProgramWritingTo("/dev/full", orlamo::testing::BinDir() / "orlamo-cli", args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("cannot write standard output: No space left on device"), std::string::npos) << r.err;
        EXPECT_EQ(Statuses(), (std::vector<std::string>{NEW_LOAD, EXPORTED, NEW_LOAD}));
    }
}

TEST_F(CliGlue, NoChannelGivesAnEmptyTableAndBadInputIsRefused) {
    auto r = Glue({"--date", "21.12.2015"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\t\t\t\t\t\t\n");
    r = Glue({"--date", "22.12.2015", "--all"}); // no programme of that date
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\t\t\t\t\t\t\n");

    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--all"}, "--date"},
        {{"--date", "2015-12-21", "--all"}, "dd.mm.yyyy"},
        {{"--date", "21.12.2015", "--day", "22.12", "--all"}, "--day"},
        {{"--date", "21.12.2015", "--keys", "30,x"}, "--keys"},
        {{"--date", "21.12.2015", "--keys", "30') or ('1'='1"}, "--keys"},
        {{"--date", "21.12.2015", "--keys", "30", "--all"}, "--all"},
        {{"--date", "21.12.2015", "--all", "extra"}, "usage"},
    };
    for (const auto& c : cases) {
        r = Glue(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    r = RunProgram(orlamo::testing::BinDir() / "orlamo-cli",
                   {"glue", "--db", (dir / "none.gdb").string(), "--date", "21.12.2015", "--all"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("none.gdb"), std::string::npos) << r.err;
    EXPECT_EQ(Statuses(), (std::vector<std::string>{NEW_LOAD, EXPORTED, NEW_LOAD}));
}

} // namespace
