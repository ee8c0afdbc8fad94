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

namespace orlamo::list {

using namespace cp1251::literals;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileExists = "Файл с таким именем уже существует."_w1251;
constexpr std::string_view kOverwriteCaption = "Перезаписать файл?"_w1251;
constexpr std::string_view kShiftHeaderStart = "Программа адаптированная к часовому поясу\nсмещение: "_w1251;
constexpr std::string_view kShiftHeaderEnd = " ч. относительно МСК. \n\n"_w1251;
store::Row ProgrammeRow(store::Transaction& tx, std::int64_t dateKey, const char* columns) {
    auto rows =
        store::Query(tx, std::string("select ") + columns + " from PROGRAM where DATEKEY = " + std::to_string(dateKey));
    if (rows.empty()) throw store::StoreError("no programme with the key " + std::to_string(dateKey));
    return std::move(rows.front());
}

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
        name += text::ExtensionOf(fileFormat == 1 ? text::DocumentFormat::Rtf : text::DocumentFormat::Txt);
    }
    const std::size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string ExportContent(store::Transaction& tx, std::int64_t dateKey, bool shiftTime) {
    const std::string key = std::to_string(dateKey);
    const store::Row programme = ProgrammeRow(tx, dateKey, "TEXT, SHIFTTIME");
    const auto counts = store::Query(tx, "select count(ID) COUNT_OF_ID from P where DATEKEY = " + key);
    std::string content;
    if (counts.empty() || counts.front()[0].AsInt() < 1) {
        content = programme[0].BytesOrEmpty();
    } else {
        for (const store::Row& item :
             store::Query(tx, "select EFIRTIME, TEXT from P where DATEKEY = " + key + " order by ID ")) {
            const std::string time = item[0].BytesOrEmpty();
            if (!time.empty()) content += time + " ";
            content += item[1].BytesOrEmpty();
            content += "\r\n";
        }
    }
    const int shift = programme[1].IsNull() ? 0 : static_cast<int>(programme[1].AsInt());
    if (shiftTime && shift != 0) {
        content = std::string(kShiftHeaderStart) + std::to_string(shift) + std::string(kShiftHeaderEnd) +
                  text::NormalizeTimes(content, shift, false, '.');
    }
    return content;
}

ExportResult ExportMarked(store::Transaction& tx, const std::vector<std::int64_t>& markedKeys,
                          const ExportOptions& options, ExportHost& host) {
    ExportResult result;
    result.marked = static_cast<int>(markedKeys.size());
    result.folder = options.folder;
    const text::DocumentFormat format = text::FormatOfSetting(options.fileFormat);

    int number = 0;
    for (const std::int64_t key : markedKeys) {
        host.Progress(number, result.marked);
        ++number;
        const store::Row row = ProgrammeRow(tx, key, "FILENAME, CHENELID, VARIANT, SUBVARIANT, TEXT");
        const std::string fileName = row[0].BytesOrEmpty();
        const fs::path name = PathOfName(ExportFileName(fileName, row[1].BytesOrEmpty(), row[2].BytesOrEmpty(),
                                                        row[3].BytesOrEmpty(), options.fileFormat));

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
        }

        if (fileName.size() >= 2) {
            platform::WriteOutputFile(target, row[4].BytesOrEmpty()); // an attached file, as received
        } else {
            platform::WriteOutputFile(
                target, text::WriteDocument(format, text::SplitLines(ExportContent(tx, key, options.shiftTime))));
        }
        store::WriteStatus(tx, key, store::ProgrammeStatus::Exported);
        tx.CommitRetaining(); // the file is written: its status must not be lost with a crash
        result.exported.push_back(key);
        result.files.push_back(target);
        host.Exported(key, target);
    }
    host.Progress(result.marked, result.marked);
    return result;
}

} // namespace orlamo::list
