// Moscow time's offset from the system's zone data: the years of +0400 all year, summer time before, +0300 now.
#include "platform/moscow_time.h"

#include "platform/civil_date.h"

#include <gtest/gtest.h>

using namespace orlamo::platform;

TEST(MoscowTime, OffsetOfTheDateFromTheZoneData) {
    struct Case {
        CivilDate date;
        int hourUtc;
        int minutes;
    } cases[] = {
        {{2026, 12, 14}, 12, 180}, {{2026, 7, 1}, 12, 180},  {{2013, 1, 15}, 12, 240}, {{2013, 7, 1}, 12, 240},
        {{2012, 3, 11}, 12, 240},  {{2010, 1, 15}, 12, 180}, {{2010, 7, 15}, 12, 240}, {{2014, 10, 25}, 12, 240},
        {{2014, 10, 26}, 12, 180}, // clocks went back at 02:00 on 26 October 2014 (22:00 UTC the evening before)
        {{2011, 3, 27}, 12, 240},
    };
    for (const Case& c : cases) {
        const std::int64_t seconds = DaysFromCivil(c.date) * 86400 + c.hourUtc * 3600;
        EXPECT_EQ(MoscowOffsetMinutes(seconds), c.minutes) << FormatDate(c.date);
        EXPECT_EQ(MoscowOffsetMinutesAtWallClock(seconds + c.minutes * 60), c.minutes) << FormatDate(c.date);
    }
}
