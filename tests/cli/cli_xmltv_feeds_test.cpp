// orlamo-cli xmltv import on feeds of the field, through import, glue and export: an import that creates the store
// from standard input, two ids of one name, a +0700 feed across its local midnight and 05:00, a day sent in two
// files, the same file twice, Moscow time of 2013, letters outside Windows-1251, sub-title / episode / rating, repeats.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo;
using namespace cp1251::literals;
using orlamo::testing::RunProgram;

namespace {

// 14 December 2026: "Россия 1" of Moscow and of St Petersburg, and Tomsk at +0700 from 05:55 its time, running on
// past its midnight (00:30, 04:30) into the 15th, which begins at 05:00 its time.
const std::string kFirstFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                               "<tv>\n"
                               "<channel id=\"r1.msk\"><display-name lang=\"ru\">Россия 1</display-name></channel>\n"
                               "<channel id=\"r1.spb\"><display-name lang=\"ru\">Россия 1</display-name></channel>\n"
                               "<channel id=\"tomsk\"><display-name>Томск</display-name></channel>\n"
                               "<programme start=\"20261214070000 +0300\" channel=\"r1.msk\"><title>Утро</title>"
                               "</programme>\n"
                               "<programme start=\"20261214120000 +0300\" channel=\"r1.msk\"><title>Новости</title>"
                               "</programme>\n"
                               "<programme start=\"20261214070000 +0300\" channel=\"r1.spb\"><title>Утро Петербурга"
                               "</title></programme>\n"
                               "<programme start=\"20261214055500 +0700\" channel=\"tomsk\"><title>Утро</title>"
                               "</programme>\n"
                               "<programme start=\"20261215003000 +0700\" channel=\"tomsk\"><title>Ночь</title>"
                               "</programme>\n"
                               "<programme start=\"20261215043000 +0700\" channel=\"tomsk\"><title>Под утро</title>"
                               "</programme>\n"
                               "<programme start=\"20261215050000 +0700\" channel=\"tomsk\"><title>Новый день</title>"
                               "</programme>\n"
                               "</tv>\n";
// The rest of Moscow's day, sent later.
const std::string kSecondFile = "<tv><channel id=\"r1.msk\"><display-name lang=\"ru\">Россия 1</display-name>"
                                "</channel><channel id=\"r1.spb\"><display-name lang=\"ru\">Россия 1</display-name>"
                                "</channel>\n<programme start=\"20261214200000 +0300\" channel=\"r1.msk\">"
                                "<title>Вечер</title></programme></tv>\n";

// The fixture creates no store itself: location names a file in a temporary directory of its own
// for each test, so a test can check that an import creates the store, or that a refused one does
// not.
class CliXmltvFeeds : public ::testing::Test {
protected:
    // The argument list is taken by value, because the store's location is appended to it here;
    // callers therefore never pass --db. The input matters to commands told to read "-", and is
    // empty for the others.
    orlamo::testing::RunResult Cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.end(), {"--db", location});
        return RunProgram(orlamo::testing::BinDir() / "orlamo-cli", args, input);
    }
    // Every call overwrites the same feed.xml, so a test can import several documents in turn
    // while the store keeps what the earlier ones left.
    orlamo::testing::RunResult Import(const std::string& doc) {
        orlamo::testing::WriteFile(dir / "feed.xml", doc);
        return Cli({"xmltv", "import", (dir / "feed.xml").string()});
    }
    // "channel|day|shift|time|title" of every imported item, in programme and arrival order.
    std::vector<std::string> Items() {
        // This attaches to the store directly, not through the executable, so the test sees what
        // was really stored. An import must have created the store before.
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        std::vector<std::string> out;
        // Imported programmes have keys below zero, and here the expected order of the first feed
        // comes out with the keys descending. Within a programme P.ID gives arrival order, not
        // clock order: an item sent later stands last. Names and titles are stored as Windows-1251
        // bytes and are converted so that they compare with the UTF-8 literals; the time needs no
        // conversion.
        for (const store::Row& r :
             store::Query(tx, "select PROGRAM.CHENELID, P.DATEPROG, PROGRAM.SHIFTTIME, P.EFIRTIME, P.TEXT from "
                              "PROGRAM, P where P.DATEKEY = PROGRAM.DATEKEY order by PROGRAM.DATEKEY desc, P.ID"))
            out.push_back(cp1251::ToUtf8(r[0].AsBytes()) + "|" + platform::FormatDate(r[1].AsDate()) + "|" +
                          std::to_string(r[2].AsInt()) + "|" + r[3].AsBytes() + "|" + cp1251::ToUtf8(r[4].AsBytes()));
        return out;
    }

    orlamo::testing::TempDir dir;
    std::string location = (dir / store::kStoreFileName).string();
};

} // namespace

TEST_F(CliXmltvFeeds, ChannelsZonesAndDaysThroughImportGlueAndExport) {
    ASSERT_FALSE(std::filesystem::exists(location));
    // A refused file leaves no store behind.
    const auto refused = Cli({"xmltv", "import", "-"}, kFirstFile.substr(0, kFirstFile.size() - 6));
    // The cut removes the last six bytes of kFirstFile, "</tv>" and its line end, so everything up
    // to there is well formed and only the root element is left open. The fault shows at the very
    // end of the input, after all programmes have been read, and still no store may appear.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("standard input: line "), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(location));
    const auto first = Cli({"xmltv", "import", "-"}, kFirstFile); // standard input, no store yet
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The four channel-days are r1.msk, r1.spb and Tomsk on the 14th and Tomsk on the 15th, each a
    // programme of its own. The seven items are 2 + 1 + 3 + 1 in that order.
    EXPECT_EQ(first.out, "3 channels, 4 channel-days; programmes: 4 added, 0 changed, 0 unchanged; items: 7 added, 0 "
                         "replaced, 0 kept\n");
    const auto second = Import(kSecondFile);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Only r1.msk has an item in this file, so one channel is counted although two are declared.
    // The item joins the programme stored from the first file: its two earlier items are kept, not
    // removed because the later file lacks them.
    EXPECT_EQ(second.out, "1 channel, 1 channel-day; programmes: 0 added, 1 changed, 0 unchanged; items: 1 added, 0 "
                          "replaced, 2 kept\n");
    const auto again = Import(kFirstFile);
    // Eight kept, though this file has only seven items: the evening item of the second file also
    // belongs to a programme the file touches, and is counted and left in place.
    EXPECT_EQ(again.out, "3 channels, 4 channel-days; programmes: 0 added, 0 changed, 4 unchanged; items: 0 added, 0 "
                         "replaced, 8 kept\n");
    // The day of an item is the channel's local one, starting at 05:00, while its time is
    // Moscow's. For Tomsk 00:30 on the 15th is 20:30 on the 14th in Moscow, and 04:30 is 00:30;
    // both are before 05:00 local and stay under the 14th. At 05:00 local, 01:00 in Moscow, the
    // 15th begins as a second programme.
    EXPECT_EQ(Items(), (std::vector<std::string>{
                           "Россия 1 (r1.msk)|14.12.2026|0|07:00|Утро",
                           "Россия 1 (r1.msk)|14.12.2026|0|12:00|Новости",
                           "Россия 1 (r1.msk)|14.12.2026|0|20:00|Вечер", // the second file's item added
                           "Россия 1 (r1.spb)|14.12.2026|0|07:00|Утро Петербурга",
                           // Tomsk's day in Moscow time, shifted by 4 hours: 05:55 there is 01:55 here.
                           "Томск|14.12.2026|4|01:55|Утро",
                           "Томск|14.12.2026|4|20:30|Ночь",
                           "Томск|14.12.2026|4|00:30|Под утро",
                           "Томск|15.12.2026|4|01:00|Новый день",
                       }));

    // The gluing of the 14th shows Tomsk's items on its page, in its own time with --adapt.
    const auto glued = Cli({"glue", "--date", "14.12.2026", "--all", "--adapt"});
    ASSERT_EQ(glued.exitCode, 0) << glued.err;
    // The gluing is printed in Windows-1251, so it is converted before UTF-8 lines are searched
    // for in it.
    const std::string glue = cp1251::ToUtf8(glued.out);
    // With --adapt the shift of 4 hours is added back to the stored time: 01:55 gives 5.55, 20:30
    // wraps past midnight to 0.30, and 00:30 gives 4.30. The Moscow channel has shift 0 and keeps
    // 20:00 as stored.
    for (const char* line : {"\t5.55\tУтро\t\t\tТомск\n", "\t0.30\tНочь\t\t\tТомск\n", "\t4.30\tПод утро\t\t\tТомск\n",
                             "\t20:00\tВечер\t\t\tРоссия 1 (r1.msk)\n"})
        EXPECT_NE(glue.find(line), std::string::npos) << line << glue;

    // The export writes each moment again: in Moscow time, or in the feed's own zone with --adapt.
    const auto moscow = Cli({"xmltv", "export", "--date", "14.12.2026", "--all"});
    ASSERT_EQ(moscow.exitCode, 0) << moscow.err;
    const auto local = Cli({"xmltv", "export", "--date", "14.12.2026", "--all", "--adapt"});
    ASSERT_EQ(local.exitCode, 0) << local.err;
    // Both 01:55 and 00:30 are stored under the 14th, yet they belong to different calendar dates.
    // In local time they are 05:55 and 04:30; only the second lies before 05:00, so it must be
    // written with the date of the 15th.
    for (const char* start : {"20261214015500 +0300", "20261214203000 +0300", "20261215003000 +0300"})
        EXPECT_NE(moscow.out.find(start), std::string::npos) << start;
    // These are the very start values of the feed, so shifting on import and adapting on export
    // cancel out, dates included.
    for (const char* start : {"20261214055500 +0700", "20261215003000 +0700", "20261215043000 +0700"})
        EXPECT_NE(local.out.find(start), std::string::npos) << start;
    EXPECT_NE(local.out.find("Россия 1 (r1.spb)"), std::string::npos);
}

TEST_F(CliXmltvFeeds, MoscowTimeOf2013LettersOutsideThePageTitlePartsAndRepeats) {
    // The Russian title stands second, after an English one, so taking the first title would give
    // the wrong text. The last two programmes have the same start and differ only in the spaces
    // around the title.
    const std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv><channel id=\"k\"><display-name>Қазақстан</display-name>"
        "</channel>\n"
        "<programme start=\"20130115060000 +0400\" stop=\"20130115070000 +0400\" channel=\"k\">"
        "<title lang=\"en\">Streets</title><title lang=\"ru\">Т/с \"Улицы разбитых фонарей\"</title>"
        "<sub-title lang=\"ru\">Старый долг</sub-title><episode-num system=\"onscreen\">12</episode-num>"
        "<rating system=\"RU\"><value>16+</value></rating></programme>\n"
        "<programme start=\"20130115070000 +0400\" channel=\"k\"><title> Amélie </title></programme>\n"
        "<programme start=\"20130115070000 +0400\" channel=\"k\"><title>Amélie</title></programme>\n"
        "</tv>\n";
    const auto imported = Import(feed);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The two last programmes count as one item once the spaces are trimmed, hence two items. The
    // replaced characters are still counted in both: two in the channel name and one in each
    // "Amélie" make four.
    EXPECT_EQ(imported.out, "1 channel, 1 channel-day; programmes: 1 added, 0 changed, 0 unchanged; items: 2 added, 0 "
                            "replaced, 0 kept\n4 characters that Windows-1251 lacks replaced by the nearest form ('?' "
                            "where there is none)\n");
    // +0400 was Moscow time then: no shift, the feed's clock times.
    EXPECT_EQ(Items(), (std::vector<std::string>{
                           "Казакстан|15.01.2013|0|06:00|Т/с \"Улицы разбитых фонарей\". \"Старый долг\". 12-я серия "
                           "(16+)",
                           "Казакстан|15.01.2013|0|07:00|Amelie",
                       }));
    const auto exported = Cli({"xmltv", "export", "--date", "15.01.2013", "--all"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The store holds one line of text for this item, but the export has to give the parts as
    // elements again. They are not a copy of the feed: the episode "12" comes back as "12-я
    // серия", and "Streets", marked as English there, is marked "ru" here.
    for (const char* part : {"start=\"20130115060000 +0400\"",
                             "<title lang=\"ru\">Т/с &quot;Улицы разбитых "
                             "фонарей&quot;</title>",
                             "<title lang=\"ru\">Streets</title>", "<sub-title lang=\"ru\">Старый долг</sub-title>",
                             "<episode-num system=\"onscreen\">12-я серия</episode-num>", "<value>16+</value>"})
        EXPECT_NE(exported.out.find(part), std::string::npos) << part << exported.out;
    // Validation against the DTD runs only where the tool is installed; elsewhere this step is
    // passed over and the rest of the test still counts.
    if (!orlamo::testing::FindOnPath("tv_validate_file").empty()) {
        orlamo::testing::WriteFile(dir / "out.xml", exported.out);
        const auto valid = RunProgram(orlamo::testing::FindOnPath("tv_validate_file"),
                                      {"--dtd-file", "/usr/share/xmltv/xmltv.dtd", (dir / "out.xml").string()});
        EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    }

    // A start after its stop is refused naming its line; nothing of the file is stored.
    const auto refused = Import("<tv>\n<programme start=\"20130116070000 +0400\" stop=\"20130116060000 +0400\" "
                                "channel=\"k\"><title>x</title></programme></tv>");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("line 2: the programme stops"), std::string::npos) << refused.err;
    // The two items of the first feed are still the only ones, so the refused file neither added
    // its item of the 16th nor disturbed what was stored.
    EXPECT_EQ(Items().size(), 2u);
}

TEST_F(CliXmltvFeeds, FilesInOtherEncodingsAndUtf8Input) {
    // Skipping leaves the whole test, so without iconv the --utf8 check at its end does not run
    // either.
    if (orlamo::testing::FindOnPath("iconv").empty()) GTEST_SKIP() << "no iconv";
    const std::string doc = "<tv>\n<channel id=\"one\"><display-name>Первый</display-name></channel>\n"
                            "<programme start=\"20261214060000 +0300\" channel=\"one\"><title>Ёлки и щука</title>"
                            "</programme>\n</tv>\n";
    for (const char* encoding : {"UTF-16", "KOI8-R", "ISO-8859-5"}) {
        // The file is written in UTF-8 while its declaration already names the target encoding.
        // The two agree only after iconv has converted the bytes, and that converted output is
        // what gets imported.
        orlamo::testing::WriteFile(dir / "utf8.xml",
                                   "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n" + doc);
        const auto converted = RunProgram(orlamo::testing::FindOnPath("iconv"),
                                          {"-f", "UTF-8", "-t", encoding, (dir / "utf8.xml").string()});
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        // Each encoding must start without a store. Otherwise the item left by the previous one
        // would satisfy the check below even if this import had added nothing. On the first pass
        // there is no file yet, and remove then just returns false.
        std::filesystem::remove(location);
        const auto imported = Import(converted.out);
        ASSERT_EQ(imported.exitCode, 0) << encoding << ": " << imported.err;
        EXPECT_EQ(Items(), std::vector<std::string>{"Первый|14.12.2026|0|06:00|Ёлки и щука"}) << encoding;
    }
    // Every --utf8 input takes the nearest form too.
    const auto upper =
        RunProgram(orlamo::testing::BinDir() / "orlamo-cli", {"case", "upper", "--utf8"}, "Amélie, Қазақстан, ½\n");
    ASSERT_EQ(upper.exitCode, 0) << upper.err;
    // One character may become several: "½" turns into the three characters "1/2", while "é" and
    // the Kazakh "Қ" lose their marks. The command needs no store, so it is run without the Cli
    // helper, which would add --db.
    EXPECT_EQ(upper.out, "AMELIE, КАЗАКСТАН, 1/2\n");
}
