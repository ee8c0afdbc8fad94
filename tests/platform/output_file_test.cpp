// Output files: created or replaced in place, never written through a symbolic link or into a FIFO, a folder or a
// device standing under the file's name; the message of a refusal names the file.
#include "platform/output_file.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orlamo;
using namespace orlamo::platform;
using orlamo::testing::ReadFile;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

TEST(OutputFile, CreatesAndReplacesRegularFiles) {
    TempDir dir;
    const fs::path file = dir / "Склейка.txt";
    WriteOutputFile(file, std::string("a\0\xFF\r\n", 5));
    EXPECT_EQ(ReadFile(file), std::string("a\0\xFF\r\n", 5));
    WriteOutputFile(file, "shorter"); // replaced, not merged with the longer old content
    EXPECT_EQ(ReadFile(file), "shorter");
    WriteOutputFile(file, "");
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(OutputFile, WhatStandsUnderTheNameIsNeverWrittenThrough) {
    TempDir dir, outside;
    WriteFile(outside / "victim.txt", "precious");
    fs::create_symlink(outside / "victim.txt", dir / "link.txt");
    fs::create_symlink(outside / "created.txt", dir / "dangling.txt");
    fs::create_directory(dir / "folder.txt");
    ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    // Named first: clang 14 fails on a std::string made straight from a _w1251 literal in an initialiser.
    constexpr std::string_view kFile = "Файл "_w1251;
    constexpr std::string_view kLink = " не записан: на его месте символическая ссылка."_w1251;
    constexpr std::string_view kFailed = "Не удалось записать файл "_w1251;
    const std::string linkText(kLink);
    const std::string failedText(kFailed);
    struct Case {
        const char* what;
        fs::path file;
        std::string message; // what the refusal says, the file's name inserted where it goes
    } cases[] = {
        {"link to a file outside", dir / "link.txt", std::string(kFile) + (dir / "link.txt").string() + linkText},
        {"link to no file yet", dir / "dangling.txt", std::string(kFile) + (dir / "dangling.txt").string() + linkText},
        {"folder", dir / "folder.txt", failedText + (dir / "folder.txt").string()},
        {"FIFO without a reader", dir / "fifo.txt", failedText + (dir / "fifo.txt").string()},
        {"device", "/dev/null", failedText + "/dev/null"},
        {"missing folder", dir / "no" / "file.txt", failedText + (dir / "no" / "file.txt").string()},
    };
    for (const Case& c : cases) {
        try {
            WriteOutputFile(c.file, "written");
            ADD_FAILURE() << c.what << ": written";
        } catch (const OutputFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            EXPECT_EQ(e.path1(), c.file) << c.what;
            EXPECT_NE(e.code().value(), 0) << c.what;
        }
    }
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "precious");
    EXPECT_FALSE(fs::exists(outside / "created.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.txt"));

    // A name with Cyrillic letters is named in the program's own code page.
    fs::create_symlink(outside / "victim.txt", dir / "Первый.txt");
    try {
        WriteOutputFile(dir / "Первый.txt", "written");
        ADD_FAILURE() << "written";
    } catch (const OutputFileError& e) {
        EXPECT_NE(std::string(e.what()).find("Первый.txt"_w1251), std::string::npos) << cp1251::ToUtf8(e.what());
    }
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "precious");
}
