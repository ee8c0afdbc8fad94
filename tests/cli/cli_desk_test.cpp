// orlamo-cli pages, glue --page, changes and find through the real executable on a store filled here.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo;
using namespace orlamo::cp1251::literals;
using orlamo::testing::RunProgram;

namespace {

// Runs the pages, glue, changes and find commands as separate processes on a store that SetUp
// builds anew in a temporary folder for each test. The calls share nothing but that store file, so
// what one run saves, such as a page, is seen by the next one through the file. Tests that need
// more data write it straight into the store between runs, inside a block that ends before the
// program starts again. Results are judged by exit code and by exact output, or by its order where
// the text is long.
class CliDesk : public ::testing::Test {
protected:
    // On 21.12.2015: channel A (key 30, NUM 1) and B (key 20, NUM 2), one item each on the 21st.
    void SetUp() override {
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        // Key order and NUM order disagree on purpose of the data below: A has the higher key but
        // the lower NUM.
        const char* insert =
            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, SHIFTTIME, STATUS) "
            "values (?, ?, ?, 'R', 'TAB', ?, 0, ?)";
        const store::Date date{2015, 12, 21};
        // The last value leaves STATUS null, so neither programme counts as exported yet.
        store::Exec(tx, insert, {30, date, "A", 1, {}});
        store::Exec(tx, insert, {20, date, "B", 2, {}});
        const char* item = "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                           "values (?, ?, ?, ?, '', '', '')";
        store::Exec(tx, item, {30, date, "7:00", "a"});
        store::Exec(tx, item, {20, date, "8:00", "b"});
        tx.Commit();
    }
    orlamo::testing::RunResult Cli(std::vector<std::string> args) {
        // The store goes in right after the command name: {"pages", "set", ...} becomes pages --db
        // <location> set .... args must hold at least the command, or begin() + 1 is past the end.
        args.insert(args.begin() + 1, {"--db", location});
        return RunProgram(orlamo::testing::BinDir() / "orlamo-cli", args);
    }

    orlamo::testing::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string location = (dir / store::kStoreFileName).string();
};

TEST_F(CliDesk, PagesSavedListedGluedInOrderAndDeleted) {
    EXPECT_EQ(Cli({"pages"}).out, "");
    const std::string name = std::string("Полоса 1"_w1251);
    auto r = Cli({"pages", "set", name, "B", "X", "A"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // "Utf" is plain ASCII, so its bytes are the same with or without --utf8.
    EXPECT_EQ(Cli({"pages", "set", "Utf", "A", "--utf8"}).exitCode, 0);
    EXPECT_EQ(Cli({"pages"}).out, "Utf\tA\n" + name + "\tB\tX\tA\n"); // by name, byte for byte

    r = Cli({"glue", "--date", "21.12.2015", "--page", name});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // X stands in the page but has no programme that day: a notice on stderr, while the exit code
    // stays 0.
    EXPECT_EQ(r.err, "no programme of the page's channel X on that date\n");
    // A glued line ends with its channel. By NUM, A (1) would come before B (2); the page lists B
    // first.
    const std::size_t b = r.out.find("\tB\n"), a = r.out.find("\tA\n");
    ASSERT_NE(b, std::string::npos) << r.out;
    EXPECT_LT(b, a); // the page's order, not the programmes'

    // An unknown page, --page together with --all, and a page set without channels are usage
    // errors (2). Deleting a page already gone is a failure of the command (1).
    EXPECT_EQ(Cli({"glue", "--date", "21.12.2015", "--page", "none"}).exitCode, 2);
    EXPECT_EQ(Cli({"glue", "--date", "21.12.2015", "--page", name, "--all"}).exitCode, 2);
    EXPECT_EQ(Cli({"pages", "set", name}).exitCode, 2);
    EXPECT_EQ(Cli({"pages", "delete", name}).exitCode, 0);
    EXPECT_EQ(Cli({"pages", "delete", name}).exitCode, 1);
    EXPECT_EQ(Cli({"pages"}).out, "Utf\tA\n");
}

TEST_F(CliDesk, ChangesReportANewerVersionOfAnExportedDay) {
    EXPECT_EQ(Cli({"changes", "--date", "21.12.2015"}).out, std::string("Изменений нет."_w1251) + "\n");
    {
        // B exported, then a newer programme of B with its item moved.
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        // This status text is what makes programme 20 the exported version of B; programme 40, of
        // the same channel and date, is then the newer one to compare with it.
        store::Exec(tx, "update PROGRAM set STATUS = ? where DATEKEY = 20", {"Выгружен в файл."_w1251});
        store::Exec(tx, "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM) values (40, "
                        "'21.12.2015', 'B', 'P', 'TAB', 2)");
        store::Exec(tx, "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) values (40, "
                        "'21.12.2015', '8:30', 'b', '', '', '')");
        tx.Commit();
    }
    auto r = Cli({"changes", "--date", "21.12.2015"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("B: изменения после выгрузки в файл\n21.12.2015  время изменено: b — было 8:00, "
                                 "стало 8:30\n"_w1251));
    // Columns: channel, date, kind of change, then old time and title, new time and title.
    EXPECT_EQ(Cli({"changes", "--date", "21.12.2015", "--tsv"}).out,
              std::string("B\t21.12.2015\tвремя\t8:00\tb\t8:30\tb\n"_w1251));
    EXPECT_EQ(Cli({"changes", "--date", "21.12.2015", "--since-export", "--tsv"}).out.empty(), false);
    ASSERT_EQ(Cli({"pages", "set", "p", "A"}).exitCode, 0);
    // The change is in B and page p holds only A, so nothing is left to print.
    EXPECT_EQ(Cli({"changes", "--date", "21.12.2015", "--page", "p", "--tsv"}).out, "");
    EXPECT_EQ(Cli({"changes"}).exitCode, 2);
}

TEST_F(CliDesk, FindPrintsTheTitlesOfARangeAndAPage) {
    auto r = Cli({"find", "A"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "21.12.2015\tA\t7:00\ta\n");
    // --from includes its own day: the item of the 21st is found from the 21st and no longer from
    // the 22nd. An empty result is not tested for its exit code here, only for its output.
    EXPECT_EQ(Cli({"find", "b", "--from", "21.12.2015"}).out, "21.12.2015\tB\t8:00\tb\n");
    EXPECT_EQ(Cli({"find", "b", "--from", "22.12.2015"}).out, "");
    EXPECT_EQ(Cli({"find", "b", "--to", "20.12.2015"}).out, "");
    ASSERT_EQ(Cli({"pages", "set", "p", "A"}).exitCode, 0);
    EXPECT_EQ(Cli({"find", "b", "--page", "p"}).out, "");
    EXPECT_EQ(Cli({"find", "b", "--page", "none"}).exitCode, 2);
    EXPECT_EQ(Cli({"find", "b", "--from", "x"}).exitCode, 2);
    EXPECT_EQ(Cli({"find"}).exitCode, 2);
}

} // namespace
