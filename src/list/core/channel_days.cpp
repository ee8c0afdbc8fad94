// Channel-days of a programme date: the date's table programmes grouped by channel and kind, oldest first.
#include "list/core/channel_days.h"

#include "platform/w1251_literal.h"
#include "store/programme_types.h"

#include <algorithm>
#include <map>
#include <utility>

namespace orlamo::list {

using namespace cp1251::literals;

std::vector<ChannelDay> ReadChannelDays(store::Transaction& tx, const store::Date& date) {
    // In SQL a null compared with <> is not true, so programmes without a category need their own
    // test. Ascending DATEKEY puts the newest version last, where Current() looks for it.
    const std::string sql = "select DATEKEY, CHENELID, VARIANT, STATUS, NUM from PROGRAM where DATEPROG = ? and " +
                            std::string(store::kTableProgrammeCondition) + " and (KATEGORY is null or KATEGORY <> '" +
                            std::string("Гиды"_w1251) + "') order by DATEKEY";
    std::vector<ChannelDay> days;
    std::vector<std::pair<int, std::size_t>> order; // the current programme's NUM, the day
    std::map<std::pair<std::string, bool>, std::size_t> index;
    for (const store::Row& r : store::Query(tx, sql, {date})) {
        const std::string chenelId = r[1].BytesOrEmpty();
        const bool announcements = r[2].BytesOrEmpty() == "A";
        // For a new pair, days.size() is the position the day is about to take; a known pair keeps
        // its stored one.
        auto [at, added] = index.try_emplace({chenelId, announcements}, days.size());
        if (added) {
            days.push_back({chenelId, announcements, {}});
            order.emplace_back(0, at->second);
        }
        days[at->second].versions.push_back({r[0].AsInt(), r[3].BytesOrEmpty()});
        // Each later version overwrites the number, so the newest one's NUM stays. A null counts
        // as -1 and sorts before 0.
        order[at->second].first = r[4].IsNull() ? -1 : static_cast<int>(r[4].AsInt());
    }
    // Days with equal NUM stay in the order of their oldest programmes.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ChannelDay> sorted;
    sorted.reserve(days.size());
    for (const auto& [num, i] : order)
        sorted.push_back(std::move(days[i]));
    return sorted;
}

} // namespace orlamo::list
