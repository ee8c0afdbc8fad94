// Process listing over /proc. Each process directory gives three witnesses of its executable's name: the
// link "exe" (exact, but it follows a rename of the running file and is unreadable for other users' processes),
// argv[0] from "cmdline" (the name as started, but the process may rewrite it) and "comm" (the kernel's record
// of the started file name, cut to 15 bytes). A witness agrees with "comm" when its first 15 bytes equal it.
#include "platform/process_list.h"

#include "platform/cp1251.h"
#include "platform/exe_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::platform {

namespace {

constexpr size_t kCommLength = 15;
constexpr std::string_view kDeletedMark = " (deleted)";

// Up to `limit` bytes of a small file; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path, size_t limit) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string data(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        ssize_t n = read(fd, data.data() + got, limit - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    data.resize(got);
    return data;
}

std::optional<std::string> ReadLink(const std::string& path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
    std::string target(buf, static_cast<size_t>(n));
    if (target.ends_with(kDeletedMark)) target.resize(target.size() - kDeletedMark.size());
    return target;
}

bool AgreesWithComm(std::string_view candidate, std::string_view comm) {
    if (comm.empty()) return true;
    return candidate.substr(0, kCommLength) == comm;
}

} // namespace

std::optional<std::string> ProcessFileName(const std::string& dir) {
    std::string comm = ReadSmallFile(dir + "/comm", 64);
    if (comm.ends_with('\n')) comm.pop_back();
    std::optional<std::string> exe = ReadLink(dir + "/exe");
    std::string exeBase(exe ? BaseName(*exe) : std::string_view());
    if (exe && AgreesWithComm(exeBase, comm)) return exeBase; // the usual case: no need of the command line

    std::string cmdline = ReadSmallFile(dir + "/cmdline", 4096);
    std::string argv0(cmdline.c_str()); // up to the first NUL
    std::string argv0Base(BaseName(argv0));
    if (exe) {
        // Renamed after the start, or started through a link: the name it was started under.
        if (!argv0Base.empty() && AgreesWithComm(argv0Base, comm)) return argv0Base;
        return exeBase.empty() ? std::nullopt : std::optional(exeBase);
    }
    if (argv0.empty()) return std::nullopt; // kernel thread, zombie, or gone meanwhile
    if (!argv0Base.empty() && AgreesWithComm(argv0Base, comm)) return argv0Base;
    if (!comm.empty()) return comm;
    return argv0Base.empty() ? std::nullopt : std::optional(argv0Base);
}

namespace {

bool IsPid(const char* name) {
    if (!*name) return false;
    for (const char* p = name; *p; ++p) {
        if (!cp1251::IsDigit(static_cast<unsigned char>(*p))) return false;
    }
    return true;
}

// One listed process: its name by the rules of ProcessFileName, the file its "exe" link names (nullopt when the
// link cannot be read) and the owner of its directory (the process's effective user).
struct ListedProcess {
    std::string name;
    std::optional<std::string> exe;
    uid_t owner = 0;
};

// Calls `visit` for every process under procRoot that has a name; false when the listing cannot be taken.
bool ForEachProcess(const std::string& procRoot, const std::function<void(const ListedProcess&)>& visit) {
    DIR* d = opendir(procRoot.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        if (!IsPid(e->d_name)) continue;
        const std::string dir = procRoot + "/" + e->d_name;
        std::optional<std::string> name = ProcessFileName(dir);
        if (!name) continue;
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0) continue; // gone meanwhile
        visit(ListedProcess{FileNameText(*name), ReadLink(dir + "/exe"), st.st_uid});
    }
    closedir(d);
    return true;
}

bool NameMatches(const std::string& processName, const std::string& lowerWanted) {
    return cp1251::Lower(processName).find(lowerWanted) != std::string::npos;
}

} // namespace

std::optional<std::vector<std::string>> ProcessFileNames(const std::string& procRoot) {
    std::vector<std::string> names;
    if (!ForEachProcess(procRoot, [&](const ListedProcess& p) { names.push_back(p.name); })) return std::nullopt;
    return names;
}

int CountProcesses(std::string_view name, const std::string& procRoot) {
    const std::string wanted = cp1251::Lower(name);
    int count = 0;
    if (!ForEachProcess(procRoot, [&](const ListedProcess& p) { count += NameMatches(p.name, wanted) ? 1 : 0; }))
        return 0;
    return count;
}

int CountCopies(std::string_view name, const std::string& exePath, const std::string& procRoot) {
    // The kernel names a running file by its resolved path; the caller's path may go through links.
    std::error_code ec;
    std::string file = std::filesystem::weakly_canonical(exePath, ec).string();
    if (ec) file = exePath;
    const std::string wanted = cp1251::Lower(name);
    const uid_t user = geteuid();
    int count = 0;
    const bool listed = ForEachProcess(procRoot, [&](const ListedProcess& p) {
        if (p.owner == user && p.exe == file && NameMatches(p.name, wanted)) ++count;
    });
    return listed ? count : 0;
}

} // namespace orlamo::platform
