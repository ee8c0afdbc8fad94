// The one decision of where the program's store and installation settings live.
#include "platform/program_folders.h"

#include "platform/exe_path.h"
#include "platform/installation_settings.h"

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#ifndef ORLAMO_PACKAGE_MARKER
#define ORLAMO_PACKAGE_MARKER "../share/orlamo/installed-by-package"
#endif

namespace fs = std::filesystem;

namespace orlamo::platform {

namespace {

constexpr const char* kDataFolderName = "Brevix/Orlamo/";

// An empty folder becomes "/", the root.
std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// An unset or empty HOME falls back to the user database, and a user without an entry there gets
// "/".
std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_dir : "/";
}

// An XDG base folder: the variable when it holds an absolute path, else `fallback` under the home folder.
std::string XdgHome(const char* variable, const char* fallback) {
    // A relative value is ignored. With HOME "/home/u" and XDG_CONFIG_HOME unset or "conf", the
    // result is "/home/u/.config/".
    if (const char* value = std::getenv(variable); value && value[0] == '/') return WithSlash(value);
    return WithSlash(HomeDir() + "/" + fallback);
}

// True only for a non-empty DatabaseLocation; an Orlamo.ini beside the program that sets other
// values alone does not keep the settings there.
bool NamesStore(const std::string& exeDir) {
    const std::string ini = exeDir + kInstallationFileName;
    std::error_code ec;
    if (!fs::is_regular_file(ini, ec)) return false;
    QSettings s(QString::fromStdString(ini), QSettings::IniFormat);
    return !s.value(QStringLiteral("DatabaseLocation")).toString().isEmpty();
}

} // namespace

std::string PackageMarkerPath(const std::string& exeDir) {
    return exeDir + ORLAMO_PACKAGE_MARKER;
}

ProgramFolders ProgramFolders::Beside(const std::string& exeDir) {
    return ProgramFolders{exeDir, exeDir, exeDir, false};
}

// Works from the facts alone and touches no file. Everything starts beside the program, and only
// the last case moves the settings and the store to the user's folders; programDir stays exeDir
// throughout.
ProgramFolders DecideFolders(const FolderFacts& facts) {
    ProgramFolders folders = ProgramFolders::Beside(facts.exeDir);
    folders.installedByPackage = facts.installedByPackage;
    // Tested first, so a store named beside the program wins even when the package marker is
    // present. In a writable folder without the marker the settings remain the user's own:
    // sharedSettings is false.
    if (facts.storeNamedBeside) {
        folders.sharedSettings = facts.installedByPackage || !facts.exeDirWritable;
        return folders;
    }
    if (facts.exeDirWritable && !facts.installedByPackage) return folders;
    // The package's program folder is the system's even for root, who may write it.
    folders.settingsDir = WithSlash(facts.configHome) + "Brevix/";
    // The store goes one folder deeper than the settings: ".../Brevix/Orlamo/" against
    // ".../Brevix/".
    folders.dataDir = WithSlash(facts.dataHome) + kDataFolderName;
    return folders;
}

ProgramFolders FoldersOfThisProgram() {
    return FoldersOfProgramIn(ExeDir());
}

ProgramFolders FoldersOfProgramIn(const std::string& exeDir) {
    FolderFacts facts;
    facts.exeDir = exeDir;
    std::error_code ec;
    // The error_code overload does not throw: a marker that cannot be examined counts as absent.
    facts.installedByPackage = fs::exists(PackageMarkerPath(facts.exeDir), ec);
    facts.exeDirWritable = access(facts.exeDir.c_str(), W_OK) == 0;
    facts.storeNamedBeside = NamesStore(facts.exeDir);
    facts.configHome = XdgHome("XDG_CONFIG_HOME", ".config");
    facts.dataHome = XdgHome("XDG_DATA_HOME", ".local/share");
    ProgramFolders folders = DecideFolders(facts);
    // A folder equal to exeDir is the program's own and is not created; only the user's folders
    // are.
    if (folders.settingsDir != facts.exeDir) fs::create_directories(folders.settingsDir, ec);
    if (folders.dataDir != facts.exeDir) fs::create_directories(folders.dataDir, ec);
    return folders;
}

} // namespace orlamo::platform
