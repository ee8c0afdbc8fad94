// Civil dates: the "dd.mm.yyyy" text both ways, day numbers, weekdays and the name tables.
#include "platform/civil_date.h"
#include "platform/w1251_literal.h"

#include <gtest/gtest.h>

using namespace orlamo::cp1251::literals;
using namespace orlamo::platform;

TEST(CivilDate, TextBothWays) {
    struct Case {
        const char* text;
        std::optional<CivilDate> date;
    } cases[] = {
        {"04.03.2024", CivilDate{2024, 3, 4}},
        {"29.02.2024", CivilDate{2024, 2, 29}},
        {"31.12.1999", CivilDate{1999, 12, 31}},
        {"01.01.0001", CivilDate{1, 1, 1}},
        {"29.02.2023", std::nullopt}, // not a leap year
        {"31.04.2024", std::nullopt},
        {"00.03.2024", std::nullopt},
        {"04.13.2024", std::nullopt},
        {"01.01.0000", std::nullopt},
        {"4.03.2024", std::nullopt},
        {"04-03-2024", std::nullopt},
        {"04.03.2024x", std::nullopt},
        {"04.0a.2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDate(c.text), c.date) << c.text;
        if (c.date) {
            EXPECT_EQ(FormatDate(*c.date), c.text);
        }
    }
    // Whatever the store holds is written the same way, short years padded.
    EXPECT_EQ(FormatDate({987, 6, 5}), "05.06.0987");
}

TEST(CivilDate, DayNumbersAndWeekdays) {
    EXPECT_EQ(DaysFromCivil({1970, 1, 1}), 0);
    EXPECT_EQ(DaysFromCivil({1969, 12, 31}), -1);
    EXPECT_EQ(DaysFromCivil({2000, 3, 1}), 11017);
    // Every day of four centuries (leap rules of 100 and 400 years included) goes there and back, one apart.
    const std::int64_t first = DaysFromCivil({1801, 1, 1});
    CivilDate previous = CivilFromDays(first - 1);
    for (std::int64_t day = first; day < first + 146097; ++day) {
        const CivilDate d = CivilFromDays(day);
        ASSERT_EQ(DaysFromCivil(d), day);
        ASSERT_TRUE(IsRealDate(d));
        ASSERT_EQ(Weekday(d), Weekday(previous) % 7 + 1) << FormatDate(d);
        previous = d;
    }
    struct Case {
        CivilDate date;
        int weekday;
    } cases[] = {{{1970, 1, 1}, 4}, {{2015, 12, 21}, 1}, {{2023, 5, 7}, 7}, {{1900, 3, 1}, 4}, {{1960, 1, 1}, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(Weekday(c.date), c.weekday) << FormatDate(c.date);
}

TEST(CivilDate, NameTablesAreIndexedFromOne) {
    EXPECT_EQ(DefaultDayNames()[0], "");
    EXPECT_EQ(DefaultMonthNames()[0], "");
    EXPECT_EQ(DefaultDayNames()[1], "Понедельник"_w1251);
    EXPECT_EQ(DefaultMonthNames()[12], "декабря"_w1251);
}
