// Executable path helpers and file names as Windows-1251 text.
#include "platform/exe_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orlamo::platform;

TEST(ExePath, NamesTheRunningProgram) {
    std::string path = ExePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // The folder keeps its closing slash, so folder and name join to the full path without adding
    // a separator.
    EXPECT_EQ(ExeDir().back(), '/');
    EXPECT_EQ(ExeDir() + std::string(BaseName(path)), path);
    // This is the name of the test program itself and has to follow when the build target is
    // renamed.
    EXPECT_EQ(ExeFileName(), "test_platform");
}

TEST(ExePath, FileNamesBecomeWindows1251Text) {
    struct Case {
        const char* fs;
        const char* text;
    } cases[] = {
        {"Orlamo.exe", "Orlamo.exe"},
        {"\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9.exe", "\xCD\xEE\xE2\xFB\xE9.exe"}, // "Новый.exe" in UTF-8
        {"\xD1\x91\xD0\x81", "\xB8\xA8"},                                             // "ёЁ"
        {"\xCD\xEE\xE2\xFB\xE9.exe", "\xCD\xEE\xE2\xFB\xE9.exe"},                     // not UTF-8: kept as Windows-1251
        {"\xD0", "\xD0"},                                                             // cut character
        {"\xC0\xAF", "\xC0\xAF"},                                                     // overlong form of '/'
        {"\xED\xA0\x80", "\xED\xA0\x80"},                                             // surrogate
    };
    // A name is converted only if all of it is well-formed UTF-8; otherwise its bytes are returned
    // unchanged. Strict decoding matters for C0 AF, which a lax decoder could read as a slash
    // inside a file name.
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameText(c.fs), c.text) << c.fs;
    }
    EXPECT_EQ(BaseName("/a/b/c.exe"), "c.exe");
    EXPECT_EQ(BaseName("c.exe"), "c.exe");
    // Nothing follows the last slash, so the name is empty rather than "b".
    EXPECT_EQ(BaseName("/a/b/"), "");
}
