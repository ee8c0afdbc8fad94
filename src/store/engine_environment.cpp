// The embedded engine's lock folder for an ordinary user, and its server mode.
#include "store/engine_environment.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::store {

namespace {

// A folder of ours with no access for anyone else, made or found at `dir`.
bool OwnPrivateFolder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return false;
    return access(dir.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string PrepareEngineLockFolder() {
    if (const char* set = std::getenv("FIREBIRD_LOCK"); set && *set) return set;

    // One folder for every process of the user, in a desktop session or not (a night job started by cron has no
    // XDG_RUNTIME_DIR): processes that share a store must share its locks, or each would take the store for its own.
    std::string dir = "/tmp/orlamo-firebird-" + std::to_string(getuid());
    if (!OwnPrivateFolder(dir)) dir.clear();
    if (dir.empty()) {
        // The usual name is taken by someone else: a fresh private folder still separates us from root's.
        std::string pattern = "/tmp/orlamo-firebird-" + std::to_string(getuid()) + "-XXXXXX";
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    if (!dir.empty()) setenv("FIREBIRD_LOCK", dir.c_str(), 1);
    return dir;
}

void UseUtf8FileNames() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8")) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

namespace {

std::atomic<LocalStoreSharing> g_sharing{LocalStoreSharing::SeveralProcesses};

constexpr const char* kSharedRootName = "engine-superclassic";

std::filesystem::path SharedRootIn(const std::string& lockFolder) {
    return std::filesystem::path(lockFolder) / kSharedRootName;
}

// A root that PrepareSharedEngineRoot made, in whichever lock folder.
bool IsSharedRoot(std::string_view root) {
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    return std::filesystem::path(root).filename() == kSharedRootName;
}

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void LinkTo(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    if (std::filesystem::is_symlink(link, ec) && std::filesystem::read_symlink(link, ec) == target) return;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link, ec);
}

// A copy made under a temporary name and renamed into place, when size or time differ from the original's.
void CopyIfChanged(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(to, ec) && fs::file_size(to, ec) == fs::file_size(from, ec) &&
        fs::last_write_time(to, ec) == fs::last_write_time(from, ec))
        return;
    const fs::path temporary = to.string() + "." + std::to_string(getpid());
    if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec)) return;
    fs::last_write_time(temporary, fs::last_write_time(from, ec), ec);
    fs::rename(temporary, to, ec);
    if (ec) fs::remove(temporary, ec);
}

// A line of the configuration that sets `name` (not a comment).
bool SetsParameter(std::string_view conf, std::string_view name) {
    for (std::size_t at = 0; at < conf.size();) {
        const std::size_t eol = std::min(conf.find('\n', at), conf.size());
        std::string_view line = conf.substr(at, eol - at);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.starts_with(name) && line.substr(name.size()).find_first_not_of(" \t") != std::string_view::npos &&
            line[line.find_first_not_of(" \t", name.size())] == '=')
            return true;
        at = eol + 1;
    }
    return false;
}

} // namespace

void LeaveSharedEngineRoot(const std::string&) {
    if (const char* set = std::getenv("FIREBIRD"); set && IsSharedRoot(set)) unsetenv("FIREBIRD");
}

void SetLocalStoreSharing(LocalStoreSharing sharing) {
    g_sharing = sharing;
}

LocalStoreSharing CurrentLocalStoreSharing() {
    return g_sharing;
}

std::string PrepareSharedEngineRoot(const std::string& lockFolder) {
    namespace fs = std::filesystem;
    // A root someone chose is kept; one of ours inherited from another process (of another user, or with another lock
    // folder) is made again for this process's own lock folder.
    if (const char* set = std::getenv("FIREBIRD"); set && *set && !IsSharedRoot(set)) return set;
    const fs::path installed = ORLAMO_FIREBIRD_ROOT;
    std::error_code ec;
    if (lockFolder.empty() || installed.empty() || !fs::exists(installed / "firebird.conf", ec)) return {};
    const fs::path root = SharedRootIn(lockFolder);
    if (!OwnPrivateFolder(root.string())) return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(installed, ec)) {
        const fs::path name = entry.path().filename();
        if (name == "firebird.conf" || name == "intl") continue;
        LinkTo(entry.path(), root / name);
    }
    // The character sets' module is refused when it is reached through a link (the engine checks where it lies): it
    // is copied, its configuration linked.
    // Written only into a folder of our own: a link left in its place (by an older layout) is taken away first, so
    // nothing is ever written through it into the installed root.
    const fs::path intl = root / "intl";
    if (fs::is_symlink(intl, ec)) fs::remove(intl, ec);
    if (!OwnPrivateFolder(intl.string())) return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(installed / "intl", ec)) {
        if (entry.path().extension() == ".so")
            CopyIfChanged(entry.path(), intl / entry.path().filename());
        else
            LinkTo(entry.path(), intl / entry.path().filename());
    }
    // The configuration as installed, its server mode overridden (the last setting of a name is the one that holds),
    // and the page cache of a store as the Super mode has it unless the configuration sets one (SuperClassic's own
    // default is an eighth of it).
    const std::string installedConf = FileText(installed / "firebird.conf");
    std::string conf = installedConf + "\n# orlamo: several processes share a store\nServerMode = SuperClassic\n";
    if (!SetsParameter(installedConf, "DefaultDbCachePages")) conf += "DefaultDbCachePages = 2048\n";
    if (FileText(root / "firebird.conf") != conf) {
        const fs::path temporary = root / ("firebird.conf." + std::to_string(getpid()));
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << conf;
            if (!out.flush()) return {};
        }
        fs::rename(temporary, root / "firebird.conf", ec);
        if (ec) {
            fs::remove(temporary, ec);
            return {};
        }
    }
    setenv("FIREBIRD", root.c_str(), 1);
    return root.string();
}

} // namespace orlamo::store
