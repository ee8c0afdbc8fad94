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
        {nullptr, 300}, {"ExchangeTimeout=45", 45}, {"ExchangeTimeout= 600 ", 600}, {"ExchangeTimeout=0", 300},
        {"ExchangeTimeout=-5", 300}, {"ExchangeTimeout=abc", 300}, {"ExchangeTimeout=", 300},
        {"ExchangeTimeout=1.5", 300}, {"ExchangeTimeout=99999999999", 300},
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
