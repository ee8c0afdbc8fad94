// Channel-days: the table programmes of one channel, programme date and kind (a schedule — variants 'R', 'S', 'P'
// and any other — or announcements, variant 'A') are versions of one channel-day; the newest (the greatest key,
// the moment the service saved it) is current. Programmes of category "Гиды" are no channel-day of a page.
#pragma once

#include "store/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orlamo::list {

struct ChannelDayVersion {
    std::int64_t key = 0;
    std::string status; // PROGRAM.STATUS, empty when null
};

struct ChannelDay {
    std::string chenelId;
    bool announcements = false;
    std::vector<ChannelDayVersion> versions; // oldest first; back() is current
    std::int64_t Current() const { return versions.back().key; }
};

// The channel-days of a programme date, in the order of their current programmes' NUM (as the gluing lists them).
std::vector<ChannelDay> ReadChannelDays(store::Transaction& tx, const store::Date& date);

} // namespace orlamo::list
