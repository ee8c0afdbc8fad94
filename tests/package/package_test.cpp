// The Debian package as a desk installs it: cpack in the build folder, the package unpacked into a root of its own
// (dpkg-deb -x), and its program started there as a new user would start it, with a fresh home; the menu entry and
// the icons of the package and of a plain cmake --install; a manual page for every program that names the options
// the program itself lists, and lintian's verdict on the package. Windows are seen through ORLAMO_WINDOW_LOG, message
// boxes through ORLAMO_MESSAGE_LOG.
#include "project_version.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orlamo::testing;

namespace {

const char* const kIconSizes[] = {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"};

// The packages built from this build folder into a folder of the test's own: the desk's "orlamo" and the developer
// tools' "orlamo-tools", both unpacked into `root` (or only the desk's, as a desk installs it).
class UnpackedPackage {
public:
    enum Unpack { Both, DeskOnly };
    explicit UnpackedPackage(Unpack unpack = Both, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> args = environment;
        args.insert(args.end(), {ORLAMO_CPACK_COMMAND, "--config", std::string(ORLAMO_BUILD_DIR) + "/CPackConfig.cmake",
                                 "-B", packages_.path().string()});
        const RunResult packed = RunProgram("/usr/bin/env", args);
        if (packed.exitCode != 0) {
            error_ = "cpack: " + packed.out + packed.err;
            return;
        }
        for (const auto& entry : fs::directory_iterator(packages_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("orlamo_", 0) == 0 && entry.path().extension() == ".deb") deb_ = entry.path();
            if (name.rfind("orlamo-tools_", 0) == 0 && entry.path().extension() == ".deb") toolsDeb_ = entry.path();
        }
        if (deb_.empty() || toolsDeb_.empty()) {
            error_ = "cpack did not make both packages: " + packed.out;
            return;
        }
        for (const fs::path& deb : {deb_, toolsDeb_}) {
            if (unpack == DeskOnly && deb == toolsDeb_) continue;
            const RunResult unpacked = RunProgram("/usr/bin/dpkg-deb", {"-x", deb.string(), root_.path().string()});
            if (unpacked.exitCode != 0) error_ = "dpkg-deb -x: " + unpacked.err;
        }
    }
    const std::string& error() const { return error_; }
    const fs::path& deb() const { return deb_; }
    const fs::path& toolsDeb() const { return toolsDeb_; }
    fs::path usr() const { return root_ / "usr"; }

private:
    TempDir packages_, root_;
    fs::path deb_, toolsDeb_;
    std::string error_;
};

// A user who never ran the program: a home, XDG folders and logs of their own.
class NewUser {
public:
    fs::path ConfigHome() const { return dir_ / "config"; }
    fs::path DataHome() const { return dir_ / "data"; }
    fs::path UserStore() const { return DataHome() / "Brevix" / "Orlamo" / "ORB.gdb"; }
    std::string Windows() const { return fs::exists(dir_ / "windows.log") ? ReadFile(dir_ / "windows.log") : ""; }
    std::string Messages() const { return fs::exists(dir_ / "messages.log") ? ReadFile(dir_ / "messages.log") : ""; }

    pid_t Start(const fs::path& program) const {
        fs::create_directories(dir_ / "home");
        std::vector<std::string> args = {"env",
                                         "HOME=" + (dir_ / "home").string(),
                                         "XDG_CONFIG_HOME=" + ConfigHome().string(),
                                         "XDG_DATA_HOME=" + DataHome().string(),
                                         "ORLAMO_WINDOW_LOG=" + (dir_ / "windows.log").string(),
                                         "ORLAMO_MESSAGE_LOG=" + (dir_ / "messages.log").string(),
                                         "QT_QPA_PLATFORM=offscreen",
                                         program.string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execv("/usr/bin/env", argv.data());
            _exit(127);
        }
        return pid;
    }

private:
    TempDir dir_;
};

// Waits up to 90 s for `done` (a store is created in seconds, far longer on a loaded machine).
template <class F> bool WaitFor(F done) {
    for (int i = 0; i < 90 * 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Ends a started copy through its normal close (SIGTERM); true when it exited with code 0.
bool Terminate(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    if (!WaitFor([&] { return (ended = waitpid(pid, &status, WNOHANG)) != 0; })) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The menu entry passes desktop-file-validate, starts a program of the tree and names an icon it has.
void CheckDesktopEntry(const fs::path& usr) {
    const fs::path entry = usr / "share/applications/orlamo.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    const fs::path validate = FindOnPath("desktop-file-validate");
    ASSERT_FALSE(validate.empty()) << "desktop-file-validate is missing (desktop-file-utils; tools/deps.sh)";
    const RunResult valid = RunProgram(validate, {entry.string()});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "");
    const std::string text = ReadFile(entry);
    // The lowercase command, given the file the desktop opens (an XMLTV file from the file manager).
    EXPECT_NE(text.find("\nExec=orlamo %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=application/x-xmltv+xml;\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(usr / "bin/orlamo"));
    EXPECT_NE(text.find("\nIcon=orlamo\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(usr / "share/icons/hicolor/scalable/apps/orlamo.svg"));
    for (const char* size : kIconSizes) {
        const fs::path png = usr / "share/icons/hicolor" / size / "apps/orlamo.png";
        ASSERT_TRUE(fs::is_regular_file(png)) << size;
        EXPECT_EQ(ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << size;
    }
}

// The XMLTV file type the menu entry names is known once shared-mime-info reads the tree's package: by the glob
// "*.xmltv" and by an XML file's root element <tv>. The AppStream description passes appstreamcli and names the
// menu entry, the command and the file type.
void CheckFileTypeAndMetainfo(const fs::path& usr) {
    const fs::path updater = FindOnPath("update-mime-database");
    ASSERT_FALSE(updater.empty()) << "update-mime-database is missing (shared-mime-info)";
    TempDir mime;
    fs::create_directories(mime / "packages");
    fs::copy_file(usr / "share/mime/packages/orlamo.xml", mime / "packages/orlamo.xml");
    const RunResult updated = RunProgram(updater, {mime.path().string()});
    ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
    EXPECT_NE(ReadFile(mime / "globs2").find(":application/x-xmltv+xml:*.xmltv"), std::string::npos);
    EXPECT_NE(ReadFile(mime / "XMLnamespaces").find(" tv application/x-xmltv+xml"), std::string::npos);

    const fs::path metainfo = usr / "share/metainfo/ru.orlamo.orlamo.metainfo.xml";
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    const fs::path appstream = FindOnPath("appstreamcli");
    ASSERT_FALSE(appstream.empty()) << "appstreamcli is missing (appstream; tools/deps.sh)";
    const RunResult valid = RunProgram(appstream, {"validate", "--no-net", "--pedantic", metainfo.string()});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out.find("P: "), std::string::npos) << valid.out;
    const std::string text = ReadFile(metainfo);
    for (const char* names : {"<launchable type=\"desktop-id\">orlamo.desktop</launchable>", "<binary>orlamo</binary>",
                              "<mediatype>application/x-xmltv+xml</mediatype>"})
        EXPECT_NE(text.find(names), std::string::npos) << names;
}

// The options ("--word") a text names; in a manual page's source a hyphen is written "\-".
std::set<std::string> OptionsNamed(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    std::set<std::string> options;
    const std::regex option(R"(--[a-z][a-z-]*[a-z])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

} // namespace

TEST(Package, TheUnpackedProgramKeepsAUsersFilesInTheirFoldersOrWhereItsIniSays) {
    const UnpackedPackage package;
    ASSERT_EQ(package.error(), "");
    const fs::path program = package.usr() / "bin/orlamo";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_FALSE(fs::is_symlink(program));

    {
        SCOPED_TRACE("a new user's first start");
        NewUser user;
        const pid_t pid = user.Start(program);
        ASSERT_GT(pid, 0);
        // The store is made in the user's data folder, then the account dialog opens alone.
        EXPECT_TRUE(WaitFor([&] { return user.Windows().find('\n') != std::string::npos; })) << user.Messages();
        EXPECT_TRUE(fs::is_regular_file(user.UserStore()));
        EXPECT_TRUE(Terminate(pid));
        EXPECT_EQ(user.Windows().substr(0, user.Windows().find('|')), "ProgInstall") << user.Windows();
        EXPECT_EQ(user.Messages(), "");
        // Nothing of the user's is written beside the package's program.
        EXPECT_FALSE(fs::exists(package.usr() / "bin/ORB.gdb"));
        EXPECT_FALSE(fs::exists(package.usr() / "bin/Orlamo.ini"));
    }
    {
        SCOPED_TRACE("an Orlamo.ini beside the program that names the store");
        TempDir newsroom;
        WriteFile(package.usr() / "bin/Orlamo.ini",
                  "[General]\nDatabaseLocation=" + (newsroom / "ORB.gdb").string() + "\n");
        NewUser user;
        const pid_t pid = user.Start(program);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitFor([&] { return user.Windows().find('\n') != std::string::npos; })) << user.Messages();
        EXPECT_TRUE(fs::is_regular_file(newsroom / "ORB.gdb"));
        EXPECT_TRUE(Terminate(pid));
        EXPECT_FALSE(fs::exists(user.UserStore()));
        EXPECT_EQ(user.Messages(), "");
    }
}

TEST(Package, DeclaresItsDependenciesAndHoldsTheMenuEntryIconsAndMarker) {
    const UnpackedPackage package;
    ASSERT_EQ(package.error(), "");
    const RunResult info = RunProgram("/usr/bin/dpkg-deb", {"-f", package.deb().string(), "Depends"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The libraries the programs link and the engine's provider, loaded at run time.
    for (const char* dependency :
         {"libqt6widgets6", "libqt6printsupport6", "libfbclient2", "libssl3", "firebird3.0-server-core"})
        EXPECT_NE(info.out.find(dependency), std::string::npos) << dependency << " in " << info.out;
    CheckDesktopEntry(package.usr());
    CheckFileTypeAndMetainfo(package.usr());
    EXPECT_TRUE(fs::is_regular_file(package.usr() / "share/orlamo/installed-by-package"));
    // A Debian revision after the upstream version, in the version and in each change log.
    for (const fs::path& deb : {package.deb(), package.toolsDeb()}) {
        const RunResult version = RunProgram("/usr/bin/dpkg-deb", {"-f", deb.string(), "Version"});
        EXPECT_EQ(version.out, ORLAMO_PROJECT_VERSION "-1\n") << deb;
    }
    const RunResult changelog =
        RunProgram("/usr/bin/zcat", {(package.usr() / "share/doc/orlamo/changelog.Debian.gz").string()});
    EXPECT_EQ(changelog.out.rfind("orlamo (" ORLAMO_PROJECT_VERSION "-1) unstable;", 0), 0u) << changelog.out;
    EXPECT_TRUE(fs::is_regular_file(package.usr() / "share/man/man1/orlamo-cli.1.gz"));
    // The desk's package holds the desk's commands; the stand-in service and the signing tool are the tools'.
    const UnpackedPackage deskOnly(UnpackedPackage::DeskOnly);
    ASSERT_EQ(deskOnly.error(), "");
    std::set<std::string> commands;
    for (const auto& entry : fs::directory_iterator(deskOnly.usr() / "bin"))
        commands.insert(entry.path().filename().string());
    EXPECT_EQ(commands, (std::set<std::string>{"orlamo", "orlamo-cli"}));
    const RunResult tools = RunProgram("/usr/bin/dpkg-deb", {"-c", package.toolsDeb().string()});
    for (const char* file :
         {"./usr/bin/orlamo-service", "./usr/bin/orlamo-sign", "./usr/share/man/man1/orlamo-service.1.gz",
          "./usr/share/man/man1/orlamo-sign.1.gz", "./usr/share/doc/orlamo-tools/copyright"})
        EXPECT_NE(tools.out.find(file), std::string::npos) << file << " in " << tools.out;
    const std::string copyright = ReadFile(package.usr() / "share/doc/orlamo/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
        << copyright;
}

// Every program has its manual page, and a page written by hand names every option its program's usage lists.
TEST(Package, EveryProgramHasAManualPageWithTheOptionsItsUsageLists) {
    const UnpackedPackage package;
    ASSERT_EQ(package.error(), "");
    struct Case {
        const char* program;
        std::vector<std::string> usageArgs; // none: the program shows no usage (a window program)
        bool usageOnStderr;
    } cases[] = {
        {"orlamo", {}, false},
        {"orlamo-cli", {"--help"}, false},
        {"orlamo-service", {"--help"}, false},
        {"orlamo-sign", {"--no-such-option"}, true}, // its usage comes with a wrong call
    };
    std::set<std::string> documented;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        documented.insert(c.program);
        const fs::path page = package.usr() / "share/man/man1" / (std::string(c.program) + ".1.gz");
        ASSERT_TRUE(fs::is_regular_file(page));
        const RunResult source = RunProgram("/usr/bin/zcat", {page.string()});
        ASSERT_EQ(source.exitCode, 0) << source.err;
        EXPECT_NE(source.out.find(".SH NAME\n" + std::string(c.program) + " \\- "), std::string::npos) << source.out;
        if (c.usageArgs.empty()) continue;
        const RunResult usage = RunProgram(package.usr() / "bin" / c.program, c.usageArgs);
        const std::set<std::string> listed = OptionsNamed(c.usageOnStderr ? usage.err : usage.out);
        EXPECT_FALSE(listed.empty()) << usage.out << usage.err;
        const std::set<std::string> inPage = OptionsNamed(source.out);
        for (const std::string& option : listed)
            EXPECT_TRUE(inPage.count(option)) << option << " is missing from the page";
    }
    for (const auto& entry : fs::directory_iterator(package.usr() / "bin"))
        EXPECT_TRUE(documented.count(entry.path().filename().string())) << entry.path() << " has no case here";
}

// Former gaps: no page said how to point the program at a service (the newcomer read tools/run.sh to find
// PrimaryHost in Orlamo.ini), and the page said the automatic check runs every five minutes, which is off by
// default. The program's page shows the settings with examples and states the defaults as the program has them.
TEST(Package, TheProgramsPageSaysHowToPointItAtAServiceAndAStoreWithTheTrueDefaults) {
    const UnpackedPackage package(UnpackedPackage::DeskOnly);
    ASSERT_EQ(package.error(), "");
    const RunResult page = RunProgram("/usr/bin/zcat", {(package.usr() / "share/man/man1/orlamo.1.gz").string()});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    for (const char* says :
         {"[General]", "PrimaryHost=127.0.0.1:8080", "BackupHost=127.0.0.1:8080",
          "DatabaseLocation=dbserver:/srv/orlamo/ORB.gdb", "tv1.orlamo.ru", "tv2.orlamo.ru", "port 80",
          "300 by default", "is off until it is switched on", "$XDG_CONFIG_HOME/Brevix/Orlamo.ini", ".RI [ FILE ]"})
        EXPECT_NE(page.out.find(says), std::string::npos) << says;
    EXPECT_EQ(page.out.find("unless told otherwise"), std::string::npos);
}

// Debian's package checker has nothing to say of the package, down to its pedantic and informational remarks.
TEST(Package, LintianHasNothingToSay) {
#ifndef ORLAMO_HARDENED_BUILD
    GTEST_SKIP() << "this build is not hardened as a release is (sanitizers or debug): lintian would speak of that";
#endif
    const fs::path lintian = FindOnPath("lintian");
    ASSERT_FALSE(lintian.empty()) << "lintian is missing (tools/deps.sh)";
    const UnpackedPackage package;
    ASSERT_EQ(package.error(), "");
    const RunResult r = RunProgram(lintian, {"--pedantic", "--display-info", "--display-experimental", "--no-cfg",
                                             package.deb().string(), package.toolsDeb().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// Former suspicion: the package was stamped with the time it was made. Packed twice, a second apart, with and
// without the builder's SOURCE_DATE_EPOCH, each package is the same bytes.
TEST(Package, IsReproducible) {
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{"SOURCE_DATE_EPOCH=1767225600"}}) {
        SCOPED_TRACE(environment.empty() ? "the configuration's time" : environment[0]);
        const UnpackedPackage first(UnpackedPackage::Both, environment);
        ASSERT_EQ(first.error(), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const UnpackedPackage second(UnpackedPackage::Both, environment);
        ASSERT_EQ(second.error(), "");
        EXPECT_EQ(FileFingerprint(first.deb()), FileFingerprint(second.deb()));
        EXPECT_EQ(FileFingerprint(first.toolsDeb()), FileFingerprint(second.toolsDeb()));
    }
}

TEST(Package, APlainInstallHasTheMenuEntryAndIconsButNoPackageMarker) {
    TempDir prefix;
    const RunResult r =
        RunProgram(ORLAMO_CMAKE_COMMAND, {"--install", ORLAMO_BUILD_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    CheckDesktopEntry(prefix.path());
    CheckFileTypeAndMetainfo(prefix.path());
    // A program installed this way updates itself when its folder is the user's.
    EXPECT_FALSE(fs::exists(prefix / "share/orlamo"));
}
