// The sample catalogue: realistic Russian schedules drawn from fixed word tables by a seeded xorshift generator, and
// the scripts that deliver them.
#include "service/sample_data.h"
#include "platform/deterministic_rng.h"
#include "platform/w1251_literal.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace orlamo::service {

using namespace cp1251::literals;

namespace {

using Rng = platform::DeterministicRng;

// One of the texts, as a string to build on.
template <std::size_t N> std::string Pick(Rng& rng, const std::string_view (&items)[N]) {
    return std::string(rng.Pick(items));
}

constexpr std::string_view kChannels[] = {
    "Первый канал"_w1251, "Россия 1"_w1251, "НТВ"_w1251,     "Культура"_w1251,  "СТС"_w1251,      "ТНТ"_w1251,
    "Пятый канал"_w1251,  "Звезда"_w1251,   "Матч ТВ"_w1251, "Карусель"_w1251,  "ТВ Центр"_w1251, "РЕН ТВ"_w1251,
    "Домашний"_w1251,     "Мир"_w1251,      "Спас"_w1251,    "Россия 24"_w1251,
};

constexpr std::string_view kFilms[] = {
    "Д'АРТАНЬЯН И ТРИ МУШКЕТЁРА"_w1251,
    "ИРОНИЯ СУДЬБЫ, ИЛИ С ЛЁГКИМ ПАРОМ!"_w1251,
    "СЛУЖЕБНЫЙ РОМАН"_w1251,
    "МОСКВА СЛЕЗАМ НЕ ВЕРИТ"_w1251,
    "БЕЛОЕ СОЛНЦЕ ПУСТЫНИ"_w1251,
    "КАВКАЗСКАЯ ПЛЕННИЦА"_w1251,
    "БРИЛЛИАНТОВАЯ РУКА"_w1251,
    "ОФИЦЕРЫ"_w1251,
    "А ЗОРИ ЗДЕСЬ ТИХИЕ"_w1251,
    "ЁЛКИ"_w1251,
    "ДЖЕНТЛЬМЕНЫ УДАЧИ"_w1251,
    "Весна на Заречной улице"_w1251,
    "Летят журавли"_w1251,
    "ОПЕРАЦИЯ \"Ы\" И ДРУГИЕ ПРИКЛЮЧЕНИЯ ШУРИКА"_w1251,
};

// One entry has to stay byte for byte equal to kStreets, because ItemTitle compares the drawn
// title with it to choose a different episode form.
constexpr std::string_view kSeries[] = {
    "ЛЕСНИК"_w1251, "Улицы разбитых фонарей"_w1251, "ТАЙНЫ СЛЕДСТВИЯ"_w1251, "ВЕЧНЫЙ ЗОВ"_w1251, "СЛЕД"_w1251,
    "ПЁС"_w1251,    "МОРСКИЕ ДЬЯВОЛЫ"_w1251,        "Солдаты"_w1251,         "ВОРОНИНЫ"_w1251,
};

// Element 0 is a bare word that needs a number after it; the others stand alone as episode titles.
// ItemTitle relies on that position, so new titles go after the first.
constexpr std::string_view kEpisodes[] = {
    "Серия"_w1251,         "Чужие деньги"_w1251, "Последний свидетель"_w1251,
    "Ночной звонок"_w1251, "Старый долг"_w1251,  "Выстрел в спину"_w1251,
};

constexpr std::string_view kCartoons[] = {
    "Ну, погоди!"_w1251, "ТРОЕ ИЗ ПРОСТОКВАШИНО"_w1251, "Малыш и Карлсон"_w1251,
    "Винни-Пух"_w1251,   "ЁЖИК В ТУМАНЕ"_w1251,         "ОРЛЯТА"_w1251,
};

constexpr std::string_view kDocumentaries[] = {
    "Тайны океана"_w1251,  "ПЛАНЕТА ЗЕМЛЯ"_w1251,     "Легенды мирового кино"_w1251,
    "ВЕЛИКАЯ ВОЙНА"_w1251, "Мосфильм. Сто лет"_w1251,
};

constexpr std::string_view kShows[] = {
    "Ток-шоу \"Пусть говорят\""_w1251,
    "Телеигра \"Поле чудес\""_w1251,
    "Шоу \"Голос\""_w1251,
    "Информационная программа \"Время\""_w1251,
    "Концерт \"Песня года\""_w1251,
    "Телевикторина \"Своя игра\""_w1251,
    "Программа \"Жди меня\""_w1251,
};

constexpr std::string_view kPlain[] = {
    "Новости"_w1251,
    "Доброе утро"_w1251,
    "Погода"_w1251,
    "Вести"_w1251,
    "Спокойной ночи, малыши!"_w1251,
    "Новости спорта"_w1251,
    "Сегодня"_w1251,
    "Вести. Местное время"_w1251,
    "Утро России"_w1251,
    "Смак"_w1251,
};

constexpr std::string_view kSport[] = {
    "Футбол. Чемпионат России. \"Спартак\" - \"Зенит\". Прямая трансляция"_w1251,
    "Хоккей. КХЛ. \"Динамо\" - \"СКА\". Прямая трансляция"_w1251,
    "Биатлон. Кубок мира. Масс-старт"_w1251,
    "Теннис. Кубок Кремля. Финал"_w1251,
};

constexpr std::string_view kAnnouncements[] = {
    "В ролях: Андрей Мягков, Барбара Брыльска, Юрий Яковлев."_w1251,
    "Режиссёр Эльдар Рязанов."_w1251,
    "Премьера сезона."_w1251,
    "Экранизация повести Бориса Васильева."_w1251,
    "Новые серии."_w1251,
    "Лауреат премии \"Ника\"."_w1251,
};

// Rating addresses these by index, 0 for "0+" up to 4 for "18+", so an inserted entry shifts the
// ranges that its callers pass.
constexpr std::string_view kRatings[] = {"0+", "6+", "12+", "16+", "18+"};

constexpr std::string_view kFilm = "Х/ф "_w1251;
constexpr std::string_view kSeriesKind = "Т/с "_w1251;
constexpr std::string_view kCartoon = "М/ф "_w1251;
constexpr std::string_view kDocumentary = "Д/ф "_w1251;
constexpr std::string_view kEpisodeSuffix = "-я серия"_w1251;
constexpr std::string_view kStreets = "Улицы разбитых фонарей"_w1251;

constexpr std::string_view kGuides = "Гиды"_w1251;
constexpr std::string_view kNewspapers = "Газеты"_w1251;
constexpr std::string_view kWeek = "Неделя"_w1251;
constexpr std::string_view kAnnouncementsSub = "Анонсы"_w1251;
constexpr std::string_view kCorrectionsSub = "Правки"_w1251;
constexpr std::string_view kFileSub = "Файл"_w1251;
constexpr std::string_view kAnnouncementsTitle = "Анонсы недели"_w1251;
constexpr std::string_view kCorrectionsTitle = "Изменения в программе передач"_w1251;
constexpr std::string_view kInstead = "вместо"_w1251;
constexpr std::string_view kWillBeShown = "будет показан"_w1251;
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

// Both ends are indexes into kRatings and both are included: 1 and 4 draw from "6+" to "18+". The
// result begins with a space so that it can be appended straight to a title, and about one in ten
// uses square brackets.
std::string Rating(Rng& rng, int from, int to) {
    const std::string r(kRatings[from + rng.Below(to - from + 1)]);
    return rng.Below(10) == 0 ? std::string(" [") + r + "]" : std::string(" (") + r + ")";
}

// One full title in one of the usual shapes; `repeatable` is set for films and series, which channels repeat.
std::string ItemTitle(Rng& rng, bool& repeatable) {
    repeatable = false;
    // The thresholds below are cumulative, so each share is the difference from the one before: 16
    // films, 18 series, 8 cartoons, 8 documentaries, 12 shows, 6 sports broadcasts and the
    // remaining 32 plain titles in a hundred. A shape of 40 fails the first two tests and becomes
    // a cartoon. Moving one limit also changes the share of the next kind.
    const int shape = rng.Below(100);
    if (shape < 16) {
        repeatable = true;
        return std::string(kFilm) + Quoted(Pick(rng, kFilms)) + Rating(rng, 1, 4);
    }
    if (shape < 34) {
        repeatable = true;
        const std::string& series = Pick(rng, kSeries);
        std::string t = std::string(kSeriesKind) + Quoted(series);
        // This series gets an episode title after a colon in every case. Adding 1 to a draw below
        // size - 1 gives indexes 1 to 5, which passes over the bare word at 0.
        if (series == kStreets) {
            t += ": " + Quoted(kEpisodes[1 + rng.Below(std::size(kEpisodes) - 1)]);
        } else if (rng.Below(2) == 0) {
            const std::string& episode = Pick(rng, kEpisodes);
            t += ' ';
            t += episode == kEpisodes[0] ? Quoted(std::string(episode) + " " + std::to_string(1 + rng.Below(24)))
                                         : Quoted(episode);
        } else {
            t += ' ' + std::to_string(1 + rng.Below(40)) + std::string(kEpisodeSuffix);
        }
        return t + Rating(rng, 2, 3);
    }
    if (shape < 42) return std::string(kCartoon) + Quoted(Pick(rng, kCartoons)) + Rating(rng, 0, 1);
    if (shape < 50) return std::string(kDocumentary) + Quoted(Pick(rng, kDocumentaries)) + Rating(rng, 2, 3);
    if (shape < 62) return Pick(rng, kShows) + Rating(rng, 1, 3);
    if (shape < 68) return Pick(rng, kSport);
    std::string plain = Pick(rng, kPlain);
    if (rng.Below(4) == 0) plain += Rating(rng, 1, 3);
    return plain;
}

// The minute count may run past midnight, since the hour wraps: 1500 becomes 25 % 24, giving
// "01:00". Before ten o'clock about one time in eight is written with a dot and no leading zero,
// and the draw for it is made only in those hours.
std::string TimeText(Rng& rng, int minuteOfDay) {
    const int h = minuteOfDay / 60 % 24, m = minuteOfDay % 60;
    if (h < 10 && rng.Below(8) == 0) return std::to_string(h) + "." + TwoDigits(m);
    return TwoDigits(h) + ":" + TwoDigits(m);
}

// One day of items from 06:00 on, spaced so that the day's items fit before the next morning.
void AppendDay(Rng& rng, CivilDate day, int items, std::vector<SampleItem>& out) {
    // Shares 1200 minutes, twenty hours, among the items: 24 items give a step of 50. The inner
    // max avoids dividing by zero when there are no items. The outer one keeps the step at 2 or
    // more, so that step / 2 below is at least 1 and time advances with each item even on a
    // crowded day.
    const int step = std::max(2, 1200 / std::max(1, items));
    int minute = 6 * 60 + 5 * rng.Below(3);
    // Indexes rather than pointers, because push_back on `out` may move the items. The list starts
    // empty on each call, which keeps repeats within one day even when `out` already holds earlier
    // days.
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
            if (canRepeat && rng.Below(2) == 0) item.anons = Pick(rng, kAnnouncements);
            // The item is not in `out` yet, so the present size is the index it will get.
            if (canRepeat) repeatable.push_back(out.size());
        }
        out.push_back(std::move(item));
        int delta = step / 2 + rng.Below(step + 1);
        // Integer division rounds down, so 63 becomes 60, and the lower limit of 5 keeps two
        // neighbouring items from sharing a time. Steps under 10 keep single minutes, as a
        // five-minute minimum would stretch a crowded day.
        if (step >= 10) delta = std::max(5, delta / 5 * 5); // schedules keep to five-minute marks
        // Not reset at midnight: an item at minute 1470 reads as half past midnight but keeps the
        // date of the day whose schedule it belongs to.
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
        out += std::string(kFilm) + Quoted(Pick(rng, kFilms)) + " - " + Pick(rng, kAnnouncements) + "\r\n";
    }
    return out;
}

std::string CorrectionText(Rng& rng, const std::string& channel, CivilDate day) {
    std::string out = std::string(kCorrectionsTitle) + "\r\n" + channel + "\r\n" + DayHeading(day) + "\r\n";
    for (int k = 0; k < 2; ++k) {
        const int hour = 19 + 2 * k;
        out += std::string("В "_w1251) + std::to_string(hour) + ".00 " + std::string(kInstead) + " " +
               std::string(kFilm) + Quoted(Pick(rng, kFilms)) + " " + std::string(kWillBeShown) + " " +
               std::string(kFilm) + Quoted(Pick(rng, kFilms)) + ".\r\n"; // "В 19.00 вместо ..."
    }
    return out;
}

// Writes the lowest byte first, as the bitmap format requires: 822 in four bytes is 36 03 00 00 in
// hexadecimal. `bytes` must not exceed 4, since shifting a 32-bit value by 32 or more is
// undefined.
void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 16 x 16 true-colour picture: a real file whose bytes include zeros and every high value.
std::string BitmapFile(Rng& rng) {
    // A row takes 16 * 3 = 48 bytes, already a multiple of four, so no row padding is written. A
    // side that is not a multiple of four would need padding in the rows and in the sizes below.
    const int side = 16, pixelBytes = side * side * 3;
    std::string out = "BM";
    // The file size: 14 bytes of file header and 40 of picture header, then 768 bytes of pixels,
    // 822 together.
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

// The index must not be negative, because the remainder is taken in an unsigned type. Index 6
// gives the seventh table entry; index 16 starts again at the first and adds " 2", index 32 adds "
// 3".
std::string ChannelName(int index) {
    std::string name(kChannels[index % std::size(kChannels)]);
    if (index >= static_cast<int>(std::size(kChannels))) name += " " + std::to_string(index / std::size(kChannels) + 1);
    return name;
}

} // namespace

// `out` is written only when the date passes, so a caller's default survives a bad text. The lower
// year keeps programme keys positive, since GenerateCatalogue counts them from three days before
// this date.
bool ParseStartDate(const std::string& text, CivilDate& out) {
    const auto date = platform::ParseDate(text);
    if (!date || date->y < 1971 || date->y > 2100) return false;
    out = *date;
    return true;
}

// Binary search, so it depends on the programmes being in ascending key order, as
// GenerateCatalogue builds them. The pointer leads into the vector and is valid only while that
// stays unchanged; a missing key gives null.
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
    // The returned reference points into the vector, and the next call may move its elements, so
    // each programme must be finished before another is started. The defaults set here suit a
    // schedule; single-day programmes overwrite `counts` afterwards.
    auto next = [&](const std::string& channel, char variant, const char* types,
                    const std::string& sub) -> SampleProgramme& {
        SampleProgramme p;
        // Each programme has its own slot of 600 seconds, numbered by the vector's size before it
        // is added: the first key lies 0 to 599 seconds after savedFrom, the second 600 to 1199.
        // Keys are therefore unique and ascending, which Find needs.
        p.dateKey = savedFrom + static_cast<std::int64_t>(catalogue.programmes.size()) * 600 + rng.Below(600);
        p.dateProg = options.startDate;
        p.chenelId = channel;
        p.variant = variant;
        p.types = types;
        p.subVariant = sub;
        p.kategory = std::string(kNewspapers);
        p.num = ++order;
        p.counts = days;
        catalogue.programmes.push_back(std::move(p));
        return catalogue.programmes.back();
    };

    for (int c = 0; c < channels; ++c) {
        SampleProgramme& p = next(ChannelName(c), c % 2 == 0 ? 'R' : 'S', "TAB", std::string(kWeek));
        if (channels >= 3 && c == channels - 1) p.kategory = std::string(kGuides);
        for (int d = 0; d < days; ++d)
            AppendDay(rng, platform::CivilFromDays(platform::DaysFromCivil(options.startDate) + d), items, p.items);
    }
    const std::string textChannel = ChannelName(channels);
    SampleProgramme& text = next(textChannel, 'R', "TXT", std::string(kWeek));
    // Keeps the text between 1 and 20 items a day: 24 becomes 20, and 0 still gives one line for
    // each day.
    text.content = TextSchedule(rng, textChannel, options.startDate, days, std::min(std::max(items, 1), 20));

    SampleProgramme& announcements = next(ChannelName(0), 'A', "TXT", std::string(kAnnouncementsSub));
    announcements.counts = 1;
    announcements.content = AnnouncementText(rng);

    // The third day, or the last one of a shorter schedule: 7 days add 2, 1 day adds 0.
    const CivilDate corrected =
        platform::CivilFromDays(platform::DaysFromCivil(options.startDate) + std::min(2, days - 1));
    SampleProgramme& corrections = next(ChannelName(1), 'P', "TXT", std::string(kCorrectionsSub));
    corrections.dateProg = corrected;
    corrections.counts = 1;
    corrections.content = CorrectionText(rng, corrections.chenelId, corrected);

    SampleProgramme& file = next(ChannelName(0), 'A', "FIL", std::string(kFileSub));
    file.counts = 1;
    file.fileName = kGuideFileName;
    // std::string carries its length, so zero bytes in the picture are kept; code that handles
    // `content` must not treat it as a C string.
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
    // The rows are collected first because the state line stands before them and needs the final
    // count.
    std::string inserts;
    int fresh = 0;
    for (const SampleProgramme& p : catalogue.programmes) {
        if (clientKeys.count(p.dateKey)) continue;
        ++fresh;
        // An empty file name becomes NULL, not ''. SHIFTTIME comes from the subscriber and is not
        // stored in the catalogue. COUNTS is capped at 32767, the largest signed 16-bit value.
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
        // The two empty literals fill TYPES and NAME, in the order of the column list.
        out += ", '', '', ";
        out += SqlText(item.anons);
        out += ");\r\n";
    }
    return out;
}

} // namespace orlamo::service
