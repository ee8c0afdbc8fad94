// What the editor window reads from the store when it is shown or opened on a programme: the rule cache of the
// abbreviated variant, the auto-replace category names, the checks and status change of opening a programme,
// and a programme loaded as the seven-column table or as text. No window code here.
#pragma once

#include "platform/w1251_literal.h"
#include "store/database.h"
#include "text/abbreviation.h"
#include "text/editor_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::editor {

using namespace cp1251::literals;

// --- Opening a programme from the list ---

// Message texts (Windows-1251) of the two refusals; both boxes share the caption.
inline constexpr std::string_view kNotLoadedText = "Программа еще не загружена с сервера."_w1251;
inline constexpr std::string_view kAttachedFileText =
    "Программа вложена файлом (сохраните на диск и откройте соответствующей программой)."_w1251;
inline constexpr std::string_view kCannotViewCaption = "Просмотреть файл нельзя!"_w1251;

enum class OpenRefusal { None, NotLoaded, AttachedFile };
// An empty or null status refuses first (content not downloaded yet), then TYPES exactly "FIL".
OpenRefusal CheckOpen(const std::optional<std::string>& status, std::string_view types);
// "(" + VARIANT + ") " + CHENELID: the editor's title and default file name for one programme.
std::string ProgrammeTitle(std::string_view variant, std::string_view chenelId);
// "Склейка " + the list's date text: title and default file name of day gluing.
std::string GluingTitle(std::string_view dateText);
// Marks the programme as viewed unless it was exported to a file, durably at once (commit-retaining).
void MarkViewed(store::Transaction& tx, std::int64_t dateKey);

// --- Caches read at every show ---

// Every rule of SOKR in ascending PRIOR (the abbreviated variant's rule cache).
std::vector<text::AbbrevRule> ReadAbbrevRules(store::Transaction& tx);
// The distinct auto-replace category names of REPL, sorted by NAME.
std::vector<std::string> ReadCategoryNames(store::Transaction& tx);

// --- Loading one programme ---

// What the editor takes of the list's current row.
struct CurrentProgramme {
    std::int64_t dateKey = 0;
    std::string types;    // "TXT", "TAB", "FIL"
    std::string text;     // TEXT of PROGRAM (text programmes)
    std::string chenelId; // CHENELID
    int shiftTime = 0;    // SHIFTTIME, 0 when null
};

struct LoadedProgramme {
    text::EditorTable table = text::EditorTable::Empty(); // header, the items, one empty row
    std::string text;                                     // the text view's content, CR LF between lines
    bool tableView = false;                               // "TAB": the table view is shown
};

// Loads a programme as the editor shows it: a "TXT" programme as its TEXT, a "TAB" programme as one table row per
// item of P (record number, date, time, full title, type, short title, channel) with the text view's line of each.
// With `adapt` and a SHIFTTIME other than 0, times, full and short titles go through NormalizeTimes. A key of 0
// or less loads nothing.
LoadedProgramme LoadProgramme(store::Transaction& tx, const CurrentProgramme& programme, bool adapt);

} // namespace orlamo::editor
