// The main window's values under the per-user settings key: read at construction with their defaults, and the
// window's own three written back when it closes, only while the key exists (the account dialog creates it).
#pragma once

#include <string>

namespace orlamo::app {

struct UserSettings {
    std::string userId;        // "UserID", unprotected (still in its stored coding); empty when absent
    std::string proxyHost;     // "ProksyHost"
    std::string proxyPort;     // "ProksyPort"
    std::string proxyUser;     // "ProksyUser"
    std::string proxyPassword; // "ProksyPassword", unprotected
    int fileFormat = 0;        // "FileFormat": 0 TXT, 1 RTF, 2 DOS; 0 when absent or empty
    bool shiftTimeAuto = true; // "ShiftTimeAuto": checked when absent
    bool findNewTv = false;    // "FindNewTv": not checked when absent
};

// Reads every value in table order. A "FileFormat" that is not a decimal number throws std::runtime_error
// ("'abc' is not a valid integer value"); a protected value that cannot be unprotected reads as empty.
UserSettings ReadUserSettings();

// Writes "FileFormat" (decimal text), "ShiftTimeAuto" and "FindNewTv" (1 or 0) when the key exists; never
// creates it. Returns whether anything was written.
bool WriteWindowSettings(int fileFormat, bool shiftTimeAuto, bool findNewTv);

} // namespace orlamo::app
