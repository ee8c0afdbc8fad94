// Pages ("Полосы"): named, ordered sets of channels kept in the store (DESK_PAGE, DESK_PAGE_CHANNEL), so that every
// desk of a shared store sees the same pages. A page names channels by CHENELID; on a programme date each channel
// stands for its current schedule programme (the newest table programme of that channel that is not an announcement).
#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::list {

struct Page {
    std::string name;                  // Windows-1251, trimmed, 1..kPageNameWidth bytes
    std::vector<std::string> channels; // CHENELID, in page order, each once
};

inline constexpr std::size_t kPageNameWidth = 100;

// Every page, by name.
std::vector<Page> ReadPages(store::Transaction& tx);
std::optional<Page> ReadPage(store::Transaction& tx, std::string_view name);
// Saves `page` (trimmed name; a channel given twice is kept at its first place), replacing the page of that name,
// and commits it (retaining), so that other desks see it. A name empty after trimming, too long, or a page without
// channels is refused with std::invalid_argument, in Russian.
void SavePage(store::Transaction& tx, const Page& page);
// Removes the page of that name and commits; false when there was none.
bool DeletePage(store::Transaction& tx, std::string_view name);

// The programmes a page stands for on a programme date ("dd.mm.yyyy"): the current schedule programme of each of
// its channels, in page order, and the channels that have none that day.
struct PageProgrammes {
    std::vector<std::int64_t> keys;
    std::vector<std::string> missing;
};
PageProgrammes ProgrammesOfPage(store::Transaction& tx, const store::Date& date, const Page& page);

// The status line that names the channels of a page that have no programme on the date; empty when none.
std::string MissingChannelsLine(const Page& page, const std::vector<std::string>& missing);

} // namespace orlamo::list
