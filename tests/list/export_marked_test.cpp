// Export of marked programmes against a real store: file names, the composed content with the time-zone header,
// the one save dialog, golden documents in each format, attachments byte for byte, names that try to leave the
// export folder, the overwrite question, the status update, an export stopped by a file that cannot be written (a
// full folder among them, leaving the name as it was) and a symbolic link in a file's place, never written through,
// and programmes of the same file name, where the newest keeps the name.
#include "list/core/export_marked.h"

#include "platform/cp1251.h"
#include "platform/output_file.h"
#include "platform/w1251_literal.h"
#include "support/test_support.h"

#include "../store/store_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>

using namespace orlamo;
using namespace orlamo::list;
namespace fs = std::filesystem;
using orlamo::testing::ReadFile;
using orlamo::testing::SmallFileSystem;
using orlamo::testing::WriteFile;

namespace {

// These literals hold Windows-1251 bytes, the encoding the tests store in and expect from the
// database. They are macros so that the preprocessor can paste them between neighbouring literals,
// as in FIRST "_R Sub.txt". A hex escape swallows the hex digits that follow it, so text starting
// with 0-9 or A-F must go in a separate literal, or after a space as in FILM.
#define FIRST "\xCF\xE5\xF0\xE2\xFB\xE9\x20\xEA\xE0\xED\xE0\xEB"        // "Первый канал"
#define WEEK "\xCD\xE5\xE4\xE5\xEB\xFF"                                 // "Неделя"
#define NEWS "\xCD\xEE\xE2\xEE\xF1\xF2\xE8"                             // "Новости"
#define GOES_ON "\xCF\xF0\xEE\xE4\xEE\xEB\xE6\xE5\xED\xE8\xE5"          // "Продолжение"
#define MORNING "\xC4\xEE\xE1\xF0\xEE\xE5\x20\xF3\xF2\xF0\xEE"          // "Доброе утро"
#define NOTICE "\xC0\xED\xEE\xED\xF1"                                   // "Анонс"
// Ё (A8) and the quotation marks (AB, BB) lie outside the C0-FF block that holds the other Russian
// letters here, so this text also exercises their conversion in the golden documents.
#define FILM "\xC2 19:00 \xF4\xE8\xEB\xFC\xEC \xAB\xA8\xEB\xEA\xE8\xBB" // "В 19:00 фильм «Ёлки»"
#define CULTURE "\xCA\xF3\xEB\xFC\xF2\xF3\xF0\xE0"                      // "Культура"
#define EXPORTED "\xC2\xFB\xE3\xF0\xF3\xE6\xE5\xED\x20\xE2\x20\xF4\xE0\xE9\xEB\x2E" // "Выгружен в файл."
#define NEW_LOAD "\xCD\xEE\xE2\xE0\xFF\x20\xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE0\x21"     // "Новая загрузка!"
#define VIEWED "\xCF\xF0\xEE\xF1\xEC\xEE\xF2\xF0\xE5\xED\x2E"                       // "Просмотрен."
// "Программа адаптированная к часовому поясу\nсмещение: "
#define HEADER_START                                                                                                   \
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0\x20\xE0\xE4\xE0\xEF\xF2\xE8\xF0\xEE\xE2\xE0\xED\xED\xE0\xFF\x20\xEA\x20"     \
    "\xF7\xE0\xF1\xEE\xE2\xEE\xEC\xF3\x20\xEF\xEE\xFF\xF1\xF3\n\xF1\xEC\xE5\xF9\xE5\xED\xE8\xE5: "
// " ч. относительно МСК. \n\n"
#define HEADER_END " \xF7. \xEE\xF2\xED\xEE\xF1\xE8\xF2\xE5\xEB\xFC\xED\xEE \xCC\xD1\xCA. \n\n"

// The user of the export as a test scripts it: every dialog and question is recorded; a dialog is confirmed in
// `chooseIn` (or where it opened) under the proposed name unless `dialog` answers otherwise; questions are
// answered from `answers`, Yes when it runs out.
class RecordingHost : public ExportHost {
public:
    struct Dialog {
        fs::path folder, name;
        SaveDialogReason reason;
    };
    std::optional<fs::path> ChooseSaveFile(const fs::path& folder, const fs::path& proposedName,
                                           SaveDialogReason reason) override {
        dialogs.push_back({folder, proposedName, reason});
        if (dialog) return dialog(dialogs.back());
        return (chooseIn.empty() ? folder : chooseIn) / proposedName;
    }
    bool AskYesNo(std::string_view text, std::string_view caption) override {
        questions.push_back(std::string(text) + "|" + std::string(caption));
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Written(std::int64_t dateKey, const fs::path& file, bool isNumbered) override {
        if (isNumbered) numbered.push_back(dateKey);
        if (stopAtWritten && *stopAtWritten == dateKey) {
            EXPECT_TRUE(fs::exists(file)); // in place before its status is set
            throw std::runtime_error("the path cannot be reported");
        }
    }
    void Exported(std::int64_t dateKey, const fs::path& file) override {
        exported.push_back(dateKey);
        files.push_back(file);
    }

    fs::path chooseIn;
    std::function<std::optional<fs::path>(const Dialog&)> dialog;
    std::deque<bool> answers;
    std::vector<Dialog> dialogs;
    std::vector<std::string> questions;
    std::vector<std::int64_t> exported;
    std::vector<fs::path> files;
    std::vector<std::int64_t> numbered;        // told as written under a numbered name
    std::optional<std::int64_t> stopAtWritten; // Written raises for this key
};

// One PROGRAM row in the order the tests' brace lists use, so reordering fields changes what those
// lists mean. The optional fields keep NULL apart from an empty string: a NULL status, for
// example, is left NULL by an export.
struct Programme {
    std::int64_t key;
    const char* chenel;
    const char* variant;
    const char* subVariant;
    const char* types;
    std::optional<std::string> text;
    std::optional<std::string> fileName;
    int shift;
    std::optional<std::string> status;
};

class ExportMarkedTest : public store::testing::StoreTest {
protected:
    // The date is the same for every row, so tests tell programmes apart by key. An empty optional
    // is bound as a NULL value, an empty string as text.
    void Add(const Programme& p) {
        auto opt = [](const std::optional<std::string>& s) { return s ? store::Value(*s) : store::Value(); };
        store::Exec(*tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, SUBVARIANT, TYPES, TEXT, FILENAME, "
                    "SHIFTTIME, STATUS) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {p.key, store::Date{2024, 1, 5}, p.chenel, p.variant, p.subVariant, p.types, opt(p.text),
                     opt(p.fileName), p.shift, opt(p.status)});
    }
    // The time is stored exactly as given, with "." or ":", or empty. The expected documents list
    // items in the order of these calls, not by time: for 303, 23.15 comes before 9:05.
    void AddItem(std::int64_t key, const std::string& efirTime, const std::string& text) {
        store::Exec(*tx,
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) "
                    "values (?, ?, ?, ?, 'x', 'n', '')",
                    {key, store::Date{2024, 1, 5}, efirTime, text});
    }
    // A NULL status comes back as the text "<null>", which the status test relies on. A key
    // without a row makes at(0) throw instead of passing for an empty status.
    std::string Status(std::int64_t key) {
        return Column("select STATUS from PROGRAM where DATEKEY = " + std::to_string(key)).at(0);
    }
    // Three programmes of one date: a table with items (one without a time), a text with no items, and a table
    // shifted by 3 hours. List order is newest key first: 303, 302, 301.
    void AddThree() {
        Add({301, FIRST, "R", WEEK, "TAB", std::nullopt, std::nullopt, 0, NEW_LOAD});
        AddItem(301, "6.00", NEWS);
        AddItem(301, "", GOES_ON);
        AddItem(301, "07:30", MORNING);
        Add({302, CULTURE, "A", "", "TXT", NOTICE "\r\n" FILM "\r\n", std::string(""), 0, NEW_LOAD});
        Add({303, "NTV", "S", "plus", "TAB", std::nullopt, std::nullopt, 3, VIEWED});
        AddItem(303, "23.15", NEWS);
        AddItem(303, "9:05", MORNING " {\\}");
    }
    // Every file directly in a folder, by name.
    static std::vector<std::string> Names(const fs::path& folder) {
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with a fixed list. Subfolders are listed as well, which the test of names from
        // the server uses.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Missing parents are created too, and an existing folder is accepted, so "a/b/out" works in
    // one call.
    fs::path Folder(const std::string& name) {
        const fs::path p = dir / name;
        fs::create_directories(p);
        return p;
    }
};

// The variant "R" and sub-variant "Sub" are fixed, so a built name has the form channel_R Sub plus
// extension. Slash, backslash and colon each end a path component: "a\b:c/d" leaves "d", which
// becomes "d_R Sub.rtf" in format 1. Format 7 shows that an unknown format gets .txt.
TEST(ExportFileName, AttachedNamesAndBuiltNamesKeepOnlyTheLastPathComponent) {
    struct Case {
        const char* fileName;
        const char* chenel;
        int format;
        const char* expected;
    } cases[] = {
        {"report.doc", "Ch", 1, "report.doc"},      // attached: no extension, whatever the format
        {"  report.doc \t", "Ch", 0, "report.doc"}, // trimmed
        {"ab", "Ch", 0, "ab"},                      // two characters are an attached file's name
        {"x", "Ch", 0, "Ch_R Sub.txt"},             // one character is none
        {"", "  Ch", 0, "Ch_R Sub.txt"},
        {"", "Ch", 1, "Ch_R Sub.rtf"},
        {"", "Ch", 2, "Ch_R Sub.txt"},
        {"", "Ch", 7, "Ch_R Sub.txt"},
        {"", FIRST, 0, FIRST "_R Sub.txt"},
        // A name from the server never leaves the export folder.
        {"../../etc/passwd", "Ch", 0, "passwd"},
        {"..\\..\\win.ini", "Ch", 0, "win.ini"},
        {"C:report.doc", "Ch", 0, "report.doc"},
        {"", "../../up", 0, "up_R Sub.txt"},
        {"", "a\\b:c/d", 1, "d_R Sub.rtf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFileName(c.fileName, c.chenel, "R", "Sub", c.format), c.expected) << c.fileName << c.chenel;
}

// The header needs both the flag and a nonzero SHIFTTIME. Shifting wraps at midnight and rewrites
// the time with a dot and no leading zero: 23.15 plus 3 hours gives 2.15, and 9:05 gives 12.05.
// With no shift the stored spelling stays, as with 07:30 in programme 301.
TEST_F(ExportMarkedTest, ContentIsItemsOrStoredTextWithTheHeaderOnlyWhenShifted) {
    AddThree();
    // Times inside a stored text are shifted like item times: 7:30 with -2 becomes 5.30. The text
    // has no final line break, and the composed content adds none.
    Add({304, "Neg", "R", "", "TXT", "7:30 " NEWS, std::nullopt, -2, std::nullopt});
    // A NULL text counts as empty content, so with a shift of 4 the header alone is expected.
    Add({305, "Empty", "R", "", "TXT", std::nullopt, std::nullopt, 4, std::nullopt});
    struct Case {
        std::int64_t key;
        bool shiftTime;
        std::string expected;
    } cases[] = {
        {301, true, "6.00 " NEWS "\r\n" GOES_ON "\r\n07:30 " MORNING "\r\n"}, // SHIFTTIME 0: times as stored
        {302, true, NOTICE "\r\n" FILM "\r\n"},
        {303, false, "23.15 " NEWS "\r\n9:05 " MORNING " {\\}\r\n"},
        {303, true, HEADER_START "3" HEADER_END "2.15 " NEWS "\r\n12.05 " MORNING " {\\}\r\n"},
        {304, true, HEADER_START "-2" HEADER_END "5.30 " NEWS},
        {305, true, HEADER_START "4" HEADER_END},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportContent(*tx, c.key, c.shiftTime), c.expected) << c.key << " " << c.shiftTime;
    // A key without a programme is an error, not an empty document.
    EXPECT_THROW(ExportContent(*tx, 999, false), store::StoreError);
}

// Three marked programmes give one dialog; all three files land in the folder chosen there and match the golden
// documents byte for byte. ORLAMO_WRITE_GOLDEN=1 writes the golden files anew (look at them before committing).
TEST_F(ExportMarkedTest, ThreeMarkedGiveOneDialogAndGoldenFilesInEachFormat) {
    AddThree();
    const fs::path golden = orlamo::testing::TestDataDir() / "export";
    const bool writeGolden = std::getenv("ORLAMO_WRITE_GOLDEN") != nullptr;
    struct Case {
        int format;
        const char* dir;
        const char* ext;
    } cases[] = {{0, "txt", ".txt"}, {1, "rtf", ".rtf"}, {2, "dos", ".txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        // The starting folder and the chosen one differ, so the later check that `work` is still
        // empty proves that the second and third files, which get no dialog, follow the choice
        // made for the first.
        const fs::path work = Folder(std::string("work-") + c.dir), chosen = Folder(std::string("chosen-") + c.dir);
        RecordingHost host;
        host.chooseIn = chosen;
        const ExportResult r = ExportMarked(*tx, {303, 302, 301}, {c.format, true, work}, host);

        ASSERT_EQ(host.dialogs.size(), 1u);
        EXPECT_EQ(host.dialogs[0].folder, work);
        EXPECT_EQ(host.dialogs[0].name, fs::path(std::string("NTV_S plus") + c.ext));
        EXPECT_EQ(host.dialogs[0].reason, SaveDialogReason::FirstMarked);
        // Both folders are new for each format, so no target exists yet and there is nothing to
        // ask about overwriting.
        EXPECT_TRUE(host.questions.empty());
        EXPECT_EQ(r.marked, 3);
        EXPECT_EQ(r.exported, (std::vector<std::int64_t>{303, 302, 301}));
        EXPECT_EQ(host.exported, r.exported);
        EXPECT_EQ(r.folder, chosen);
        EXPECT_TRUE(fs::is_empty(work));
        // Names on disk are UTF-8.
        const std::vector<std::string> names = {"NTV_S plus" + std::string(c.ext),
                                                cp1251::ToUtf8(CULTURE "_A" + std::string(c.ext)),
                                                cp1251::ToUtf8(FIRST "_R " WEEK + std::string(c.ext))};
        ASSERT_EQ(r.files.size(), 3u);
        // `names`, `r.files` and `r.exported` run in the marked order 303, 302, 301, so one index
        // serves them all.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(r.files[i], chosen / names[i]);
            // Golden files are named by key, for example txt/303.txt, which keeps their names
            // plain ASCII although the exported names contain Cyrillic.
            const fs::path expected = golden / c.dir / (std::to_string(r.exported[i]) + c.ext);
            // In this mode the comparison below reads back the bytes just copied, so it says
            // nothing about whether the output is right.
            if (writeGolden) {
                fs::create_directories(expected.parent_path());
                WriteFile(expected, ReadFile(r.files[i]));
            }
            EXPECT_EQ(ReadFile(r.files[i]), ReadFile(expected)) << expected;
        }
    }
}

TEST_F(ExportMarkedTest, AttachmentIsWrittenByteForByteInEveryFormat) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // The right side is built before the append, so the result is 256 + 4 + 256 = 516 bytes. It
    // holds every byte value, including zero, and line breaks in mixed order, so cutting at a zero
    // byte or normalising line ends would show.
    bytes += "\r\n\n\r" + bytes;
    // The shift of 3, together with the time-shift flag below, would give a text a header and
    // moved times; an attachment must get neither. The spaces around the name are trimmed.
    Add({401, "Ch", "R", "", "FIL", bytes, std::string(" report.doc "), 3, std::nullopt});
    for (int format : {0, 1, 2, 5}) {
        SCOPED_TRACE(format);
        const fs::path out = Folder("out" + std::to_string(format));
        RecordingHost host;
        const ExportResult r = ExportMarked(*tx, {401}, {format, true, out}, host);
        ASSERT_EQ(r.files, std::vector<fs::path>{out / "report.doc"});
        EXPECT_EQ(ReadFile(out / "report.doc"), bytes);
    }
}

// Two levels up from a/b/out is a, so a name that climbed out would appear in one of the parent
// folders listed below, still inside the test's own directory. The hostile names belong to the
// second and third programmes, which are written without a dialog. An empty sub-variant leaves no
// trailing space: "Ch_R.txt".
TEST_F(ExportMarkedTest, NamesFromTheServerLandInTheExportFolder) {
    Add({503, "Ch", "R", "", "TXT", std::string("first"), std::nullopt, 0, std::nullopt});
    Add({502, "Ch", "R", "", "FIL", std::string("attached"), std::string("../../escape.bin"), 0, std::nullopt});
    Add({501, "..\\..\\up", "R", "x", "TXT", std::string("text"), std::nullopt, 0, std::nullopt});
    const fs::path out = Folder("a/b/out");
    RecordingHost host;
    ExportMarked(*tx, {503, 502, 501}, {0, false, out}, host);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"Ch_R.txt", "escape.bin", "up_R x.txt"}));
    EXPECT_EQ(Names(dir / "a/b"), std::vector<std::string>{"out"});
    EXPECT_EQ(Names(dir / "a"), std::vector<std::string>{"b"});
    EXPECT_EQ(ReadFile(out / "escape.bin"), "attached");
}

TEST_F(ExportMarkedTest, StatusBecomesExportedExceptWhereItIsNull) {
    struct Case {
        std::int64_t key;
        std::optional<std::string> before;
        const char* after;
    } cases[] = {
        {604, NEW_LOAD, EXPORTED},
        {603, VIEWED, EXPORTED},
        {602, EXPORTED, EXPORTED},
        {601, std::nullopt, "<null>"}, // content never downloaded: written, status left alone
    };
    for (const auto& c : cases)
        Add({c.key, "Ch", "R", std::to_string(c.key).c_str(), "TXT", std::string("t"), std::nullopt, 0, c.before});
    // Another programme of the store is not touched.
    Add({600, "Other", "R", "", "TXT", std::string("t"), std::nullopt, 0, std::string(NEW_LOAD)});
    const fs::path out = Folder("out");
    RecordingHost host;
    const ExportResult r = ExportMarked(*tx, {604, 603, 602, 601}, {0, false, out}, host);
    EXPECT_EQ(r.exported.size(), 4u);
    tx->Rollback(); // a crash right after: the files are written, so are their statuses
    tx->Start();
    // The rows are still found after the rollback, so the export's commit also covered the inserts
    // made earlier in the same transaction.
    for (const auto& c : cases)
        EXPECT_EQ(Status(c.key), c.after) << c.key;
    EXPECT_EQ(Status(600), NEW_LOAD);
    // The stored text "t" gained a line break, which the composed content does not have by itself,
    // so it is added when the document is written.
    EXPECT_EQ(ReadFile(out / "Ch_R 601.txt"), "t\r\n");
}

// An empty selection must return before the first dialog, or the user would be asked for a name
// for nothing.
TEST_F(ExportMarkedTest, NothingMarkedShowsNothingAndWritesNothing) {
    AddThree();
    RecordingHost host;
    const ExportResult r = ExportMarked(*tx, {}, {0, false, Folder("out")}, host);
    EXPECT_EQ(r.marked, 0);
    EXPECT_TRUE(host.dialogs.empty());
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST_F(ExportMarkedTest, CancelledFirstDialogSkipsOnlyTheFirstProgramme) {
    AddThree();
    const fs::path work = Folder("work");
    RecordingHost host;
    // An empty optional is the answer to each dialog, yet only one is expected: after the cancel,
    // 302 and 301 are written without asking, to the folder the export started with.
    host.dialog = [](const RecordingHost::Dialog&) { return std::nullopt; };
    const ExportResult r = ExportMarked(*tx, {303, 302, 301}, {0, false, work}, host);
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(r.skipped, std::vector<std::int64_t>{303});
    EXPECT_EQ(r.exported, (std::vector<std::int64_t>{302, 301}));
    EXPECT_EQ(r.folder, work);
    EXPECT_EQ(Names(work).size(), 2u);
    EXPECT_EQ(Status(303), VIEWED);
    EXPECT_EQ(Status(302), EXPORTED);
}

TEST_F(ExportMarkedTest, ExistingFileIsOverwrittenOnlyOnYes) {
    Add({701, "Ch", "R", "", "TXT", std::string("new"), std::nullopt, 0, std::string(VIEWED)});
    const char* question =
        "\xD4\xE0\xE9\xEB\x20\xF1\x20\xF2\xE0\xEA\xE8\xEC\x20\xE8\xEC\xE5\xED\xE5\xEC\x20\xF3\xE6"
        "\xE5\x20\xF1\xF3\xF9\xE5\xF1\xF2\xE2\xF3\xE5\xF2\x2E" // "Файл с таким именем уже существует."
        "|\xCF\xE5\xF0\xE5\xE7\xE0\xEF\xE8\xF1\xE0\xF2\xFC\x20\xF4\xE0\xE9\xEB\x3F"; // "Перезаписать файл?"
    // What the user does in the second dialog, which opens only after No to overwriting. None
    // marks the case where it must not open.
    enum class Second { None, Cancel, OtherExistingName };
    struct Case {
        const char* name;
        bool yes;
        Second second;
        const char* oldFileAfter;
        const char* otherFileAfter;
        const char* status;
    } cases[] = {
        {"yes", true, Second::None, "new\r\n", "other", EXPORTED},
        {"no then cancel", false, Second::Cancel, "old", "other", VIEWED},
        // The name confirmed after No is written without asking again, though it exists too.
        {"no then another name", false, Second::OtherExistingName, "old", "new\r\n", EXPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one programme, and a successful export leaves it marked as exported, so
        // the status is set back before each run.
        store::Exec(*tx, "update PROGRAM set STATUS = ? where DATEKEY = 701", {VIEWED});
        const fs::path out = Folder(c.name), other = out / "other.txt";
        WriteFile(out / "Ch_R.txt", "old");
        WriteFile(other, "other");
        RecordingHost host;
        host.answers = {c.yes};
        // The first dialog confirms the proposed Ch_R.txt, which exists and so raises the
        // question. After No a dialog with another reason opens, proposing the same path again. In
        // the last case it returns other.txt, leaving "old" in Ch_R.txt and "new" with a line
        // break in other.txt.
        host.dialog = [&](const RecordingHost::Dialog& d) -> std::optional<fs::path> {
            if (d.reason == SaveDialogReason::FirstMarked) return d.folder / d.name;
            EXPECT_EQ(d.folder / d.name, out / "Ch_R.txt");
            if (c.second == Second::Cancel) return std::nullopt;
            return other;
        };
        const ExportResult r = ExportMarked(*tx, {701}, {0, false, out}, host);
        // Exactly one question is expected. The host would answer a second one Yes by default, so
        // only this comparison shows that other.txt is overwritten without asking.
        EXPECT_EQ(host.questions, std::vector<std::string>{question});
        EXPECT_EQ(host.dialogs.size(), c.second == Second::None ? 1u : 2u);
        EXPECT_EQ(ReadFile(out / "Ch_R.txt"), c.oldFileAfter);
        EXPECT_EQ(ReadFile(other), c.otherFileAfter);
        EXPECT_EQ(Status(701), c.status);
        EXPECT_EQ(r.skipped.size(), c.second == Second::Cancel ? 1u : 0u);
    }
}

// The programmes run in the order A, B, C. A is written and its status stored before B fails; the
// exception then leaves ExportMarked, so C is never tried. A folder in the file's place raises no
// overwrite question.
TEST_F(ExportMarkedTest, UnwritableFileStopsTheExportAndKeepsEarlierStatuses) {
    Add({803, "A", "R", "", "TXT", std::string("a"), std::nullopt, 0, std::string(VIEWED)});
    Add({802, "B", "R", "", "TXT", std::string("b"), std::nullopt, 0, std::string(VIEWED)});
    Add({801, "C", "R", "", "TXT", std::string("c"), std::nullopt, 0, std::string(VIEWED)});
    const fs::path out = Folder("out");
    fs::create_directory(out / "B_R.txt"); // a folder where B's file should go
    RecordingHost host;
    EXPECT_THROW(ExportMarked(*tx, {803, 802, 801}, {0, false, out}, host), fs::filesystem_error);
    EXPECT_EQ(host.exported, std::vector<std::int64_t>{803});
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(Status(803), EXPORTED);
    EXPECT_EQ(Status(802), VIEWED);
    EXPECT_EQ(Status(801), VIEWED);
    EXPECT_FALSE(fs::exists(out / "C_R.txt"));
}

// A folder that fills (a small file system of its own): the programme whose file does not fit ends the export with
// the file and the reason named; the older file under its name stays whole and no temporary file is left; only the
// programmes whose files are in place are marked.
TEST_F(ExportMarkedTest, AFullFolderLeavesTheNameAsItWasAndMarksOnlyWhatIsInPlace) {
    SmallFileSystem out(64 * 1024);
    if (!out.Mounted()) GTEST_SKIP() << out.Why();
    Add({1003, "A", "R", "", "TXT", std::string("a"), std::nullopt, 0, std::string(VIEWED)});
    Add({1002, "B", "R", "", "TXT", std::string(100 * 1024, 'b'), std::nullopt, 0, std::string(VIEWED)});
    Add({1001, "C", "R", "", "TXT", std::string("c"), std::nullopt, 0, std::string(VIEWED)});
    WriteFile(out / "B_R.txt", "B as exported before");
    RecordingHost host; // the overwrite question is answered Yes
    try {
        ExportMarked(*tx, {1003, 1002, 1001}, {0, false, out.path()}, host);
        ADD_FAILURE() << "exported into a full folder";
    } catch (const platform::OutputFileError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Не удалось записать файл "_w1251) + (out / "B_R.txt").string() +
                                             ": No space left on device");
    }
    EXPECT_EQ(host.exported, std::vector<std::int64_t>{1003});
    EXPECT_EQ(orlamo::testing::FileFingerprint(out / "B_R.txt"), orlamo::testing::Fingerprint("B as exported before"));
    EXPECT_EQ(Names(out.path()), (std::vector<std::string>{"A_R.txt", "B_R.txt"}));
    tx->Rollback(); // what was committed
    tx->Start();
    EXPECT_EQ(Status(1003), EXPORTED);
    EXPECT_EQ(Status(1002), VIEWED);
    EXPECT_EQ(Status(1001), VIEWED);
}

// A file in place whose report fails (orlamo-cli's path line on a full stdout) leaves its programme unmarked.
TEST_F(ExportMarkedTest, AProgrammeIsMarkedOnlyAfterItsFileIsReported) {
    Add({1102, "A", "R", "", "TXT", std::string("a"), std::nullopt, 0, std::string(VIEWED)});
    Add({1101, "B", "R", "", "TXT", std::string("b"), std::nullopt, 0, std::string(VIEWED)});
    const fs::path out = Folder("out");
    RecordingHost host;
    host.stopAtWritten = 1101;
    EXPECT_THROW(ExportMarked(*tx, {1102, 1101}, {0, false, out}, host), std::runtime_error);
    tx->Rollback();
    tx->Start();
    EXPECT_EQ(Status(1102), EXPORTED);
    EXPECT_EQ(Status(1101), VIEWED);
}

// Programmes of one export with the same file name: whatever the order they come in, the newest (highest key) gets
// the name and the older ones, newest first, the free numbered names beside it; none overwrites another and all
// are marked. A file this export wrote is not asked about; one left by an earlier export is.
TEST_F(ExportMarkedTest, TheNewestOfTheSameNameKeepsItAndTheOlderAreNumbered) {
    // Two "Первый канал_A Анонсы" of one date, a third older one, an attached "report.doc" twice, a programme whose
    // own name is the first numbered one, and two names that differ only in letter case.
    Add({1207, FIRST, "A", NOTICE, "TXT", std::string("newest"), std::nullopt, 0, std::string(NEW_LOAD)});
    Add({1205, FIRST, "A", NOTICE, "TXT", std::string("older"), std::nullopt, 0, std::string(NEW_LOAD)});
    Add({1201, FIRST, "A", NOTICE, "TXT", std::string("oldest"), std::nullopt, 0, std::string(NEW_LOAD)});
    Add({1206, "Ch", "R", "", "FIL", std::string("new doc"), std::string("report.doc"), 0, std::string(NEW_LOAD)});
    Add({1202, "Ch", "R", "", "FIL", std::string("old doc"), std::string("report.doc"), 0, std::string(NEW_LOAD)});
    Add({1204, FIRST, "A", NOTICE " (2)", "TXT", std::string("own name"), std::nullopt, 0, std::string(NEW_LOAD)});
    Add({1208, "NTV", "R", "", "TXT", std::string("upper"), std::nullopt, 0, std::string(NEW_LOAD)});
    Add({1203, "ntv", "R", "", "TXT", std::string("lower"), std::nullopt, 0, std::string(NEW_LOAD)});
    const std::string first = cp1251::ToUtf8(FIRST "_A " NOTICE);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"NTV_R.txt", "upper\r\n"},         {"ntv_R (2).txt", "lower\r\n"},       {"report (2).doc", "old doc"},
        {"report.doc", "new doc"},          {first + " (2).txt", "own name\r\n"}, {first + " (3).txt", "older\r\n"},
        {first + " (4).txt", "oldest\r\n"}, {first + ".txt", "newest\r\n"},
    };
    struct Case {
        const char* what;
        std::vector<std::int64_t> order;
    } cases[] = {
        {"newest first, as the list shows them", {1208, 1207, 1206, 1205, 1204, 1203, 1202, 1201}},
        {"oldest first", {1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208}},
        {"mixed", {1205, 1203, 1207, 1202, 1201, 1208, 1204, 1206}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store::Exec(*tx, "update PROGRAM set STATUS = ?", {NEW_LOAD});
        const fs::path out = Folder(c.what);
        RecordingHost host;
        const ExportResult r = ExportMarked(*tx, c.order, {0, false, out}, host);
        EXPECT_TRUE(host.questions.empty());
        EXPECT_EQ(r.exported, c.order);
        std::vector<std::string> names;
        for (const auto& [name, content] : expected) {
            names.push_back(name);
            EXPECT_EQ(ReadFile(out / name), content) << name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(out), names);
        std::vector<std::int64_t> numbered = host.numbered;
        std::sort(numbered.begin(), numbered.end());
        EXPECT_EQ(numbered, (std::vector<std::int64_t>{1201, 1202, 1203, 1205}));
        for (const std::int64_t key : c.order)
            EXPECT_EQ(Status(key), EXPORTED) << key;
    }

    // Again into the same folder: the same names, each existing file asked about (Yes for all) and replaced.
    const fs::path again = dir / cases[0].what;
    RecordingHost host;
    ExportMarked(*tx, cases[0].order, {0, false, again}, host);
    EXPECT_EQ(host.questions.size(), expected.size());
    EXPECT_EQ(Names(again).size(), expected.size());
    EXPECT_EQ(ReadFile(again / (first + ".txt")), "newest\r\n");

    // The first dialog confirmed under the name of a later programme: that one goes beside it, not over it.
    const fs::path chosen = Folder("chosen");
    RecordingHost chooser;
    chooser.dialog = [&](const RecordingHost::Dialog&) { return chosen / "report.doc"; };
    const ExportResult r = ExportMarked(*tx, {1208, 1206}, {0, false, chosen}, chooser);
    EXPECT_TRUE(chooser.questions.empty());
    EXPECT_EQ(r.files, (std::vector<fs::path>{chosen / "report.doc", chosen / "report (2).doc"}));
    EXPECT_EQ(ReadFile(chosen / "report.doc"), "upper\r\n");
    EXPECT_EQ(ReadFile(chosen / "report (2).doc"), "new doc");
    EXPECT_EQ(chooser.numbered, std::vector<std::int64_t>{1206});
}

TEST(NumberedFileName, GoesBeforeTheExtension) {
    EXPECT_EQ(NumberedFileName(FIRST "_A " NOTICE ".txt", 2), FIRST "_A " NOTICE " (2).txt");
    EXPECT_EQ(NumberedFileName("archive.tar.gz", 3), "archive.tar (3).gz");
    EXPECT_EQ(NumberedFileName("README", 2), "README (2)");
    EXPECT_EQ(NumberedFileName(".profile", 2), ".profile (2)");
}

// The second link points to nothing. An existence check that follows links would call that name
// free, and opening it for writing would create the file outside, so the link itself has to be
// detected.
TEST_F(ExportMarkedTest, SymbolicLinkInAFilesPlaceIsRefusedAndNothingOutsideChanges) {
    Add({901, "Ch", "R", "", "TXT", std::string("new"), std::nullopt, 0, std::string(VIEWED)});
    const fs::path outside = Folder("outside");
    WriteFile(outside / "victim.txt", "precious");
    struct Case {
        const char* name;
        fs::path pointsTo;
    } cases[] = {{"to a file outside", outside / "victim.txt"}, {"to no file yet", outside / "created.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = Folder(c.name), target = out / "Ch_R.txt";
        fs::create_symlink(c.pointsTo, target);
        RecordingHost host; // the overwrite question, if asked, is answered Yes
        // A try block instead of EXPECT_THROW, because the message is checked too: it must name
        // the refused path. ADD_FAILURE covers the case where nothing is thrown.
        try {
            ExportMarked(*tx, {901}, {0, false, out}, host);
            ADD_FAILURE() << "exported through the link";
        } catch (const platform::OutputFileError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Файл "_w1251) + target.string() +
                                                 std::string(" не записан: на его месте символическая ссылка."_w1251));
        }
        EXPECT_TRUE(host.exported.empty());
        EXPECT_EQ(Status(901), VIEWED);
        EXPECT_EQ(ReadFile(outside / "victim.txt"), "precious");
        EXPECT_FALSE(fs::exists(outside / "created.txt"));
        // is_symlink looks at the link and not at its target, so this shows that the link was
        // neither replaced by a regular file nor removed.
        EXPECT_TRUE(fs::is_symlink(target));
    }
}

} // namespace
