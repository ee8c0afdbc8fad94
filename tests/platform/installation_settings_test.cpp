// Orlamo.ini beside the program: what a hand-edited value reads as.
#include "platform/installation_settings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo::platform;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;

TEST(InstallationSettings, ExchangeTimeoutReadsAsWholeSecondsOrTheDefault) {
    struct Case {
        const char* line; // nullptr: no such line
        int seconds;
    } cases[] = {
        {nullptr, 300},
        {"ExchangeTimeout=45", 45},
        {"ExchangeTimeout= 600 ", 600},
        {"ExchangeTimeout=0", 300},
        {"ExchangeTimeout=-5", 300},
        {"ExchangeTimeout=abc", 300},
        {"ExchangeTimeout=", 300},
        {"ExchangeTimeout=1.5", 300},
        {"ExchangeTimeout=99999999999", 300},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string exeDir = dir.path().string() + "/";
        WriteFile(dir / kInstallationFileName,
                  std::string("[General]\nPrimaryHost=a.example\n") + (c.line ? std::string(c.line) + "\n" : ""));
        const InstallationSettings s = ReadInstallationSettings(exeDir);
        EXPECT_EQ(s.exchangeTimeoutSeconds, c.seconds) << (c.line ? c.line : "absent");
        EXPECT_EQ(s.primaryHost, "a.example");
    }

    // Written and read back.
    TempDir dir;
    const std::string exeDir = dir.path().string() + "/";
    InstallationSettings s = ReadInstallationSettings(exeDir);
    s.exchangeTimeoutSeconds = 90;
    WriteInstallationSettings(exeDir, s);
    EXPECT_EQ(ReadInstallationSettings(exeDir).exchangeTimeoutSeconds, 90);
}

// The store's login: a hand-written password is read as it stands, one the program wrote stands protected in the
// file and reads back, and one that does not unprotect (another user's key) reads as the default.
TEST(InstallationSettings, TheStoreLoginIsReadAsWrittenAndItsPasswordIsNeverStoredInTheClear) {
    orlamo::testing::IsolatedUserConfig config;
    struct Case {
        const char* lines;
        const char* user;
        const char* password;
    } cases[] = {
        {"", "SYSDBA", "qobzerind"},
        {"DatabaseUser=DESK\nDatabasePassword=typed in\n", "DESK", "typed in"},
        {"DatabasePassword=ORLP1:bm90IG91cnM=\n", "SYSDBA", "qobzerind"},
        {"DatabaseUser=\nDatabasePassword=\n", "SYSDBA", "qobzerind"},
    };
    // An empty entry counts as an absent one: the first and last cases both end at the default
    // login. The blank inside the second password must survive.
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / kInstallationFileName, std::string("[General]\n") + c.lines);
        const InstallationSettings s = ReadInstallationSettings(dir.path().string() + "/");
        EXPECT_EQ(s.databaseUser, c.user) << c.lines;
        EXPECT_EQ(s.databasePassword, c.password) << c.lines;
    }

    TempDir dir;
    const std::string exeDir = dir.path().string() + "/";
    InstallationSettings s = ReadInstallationSettings(exeDir);
    s.databaseLocation = "db.example/3051:/srv/orlamo/ORB.gdb";
    s.databaseUser = "NEWSROOM";
    s.databasePassword = "night shift";
    WriteInstallationSettings(exeDir, s);
    // Looks at the raw text, since ReadInstallationSettings would hand back the password already
    // unprotected.
    const std::string file = orlamo::testing::ReadFile(dir / kInstallationFileName);
    EXPECT_EQ(file.find("night shift"), std::string::npos) << file;
    // Only the marker is compared; it is what tells a protected value from a typed one on the next
    // read.
    EXPECT_NE(file.find("DatabasePassword=ORLP1:"), std::string::npos) << file;
    const InstallationSettings read = ReadInstallationSettings(exeDir);
    EXPECT_EQ(read.databaseLocation, s.databaseLocation);
    EXPECT_EQ(read.databaseUser, "NEWSROOM");
    EXPECT_EQ(read.databasePassword, "night shift");
}

// A password typed in the clear into the user's own Orlamo.ini is protected on the program's next start and reads
// the same; one already protected, an empty one and the administrator's shared settings are left as written.
TEST(InstallationSettings, APasswordTypedIntoTheUsersOwnSettingsIsProtectedOnce) {
    orlamo::testing::IsolatedUserConfig config;
    struct Case {
        const char* name;
        std::string lines;
        bool shared;
        bool protectedNow;
    } cases[] = {
        {"typed in, own settings", "DatabaseLocation=h/3051:/srv/ORB.gdb\nDatabasePassword=night shift\n", false, true},
        {"typed in, shared settings", "DatabaseLocation=h/3051:/srv/ORB.gdb\nDatabasePassword=night shift\n", true,
         false},
        {"empty", "DatabasePassword=\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ProgramFolders folders = ProgramFolders::Beside(dir.path().string() + "/");
        // Set by hand, so the first two cases differ in nothing but this flag and the same text is
        // rewritten in one and kept in the other.
        folders.sharedSettings = c.shared;
        const std::string before = "[General]\n" + c.lines;
        WriteFile(dir / kInstallationFileName, before);
        // Read before the call below, while the file is still as typed, to have something to
        // compare the later reading with.
        const InstallationSettings wanted = ReadInstallationSettings(folders);
        EXPECT_EQ(ProtectPlainDatabasePassword(folders), c.protectedNow);
        const std::string after = orlamo::testing::ReadFile(dir / kInstallationFileName);
        if (c.protectedNow) {
            EXPECT_EQ(after.find("night shift"), std::string::npos) << after;
            EXPECT_NE(after.find("DatabasePassword=ORLP1:"), std::string::npos) << after;
            // The rewrite must carry the other entries along.
            EXPECT_NE(after.find("DatabaseLocation=h/3051:/srv/ORB.gdb"), std::string::npos) << after;
            // A second call must find the marker and return false; protecting the protected text
            // again would change what the password reads as.
            EXPECT_FALSE(ProtectPlainDatabasePassword(folders)) << "once protected, left alone";
            EXPECT_EQ(orlamo::testing::ReadFile(dir / kInstallationFileName), after);
        } else {
            // Byte for byte, so not even a rewrite with equal meaning passes.
            EXPECT_EQ(after, before);
        }
        const InstallationSettings read = ReadInstallationSettings(folders);
        EXPECT_EQ(read.databasePassword, wanted.databasePassword);
        EXPECT_EQ(read.databaseLocation, wanted.databaseLocation);
    }
}

// Server hosts as an IPv6 address in brackets, with or without a port, read as they were written by hand, and
// written and read back unchanged.
TEST(InstallationSettings, IPv6HostsInBracketsReadAndWriteAsTheyStand) {
    TempDir dir;
    const std::string exeDir = dir.path().string() + "/";
    WriteFile(dir / kInstallationFileName, "[General]\nPrimaryHost=[::1]:8080\nBackupHost=[fe80::1]\n");
    InstallationSettings s = ReadInstallationSettings(exeDir);
    EXPECT_EQ(s.primaryHost, "[::1]:8080");
    EXPECT_EQ(s.backupHost, "[fe80::1]");
    s.primaryHost = "[2001:db8::7]:81";
    WriteInstallationSettings(exeDir, s);
    EXPECT_EQ(ReadInstallationSettings(exeDir).primaryHost, "[2001:db8::7]:81");
    EXPECT_EQ(ReadInstallationSettings(exeDir).backupHost, "[fe80::1]");
}
