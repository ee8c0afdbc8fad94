// The XMLTV writer and reader, the clock times of the store, the rating and series part found in titles, and the
// channel ids.
#include "text/xmltv.h"

#include "platform/cp1251.h"
#include "platform/moscow_time.h"
#include "platform/w1251_literal.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace orlamo::text {

using namespace cp1251::literals;

namespace {

using platform::CivilDate;

// Turns editor table rows into schedule items and items into an XMLTV document. XmltvFromTable
// groups rows by channel and converts shown times to Moscow time, AppendItem decides on which side
// of midnight an item lies, and XmltvWriter writes the moments out with their zone offset.
// ComposeTitle and SplitTitle join and part full titles, both relying on RatingOf and EpisodeOf.
// Text stays in Windows-1251 until Escaped converts it to UTF-8. A writer needs its Channel calls
// first, then Programmes, then Finish, which hands over what is left in the shared buffer.
constexpr std::string_view kSeriesWord = "сери"_w1251; // "серия", "серии"
// The letter after the stem must be one of these, which lets "серия" and "серии" through and keeps
// "сериал" out.
constexpr std::string_view kSeriesEndings = "яи"_w1251;
// Characters that may stand between the number and the word, as in "12-я серия".
constexpr std::string_view kSeriesSuffixes = "-яй"_w1251;
// The years a schedule's time may name.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
// An item before this Moscow time may still belong to the broadcast day of the calendar day before.
constexpr int kDayTurnMinute = 5 * 60;

// Latin letters of the 32 Russian letters а..я (Windows-1251 0xE0..0xFF); ъ and ь give none.
constexpr std::string_view kLatin[32] = {"a",  "b",  "v",  "g",    "d", "e", "zh", "z", "i",  "y", "k",
                                         "l",  "m",  "n",  "o",    "p", "r", "s",  "t", "u",  "f", "kh",
                                         "ts", "ch", "sh", "shch", "",  "y", "",   "e", "yu", "ya"};

// Works for any char value, whereas std::isdigit must not be given the negative values that
// Cyrillic bytes have where char is signed.
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Gives the last two digits of a value that must not be negative: 7 becomes "07".
std::string TwoDigits(int v) {
    return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// The text of a value inside the document: & < > " as entities, the control bytes XML cannot carry as blanks,
// then UTF-8.
std::string Escaped(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // The cast keeps bytes from 0x80 up, negative where char is signed, from being taken
            // for control bytes.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? ' ' : c;
        }
    }
    // Conversion comes last because the loop above works on single bytes; the entities are ASCII
    // and pass through it unchanged.
    return cp1251::ToUtf8(out);
}

// "YYYYMMDDhhmm00 +hhmm": the moment `minute` minutes after the midnight beginning `day` in Moscow time, written
// in Moscow time (its offset of that moment) plus `shiftHours`.
std::string XmltvTime(CivilDate day, int minute, int shiftHours) {
    // Minutes on the Moscow wall clock, not in UTC. `minute` may be negative or 1440 and more; the
    // sum carries it into the neighbouring day.
    const std::int64_t moscowWall = platform::DaysFromCivil(day) * 1440 + minute;
    // The offset is looked up with the unshifted Moscow time, then the shift is added: 180 minutes
    // with a shift of 2 hours gives 300, written "+0500".
    const int offset = platform::MoscowOffsetMinutesAtWallClock(moscowWall * 60) + shiftHours * 60;
    const std::int64_t wall = moscowWall + shiftHours * 60;
    // Rounds down, where plain division would round towards zero. For wall = -1 this gives day -1
    // and clock 1439, that is 23:59 of the day before; plain division would give day 0 and clock
    // -1.
    const std::int64_t days = wall >= 0 ? wall / 1440 : -((-wall + 1439) / 1440);
    const int clock = static_cast<int>(wall - days * 1440);
    const CivilDate date = platform::CivilFromDays(days);
    // TwoDigits cannot take negative values, so the sign is written apart: -90 becomes "-0130".
    const int absOffset = offset < 0 ? -offset : offset;
    return std::to_string(date.y) + TwoDigits(date.m) + TwoDigits(date.d) + TwoDigits(clock / 60) +
           TwoDigits(clock % 60) + "00 " + (offset < 0 ? "-" : "+") + TwoDigits(absOffset / 60) +
           TwoDigits(absOffset % 60);
}

// One scale for items of different days: minute 1500 of a day equals minute 60 of the next.
std::int64_t AbsoluteMinute(const XmltvItem& item) {
    return platform::DaysFromCivil(item.day) * 1440 + item.minute;
}

// Only the value is escaped. The name and the attributes go out as given, so `attributes` must be
// ready markup with its leading blank, or empty.
void Element(std::string& out, std::string_view indent, std::string_view name, std::string_view attributes,
             std::string_view value) {
    out += indent;
    out += '<';
    out += name;
    out += attributes;
    out += '>';
    out += Escaped(value);
    out += "</";
    out += name;
    out += ">\n";
}

// Expects digits alone; ParseClockTime checks them first and passes two at most, so the sum cannot
// overflow.
int Number(std::string_view digits) {
    int v = 0;
    for (const char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

} // namespace

std::optional<int> ParseClockTime(std::string_view text) {
    text = cp1251::TrimView(text);
    std::size_t h = 0;
    while (h < text.size() && Digit(text[h]))
        ++h;
    // The length is tested before text[h] is read. "7:30" has h = 1 and needs four characters, so
    // "7:3" fails here.
    if (h < 1 || h > 2 || h + 3 > text.size() || (text[h] != ':' && text[h] != '.')) return std::nullopt;
    if (!Digit(text[h + 1]) || !Digit(text[h + 2])) return std::nullopt;
    std::string_view rest = text.substr(h + 3);
    // Seconds must repeat the separator used before them: "07:30:00" passes, "07:30.00" does not.
    if (!rest.empty() && !(rest.size() == 3 && rest[0] == text[h] && Digit(rest[1]) && Digit(rest[2])))
        return std::nullopt;
    const int hour = Number(text.substr(0, h)), minute = Number(text.substr(h + 1, 2));
    if (hour > 23 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

std::string ClockText(int minute) {
    // The second modulo brings negative values into the day: -30 becomes 1410, "23:30".
    minute = ((minute % 1440) + 1440) % 1440;
    return TwoDigits(minute / 60) + ":" + TwoDigits(minute % 60);
}

// Places an item by comparing it with the channel's last item, so the items of a day must be
// appended together and in broadcast order. The comparison is made in the channel's day zone and
// the result is stored in Moscow time.
void AppendItem(XmltvChannel& channel, CivilDate day, int clockMinute, XmltvItem values) {
    const int zone = channel.dayShiftHours * 60;
    int local = ((clockMinute + zone) % 1440 + 1440) % 1440; // after the day's midnight in the day zone
    if (!channel.items.empty() && channel.items.back().day == day) {
        const int before = channel.items.back().minute + zone;
        // Continues in the 24 hours the previous item had reached, and an earlier clock time moves
        // on to the next. With zone 0, 23:00 is 1380, a following 00:30 becomes 1470, and 01:00
        // after that becomes 1500.
        local += before / 1440 * 1440;
        if (local < before) local += 1440;
    }
    values.day = day;
    // Back to Moscow time, which may fall below 0: with a day zone of +2 hours, 23:00 Moscow time
    // is 01:00 there, so local is 60 and the minute -60.
    values.minute = local - zone;
    channel.items.push_back(std::move(values));
}

std::string RatingOf(std::string_view title) {
    std::string found;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] != '+' || i == 0 || !Digit(title[i - 1])) continue;
        std::size_t from = i - 1;
        // Takes two digits at most. In "116+" the character before them is another digit, so the
        // boundary test below rejects it.
        if (from > 0 && Digit(title[from - 1])) --from;
        const bool openOk = from == 0 || title[from - 1] == '(' || title[from - 1] == '[' || title[from - 1] == ' ';
        const bool closeOk = i + 1 == title.size() || title[i + 1] == ')' || title[i + 1] == ']' || title[i + 1] == ' ';
        // Going on after a match lets a later rating replace an earlier one.
        if (openOk && closeOk) found = std::string(title.substr(from, i + 1 - from));
    }
    return found;
}

std::string EpisodeOf(std::string_view title) {
    // Positions found in the lowered copy are used on the title itself, which relies on Lower
    // keeping the length. The result thus has the title's own capitals.
    const std::string lower = cp1251::Lower(title);
    for (std::size_t at = lower.find(kSeriesWord); at != std::string::npos; at = lower.find(kSeriesWord, at + 1)) {
        const std::size_t wordEnd = at + kSeriesWord.size() + 1; // "серия" or "серии"
        // Further matches would lie even closer to the end, so the search can stop.
        if (wordEnd > lower.size()) break;
        if (kSeriesEndings.find(lower[wordEnd - 1]) == std::string_view::npos) continue; // "сериал"
        // Walks backwards from the word to its number: over blanks, then over the suffix
        // characters, then over digits and hyphens. "12-я серия" reaches "12", and "5-6 серии"
        // reaches "5-6".
        std::size_t from = at;
        while (from > 0 && lower[from - 1] == ' ')
            --from;
        while (from > 0 && kSeriesSuffixes.find(lower[from - 1]) != std::string_view::npos)
            --from;
        const std::size_t digitsEnd = from;
        while (from > 0 && (Digit(lower[from - 1]) || lower[from - 1] == '-'))
            --from;
        // Drops hyphens in front of the number, so " -5 серия" gives "5 серия". If no digit was
        // passed, from ends at digitsEnd and the number is looked for behind the word instead.
        while (from < digitsEnd && !Digit(lower[from]))
            ++from;
        if (from < digitsEnd) return std::string(title.substr(from, wordEnd - from));
        // "Серия 12"
        std::size_t p = wordEnd;
        while (p < lower.size() && lower[p] == ' ')
            ++p;
        std::size_t q = p;
        while (q < lower.size() && Digit(lower[q]))
            ++q;
        // Without a digit behind the word either, the loop tries the next place where the stem
        // occurs.
        if (q > p) return std::string(title.substr(at, q - at));
    }
    return {};
}

std::string ComposeTitle(const TitleParts& parts) {
    std::string out = parts.title;
    auto sentence = [&out](std::string_view piece) {
        // Final full stops go before the separator is added, so "Фильм." continues as "Фильм. "
        // with a single stop.
        while (!out.empty() && out.back() == '.')
            out.pop_back();
        if (!out.empty()) out += ". ";
        out += piece;
    };
    if (!parts.subTitle.empty() && parts.subTitle != parts.title) sentence("\"" + parts.subTitle + "\"");
    // Looks at the title with the sub-title already added, so a series part in either keeps a
    // second one out.
    if (!parts.episode.empty() && EpisodeOf(out).empty()) sentence(parts.episode);
    if (!parts.rating.empty() && RatingOf(out).empty()) out += (out.empty() ? "(" : " (") + parts.rating + ")";
    return out;
}

// Takes parts off the end in the reverse of the order ComposeTitle adds them: rating, episode,
// sub-title. A part written in another form or place stays in the title, and the size checks on
// rating and episode keep some text in front of them.
TitleParts SplitTitle(std::string_view fullTitle) {
    TitleParts parts;
    std::string_view rest = fullTitle;
    const std::string rating = RatingOf(rest);
    const std::string ratingEnd = " (" + rating + ")";
    if (!rating.empty() && rest.size() > ratingEnd.size() && rest.ends_with(ratingEnd)) {
        parts.rating = rating;
        rest.remove_suffix(ratingEnd.size());
    }
    const std::string episode = EpisodeOf(rest);
    // The 2 counts the full stop and the blank before the episode.
    if (!episode.empty() && rest.size() > episode.size() + 2 && rest.ends_with(". " + episode)) {
        parts.episode = episode;
        rest.remove_suffix(episode.size() + 2);
    }
    if (rest.size() > 2 && rest.back() == '"') {
        const std::size_t open = rest.rfind(". \"", rest.size() - 2);
        // A further quote between the two means this is not one quoted sub-title, and the title
        // stays whole. In `A. "B"` open is 1 and the size 6, so one character is taken from
        // position 4: B.
        if (open != std::string_view::npos && open > 0 &&
            rest.substr(open + 3, rest.size() - open - 4).find('"') == std::string_view::npos) {
            parts.subTitle = std::string(rest.substr(open + 3, rest.size() - open - 4));
            rest = rest.substr(0, open);
        }
    }
    parts.title = std::string(rest);
    return parts;
}

std::string XmltvChannelId(std::string_view channelName) {
    std::string slug;
    for (const char c : cp1251::Lower(cp1251::Trim(channelName))) {
        const auto b = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || Digit(c)) {
            slug += c;
        } else if (b >= 0xE0) {
            // Lower has already turned capitals into small letters, and bytes 0xE0 to 0xFF give
            // indexes 0 to 31, the whole of the table.
            slug += kLatin[b - 0xE0];
        } else if (b == 0xB8) { // ё
            slug += "e";
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    std::uint32_t hash = 2166136261u; // FNV-1a over the whole name
    // Hashes the name as given, not the trimmed and lowered form, so names that differ in capitals
    // share the readable part but are told apart by the hash.
    for (const char c : channelName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(8, '0');
    // Fills from the right, lowest four bits first, so small hashes keep their leading zeros and
    // the length stays eight.
    for (int i = 7; i >= 0; --i, hash >>= 4)
        hex[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    return (slug.empty() ? std::string("channel") : slug) + "." + hex + ".orlamo";
}

XmltvWriter::XmltvWriter(Sink sink, std::string_view generatorName) : sink_(std::move(sink)) {
    // The room above kFlushAt lets the programme that crosses the limit usually fit without the
    // buffer growing.
    out_.reserve(kFlushAt + 4096);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n";
    out_ += "<tv generator-info-name=\"" + Escaped(generatorName) + "\">\n";
}

void XmltvWriter::Channel(std::string_view name) {
    std::string id = XmltvChannelId(name);
    // A repeated name gives the same id, and a second channel element with it must not be written.
    if (!ids_.insert(id).second) return;
    out_ += "  <channel id=\"" + Escaped(id) + "\">\n";
    Element(out_, "    ", "display-name", " lang=\"ru\"", name);
    out_ += "  </channel>\n";
    FlushWhenFull();
}

void XmltvWriter::Programmes(const XmltvChannel& c) {
    // Made by the same function as in Channel, so the two ids agree as long as both get the same
    // name.
    const std::string id = Escaped(XmltvChannelId(c.name));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const XmltvItem& item = c.items[i];
        out_ += "  <programme start=\"" + XmltvTime(item.day, item.minute, c.shiftHours) + "\"";
        // Compared on the absolute scale, since the next item may belong to another day. A next
        // item that starts at the same time or earlier gives no stop.
        if (i + 1 < c.items.size() && AbsoluteMinute(c.items[i + 1]) > AbsoluteMinute(item)) {
            const XmltvItem& next = c.items[i + 1];
            out_ += " stop=\"" + XmltvTime(next.day, next.minute, c.shiftHours) + "\"";
        }
        out_ += " channel=\"" + id + "\">\n";
        // The parts a full title was composed of on import go back into their own elements.
        const TitleParts parts = SplitTitle(item.title);
        Element(out_, "    ", "title", " lang=\"ru\"", parts.title);
        // The child elements from title to rating follow the order the XMLTV DTD lays down; moving
        // one would make the document invalid.
        if (!item.shortTitle.empty()) Element(out_, "    ", "title", " lang=\"ru\"", item.shortTitle);
        if (!parts.subTitle.empty()) Element(out_, "    ", "sub-title", " lang=\"ru\"", parts.subTitle);
        if (!item.anons.empty()) Element(out_, "    ", "desc", " lang=\"ru\"", item.anons);
        if (!item.type.empty()) Element(out_, "    ", "category", " lang=\"ru\"", item.type);
        // SplitTitle finds the series part only at the end of the title, so the whole title is
        // searched when it gave none. The rating below is treated alike.
        const std::string episode = parts.episode.empty() ? EpisodeOf(item.title) : parts.episode;
        if (!episode.empty()) Element(out_, "    ", "episode-num", " system=\"onscreen\"", episode);
        const std::string rating = parts.rating.empty() ? RatingOf(item.title) : parts.rating;
        if (!rating.empty()) {
            out_ += "    <rating system=\"RU\">\n";
            Element(out_, "      ", "value", "", rating);
            out_ += "    </rating>\n";
        }
        out_ += "  </programme>\n";
        FlushWhenFull();
    }
}

// Hands on the rest of the buffer, however small. Without this call the closing tag and the last
// elements would not reach the sink.
void XmltvWriter::Finish() {
    out_ += "</tv>\n";
    sink_(out_);
    out_.clear();
}

// Called after a complete element, so a piece does not break off inside a tag or a UTF-8
// character, and it may exceed kFlushAt by the last element's length.
void XmltvWriter::FlushWhenFull() {
    if (out_.size() < kFlushAt) return;
    sink_(out_);
    out_.clear();
}

std::string WriteXmltv(const std::vector<XmltvChannel>& channels, std::string_view generatorName) {
    std::string out;
    std::size_t items = 0;
    for (const XmltvChannel& c : channels)
        items += c.items.size();
    out.reserve(300 + items * 400);
    XmltvWriter writer([&](std::string_view piece) { out += piece; }, generatorName);
    // Two passes, because the channel elements must all stand before the first programme.
    for (const XmltvChannel& c : channels)
        writer.Channel(c.name);
    for (const XmltvChannel& c : channels)
        writer.Programmes(c);
    writer.Finish();
    return out;
}

std::vector<XmltvChannel> XmltvFromTable(const EditorTable& table,
                                         const std::function<int(const std::string& channel)>& shownShift) {
    std::vector<XmltvChannel> channels;
    // Holds positions, not pointers, because push_back may relocate the channels.
    std::map<std::string, std::size_t> index;
    for (int r = 1; r < table.RowCount(); ++r) {
        const TableRow& row = table.rows[static_cast<std::size_t>(r)];
        if (cp1251::TrimView(row[kColNum]).empty()) continue; // a heading or a spacer
        const auto day = platform::ParseDate(cp1251::TrimView(row[kColDate]));
        const auto clock = ParseClockTime(row[kColTime]);
        if (!day || !clock) continue;
        // The size taken before the push_back is the position the new channel gets. For a known
        // name emplace changes nothing and returns the existing entry.
        auto [it, added] = index.emplace(row[kColChannel], channels.size());
        if (added) {
            // The shift is asked for once per channel, and an empty shownShift means 0.
            // dayShiftHours keeps its 0, so days are counted from the Moscow midnight.
            channels.push_back({row[kColChannel], shownShift ? shownShift(row[kColChannel]) : 0, {}});
        }
        XmltvChannel& channel = channels[it->second];
        XmltvItem values;
        values.title = row[kColFullTitle];
        values.shortTitle = row[kColTitle];
        values.type = row[kColType];
        // The table shows shifted times, so the shift is taken off first: 01:30 shown with a shift
        // of 2 hours is 90 - 120 = -30, wrapped to 1410, 23:30 in Moscow.
        const int moscow = ((*clock - channel.shiftHours * 60) % 1440 + 1440) % 1440;
        AppendItem(channel, *day, moscow, std::move(values));
    }
    return channels;
}

} // namespace orlamo::text
