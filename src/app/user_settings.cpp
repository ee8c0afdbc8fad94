// Reading and writing the main window's settings values.
#include "app/user_settings.h"

#include "platform/settings_store.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace orlamo::app {

namespace {

// An absent value becomes empty text, which ParseFileFormat turns into 0, so a missing
// "FileFormat" is no error.
std::string Text(const char* name) {
    return platform::Settings::ReadText(name).value_or(std::string());
}

// A decimal integer as the settings key holds it: leading blanks and a sign allowed, nothing after the digits.
int ParseFileFormat(const std::string& value) {
    if (value.empty()) return 0;
    std::string_view digits = value;
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    // std::from_chars accepts a minus sign but no plus, so " +2" loses its blank above and its
    // plus here before the digits are read.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The end must be reached: "1x" and "1 " stop early and are refused, as is a number too large
    // for int.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        throw std::runtime_error("'" + value + "' is not a valid integer value");
    return n;
}

// Any stored number but 0 counts as set; `absent` decides only when there is no stored value.
bool Flag(const char* name, bool absent) {
    const std::optional<int> v = platform::Settings::ReadInt(name);
    return v ? *v != 0 : absent;
}

} // namespace

UserSettings ReadUserSettings() {
    UserSettings s;
    // A malformed value throws here, before the two flags are read, and the caller gets no
    // settings.
    s.fileFormat = ParseFileFormat(Text("FileFormat"));
    s.shiftTimeAuto = Flag("ShiftTimeAuto", true);
    s.findNewTv = Flag("FindNewTv", false);
    return s;
}

bool WriteWindowSettings(int fileFormat, bool shiftTimeAuto, bool findNewTv) {
    if (!platform::Settings::KeyExists()) return false;
    platform::Settings::WriteText("FileFormat", std::to_string(fileFormat));
    platform::Settings::WriteInt("ShiftTimeAuto", shiftTimeAuto ? 1 : 0);
    platform::Settings::WriteInt("FindNewTv", findNewTv ? 1 : 0);
    return true;
}

} // namespace orlamo::app
