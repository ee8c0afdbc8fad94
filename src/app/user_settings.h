// The main window's own values under the per-user settings key (the account and proxy are net::AccountSettings):
// read at construction with their defaults, and written back when it closes, only while the key exists (the
// account dialog creates it).
#pragma once

namespace orlamo::app {

struct UserSettings {
    int fileFormat = 0;        // "FileFormat": 0 TXT, 1 RTF, 2 DOS; 0 when absent or empty
    bool shiftTimeAuto = true; // "ShiftTimeAuto": checked when absent
    bool findNewTv = false;    // "FindNewTv": not checked when absent
};

// Reads the three values. A "FileFormat" that is not a decimal number throws std::runtime_error ("'abc' is not a
// valid integer value").
UserSettings ReadUserSettings();

// Writes "FileFormat" (decimal text), "ShiftTimeAuto" and "FindNewTv" (1 or 0) when the key exists; never
// creates it. Returns whether anything was written.
bool WriteWindowSettings(int fileFormat, bool shiftTimeAuto, bool findNewTv);

} // namespace orlamo::app
