// The recorded keyboard layout.
#include "platform/keyboard_layout.h"

#include <gtest/gtest.h>

using namespace orlamo::platform;

// Activates layouts by name and reads the recorded one back; the record outlasts each call, so
// every step starts from the one before.
TEST(KeyboardLayout, RecordsValidLayoutNamesOnly) {
    ASSERT_TRUE(ActivateKeyboardLayout(kLayoutEnglish));
    EXPECT_EQ(ActiveKeyboardLayout(), "00000409");

    ASSERT_TRUE(ActivateKeyboardLayout(kLayoutRussian));
    EXPECT_EQ(ActiveKeyboardLayout(), "00000419");
    for (const char* bad : {"", "0419", "000004190", "0000041G", "0000 419", "\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0"}) {
        EXPECT_FALSE(ActivateKeyboardLayout(bad)) << bad;
        EXPECT_EQ(ActiveKeyboardLayout(), "00000419");
    }
    // Lower-case hex digits are accepted but recorded in upper case.
    ASSERT_TRUE(ActivateKeyboardLayout("0000040a"));
    EXPECT_EQ(ActiveKeyboardLayout(), "0000040A");
    // Leaves the English layout recorded for whatever runs next in this process.
    ActivateKeyboardLayout(kLayoutEnglish);
}
