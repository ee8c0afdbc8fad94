// orlamo-cli through the real executable: stdin to stdout, byte for byte, and its refusals.
#include "cli/command_table.h"
#include "cli/format_names.h"
#include "cli/full_commands.h"
#include "platform/cp1251.h"
#include "platform/program_version.h"
#include "test_support.h"
#include "text/documents.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace orlamo;
using orlamo::testing::RunProgram;

namespace {

std::filesystem::path Cli() {
    return orlamo::testing::BinDir() / "orlamo-cli";
}
std::string W(const char* utf8) {
    return cp1251::FromUtf8(utf8);
}

} // namespace

TEST(Cli, TextCommandsTransformStdinToStdout) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    } cases[] = {
        {{"normalize", "--shift", "2"}, W("07:30 Новости\r\n23.45 Фильм"), W("9.30 Новости\r\n1.45 Фильм")},
        {{"pattern", W("Х/ф ^~"), W("Фильм ^1")}, W("Х/ф Титаник\r\nДалее"), W("Фильм Титаник\r\nДалее")},
        {{"case", "upper"}, W("ёлка Tree"), W("ЁЛКА TREE")},
        {{"write", "txt"}, "a\nb", "a\r\nb\r\n"},
        // Bytes that are no text pass through untouched, 0x98 and NUL included.
        {{"pattern", "x", "y"}, std::string("\x98\x00x\xFF", 4), std::string("\x98\x00y\xFF", 4)},
    };
    for (const auto& c : cases) {
        auto r = RunProgram(Cli(), c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args[0];
    }
}

TEST(Cli, Utf8OptionConvertsInputArgumentsAndOutput) {
    auto r = RunProgram(Cli(), {"pattern", "Х/ф ^~", "Фильм ^1", "--utf8"}, "Х/ф Титаник");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Фильм Титаник");

    // A DOS document is code page 866 whatever the boundary encoding.
    r = RunProgram(Cli(), {"write", "dos", "--utf8"}, "Яя");
    EXPECT_EQ(r.out, "\x9F\xEF\r\n");
}

// Every document format write takes writes the bytes the editor saves in that format (the editor's own files of
// the glued table), with and without --utf8: a document in Windows-1251 reaches a UTF-8 terminal converted, the
// others byte for byte.
TEST(Cli, WriteGivesTheEditorsDocumentOfEachFormat) {
    struct Saved {
        const char* file;
        bool converted; // reaches a UTF-8 terminal as UTF-8
    };
    const std::map<std::string, Saved, std::less<>> saved = {
        {"txt", {"glued.txt", true}}, {"rtf", {"glued.rtf", false}}, {"dos", {"glued_dos.txt", false}}};
    const std::string lines = orlamo::testing::ReadFile(orlamo::testing::TestDataDir() / "editor" / "glued.txt");
    for (const text::OutputFormat& format : text::kOutputFormats) {
        if (!cli::WrittenByWrite(format) || format.source != text::FormatSource::Lines) continue;
        EXPECT_TRUE(saved.count(format.name)) << format.name << ": no saved document of the editor to compare with";
    }
    for (const auto& [name, file] : saved) {
        SCOPED_TRACE(name);
        const std::string expected = orlamo::testing::ReadFile(orlamo::testing::TestDataDir() / "editor" / file.file);
        auto r = RunProgram(Cli(), {"write", name}, lines);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, expected);
        r = RunProgram(Cli(), {"write", name, "--utf8"}, cp1251::ToUtf8(lines));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, file.converted ? cp1251::ToUtf8(expected) : expected);
    }
}

// write pdf: a print proof of the lines, which pdftotext reads back (a page a day, the time and title columns, every
// Cyrillic letter of the code page) and whose fonts pdffonts finds embedded; nothing on stderr.
TEST(Cli, WritePdfGivesAProofThatPopplerReadsBack) {
    const auto pdftotext = orlamo::testing::FindOnPath("pdftotext");
    const auto pdffonts = orlamo::testing::FindOnPath("pdffonts");
    if (pdftotext.empty() || pdffonts.empty()) GTEST_SKIP() << "poppler-utils is not installed";
    const std::string capitals = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
    const std::string smalls = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя №«»—";
    const std::string utf8 = "Понедельник, 21 декабря\r\n\r\nПервый\r\n07:00 Новости\r\n08:00 " + capitals +
                             "\r\n08:30 " + smalls +
                             "\r\nВечер без времени\r\n\r\nВторник, 22 декабря\r\n\r\nРоссия 1\r\n7.05 Утро\r\n";
    const std::vector<std::string> expected = {"Понедельник, 21 декабря",
                                               "Первый",
                                               "07:00 Новости",
                                               "08:00 " + capitals,
                                               "08:30 " + smalls,
                                               "Вечер без времени",
                                               "стр. 1 из 2",
                                               "\f",
                                               "Вторник, 22 декабря",
                                               "Россия 1",
                                               "7.05 Утро",
                                               "стр. 2 из 2"};
    orlamo::testing::TempDir dir;
    for (const bool asUtf8 : {false, true}) {
        SCOPED_TRACE(asUtf8 ? "--utf8" : "Windows-1251");
        const auto r = asUtf8 ? RunProgram(Cli(), {"write", "pdf", "--utf8"}, utf8)
                              : RunProgram(Cli(), {"write", "pdf"}, cp1251::FromUtf8(utf8));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.out.substr(0, 5), "%PDF-");
        const auto pdf = dir / "proof.pdf";
        orlamo::testing::WriteFile(pdf, r.out);

        // The lines, the blanks between the columns closed up to one, a page break as "\f".
        const auto text = RunProgram(pdftotext, {"-layout", pdf.string(), "-"});
        std::vector<std::string> lines;
        std::string line;
        for (const char c : text.out) {
            if (c == '\f' && !lines.empty()) lines.push_back("\f");
            if (c != '\n') {
                if (c != '\f' && !(c == ' ' && (line.empty() || line.back() == ' '))) line += c;
                continue;
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!line.empty()) lines.push_back(line);
            line.clear();
        }
        while (!lines.empty() && lines.back() == "\f")
            lines.pop_back();
        EXPECT_EQ(lines, expected);

        const auto fonts = RunProgram(pdffonts, {pdf.string()});
        std::istringstream rows(fonts.out);
        std::string row;
        int fontCount = 0;
        for (int n = 0; std::getline(rows, row); ++n) {
            if (n < 2 || row.empty()) continue; // the heading and its rule
            ++fontCount;
            std::istringstream fields(row);
            std::string name, type1, type2, encoding, embedded;
            fields >> name >> type1 >> type2 >> encoding >> embedded; // types are "CID TrueType"
            EXPECT_EQ(embedded, "yes") << row;
        }
        EXPECT_GE(fontCount, 1) << fonts.out;
    }
}

// Former bugs: the proof's pages had no numbers, and a channel going on to the next page had no heading there. One
// channel of 120 items on A4: every page ends with "стр. N из M", and each page after the first opens with the
// channel's continued heading and goes on with the next item.
TEST(Cli, WritePdfNumbersItsA4PagesAndHeadsAContinuedChannel) {
    const auto pdftotext = orlamo::testing::FindOnPath("pdftotext");
    const auto pdfinfo = orlamo::testing::FindOnPath("pdfinfo");
    if (pdftotext.empty() || pdfinfo.empty()) GTEST_SKIP() << "poppler-utils is not installed";
    std::string input = "Понедельник, 4 января\r\n\r\nПервый канал\r\n";
    for (int i = 0; i < 120; ++i)
        input += std::to_string(6 + i / 8) + ":" + std::to_string(10 + i % 8 * 5) + " Передача " +
                 std::to_string(i + 1) + " (16+)\r\n";
    const auto r = RunProgram(Cli(), {"write", "pdf", "--utf8"}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    orlamo::testing::TempDir dir;
    const auto pdf = dir / "proof.pdf";
    orlamo::testing::WriteFile(pdf, r.out);
    EXPECT_NE(RunProgram(pdfinfo, {pdf.string()}).out.find("(A4)"), std::string::npos);

    const auto text = RunProgram(pdftotext, {"-layout", pdf.string(), "-"});
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (const char c : text.out) {
        if (c == '\f') {
            pages.emplace_back();
        } else if (c != '\n') {
            if (!(c == ' ' && (line.empty() || line.back() == ' '))) line += c;
        } else {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!line.empty()) pages.back().push_back(line);
            line.clear();
        }
    }
    while (!pages.empty() && pages.back().empty())
        pages.pop_back();
    ASSERT_GE(pages.size(), 2u) << text.out;
    const std::string count = std::to_string(pages.size());
    int item = 0; // the number of the last item seen
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::vector<std::string>& page = pages[p];
        ASSERT_GE(page.size(), 3u);
        EXPECT_EQ(page.back(), "стр. " + std::to_string(p + 1) + " из " + count);
        if (p == 0) {
            EXPECT_EQ(page[0], "Понедельник, 4 января");
            EXPECT_EQ(page[1], "Первый канал");
        } else {
            EXPECT_EQ(page[0], "Первый канал (продолжение)");
        }
        for (const std::string& l : page) {
            const std::string word = " Передача ";
            const auto at = l.find(word);
            if (at == std::string::npos) continue;
            EXPECT_EQ(std::stoi(l.substr(at + word.size())), ++item) << l;
        }
    }
    EXPECT_EQ(item, 120);
}

TEST(Cli, Utf8OptionRefusesIllFormedUtf8NamingWhereItIs) {
    orlamo::testing::TempDir dir;
    orlamo::testing::WriteFile(dir / "bad-pairs.tsv", "ok\tfine\n\xED\xA0\x80\tx\n"); // a surrogate at byte 8
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string mentions;
    } cases[] = {
        // Overlong '/' at byte 4 of the input: once read as a '/', now refused.
        {{"case", "upper", "--utf8"}, "abc \xC0\xAF", "standard input is not valid UTF-8 (byte offset 4)"},
        {{"pattern", "x", "y", "--utf8"}, "\xD0\x9F\xD1", "standard input is not valid UTF-8 (byte offset 2)"},
        {{"normalize", "--utf8"}, "7:30 \xF4\x90\x80\x80", "standard input is not valid UTF-8 (byte offset 5)"},
        // Arguments count from the command (argument 1); --utf8 keeps its place in the count.
        {{"pattern", "--utf8", "ok", "\xE2\x82"}, "x", "argument 4 is not valid UTF-8 (byte offset 0)"},
        {{"pattern", "Ф\x80", "y", "--utf8"}, "x", "argument 2 is not valid UTF-8 (byte offset 2)"},
        {{"autoreplace", "--pairs", (dir / "bad-pairs.tsv").string(), "--utf8"},
         "x",
         "bad-pairs.tsv' is not valid UTF-8 (byte offset 8)"},
    };
    for (const auto& c : cases) {
        auto r = RunProgram(Cli(), c.args, c.input);
        EXPECT_EQ(r.exitCode, 2) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_NE(r.err.find("orlamo-cli " + c.args[0] + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Without --utf8 the same bytes are Windows-1251 text and pass.
    auto r = RunProgram(Cli(), {"pattern", "x", "y"}, "abc \xC0\xAF");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "abc \xC0\xAF");
    // Well-formed UTF-8 the page lacks still becomes '?'.
    r = RunProgram(Cli(), {"pattern", "x", "y", "--utf8"}, "日本 x");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "?? y");
    // A pairs file whose name is not ASCII is found under the name given.
    orlamo::testing::WriteFile(dir / "пары.tsv", "Новости\tВести\n");
    r = RunProgram(Cli(), {"autoreplace", "--pairs", (dir / "пары.tsv").string(), "--utf8"}, "Новости");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Вести\r\n");
}

TEST(Cli, TablesRoundTripThroughTsvCommands) {
    orlamo::testing::TempDir dir;
    const std::string table = W("1\t21.12.2015\t7.00\tХ/ф \"Титаник\"\t\t\tПервый\n"
                                "2\t21.12.2015\t9.00\tНовости\t\t\tПервый\n"
                                "\t\t\t\t\t\t\n");
    orlamo::testing::WriteFile(dir / "pairs.tsv", W("Новости\tВести\n"));
    auto r = RunProgram(Cli(), {"autoreplace", "--pairs", (dir / "pairs.tsv").string(), "--column", "3"}, table);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, W("1\t21.12.2015\t7.00\tХ/ф \"Титаник\".\t\t\tПервый\n"
                       "2\t21.12.2015\t9.00\tВести.\t\t\tПервый\n"
                       "\t\t\t\t\t\t\n"));

    r = RunProgram(Cli(), {"xml"}, table);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(W("TEXT=\"Х/ф &quot;Титаник&quot;\"")), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
}

TEST(Cli, BadInputIsRefusedWithExitCodeTwoAndNothingOnStdout) {
    orlamo::testing::TempDir dir;
    orlamo::testing::WriteFile(dir / "bad-rules.tsv", "1\tx\n");
    orlamo::testing::WriteFile(dir / "rules.tsv", "1\ta\tb\t0\t0\n");
    orlamo::testing::WriteFile(dir / "pairs.tsv", "a\tb\n");
    // More good rows than one block of output holds, then a bad one: still nothing goes out.
    std::string longTable;
    for (int i = 1; i <= 5000; ++i)
        longTable += std::to_string(i) + "\t01.02.2024\t7.00\ttitle " + std::to_string(i % 7) + "\t\t\t1\n";
    longTable += "1\t2\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string mentions; // what the one-line message must name
    } cases[] = {
        {{"frobnicate"}, "", "unknown command 'frobnicate'"},
        {{"normalize", "--shfit", "2"}, "", "unknown option --shfit"},
        {{"normalize", "--shift", "two"}, "", "--shift"},
        {{"dedupe"}, "1\t2\t3\n", "line 1"},
        {{"dedupe"}, "\t\t\t\t\t\t\n1\t2\n", "line 2"},
        {{"dedupe"}, longTable, "line 5001"},
        {{"abbreviate", "--rules", (dir / "rules.tsv").string()}, longTable, "line 5001"},
        {{"xml"}, longTable, "line 5001"},
        {{"variant"}, longTable, "line 5001"},
        {{"autoreplace", "--pairs", (dir / "pairs.tsv").string(), "--column", "3"}, longTable, "line 5001"},
        {{"autoreplace", "--pairs", (dir / "missing.tsv").string()}, "x", "missing.tsv"},
        {{"abbreviate", "--rules", (dir / "bad-rules.tsv").string()}, "", "bad-rules.tsv: line 1"},
        {{"case", "title"}, "x", "title"},
        {{"write", "odt"}, "x", "odt"},
        {{"pattern", "only-find"}, "x", "usage"},
    };
    for (const auto& c : cases) {
        auto r = RunProgram(Cli(), c.args, c.input);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// --- The two programs ----------------------------------------------------------------------------------------------

// orlamo-cli runs the text commands in a process of the C++ library alone: the loader maps none of the toolkit's, the
// store's or OpenSSL's libraries for it. Every other command has its function in orlamo-cli-full.
TEST(CliPrograms, TextCommandsLoadNeitherToolkitNorStoreAndTheFullProgramHasTheOthers) {
    const auto r = RunProgram("/usr/bin/env", {"LD_TRACE_LOADED_OBJECTS=1", Cli().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("libstdc++"), std::string::npos) << r.out;
    for (const char* library : {"libQt6", "libfbclient", "libssl", "libcrypto", "libicu", "libglib"})
        EXPECT_EQ(r.out.find(library), std::string::npos) << library << " in\n" << r.out;
    for (const cli::CommandInfo& command : cli::CommandTable())
        EXPECT_NE(command.run != nullptr, cli::FullCommand(command.name) != nullptr) << command.name;
}

// --- Usage ---------------------------------------------------------------------------------------------------------

// Every command of the table answers --help and -h with its own usage, before it reads stdin, opens a store or
// looks at its other arguments, however wrong they are.
TEST(CliUsage, EveryCommandPrintsItsUsageOnHelp) {
    orlamo::testing::IsolatedUserConfig config; // a command that ran anyway would find no account
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"-h"}, {"--no-such-option", "-h"}, {"--db", "/nonexistent/x.gdb", "--help", "--utf8"}};
    ASSERT_GE(cli::CommandTable().size(), 14u);
    for (const cli::CommandInfo& command : cli::CommandTable()) {
        for (const auto& ask : asks) {
            std::vector<std::string> args = {std::string(command.name)};
            args.insert(args.end(), ask.begin(), ask.end());
            const auto r = RunProgram(Cli(), args, "7:30 x\n");
            SCOPED_TRACE(args[0] + " " + ask[0]);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind("Usage: " + cli::UsageLine(command) + "\n", 0), 0u) << r.out;
            EXPECT_NE(r.out.find(std::string(command.summary.substr(0, command.summary.find('\n')))), std::string::npos)
                << r.out;
        }
    }
}

// Help is answered without reading standard input: a megabyte waiting there is left unread, and the caller that
// feeds it is told so by its write failing, not killed.
TEST(CliUsage, HelpLeavesALargeInputUnread) {
    const auto r = RunProgram(Cli(), {"normalize", "--help"}, std::string(1 << 20, 'x'));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u);
}

// A command given words it does not take shows the usage line its help shows.
TEST(CliUsage, RefusalShowsTheUsageLineOfTheHelp) {
    for (const cli::CommandInfo& command : cli::CommandTable()) {
        const auto r = RunProgram(Cli(), {std::string(command.name), "stray", "stray", "stray"});
        EXPECT_EQ(r.exitCode, 2) << command.name << ": " << r.err;
        EXPECT_EQ(r.err, "orlamo-cli " + std::string(command.name) + ": usage: " + cli::UsageLine(command) + "\n");
    }
}

TEST(CliUsage, OverviewListsEveryCommandOnStdoutWhenAskedAndOnStderrWhenNoCommandIsGiven) {
    const auto help = RunProgram(Cli(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: orlamo-cli COMMAND", 0), 0u) << help.out;
    for (const cli::CommandInfo& command : cli::CommandTable())
        EXPECT_NE(help.out.find("\n  " + std::string(command.name) + " "), std::string::npos) << command.name;
    for (const char* same : {"-h", "help"}) {
        const auto r = RunProgram(Cli(), {same});
        EXPECT_EQ(r.exitCode, 0) << same;
        EXPECT_EQ(r.out, help.out) << same;
    }
    const auto none = RunProgram(Cli(), {});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, help.out);
}

TEST(Cli, DoubleDashEndsTheOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    } cases[] = {
        {{"pattern", "--", "--x", "Q"}, "a--xb", "aQb"},
        {{"pattern", "--", "-h", "Q"}, "-h", "Q"},
        {{"pattern", "--", "--help", "Q"}, "--help", "Q"},
        // --utf8 after "--" is the find text, and the input stays Windows-1251 (0xC0 would be ill-formed UTF-8).
        {{"pattern", "--", "--utf8", "Q"}, "\xC0--utf8", "\xC0Q"},
        // Before "--" it is still the option.
        {{"pattern", "--utf8", "--", "Ф", "--Ж"}, "Ф!", "--Ж!"},
        {{"pattern", "--", "--", "x"}, "a--b", "axb"},
        {{"case", "--", "upper"}, "ab", "AB"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram(Cli(), c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.args[2] << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args[2];
    }
    // Words after "--" count as arguments: one too many is refused like any other.
    auto r = RunProgram(Cli(), {"case", "--", "upper", "--utf8"}, "x");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: orlamo-cli case"), std::string::npos) << r.err;
    // An option's value cannot be "--".
    r = RunProgram(Cli(), {"autoreplace", "--pairs", "--", "x"}, "x");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("option --pairs needs a value"), std::string::npos) << r.err;
}

TEST(CliUsage, VersionIsTheProgramNameAndTheProjectVersion) {
    const auto r = RunProgram(Cli(), {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "orlamo-cli " ORLAMO_PROJECT_VERSION "\n");
}
