// The update swap's decisions, driven by a simulated clock and file system.
#include "app/update_swap.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace orlamo::app;

namespace {

struct FakeSystem {
    std::int64_t now = 0;
    std::int64_t oldEndsAtMs = 0; // the old program is listed until this tick
    bool authentic = true;
    bool renameWorks = true;
    std::map<std::string, std::string> files;
    std::vector<std::string> started;
    std::vector<QString> told;

    SwapOps Ops() {
        SwapOps ops;
        ops.countCopies = [this](const std::string& name, const std::string& exePath) {
            EXPECT_EQ(name, "orlamo.exe");
            EXPECT_EQ(exePath, "/opt/tv/Orlamo.exe"); // only this installation's program is waited for
            return now < oldEndsAtMs ? 1 : 0;
        };
        ops.tickMs = [this] { return now; };
        ops.sleepMs = [this](int ms) { now += ms; };
        ops.pumpMessages = [] {};
        ops.isAuthentic = [this](const std::string& path) {
            EXPECT_EQ(path, "/opt/tv/new.exe");
            return authentic;
        };
        ops.removeFile = [this](const std::string& path) { return files.erase(path) > 0; };
        ops.renameFile = [this](const std::string& from, const std::string& to) {
            if (!renameWorks || !files.count(from)) return false;
            files[to] = files[from];
            files.erase(from);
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
};

} // namespace

TEST(UpdateSwap, WaitsUpToTenSecondsForTheOldProgram) {
    struct Case {
        std::int64_t oldEndsAtMs;
        SwapOutcome expected;
    } cases[] = {{0, SwapOutcome::Installed}, {9000, SwapOutcome::Installed}, {11000, SwapOutcome::OldStillRunning}};
    for (const auto& c : cases) {
        FakeSystem sys;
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
    EXPECT_EQ(sys.files, (std::map<std::string, std::string>{{"/opt/tv/Orlamo.exe", "new"}}));
    EXPECT_EQ(sys.told, std::vector<QString>{QStringLiteral("Программа обновлена.")});
    EXPECT_EQ(sys.started, std::vector<std::string>{"/opt/tv/Orlamo.exe in /opt/tv/"});

    // No installed file at all: the failed delete is ignored and the rename installs the update.
    FakeSystem fresh;
    fresh.files = {{"/opt/tv/new.exe", "new"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", fresh.Ops()), SwapOutcome::Installed);
    EXPECT_EQ(fresh.files.count("/opt/tv/Orlamo.exe"), 1u);
}

TEST(UpdateSwap, RefusalsLeaveOrReportTheInstalledFile) {
    FakeSystem forged;
    forged.authentic = false;
    forged.files = {{"/opt/tv/new.exe", "new"}, {"/opt/tv/Orlamo.exe", "old"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", forged.Ops()), SwapOutcome::NotAuthentic);
    EXPECT_EQ(forged.files.at("/opt/tv/Orlamo.exe"), "old");
    EXPECT_EQ(forged.files.at("/opt/tv/new.exe"), "new");
    EXPECT_TRUE(forged.started.empty());

    FakeSystem locked;
    locked.renameWorks = false;
    locked.files = {{"/opt/tv/new.exe", "new"}, {"/opt/tv/Orlamo.exe", "old"}};
    EXPECT_EQ(RunUpdateSwap("/opt/tv/", locked.Ops()), SwapOutcome::RenameFailed);
    ASSERT_EQ(locked.told.size(), 1u);
    EXPECT_EQ(locked.told[0], QStringLiteral("Ошибка при обновлении.\nДля обновления программы запустите файл new.exe "
                                             "с правами администратора"));
    EXPECT_TRUE(locked.started.empty());
}
