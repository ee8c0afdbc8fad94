// Where the program keeps its files. A program run from a folder the user may write keeps its store ORB.gdb and its
// Orlamo.ini beside itself; a program the package installed, or one whose folder the user may not write, keeps
// them in the user's XDG folders ($XDG_CONFIG_HOME/Brevix/Orlamo.ini, $XDG_DATA_HOME/Brevix/Orlamo/ORB.gdb),
// unless an Orlamo.ini beside the program names a DatabaseLocation: that installation is set up by its
// administrator, and every user reads the settings beside the program and works on the store they name.
#pragma once

#include <string>

namespace orlamo::platform {

// The marker the Debian package installs, relative to the executable's folder (set by the build, which knows the
// install layout): a program that finds it was installed by the package and is updated through the system's
// packages, never by replacing its own executable.
std::string PackageMarkerPath(const std::string& exeDir);

struct ProgramFolders {
    std::string programDir;          // the executable's folder (trailing '/'): a downloaded new version goes here
    std::string settingsDir;         // folder of Orlamo.ini (trailing '/')
    std::string dataDir;             // folder of the store ORB.gdb when Orlamo.ini names no other (trailing '/')
    bool installedByPackage = false; // new versions come through the system's packages
    // Orlamo.ini is the administrator's, beside a program every user runs (installed by the package, or in a folder
    // the user may not write): the program reads it as it stands and never writes it.
    bool sharedSettings = false;

    // Everything beside the program in `exeDir`: a program run from a folder of its own.
    static ProgramFolders Beside(const std::string& exeDir);
};

// What the decision looks at, gathered by FoldersOfThisProgram (tests pass their own).
struct FolderFacts {
    std::string exeDir;              // trailing '/'
    bool exeDirWritable = true;      // the user may create files in it
    bool installedByPackage = false; // the package marker is there
    bool storeNamedBeside = false;   // an Orlamo.ini in exeDir names a DatabaseLocation
    std::string configHome;          // $XDG_CONFIG_HOME, or ~/.config (trailing '/')
    std::string dataHome;            // $XDG_DATA_HOME, or ~/.local/share (trailing '/')
};

ProgramFolders DecideFolders(const FolderFacts& facts);

// The folders of the running program; the user's folders are created when they are chosen (a failure shows
// later, when the store or the settings cannot be made there).
ProgramFolders FoldersOfThisProgram();
// The same for the program whose executable lies in `exeDir` (trailing '/'): orlamo-cli-full works for orlamo-cli.
ProgramFolders FoldersOfProgramIn(const std::string& exeDir);

} // namespace orlamo::platform
