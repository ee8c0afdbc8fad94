// The update swap's decisions, driven by a simulated clock and file system, and its file steps on a real folder.
#include "app/update_swap.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace orlamo::app;
using orlamo::testing::ReadFile;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// Plays the update swap against a map from path to contents and a clock that moves only when the
// swap sleeps, so seconds of waiting cost no real time. A test fills the files and switches first,
// then passes Ops() to RunUpdateSwap and reads back the outcome, files, messages and started
// programs. The callbacks point into this object, which must outlive them and stay where it is.
// The last test works on a real temporary folder instead, keeping the system's own remove, link
// and rename.
struct FakeSystem {
    std::int64_t now = 0;
    std::int64_t oldEndsAtMs = 0; // the old program is listed until this tick
    bool authentic = true;
    bool renameWorks = true;
    std::map<std::string, std::string> files;
    std::vector<std::string> started;
    std::vector<QString> told;
    // Every file step, and whether "Orlamo.exe", there at the start, was missing after any of them.
    std::vector<std::string> steps;
    bool installedEverMissing = false;

    // Runs after the map has changed, so a gap between two steps is caught as well: removing
    // Orlamo.exe and then renaming new.exe to it would end with the right files but leave
    // installedEverMissing set.
    void Step(const std::string& what) {
        steps.push_back(what);
        if (installedAtStart_ && !files.count("/opt/tv/Orlamo.exe")) installedEverMissing = true;
    }

    SwapOps Ops() {
        // Read when Ops() is called, so the files must be in place by then; without an installed
        // program the missing-file check stays off.
        installedAtStart_ = files.count("/opt/tv/Orlamo.exe") > 0;
        SwapOps ops;
        ops.countCopies = [this](const std::string& name, const std::string& exePath) {
            EXPECT_EQ(name, "orlamo.exe");
            EXPECT_EQ(exePath, "/opt/tv/Orlamo.exe"); // only this installation's program is waited for
            return now < oldEndsAtMs ? 1 : 0;
        };
        ops.tickMs = [this] { return now; };
        // The only thing that moves the clock: a wait that polled without sleeping would never
        // reach its deadline.
        ops.sleepMs = [this](int ms) { now += ms; };
        ops.pumpMessages = [] {};
        ops.isAuthentic = [this](const std::string& path) {
            EXPECT_EQ(path, "/opt/tv/new.exe");
            return authentic;
        };
        ops.removeFile = [this](const std::string& path) {
            // A remove that finds nothing returns false but is still logged as a step, unlike a
            // failed link or rename.
            const bool removed = files.erase(path) > 0;
            Step("remove " + path);
            return removed;
        };
        ops.linkFile = [this](const std::string& from, const std::string& to) {
            // Like the POSIX link(), refuses a target that exists, so a leftover Orlamo.exe.old
            // has to be removed before the current program can be linked to that name.
            if (!files.count(from) || files.count(to)) return false;
            files[to] = files[from];
            Step("link " + from + " " + to);
            return true;
        };
        ops.renameFile = [this](const std::string& from, const std::string& to) {
            // A refused rename leaves the map untouched. One that works replaces an existing
            // target in a single step, as POSIX rename() does, so the installed name is never
            // without a file.
            if (!renameWorks || !files.count(from)) return false;
            files[to] = files[from];
            files.erase(from);
            Step("rename " + from + " " + to);
            return true;
        };
        ops.startDetached = [this](const std::string& path, const std::string& dir) {
            started.push_back(path + " in " + dir);
            return true;
        };
        ops.tell = [this](const QString& text, const QString& caption) {
            EXPECT_EQ(caption, QStringLiteral("Обновление"));
            told.push_back(text);
        };
        return ops;
    }

private:
    bool installedAtStart_ = false;
};

} // namespace

TEST(UpdateSwap, WaitsUpToTenSecondsForTheOldProgram) {
    struct Case {
        std::int64_t oldEndsAtMs;
        SwapOutcome expected;
    } cases[] = {{0, SwapOutcome::Installed}, {9000, SwapOutcome::Installed}, {11000, SwapOutcome::OldStillRunning}};
    for (const auto& c : cases) {
        FakeSystem sys;
        // The old program is gone once the clock reaches this value: 9000 falls inside the ten
        // seconds and the swap goes on, 11000 falls outside and it gives up.
        sys.oldEndsAtMs = c.oldEndsAtMs;
        sys.files = {{"/opt/tv/new.exe", "new"}, {"/opt/tv/Orlamo.exe", "old"}};
        EXPECT_EQ(RunUpdateSwap("/opt/tv/", sys.Ops()), c.expected) << c.oldEndsAtMs;
        if (c.expected == SwapOutcome::OldStillRunning) {
            EXPECT_EQ(sys.files.at("/opt/tv/Orlamo.exe"), "old");
            ASSERT_EQ(sys.told.size(), 1u);
            EXPECT_TRUE(sys.told[0].startsWith(QStringLiteral("Для обновления программы необходимо закрыть")));
            EXPECT_TRUE(sys.started.empty());
        }
    }
}

TEST(UpdateSwap, InstallsRenamesAndStartsTheInstalledName) {
    FakeSystem sys;
    sys.files = {{"/opt/tv/new.exe", "new"}, {"/opt/tv/Orlamo.exe", "old"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", sys.Ops()), SwapOutcome::Installed);
    // The old program stays under a second name until the installed one starts.
    EXPECT_EQ(sys.files,
              (std::map<std::string, std::string>{{"/opt/tv/Orlamo.exe", "new"}, {"/opt/tv/Orlamo.exe.old", "old"}}));
    // Together with the files above this fixes the order: Orlamo.exe is first linked to
    // Orlamo.exe.old, then new.exe is renamed over it. Renaming the old program away first would
    // give the same files but set this flag.
    EXPECT_FALSE(sys.installedEverMissing);
    EXPECT_EQ(sys.told, std::vector<QString>{QStringLiteral("Программа обновлена.")});
    EXPECT_EQ(sys.started, std::vector<std::string>{"/opt/tv/Orlamo.exe in /opt/tv/"});

    // Its next start removes it.
    RemoveReplacedProgram("/opt/tv/", sys.Ops());
    EXPECT_EQ(sys.files, (std::map<std::string, std::string>{{"/opt/tv/Orlamo.exe", "new"}}));

    // No installed file at all: nothing to keep, the rename installs the update.
    FakeSystem fresh;
    fresh.files = {{"/opt/tv/new.exe", "new"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", fresh.Ops()), SwapOutcome::Installed);
    EXPECT_EQ(fresh.files, (std::map<std::string, std::string>{{"/opt/tv/Orlamo.exe", "new"}}));

    // An old program kept by an earlier swap that never started gives way to the one replaced now.
    FakeSystem again;
    again.files = {{"/opt/tv/new.exe", "newer"}, {"/opt/tv/Orlamo.exe", "new"}, {"/opt/tv/Orlamo.exe.old", "old"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", again.Ops()), SwapOutcome::Installed);
    // Three generations meet here: "old" is dropped, "new" moves to the .old name and "newer" is
    // installed.
    EXPECT_EQ(again.files,
              (std::map<std::string, std::string>{{"/opt/tv/Orlamo.exe", "newer"}, {"/opt/tv/Orlamo.exe.old", "new"}}));
    EXPECT_FALSE(again.installedEverMissing);
}

TEST(UpdateSwap, RefusalsLeaveOrReportTheInstalledFile) {
    FakeSystem forged;
    forged.authentic = false;
    forged.files = {{"/opt/tv/new.exe", "new"}, {"/opt/tv/Orlamo.exe", "old"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", forged.Ops()), SwapOutcome::NotAuthentic);
    EXPECT_EQ(forged.files.at("/opt/tv/Orlamo.exe"), "old");
    EXPECT_EQ(forged.files.at("/opt/tv/new.exe"), "new");
    EXPECT_TRUE(forged.started.empty());
    // Even a remove that found nothing would be listed, so the check of authenticity has to come
    // before the first file step.
    EXPECT_TRUE(forged.steps.empty());

    // A rename that fails leaves the old program installed, as it was, and nothing else behind.
    FakeSystem locked;
    locked.renameWorks = false;
    locked.files = {{"/opt/tv/new.exe", "new"}, {"/opt/tv/Orlamo.exe", "old"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", locked.Ops()), SwapOutcome::RenameFailed);
    // No Orlamo.exe.old may remain: a second name given to the old program before the failed
    // rename has to be taken away again.
    EXPECT_EQ(locked.files,
              (std::map<std::string, std::string>{{"/opt/tv/Orlamo.exe", "old"}, {"/opt/tv/new.exe", "new"}}));
    EXPECT_FALSE(locked.installedEverMissing);
    ASSERT_EQ(locked.told.size(), 1u);
    EXPECT_EQ(locked.told[0], QStringLiteral("Ошибка при обновлении.\nДля обновления программы запустите файл new.exe "
                                             "с правами администратора"));
    EXPECT_TRUE(locked.started.empty());
}

// The real file operations in a real folder; the clock, the process list, the check and the messages are faked.
TEST(UpdateSwap, SystemOperationsReplaceTheProgramInPlace) {
    struct Case {
        const char* name;
        bool updateIsAFolder; // a rename the system refuses: a folder cannot replace a file
        SwapOutcome expected;
    } cases[] = {{"installed", false, SwapOutcome::Installed}, {"rename refused", true, SwapOutcome::RenameFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The folder is passed with its closing slash, as file names are appended to it directly.
        const std::string exeDir = dir.path().string() + "/";
        WriteFile(dir / "Orlamo.exe", "old program");
        // Present in both cases: an install must replace it with the program it retires, and a
        // refused rename must not leave it behind either.
        WriteFile(dir / "Orlamo.exe.old", "left by an earlier swap");
        if (c.updateIsAFolder)
            fs::create_directory(dir / "new.exe");
        else
            WriteFile(dir / "new.exe", "new program");

        // Only removeFile, linkFile and renameFile stay real. The clock can stand at 0 because
        // countCopies reports no running copy from the start; with one listed, a wait would never
        // time out.
        SwapOps ops = SystemSwapOps();
        std::vector<QString> told;
        std::vector<std::string> started;
        ops.countCopies = [](const std::string&, const std::string&) { return 0; };
        ops.tickMs = [] { return std::int64_t{0}; };
        ops.sleepMs = [](int) {};
        ops.pumpMessages = [] {};
        ops.isAuthentic = [](const std::string&) { return true; };
        // Only notes the path, since the installed file is plain text that could not be run.
        ops.startDetached = [&](const std::string& path, const std::string&) {
            started.push_back(path);
            return true;
        };
        ops.tell = [&](const QString& text, const QString&) { told.push_back(text); };

        EXPECT_EQ(RunUpdateSwap(exeDir, ops), c.expected);
        ASSERT_EQ(told.size(), 1u);
        if (c.expected == SwapOutcome::Installed) {
            EXPECT_EQ(ReadFile(dir / "Orlamo.exe"), "new program");
            EXPECT_EQ(ReadFile(dir / "Orlamo.exe.old"), "old program");
            EXPECT_FALSE(fs::exists(dir / "new.exe"));
            EXPECT_EQ(started, std::vector<std::string>{exeDir + "Orlamo.exe"});
            RemoveReplacedProgram(exeDir, ops);
            EXPECT_FALSE(fs::exists(dir / "Orlamo.exe.old"));
            EXPECT_EQ(ReadFile(dir / "Orlamo.exe"), "new program");
        } else {
            EXPECT_EQ(ReadFile(dir / "Orlamo.exe"), "old program");
            EXPECT_FALSE(fs::exists(dir / "Orlamo.exe.old"));
            EXPECT_TRUE(fs::is_directory(dir / "new.exe"));
            EXPECT_TRUE(started.empty());
            EXPECT_TRUE(told[0].startsWith(QStringLiteral("Ошибка при обновлении.")));
        }
    }
}
