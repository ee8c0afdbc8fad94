// orlamo-cli as a terminal user expects it: options joined to their values and common options before the command,
// "-" for standard input, the system's reason in a refusal, a help text that could not be written as a failure, and
// messages for people in the locale's character set while the data stays Windows-1251.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orlamo::cp1251::literals;
namespace fs = std::filesystem;
using orlamo::testing::RunProgram;
using orlamo::testing::RunProgramWritingTo;
using orlamo::testing::ScopedVariable;
using orlamo::testing::TempDir;

namespace {

fs::path Cli() {
    return orlamo::testing::BinDir() / "orlamo-cli";
}

} // namespace

TEST(CliConventions, OptionsJoinedToValuesAndCommonOptionsBeforeTheCommand) {
    TempDir dir;
    orlamo::testing::WriteFile(dir / "pairs.tsv", "a\tb\n");
    const std::string pairs = (dir / "pairs.tsv").string();
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string expected;
    } cases[] = {
        {{"normalize", "--shift=2"}, "07:30 x", "9.30 x"},
        {{"autoreplace", "--pairs=" + pairs}, "xa", "xb\r\n"},
        {{"--utf8", "pattern", "я", "ю"}, "я", "ю"},
        {{"--utf8", "case", "upper"}, "ё", "Ё"},
        // After "--" a joined word is an argument like any other.
        {{"pattern", "--", "--x=1", "y"}, "--x=1", "y"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram(Cli(), c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args[0] << " " << c.args[1];
    }
    const struct Refusal {
        std::vector<std::string> args;
        std::string mentions;
    } refusals[] = {
        {{"dedupe", "--clean=1"}, "unknown option --clean"},
        {{"normalize", "--clean=yes"}, "option --clean takes no value"},
        {{"--nope", "normalize"}, "unknown option --nope before the command"},
    };
    for (const auto& c : refusals) {
        const auto r = RunProgram(Cli(), c.args, "x");
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

// A file that cannot be read is refused with the system's reason; "-" names standard input, which a command that
// reads its input there cannot give twice.
TEST(CliConventions, AFileThatCannotBeReadIsToldWithTheSystemsReason) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    const struct Case {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {{"autoreplace", "--pairs", (dir / "missing.tsv").string()}, "missing.tsv': No such file or directory"},
        {{"abbreviate", "--rules", (dir / "folder").string()}, "folder': Is a directory"},
        {{"autoreplace", "--pairs", "-"}, "standard input is this command's input already"},
        {{"export", "--date", "05.01.2024", "--all", "--out", (dir / "none").string()},
         "none': No such file or directory"},
        {{"export", "--date", "05.01.2024", "--all", "--out", (dir / "folder" / "x" / "y").string()},
         "y': No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto r = RunProgram(Cli(), c.args, "x");
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

// Help and version that did not reach their reader are no success.
TEST(CliConventions, HelpOrVersionThatCannotBeWrittenExitsNonZero) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--version"}, {"glue", "--help"}, {"normalize", "-h"}, {"--utf8", "--help"}}) {
        const auto r = RunProgramWritingTo("/dev/full", Cli(), args);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_NE(r.err.find("cannot write standard output: No space left on device"), std::string::npos) << r.err;
    }
}

// Messages (stderr, sync's status lines) follow the locale: UTF-8 under a UTF-8 locale or none, Windows-1251 where
// the locale names that code page; --utf8 changes the data, not the messages.
TEST(CliConventions, MessagesFollowTheLocalesCharacterSet) {
    orlamo::testing::IsolatedUserConfig config;
    TempDir dir;
    const fs::path junk = dir / "junk.gdb";
    orlamo::testing::WriteFile(junk, std::string(20000, 'Z'));
    const std::string db = (dir / "ORB.gdb").string();
    const std::string unreachable = "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort());
    const struct Case {
        const char* locale;
        bool utf8Messages;
    } cases[] = {
        {"C.UTF-8", true}, {"ru_RU.UTF-8", true}, {"C", true}, {"ru_RU.CP1251", false}, {"ru_RU.windows-1251", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedVariable all("LC_ALL", c.locale);
        const auto as = [&](const char* utf8) {
            return c.utf8Messages ? std::string(utf8) : orlamo::cp1251::FromUtf8(utf8);
        };
        for (const bool dataUtf8 : {false, true}) {
            std::vector<std::string> args = {"glue", "--db", junk.string(), "--date", "05.01.2024", "--all"};
            if (dataUtf8) args.push_back("--utf8");
            const auto g = RunProgram(Cli(), args);
            EXPECT_EQ(g.exitCode, 1);
            EXPECT_NE(g.err.find(as("не база данных программы")), std::string::npos) << g.err;
            EXPECT_EQ(g.err.find('\r'), std::string::npos) << "a terminal's line ends";
        }
        const auto s = RunProgram(
            Cli(), {"sync", "--db", db, "--host", unreachable, "--login-name", "tv1234", "--password", "tvdemo"});
        EXPECT_EQ(s.exitCode, 1);
        EXPECT_EQ(s.out.rfind(as("Запрос списка новых поступлений.\n"), 0), 0u) << s.out;
        EXPECT_NE(s.err.find(as("Нет соединения")), std::string::npos) << s.err;
    }
}

// With --utf8 the store's path is the file system's UTF-8 for sync as for every other command.
TEST(CliConventions, Utf8PathsReachTheStoreForSync) {
    orlamo::testing::IsolatedUserConfig config;
    TempDir dir;
    const fs::path folder = dir / "Тест";
    fs::create_directory(folder);
    const std::string unreachable = "127.0.0.1:" + std::to_string(orlamo::testing::RefusingLoopbackPort());
    const auto r = RunProgram(Cli(), {"sync", "--utf8", "--db", (folder / "ORB.gdb").string(), "--host", unreachable,
                                      "--login-name", "tv1234", "--password", "tvdemo"});
    EXPECT_EQ(r.exitCode, 1) << "the server is not there";
    EXPECT_EQ(r.err.find("transliterate"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(folder / "ORB.gdb")) << r.err;
}
