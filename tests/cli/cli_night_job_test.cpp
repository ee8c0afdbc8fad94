// The printed night job: a glued day as the text view's lines (the abbreviated variant by the store's rules, or the
// full titles), the rule sets out of and into the store as TSV, and the README's own pipeline run as it stands,
// its RTF read back by LibreOffice.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/service_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace orlamo;
using namespace orlamo::cp1251::literals;
namespace fs = std::filesystem;
using orlamo::testing::ReadFile;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;

namespace {

// The build's own program, run in place; the README test below runs the installed copy instead.
fs::path Cli() {
    return orlamo::testing::BinDir() / "orlamo-cli";
}

// A glued day of two channels as glue writes it (a spacer before each heading, the trailing empty row), the
// second channel's news repeated.
std::string GluedDay() {
    // Seven tab-separated columns: row number, date, time, text, two left empty here, channel. The
    // number counts rows from 1, spacers and headings included, so the item after four such rows
    // is 5 and the one after the next spacer and heading is 9. A heading has a date and a text but
    // no number, time or channel.
    const std::string rows[] = {
        "\t\t\t\t\t\t",
        "\t21.12.2015\t\tПонедельник, 21 декабря\t\t\t",
        "\t\t\t\t\t\t",
        "\t21.12.2015\t\tПервый канал\t\t\t",
        "5\t21.12.2015\t06:05\tТ/с \"Пёс\" 25-я серия [12+]\t\t\tПервый канал",
        "6\t21.12.2015\t\tбез времени\t\t\tПервый канал",
        "\t\t\t\t\t\t",
        "\t21.12.2015\t\tРоссия 1\t\t\t",
        "9\t21.12.2015\t09:00\tВести\t\t\tРоссия 1",
        "\t\t\t\t\t\t",
    };
    // The literals are UTF-8 while the program takes windows-1251 on stdin, so each row is
    // converted and closed with a bare LF.
    std::string tsv;
    for (const std::string& row : rows)
        tsv += cp1251::FromUtf8(row) + "\n";
    return tsv;
}

// Expected text-view output in windows-1251. Each line ends in CRLF, the last one too, and an
// empty string gives a bare CRLF, so the result can be compared with stdout byte for byte.
std::string Lines(std::initializer_list<const char*> utf8) {
    std::string out;
    for (const char* line : utf8)
        out += cp1251::FromUtf8(line) + "\r\n";
    return out;
}

class CliNightJob : public ::testing::Test {
protected:
    // Gives each test a fresh store with one abbreviation rule and one replacement pair, enough to
    // tell a rule's effect from a pair's in a single title.
    void SetUp() override {
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        const char* rule = "insert into SOKR (PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE) values (?, ?, ?, ?, ?)";
        store::Exec(tx, rule, {1, "Т/с"_w1251, "сериал"_w1251, "0", "D"});
        // NAME holds the category, which is what the export with --category SOKR selects by.
        store::Exec(tx, "insert into REPL (NAME, TEXT, REPL, NUM) values (?, ?, ?, ?)",
                    {"SOKR", "Пёс"_w1251, "Барбос"_w1251, 1});
        // The programs under test open the store from another process and would not see
        // uncommitted rows.
        tx.Commit();
    }
    // Must stay declared before location, whose initializer uses it.
    TempDir dir;
    std::string location = (dir / store::kStoreFileName).string();
};

} // namespace

TEST_F(CliNightJob, DayGivesTheTextViewOfTheGluingAsTheVariantOrWithFullTitles) {
    const auto full = RunProgram(Cli(), {"day", "--full"}, GluedDay());
    ASSERT_EQ(full.exitCode, 0) << full.err;
    // Ten rows become eight lines: the first and last spacers give nothing, the two inner ones
    // give a blank line. An item without a time starts directly with its text.
    EXPECT_EQ(full.out, Lines({"Понедельник, 21 декабря", "", "Первый канал", "06:05 Т/с \"Пёс\" 25-я серия [12+]",
                               "без времени", "", "Россия 1", "09:00 Вести"}));

    // By default the abbreviated variant, with the store's rules and its SOKR pairs; the headings stay as they are.
    const auto variant = RunProgram(Cli(), {"day", "--db", location}, GluedDay());
    ASSERT_EQ(variant.exitCode, 0) << variant.err;
    // Converts to UTF-8 so the lines compare with the source literals, then cuts at each CRLF;
    // anything after the last CRLF would be dropped.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> out;
        std::string text = cp1251::ToUtf8(variant.out);
        for (std::size_t at = 0, eol; (eol = text.find("\r\n", at)) != std::string::npos; at = eol + 2)
            out.push_back(text.substr(at, eol - at));
        return out;
    }();
    // Has to stop the test on a mismatch, since the checks below index up to lines[7].
    ASSERT_EQ(lines.size(), 8u) << variant.out;
    EXPECT_EQ(lines[0], "Понедельник, 21 декабря");
    EXPECT_EQ(lines[2], "Первый канал");
    // rfind with position 0 is a starts-with test: the time stays and "Т/с" has turned into
    // "сериал".
    EXPECT_EQ(lines[3].rfind("06:05 сериал ", 0), 0u) << lines[3] << ": the rule's type";
    EXPECT_NE(lines[3].find("\"Барбос\"."), std::string::npos) << lines[3] << ": the short title by the SOKR pair";
    // The type "сериал" does not contain "серия", so this can match only text left over from "25-я
    // серия".
    EXPECT_EQ(lines[3].find("серия"), std::string::npos) << lines[3] << ": no full title";
    EXPECT_EQ(lines[6], "Россия 1");
    // No rule names this item's type, so just its time is pinned.
    EXPECT_EQ(lines[7].rfind("09:00 ", 0), 0u) << lines[7];

    // The store's rules out to a file and back through --rules give the same lines.
    const auto rules = RunProgram(Cli(), {"rules", "export", "abbreviations", "--db", location});
    ASSERT_EQ(rules.exitCode, 0) << rules.err;
    // The fields come in the order of the insert in SetUp, ended by LF, unlike the CRLF of the day
    // view.
    EXPECT_EQ(rules.out, cp1251::FromUtf8("1\tТ/с\tсериал\t0\tD\n"));
    const auto pairs = RunProgram(Cli(), {"rules", "export", "replacements", "--category", "SOKR", "--db", location});
    ASSERT_EQ(pairs.exitCode, 0) << pairs.err;
    WriteFile(dir / "rules.tsv", rules.out);
    WriteFile(dir / "pairs.tsv", pairs.out);
    // No --db here: the rules and pairs are named as files, and equal output shows that the TSV
    // round trip keeps what this day needs.
    const auto fromFiles = RunProgram(
        Cli(), {"day", "--rules", (dir / "rules.tsv").string(), "--pairs", (dir / "pairs.tsv").string()}, GluedDay());
    ASSERT_EQ(fromFiles.exitCode, 0) << fromFiles.err;
    EXPECT_EQ(fromFiles.out, variant.out);
}

TEST_F(CliNightJob, RulesImportReplacesASetWholeOrNotAtAll) {
    // Given in descending PRIOR and with empty trailing fields, so the export below shows both the
    // ordering and how empty fields come back. The rule from SetUp must be gone from it.
    const std::string rules = cp1251::FromUtf8("2\tХ/ф\tфильм\t0\tD\n1\tД/с\t\t\t\n");
    const auto in = RunProgram(Cli(), {"rules", "import", "abbreviations", "-", "--db", location}, rules);
    ASSERT_EQ(in.exitCode, 0) << in.err;
    EXPECT_EQ(in.out, "2 abbreviation rules imported\n");
    const auto out = RunProgram(Cli(), {"rules", "export", "abbreviations", "--db", location});
    EXPECT_EQ(out.out, cp1251::FromUtf8("1\tД/с\t\t\t\n2\tХ/ф\tфильм\t0\tD\n")) << "ascending PRIOR, empty as null";

    // The SOKR row sits between two of the other category: the export groups them, SOKR first, and
    // keeps "а" before "в". In the file a tab inside a field is a backslash and a "t", and it
    // comes back in that form.
    const std::string all = cp1251::FromUtf8("Кат\tа\tб\nSOKR\tx\\ty\t\nКат\tв\tг\n");
    ASSERT_EQ(RunProgram(Cli(), {"rules", "import", "replacements", "-", "--db", location}, all).exitCode, 0);
    EXPECT_EQ(RunProgram(Cli(), {"rules", "export", "replacements", "--db", location}).out,
              cp1251::FromUtf8("SOKR\tx\\ty\t\nКат\tа\tб\nКат\tв\tг\n"));

    // A faulty file or a rule without its required fields changes nothing.
    const struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string mentions;
    } cases[] = {
        {{"import", "abbreviations", "-"}, "x\ty\t\t\t\n", "stdin: line 1: PRIOR \"x\""},
        {{"import", "abbreviations", "-"}, "1\t\t\t\t\n", "rule 1: FIND_TYPE and PRIOR are required"},
        {{"import", "replacements", "-"}, "a\tb\n", "stdin: line 1: expected 3 fields"},
        {{"import", "abbreviations", (dir / "none.tsv").string()}, "", "No such file or directory"},
        {{"export", "rules"}, "", "usage"},
    };
    // Bad input and bad usage alike must exit with 2 and name the cause on stderr.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"rules"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--db", location});
        const auto r = RunProgram(Cli(), args, c.input);
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // Compared with the export taken after the good import, so a failed import that had already
    // cleared or partly filled the set would show here.
    EXPECT_EQ(RunProgram(Cli(), {"rules", "export", "abbreviations", "--db", location}).out, out.out);
}

// The README's night-job line, word for word, on the store of an installed program filled by a sync: LibreOffice
// reads the RTF as the day and channel headings and every item with its time and a title.
TEST(CliNightJobReadme, TheReadmePipelineGivesAPrintReadyDay) {
    const auto soffice = orlamo::testing::FindOnPath("soffice");
    if (soffice.empty()) GTEST_SKIP() << "soffice (package libreoffice-writer-nogui) is not installed";
    std::string line;
    {
        std::ifstream readme(orlamo::testing::SourceDir() / "README.md");
        // Indentation is stripped because the command may stand in an indented block. A blank line
        // gives npos, which must be ruled out before compare, as compare throws on it. If several
        // lines match, the last one is run.
        for (std::string l; std::getline(readme, l);) {
            const std::size_t start = l.find_first_not_of(' ');
            if (start != std::string::npos && l.compare(start, 15, "orlamo-cli glue") == 0 && l.ends_with("> day.rtf"))
                line = l.substr(start);
        }
    }
    ASSERT_FALSE(line.empty()) << "the README shows no night-job line";

    orlamo::testing::IsolatedUserConfig config;
    TempDir prefix;
    const auto install =
        RunProgram(ORLAMO_CMAKE_COMMAND, {"--install", ORLAMO_BUILD_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    const fs::path bin = prefix / ORLAMO_INSTALL_BINDIR;
    const fs::path store = prefix / "ORB.gdb";
    // Neither the sync below nor its options name a store, so the ini beside the installed program
    // has to.
    WriteFile(bin / "Orlamo.ini", "[General]\nDatabaseLocation=" + store.string() + "\n");
    // The start date, days and channels chosen here fix the headings and the lower bounds checked
    // at the end.
    orlamo::testing::ServiceProcess service(
        {"--channels", "3", "--days", "2", "--items", "4", "--start-date", "21.12.2015", "--quiet"});
    ASSERT_GT(service.Port(), 0);
    const auto sync = RunProgram(bin / "orlamo-cli",
                                 {"sync", "--host", service.Host(), "--login-name", "tv1234", "--password", "tvdemo"});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;

    // The README line writes to a relative day.rtf, so it runs in a folder of its own where the
    // result can be found.
    const fs::path work = prefix / "work";
    fs::create_directory(work);
    // With pipefail a failure in an early stage is not hidden by the last one succeeding. The
    // installed bin goes first on PATH, so a bare orlamo-cli resolves to the copy just installed.
    const auto run = RunProgram("/bin/bash", {"-c", "set -o pipefail; cd '" + work.string() + "' && PATH='" +
                                                        bin.string() + "':\"$PATH\" && " + line});
    ASSERT_EQ(run.exitCode, 0) << line << "\n" << run.err;
    EXPECT_EQ(run.err, "");
    // A private profile keeps the conversion apart from the user's own LibreOffice settings and
    // any instance already running.
    const auto convert = RunProgram(soffice, {"-env:UserInstallation=file://" + (prefix / "profile").string(),
                                              "--headless", "--convert-to", "txt:Text", "--outdir",
                                              (prefix / "text").string(), (work / "day.rtf").string()});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    std::string text = ReadFile(prefix / "text" / "day.txt");
    // The converter starts the text with a UTF-8 byte order mark; left in place, it would keep the
    // first line from equalling its heading.
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    text.erase(0, 3);
    std::vector<std::string> lines;
    for (std::size_t at = 0, eol; (eol = text.find('\n', at)) != std::string::npos; at = eol + 1)
        lines.push_back(text.substr(at, eol - at));

    // Both days' headings, each channel under each day, and every item a time followed by words.
    const std::vector<std::string> headings = {"Понедельник, 21 декабря", "Вторник, 22 декабря"};
    std::size_t days = 0, channels = 0, items = 0;
    // One or more times joined by ", ", a space, then text with at least one character that is not
    // a digit, space or time punctuation. "9.00, 21.00 Новости" matches; "06:05 09:00" does not.
    const std::regex item(R"(^\d{1,2}[.:]\d\d(, \d{1,2}[.:]\d\d)* \S.*[^\d\s,.:].*$)");
    const std::regex bareTimes(R"(^[\d.:, ]+$)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) continue;
        // Headings and channel names are sorted out first, so whatever other non-blank line
        // remains must pass as an item.
        if (std::find(headings.begin(), headings.end(), l) != headings.end()) {
            ++days;
        } else if (l == "Первый канал" || l == "Россия 1" || l == "НТВ") {
            ++channels;
            EXPECT_TRUE(i > 0 && lines[i - 1].empty()) << "a blank line before the channel " << l;
        } else {
            EXPECT_FALSE(std::regex_match(l, bareTimes)) << "a line of bare times: " << l;
            EXPECT_TRUE(std::regex_match(l, item)) << l;
            ++items;
        }
    }
    EXPECT_EQ(days, 2u) << text;
    // A channel that goes on from one day's last block into the next day's first has no heading there.
    EXPECT_GE(channels, 3u) << text;
    EXPECT_GE(items, 12u) << text;
    // The page opens with the first day's heading, with no blank line above it.
    EXPECT_EQ(lines.front(), headings[0]);
}
