// The display the window toolkit needs.
#include "app/display_check.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace orlamo::app {

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// empty().
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An X display: set, and on this machine a server's socket for it; a display on another host is taken as there.
std::optional<std::string> MissingX() {
    const std::string display = Variable("DISPLAY");
    if (display.empty()) return "переменная DISPLAY не задана";
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return "DISPLAY=" + display + " не называет дисплей";
    const std::string host = display.substr(0, colon);
    // A name such as "localhost" in "localhost:10.0" also leaves here, with no socket looked for.
    if (!host.empty() && host != "unix" && host.front() != '/') return std::nullopt;
    // The screen number is cut off: ":0.1" gives "0". Without a dot find returns npos, the count
    // becomes huge and substr stops at the end, so ":5" gives "5".
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    // With an error_code, exists does not throw: a check that fails counts as a missing socket.
    std::error_code ec;
    if (!host.empty() && host.front() == '/')
        return std::filesystem::exists(host, ec) ? std::nullopt : std::optional(host + " нет");
    if (std::filesystem::exists("/tmp/.X11-unix/X" + number, ec)) return std::nullopt;
    return "X-сервера на " + display + " нет";
}

// A bare name such as "wayland-0" is looked up under XDG_RUNTIME_DIR; an absolute path is used as
// it stands.
std::optional<std::string> MissingWayland() {
    const std::string display = Variable("WAYLAND_DISPLAY");
    if (display.empty()) return "переменная WAYLAND_DISPLAY не задана";
    const std::filesystem::path socket = display.front() == '/'
                                             ? std::filesystem::path(display)
                                             : std::filesystem::path(Variable("XDG_RUNTIME_DIR")) / display;
    std::error_code ec;
    if (std::filesystem::exists(socket, ec)) return std::nullopt;
    return "сервера Wayland " + display + " нет";
}

// What the platform `name` (options after ':' ignored) lacks.
std::optional<std::string> MissingFor(std::string_view name) {
    name = name.substr(0, name.find(':'));
    if (name == "xcb") return MissingX();
    // The prefix test also takes in variants such as "wayland-egl".
    if (name.starts_with("wayland")) return MissingWayland();
    return std::nullopt;
}

} // namespace

std::optional<std::string> MissingDisplay(int argc, char** argv) {
    std::string platforms = Variable("QT_QPA_PLATFORM");
    // The argument overrides the environment and the last one given wins; a trailing "-platform"
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "-platform") platforms = argv[i + 1];
    if (platforms.empty()) {
        // The session's own: X11, or Wayland where the session has it.
        const std::optional<std::string> x = MissingX();
        if (!x) return std::nullopt;
        if (!MissingWayland()) return std::nullopt;
        // When both are missing, the X11 reason is the one told.
        return x;
    }
    std::optional<std::string> first;
    // For "xcb;wayland" the entries start at 0 and 4; the last one ends at size 11, so start
    // becomes 12 and the loop stops.
    for (std::size_t start = 0; start <= platforms.size();) {
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        const std::optional<std::string> missing = MissingFor(std::string_view(platforms).substr(start, end - start));
        if (!missing) return std::nullopt;
        // If no entry is usable, the reason told is that of the first, the preferred one.
        if (!first) first = missing;
        start = end + 1;
    }
    return first;
}

std::string NoDisplayMessage(const std::string& why) {
    return "Orlamo.exe: нет дисплея (" + why +
           "). Это оконная программа: запустите её в сеансе рабочего стола (или через ssh -X).\n";
}

} // namespace orlamo::app
