// The real Orlamo.exe started in a folder of its own: a damaged store, a second copy, and the update swap with
// signed, altered and cut-short files. Message boxes are answered and logged through ORLAMO_MESSAGE_LOG.
#include "platform/code_signature.h"
#include "test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orlamo::testing;

namespace {

// A program folder with a copy of Orlamo.exe, its own settings folder and a message log.
class ProgramFolder {
public:
    explicit ProgramFolder(bool settingsKey = true) {
        fs::copy_file(BinDir() / "Orlamo.exe", dir_ / "Orlamo.exe");
        if (settingsKey) {
            fs::create_directories(config_.path() / "Brevix");
            WriteFile(config_.path() / "Brevix" / "Orlamo.conf", "");
        }
        setenv("ORLAMO_MESSAGE_LOG", (dir_ / "messages.log").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~ProgramFolder() {
        for (pid_t pid : RunningFrom(dir_.path()))
            ::kill(pid, SIGKILL);
        unsetenv("ORLAMO_MESSAGE_LOG");
    }

    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& path() const { return dir_.path(); }
    std::string Messages() const { return fs::exists(dir_ / "messages.log") ? ReadFile(dir_ / "messages.log") : ""; }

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

private:
    TempDir dir_;
    IsolatedUserConfig config_;
};

} // namespace

TEST(StartUp, DamagedStoreIsReportedByNameAndLeftUntouched) {
    ProgramFolder folder;
    std::string garbage(200000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) >> 3);
    WriteFile(folder / "ORB.gdb", garbage);

    auto r = RunProgram(folder / "Orlamo.exe", {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(folder.Messages().find((folder / "ORB.gdb").string()), std::string::npos) << folder.Messages();
    EXPECT_EQ(ReadFile(folder / "ORB.gdb"), garbage);
}

TEST(StartUp, SecondCopyIsRefusedAndTerminationClosesTheFirst) {
    ProgramFolder first, second;
    pid_t pid = fork();
    if (pid == 0) {
        execl((first / "Orlamo.exe").c_str(), "Orlamo.exe", nullptr);
        _exit(127);
    }
    // The first copy creates its store and runs its window.
    ASSERT_TRUE(ProgramFolder::WaitFor([&] { return fs::exists(first / "ORB.gdb"); }));

    auto r = RunProgram(second / "Orlamo.exe", {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(second.Messages(), "Ошибка загрузки|Программа уже ОТКРЫТА!\\nНе допускается запускать несколько копий "
                                 "программ.|Ok\n");
    EXPECT_FALSE(fs::exists(second / "ORB.gdb"));

    // SIGTERM ends the first copy through its normal close.
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(ProgramFolder::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StartUp, UpdateSwapInstallsOnlyAnAuthenticFile) {
    if (TestPrivateKey().empty()) GTEST_SKIP() << "this build trusts a release key";
    const std::string program = ReadFile(BinDir() / "Orlamo.exe");
    TempDir keyDir;
    fs::copy_file(BinDir() / "Orlamo.exe", keyDir / "signed.exe");
    ASSERT_TRUE(orlamo::platform::SignFile((keyDir / "signed.exe").string(), TestPrivateKey().string()));
    const std::string signedBytes = ReadFile(keyDir / "signed.exe");

    std::string tampered = signedBytes;
    tampered[tampered.size() / 2] ^= 0x01;
    const std::string truncated = signedBytes.substr(0, signedBytes.size() - 100);

    struct Case {
        const char* name;
        std::string update;
        bool installs;
    } cases[] = {{"signed", signedBytes, true},
                 {"tampered", tampered, false},
                 {"truncated", truncated, false},
                 {"unsigned", program, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        WriteFile(folder / "Orlamo.exe", "old version");
        WriteFile(folder / "new.exe", c.update);
        fs::permissions(folder / "new.exe", fs::perms::owner_all);

        auto r = RunProgram(folder / "new.exe", {});
        EXPECT_EQ(r.exitCode, 0);
        if (c.installs) {
            EXPECT_EQ(folder.Messages(), "Обновление|Программа обновлена.|Ok\n");
            EXPECT_FALSE(fs::exists(folder / "new.exe"));
            EXPECT_EQ(ReadFile(folder / "Orlamo.exe"), signedBytes);
            // The installed name is started from the program folder and runs normally.
            EXPECT_TRUE(ProgramFolder::WaitFor([&] { return fs::exists(folder / "ORB.gdb"); })) << folder.Messages();
            EXPECT_FALSE(ProgramFolder::RunningFrom(folder.path()).empty());
        } else {
            EXPECT_EQ(folder.Messages(),
                      "Обновление|Новая версия программы не прошла проверку подлинности и не установлена.|Ok\n");
            EXPECT_EQ(ReadFile(folder / "Orlamo.exe"), "old version");
            EXPECT_EQ(ReadFile(folder / "new.exe"), c.update);
        }
    }
}
