// Export of marked programmes: file names, document content, the walk over the marked programmes with its one save
// dialog and the overwrite question, and the status each written programme gets.
#include "list/core/export_marked.h"

#include "platform/w1251_literal.h"

#include "platform/cp1251.h"
#include "platform/output_file.h"
#include "store/programme_status.h"
#include "store/store_error.h"
#include "text/documents.h"
#include "text/time_normalizer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace orlamo::list {

using namespace cp1251::literals;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileExists = "Файл с таким именем уже существует."_w1251;
constexpr std::string_view kOverwriteCaption = "Перезаписать файл?"_w1251;
constexpr std::string_view kShiftHeaderStart = "Программа адаптированная к часовому поясу\nсмещение: "_w1251;
constexpr std::string_view kShiftHeaderEnd = " ч. относительно МСК. \n\n"_w1251;
// The statements of an export, prepared once and run for each programme by its key. Blob texts are read inline
// (schedule texts are short), and the items are sorted rather than walked along the ID index, which would visit
// every item of the store for each programme.
class ProgrammeReader {
public:
    explicit ProgrammeReader(store::Transaction& tx)
        : programme_(tx, "select FILENAME, CHENELID, VARIANT, SUBVARIANT, SHIFTTIME, " + store::InlineBlob("TEXT") +
                             " from PROGRAM where DATEKEY = ?"),
          items_(tx, "select " + store::InlineBlob("EFIRTIME") + ", " + store::InlineBlob("TEXT") +
                         " from P where DATEKEY = ? order by ID + 0"),
          names_(tx, "select FILENAME, CHENELID, VARIANT, SUBVARIANT from PROGRAM where DATEKEY = ?") {}

    // The file name ExportFileName builds for `dateKey`; StoreError when the key is unknown.
    std::string FileName(std::int64_t dateKey, int fileFormat) {
        auto rows = names_.Query({dateKey});
        if (rows.empty()) throw store::StoreError("no programme with the key " + std::to_string(dateKey));
        const store::Row& r = rows.front();
        return ExportFileName(r["FILENAME"].BytesOrEmpty(), r["CHENELID"].BytesOrEmpty(), r["VARIANT"].BytesOrEmpty(),
                              r["SUBVARIANT"].BytesOrEmpty(), fileFormat);
    }

    // The programme's row, read by column name (one row a programme); StoreError when the key is unknown.
    store::Row Programme(std::int64_t dateKey) {
        auto rows = programme_.Query({dateKey});
        if (rows.empty()) throw store::StoreError("no programme with the key " + std::to_string(dateKey));
        return std::move(rows.front());
    }

    // See ExportContent; `programme` is the row Programme() gave for `dateKey`.
    std::string Content(std::int64_t dateKey, const store::Row& programme, bool shiftTime) {
        std::string content;
        bool anyItem = false;
        items_.ForEachRow({dateKey}, [&](store::Row&& item) {
            anyItem = true;
            if (!item_columns_) item_columns_.emplace(item.IndexOf("EFIRTIME"), item.IndexOf("TEXT"));
            const std::string& time = store::InlineBlobBytes(item, item_columns_->first);
            if (!time.empty()) {
                content += time;
                content += ' ';
            }
            content += store::InlineBlobBytes(item, item_columns_->second);
            content += "\r\n";
        });
        if (!anyItem) content = store::InlineBlobBytes(programme, programme.IndexOf("TEXT"));
        const store::Value& shiftColumn = programme["SHIFTTIME"];
        const int shift = shiftColumn.IsNull() ? 0 : static_cast<int>(shiftColumn.AsInt());
        if (shiftTime && shift != 0) {
            content = std::string(kShiftHeaderStart) + std::to_string(shift) + std::string(kShiftHeaderEnd) +
                      text::NormalizeTimes(content, shift, false, '.');
        }
        return content;
    }

private:
    store::Statement programme_;
    store::Statement items_;
    store::Statement names_;
    // The positions of an item's EFIRTIME and TEXT, found by name in the first item read.
    std::optional<std::pair<std::size_t, std::size_t>> item_columns_;
};

// A name as two names are the same on the file systems exports go to (Windows shares, FAT sticks): regardless of
// letter case.
std::string NameKey(std::string_view name) {
    return cp1251::Lower(name);
}

// The names of one export: programmes whose names are the same get distinct ones, the newest (highest key) its own
// name and each older one, newest first, the first free of "NAME (2).EXT", "NAME (3).EXT", ... (see ExportMarked).
// `built` gets the names as ExportFileName builds them.
std::vector<std::string> PlannedNames(ProgrammeReader& reader, const std::vector<std::int64_t>& keys, int fileFormat,
                                      std::vector<std::string>& built) {
    std::map<std::string, std::vector<std::size_t>> sameName; // name key -> positions in `keys`
    std::set<std::string> taken;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        built.push_back(reader.FileName(keys[i], fileFormat));
        sameName[NameKey(built.back())].push_back(i);
        taken.insert(NameKey(built.back()));
    }
    std::vector<std::string> names = built;
    for (auto& [key, positions] : sameName) {
        if (positions.size() < 2) continue;
        std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
        int number = 2;
        for (std::size_t k = 1; k < positions.size(); ++k) {
            std::string& name = names[positions[k]];
            std::string numbered;
            do {
                numbered = NumberedFileName(name, number++);
            } while (!taken.insert(NameKey(numbered)).second);
            name = std::move(numbered);
        }
    }
    return names;
}

// The files one export has written, by identity (device and inode), which no spelling of a name can hide.
class WrittenFiles {
public:
    void Add(const fs::path& file) {
        struct stat st {};
        if (stat(file.c_str(), &st) == 0) files_.insert({st.st_dev, st.st_ino});
    }
    bool Holds(const fs::path& file) const {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 && files_.count({st.st_dev, st.st_ino}) > 0;
    }

private:
    std::set<std::pair<dev_t, ino_t>> files_;
};

// The file system's name of a Windows-1251 file name (names on disk are UTF-8).
fs::path PathOfName(const std::string& nameText) {
    return fs::path(cp1251::ToUtf8(nameText));
}

fs::path Absolute(const fs::path& folder, const fs::path& chosen) {
    return chosen.is_absolute() ? chosen : folder / chosen;
}

} // namespace

std::string ExportFileName(std::string_view fileName, std::string_view chenelId, std::string_view variant,
                           std::string_view subVariant, int fileFormat) {
    std::string name;
    if (fileName.size() >= 2) {
        name = cp1251::Trim(fileName);
    } else {
        name = cp1251::Trim(std::string(chenelId) + "_" + std::string(variant) + " " + std::string(subVariant));
        name += text::ExtensionOf(text::FormatOfSetting(fileFormat));
    }
    const std::size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string NumberedFileName(std::string_view name, int number) {
    const std::string suffix = " (" + std::to_string(number) + ")";
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

std::string ExportContent(store::Transaction& tx, std::int64_t dateKey, bool shiftTime) {
    ProgrammeReader reader(tx);
    return reader.Content(dateKey, reader.Programme(dateKey), shiftTime);
}

ExportResult ExportMarked(store::Transaction& tx, const std::vector<std::int64_t>& markedKeys,
                          const ExportOptions& options, ExportHost& host) {
    ExportResult result;
    result.marked = static_cast<int>(markedKeys.size());
    result.folder = options.folder;
    const text::DocumentFormat format = text::FormatOfSetting(options.fileFormat);
    ProgrammeReader reader(tx);
    store::StatusWriter exportedStatus(tx, store::ProgrammeStatus::Exported);
    std::vector<std::string> built;
    const std::vector<std::string> names = PlannedNames(reader, markedKeys, options.fileFormat, built);
    WrittenFiles written;

    int number = 0;
    for (const std::int64_t key : markedKeys) {
        host.Progress(number, result.marked);
        const std::string& plannedName = names[static_cast<std::size_t>(number)];
        ++number;
        const store::Row row = reader.Programme(key);
        const std::string& fileName = row["FILENAME"].BytesOrEmpty();
        const fs::path name = PathOfName(plannedName);

        fs::path target = result.folder / name;
        if (number == 1) {
            auto chosen = host.ChooseSaveFile(result.folder, name, SaveDialogReason::FirstMarked);
            if (!chosen) {
                result.skipped.push_back(key);
                continue;
            }
            target = Absolute(result.folder, *chosen);
            result.folder = target.parent_path();
        }
        // A file this export has written (under a name chosen in a dialog, or one the same but for letter case) is
        // never written over: the programme takes the next numbered name beside it that this export has not written.
        bool numbered = plannedName != built[static_cast<std::size_t>(number - 1)];
        const auto besideWritten = [&] {
            if (!written.Holds(target)) return;
            const fs::path folder = target.parent_path(), taken = target.filename();
            for (int n = 2; written.Holds(target); ++n)
                target = folder / NumberedFileName(taken.string(), n); // '.' is the same byte in UTF-8
            numbered = true;
        };
        besideWritten();
        std::error_code ec;
        const fs::file_status st = fs::status(target, ec);
        if (fs::exists(st) && !fs::is_directory(st) && !host.AskYesNo(kFileExists, kOverwriteCaption)) {
            auto chosen =
                host.ChooseSaveFile(target.parent_path(), target.filename(), SaveDialogReason::OverwriteRefused);
            if (!chosen) {
                result.skipped.push_back(key);
                continue;
            }
            target = Absolute(result.folder, *chosen);
            result.folder = target.parent_path();
            besideWritten();
        }

        if (fileName.size() >= 2) {
            platform::WriteOutputFile(
                target, store::InlineBlobBytes(row, row.IndexOf("TEXT"))); // an attached file, as received
        } else {
            platform::WriteOutputFile(
                target, text::WriteDocument(format, text::SplitLines(reader.Content(key, row, options.shiftTime))));
        }
        written.Add(target);
        host.Written(key, target, numbered);
        // The file is in place, whole, under its name: its status must not be lost with a crash.
        exportedStatus.Write(key);
        tx.CommitRetaining();
        result.exported.push_back(key);
        result.files.push_back(target);
        host.Exported(key, target);
    }
    host.Progress(result.marked, result.marked);
    return result;
}

} // namespace orlamo::list
