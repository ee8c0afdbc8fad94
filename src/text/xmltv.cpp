// The XMLTV writer and reader, the clock times of the store, the rating and series part found in titles, and the
// channel ids.
#include "text/xmltv.h"

#include "platform/cp1251.h"
#include "platform/w1251_literal.h"
#include "text/xml_reader.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace orlamo::text {

using namespace cp1251::literals;

namespace {

using platform::CivilDate;

constexpr std::string_view kSeriesWord = "сери"_w1251; // "серия", "серии"
constexpr std::string_view kSeriesEndings = "яи"_w1251;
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

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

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
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? ' ' : c;
        }
    }
    return cp1251::ToUtf8(out);
}

// "YYYYMMDDhhmm00 +hhmm": the moment `minute` minutes after the midnight beginning `day` in Moscow time, written
// in Moscow time plus `shiftHours`.
std::string XmltvTime(CivilDate day, int minute, int shiftHours) {
    const std::int64_t wall = platform::DaysFromCivil(day) * 1440 + minute + shiftHours * 60;
    const std::int64_t days = wall >= 0 ? wall / 1440 : -((-wall + 1439) / 1440);
    const int clock = static_cast<int>(wall - days * 1440);
    const CivilDate date = platform::CivilFromDays(days);
    const int offset = kMoscowOffsetMinutes + shiftHours * 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return std::to_string(date.y) + TwoDigits(date.m) + TwoDigits(date.d) + TwoDigits(clock / 60) +
           TwoDigits(clock % 60) + "00 " + (offset < 0 ? "-" : "+") + TwoDigits(absOffset / 60) +
           TwoDigits(absOffset % 60);
}

std::int64_t AbsoluteMinute(const XmltvItem& item) {
    return platform::DaysFromCivil(item.day) * 1440 + item.minute;
}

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

// --- Reading ---

int Number(std::string_view digits) {
    int v = 0;
    for (const char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

// The moment of an XMLTV time as minutes since 1970 UTC: "YYYYMMDD[hh[mm[ss]]]" and an optional zone "+hhmm",
// "-hhmm", "UTC", "GMT" or "Z" after blanks (none: UTC). Nothing when it is not such a time.
std::optional<std::int64_t> ParseXmltvTime(std::string_view text) {
    text = cp1251::TrimView(text);
    std::size_t n = 0;
    while (n < text.size() && Digit(text[n]))
        ++n;
    if (n != 8 && n != 10 && n != 12 && n != 14) return std::nullopt;
    const CivilDate date{Number(text.substr(0, 4)), Number(text.substr(4, 2)), Number(text.substr(6, 2))};
    const int hour = n >= 10 ? Number(text.substr(8, 2)) : 0;
    const int minute = n >= 12 ? Number(text.substr(10, 2)) : 0;
    const int second = n >= 14 ? Number(text.substr(12, 2)) : 0;
    if (!platform::IsRealDate(date) || date.y < kFirstYear || date.y > kLastYear || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::string_view zone = cp1251::TrimView(text.substr(n));
    int offset = 0;
    if (!zone.empty() && zone != "UTC" && zone != "GMT" && zone != "Z") {
        if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
        for (std::size_t i = 1; i < 5; ++i)
            if (!Digit(zone[i])) return std::nullopt;
        const int h = Number(zone.substr(1, 2)), m = Number(zone.substr(3, 2));
        if (h > 14 || m > 59) return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (h * 60 + m);
    }
    return platform::DaysFromCivil(date) * 1440 + hour * 60 + minute - offset;
}

// A value of the document as Windows-1251 text; a value that is not well-formed UTF-8 is refused at `line`.
std::string Text(const std::string& utf8, int line) {
    auto text = cp1251::FromUtf8Strict(utf8);
    if (!text) throw XmltvError(line, "text that is not well-formed UTF-8");
    return std::move(*text);
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The document as UTF-8, by the encoding its declaration names.
std::string AsUtf8(std::string_view bytes) {
    const std::string encoding = LowerAscii(DeclaredEncoding(bytes));
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii")
        return std::string(bytes);
    if (encoding == "windows-1251" || encoding == "cp1251") return cp1251::ToUtf8(bytes);
    if (encoding == "iso-8859-1" || encoding == "latin1") {
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 4);
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out += c;
            } else {
                out += static_cast<char>(0xC0 | (b >> 6));
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        return out;
    }
    throw XmltvError(1, "the encoding " + encoding + " is not read (UTF-8, ISO-8859-1 or windows-1251)");
}

struct ReadItem {
    std::int64_t moscowMinute; // minutes since 1970 in Moscow time
    XmltvItem values;
};

} // namespace

std::optional<int> ParseClockTime(std::string_view text) {
    text = cp1251::TrimView(text);
    std::size_t h = 0;
    while (h < text.size() && Digit(text[h]))
        ++h;
    if (h < 1 || h > 2 || h + 3 > text.size() || (text[h] != ':' && text[h] != '.')) return std::nullopt;
    if (!Digit(text[h + 1]) || !Digit(text[h + 2])) return std::nullopt;
    std::string_view rest = text.substr(h + 3);
    if (!rest.empty() && !(rest.size() == 3 && rest[0] == text[h] && Digit(rest[1]) && Digit(rest[2])))
        return std::nullopt;
    const int hour = Number(text.substr(0, h)), minute = Number(text.substr(h + 1, 2));
    if (hour > 23 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

std::string ClockText(int minute) {
    minute = ((minute % 1440) + 1440) % 1440;
    return TwoDigits(minute / 60) + ":" + TwoDigits(minute % 60);
}

void AppendItem(XmltvChannel& channel, CivilDate day, int clockMinute, XmltvItem values) {
    values.day = day;
    values.minute = clockMinute;
    if (!channel.items.empty() && channel.items.back().day == day) {
        const int before = channel.items.back().minute;
        values.minute += before / 1440 * 1440;
        if (values.minute < before) values.minute += 1440;
    }
    channel.items.push_back(std::move(values));
}

std::string RatingOf(std::string_view title) {
    std::string found;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] != '+' || i == 0 || !Digit(title[i - 1])) continue;
        std::size_t from = i - 1;
        if (from > 0 && Digit(title[from - 1])) --from;
        const bool openOk = from == 0 || title[from - 1] == '(' || title[from - 1] == '[' || title[from - 1] == ' ';
        const bool closeOk = i + 1 == title.size() || title[i + 1] == ')' || title[i + 1] == ']' || title[i + 1] == ' ';
        if (openOk && closeOk) found = std::string(title.substr(from, i + 1 - from));
    }
    return found;
}

std::string EpisodeOf(std::string_view title) {
    const std::string lower = cp1251::Lower(title);
    for (std::size_t at = lower.find(kSeriesWord); at != std::string::npos; at = lower.find(kSeriesWord, at + 1)) {
        const std::size_t wordEnd = at + kSeriesWord.size() + 1; // "серия" or "серии"
        if (wordEnd > lower.size()) break;
        if (kSeriesEndings.find(lower[wordEnd - 1]) == std::string_view::npos) continue; // "сериал"
        std::size_t from = at;
        while (from > 0 && lower[from - 1] == ' ')
            --from;
        while (from > 0 && kSeriesSuffixes.find(lower[from - 1]) != std::string_view::npos)
            --from;
        const std::size_t digitsEnd = from;
        while (from > 0 && (Digit(lower[from - 1]) || lower[from - 1] == '-'))
            --from;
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
        if (q > p) return std::string(title.substr(at, q - at));
    }
    return {};
}

std::string XmltvChannelId(std::string_view channelName) {
    std::string slug;
    for (const char c : cp1251::Lower(cp1251::Trim(channelName))) {
        const auto b = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || Digit(c)) {
            slug += c;
        } else if (b >= 0xE0) {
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
    for (const char c : channelName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4)
        hex[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    return (slug.empty() ? std::string("channel") : slug) + "." + hex + ".orlamo";
}

XmltvWriter::XmltvWriter(Sink sink, std::string_view generatorName) : sink_(std::move(sink)) {
    out_.reserve(kFlushAt + 4096);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n";
    out_ += "<tv generator-info-name=\"" + Escaped(generatorName) + "\">\n";
}

void XmltvWriter::Channel(std::string_view name) {
    std::string id = XmltvChannelId(name);
    if (!ids_.insert(id).second) return;
    out_ += "  <channel id=\"" + Escaped(id) + "\">\n";
    Element(out_, "    ", "display-name", " lang=\"ru\"", name);
    out_ += "  </channel>\n";
    FlushWhenFull();
}

void XmltvWriter::Programmes(const XmltvChannel& c) {
    const std::string id = Escaped(XmltvChannelId(c.name));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const XmltvItem& item = c.items[i];
        out_ += "  <programme start=\"" + XmltvTime(item.day, item.minute, c.shiftHours) + "\"";
        if (i + 1 < c.items.size() && AbsoluteMinute(c.items[i + 1]) > AbsoluteMinute(item)) {
            const XmltvItem& next = c.items[i + 1];
            out_ += " stop=\"" + XmltvTime(next.day, next.minute, c.shiftHours) + "\"";
        }
        out_ += " channel=\"" + id + "\">\n";
        Element(out_, "    ", "title", " lang=\"ru\"", item.title);
        if (!item.shortTitle.empty()) Element(out_, "    ", "title", " lang=\"ru\"", item.shortTitle);
        if (!item.anons.empty()) Element(out_, "    ", "desc", " lang=\"ru\"", item.anons);
        if (!item.type.empty()) Element(out_, "    ", "category", " lang=\"ru\"", item.type);
        const std::string episode = EpisodeOf(item.title);
        if (!episode.empty()) Element(out_, "    ", "episode-num", " system=\"onscreen\"", episode);
        const std::string rating = RatingOf(item.title);
        if (!rating.empty()) {
            out_ += "    <rating system=\"RU\">\n";
            Element(out_, "      ", "value", "", rating);
            out_ += "    </rating>\n";
        }
        out_ += "  </programme>\n";
        FlushWhenFull();
    }
}

void XmltvWriter::Finish() {
    out_ += "</tv>\n";
    sink_(out_);
    out_.clear();
}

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
    std::map<std::string, std::size_t> index;
    for (int r = 1; r < table.RowCount(); ++r) {
        const TableRow& row = table.rows[static_cast<std::size_t>(r)];
        if (cp1251::TrimView(row[kColNum]).empty()) continue; // a heading or a spacer
        const auto day = platform::ParseDate(cp1251::TrimView(row[kColDate]));
        const auto clock = ParseClockTime(row[kColTime]);
        if (!day || !clock) continue;
        auto [it, added] = index.emplace(row[kColChannel], channels.size());
        if (added) {
            channels.push_back({row[kColChannel], shownShift ? shownShift(row[kColChannel]) : 0, {}});
        }
        XmltvChannel& channel = channels[it->second];
        XmltvItem values;
        values.title = row[kColFullTitle];
        values.shortTitle = row[kColTitle];
        values.type = row[kColType];
        const int moscow = ((*clock - channel.shiftHours * 60) % 1440 + 1440) % 1440;
        AppendItem(channel, *day, moscow, std::move(values));
    }
    return channels;
}

std::vector<XmltvChannel> ReadXmltv(std::string_view bytes) {
    XmlDocument doc;
    try {
        doc = ReadXml(AsUtf8(bytes));
    } catch (const XmlError& e) {
        throw XmltvError(e.Line(), std::string("not well-formed XML: ") + e.what());
    }
    if (doc.root.name != "tv") throw XmltvError(doc.root.line, "the root element is <" + doc.root.name + ">, not <tv>");

    std::vector<std::string> ids;
    std::vector<XmltvChannel> channels;
    for (const XmlElement& e : doc.root.children) {
        if (e.name != "channel") continue;
        const std::string* id = e.Attribute("id");
        if (!id) throw XmltvError(e.line, "a channel without an id");
        if (std::find(ids.begin(), ids.end(), *id) != ids.end()) continue;
        std::string name;
        for (const XmlElement& d : e.children) {
            if (d.name != "display-name") continue;
            const std::string* lang = d.Attribute("lang");
            if (name.empty() || (lang && *lang == "ru")) {
                name = Text(d.text, d.line);
                if (lang && *lang == "ru") break;
            }
        }
        ids.push_back(*id);
        channels.push_back({cp1251::Trim(name.empty() ? Text(*id, e.line) : name), 0, {}});
    }

    std::vector<std::vector<ReadItem>> read(channels.size());
    for (const XmlElement& e : doc.root.children) {
        if (e.name != "programme") continue;
        const std::string* start = e.Attribute("start");
        const std::string* channel = e.Attribute("channel");
        if (!start) throw XmltvError(e.line, "a programme without start");
        if (!channel) throw XmltvError(e.line, "a programme without channel");
        const auto moment = ParseXmltvTime(*start);
        if (!moment) throw XmltvError(e.line, "the start '" + *start + "' is not an XMLTV time");
        if (const std::string* stop = e.Attribute("stop"); stop && !ParseXmltvTime(*stop))
            throw XmltvError(e.line, "the stop '" + *stop + "' is not an XMLTV time");
        const auto known = std::find(ids.begin(), ids.end(), *channel);
        if (known == ids.end()) throw XmltvError(e.line, "the channel '" + *channel + "' is not declared");
        ReadItem item{*moment + kMoscowOffsetMinutes, {}};
        int titles = 0;
        bool haveType = false, haveDesc = false;
        for (const XmlElement& d : e.children) {
            if (d.name == "title") {
                if (titles == 0) item.values.title = Text(d.text, d.line);
                if (titles == 1) item.values.shortTitle = Text(d.text, d.line);
                ++titles;
            } else if (d.name == "category" && !haveType) {
                item.values.type = Text(d.text, d.line);
                haveType = true;
            } else if (d.name == "desc" && !haveDesc) {
                item.values.anons = Text(d.text, d.line);
                haveDesc = true;
            }
        }
        read[static_cast<std::size_t>(known - ids.begin())].push_back(std::move(item));
    }

    std::vector<XmltvChannel> result;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::vector<ReadItem>& items = read[c];
        if (items.empty()) continue;
        std::stable_sort(items.begin(), items.end(),
                         [](const ReadItem& a, const ReadItem& b) { return a.moscowMinute < b.moscowMinute; });
        XmltvChannel out = std::move(channels[c]);
        std::int64_t groupDay = 0;
        int groupFirstClock = 0;
        bool haveGroup = false;
        for (ReadItem& item : items) {
            const std::int64_t days =
                item.moscowMinute >= 0 ? item.moscowMinute / 1440 : -((-item.moscowMinute + 1439) / 1440);
            const int clock = static_cast<int>(item.moscowMinute - days * 1440);
            const bool runsOn = haveGroup && days == groupDay + 1 && clock < kDayTurnMinute && clock < groupFirstClock;
            if (!haveGroup || (days != groupDay && !runsOn)) {
                haveGroup = true;
                groupDay = days;
                groupFirstClock = clock;
            }
            item.values.day = platform::CivilFromDays(groupDay);
            item.values.minute = static_cast<int>(item.moscowMinute - groupDay * 1440);
            out.items.push_back(std::move(item.values));
        }
        result.push_back(std::move(out));
    }
    return result;
}

} // namespace orlamo::text
