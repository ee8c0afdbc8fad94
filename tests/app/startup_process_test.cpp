// The real Orlamo.exe started in a folder of its own: a damaged store, the first start, a second copy, a copy in
// another folder, and the update swap with signed, altered and cut-short files. Message boxes are answered and
// logged through ORLAMO_MESSAGE_LOG, a log file per run. Executables are compared by size and digest.
#include "platform/code_signature.h"
#include "test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orlamo::testing;

namespace {

// A program folder with a copy of Orlamo.exe and its own settings folder. Each run gets the folder's settings and
// a message log of its own through its environment, so that runs of several folders never mix.
class ProgramFolder {
public:
    explicit ProgramFolder(bool settingsKey = true) {
        fs::copy_file(BinDir() / "Orlamo.exe", dir_ / "Orlamo.exe");
        if (settingsKey) {
            fs::create_directories(SettingsFile().parent_path());
            WriteFile(SettingsFile(), "");
        }
    }
    ~ProgramFolder() {
        for (pid_t pid : RunningFrom(dir_.path()))
            ::kill(pid, SIGKILL);
    }

    fs::path operator/(const std::string& name) const { return dir_ / name; }
    // The per-user settings key of the folder's runs ("the key exists" means this file exists).
    fs::path SettingsFile() const { return config_.path() / "Brevix" / "Orlamo.conf"; }
    const fs::path& path() const { return dir_.path(); }
    // What the run that logged into `log` (a file of the folder) was shown, one "caption|text|answer" a line.
    std::string Messages(const std::string& log = "messages.log") const {
        return fs::exists(dir_ / log) ? ReadFile(dir_ / log) : "";
    }

    // Runs `file` of the folder to its end.
    RunResult Run(const std::string& file = "Orlamo.exe", const std::string& log = "messages.log") const {
        std::vector<std::string> args = Environment(log);
        args.push_back((dir_ / file).string());
        return RunProgram("/usr/bin/env", args);
    }
    // Starts Orlamo.exe of the folder without waiting for it, with `arguments` after its name.
    pid_t Start(const std::string& log, const std::vector<std::string>& arguments = {}) const {
        std::vector<std::string> args = Environment(log);
        args.insert(args.begin(), "env");
        args.push_back((dir_ / "Orlamo.exe").string());
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            execv("/usr/bin/env", argv.data());
            _exit(127);
        }
        return pid;
    }

    // Processes whose executable is a file of `folder`.
    static std::vector<pid_t> RunningFrom(const fs::path& folder) {
        std::vector<pid_t> pids;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code ec;
            fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
            if (!ec && exe.parent_path() == folder) pids.push_back(std::stoi(name));
        }
        return pids;
    }

    // Waits up to `seconds` for `done` (a store is created in seconds, far longer on a loaded machine).
    template <class F> static bool WaitFor(F done, int seconds = 90) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    // Ends a started copy through its normal close (SIGTERM); true when it exited with code 0.
    static bool Terminate(pid_t pid) {
        ::kill(pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        if (!WaitFor([&] { return (ended = waitpid(pid, &status, WNOHANG)) != 0; })) return false;
        return ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0; // -1: it had ended before
    }

private:
    std::vector<std::string> Environment(const std::string& log) const {
        return {"ORLAMO_MESSAGE_LOG=" + (dir_ / log).string(), "XDG_CONFIG_HOME=" + config_.path().string(),
                "QT_QPA_PLATFORM=offscreen"};
    }

    TempDir dir_;
    TempDir config_;
};

const std::string kRefusal = "Ошибка загрузки|Программа уже ОТКРЫТА!\\nНе допускается запускать несколько копий "
                             "программ.|Ok\n";

} // namespace

TEST(StartUp, DamagedStoreIsReportedByNameAndLeftUntouched) {
    ProgramFolder folder;
    std::string garbage(200000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) >> 3);
    WriteFile(folder / "ORB.gdb", garbage);

    auto r = folder.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(folder.Messages().find((folder / "ORB.gdb").string()), std::string::npos) << folder.Messages();
    EXPECT_EQ(FileFingerprint(folder / "ORB.gdb"), Fingerprint(garbage));
}

TEST(StartUp, FirstStartRunsTheAccountDialogAloneAndTerminationEndsIt) {
    ProgramFolder folder(false);
    const pid_t first = folder.Start("first.log");
    ASSERT_GT(first, 0);
    // The store is created before the dialog opens, and closed again for it.
    ASSERT_TRUE(ProgramFolder::WaitFor([&] { return fs::exists(folder / "ORB.gdb"); }));

    // SIGTERM closes the dialog unsaved, which ends the program.
    EXPECT_TRUE(ProgramFolder::Terminate(first));
    EXPECT_EQ(folder.Messages("first.log"), "");
    EXPECT_FALSE(fs::exists(folder.SettingsFile()));
}

TEST(StartUp, SecondCopyIsRefusedAndTerminationClosesTheFirst) {
    ProgramFolder folder;
    const pid_t first = folder.Start("first.log");
    ASSERT_GT(first, 0);
    // The first copy creates its store and runs its window.
    ASSERT_TRUE(ProgramFolder::WaitFor([&] { return fs::exists(folder / "ORB.gdb"); }));

    auto r = folder.Run("Orlamo.exe", "second.log");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(folder.Messages("second.log"), kRefusal);

    // SIGTERM ends the first copy through its normal close.
    EXPECT_TRUE(ProgramFolder::Terminate(first));
    EXPECT_EQ(folder.Messages("first.log").find("Ошибка загрузки"), std::string::npos) << folder.Messages("first.log");
}

// The desktop opens an XMLTV file with the program (its menu entry's "%f"): the window comes up and imports it.
TEST(StartUp, AFileGivenByTheDesktopIsImported) {
    ProgramFolder folder;
    WriteFile(folder / "неделя.xmltv",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv><channel id=\"one\"><display-name>Первый</display-name>"
              "</channel><programme start=\"20151221060000 +0300\" channel=\"one\"><title>Новости</title></programme>"
              "</tv>\n");
    const pid_t run = folder.Start("file.log", {(folder / "неделя.xmltv").string()});
    ASSERT_GT(run, 0);
    const std::string imported = "Загрузка из XMLTV|Каналов: 1, дней: 1. Новых программ: 1, обновлено: 0, без "
                                 "изменений: 0. Передач добавлено: 1, заменено: 0, оставлено: 0.|Ok\n";
    EXPECT_TRUE(ProgramFolder::WaitFor([&] { return folder.Messages("file.log").find(imported) != std::string::npos; }))
        << folder.Messages("file.log");
    EXPECT_TRUE(ProgramFolder::Terminate(run));
}

TEST(StartUp, ACopyInAnotherFolderBlocksNothing) {
    ProgramFolder folder, other;
    const pid_t first = folder.Start("first.log");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(ProgramFolder::WaitFor([&] { return fs::exists(folder / "ORB.gdb"); }));

    // Another installation of the same program runs beside it, on its own store.
    const pid_t beside = other.Start("beside.log");
    ASSERT_GT(beside, 0);
    const bool started = ProgramFolder::WaitFor(
        [&] { return fs::exists(other / "ORB.gdb") || waitpid(beside, nullptr, WNOHANG) == beside; });
    EXPECT_TRUE(started);
    EXPECT_TRUE(fs::exists(other / "ORB.gdb")) << other.Messages("beside.log");
    EXPECT_EQ(other.Messages("beside.log").find("Ошибка загрузки"), std::string::npos) << other.Messages("beside.log");

    // Each folder still refuses a second copy of its own.
    EXPECT_EQ(other.Run("Orlamo.exe", "third.log").exitCode, 0);
    EXPECT_EQ(other.Messages("third.log"), kRefusal);

    EXPECT_TRUE(ProgramFolder::Terminate(beside));
    EXPECT_TRUE(ProgramFolder::Terminate(first));
}

TEST(StartUp, UpdateSwapInstallsOnlyAnAuthenticFile) {
    if (TestPrivateKey().empty()) GTEST_SKIP() << "this build trusts a release key";
    const std::string program = ReadFile(BinDir() / "Orlamo.exe");
    TempDir keyDir;
    fs::copy_file(BinDir() / "Orlamo.exe", keyDir / "signed.exe");
    ASSERT_TRUE(orlamo::platform::SignFile((keyDir / "signed.exe").string(), TestPrivateKey().string(),
                                           orlamo::testing::NewerVersion()));
    const std::string signedBytes = ReadFile(keyDir / "signed.exe");

    // One byte of the payload changed where the loader never reads (the section header table, last in the file):
    // the tampered program still starts, and must refuse itself. A byte of its code could stop it from starting.
    std::string tampered = signedBytes;
    tampered[tampered.size() - orlamo::platform::kSignatureTrailerSize - 4] ^= 0x01;
    const std::string truncated = signedBytes.substr(0, signedBytes.size() - 100);
    // The genuine case: the new version's file is signed with the version it runs as.
    fs::copy_file(BinDir() / "Orlamo.exe", keyDir / "own.exe");
    ASSERT_TRUE(orlamo::platform::SignFile((keyDir / "own.exe").string(), TestPrivateKey().string(),
                                           orlamo::platform::kProgVersion));
    const std::string ownVersion = ReadFile(keyDir / "own.exe");
    fs::copy_file(BinDir() / "Orlamo.exe", keyDir / "older.exe");
    ASSERT_TRUE(orlamo::platform::SignFile((keyDir / "older.exe").string(), TestPrivateKey().string(),
                                           std::to_string(std::stoi(orlamo::platform::kProgVersion) - 1)));
    const std::string older = ReadFile(keyDir / "older.exe");

    struct Case {
        const char* name;
        std::string update;
        bool installs;
    } cases[] = {{"signed", signedBytes, true},
                 {"signed as the version it runs as", ownVersion, true},
                 {"tampered", tampered, false},
                 {"truncated", truncated, false},
                 {"signed as an older version than it runs as", older, false},
                 {"unsigned", program, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        WriteFile(folder / "Orlamo.exe", "old version");
        WriteFile(folder / "new.exe", c.update);
        fs::permissions(folder / "new.exe", fs::perms::owner_all);

        auto r = folder.Run("new.exe");
        EXPECT_EQ(r.exitCode, 0);
        if (c.installs) {
            // The started program inherits the log and may add its own start-up offer after the swap's line.
            const std::string swapLine = "Обновление|Программа обновлена.|Ok\n";
            EXPECT_EQ(folder.Messages().substr(0, swapLine.size()), swapLine);
            EXPECT_FALSE(fs::exists(folder / "new.exe"));
            EXPECT_EQ(FileFingerprint(folder / "Orlamo.exe"), Fingerprint(c.update));
            // The installed name is started from the program folder and runs normally: the ending swap, whose
            // file it now is, does not count as a running copy.
            EXPECT_TRUE(ProgramFolder::WaitFor([&] { return fs::exists(folder / "ORB.gdb"); })) << folder.Messages();
            EXPECT_FALSE(ProgramFolder::RunningFrom(folder.path()).empty());
            EXPECT_EQ(folder.Messages().find("Ошибка загрузки"), std::string::npos) << folder.Messages();
            // The old program was kept beside it until the installed one started, which removed it.
            EXPECT_FALSE(fs::exists(folder / "Orlamo.exe.old"));
        } else {
            EXPECT_EQ(folder.Messages(),
                      "Обновление|Новая версия программы не прошла проверку подлинности и не установлена.|Ok\n");
            EXPECT_EQ(ReadFile(folder / "Orlamo.exe"), "old version");
            EXPECT_EQ(FileFingerprint(folder / "new.exe"), Fingerprint(c.update));
            EXPECT_FALSE(fs::exists(folder / "Orlamo.exe.old"));
        }
    }
}

// Without a display the program says so in Russian and ends with exit 1, before the toolkit could abort it; a
// platform that needs no display still starts.
TEST(StartUpProcess, WithoutADisplayItSaysSoAndEndsWithExitOne) {
    const std::string program = (BinDir() / "Orlamo.exe").string();
    const struct Case {
        std::vector<std::string> environment;
        std::string why;
    } cases[] = {
        {{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"}, "переменная DISPLAY не задана"},
        {{"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:7913"}, "X-сервера на :7913 нет"},
        {{"-u", "DISPLAY", "QT_QPA_PLATFORM=xcb"}, "переменная DISPLAY не задана"},
        {{"-u", "DISPLAY", "QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=orlamo-none"},
         "сервера Wayland orlamo-none нет"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.environment;
        args.push_back(program);
        const RunResult r = RunProgram("/usr/bin/env", args);
        EXPECT_EQ(r.exitCode, 1) << c.why << "\n" << r.err;
        EXPECT_EQ(r.err, "Orlamo.exe: нет дисплея (" + c.why +
                             "). Это оконная программа: запустите её в сеансе рабочего стола (или через ssh -X).\n");
    }
}
