// Output files: created or replaced under a temporary name renamed into place, never written through a symbolic
// link or into a FIFO, a folder or a device standing under the file's name; a failure (a full folder) leaves the name
// as it was and no temporary file, and its message names the file and the reason.
#include "platform/output_file.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlamo;
using namespace orlamo::platform;
using orlamo::testing::FileFingerprint;
using orlamo::testing::Fingerprint;
using orlamo::testing::ReadFile;
using orlamo::testing::SmallFileSystem;
using orlamo::testing::TempDir;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// Every name directly in a folder, hidden ones (a temporary file) included.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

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
    constexpr std::string_view kFolder = " не записан: на его месте папка."_w1251;
    constexpr std::string_view kOther = " не записан: на его месте не обычный файл."_w1251;
    constexpr std::string_view kFailed = "Не удалось записать файл "_w1251;
    const std::string fileText(kFile), linkText(kLink), folderText(kFolder), otherText(kOther);
    const std::string failedText(kFailed);
    struct Case {
        const char* what;
        fs::path file;
        std::string message; // what the refusal says, the file's name inserted where it goes
    } cases[] = {
        {"link to a file outside", dir / "link.txt", fileText + (dir / "link.txt").string() + linkText},
        {"link to no file yet", dir / "dangling.txt", fileText + (dir / "dangling.txt").string() + linkText},
        {"folder", dir / "folder.txt", fileText + (dir / "folder.txt").string() + folderText},
        {"FIFO without a reader", dir / "fifo.txt", fileText + (dir / "fifo.txt").string() + otherText},
        {"device", "/dev/null", fileText + "/dev/null" + otherText},
        {"missing folder", dir / "no" / "file.txt",
         failedText + (dir / "no" / "file.txt").string() + ": No such file or directory"},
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
    EXPECT_TRUE(fs::is_empty(dir / "folder.txt"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling.txt", "fifo.txt", "folder.txt", "link.txt"}));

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

// Until Commit nothing stands under the file's name, or the old file stays whole there: a program killed between
// opening and writing leaves no empty file under the name, only a hidden temporary one beside it.
TEST(OutputFile, TheNameShowsOnlyAWholeFile) {
    TempDir dir;
    const fs::path fresh = dir / "Первый канал_A Анонсы.txt", old = dir / "old.txt";
    WriteFile(old, "old content");
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    {
        OutputFile a(fresh), b(old);
        EXPECT_EQ(a.TemporaryPath().parent_path(), dir.path());
        EXPECT_EQ(a.TemporaryPath().filename().string().rfind(".Первый канал_A Анонсы.txt.tmp.", 0), 0u)
            << a.TemporaryPath();
        a.Write("first ");
        b.Write("new");
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(ReadFile(old), "old content");
        EXPECT_EQ(Names(dir.path()).size(), 3u); // old.txt and the two temporary files
        a.Write("second");
        a.Commit();
        EXPECT_EQ(ReadFile(fresh), "first second");
        EXPECT_EQ(a.Size(), 12);
        EXPECT_TRUE(a.TemporaryPath().empty());
        b.Commit();
    }
    EXPECT_EQ(ReadFile(old), "new");
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, fs::perms(0640)); // replaced, permissions kept
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"old.txt", "Первый канал_A Анонсы.txt"}));

    // Never committed (an exception, a refused download): the temporary file goes, the name stays as it was.
    {
        OutputFile c(old), d(dir / "never.txt");
        c.Write("lost");
        d.Write("lost");
    }
    EXPECT_EQ(ReadFile(old), "new");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"old.txt", "Первый канал_A Анонсы.txt"}));

    // A name as long as a folder takes still gets a temporary name beside it.
    const fs::path longest = dir / std::string(255, 'x');
    WriteOutputFile(longest, "long");
    EXPECT_EQ(ReadFile(longest), "long");
}

// A folder that fills while the file is written: the error names the file and the reason, the old file under the
// name stays whole, and no temporary file is left.
TEST(OutputFile, AFullFolderLeavesTheOldFileAndNoTemporaryOne) {
    SmallFileSystem folder(64 * 1024);
    if (!folder.Mounted()) GTEST_SKIP() << folder.Why();
    const fs::path file = folder / "Склейка.rtf";
    WriteOutputFile(file, "the old gluing");
    const std::string large(200 * 1024, 'x');
    constexpr std::string_view kFailed = "Не удалось записать файл "_w1251;
    const std::string failed(kFailed);
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        try {
            if (inPieces) {
                OutputFile out(file);
                for (int i = 0; i < 50; ++i)
                    out.Write(large.substr(0, 8 * 1024));
                out.Commit();
            } else {
                WriteOutputFile(file, large);
            }
            ADD_FAILURE() << "written into a full folder";
        } catch (const OutputFileError& e) {
            EXPECT_EQ(std::string(e.what()), failed + cp1251::FromUtf8(file.string()) + ": No space left on device");
            EXPECT_EQ(e.code().value(), ENOSPC);
        }
        EXPECT_EQ(FileFingerprint(file), Fingerprint("the old gluing"));
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"Склейка.rtf"});
    }
    // A file that fits is written there all the same.
    WriteOutputFile(folder / "small.txt", "fits");
    EXPECT_EQ(ReadFile(folder / "small.txt"), "fits");
}

// A file the user may not write is not replaced, though the folder would let it be renamed over. Root may write
// every file: the attempt is made by a child that has become another user.
TEST(OutputFile, AFileThatMayNotBeWrittenIsNotReplaced) {
    TempDir dir;
    const fs::path file = dir / "kept.txt";
    WriteFile(file, "kept");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        try {
            WriteOutputFile(file, "new");
        } catch (const OutputFileError& e) {
            _exit(e.code().value() == EACCES ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another reason, 3: cannot become another user";
    EXPECT_EQ(ReadFile(file), "kept");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"kept.txt"});
}
