// The programme list without a window: the date list, the list query with its date and kind conditions, the rows
// read from the store, the display form of DATEKEY, the status colours, and the write-back of an edited row
// (SHIFTTIME is the one column ever written through the list).
#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::list {

// Texts of the list's statements, as the list runs them.
inline constexpr const char* kDateListQuery = "select DISTINCT DATEPROG from PROGRAM order by DATEPROG DESC";
inline constexpr const char* kWriteBackStatement = "update PROGRAM set SHIFTTIME = ? where DATEKEY = ?";

// The kind filter of the radio group (items 0 "all" ... 3 "announcements"); items outside 0-3 add nothing.
std::string VariantCondition(int radioItem);
// The date condition for the date list's text: a text longer than 7 characters selects that date, anything else
// a date no programme has, so an empty store gives an empty list.
std::string DateCondition(std::string_view comboText);
// The whole list query: one row per programme of the date, newest saved first.
std::string ListQuery(std::string_view dateCondition, std::string_view variantCondition);

// Broadcast dates held in the store, newest first, as "dd.mm.yyyy".
std::vector<std::string> ReadDateList(store::Transaction& tx);
// The date list's item after a rebuild: the remembered text when it is still there, else item 0; -1 when empty.
int ChooseDateIndex(const std::vector<std::string>& dates, std::string_view remembered);

// The display form of a save time (seconds since 1970 UTC) in local time: "Www Mmm dd hh:mm:ss " (20 characters;
// the year of the full form is cut off).
std::string DateDisplay(std::int64_t dateKey);

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct StatusColours {
    Rgb background;
    Rgb text;
};
// Colours of the status cell: red for a new download, green for an exported programme (exact bytes);
// nullopt for any other status (the grid's defaults).
std::optional<StatusColours> ColoursOfStatus(std::string_view status);

// One row of the list. Nullable columns stay null when written back.
struct ProgramRow {
    std::optional<std::int64_t> pDateKey; // null: the programme has no broadcast items
    std::int64_t dateKey = 0;
    store::Date dateProg;
    std::string chenelId;
    std::string variant;
    std::optional<std::string> text;
    std::string fileName;
    std::string subVariant;
    std::string kategory;
    std::optional<int> num;
    std::optional<int> shiftTime;
    std::optional<std::string> status; // null: announced, content not downloaded yet
    std::optional<int> counts;
    std::string types;
    friend bool operator==(const ProgramRow&, const ProgramRow&) = default;
};

// Runs a list query (or any select of the same columns) and returns its rows in order.
std::vector<ProgramRow> ReadRows(store::Transaction& tx, std::string_view sql, const store::Params& params = {});
// The row of one programme as the list shows it; nullopt when the programme is gone.
std::optional<ProgramRow> ReadRow(store::Transaction& tx, std::int64_t dateKey);
// Writes the row's SHIFTTIME (the one column a user edits in the list) to the programme whose key was
// `oldDateKey` and makes it durable at once (commit-retaining). The row's cached TEXT is never written back: it
// may be older than the programme's content.
void WriteBack(store::Transaction& tx, const ProgramRow& row, std::int64_t oldDateKey);

// Parses a value typed into the time-zone cell: an optionally signed decimal small integer, blanks around it
// allowed; an empty text is null. nullopt (outer) when the text is not such a number.
std::optional<std::optional<int>> ParseShiftTime(std::string_view typed);

} // namespace orlamo::list
