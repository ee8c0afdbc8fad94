// Day gluing without a window: the channel and day choices of a programme date, and the glued table of the
// checked channels (day headings, channel headings, items), marking every glued programme as seen in the gluing.
// Only integers and dates read from the store are ever pasted into the gluing queries.
#pragma once

#include "store/database.h"
#include "text/editor_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::editor {

// The day heading of a broadcast day: weekday name + ", " + day of month without leading zero + " " + month name,
// from name tables shaped as platform::DefaultDayNames and DefaultMonthNames (the user's own may differ).
std::string DayHeading(const store::Date& day, const std::array<std::string, 8>& dayName,
                       const std::array<std::string, 13>& monthName);

// The programme-date condition for the list's date text: that date when the text has 8 or more characters, all
// digits and dots, else a date no programme has.
std::string ProgrammeDateCondition(std::string_view dateText);

// One line of the channel list: the programme's key and CHENELID + " (" + VARIANT + ") " + SUBVARIANT.
struct GlueChannel {
    std::int64_t dateKey = 0;
    std::string line;
    std::string chenelId;
};
// The table programmes of the date, in programme order.
std::vector<GlueChannel> ReadGlueChannels(store::Transaction& tx, std::string_view dateText);
// The broadcast days of the date's table programmes, "dd.mm.yyyy", each once, earliest first.
std::vector<std::string> ReadGlueDays(store::Transaction& tx, std::string_view dateText);

// The SHIFTTIME of each channel among the date's table programmes (0 when null), by CHENELID: the shift a glued
// table shows a channel's times in when ShiftTime is checked.
std::map<std::string, int> ReadChannelShifts(store::Transaction& tx, std::string_view dateText);

// The checked keys joined for the IN list ("12','15','20"); "0" when none is checked.
std::string KeyList(const std::vector<std::int64_t>& keys);
// The most keys one gluing query lists (the engine takes at most 1,500 values in a list); more are glued by one
// query per batch of kGlueKeysPerBatch keys in ascending order, their rows put back into the gluing's order.
inline constexpr std::size_t kGlueKeysInOneQuery = 1000;
inline constexpr std::size_t kGlueKeysPerBatch = 250;

struct GlueRequest {
    std::string dateText;                  // the list's date, "dd.mm.yyyy" (anything shorter matches nothing)
    std::optional<std::string> day;        // one broadcast day "dd.mm.yyyy"; none: the whole week
    std::vector<std::int64_t> keys;        // checked programmes, in channel-list order
    bool keysInOrder = false;              // channels glued in the order of `keys` (a page's), not programme order
    bool adapt = false;                    // ShiftTime checked: NormalizeTimes with each programme's SHIFTTIME
    std::array<std::string, 8> dayName;    // 1..7, Monday first
    std::array<std::string, 13> monthName; // 1..12, genitive
};

// `done` of the `total` broadcast days of a gluing are glued: the chosen day, or the whole week's days as
// ReadGlueDays offers them. Told 0 before the first row, again each time the rows pass on to a later day (the days
// that no checked channel has are passed over in one step), and `total` once the marks are durable. The query's
// cursor is open meanwhile: the receiver must not touch the transaction.
using GlueProgress = std::function<void(int done, int total)>;

// Builds the glued table: header row, then for each broadcast day a spacer and the day heading, for each channel
// block a spacer and the channel heading, and the items numbered by their table row; one empty row at the end.
// A channel block's leading items without a time are dropped. Programmes of category "Гиды" never take part
// (programmes without a category do). Every programme that starts a channel block gets the status
// "Просм. в склейке" unless it was exported to a file.
// `progress`, when given, counts the broadcast days (see GlueProgress).
text::EditorTable GlueDays(store::Transaction& tx, const GlueRequest& request, const GlueProgress& progress = {});
// When the "Просм. в склейке" marks of a gluing become durable: with its last row (the window shows the table at
// once), or when the caller commits them once the rows have gone out whole (orlamo-cli: a gluing that never reached
// its reader marks nothing).
enum class GlueMarks { CommittedWithTheRows, LeftToTheCaller };

// The same table without holding it: rows 1..last (spacers and the trailing empty row included) are handed to
// `onRow` one by one, in order; the marks are made durable after the last row, or left in `tx` (`marks`). For the whole
// week the rows go out as the query's rows arrive; for one chosen day, once the day's items are read (each held as its
// texts and a few numbers, never as a table row).
void GlueDaysRowByRow(store::Transaction& tx, const GlueRequest& request,
                      const std::function<void(const text::TableRow&)>& onRow, const GlueProgress& progress = {},
                      GlueMarks marks = GlueMarks::CommittedWithTheRows);

} // namespace orlamo::editor
