// orlamo-cli export through the real executable on a store filled here: the programmes of a date or of chosen keys
// in list order, the same documents as the window's export, the statuses it leaves committed, existing files kept
// without --force, a symbolic link in a file's place refused, bad input refused before anything is written, a full
// folder and a full stdout that mark nothing they did not write, and two programmes of one file name.
#include "platform/cp1251.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace orlamo;
namespace fs = std::filesystem;
using orlamo::testing::ReadFile;
using orlamo::testing::RunProgram;
using orlamo::testing::RunProgramWritingTo;
using orlamo::testing::SmallFileSystem;
using orlamo::testing::WriteFile;

namespace {

#define NEWS "\xCD\xEE\xE2\xEE\xF1\xF2\xE8"                                         // "Новости"
#define MORNING "\xC4\xEE\xE1\xF0\xEE\xE5\x20\xF3\xF2\xF0\xEE"                      // "Доброе утро"
#define CULTURE "\xCA\xF3\xEB\xFC\xF2\xF3\xF0\xE0"                                  // "Культура"
#define EXPORTED "\xC2\xFB\xE3\xF0\xF3\xE6\xE5\xED\x20\xE2\x20\xF4\xE0\xE9\xEB\x2E" // "Выгружен в файл."
#define VIEWED "\xCF\xF0\xEE\xF1\xEC\xEE\xF2\xF0\xE5\xED\x2E"                       // "Просмотрен."

// The test's current folder for the life of the object; the programs it starts inherit it.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : former_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(former_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path former_;
};

class CliExport : public ::testing::Test {
protected:
    // Three programmes on 05.01.2024 (a table shifted by 3 hours, a text, an attached file) and one on 04.01.2024.
    void SetUp() override {
        store::Database db = store::OpenOrCreateStore(location, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        const char* insert = "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, TYPES, TEXT, "
                             "FILENAME, SHIFTTIME, STATUS) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const store::Date day{2024, 1, 5};
        store::Exec(tx, insert, {303, day, "NTV", "S", "plus", "TAB", {}, {}, 3, VIEWED});
        store::Exec(tx, insert, {302, day, CULTURE, "A", "", "TXT", "7:30 " NEWS, "", 2, VIEWED});
        store::Exec(tx, insert, {301, day, "Ch", "R", "", "FIL", std::string("\0\xFF\r\n", 4), "a.doc", 0, {}});
        store::Exec(tx, insert, {201, store::Date{2024, 1, 4}, "Old", "R", "", "TXT", "old", "", 0, VIEWED});
        const char* item = "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                           "values (303, ?, ?, ?, 'x', 'n', '')";
        store::Exec(tx, item, {day, "23.15", NEWS});
        store::Exec(tx, item, {day, "9:05", MORNING " {\\}"});
        tx.Commit();
    }

    orlamo::testing::RunResult Export(std::vector<std::string> args) {
        args.insert(args.begin(), {"export", "--db", location});
        return RunProgram(orlamo::testing::BinDir() / "orlamo-cli", args);
    }
    std::vector<std::string> Statuses() {
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        std::vector<std::string> out;
        for (const store::Row& r : store::Query(tx, "select STATUS from PROGRAM order by DATEKEY DESC"))
            out.push_back(r[0].IsNull() ? "<null>" : r[0].AsBytes());
        return out;
    }
    fs::path Folder(const std::string& name) {
        fs::create_directories(dir / name);
        return dir / name;
    }

    orlamo::testing::TempDir dir;
    std::string location = (dir / store::kStoreFileName).string();
};

TEST_F(CliExport, WritesTheDateInListOrderAndCommitsTheStatuses) {
    const fs::path out = Folder("out");
    const auto r = Export({"--date", "05.01.2024", "--adapt", "--out", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Paths as Windows-1251 text, newest saved first.
    EXPECT_EQ(r.out, (out / "NTV_S plus.txt").string() + "\n" + out.string() + "/" CULTURE "_A.txt\n" +
                         (out / "a.doc").string() + "\n");
    // The same document the window's export writes (the header and the shifted times).
    EXPECT_EQ(ReadFile(out / "NTV_S plus.txt"), ReadFile(orlamo::testing::TestDataDir() / "export/txt/303.txt"));
    EXPECT_EQ(ReadFile(out / cp1251::ToUtf8(CULTURE "_A.txt")),
              "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0\x20\xE0\xE4\xE0\xEF\xF2\xE8\xF0\xEE\xE2\xE0\xED\xED\xE0\xFF\x20"
              "\xEA\x20\xF7\xE0\xF1\xEE\xE2\xEE\xEC\xF3\x20\xEF\xEE\xFF\xF1\xF3\r\n" // "Программа ... поясу"
              "\xF1\xEC\xE5\xF9\xE5\xED\xE8\xE5: 2 \xF7. \xEE\xF2\xED\xEE\xF1\xE8\xF2\xE5\xEB\xFC\xED\xEE "
              "\xCC\xD1\xCA. \r\n\r\n9.30 " NEWS "\r\n"); // "смещение: 2 ч. относительно МСК. "
    EXPECT_EQ(ReadFile(out / "a.doc"), std::string("\0\xFF\r\n", 4));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
    // The other date is untouched; a null status stays null.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{EXPORTED, EXPORTED, "<null>", VIEWED}));
}

// --all takes every programme of the date, as glue and xmltv do; it and --keys exclude each other. The options
// may stand as --name=value, and the store's before the command name.
TEST_F(CliExport, AllIsEveryProgrammeOfTheDateAndOptionsMayBeJoinedToTheirValues) {
    const fs::path out = Folder("all");
    const auto r = RunProgram(orlamo::testing::BinDir() / "orlamo-cli",
                              {"--db=" + location, "export", "--date=05.01.2024", "--all", "--out=" + out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3) << r.out;
    EXPECT_EQ(Statuses(), (std::vector<std::string>{EXPORTED, EXPORTED, "<null>", VIEWED}));
    const auto both = Export({"--date", "05.01.2024", "--all", "--keys", "302", "--out", out.string()});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("--keys and --all exclude each other"), std::string::npos) << both.err;
}

TEST_F(CliExport, KeysFormatAndUtf8Paths) {
    const fs::path out =
        Folder("\xD0\x92\xD1\x8B\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0"); // "Выгрузка", UTF-8
    const auto r =
        Export({"--date", "05.01.2024", "--keys", "302,303", "--format", "rtf", "--out", out.string(), "--utf8"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string culture = cp1251::ToUtf8(CULTURE "_A.rtf");
    EXPECT_EQ(r.out, (out / "NTV_S plus.rtf").string() + "\n" + (out / culture).string() + "\n");
    // Without --adapt times stay as stored.
    EXPECT_NE(ReadFile(out / "NTV_S plus.rtf").find("23.15 \\'cd"), std::string::npos);
    EXPECT_NE(ReadFile(out / culture).find("7:30 \\'cd"), std::string::npos);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{EXPORTED, EXPORTED, "<null>", VIEWED}));
}

// Former bug: a relative --out folder was joined to itself (out/out/...) and the export failed.
TEST_F(CliExport, RelativeOutFolderIsTakenFromTheCurrentFolder) {
    const fs::path work = Folder("work");
    CurrentFolder here(work);
    struct Case {
        std::vector<std::string> args;
        fs::path folder; // where the files must land, under `work`
    } cases[] = {
        {{"--out", "out"}, "out"},
        {{"--out", "./a/../b/"}, "b"},
        {{"--out", "Выгрузка", "--utf8"}, "Выгрузка"},
    };
    fs::create_directories(work / "a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        fs::create_directories(work / c.folder);
        std::vector<std::string> args = {"--date", "05.01.2024", "--keys", "301,303"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Export(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadFile(work / c.folder / "a.doc"), std::string("\0\xFF\r\n", 4));
        EXPECT_TRUE(fs::exists(work / c.folder / "NTV_S plus.txt"));
        EXPECT_EQ(std::distance(fs::directory_iterator(work / c.folder), fs::directory_iterator()), 2);
        // Each path on stdout names the file written, from any folder.
        std::istringstream lines(r.out);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_TRUE(fs::path(line).is_absolute()) << line;
            EXPECT_TRUE(fs::equivalent(line, work / c.folder / fs::path(line).filename())) << line;
        }
        EXPECT_EQ(count, 2);
    }
}

TEST_F(CliExport, ExistingFileIsKeptUnlessForced) {
    const fs::path out = Folder("out");
    WriteFile(out / "a.doc", "mine");
    auto r = Export({"--date", "05.01.2024", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((out / "a.doc").string()), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out / "a.doc"), "mine");
    EXPECT_TRUE(fs::exists(out / "NTV_S plus.txt")); // the others are written all the same

    r = Export({"--date", "05.01.2024", "--keys", "301", "--force", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(out / "a.doc"), std::string("\0\xFF\r\n", 4));
}

TEST_F(CliExport, SymbolicLinkInAFilesPlaceIsRefusedEvenWhenForced) {
    const fs::path out = Folder("out"), outside = Folder("outside");
    WriteFile(outside / "victim.txt", "precious");
    fs::create_symlink(outside / "victim.txt", out / "a.doc");
    auto r = Export({"--date", "05.01.2024", "--keys", "301", "--force", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Файл " + (out / "a.doc").string() + " не записан: на его месте символическая ссылка.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(outside / "victim.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(out / "a.doc"));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{VIEWED, VIEWED, "<null>", VIEWED}));
}

// A folder that fills: the file that does not fit is named with the reason (exit 1); nothing stands under its name,
// no temporary file is left, and only the programme written before it is marked. A later run has nothing to keep.
TEST_F(CliExport, AFullFolderLeavesNoCutFileAndMarksOnlyWhatIsWritten) {
    SmallFileSystem out(64 * 1024);
    if (!out.Mounted()) GTEST_SKIP() << out.Why();
    {
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        store::Exec(tx, "update PROGRAM set TEXT = ? where DATEKEY = 302", {std::string(100 * 1024, 'x')});
        tx.Commit();
    }
    auto r = Export({"--date", "05.01.2024", "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    const std::string culture = cp1251::ToUtf8(CULTURE "_A.txt");
    EXPECT_NE(r.err.find("Не удалось записать файл " + (out / culture).string() + ": No space left on device\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, (out / "NTV_S plus.txt").string() + "\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"NTV_S plus.txt"});
    EXPECT_EQ(Statuses(), (std::vector<std::string>{EXPORTED, VIEWED, "<null>", VIEWED}));

    // Without --force a later run keeps only what stands there, and the file that did not fit is tried again.
    r = Export({"--date", "05.01.2024", "--keys", "302", "--out", out.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

// A standard output that takes nothing: each path goes out before its programme is marked, so the first file is
// written, its path is refused, the export ends there (exit 1) and nothing is marked.
TEST_F(CliExport, AFullStandardOutputMarksNothing) {
    const fs::path out = Folder("out");
    const auto r = RunProgramWritingTo("/dev/full", orlamo::testing::BinDir() / "orlamo-cli",
                                       {"export", "--db", location, "--date", "05.01.2024", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write standard output: No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(Statuses(), (std::vector<std::string>{VIEWED, VIEWED, "<null>", VIEWED}));
    EXPECT_FALSE(fs::exists(out / cp1251::ToUtf8(CULTURE "_A.txt")));
}

// Two programmes of one file name on a date (the server sent the programme again): with --force the newer one is
// written under the name and the older one beside it, numbered, in every run; both are marked.
TEST_F(CliExport, TheNewerOfTwoProgrammesOfOneNameKeepsTheName) {
    {
        store::Database db = store::Database::Attach(location, store::kStoreUser, store::kDefaultStorePassword);
        store::Transaction tx(db);
        tx.Start();
        store::Exec(tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, TYPES, TEXT, SHIFTTIME, "
                    "STATUS) values (?, ?, ?, 'A', '', 'TXT', ?, 0, ?)",
                    {304, store::Date{2024, 1, 5}, CULTURE, "newer", VIEWED});
        tx.Commit();
    }
    const fs::path out = Folder("out");
    const std::string name = cp1251::ToUtf8(CULTURE "_A.txt"), numbered = cp1251::ToUtf8(CULTURE "_A (2).txt");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const auto r = Export({"--date", "05.01.2024", "--keys", "304,302", "--force", "--out", out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, out.string() + "/" CULTURE "_A.txt\n" + out.string() + "/" CULTURE "_A (2).txt\n");
        // stdout is data (Windows-1251); stderr a message for people, the path as the file system spells it.
        EXPECT_EQ(r.err,
                  "a newer programme of this export has the name, written as: " + (out / numbered).string() + "\n");
        EXPECT_EQ(ReadFile(out / name), "newer\r\n");
        EXPECT_EQ(ReadFile(out / numbered), "7:30 " NEWS "\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
        EXPECT_EQ(Statuses(), (std::vector<std::string>{EXPORTED, VIEWED, EXPORTED, "<null>", VIEWED}));
    }
}

TEST_F(CliExport, BadInputIsRefusedBeforeAnythingIsWritten) {
    const fs::path out = Folder("out");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--date", "05.01.2024"}, "--out"},
        {{"--out", out.string()}, "--date"},
        {{"--date", "2024-01-05", "--out", out.string()}, "dd.mm.yyyy"},
        {{"--date", "05.13.2024", "--out", out.string()}, "dd.mm.yyyy"},
        {{"--date", "05.01.2024", "--format", "doc", "--out", out.string()}, "doc"},
        {{"--date", "05.01.2024", "--keys", "301,201", "--out", out.string()}, "201"},
        {{"--date", "05.01.2024", "--keys", "3x", "--out", out.string()}, "--keys"},
        {{"--date", "05.01.2024", "--out", (dir / "missing").string()}, "missing"},
    };
    for (const auto& c : cases) {
        const auto r = Export(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const auto r =
        RunProgram(orlamo::testing::BinDir() / "orlamo-cli",
                   {"export", "--db", (dir / "none.gdb").string(), "--date", "05.01.2024", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no store"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{VIEWED, VIEWED, "<null>", VIEWED}));

    // A file that is no store: the same plain words as in the window, in the terminal's UTF-8, and exit 1.
    const fs::path damaged = dir / "damaged.gdb";
    WriteFile(damaged, std::string(20000, 'Z'));
    const std::vector<std::vector<std::string>> commands = {
        {"export", "--db", damaged.string(), "--date", "05.01.2024", "--out", out.string()},
        {"glue", "--db", damaged.string(), "--date", "05.01.2024", "--all"},
        {"check", "--db", damaged.string()},
    };
    for (const auto& command : commands) {
        const auto d = RunProgram(orlamo::testing::BinDir() / "orlamo-cli", command);
        EXPECT_EQ(d.exitCode, 1) << command[0];
        EXPECT_NE(d.err.find("Файл " + damaged.string() + " — не база данных программы"), std::string::npos) << d.err;
        EXPECT_EQ(d.err.find("file is not a valid database\n"), std::string::npos) << "the engine's text alone";
    }

    // A sound store that no program holds: the engine's report, exit 0 (and no crash of its threads at exit).
    const fs::path sound = dir / "sound.gdb";
    store::OpenOrCreateStore(sound.string(), store::kDefaultStorePassword).Detach();
    const auto c = RunProgram(orlamo::testing::BinDir() / "orlamo-cli", {"check", "--db", sound.string()});
    EXPECT_EQ(c.exitCode, 0) << c.err;
    EXPECT_NE(c.out.find("Validation finished"), std::string::npos) << c.out;
}

} // namespace
