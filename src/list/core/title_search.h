// Search of titles ("Поиск"): a text found in the full titles of the broadcast items of a range of broadcast days,
// without regard to letter case (every letter of Windows-1251) and with "ё" read as "е". Only the current version
// of each channel-day is searched (an older programme of the same channel, date and kind is passed over). The items
// are reached from the table programmes whose date lies within the range or up to 31 days before it.
#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::list {

// The text as the search compares it: letters lower-case, "ё" and "Ё" as "е".
std::string SearchFold(std::string_view text);

struct SearchRequest {
    std::string text;                                 // Windows-1251; empty (after trimming) finds nothing
    std::optional<store::Date> from, to;              // broadcast days, both ends included; none: no bound
    std::optional<std::vector<std::string>> channels; // a page's channels (CHENELID), in its order; none: every
};

struct SearchHit {
    store::Date day; // the item's broadcast day
    std::string chenelId;
    std::string time;          // EFIRTIME as stored
    std::string title;         // TEXT as stored
    std::int64_t dateKey = 0;  // the programme
    store::Date programmeDate; // its PROGRAM.DATEPROG: the list's date it is shown under
    std::int64_t itemId = 0;   // P.ID
};

// The hits by day, then channel (the page's order, else programme order), then as the items arrived.
std::vector<SearchHit> FindTitles(store::Transaction& tx, const SearchRequest& request);

// The row of an item in its programme's table as the editor loads it (items by ID, the first in row 1); 0 when the
// item is gone.
int ItemTableRow(store::Transaction& tx, std::int64_t dateKey, std::int64_t itemId);

} // namespace orlamo::list
