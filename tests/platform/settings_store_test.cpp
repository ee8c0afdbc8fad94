// The per-user settings key: existence, absent values, byte-exact round trips, and writes that reach the disk.
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlamo::cp1251::literals;
using namespace orlamo::platform;
using orlamo::testing::IsolatedUserConfig;
namespace fs = std::filesystem;

TEST(SettingsStore, KeyLifeCycleAndAbsentValues) {
    IsolatedUserConfig config;
    EXPECT_EQ(Settings::FilePath(), config.path() / "Brevix" / "Orlamo.conf");
    EXPECT_FALSE(Settings::KeyExists());
    EXPECT_EQ(Settings::ReadText("UserID"), std::nullopt);
    EXPECT_EQ(Settings::ReadInt("FindNewTv"), std::nullopt);

    // Existence and content are separate: after this the key is there, but a value never written
    // still reads as nullopt.
    Settings::CreateKey();
    EXPECT_TRUE(Settings::KeyExists());
    EXPECT_EQ(Settings::ReadText("UserID"), std::nullopt);
    Settings::CreateKey(); // a second time keeps what is there
    Settings::WriteInt("FindNewTv", 1);
    Settings::CreateKey();
    EXPECT_EQ(Settings::ReadInt("FindNewTv"), 1);

    EXPECT_TRUE(Settings::DeleteKey());
    EXPECT_FALSE(Settings::KeyExists());
    EXPECT_EQ(Settings::ReadInt("FindNewTv"), std::nullopt);
    EXPECT_TRUE(Settings::DeleteKey()); // nothing to delete is no failure
}

TEST(SettingsStore, TextValuesRoundTripEveryByte) {
    IsolatedUserConfig config;
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end. The first byte added is zero, so the value survives only where its length is kept.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    constexpr std::string_view kCyrillic = "прокси.ру"_w1251;
    // The texts would change in a store that trims spaces, splits at separators, interprets
    // backslashes or ends a value at a line break.
    const std::string values[] = {
        "",
        all,
        std::string(kCyrillic),
        "  spaced  ",
        "@Variant(\\0)",
        "a=b;c#d[e]\\f\"g\"",
        "line one\r\nline two",
        "12;34;56;",
    };
    int i = 0;
    for (const std::string& v : values) {
        std::string name = "Value" + std::to_string(i++);
        Settings::WriteText(name, v);
        // For the first value this also separates empty from absent: "" must come back as an empty
        // text, not as nullopt.
        EXPECT_EQ(Settings::ReadText(name), v) << name;
    }
    // Names in the Russian letters of the code page work too.
    Settings::WriteText("Имя"_w1251, "x");
    EXPECT_EQ(Settings::ReadText("Имя"_w1251), "x");
    EXPECT_EQ(Settings::ReadText("имя"_w1251), std::nullopt); // names are case-sensitive
}

TEST(SettingsStore, IntegerValues) {
    IsolatedUserConfig config;
    for (int v : {0, 1, -7, INT_MAX, INT_MIN}) {
        Settings::WriteInt("ShiftTimeAuto", v);
        EXPECT_EQ(Settings::ReadInt("ShiftTimeAuto"), v);
    }
    // Numbers are kept as decimal text, so the two kinds of access mix: 1 written as an integer
    // reads as "1", and the text "2" below reads as the integer 2.
    Settings::WriteInt("FindNewTv", 1);
    EXPECT_EQ(Settings::ReadText("FindNewTv"), "1");
    // The whole text must be a number that fits an int: "1x" does not read as 1, and 99999999999
    // is not cut to INT_MAX.
    for (const char* text : {"", "abc", "1x", "99999999999"}) {
        Settings::WriteText("FileFormat", text);
        EXPECT_EQ(Settings::ReadInt("FileFormat"), std::nullopt) << text;
    }
    Settings::WriteText("FileFormat", "2");
    EXPECT_EQ(Settings::ReadInt("FileFormat"), 2);
}

TEST(SettingsStore, ValuesWrittenByAnotherProcessAreSeen) {
    IsolatedUserConfig config;
    Settings::WriteText("ProksyHost", "before");
    // The child starts with a copy of this process's memory, and its writes do not change the
    // parent's copy. The parent can therefore see the new values only by going back to the file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Settings::WriteText("ProksyHost", "proxy.local");
        Settings::WriteText("ProksyPort", "3128");
        // Leaves without running destructors or the rest of the test program, so cleaning up the
        // config folder stays with the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Without this check a child that failed before writing would look like a parent reading stale
    // values.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Settings::ReadText("ProksyHost"), "proxy.local");
    EXPECT_EQ(Settings::ReadText("ProksyPort"), "3128");
    // Our own later write keeps the other process's values.
    Settings::WriteText("ProksyUser", "me");
    EXPECT_EQ(Settings::ReadText("ProksyPort"), "3128");
}

TEST(SettingsStore, FollowsTheConfigFolderAtEveryCall) {
    IsolatedUserConfig first;
    Settings::WriteText("ProksyUser", "first");
    {
        // The inner folder takes over only for this block. The last check needs the outer folder
        // back in force with its value untouched by the write of "second".
        IsolatedUserConfig second;
        EXPECT_FALSE(Settings::KeyExists());
        Settings::WriteText("ProksyUser", "second");
        EXPECT_EQ(Settings::ReadText("ProksyUser"), "second");
    }
    EXPECT_EQ(Settings::ReadText("ProksyUser"), "first");
}
