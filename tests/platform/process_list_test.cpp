// Process counting by executable file name: a fake /proc tree for the naming rules, real processes for the rest.
#include "platform/cp1251.h"
#include "platform/exe_path.h"
#include "platform/process_list.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlamo;
using namespace orlamo::platform;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// One process directory of a fake /proc: an absent exe link stands for one we may not read.
struct FakeProcess {
    const char* pid;
    const char* exe; // link target, nullptr = unreadable
    std::string cmdline;
    const char* comm; // nullptr = no comm file
};

void MakeFakeProc(const fs::path& root, const std::vector<FakeProcess>& procs) {
    for (const FakeProcess& p : procs) {
        fs::path dir = root / p.pid;
        fs::create_directories(dir);
        if (p.exe) fs::create_symlink(p.exe, dir / "exe");
        WriteFile(dir / "cmdline", p.cmdline);
        if (p.comm) WriteFile(dir / "comm", std::string(p.comm) + "\n");
    }
}

// A copy of /bin/sleep under a name of our own, running until the object dies.
class RunningCopy {
public:
    explicit RunningCopy(const fs::path& file) {
        std::string path = file.string();
        char arg[] = "60";
        char* argv[] = {path.data(), arg, nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~RunningCopy() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

std::string UniqueStem() {
    std::random_device rd;
    char buf[16];
    std::snprintf(buf, sizeof buf, "olp%08x", rd());
    return buf;
}

// Waits until the started copy has replaced its image (exec done and its command line in place), so /proc shows
// the copy's name.
void AwaitExec(pid_t pid, const std::string& name) {
    const std::string dir = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 500; ++i) {
        std::string comm, cmdline;
        try {
            comm = orlamo::testing::ReadFile(dir + "/comm");
            cmdline = orlamo::testing::ReadFile(dir + "/cmdline");
        } catch (...) {
        }
        if (comm.starts_with(name.substr(0, 15)) && !cmdline.empty()) return;
        usleep(10000);
    }
}

} // namespace

TEST(ProcessList, NamesEachProcessAsItWasStarted) {
    TempDir proc;
    MakeFakeProc(proc.path(),
                 {
                     {"101", "/opt/tv/Orlamo.exe", std::string("./Orlamo.exe\0", 13), "Orlamo.exe"},
                     // deleted while running
                     {"102", "/opt/tv/old.exe (deleted)", std::string("old.exe\0", 8), "old.exe"},
                     // renamed while running: exe follows the rename, comm and argv[0] do not
                     {"103", "/opt/tv/Orlamo.exe", std::string("/opt/tv/new.exe\0", 16), "new.exe"},
                     // longer than the 15 bytes comm keeps
                     {"104", "/usr/bin/averyveryverylongname", std::string("x\0", 2), "averyveryverylo"},
                     // another user's process: no exe, argv[0] agrees with comm
                     {"105", nullptr, std::string("/usr/sbin/cron\0-f\0", 18), "cron"},
                     // another user's process that rewrote its argv[0]
                     {"106", nullptr, "sshd: admin [priv]", "sshd"},
                     // kernel thread: no exe, no command line
                     {"107", nullptr, "", "kworker/0:1"},
                     // UTF-8 Cyrillic name, comm cut inside a character
                     {"108",
                      "/home/u/\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC"
                      "\xD0\xB0.exe",
                      std::string("x\0", 2), "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0"},
                     // no comm at all: the exe link decides
                     {"109", "/bin/xOrlamo.exe", "", nullptr},
                 });
    fs::create_directories(proc.path() / "sys"); // not a process
    WriteFile(proc.path() / "uptime", "1 1\n");

    auto names = ProcessFileNames(proc.path().string());
    ASSERT_TRUE(names.has_value());
    std::sort(names->begin(), names->end());
    constexpr std::string_view kCyrillicName = "Программа.exe"_w1251; // process 108, in Windows-1251
    std::vector<std::string> expected = {
        "Orlamo.exe",  "old.exe", "new.exe", "averyveryverylongname", "cron", "sshd", std::string(kCyrillicName),
        "xOrlamo.exe",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*names, expected);

    struct Case {
        std::string_view name;
        int count;
    } cases[] = {
        {"orlamo.exe", 2},                                       // 101 and the longer name 109; 103 runs as new.exe
        {"ORLAMO", 2},     {"new.exe", 1}, {"програм"_w1251, 1}, // Cyrillic case folding
        {"longname", 1},   {"kworker", 0}, {"", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountProcesses(c.name, proc.path().string()), c.count) << c.name;
    }
}

TEST(ProcessList, NoListingCountsNothing) {
    TempDir dir;
    EXPECT_FALSE(ProcessFileNames((dir / "missing").string()).has_value());
    EXPECT_EQ(CountProcesses("", (dir / "missing").string()), 0);
    EXPECT_EQ(CountProcesses("orlamo.exe", (dir / "missing").string()), 0);
}

TEST(ProcessList, CountsRealProcessesIncludingTheCaller) {
    // Several copies of this test program may run at once; the caller is at least one of them.
    EXPECT_GE(CountProcesses(ExeFileName()), 1);
    EXPECT_GE(CountProcesses(cp1251::Upper(ExeFileName())), 1);

    TempDir dir;
    std::string stem = UniqueStem();
    fs::path file = dir / (stem + ".x");
    fs::copy_file("/bin/sleep", file);
    fs::permissions(file, fs::perms::owner_all);
    EXPECT_EQ(CountProcesses(stem), 0);
    {
        RunningCopy first(file), second(file);
        ASSERT_GT(first.pid(), 0);
        ASSERT_GT(second.pid(), 0);
        AwaitExec(first.pid(), stem);
        AwaitExec(second.pid(), stem);
        EXPECT_EQ(CountProcesses(stem), 2);
        EXPECT_EQ(CountProcesses(cp1251::Upper(stem) + ".X"), 2);
        EXPECT_EQ(CountProcesses("z" + stem), 0);

        // A running file renamed (as the update swap does) keeps the name it was started under.
        fs::rename(file, dir / ("renamed-" + stem));
        EXPECT_EQ(CountProcesses(stem + ".x"), 2);
        EXPECT_EQ(CountProcesses("renamed-" + stem), 0);
    }
    EXPECT_EQ(CountProcesses(stem), 0);

    // Started through a symbolic link, a program is known by the link's name, as it calls itself.
    fs::create_symlink(dir / ("renamed-" + stem), dir / ("l" + stem));
    RunningCopy linked(dir / ("l" + stem));
    ASSERT_GT(linked.pid(), 0);
    AwaitExec(linked.pid(), "l" + stem);
    EXPECT_EQ(CountProcesses("l" + stem), 1);
    EXPECT_EQ(CountProcesses("renamed-" + stem), 0);
}

TEST(ProcessList, CopiesAreTheCallersRunsOfOneFile) {
    TempDir tree, files;
    const fs::path inst = fs::canonical(files.path()) / "inst";
    const fs::path elsewhere = fs::canonical(files.path()) / "elsewhere";
    fs::create_directories(inst);
    fs::create_directories(elsewhere);
    WriteFile(inst / "Orlamo.exe", "");
    fs::create_directory_symlink(inst, files / "alias");
    const std::string installed = (inst / "Orlamo.exe").string();
    const std::string other = (elsewhere / "Orlamo.exe").string();
    const std::string deleted = installed + " (deleted)";
    const std::string argv0 = installed + '\0';
    MakeFakeProc(tree.path(),
                 {
                     {"201", installed.c_str(), argv0, "Orlamo.exe"},
                     // replaced on disk while running: still a copy of this installation
                     {"202", deleted.c_str(), argv0, "Orlamo.exe"},
                     // the same program installed in another folder
                     {"203", other.c_str(), other + '\0', "Orlamo.exe"},
                     // the update swap after renaming new.exe to Orlamo.exe: its link follows the rename, its name not
                     {"204", installed.c_str(), (inst / "new.exe").string() + '\0', "new.exe"},
                     // a process whose link we may not read (another user's)
                     {"205", nullptr, argv0, "Orlamo.exe"},
                     // started through a longer link name: a copy, as CountProcesses counts it
                     {"206", installed.c_str(), (inst / "xOrlamo.exe").string() + '\0', "xOrlamo.exe"},
                 });

    struct Case {
        const char* name;
        std::string exePath;
        int count;
    } cases[] = {
        {"orlamo.exe", installed, 3},                                 // 201, 202, 206
        {"ORLAMO.EXE", (files / "alias" / "Orlamo.exe").string(), 3}, // the path is resolved
        {"orlamo.exe", other, 1},
        {"new.exe", installed, 1}, // the swap is known by its own name only
        {"new.exe", (inst / "new.exe").string(), 0},
        {"orlamo.exe", (inst / "missing.exe").string(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountCopies(c.name, c.exePath, tree.path().string()), c.count) << c.name << " " << c.exePath;
    EXPECT_EQ(CountCopies("orlamo.exe", installed, (tree / "missing").string()), 0);

    // A process directory of another user (the owner of /proc/PID is the process's user) never counts, even where
    // its link can be read.
    if (geteuid() == 0) {
        ASSERT_EQ(lchown((tree / "201").c_str(), 65534, 65534), 0);
        EXPECT_EQ(CountCopies("orlamo.exe", installed, tree.path().string()), 2);
    }
}

TEST(ProcessList, CopiesInAnotherFolderOrOfAnotherUserAreNotCounted) {
    TempDir dir;
    const std::string stem = UniqueStem();
    const fs::path here = dir / "here", there = dir / "there";
    for (const fs::path& folder : {here, there}) {
        fs::create_directory(folder);
        fs::copy_file("/bin/sleep", folder / (stem + ".x"));
        fs::permissions(folder / (stem + ".x"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }
    const std::string mine = (here / (stem + ".x")).string();
    EXPECT_GE(CountCopies(ExeFileName(), ExePath()), 1); // the caller is one of its own copies
    {
        RunningCopy first(here / (stem + ".x")), second(here / (stem + ".x")), elsewhere(there / (stem + ".x"));
        for (const RunningCopy* c : {&first, &second, &elsewhere}) {
            ASSERT_GT(c->pid(), 0);
            AwaitExec(c->pid(), stem);
        }
        EXPECT_EQ(CountProcesses(stem), 3);
        EXPECT_EQ(CountCopies(stem, mine), 2);
        EXPECT_EQ(CountCopies(stem, (there / (stem + ".x")).string()), 1);
    }
    EXPECT_EQ(CountCopies(stem, mine), 0);

    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a copy as another user";
    // A copy of the same file run by the user nobody.
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) == 0 && setuid(65534) == 0) execl(mine.c_str(), mine.c_str(), "60", nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    AwaitExec(pid, stem);
    EXPECT_EQ(CountProcesses(stem), 1);
    EXPECT_EQ(CountCopies(stem, mine), 0);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
