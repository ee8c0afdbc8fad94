// What changed ("Изменения"): the current version of a channel-day (see channel_days.h) compared item by item with
// the newest version the desk exported or glued. A version is a programme's items as they are, or the items a
// re-read or an import replaced (kept with the status the programme had then, store/desk_tables.h). A channel-day
// whose newest version was itself exported or glued, or none of whose versions was, has nothing to show.
#pragma once

#include "list/core/channel_days.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orlamo::list {

// One broadcast item as the comparison sees it.
struct ComparedItem {
    store::Date day;
    std::string time;  // EFIRTIME as stored
    std::string title; // TEXT as stored
};

enum class ChangeKind { Added, Removed, Moved, Retitled };

struct ItemChange {
    ChangeKind kind;
    store::Date day;
    std::string oldTime, oldTitle; // empty for an added item
    std::string newTime, newTitle; // empty for a removed one
};

// The changes from `before` to `after`, each list in table order. An item found unchanged (day, time and title) is
// no change; then an item of the same day and title at another time has moved, one of the same day and time with
// another title is retitled (each paired in order), and what is left is removed or added. In table order of the
// newer items (a removed item where it stood).
std::vector<ItemChange> CompareItems(const std::vector<ComparedItem>& before, const std::vector<ComparedItem>& after);

struct ChannelDayChanges {
    std::string chenelId;
    bool announcements = false;
    std::int64_t currentKey = 0;
    std::int64_t baselineKey = 0;  // the programme whose version was exported or glued
    bool baselineExported = false; // exported to a file (else shown in a gluing)
    std::vector<ItemChange> changes;
};

struct ChangesRequest {
    store::Date date;                                 // the programme date (the list's date)
    std::optional<std::vector<std::string>> channels; // a page's channels, in its order; none: every channel
    bool sinceExport = false;                         // compared with the newest exported version only
};

// The channel-days of the date that changed, in programme order (the page's order with `channels`).
std::vector<ChannelDayChanges> ReadChanges(store::Transaction& tx, const ChangesRequest& request);
// The changes of the channel-day programme `dateKey` belongs to; none when it has none.
std::optional<ChannelDayChanges> ReadProgrammeChanges(store::Transaction& tx, std::int64_t dateKey);
// The current programmes of the date whose channel-day changed (the list's mark).
std::set<std::int64_t> ChangedProgrammes(store::Transaction& tx, const store::Date& date);
// What ChangedProgrammes of the date depends on, read without the items: the date's programmes with their statuses
// and record versions, and the versions kept of them. Every writer of a programme's items writes its row as well,
// so an equal state gives equal marks; none when a row was written in this transaction (its version would not
// change on the next write), and the marks must be read again.
std::optional<std::string> ChangeMarkState(store::Transaction& tx, const store::Date& date);

// The report in Russian (Windows-1251), one line a change under a heading a channel-day, for the window and for
// orlamo-cli; "Изменений нет." when there are none.
std::vector<std::string> ChangeReportLines(const std::vector<ChannelDayChanges>& changes);
// One change as the report's line says it, without its day ("добавлено: 9.00 Новости").
std::string ChangeLine(const ItemChange& change);
// The report as TSV rows: channel, day, change, old time, old title, new time, new title.
std::vector<std::vector<std::string>> ChangeReportRows(const std::vector<ChannelDayChanges>& changes);
// The word of a change in the report: "добавлено", "удалено", "время", "название".
std::string_view ChangeWord(ChangeKind kind);

} // namespace orlamo::list
