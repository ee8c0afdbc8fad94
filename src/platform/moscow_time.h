// Moscow time, the zone of every time in the store, as the system's time-zone data (tzdata) gives it for a moment:
// +0300 today, +0400 from March 2011 to October 2014, with summer time before that.
#pragma once

#include <cstdint>

namespace orlamo::platform {

// Moscow time's offset after UTC in minutes at the moment `utcSeconds` (seconds since 1970 UTC). Read once from
// /usr/share/zoneinfo/Europe/Moscow (TZDIR when set); +0300 when the system has no such data.
int MoscowOffsetMinutes(std::int64_t utcSeconds);

// The offset of a Moscow wall clock reading (seconds since 1970 as if Moscow were UTC); near a switch of the
// clocks, the offset found for the reading taken as +0300.
int MoscowOffsetMinutesAtWallClock(std::int64_t moscowWallSeconds);

} // namespace orlamo::platform
