// orlamo-cli's manual page, made by help2man from its --help and --version, and the install rules: the programs in
// bin, orlamo-cli-full in its private folder, the page in man1.
#include "cli/command_table.h"
#include "platform/program_version.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orlamo;
namespace fs = std::filesystem;

namespace {

// A text as help2man writes it in roff: every '-' escaped.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

} // namespace

TEST(CliManPage, HasTheNameSynopsisEveryCommandOptionsAndEnvironment) {
    if (std::string(ORLAMO_CLI_MAN_PAGE).empty()) GTEST_SKIP() << "help2man is not installed";
    const std::string page = orlamo::testing::ReadFile(ORLAMO_CLI_MAN_PAGE);
    EXPECT_EQ(page.find(".TH ORLAMO-CLI \"1\""), page.find(".TH")) << page.substr(0, 200);
    EXPECT_NE(page.find(".SH NAME\norlamo-cli \\- batch tool of "), std::string::npos) << page.substr(0, 300);
    EXPECT_NE(page.find("\"Orlamo " + std::string(platform::kProgVersion) + "\""), std::string::npos);
    // The usage lines became the synopsis, not the description.
    const std::size_t synopsis = page.find(".SH SYNOPSIS"), description = page.find(".SH DESCRIPTION");
    ASSERT_NE(synopsis, std::string::npos);
    ASSERT_NE(description, std::string::npos);
    EXPECT_NE(page.substr(synopsis, description - synopsis).find("--version"), std::string::npos);
    // Every command is a tagged paragraph of the description, with its summary.
    const std::size_t options = page.find(".SH OPTIONS");
    ASSERT_NE(options, std::string::npos);
    for (const cli::CommandInfo& command : cli::CommandTable()) {
        const std::size_t at = page.find(".TP\n" + std::string(command.name), description);
        EXPECT_LT(at, options) << command.name;
        const std::string_view firstLine = command.summary.substr(0, command.summary.find('\n'));
        EXPECT_NE(page.find(Roff(firstLine.substr(0, firstLine.rfind(' '))), at), std::string::npos) << command.name;
    }
    // The options and the environment in their own sections.
    const std::size_t environment = page.find(".SH ENVIRONMENT");
    ASSERT_NE(environment, std::string::npos);
    for (const char* option : {"\\-\\-utf8", "\\-\\-help", "\\-\\-version", ".TP\n\\fB\\-\\-\\fR\n"}) {
        const std::size_t at = page.find(option, options);
        EXPECT_LT(at, environment) << option;
    }
    EXPECT_NE(page.find("ORLAMO_PASSWORD", environment), std::string::npos);
}

TEST(CliInstall, PutsTheProgramsInBinAndTheManualPageInMan1) {
    orlamo::testing::TempDir prefix;
    const auto r = orlamo::testing::RunProgram(ORLAMO_CMAKE_COMMAND,
                                               {"--install", ORLAMO_BUILD_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const fs::path bin = prefix / ORLAMO_INSTALL_BINDIR;
    for (const char* program : {"Orlamo.exe", "orlamo-cli", "orlamo-service", "orlamo-sign"}) {
        if (!fs::exists(orlamo::testing::BinDir() / program)) continue; // Orlamo.exe only in the window build
        EXPECT_TRUE(fs::is_regular_file(bin / program)) << program;
    }
    // The installed program runs where it was put.
    const auto version = orlamo::testing::RunProgram(bin / "orlamo-cli", {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, cli::VersionText());
    // orlamo-cli-full, in its private folder, runs the other commands as orlamo-cli's: it reads the Orlamo.ini beside
    // orlamo-cli.
    EXPECT_TRUE(fs::is_regular_file(prefix / ORLAMO_INSTALL_LIBEXECDIR / "orlamo/orlamo-cli-full"));
    const fs::path store = prefix / "nowhere/ORB.gdb";
    orlamo::testing::WriteFile(bin / "Orlamo.ini", "[General]\nDatabaseLocation=" + store.string() + "\n");
    const auto check = orlamo::testing::RunProgram(bin / "orlamo-cli", {"check"});
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_EQ(check.err, "orlamo-cli check: there is no store at '" + store.string() + "'\n");
    if (!std::string(ORLAMO_CLI_MAN_PAGE).empty()) {
        EXPECT_EQ(orlamo::testing::ReadFile(prefix / ORLAMO_INSTALL_MANDIR / "man1/orlamo-cli.1"),
                  orlamo::testing::ReadFile(ORLAMO_CLI_MAN_PAGE));
    }
}
