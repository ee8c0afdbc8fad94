// orlamo-cli xmltv through the real executable: export of a date's table programmes checked by the field's
// validators, the round trip export -> tv_sort / tv_cat -> import into another store, a second import that adds
// nothing, faulty files refused whole with their line named, and an export whose output was not written marking
// nothing.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/imported_programmes.h"
#include "store/programme_status.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo;
using namespace cp1251::literals;
using orlamo::testing::FindOnPath;
using orlamo::testing::RunProgram;

namespace {

// These constants are Windows-1251 bytes, the form in which the store keeps text, so they can be
// inserted and compared with rows read back without conversion.
constexpr std::string_view kFilm = "Х/ф \"Брат\" (16+)"_w1251;
constexpr std::string_view kChannelA = "Первый канал"_w1251;
constexpr std::string_view kNight = "Ночные новости"_w1251;

// Each test starts from a freshly filled store of its own. The reading helpers are static and take
// a location, because the round trip also has to inspect a second store.
class CliXmltv : public ::testing::Test {
protected:
    // On 21.12.2015: channel A (key 1450000000, shift 2) over two days with a night item, channel B (key
    // 1450000600), and a text programme (key 1450001200).
    void SetUp() override {
        // The database object lives only until SetUp returns, so the test's own connection is gone
        // before the executable opens the same store.
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        const char* insert =
            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, SHIFTTIME, STATUS) "
            "values (?, ?, ?, 'R', ?, ?, ?, ?)";
        const store::Date d21{2015, 12, 21}, d22{2015, 12, 22};
        // The keys here are positive, while imported programmes get negative ones, so the tests
        // can tell the two kinds apart by key. The shift of 2 is what --adapt later turns into the
        // zone +0500.
        store::Exec(tx, insert, {1450000000, d21, kChannelA, "TAB", 1, 2, store::kStatusNewDownload});
        store::Exec(tx, insert, {1450000600, d21, "B", "TAB", 2, 0, store::kStatusNewDownload});
        // The text programme gets no items. It is there to show that a table export with --all
        // leaves it out and does not change its status.
        store::Exec(tx, insert, {1450001200, d21, "T", "TXT", 3, 0, store::kStatusNewDownload});
        const char* item = "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                           "values (?, ?, ?, ?, ?, ?, ?)";
        store::Exec(tx, item, {1450000000, d21, "06:00", "News & weather", "", "", ""});
        // The times are deliberately spelt in several ways, "21.00", "0:40" and "7:15" beside
        // "06:00", and the export has to read them all. This item alone fills the type, short
        // title and announcement, which must survive the round trip too.
        store::Exec(tx, item, {1450000000, d21, "21.00", kFilm, "Х/ф"_w1251, "Брат"_w1251, "Бодров"_w1251});
        // A time after midnight is filed under the broadcast day it ends, so 0:40 under the 21st
        // means 00:40 on the 22nd by the calendar.
        store::Exec(tx, item, {1450000000, d21, "0:40", kNight, "", "", ""});
        // The item's own date is the 22nd although its programme is dated the 21st: one programme
        // may span several days. An import makes a separate programme of each day.
        store::Exec(tx, item, {1450000000, d22, "06:00", "News", "", "", ""});
        store::Exec(tx, item, {1450000600, d21, "7:15", "b <1>", "", "", ""});
        // Without the commit the executable, which has its own connection, would not see these
        // rows.
        tx.Commit();
    }

    // The store is not added here; each caller passes --db, since some commands work on a second
    // store.
    orlamo::testing::RunResult Cli(const std::vector<std::string>& args) {
        return RunProgram(orlamo::testing::BinDir() / "orlamo-cli", args);
    }
    // Every call attaches anew and starts its own transaction, so it reads what the executable has
    // committed by then. Text comes back as raw bytes, not converted to UTF-8.
    static std::vector<std::string> Rows(const std::string& location, const std::string& sql) {
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        std::vector<std::string> out;
        for (const store::Row& r : store::Query(tx, sql)) {
            std::string line;
            // The null test must come first, before the value's kind is looked at. Numbers and
            // dates are formatted, and whatever is left is taken as bytes.
            for (std::size_t i = 0; i < r.size(); ++i)
                line +=
                    (i ? "|" : "") + (r[i].IsNull()                             ? std::string("<null>")
                                      : r[i].kind() == store::Value::Kind::Int  ? std::to_string(r[i].AsInt())
                                      : r[i].kind() == store::Value::Kind::Date ? platform::FormatDate(r[i].AsDate())
                                                                                : r[i].AsBytes());
            out.push_back(line);
        }
        return out;
    }
    // The items of a store's table programmes as "channel|day|time|title|type|name|anons", times as HH:MM.
    static std::vector<std::string> Items(const std::string& location) {
        // Ordering by channel, day and item, not by programme key, makes two stores comparable: an
        // import assigns other keys and splits a programme by days, but the order of items within
        // a day stays.
        std::vector<std::string> out =
            Rows(location, "select PROGRAM.CHENELID, P.DATEPROG, P.EFIRTIME, P.TEXT, P.TYPES, "
                           "P.NAME, P.ANONS from PROGRAM, P where P.DATEKEY = PROGRAM.DATEKEY "
                           "order by PROGRAM.CHENELID, P.DATEPROG, P.ID");
        for (std::string& line : out) { // "0:40" and "21.00" come back as "00:40" and "21:00"
            // The time is the third field, between the second and third bars. In
            // "B|21.12.2015|7:15|b <1>|||" a is 13 and b is 17, which cuts out "7:15". This relies
            // on channel names without a bar.
            const std::size_t a = line.find('|', line.find('|') + 1) + 1;
            const std::size_t b = line.find('|', a);
            std::string time = line.substr(a, b - a);
            std::replace(time.begin(), time.end(), '.', ':');
            // Four characters mean a one-digit hour: "7:15" becomes "07:15". The dots are already
            // colons at this point, so "21.00" has become "21:00" and is long enough.
            if (time.size() == 4) time = "0" + time;
            line.replace(a, b - a, time);
        }
        return out;
    }

    orlamo::testing::TempDir dir;
    std::string location = (dir / store::kStoreFileName).string();
};

} // namespace

TEST_F(CliXmltv, ExportValidatesAndComesBackThroughTheFieldsTools) {
    if (FindOnPath("tv_validate_file").empty() || FindOnPath("tv_sort").empty() || FindOnPath("tv_cat").empty() ||
        FindOnPath("xmllint").empty())
        GTEST_SKIP() << "xmltv-util or xmllint is not installed";
    const auto all = Cli({"xmltv", "export", "--date", "21.12.2015", "--all", "--db", location});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("start=\"20151222004000 +0300\""), std::string::npos); // the night item on the 22nd
    // Ordered by key the rows are channel A, channel B and the text programme; only the first two
    // were exported.
    EXPECT_EQ(Rows(location, "select STATUS from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{std::string(store::kStatusExported), std::string(store::kStatusExported),
                                        std::string(store::kStatusNewDownload)}));
    const auto adapted =
        Cli({"xmltv", "export", "--date", "21.12.2015", "--keys", "1450000000", "--adapt", "--db", location});
    ASSERT_EQ(adapted.exitCode, 0) << adapted.err;
    // With a shift of 2 the night item moves from 00:40 +0300 to 02:40 +0500, the same moment
    // written in the channel's own zone. Programme A was already marked as exported, which does
    // not stop a second export.
    EXPECT_NE(adapted.out.find("start=\"20151222024000 +0500\""), std::string::npos);

    const std::filesystem::path dtd = "/usr/share/xmltv/xmltv.dtd";
    for (const std::string* doc : {&all.out, &adapted.out}) {
        const auto file = dir / "export.xml";
        orlamo::testing::WriteFile(file, *doc);
        const auto valid = RunProgram(FindOnPath("tv_validate_file"), {"--dtd-file", dtd.string(), file.string()});
        EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
        const auto lint = RunProgram(FindOnPath("xmllint"), {"--noout", "--dtdvalid", dtd.string(), file.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;
    }

    // The loop above left the adapted export, which has channel A only, in export.xml. The full
    // one must be written again before the tools read it.
    orlamo::testing::WriteFile(dir / "export.xml", all.out);
    const std::vector<std::string> original = Items(location);
    for (const char* tool : {"tv_sort", "tv_cat"}) {
        const auto peer = dir / (std::string(tool) + ".xml");
        const auto run = RunProgram(FindOnPath(tool), {"--output", peer.string(), (dir / "export.xml").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // A new directory for each tool gives an empty store each time, so the counts of added
        // programmes start from nothing.
        orlamo::testing::TempDir other;
        const std::string store2 = (other / store::kStoreFileName).string();
        store::OpenOrCreateStore(store2, store::kDefaultStorePassword);
        const auto imported = Cli({"xmltv", "import", peer.string(), "--db", store2});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        // Two table programmes come back as three, because channel A's items fall on the 21st and
        // the 22nd. The night item counts towards the 21st, its broadcast day, not the calendar
        // date in its start.
        EXPECT_EQ(imported.out, "2 channels, 3 channel-days; programmes: 3 added, 0 changed, 0 unchanged; items: 5 "
                                "added, 0 replaced, 0 kept\n")
            << tool;
        // The broadcast day of each item, its time, title, type, short title and announcement come back; the
        // text programme had no items.
        EXPECT_EQ(Items(store2), original) << tool;
        // Keys of imported programmes (tv_sort orders the channels by id, so the keys follow its order).
        EXPECT_EQ(Rows(store2, "select DATEPROG, CHENELID, VARIANT, SUBVARIANT, TYPES from PROGRAM "
                               "where DATEKEY < 0 order by CHENELID, DATEPROG"),
                  (std::vector<std::string>{"21.12.2015|B|R|XMLTV|TAB",
                                            "21.12.2015|" + std::string(kChannelA) + "|R|XMLTV|TAB",
                                            "22.12.2015|" + std::string(kChannelA) + "|R|XMLTV|TAB"}))
            << tool;
        // Importing the same file again must recognise every programme and item, so nothing is
        // added or replaced and all five items are kept.
        const auto again = Cli({"xmltv", "import", peer.string(), "--db", store2});
        EXPECT_EQ(again.out, "2 channels, 3 channel-days; programmes: 0 added, 0 changed, 3 unchanged; items: 0 "
                             "added, 0 replaced, 5 kept\n")
            << tool;
    }
}

// The programmes count as exported only once the whole document is out: a full stdout marks none (exit 1); the same
// export into a file marks them.
TEST_F(CliXmltv, ExportNotWrittenMarksNothing) {
    const std::vector<std::string> args = {"xmltv", "export", "--date", "21.12.2015", "--all", "--db", location};
    const std::string newDownload(store::kStatusNewDownload), exported(store::kStatusExported);
    // On Linux every write to /dev/full fails for lack of space, so the export itself succeeds up
    // to the point where its output has to be written.
    const auto full = orlamo::testing::RunProgramWritingTo("/dev/full", orlamo::testing::BinDir() / "orlamo-cli", args);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write standard output: No space left on device"), std::string::npos) << full.err;
    EXPECT_EQ(Rows(location, "select STATUS from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{newDownload, newDownload, newDownload}));

    const auto file = dir / "export.xml";
    const auto written = orlamo::testing::RunProgramWritingTo(file, orlamo::testing::BinDir() / "orlamo-cli", args);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The closing tag shows that the document arrived to its end; only then may the two table
    // programmes be marked, as checked next.
    EXPECT_NE(orlamo::testing::ReadFile(file).find("</tv>"), std::string::npos);
    EXPECT_EQ(Rows(location, "select STATUS from PROGRAM order by DATEKEY"),
              (std::vector<std::string>{exported, exported, newDownload}));
}

TEST_F(CliXmltv, FaultyFilesAndArgumentsAreRefused) {
    const std::string good = "<tv><channel id=\"a\"/><programme start=\"20151221060000 +0300\" channel=\"a\">"
                             "<title>t</title></programme>\n";
    struct Case {
        std::string file;
        std::string message;
    } cases[] = {
        {"plain text", "line 1: not well-formed XML"},
        {good + "<programme start=\"20151221070000\" stop=\"20151221065900\" channel=\"zz\"><title>u</title>"
                "</programme></tv>",
         "line 2: the programme stops (20151221065900) before it starts (20151221070000)"},
        {good + "\n\n<programme start=\"tomorrow\" channel=\"a\"><title>u</title></programme></tv>",
         "line 4: the start 'tomorrow' is not an XMLTV time"},
    };
    for (const Case& c : cases) {
        orlamo::testing::WriteFile(dir / "bad.xml", c.file);
        const auto r = Cli({"xmltv", "import", (dir / "bad.xml").string(), "--db", location});
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The condition selects imported programmes only, so those inserted by SetUp do not count.
    // Zero proves that the valid programme heading two of the faulty files was not stored either.
    EXPECT_EQ(Rows(location, "select count(*) from PROGRAM where " + std::string(store::kImportedCondition)),
              std::vector<std::string>{"0"});
    // The bad.xml named below still exists from the loop above, so that call does have a file to
    // read. Wrong usage, a programme of the wrong kind and a file that does not exist all end with
    // exit code 2 and nothing on standard output.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"xmltv", "export", "--date", "21.12.2015", "--db", location}, // neither --keys nor --all
             {"xmltv", "export", "--date", "21.12.2015", "--all", "--keys", "1", "--db", location},
             {"xmltv", "export", "--date", "21.12.2015", "--keys", "1450001200", "--db", location}, // a text programme
             {"xmltv", "import", "--db", location},
             {"xmltv", "import", (dir / "missing.xml").string(), "--db", location},
             {"xmltv", "import", (dir / "bad.xml").string(), "--all", "--db", location},
             {"xmltv", "send"}}) {
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 2) << args[1] << " " << r.err;
        EXPECT_EQ(r.out, "");
    }
}
