// The sample catalogue: realistic Russian schedules drawn from fixed word tables by a seeded xorshift generator, and
// the scripts that deliver them.
#include "service/sample_data.h"
#include "platform/deterministic_rng.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace orlamo::service {

namespace {

using Rng = platform::DeterministicRng;

const char* const kChannels[] = {
    "\xCF\xE5\xF0\xE2\xFB\xE9 \xEA\xE0\xED\xE0\xEB", // Первый канал
    "\xD0\xEE\xF1\xF1\xE8\xFF 1",                    // Россия 1
    "\xCD\xD2\xC2",                                  // НТВ
    "\xCA\xF3\xEB\xFC\xF2\xF3\xF0\xE0",              // Культура
    "\xD1\xD2\xD1",                                  // СТС
    "\xD2\xCD\xD2",                                  // ТНТ
    "\xCF\xFF\xF2\xFB\xE9 \xEA\xE0\xED\xE0\xEB",     // Пятый канал
    "\xC7\xE2\xE5\xE7\xE4\xE0",                      // Звезда
    "\xCC\xE0\xF2\xF7 \xD2\xC2",                     // Матч ТВ
    "\xCA\xE0\xF0\xF3\xF1\xE5\xEB\xFC",              // Карусель
    "\xD2\xC2 \xD6\xE5\xED\xF2\xF0",                 // ТВ Центр
    "\xD0\xC5\xCD \xD2\xC2",                         // РЕН ТВ
    "\xC4\xEE\xEC\xE0\xF8\xED\xE8\xE9",              // Домашний
    "\xCC\xE8\xF0",                                  // Мир
    "\xD1\xEF\xE0\xF1",                              // Спас
    "\xD0\xEE\xF1\xF1\xE8\xFF 24",                   // Россия 24
};

const char* const kFilms[] = {
    "\xC4'\xC0\xD0\xD2\xC0\xCD\xDC\xDF\xCD \xC8 \xD2\xD0\xC8 \xCC\xD3\xD8\xCA\xC5\xD2\xA8\xD0\xC0", // Д'АРТАНЬЯН И ТРИ
                                                                                                    // МУШКЕТЁРА
    "\xC8\xD0\xCE\xCD\xC8\xDF \xD1\xD3\xC4\xDC\xC1\xDB, \xC8\xCB\xC8 \xD1 \xCB\xA8\xC3\xCA\xC8\xCC "
    "\xCF\xC0\xD0\xCE\xCC!", // ИРОНИЯ СУДЬБЫ, ИЛИ С ЛЁГКИМ ПАРОМ!
    "\xD1\xCB\xD3\xC6\xC5\xC1\xCD\xDB\xC9 \xD0\xCE\xCC\xC0\xCD",                       // СЛУЖЕБНЫЙ РОМАН
    "\xCC\xCE\xD1\xCA\xC2\xC0 \xD1\xCB\xC5\xC7\xC0\xCC \xCD\xC5 \xC2\xC5\xD0\xC8\xD2", // МОСКВА СЛЕЗАМ НЕ ВЕРИТ
    "\xC1\xC5\xCB\xCE\xC5 \xD1\xCE\xCB\xCD\xD6\xC5 \xCF\xD3\xD1\xD2\xDB\xCD\xC8", // БЕЛОЕ СОЛНЦЕ ПУСТЫНИ
    "\xCA\xC0\xC2\xCA\xC0\xC7\xD1\xCA\xC0\xDF \xCF\xCB\xC5\xCD\xCD\xC8\xD6\xC0", // КАВКАЗСКАЯ ПЛЕННИЦА
    "\xC1\xD0\xC8\xCB\xCB\xC8\xC0\xCD\xD2\xCE\xC2\xC0\xDF \xD0\xD3\xCA\xC0",     // БРИЛЛИАНТОВАЯ РУКА
    "\xCE\xD4\xC8\xD6\xC5\xD0\xDB",                                              // ОФИЦЕРЫ
    "\xC0 \xC7\xCE\xD0\xC8 \xC7\xC4\xC5\xD1\xDC \xD2\xC8\xD5\xC8\xC5",           // А ЗОРИ ЗДЕСЬ ТИХИЕ
    "\xA8\xCB\xCA\xC8",                                                          // ЁЛКИ
    "\xC4\xC6\xC5\xCD\xD2\xCB\xDC\xCC\xC5\xCD\xDB \xD3\xC4\xC0\xD7\xC8",         // ДЖЕНТЛЬМЕНЫ УДАЧИ
    "\xC2\xE5\xF1\xED\xE0 \xED\xE0 \xC7\xE0\xF0\xE5\xF7\xED\xEE\xE9 \xF3\xEB\xE8\xF6\xE5", // Весна на Заречной улице
    "\xCB\xE5\xF2\xFF\xF2 \xE6\xF3\xF0\xE0\xE2\xEB\xE8",                                   // Летят журавли
    "\xCE\xCF\xC5\xD0\xC0\xD6\xC8\xDF \"\xDB\" \xC8 \xC4\xD0\xD3\xC3\xC8\xC5 "
    "\xCF\xD0\xC8\xCA\xCB\xDE\xD7\xC5\xCD\xC8\xDF \xD8\xD3\xD0\xC8\xCA\xC0", // ОПЕРАЦИЯ "Ы" И ДРУГИЕ ПРИКЛЮЧЕНИЯ ШУРИКА
};

const char* const kSeries[] = {
    "\xCB\xC5\xD1\xCD\xC8\xCA",                                                           // ЛЕСНИК
    "\xD3\xEB\xE8\xF6\xFB \xF0\xE0\xE7\xE1\xE8\xF2\xFB\xF5 \xF4\xEE\xED\xE0\xF0\xE5\xE9", // Улицы разбитых фонарей
    "\xD2\xC0\xC9\xCD\xDB \xD1\xCB\xC5\xC4\xD1\xD2\xC2\xC8\xDF", // ТАЙНЫ СЛЕДСТВИЯ
    "\xC2\xC5\xD7\xCD\xDB\xC9 \xC7\xCE\xC2",                     // ВЕЧНЫЙ ЗОВ
    "\xD1\xCB\xC5\xC4",                                          // СЛЕД
    "\xCF\xA8\xD1",                                              // ПЁС
    "\xCC\xCE\xD0\xD1\xCA\xC8\xC5 \xC4\xDC\xDF\xC2\xCE\xCB\xDB", // МОРСКИЕ ДЬЯВОЛЫ
    "\xD1\xEE\xEB\xE4\xE0\xF2\xFB",                              // Солдаты
    "\xC2\xCE\xD0\xCE\xCD\xC8\xCD\xDB",                          // ВОРОНИНЫ
};

const char* const kEpisodes[] = {
    "\xD1\xE5\xF0\xE8\xFF",                                                      // Серия
    "\xD7\xF3\xE6\xE8\xE5 \xE4\xE5\xED\xFC\xE3\xE8",                             // Чужие деньги
    "\xCF\xEE\xF1\xEB\xE5\xE4\xED\xE8\xE9 \xF1\xE2\xE8\xE4\xE5\xF2\xE5\xEB\xFC", // Последний свидетель
    "\xCD\xEE\xF7\xED\xEE\xE9 \xE7\xE2\xEE\xED\xEE\xEA",                         // Ночной звонок
    "\xD1\xF2\xE0\xF0\xFB\xE9 \xE4\xEE\xEB\xE3",                                 // Старый долг
    "\xC2\xFB\xF1\xF2\xF0\xE5\xEB \xE2 \xF1\xEF\xE8\xED\xF3",                    // Выстрел в спину
};

const char* const kCartoons[] = {
    "\xCD\xF3, \xEF\xEE\xE3\xEE\xE4\xE8!",                                            // Ну, погоди!
    "\xD2\xD0\xCE\xC5 \xC8\xC7 \xCF\xD0\xCE\xD1\xD2\xCE\xCA\xC2\xC0\xD8\xC8\xCD\xCE", // ТРОЕ ИЗ ПРОСТОКВАШИНО
    "\xCC\xE0\xEB\xFB\xF8 \xE8 \xCA\xE0\xF0\xEB\xF1\xEE\xED",                         // Малыш и Карлсон
    "\xC2\xE8\xED\xED\xE8-\xCF\xF3\xF5",                                              // Винни-Пух
    "\xA8\xC6\xC8\xCA \xC2 \xD2\xD3\xCC\xC0\xCD\xC5",                                 // ЁЖИК В ТУМАНЕ
    "\xCE\xD0\xCB\xDF\xD2\xC0",                                                       // ОРЛЯТА
};

const char* const kDocumentaries[] = {
    "\xD2\xE0\xE9\xED\xFB \xEE\xEA\xE5\xE0\xED\xE0",                                  // Тайны океана
    "\xCF\xCB\xC0\xCD\xC5\xD2\xC0 \xC7\xC5\xCC\xCB\xDF",                              // ПЛАНЕТА ЗЕМЛЯ
    "\xCB\xE5\xE3\xE5\xED\xE4\xFB \xEC\xE8\xF0\xEE\xE2\xEE\xE3\xEE \xEA\xE8\xED\xEE", // Легенды мирового кино
    "\xC2\xC5\xCB\xC8\xCA\xC0\xDF \xC2\xCE\xC9\xCD\xC0",                              // ВЕЛИКАЯ ВОЙНА
    "\xCC\xEE\xF1\xF4\xE8\xEB\xFC\xEC. \xD1\xF2\xEE \xEB\xE5\xF2",                    // Мосфильм. Сто лет
};

const char* const kShows[] = {
    "\xD2\xEE\xEA-\xF8\xEE\xF3 \"\xCF\xF3\xF1\xF2\xFC \xE3\xEE\xE2\xEE\xF0\xFF\xF2\"", // Ток-шоу "Пусть говорят"
    "\xD2\xE5\xEB\xE5\xE8\xE3\xF0\xE0 \"\xCF\xEE\xEB\xE5 \xF7\xF3\xE4\xE5\xF1\"", // Телеигра "Поле чудес"
    "\xD8\xEE\xF3 \"\xC3\xEE\xEB\xEE\xF1\"",                                      // Шоу "Голос"
    "\xC8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8\xEE\xED\xED\xE0\xFF \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 "
    "\"\xC2\xF0\xE5\xEC\xFF\"", // Информационная программа "Время"
    "\xCA\xEE\xED\xF6\xE5\xF0\xF2 \"\xCF\xE5\xF1\xED\xFF \xE3\xEE\xE4\xE0\"", // Концерт "Песня года"
    "\xD2\xE5\xEB\xE5\xE2\xE8\xEA\xF2\xEE\xF0\xE8\xED\xE0 \"\xD1\xE2\xEE\xFF \xE8\xE3\xF0\xE0\"", // Телевикторина "Своя
                                                                                                  // игра"
    "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \"\xC6\xE4\xE8 \xEC\xE5\xED\xFF\"", // Программа "Жди меня"
};

const char* const kPlain[] = {
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8",                                                     // Новости
    "\xC4\xEE\xE1\xF0\xEE\xE5 \xF3\xF2\xF0\xEE",                                        // Доброе утро
    "\xCF\xEE\xE3\xEE\xE4\xE0",                                                         // Погода
    "\xC2\xE5\xF1\xF2\xE8",                                                             // Вести
    "\xD1\xEF\xEE\xEA\xEE\xE9\xED\xEE\xE9 \xED\xEE\xF7\xE8, \xEC\xE0\xEB\xFB\xF8\xE8!", // Спокойной ночи, малыши!
    "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xF1\xEF\xEE\xF0\xF2\xE0",                            // Новости спорта
    "\xD1\xE5\xE3\xEE\xE4\xED\xFF",                                                     // Сегодня
    "\xC2\xE5\xF1\xF2\xE8. \xCC\xE5\xF1\xF2\xED\xEE\xE5 \xE2\xF0\xE5\xEC\xFF", // Вести. Местное время
    "\xD3\xF2\xF0\xEE \xD0\xEE\xF1\xF1\xE8\xE8",                               // Утро России
    "\xD1\xEC\xE0\xEA",                                                        // Смак
};

const char* const kSport[] = {
    "\xD4\xF3\xF2\xE1\xEE\xEB. \xD7\xE5\xEC\xEF\xE8\xEE\xED\xE0\xF2 \xD0\xEE\xF1\xF1\xE8\xE8. "
    "\"\xD1\xEF\xE0\xF0\xF2\xE0\xEA\" - \"\xC7\xE5\xED\xE8\xF2\". \xCF\xF0\xFF\xEC\xE0\xFF "
    "\xF2\xF0\xE0\xED\xF1\xEB\xFF\xF6\xE8\xFF", // Футбол. Чемпионат России. "Спартак" - "Зенит". Прямая
                                                // трансляция
    "\xD5\xEE\xEA\xEA\xE5\xE9. \xCA\xD5\xCB. \"\xC4\xE8\xED\xE0\xEC\xEE\" - \"\xD1\xCA\xC0\". "
    "\xCF\xF0\xFF\xEC\xE0\xFF \xF2\xF0\xE0\xED\xF1\xEB\xFF\xF6\xE8\xFF", // Хоккей. КХЛ. "Динамо" - "СКА".
                                                                         // Прямая трансляция
    "\xC1\xE8\xE0\xF2\xEB\xEE\xED. \xCA\xF3\xE1\xEE\xEA \xEC\xE8\xF0\xE0. "
    "\xCC\xE0\xF1\xF1-\xF1\xF2\xE0\xF0\xF2", // Биатлон. Кубок мира. Масс-старт
    "\xD2\xE5\xED\xED\xE8\xF1. \xCA\xF3\xE1\xEE\xEA \xCA\xF0\xE5\xEC\xEB\xFF. \xD4\xE8\xED\xE0\xEB", // Теннис.
                                                                                                     // Кубок
                                                                                                     // Кремля.
                                                                                                     // Финал
};

const char* const kAnnouncements[] = {
    "\xC2 \xF0\xEE\xEB\xFF\xF5: \xC0\xED\xE4\xF0\xE5\xE9 \xCC\xFF\xE3\xEA\xEE\xE2, \xC1\xE0\xF0\xE1\xE0\xF0\xE0 "
    "\xC1\xF0\xFB\xEB\xFC\xF1\xEA\xE0, \xDE\xF0\xE8\xE9 \xDF\xEA\xEE\xE2\xEB\xE5\xE2.", // В ролях: Андрей Мягков,
                                                                                        // Барбара Брыльска, Юрий
                                                                                        // Яковлев.
    "\xD0\xE5\xE6\xE8\xF1\xF1\xB8\xF0 \xDD\xEB\xFC\xE4\xE0\xF0 \xD0\xFF\xE7\xE0\xED\xEE\xE2.", // Режиссёр Эльдар
                                                                                               // Рязанов.
    "\xCF\xF0\xE5\xEC\xFC\xE5\xF0\xE0 \xF1\xE5\xE7\xEE\xED\xE0.", // Премьера сезона.
    "\xDD\xEA\xF0\xE0\xED\xE8\xE7\xE0\xF6\xE8\xFF \xEF\xEE\xE2\xE5\xF1\xF2\xE8 \xC1\xEE\xF0\xE8\xF1\xE0 "
    "\xC2\xE0\xF1\xE8\xEB\xFC\xE5\xE2\xE0.", // Экранизация повести Бориса Васильева.
    "\xCD\xEE\xE2\xFB\xE5 \xF1\xE5\xF0\xE8\xE8.",                                  // Новые серии.
    "\xCB\xE0\xF3\xF0\xE5\xE0\xF2 \xEF\xF0\xE5\xEC\xE8\xE8 \"\xCD\xE8\xEA\xE0\".", // Лауреат премии "Ника".
};

const char* const kRatings[] = {"0+", "6+", "12+", "16+", "18+"};

constexpr const char* kFilm = "\xD5/\xF4 ";                          // "Х/ф "
constexpr const char* kSeriesKind = "\xD2/\xF1 ";                    // "Т/с "
constexpr const char* kCartoon = "\xCC/\xF4 ";                       // "М/ф "
constexpr const char* kDocumentary = "\xC4/\xF4 ";                   // "Д/ф "
constexpr const char* kEpisodeSuffix = "-\xFF \xF1\xE5\xF0\xE8\xFF"; // "-я серия"
constexpr const char* kStreets =
    "\xD3\xEB\xE8\xF6\xFB \xF0\xE0\xE7\xE1\xE8\xF2\xFB\xF5 \xF4\xEE\xED\xE0\xF0\xE5\xE9"; // "Улицы разбитых фонарей"

constexpr const char* kGuides = "\xC3\xE8\xE4\xFB";                                              // "Гиды"
constexpr const char* kNewspapers = "\xC3\xE0\xE7\xE5\xF2\xFB";                                  // "Газеты"
constexpr const char* kWeek = "\xCD\xE5\xE4\xE5\xEB\xFF";                                        // "Неделя"
constexpr const char* kAnnouncementsSub = "\xC0\xED\xEE\xED\xF1\xFB";                            // "Анонсы"
constexpr const char* kCorrectionsSub = "\xCF\xF0\xE0\xE2\xEA\xE8";                              // "Правки"
constexpr const char* kFileSub = "\xD4\xE0\xE9\xEB";                                             // "Файл"
constexpr const char* kAnnouncementsTitle = "\xC0\xED\xEE\xED\xF1\xFB \xED\xE5\xE4\xE5\xEB\xE8"; // "Анонсы недели"
constexpr const char* kCorrectionsTitle =
    "\xC8\xE7\xEC\xE5\xED\xE5\xED\xE8\xFF \xE2 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5 "
    "\xEF\xE5\xF0\xE5\xE4\xE0\xF7"; // "Изменения в программе передач"
constexpr const char* kInstead = "\xE2\xEC\xE5\xF1\xF2\xEE";                              // "вместо"
constexpr const char* kWillBeShown = "\xE1\xF3\xE4\xE5\xF2 \xEF\xEE\xEA\xE0\xE7\xE0\xED"; // "будет показан"
constexpr const char* kGuideFileName = "tv_guide_cover.bmp";

std::string TwoDigits(int v) {
    std::string s(2, '0');
    s[0] = static_cast<char>('0' + v / 10 % 10);
    s[1] = static_cast<char>('0' + v % 10);
    return s;
}

std::string Quoted(std::string_view title) {
    return "\"" + std::string(title) + "\"";
}

std::string Rating(Rng& rng, int from, int to) {
    const char* r = kRatings[from + rng.Below(to - from + 1)];
    return rng.Below(10) == 0 ? std::string(" [") + r + "]" : std::string(" (") + r + ")";
}

// One full title in one of the usual shapes; `repeatable` is set for films and series, which channels repeat.
std::string ItemTitle(Rng& rng, bool& repeatable) {
    repeatable = false;
    const int shape = rng.Below(100);
    if (shape < 16) {
        repeatable = true;
        return kFilm + Quoted(rng.Pick(kFilms)) + Rating(rng, 1, 4);
    }
    if (shape < 34) {
        repeatable = true;
        const char* series = rng.Pick(kSeries);
        std::string t = kSeriesKind + Quoted(series);
        if (std::string_view(series) == kStreets) {
            t += ": " + Quoted(kEpisodes[1 + rng.Below(std::size(kEpisodes) - 1)]);
        } else if (rng.Below(2) == 0) {
            const char* episode = rng.Pick(kEpisodes);
            t += ' ';
            t += episode == kEpisodes[0] ? Quoted(std::string(episode) + " " + std::to_string(1 + rng.Below(24)))
                                         : Quoted(episode);
        } else {
            t += ' ' + std::to_string(1 + rng.Below(40)) + kEpisodeSuffix;
        }
        return t + Rating(rng, 2, 3);
    }
    if (shape < 42) return kCartoon + Quoted(rng.Pick(kCartoons)) + Rating(rng, 0, 1);
    if (shape < 50) return kDocumentary + Quoted(rng.Pick(kDocumentaries)) + Rating(rng, 2, 3);
    if (shape < 62) return rng.Pick(kShows) + Rating(rng, 1, 3);
    if (shape < 68) return rng.Pick(kSport);
    std::string plain = rng.Pick(kPlain);
    if (rng.Below(4) == 0) plain += Rating(rng, 1, 3);
    return plain;
}

std::string TimeText(Rng& rng, int minuteOfDay) {
    const int h = minuteOfDay / 60 % 24, m = minuteOfDay % 60;
    if (h < 10 && rng.Below(8) == 0) return std::to_string(h) + "." + TwoDigits(m);
    return TwoDigits(h) + ":" + TwoDigits(m);
}

// One day of items from 06:00 on, spaced so that the day's items fit before the next morning.
void AppendDay(Rng& rng, CivilDate day, int items, std::vector<SampleItem>& out) {
    const int step = std::max(2, 1200 / std::max(1, items));
    int minute = 6 * 60 + 5 * rng.Below(3);
    std::vector<std::size_t> repeatable; // indexes in `out` of this day's films and series
    for (int k = 0; k < items; ++k) {
        SampleItem item;
        item.day = day;
        item.efirTime = TimeText(rng, minute);
        if (repeatable.size() >= 2 && rng.Below(10) == 0) {
            const SampleItem& first = out[repeatable[rng.Below(static_cast<int>(repeatable.size()))]];
            item.text = first.text; // a repeat: the same title later the same day
            item.anons = first.anons;
        } else {
            bool canRepeat = false;
            item.text = ItemTitle(rng, canRepeat);
            if (canRepeat && rng.Below(2) == 0) item.anons = rng.Pick(kAnnouncements);
            if (canRepeat) repeatable.push_back(out.size());
        }
        out.push_back(std::move(item));
        int delta = step / 2 + rng.Below(step + 1);
        if (step >= 10) delta = std::max(5, delta / 5 * 5); // schedules keep to five-minute marks
        minute += delta;
    }
}

std::string DayHeading(CivilDate day) {
    return platform::DefaultDayNames()[static_cast<std::size_t>(platform::Weekday(day))] + ", " +
           std::to_string(day.d) + " " + platform::DefaultMonthNames()[static_cast<std::size_t>(day.m)];
}

std::string TextSchedule(Rng& rng, const std::string& channel, CivilDate start, int days, int items) {
    std::string out = channel + "\r\n";
    for (int d = 0; d < days; ++d) {
        const CivilDate day = platform::CivilFromDays(platform::DaysFromCivil(start) + d);
        out += DayHeading(day) + "\r\n";
        std::vector<SampleItem> list;
        AppendDay(rng, day, items, list);
        for (const SampleItem& item : list) {
            std::string time = item.efirTime;
            std::replace(time.begin(), time.end(), ':', '.');
            out += time + " " + item.text + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

std::string AnnouncementText(Rng& rng) {
    std::string out = std::string(kAnnouncementsTitle) + "\r\n\r\n";
    for (int k = 0; k < 6; ++k) {
        out += kFilm + Quoted(rng.Pick(kFilms)) + " - " + rng.Pick(kAnnouncements) + "\r\n";
    }
    return out;
}

std::string CorrectionText(Rng& rng, const std::string& channel, CivilDate day) {
    std::string out = std::string(kCorrectionsTitle) + "\r\n" + channel + "\r\n" + DayHeading(day) + "\r\n";
    for (int k = 0; k < 2; ++k) {
        const int hour = 19 + 2 * k;
        out += "\xC2 " + std::to_string(hour) + ".00 " + kInstead + " " + kFilm + Quoted(rng.Pick(kFilms)) + " " +
               kWillBeShown + " " + kFilm + Quoted(rng.Pick(kFilms)) + ".\r\n"; // "В 19.00 вместо ..."
    }
    return out;
}

void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 16 x 16 true-colour picture: a real file whose bytes include zeros and every high value.
std::string BitmapFile(Rng& rng) {
    const int side = 16, pixelBytes = side * side * 3;
    std::string out = "BM";
    PutLe(out, 54 + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, side, 4);
    PutLe(out, side, 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, pixelBytes, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int i = 0; i < pixelBytes; ++i)
        out += static_cast<char>(rng.Below(256));
    return out;
}

std::string ChannelName(int index) {
    std::string name = kChannels[index % std::size(kChannels)];
    if (index >= static_cast<int>(std::size(kChannels))) name += " " + std::to_string(index / std::size(kChannels) + 1);
    return name;
}

} // namespace

bool ParseStartDate(const std::string& text, CivilDate& out) {
    const auto date = platform::ParseDate(text);
    if (!date || date->y < 1971 || date->y > 2100) return false;
    out = *date;
    return true;
}

const SampleProgramme* SampleCatalogue::Find(std::int64_t dateKey) const {
    auto it = std::lower_bound(programmes.begin(), programmes.end(), dateKey,
                               [](const SampleProgramme& p, std::int64_t key) { return p.dateKey < key; });
    return it != programmes.end() && it->dateKey == dateKey ? &*it : nullptr;
}

SampleCatalogue GenerateCatalogue(const SampleOptions& options) {
    Rng rng(options.seed);
    SampleCatalogue catalogue;
    const int channels = std::max(0, options.channels), days = std::max(1, options.days);
    const int items = std::max(0, options.items);
    // Saved on the server over the three days before the first day on air, ten minutes apart or so.
    const std::int64_t savedFrom = (platform::DaysFromCivil(options.startDate) - 3) * 86400 + 10 * 3600;
    int order = 0;
    auto next = [&](const std::string& channel, char variant, const char* types, const char* sub) -> SampleProgramme& {
        SampleProgramme p;
        p.dateKey = savedFrom + static_cast<std::int64_t>(catalogue.programmes.size()) * 600 + rng.Below(600);
        p.dateProg = options.startDate;
        p.chenelId = channel;
        p.variant = variant;
        p.types = types;
        p.subVariant = sub;
        p.kategory = kNewspapers;
        p.num = ++order;
        p.counts = days;
        catalogue.programmes.push_back(std::move(p));
        return catalogue.programmes.back();
    };

    for (int c = 0; c < channels; ++c) {
        SampleProgramme& p = next(ChannelName(c), c % 2 == 0 ? 'R' : 'S', "TAB", kWeek);
        if (channels >= 3 && c == channels - 1) p.kategory = kGuides;
        for (int d = 0; d < days; ++d)
            AppendDay(rng, platform::CivilFromDays(platform::DaysFromCivil(options.startDate) + d), items, p.items);
    }
    const std::string textChannel = ChannelName(channels);
    SampleProgramme& text = next(textChannel, 'R', "TXT", kWeek);
    text.content = TextSchedule(rng, textChannel, options.startDate, days, std::min(std::max(items, 1), 20));

    SampleProgramme& announcements = next(ChannelName(0), 'A', "TXT", kAnnouncementsSub);
    announcements.counts = 1;
    announcements.content = AnnouncementText(rng);

    const CivilDate corrected =
        platform::CivilFromDays(platform::DaysFromCivil(options.startDate) + std::min(2, days - 1));
    SampleProgramme& corrections = next(ChannelName(1), 'P', "TXT", kCorrectionsSub);
    corrections.dateProg = corrected;
    corrections.counts = 1;
    corrections.content = CorrectionText(rng, corrections.chenelId, corrected);

    SampleProgramme& file = next(ChannelName(0), 'A', "FIL", kFileSub);
    file.counts = 1;
    file.fileName = kGuideFileName;
    file.content = BitmapFile(rng);
    return catalogue;
}

std::string SqlText(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string LoginScript(const SampleCatalogue& catalogue, const std::set<std::int64_t>& clientKeys, int shiftHours) {
    std::string inserts;
    int fresh = 0;
    for (const SampleProgramme& p : catalogue.programmes) {
        if (clientKeys.count(p.dateKey)) continue;
        ++fresh;
        inserts += "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, FILENAME, SUBVARIANT, KATEGORY, NUM, "
                   "SHIFTTIME, COUNTS, TYPES) VALUES (" +
                   std::to_string(p.dateKey) + ", " + SqlText(platform::FormatDate(p.dateProg)) + ", " +
                   SqlText(p.chenelId) + ", " + SqlText(std::string(1, p.variant)) + ", " +
                   (p.fileName.empty() ? std::string("NULL") : SqlText(p.fileName)) + ", " + SqlText(p.subVariant) +
                   ", " + SqlText(p.kategory) + ", " + std::to_string(p.num) + ", " + std::to_string(shiftHours) +
                   ", " + std::to_string(std::min(p.counts, 32767)) + ", " + SqlText(p.types) + ");\r\n";
    }
    return "-- state: " + std::to_string(fresh) + " new of " + std::to_string(catalogue.programmes.size()) + "\r\n" +
           inserts;
}

std::string ItemScript(const SampleProgramme& programme) {
    std::string out;
    out.reserve(programme.items.size() * 160);
    const std::string key = std::to_string(programme.dateKey);
    for (const SampleItem& item : programme.items) {
        out += "INSERT INTO P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) VALUES (";
        out += key;
        out += ", ";
        out += SqlText(platform::FormatDate(item.day));
        out += ", ";
        out += SqlText(item.efirTime);
        out += ", ";
        out += SqlText(item.text);
        out += ", '', '', ";
        out += SqlText(item.anons);
        out += ");\r\n";
    }
    return out;
}

} // namespace orlamo::service
