// Dates of the civil (proleptic Gregorian) calendar: the value every layer passes, its "dd.mm.yyyy" text both
// ways, day arithmetic, the weekday, and the Russian day and month names programmes are headed with.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::platform {

struct CivilDate {
    int y = 0, m = 0, d = 0;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
    friend auto operator<=>(const CivilDate&, const CivilDate&) = default; // year, then month, then day
};

// Days since 1970-01-01 and back (any date, also before 1970).
std::int64_t DaysFromCivil(CivilDate date);
CivilDate CivilFromDays(std::int64_t days);
// 1 for Monday ... 7 for Sunday.
int Weekday(CivilDate date);
// Whether the date exists: month 1 ... 12, day within its month, year 1 ... 9999.
bool IsRealDate(CivilDate date);

// "dd.mm.yyyy" (day and month of two digits, the year of four).
std::string FormatDate(CivilDate date);
// The date of an exact "dd.mm.yyyy" text naming a real date; nothing for anything else (31.02, 1.1.2024, a blank).
std::optional<CivilDate> ParseDate(std::string_view text);

// The default name tables, indexed from 1 (entry 0 is empty): Monday first, and months in the genitive ("марта"),
// all Windows-1251 bytes.
const std::array<std::string, 8>& DefaultDayNames();
const std::array<std::string, 13>& DefaultMonthNames();

} // namespace orlamo::platform
