// Versions compared number by number, as the update check compares a signed version with the program's own.
#include "platform/program_version.h"

#include <gtest/gtest.h>

using namespace orlamo::platform;

// Each row is checked in both directions: swapping the arguments must negate the result, so "21"
// against "20" also covers -1. The rows settle that a missing part counts as zero, that leading
// zeros do not matter, and that 20.10 is above 20.9.
TEST(ProgramVersion, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"20", "20", 0},  {"20", "20.0", 0},  {"20.0.0", "20", 0},  {"020", "20", 0},
        {"21", "20", 1},  {"20.1", "20", 1},  {"100", "20", 1},     {"20.10", "20.9", 1},
        {"19", "20", -1}, {"9.99", "20", -1}, {"20", "20.0.1", -1}, {"999999999", "1000", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
        EXPECT_EQ(IsNewerVersion(c.a, c.b), c.expected > 0) << c.a << " vs " << c.b;
    }
}

TEST(ProgramVersion, WhatIsNotAVersionComparesWithNothing) {
    // Each text is tried on both sides, since either argument alone must leave the result empty.
    // An empty result is not 0, which means equal.
    for (const char* bad : {"", ".", "20.", ".20", "20..1", "v20", "20a", "2 0", "-1", "+1", "1234567890"}) {
        EXPECT_FALSE(CompareVersions(bad, "20")) << bad;
        EXPECT_FALSE(CompareVersions("20", bad)) << bad;
        EXPECT_FALSE(IsNewerVersion(bad, "20")) << bad;
        EXPECT_FALSE(IsNewerVersion("99", bad)) << bad;
    }
    // Equal versions give 0, yet this passes, because the check asks whether there is a result,
    // not whether it is nonzero.
    EXPECT_TRUE(CompareVersions(kProgVersion, kProgVersion)); // the program's own version is one
}
