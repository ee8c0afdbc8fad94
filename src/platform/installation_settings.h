// Settings of the installation, shared by every user of one program folder: the two server hosts, the store's
// location, user and password, and how long one exchange with a server may take. They live in "Orlamo.ini" in the
// settings folder ProgramFolders names (beside the program when it runs from a folder of its own); a value that is
// absent takes its default. The store's password, once the program has written it, stands there protected
// (platform data protection, as the account's values); one typed in by hand is read as it stands.
#pragma once

#include "platform/program_folders.h"

#include <string>

namespace orlamo::platform {

inline constexpr const char* kInstallationFileName = "Orlamo.ini";
inline constexpr int kDefaultExchangeTimeoutSeconds = 300;

struct InstallationSettings {
    std::string primaryHost;      // "PrimaryHost": host or host:port of the main server
    std::string backupHost;       // "BackupHost"
    std::string databaseLocation; // "DatabaseLocation": a file, or a store on a database server as host:/path or
                                  // host/port:/path; default dataDir + "ORB.gdb"
    std::string databaseUser;     // "DatabaseUser": default "SYSDBA"
    std::string databasePassword; // "DatabasePassword": default "qobzerind" (also for a value that does not
                                  // unprotect: another user's key)
    int exchangeTimeoutSeconds = kDefaultExchangeTimeoutSeconds; // "ExchangeTimeout": the longest one exchange
                                                                 // with a server may take; a value that is not a
                                                                 // whole number of seconds from 1 up reads as 300
};

// Reads settingsDir + "Orlamo.ini" (a missing file gives every default; the store defaults to dataDir + "ORB.gdb").
InstallationSettings ReadInstallationSettings(const ProgramFolders& folders);
// The same for a program that keeps everything in `exeDir`.
InstallationSettings ReadInstallationSettings(const std::string& exeDir);
// Writes every value into settingsDir + "Orlamo.ini"; throws std::runtime_error when the file cannot be written.
void WriteInstallationSettings(const std::string& settingsDir, const InstallationSettings& settings);

// A DatabasePassword written by hand in the clear into the user's own Orlamo.ini is stored protected with the
// user's key from then on (the other values as they were); true when it was. Shared
// settings (ProgramFolders::sharedSettings) are the administrator's and stay as written: another user could not
// read a value protected with this user's key. Nothing is done when the file cannot be written.
bool ProtectPlainDatabasePassword(const ProgramFolders& folders);

} // namespace orlamo::platform
