// Deterministic generator of realistic schedule text for benchmarks and whole-process comparisons: channel and day
// headers, then broadcast lines "time title" in the usual shapes (Windows-1251 bytes, CR LF line ends).
#pragma once

#include "platform/deterministic_rng.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace orlamo::bench {

namespace schedule_detail {

using Rng = platform::DeterministicRng;

inline const char* const kChannels[] = {
    "\xCF\xE5\xF0\xE2\xFB\xE9 \xEA\xE0\xED\xE0\xEB", // Первый канал
    "\xD0\xEE\xF1\xF1\xE8\xFF 1",                    // Россия 1
    "\xCD\xD2\xC2",                                  // НТВ
    "\xCA\xF3\xEB\xFC\xF2\xF3\xF0\xE0",              // Культура
    "\xD1\xD2\xD1",                                  // СТС
};
inline const char* const kDays[] = {
    "\xCF\xEE\xED\xE5\xE4\xE5\xEB\xFC\xED\xE8\xEA", // Понедельник
    "\xC2\xF2\xEE\xF0\xED\xE8\xEA",                 // Вторник
    "\xD1\xF0\xE5\xE4\xE0",                         // Среда
    "\xD7\xE5\xF2\xE2\xE5\xF0\xE3",                 // Четверг
    "\xCF\xFF\xF2\xED\xE8\xF6\xE0",                 // Пятница
    "\xD1\xF3\xE1\xE1\xEE\xF2\xE0",                 // Суббота
    "\xC2\xEE\xF1\xEA\xF0\xE5\xF1\xE5\xED\xFC\xE5", // Воскресенье
};
inline const char* const kMonths[] = {
    "\xFF\xED\xE2\xE0\xF0\xFF",     // января
    "\xF4\xE5\xE2\xF0\xE0\xEB\xFF", // февраля
    "\xEC\xE0\xF0\xF2\xE0",         // марта
    "\xE0\xEF\xF0\xE5\xEB\xFF",     // апреля
    "\xEC\xE0\xFF",                 // мая
    "\xE8\xFE\xED\xFF",             // июня
};
inline const char* const kKinds[] = {
    "\xD5/\xF4", // Х/ф
    "\xD5/\xF4", // Х/ф
    "\xD2/\xF1", // Т/с
    "\xC4/\xF4", // Д/ф
    "\xCC/\xF4", // М/ф
    "\xC4/\xF1", // Д/с
};
inline const char* const kTitles[] = {
    "\xD2\xE8\xF2\xE0\xED\xE8\xEA",                                                    // Титаник
    "\xCC\xEE\xF1\xEA\xE2\xE0 \xF1\xEB\xE5\xE7\xE0\xEC \xED\xE5 \xE2\xE5\xF0\xE8\xF2", // Москва слезам не верит
    "\xC8\xF0\xEE\xED\xE8\xFF \xF1\xF3\xE4\xFC\xE1\xFB",                               // Ирония судьбы
    "\xD1\xEB\xF3\xE6\xE5\xE1\xED\xFB\xE9 \xF0\xEE\xEC\xE0\xED",                       // Служебный роман
    "\xC1\xE5\xEB\xEE\xE5 \xF1\xEE\xEB\xED\xF6\xE5 \xEF\xF3\xF1\xF2\xFB\xED\xE8", // Белое солнце пустыни
    "\xC2\xE5\xF1\xED\xE0 \xED\xE0 \xC7\xE0\xF0\xE5\xF7\xED\xEE\xE9 \xF3\xEB\xE8\xF6\xE5", // Весна на Заречной улице
    "\xD2\xE0\xE9\xED\xFB \xF1\xEB\xE5\xE4\xF1\xF2\xE2\xE8\xFF", // Тайны следствия
    "\xD3\xEB\xE8\xF6\xFB \xF0\xE0\xE7\xE1\xE8\xF2\xFB\xF5 \xF4\xEE\xED\xE0\xF0\xE5\xE9", // Улицы разбитых фонарей
    "\xC2\xEE\xEA\xF0\xF3\xE3 \xF1\xE2\xE5\xF2\xE0",                                      // Вокруг света
    "\xA8\xEB\xEA\xE8",                                                                   // Ёлки
};
inline const char* const kPlain[] = {
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8",                                                     // Новости
    "\xC2\xF0\xE5\xEC\xFF",                                                             // Время
    "\xCF\xEE\xE3\xEE\xE4\xE0",                                                         // Погода
    "\xC4\xEE\xE1\xF0\xEE\xE5 \xF3\xF2\xF0\xEE",                                        // Доброе утро
    "\xD1\xEF\xEE\xEA\xEE\xE9\xED\xEE\xE9 \xED\xEE\xF7\xE8, \xEC\xE0\xEB\xFB\xF8\xE8!", // Спокойной ночи, малыши!
    "\xC2\xE5\xF1\xF2\xE8",                                                             // Вести
    "\xD4\xF3\xF2\xE1\xEE\xEB. \xD7\xE5\xEC\xEF\xE8\xEE\xED\xE0\xF2 \xD0\xEE\xF1\xF1\xE8\xE8", // Футбол. Чемпионат
                                                                                               // России
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xF1\xEF\xEE\xF0\xF2\xE0", // Новости спорта
    "\xD0\xE5\xEA\xEB\xE0\xEC\xE0",                          // Реклама
};
inline constexpr const char* kEpisode = "-\xFF \xF1\xE5\xF0\xE8\xFF"; // "-я серия"

inline void AppendTwoDigits(std::string& out, unsigned v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

} // namespace schedule_detail

// At least `minBytes` of schedule text, the same bytes for the same arguments. Blocks of one channel and one day:
// the channel line, "Weekday, D month", then 20-40 broadcast lines with times as "07:30", "7.30", "9:05" or
// "21:05:00", titles such as "Х/ф «Титаник»", "Т/с "Тайны следствия" 12-я серия", "Новости", and now and then an
// announcement line without a time.
inline std::string GenerateScheduleText(std::size_t minBytes, std::uint64_t seed = 1) {
    using namespace schedule_detail;
    Rng rng(seed);
    std::string out;
    out.reserve(minBytes + 4096);
    unsigned dayIndex = 0;
    while (out.size() < minBytes) {
        out += rng.Pick(kChannels);
        out += "\r\n";
        out += kDays[dayIndex % 7];
        out += ", ";
        out += std::to_string(1 + dayIndex % 28);
        out += ' ';
        out += kMonths[(dayIndex / 28) % 6];
        out += "\r\n";
        ++dayIndex;
        const std::size_t items = 20 + rng.Below(21);
        unsigned minute = 6 * 60 + static_cast<unsigned>(rng.Below(60));
        for (std::size_t k = 0; k < items; ++k) {
            const unsigned h = (minute / 60) % 24, m = minute % 60;
            switch (rng.Below(4)) {
            case 0:
                AppendTwoDigits(out, h), out += ':', AppendTwoDigits(out, m);
                break;
            case 1:
                out += std::to_string(h), out += '.', AppendTwoDigits(out, m);
                break;
            case 2:
                out += std::to_string(h), out += ':', AppendTwoDigits(out, m);
                break;
            default:
                AppendTwoDigits(out, h), out += ':', AppendTwoDigits(out, m), out += ":00";
                break;
            }
            out += ' ';
            if (rng.Below(5) < 2) {
                const char* kind = rng.Pick(kKinds);
                out += kind;
                out += ' ';
                const bool guillemets = rng.Below(2) == 0;
                out += guillemets ? '\xAB' : '"';
                out += rng.Pick(kTitles);
                out += guillemets ? '\xBB' : '"';
                if (kind[2] == '\xF1') { // series ("Т/с", "Д/с"): "N-я серия"
                    out += ' ';
                    out += std::to_string(1 + rng.Below(40));
                    out += kEpisode;
                }
            } else {
                out += rng.Pick(kPlain);
            }
            out += "\r\n";
            if (rng.Below(10) == 0) { // an announcement line
                for (std::size_t w = 0, n = 3 + rng.Below(6); w < n; ++w) {
                    out += rng.Pick(kTitles);
                    out += w + 1 < n ? ", " : ".";
                }
                out += "\r\n";
            }
            minute += 5 + static_cast<unsigned>(rng.Below(90));
        }
    }
    return out;
}

} // namespace orlamo::bench
