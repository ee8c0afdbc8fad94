// Executable path helpers over /proc/self/exe.
#include "platform/exe_path.h"

#include "platform/cp1251.h"
#include "platform/process_list.h"

#include <unistd.h>

namespace orlamo::platform {

namespace {

// Finds the running executable through /proc/self and turns file system names into Windows-1251
// text. ExeDir, and ExeFileName when it has no process name, build on ExePath, which reads the
// link afresh on each call. FileNameText converts a name only if it passes a strict UTF-8 check.
constexpr std::string_view kDeletedMark = " (deleted)";

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, which must lie inside the text.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The bytes C1 81 decode to 0x41, below the minimum 0x80 for one extra byte, and are
        // refused.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string ExePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink adds no terminator and does not report truncation, so a completely filled buffer is
    // treated as a path cut short.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
    std::string path(buf, static_cast<size_t>(n));
    if (path.ends_with(kDeletedMark)) path.resize(path.size() - kDeletedMark.size());
    return path;
}

std::string ExeDir() {
    std::string path = ExePath();
    size_t slash = path.rfind('/');
    // "/opt/app/run" gives "/opt/app/"; an empty path has no slash and gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExeFileName() {
    if (std::optional<std::string> name = ProcessFileName("/proc/self")) return FileNameText(*name);
    return FileNameText(BaseName(ExePath()));
}

std::string FileNameText(std::string_view fsName) {
    return IsValidUtf8(fsName) ? cp1251::FromUtf8(fsName) : std::string(fsName);
}

// Returns a view into the caller's path; a path ending in '/' gives an empty name.
std::string_view BaseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace orlamo::platform
