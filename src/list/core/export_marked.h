// Export of the marked programmes of the list to files: one file per programme, an attached file byte for byte,
// any other programme as a TXT, RTF or DOS document of its text or broadcast items, times adapted to the time zone
// when asked; each programme whose file is in place gets the status "Выгружен в файл.". Window-free: the save dialog,
// the overwrite question and the row refresh are reached through ExportHost.
#pragma once

#include "store/database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::list {

// Why the save dialog is shown: for the first marked programme, or after the user refused to overwrite a file.
enum class SaveDialogReason { FirstMarked, OverwriteRefused };

// What the export needs of its user. The window answers with its save dialog and message boxes; tests and
// orlamo-cli answer without asking anyone.
class ExportHost {
public:
    virtual ~ExportHost() = default;
    // The save dialog (no filter, no default extension, no overwrite prompt of its own), opened in `folder` with
    // `proposedName` proposed. Returns the confirmed full path, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> ChooseSaveFile(const std::filesystem::path& folder,
                                                                const std::filesystem::path& proposedName,
                                                                SaveDialogReason reason) = 0;
    // A question with Yes and No (question icon); true for Yes. Texts are Windows-1251 bytes.
    virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;
    // The programme `dateKey` was written to `file` and its status set: the window refreshes that row.
    virtual void Exported(std::int64_t dateKey, const std::filesystem::path& file) = 0;
    // The file of programme `dateKey` is in place, whole, as `file`; its status is not set yet. `numbered`: under a
    // numbered name ("NAME (2).EXT", see ExportMarked), its own name being that of a newer programme of the same
    // export or of a file this export has written. An exception raised here ends the export with this programme's
    // status unchanged (orlamo-cli: its path could not be reported).
    virtual void Written(std::int64_t dateKey, const std::filesystem::path& file, bool numbered) {
        (void)dateKey;
        (void)file;
        (void)numbered;
    }
    // `done` of the `total` marked programmes are behind (written or skipped); before the first and after each.
    virtual void Progress(int done, int total) {
        (void)done;
        (void)total;
    }
};

struct ExportOptions {
    int fileFormat = 0;     // FileFormat: 0 TXT, 1 RTF, 2 DOS; another value writes TXT with ".txt"
    bool shiftTime = false; // the ShiftTime option: adapt times to each programme's SHIFTTIME
    // Where programmes shown no dialog are written: the folder of the last confirmed save dialog, at first the
    // working folder. The export moves it along with every dialog confirmed during the run.
    std::filesystem::path folder;
};

struct ExportResult {
    int marked = 0;                           // programmes given
    std::vector<std::int64_t> exported;       // keys written, in the order given
    std::vector<std::filesystem::path> files; // the file of each key in `exported`
    std::vector<std::int64_t> skipped;        // keys whose dialog was cancelled
    std::filesystem::path folder;             // the export folder afterwards (keep it for the next export)
};

// The file name of one programme as Windows-1251 text, reduced to its last path component (whatever precedes
// the last '\', '/' or ':' is dropped, so a name from the server never leaves the export folder): a FILENAME of
// 2 characters or more, trimmed, as it stands; otherwise CHENELID + "_" + VARIANT + " " + SUBVARIANT, trimmed,
// with ".rtf" for FileFormat 1 and ".txt" for any other.
std::string ExportFileName(std::string_view fileName, std::string_view chenelId, std::string_view variant,
                           std::string_view subVariant, int fileFormat);

// `name` with " (N)" before its extension (the part from its last '.', unless that is its first byte), or at its end
// when it has none: "Первый канал_A Анонсы (2).txt", "report (3).doc", "README (2)". Bytes other than '.' are kept
// as they are, so the name may be Windows-1251 text or a file system's UTF-8.
std::string NumberedFileName(std::string_view name, int number);

// The text of programme `dateKey` before formatting: its broadcast items in the order of arrival, one line each
// ("EFIRTIME TEXT", or TEXT alone when EFIRTIME is empty), or its TEXT as stored when it has none; with
// `shiftTime` and a SHIFTTIME other than 0, the time-zone header followed by the text with its times shifted.
// Lines end with CR LF except those of the header. Raises StoreError when the key is unknown.
std::string ExportContent(store::Transaction& tx, std::int64_t dateKey, bool shiftTime);

// Exports the programmes `markedKeys` (the marked rows in list order). Only the first is shown the save dialog;
// the others are written under their own names into the export folder. Programmes of one export whose names are the
// same (letter case aside) never overwrite one another: the newest (highest DATEKEY) gets the name, each older one,
// newest first, the first of "NAME (2).EXT", "NAME (3).EXT", ... that no programme of the export has; and a file
// this export wrote is never written again by it (a name chosen in a dialog takes the next numbered name instead).
// An existing file is overwritten only when the user says Yes; No shows the save dialog for that programme, and a
// cancelled dialog skips it. Each file is written whole under a temporary name and renamed into place
// (platform::OutputFile) before its programme gets its status, which is committed at once. A file that cannot be
// written, a symbolic link in a file's place (never written through) or a failing statement raises
// (platform::OutputFileError, a std::filesystem::filesystem_error naming the file and the reason; StoreError) and
// ends the export with nothing under that file's name changed; programmes written before keep their new status.
ExportResult ExportMarked(store::Transaction& tx, const std::vector<std::int64_t>& markedKeys,
                          const ExportOptions& options, ExportHost& host);

} // namespace orlamo::list
