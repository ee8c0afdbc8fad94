// The open-store mark of several processes.
#include "store/open_marker.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orlamo::store {

namespace {

// Reads and rewrites a marker file holding one process id a line. Parse turns its text into a
// Marked, on which the two readers (LeftOpenByEndedProcess and HolderOfAnotherUser) and Rewrite
// all build. MarkOpen and UnmarkOpen only hand Rewrite a change to that list; it reads, changes
// and writes under one exclusive flock, while the readers take no lock.
struct Marked {
    std::vector<long> pids;
    bool unreadable = false; // a line that is no process id (a marker cut short)
};

// Blank lines are skipped: "12\n\nx7\n" gives pids {12} and sets unreadable, while an empty text
// gives neither.
Marked Parse(std::string_view text) {
    Marked m;
    while (!text.empty()) {
        const std::size_t eol = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, eol));
        // A last line without a newline has eol at the text's end; the min keeps remove_prefix
        // from going past it.
        text.remove_prefix(std::min(eol + 1, text.size()));
        if (line.empty()) continue;
        char* end = nullptr;
        const long pid = std::strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || *end != '\0' || pid <= 0)
            m.unreadable = true;
        else
            m.pids.push_back(pid);
    }
    return m;
}

std::string ReadFd(int fd) {
    std::string text;
    char buf[512];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// The marker's lines changed by `change` under an exclusive lock; the file is removed when no line is left.
template <typename Change> void Rewrite(const std::string& marker, bool create, Change change) {
    // Without `create`, a missing marker fails to open and the change is dropped, so unmarking
    // never makes a file.
    const int fd = open(marker.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    Marked m = Parse(ReadFd(fd));
    change(m);
    std::string text;
    for (const long pid : m.pids)
        text += std::to_string(pid) + "\n";
    if (text.empty() && !m.unreadable) {
        unlink(marker.c_str());
    } else {
        // Parse cannot read "?" as a number, so the unreadable mark survives the rewrite.
        if (m.unreadable) text += "?\n";
        // ReadFd left the offset at the old end; pwrite at 0 avoids a gap of zero bytes after the
        // truncation.
        if (ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
            fsync(fd);
    }
    close(fd); // releases the lock
}

} // namespace

bool ProcessAlive(long pid) {
    // Signal 0 delivers nothing and only tests existence; EPERM means the process exists but may
    // not be signalled.
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool LeftOpenByEndedProcess(const std::string& marker) {
    std::FILE* f = std::fopen(marker.c_str(), "r");
    if (!f) return false;
    std::string text;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    const Marked m = Parse(text);
    const bool anyAlive = std::any_of(m.pids.begin(), m.pids.end(), [](long pid) { return ProcessAlive(pid); });
    // A marker that exists but lists no id counts as left by an ended process.
    const bool anyEnded = m.unreadable || m.pids.empty() ||
                          std::any_of(m.pids.begin(), m.pids.end(), [](long p) { return !ProcessAlive(p); });
    return anyEnded && !anyAlive;
}

long HolderOfAnotherUser(const std::string& marker, unsigned user) {
    std::FILE* f = std::fopen(marker.c_str(), "r");
    if (!f) return 0;
    std::string text;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    for (const long pid : Parse(text).pids) {
        struct stat st {};
        // A process that ends between the two checks makes stat fail and is passed over.
        if (ProcessAlive(pid) && stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid != user)
            return pid;
    }
    return 0;
}

void MarkOpen(const std::string& marker, long pid) {
    Rewrite(marker, true, [pid](Marked& m) {
        const bool othersRun =
            std::any_of(m.pids.begin(), m.pids.end(), [pid](long p) { return p != pid && ProcessAlive(p); });
        // With 10 ended and 20 running, adding 30 leaves 10, 20, 30; with both ended, only 30
        // stays.
        if (!othersRun) {
            m.pids.clear();
            m.unreadable = false;
        }
        if (std::find(m.pids.begin(), m.pids.end(), pid) == m.pids.end()) m.pids.push_back(pid);
    });
}

void UnmarkOpen(const std::string& marker, long pid) {
    // Lines of other processes, even ended ones, stay and keep the file in place.
    Rewrite(marker, false, [pid](Marked& m) { std::erase(m.pids, pid); });
}

} // namespace orlamo::store
