// Where the store and Orlamo.ini live: beside a program the user may write, in the user's XDG folders for one the
// package installed or one whose folder is not the user's, beside it again when its Orlamo.ini names the store.
#include "platform/exe_path.h"
#include "platform/installation_settings.h"
#include "platform/program_folders.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo::platform;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;

TEST(ProgramFolders, TheDecisionFollowsTheProgramFolder) {
    const std::string exe = "/opt/orlamo/", config = "/home/u/.config/", data = "/home/u/.local/share/";
    const std::string userSettings = config + "Brevix/", userData = data + "Brevix/Orlamo/";
    struct Case {
        const char* name;
        bool writable, packaged, storeNamed;
        std::string settingsDir, dataDir;
        bool shared; // the administrator's Orlamo.ini, read by every user
    } cases[] = {
        {"a folder of the user's own", true, false, false, exe, exe, false},
        {"a folder the user may not write", false, false, false, userSettings, userData, false},
        {"installed by the package (also for root, who may write it)", true, true, false, userSettings, userData,
         false},
        {"installed by the package, not writable", false, true, false, userSettings, userData, false},
        {"the store named beside a program the user may not write", false, false, true, exe, exe, true},
        {"the store named beside the package's program", false, true, true, exe, exe, true},
        {"the store named beside a program of the user's own", true, false, true, exe, exe, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolders f = DecideFolders({exe, c.writable, c.packaged, c.storeNamed, config, data});
        EXPECT_EQ(f.programDir, exe); // a downloaded version always goes beside the executable
        EXPECT_EQ(f.settingsDir, c.settingsDir);
        EXPECT_EQ(f.dataDir, c.dataDir);
        EXPECT_EQ(f.installedByPackage, c.packaged);
        EXPECT_EQ(f.sharedSettings, c.shared);
    }
    // XDG homes given without their trailing separator.
    const ProgramFolders f = DecideFolders({exe, false, false, false, "/x/config", "/x/data"});
    EXPECT_EQ(f.settingsDir, "/x/config/Brevix/");
    EXPECT_EQ(f.dataDir, "/x/data/Brevix/Orlamo/");
}

TEST(ProgramFolders, TheStoreDefaultsToTheDataFolderAndANamedOneWins) {
    TempDir settings, data;
    ProgramFolders folders{"/opt/orlamo/", settings.path().string() + "/", data.path().string() + "/", true};
    EXPECT_EQ(ReadInstallationSettings(folders).databaseLocation, folders.dataDir + "ORB.gdb");

    WriteFile(settings / kInstallationFileName, "[General]\nDatabaseLocation=newsroom:/srv/orb/ORB.gdb\n");
    EXPECT_EQ(ReadInstallationSettings(folders).databaseLocation, "newsroom:/srv/orb/ORB.gdb");
}

TEST(ProgramFolders, ThisTestProgramKeepsEverythingBesideItself) {
    // The build's bin folder is the user's and holds no package marker: the program runs as it always did.
    const ProgramFolders f = FoldersOfThisProgram();
    EXPECT_EQ(f.programDir, ExeDir());
    EXPECT_EQ(f.settingsDir, ExeDir());
    EXPECT_EQ(f.dataDir, ExeDir());
    EXPECT_FALSE(f.installedByPackage);
}
