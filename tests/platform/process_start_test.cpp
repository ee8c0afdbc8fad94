// Detached start: working folder, arguments, no child of ours, no inherited descriptors.
#include "platform/process_start.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlamo::platform;
using orlamo::testing::ReadFile;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// Waits up to 10 s for the started script to publish its report.
std::string AwaitReport(const fs::path& file) {
    for (int i = 0; i < 1000 && !fs::exists(file); ++i)
        usleep(10000);
    return fs::exists(file) ? ReadFile(file) : std::string("(no report)");
}

} // namespace

TEST(ProcessStart, RunsDetachedInTheGivenFolder) {
    TempDir dir;
    fs::create_directory(dir / "work");
    fs::path script = dir / "report.sh";
    // The report is written under a temporary name and then renamed, because AwaitReport looks
    // only for the file's existence and could otherwise read half of it.
    WriteFile(script, "#!/bin/sh\n"
                      "{ pwd; echo \"$1|$2\"; echo \"$PPID\"; ls /proc/$$/fd; readlink /proc/$$/fd/0; } > \"$3.tmp\"\n"
                      "mv \"$3.tmp\" \"$3\"\n");
    fs::permissions(script, fs::perms::owner_all);

    // A descriptor of ours that would leak without the clean-up (not close-on-exec, at a number the shell
    // does not use itself).
    int leak = dup2(open("/dev/null", O_RDONLY), 100);
    ASSERT_EQ(leak, 100);

    fs::path report = dir / "report.txt";
    ASSERT_TRUE(StartDetached(script.string(), {"one two", "", report.string()}, (dir / "work").string()));
    // Closed only after the start, since the descriptor has to be open at that moment to be
    // inheritable.
    close(leak);
    std::string text = AwaitReport(report);

    std::vector<std::string> lines;
    // A final newline adds no empty line, so the last entry is the readlink output.
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    // Four lines are the least that keep the descriptor range below valid: it runs from the fourth
    // line up to, but not including, the last.
    ASSERT_GE(lines.size(), 4u) << text;
    EXPECT_EQ(fs::path(lines[0]), fs::canonical(dir / "work"));
    // The blank did not split the first argument and the empty second one was kept; had it been
    // dropped, the report path would follow the bar.
    EXPECT_EQ(lines[1], "one two|");
    EXPECT_NE(lines[2], std::to_string(getpid())) << "the program must not be our child";
    std::vector<std::string> fds(lines.begin() + 3, lines.end() - 1);
    EXPECT_EQ(std::find(fds.begin(), fds.end(), "100"), fds.end()) << text;
    EXPECT_EQ(lines.back(), "/dev/null");

    // With no children at all waitpid gives -1 and ECHILD; a running child would give 0 and an
    // unreaped one its pid. Clearing errno first rules out a stale value.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
    EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessStart, ReportsWhatCannotBeStarted) {
    TempDir dir;
    fs::path plain = dir / "plain.txt";
    WriteFile(plain, "not a program\n");
    // Without any execute bit the start fails even for root.
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        const char* what;
        std::string path;
        std::string workingDir;
    } cases[] = {
        {"missing file", (dir / "missing").string(), ""},
        {"not executable", plain.string(), ""},
        {"a folder", dir.path().string(), ""},
        {"missing working folder", "/bin/true", (dir / "nowhere").string()},
    };
    // The last case names a program that can run, so only its working folder can be the cause of
    // the refusal.
    for (const Case& c : cases) {
        EXPECT_FALSE(StartDetached(c.path, {}, c.workingDir)) << c.what;
    }
    // An empty working folder is accepted. The waitpid after it covers the refused starts too:
    // none of them may leave a child.
    EXPECT_TRUE(StartDetached("/bin/true", {}, ""));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}
