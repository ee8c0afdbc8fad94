// The embedded engine's lock folder for an ordinary user.
#include "store/engine_environment.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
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

    std::string dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        dir = std::string(runtime) + "/orlamo-firebird";
        if (!OwnPrivateFolder(dir)) dir.clear();
    }
    if (dir.empty()) {
        dir = "/tmp/orlamo-firebird-" + std::to_string(getuid());
        if (!OwnPrivateFolder(dir)) dir.clear();
    }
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

} // namespace orlamo::store
