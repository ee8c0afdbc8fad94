// Civil dates: day numbers after Howard Hinnant's days_from_civil and civil_from_days.
#include "platform/civil_date.h"

#include "platform/w1251_literal.h"

#include <cstdio>

namespace orlamo::platform {

using namespace cp1251::literals;

// Converts between calendar dates, day numbers and "dd.mm.yyyy" text. Day numbers carry the rest:
// the weekday is a remainder of one, and a date is real only if it survives the trip to a day
// number and back. Parsing leans on that same check, so text gets no calendar rules of its own.
// The functions share no changing state; the name tables are built once and then only read.
std::int64_t DaysFromCivil(CivilDate date) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last, where it shifts no other month.
    const std::int64_t y = static_cast<std::int64_t>(date.y) - (date.m <= 2);
    // An era is 400 years, always 146097 days. Division truncates towards zero, so 399 is taken
    // off first for negative years to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (date.m + (date.m > 2 ? -3 : 9)) + 2) / 5 + date.d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For that date y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the final day of an
    // era: 146096 gives 145999 / 365 = 399, where without it the year would come out as 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 close the March-based year, so they get the next calendar year.
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

int Weekday(CivilDate date) {
    // The second "+ 7" keeps the remainder from going negative before 1970: 1969-12-28 is day -4,
    // which gives -1, then 6, a Sunday.
    const std::int64_t fromMonday = ((DaysFromCivil(date) + 3) % 7 + 7) % 7; // 1970-01-01 was a Thursday
    return static_cast<int>(fromMonday) + 1;
}

bool IsRealDate(CivilDate date) {
    if (date.y < 1 || date.y > 9999 || date.m < 1 || date.m > 12 || date.d < 1 || date.d > 31) return false;
    // An impossible day rolls into the next month and so comes back different: 31.02.2024 returns
    // as 02.03.2024.
    return CivilFromDays(DaysFromCivil(date)) == date;
}

std::string FormatDate(CivilDate date) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", date.d, date.m, date.y);
    return buf;
}

std::optional<CivilDate> ParseDate(std::string_view text) {
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
    auto digits = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            // -1 lies outside every range IsRealDate accepts, so a stray character rejects the
            // whole text.
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const CivilDate date{digits(6, 4), digits(3, 2), digits(0, 2)};
    if (!IsRealDate(date)) return std::nullopt;
    return date;
}

const std::array<std::string, 8>& DefaultDayNames() {
    // Built on the first call and kept until the program ends, so the reference stays valid. The
    // empty entry 0 lets Weekday's result be the index.
    static const std::array<std::string, 8> names = {"",
                                                     std::string("Понедельник"_w1251),
                                                     std::string("Вторник"_w1251),
                                                     std::string("Среда"_w1251),
                                                     std::string("Четверг"_w1251),
                                                     std::string("Пятница"_w1251),
                                                     std::string("Суббота"_w1251),
                                                     std::string("Воскресенье"_w1251)};
    return names;
}

const std::array<std::string, 13>& DefaultMonthNames() {
    static const std::array<std::string, 13> names = {"",
                                                      std::string("января"_w1251),
                                                      std::string("февраля"_w1251),
                                                      std::string("марта"_w1251),
                                                      std::string("апреля"_w1251),
                                                      std::string("мая"_w1251),
                                                      std::string("июня"_w1251),
                                                      std::string("июля"_w1251),
                                                      std::string("августа"_w1251),
                                                      std::string("сентября"_w1251),
                                                      std::string("октября"_w1251),
                                                      std::string("ноября"_w1251),
                                                      std::string("декабря"_w1251)};
    return names;
}

} // namespace orlamo::platform
