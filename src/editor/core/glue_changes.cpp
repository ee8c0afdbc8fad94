// The marks of a glued table: each change found again among the table's rows by channel, day, time and title.
#include "editor/core/glue_changes.h"

#include "platform/civil_date.h"
#include "text/time_normalizer.h"

#include <algorithm>

namespace orlamo::editor {

// Gives an empty list when the date text does not parse or no programme is checked. Otherwise the
// date's changes are read whole and then cut down to those whose current key is among the
// request's keys.
std::vector<list::ChannelDayChanges> ChangesBeforeGluing(store::Transaction& tx, const GlueRequest& request) {
    const auto date = platform::ParseDate(request.dateText);
    if (!date || request.keys.empty()) return {};
    std::vector<list::ChannelDayChanges> changes = list::ReadChanges(tx, {*date, std::nullopt, false});
    std::erase_if(changes, [&](const list::ChannelDayChanges& day) {
        return std::find(request.keys.begin(), request.keys.end(), day.currentKey) == request.keys.end();
    });
    return changes;
}

// Each change is looked up by a scan from the top of the table and marks the first row that fits.
// A change with no such row leaves no mark, for instance when its day is not in the table.
std::map<int, std::string> ChangedGlueRows(const text::EditorTable& table,
                                           const std::vector<list::ChannelDayChanges>& changes,
                                           const std::map<std::string, int>& shifts, bool adapt) {
    std::map<int, std::string> marks;
    // Several changes can land on one row, such as two removals under one heading, so their lines
    // are joined with CR LF in the order of the changes.
    auto add = [&](int row, const std::string& line) {
        std::string& hint = marks[row];
        if (!hint.empty()) hint += "\r\n";
        hint += line;
    };
    for (const list::ChannelDayChanges& day : changes) {
        const auto shift = shifts.find(day.chenelId);
        const int hours = adapt && shift != shifts.end() ? shift->second : 0;
        // The rows are compared as text, so the new time and title must go through the same shift
        // as the table's cells; unshifted values would miss their rows.
        auto shown = [&](const std::string& value) {
            return hours != 0 ? text::NormalizeTimes(value, hours, false, '.') : value;
        };
        for (const list::ItemChange& change : day.changes) {
            const std::string date = platform::FormatDate(change.day);
            const bool removed = change.kind == list::ChangeKind::Removed;
            const std::string time = shown(change.newTime), title = shown(change.newTitle);
            // Row 0 is the header row.
            for (int r = 1; r < table.RowCount(); ++r) {
                const text::TableRow& row = table.rows[static_cast<std::size_t>(r)];
                if (row[text::kColDate] != date) continue;
                // A removed item is told at its channel's heading; any other at its own row.
                const bool heading = row[text::kColNum].empty() && row[text::kColFullTitle] == day.chenelId &&
                                     row[text::kColChannel].empty();
                const bool item = !row[text::kColNum].empty() && row[text::kColChannel] == day.chenelId &&
                                  row[text::kColTime] == time && row[text::kColFullTitle] == title;
                if (removed ? heading : item) {
                    add(r, list::ChangeLine(change));
                    break;
                }
            }
        }
    }
    return marks;
}

} // namespace orlamo::editor
