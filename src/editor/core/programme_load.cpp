// Opening a programme: the two refusals, titles, the "viewed" status, the rule and category caches, and a
// programme loaded as the editor's table and text view, with times adapted to the time zone when asked.
#include "editor/core/programme_load.h"

#include "platform/civil_date.h"
#include "store/programme_status.h"
#include "text/time_normalizer.h"

namespace orlamo::editor {

// "Программа еще не загружена с сервера."
const char* const kNotLoadedText = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0\x20\xE5\xF9\xE5\x20\xED\xE5\x20\xE7\xE0\xE3"
                                   "\xF0\xF3\xE6\xE5\xED\xE0\x20\xF1\x20\xF1\xE5\xF0\xE2\xE5\xF0\xE0\x2E";
// "Программа вложена файлом (сохраните на диск и откройте соответствующей программой)."
const char* const kAttachedFileText =
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0\x20\xE2\xEB\xEE\xE6\xE5\xED\xE0\x20\xF4\xE0\xE9\xEB\xEE\xEC\x20\x28\xF1"
    "\xEE\xF5\xF0\xE0\xED\xE8\xF2\xE5\x20\xED\xE0\x20\xE4\xE8\xF1\xEA\x20\xE8\x20\xEE\xF2\xEA\xF0\xEE\xE9\xF2\xE5"
    "\x20\xF1\xEE\xEE\xF2\xE2\xE5\xF2\xF1\xF2\xE2\xF3\xFE\xF9\xE5\xE9\x20\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xEE\xE9"
    "\x29\x2E";
// "Просмотреть файл нельзя!"
const char* const kCannotViewCaption =
    "\xCF\xF0\xEE\xF1\xEC\xEE\xF2\xF0\xE5\xF2\xFC\x20\xF4\xE0\xE9\xEB\x20\xED\xE5\xEB\xFC\xE7\xFF\x21";

namespace {

// "Склейка "
constexpr const char* kGluingTitleStart = "\xD1\xEA\xEB\xE5\xE9\xEA\xE0\x20";
} // namespace

OpenRefusal CheckOpen(const std::optional<std::string>& status, std::string_view types) {
    if (!status || status->empty()) return OpenRefusal::NotLoaded;
    if (types == "FIL") return OpenRefusal::AttachedFile;
    return OpenRefusal::None;
}

std::string ProgrammeTitle(std::string_view variant, std::string_view chenelId) {
    std::string title = "(";
    title += variant;
    title += ") ";
    title += chenelId;
    return title;
}

std::string GluingTitle(std::string_view dateText) {
    return kGluingTitleStart + std::string(dateText);
}

void MarkViewed(store::Transaction& tx, std::int64_t dateKey) {
    store::WriteStatus(tx, dateKey, store::ProgrammeStatus::Viewed);
    tx.CommitRetaining();
}

std::vector<text::AbbrevRule> ReadAbbrevRules(store::Transaction& tx) {
    std::vector<text::AbbrevRule> rules;
    for (const store::Row& r : store::Query(tx, "select *  from SOKR order by PRIOR ")) {
        text::AbbrevRule rule;
        rule.spType = r["SP_TYPE"].BytesOrEmpty();
        rule.findType = r["FIND_TYPE"].BytesOrEmpty();
        rule.action = r["DEYSTVIE"].BytesOrEmpty();
        rule.zone = text::ZoneFromText(r["ZONE_FIND"].BytesOrEmpty());
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::vector<std::string> ReadCategoryNames(store::Transaction& tx) {
    std::vector<std::string> names;
    for (const store::Row& r : store::Query(tx, "select DISTINCT NAME from REPL order by NAME"))
        names.push_back(r[0].BytesOrEmpty());
    return names;
}

LoadedProgramme LoadProgramme(store::Transaction& tx, const CurrentProgramme& programme, bool adapt) {
    LoadedProgramme loaded;
    loaded.tableView = programme.types == "TAB";
    if (programme.dateKey <= 0) return loaded;
    const bool shift = adapt && programme.shiftTime != 0;
    auto adapted = [&](std::string value) {
        return shift ? text::NormalizeTimes(value, programme.shiftTime, false, '.') : value;
    };

    if (programme.types == "TAB") {
        const std::vector<store::Row> items =
            store::Query(tx, "select * from P where DATEKEY = " + std::to_string(programme.dateKey) + " order by ID ");
        if (items.empty()) return loaded;
        text::EditorTable& table = loaded.table;
        table.SetRowCount(static_cast<int>(items.size()) + 2);
        int k = 0;
        for (const store::Row& item : items) {
            ++k;
            text::TableRow& row = table.rows[static_cast<std::size_t>(k)];
            row[text::kColNum] = std::to_string(k);
            row[text::kColDate] = platform::FormatDate(item["DATEPROG"].AsDate());
            row[text::kColTime] = adapted(item["EFIRTIME"].BytesOrEmpty());
            row[text::kColFullTitle] = adapted(item["TEXT"].BytesOrEmpty());
            row[text::kColType] = item["TYPES"].BytesOrEmpty();
            row[text::kColTitle] = adapted(item["NAME"].BytesOrEmpty());
            row[text::kColChannel] = programme.chenelId;
            if (k > 1) loaded.text += "\r\n";
            loaded.text += text::LoadedTextLine(row);
        }
    } else if (programme.types == "TXT") {
        loaded.text = adapted(programme.text);
    } else if (programme.types != "FIL") {
        // Any other storage form is text shown as stored.
        loaded.text = programme.text;
    }
    return loaded;
}

} // namespace orlamo::editor
