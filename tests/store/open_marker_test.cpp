// The open-store mark of several processes: a line each, the lines of ended processes kept while another process
// holds the store and dropped by the one that opens it alone.
#include "store/open_marker.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlamo::store;
using orlamo::testing::ReadFile;
using orlamo::testing::WriteFile;

namespace {

long EndedPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// A process that runs until the object ends.
class Running {
public:
    Running() : pid_(fork()) {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~Running() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    long pid() const { return pid_; }

private:
    pid_t pid_;
};

} // namespace

TEST(OpenMarker, EndedProcessesAreToldOnlyWhenNoneThatRunsHoldsTheStore) {
    orlamo::testing::TempDir dir;
    const std::string marker = (dir / "ORB.gdb.open").string();
    const Running other;
    const long ended = EndedPid();
    const long self = getpid();
    struct Case {
        const char* name;
        std::string before;
        bool leftOpen;
        std::string afterMark; // after MarkOpen(self)
    } cases[] = {
        {"no marker", "", false, std::to_string(self) + "\n"},
        {"an ended process alone", std::to_string(ended) + "\n", true, std::to_string(self) + "\n"},
        {"a marker cut short", "?\n", true, std::to_string(self) + "\n"},
        {"an empty marker", "\n", true, std::to_string(self) + "\n"},
        {"an ended one beside one that runs", std::to_string(ended) + "\n" + std::to_string(other.pid()) + "\n", false,
         std::to_string(ended) + "\n" + std::to_string(other.pid()) + "\n" + std::to_string(self) + "\n"},
        {"one that runs", std::to_string(other.pid()) + "\n", false,
         std::to_string(other.pid()) + "\n" + std::to_string(self) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(marker);
        if (!c.before.empty()) WriteFile(marker, c.before);
        EXPECT_EQ(LeftOpenByEndedProcess(marker), c.leftOpen);
        MarkOpen(marker, self);
        EXPECT_EQ(ReadFile(marker), c.afterMark);
        MarkOpen(marker, self);
        EXPECT_EQ(ReadFile(marker), c.afterMark) << "marked once";
    }
    // A clean close takes its own line; the last one takes the file.
    UnmarkOpen(marker, self);
    EXPECT_EQ(ReadFile(marker), std::to_string(other.pid()) + "\n");
    UnmarkOpen(marker, other.pid());
    EXPECT_FALSE(std::filesystem::exists(marker));
    UnmarkOpen(marker, self);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing made where there was nothing";
}

// A process of another user shares no locks with this one: the store is held while it is listed and runs.
TEST(OpenMarker, AHolderOfAnotherUserIsFound) {
    orlamo::testing::TempDir dir;
    const std::string marker = (dir / "ORB.gdb.open").string();
    EXPECT_EQ(HolderOfAnotherUser(marker, getuid()), 0) << "no marker";
    WriteFile(marker, std::to_string(EndedPid()) + "\n" + std::to_string(getpid()) + "\n");
    EXPECT_EQ(HolderOfAnotherUser(marker, getuid()), 0) << "the user's own processes share the locks";
    EXPECT_EQ(HolderOfAnotherUser(marker, getuid() + 4711), getpid()) << "seen from another user";
}
