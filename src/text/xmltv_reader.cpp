// The XMLTV reader over libxml2's streaming reader: each <channel> and <programme> is expanded alone, turned into
// values and freed, so memory holds one element besides what is kept.
#include "platform/cp1251.h"
#include "platform/moscow_time.h"
#include "platform/w1251_literal.h"
#include "text/xmltv.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace orlamo::text {

using namespace cp1251::literals;

namespace {

using platform::CivilDate;

// Years outside these bounds make ParseXmltvTime return nothing. The lower bound lies before 1970,
// so minute counts can be negative, which is why day numbers go through FloorDiv.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
// An item before this local time may still belong to the broadcast day of the calendar day before.
constexpr int kDayTurnMinute = 5 * 60;
// Appended to text that Builder::Text has already turned into Windows-1251, so it has to be in
// that encoding too.
constexpr std::string_view kSeriesSuffix = "-я серия"_w1251;

struct Zone {
    std::string_view name;
    int minutes; // after UTC; kMoscowZone: Moscow time of the moment
};
// A marker, not an offset: it lies far outside the offsets in the table, and ParseXmltvTime swaps
// it for Moscow's offset at the given wall clock, since that offset has changed over the years.
constexpr int kMoscowZone = 10000;
// The usual abbreviations of XMLTV files; ambiguous ones (IST, "CST" of China) are taken as the field uses them.
constexpr Zone kZones[] = {
    {"UTC", 0},           {"UT", 0},     {"GMT", 0},    {"Z", 0},      {"WET", 0},    {"WEST", 60},  {"BST", 60},
    {"IST", 60},          {"CET", 60},   {"CEST", 120}, {"MET", 60},   {"MEST", 120}, {"EET", 120},  {"EEST", 180},
    {"MSK", kMoscowZone}, {"MSD", 240},  {"SAMT", 240}, {"YEKT", 300}, {"OMST", 360}, {"NOVT", 420}, {"KRAT", 420},
    {"IRKT", 480},        {"YAKT", 540}, {"VLAT", 600}, {"MAGT", 660}, {"PETT", 720}, {"EST", -300}, {"EDT", -240},
    {"CST", -360},        {"CDT", -300}, {"MST", -420}, {"MDT", -360}, {"PST", -480}, {"PDT", -420}, {"AKST", -540},
    {"AKDT", -480},       {"HST", -600}, {"AST", -240}, {"ADT", -180}, {"NST", -210}, {"NDT", -150}, {"JST", 540},
    {"KST", 540},         {"AEST", 600}, {"AEDT", 660}, {"ACST", 570}, {"ACDT", 630}, {"AWST", 480}, {"NZST", 720},
    {"NZDT", 780},        {"EAT", 180},  {"CAT", 120},  {"SAST", 120}, {"WAT", 60},
};

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Expects digits only and does not check for overflow; the callers pass at most six digits.
int Number(std::string_view digits) {
    int v = 0;
    for (const char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

// Rounds down where plain division rounds toward zero; b must be positive. FloorDiv(-1, 1440) is
// -((1 + 1439) / 1440) = -1, so the last minute of 1969 falls on day -1, not on day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

struct Moment {
    std::int64_t utcMinute = 0; // minutes since 1970 UTC, seconds rounded
    int offset = 0;             // the zone's minutes after UTC
};

// An XMLTV time: any initial part of YYYYMMDDhhmmss (at least the year), then after optional blanks an offset or a
// zone name; none is UTC. Nothing when it is not such a time.
std::optional<Moment> ParseXmltvTime(std::string_view text) {
    text = cp1251::TrimView(text);
    std::size_t n = 0;
    while (n < text.size() && Digit(text[n]))
        ++n;
    // Fields after the year are two digits wide, so an odd count means a field cut in half. In
    // "2024-01" only the year is counted here, and "-01" is then refused as an offset for not
    // being five characters long.
    if (n < 4 || n > 14 || n % 2 != 0) return std::nullopt;
    // As n is even, digits past a field's start mean the whole field is there. "202403" gives
    // month 3, while the day falls back to 1 and the time to 00:00.
    auto part = [&](std::size_t at, int absent) { return n > at ? Number(text.substr(at, 2)) : absent; };
    const CivilDate date{Number(text.substr(0, 4)), part(4, 1), part(6, 1)};
    const int hour = part(8, 0), minute = part(10, 0), second = part(12, 0);
    if (!platform::IsRealDate(date) || date.y < kFirstYear || date.y > kLastYear || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::string_view zone = cp1251::TrimView(text.substr(n));
    // The count is linear, so rounding needs no carry: 23:59:45 gives 1439 + 1, which is minute 0
    // of the next day. Second 60, a leap second, rounds up the same way.
    const std::int64_t wall = platform::DaysFromCivil(date) * 1440 + hour * 60 + minute + (second >= 30 ? 1 : 0);
    int offset = 0;
    if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
        if (zone.size() != 5) return std::nullopt;
        for (std::size_t i = 1; i < 5; ++i)
            if (!Digit(zone[i])) return std::nullopt;
        const int h = Number(zone.substr(1, 2)), m = Number(zone.substr(3, 2));
        if (h > 14 || m > 59) return std::nullopt;
        // "-0330" gives -(3 * 60 + 30) = -210.
        offset = (zone[0] == '-' ? -1 : 1) * (h * 60 + m);
    } else if (!zone.empty()) {
        std::string upper(zone);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const auto it =
            std::find_if(std::begin(kZones), std::end(kZones), [&](const Zone& z) { return z.name == upper; });
        // An unknown name makes the whole time invalid; taking it as UTC would silently move the
        // programme by hours.
        if (it == std::end(kZones)) return std::nullopt;
        offset = it->minutes == kMoscowZone ? platform::MoscowOffsetMinutesAtWallClock(wall * 60) : it->minutes;
    }
    // "20240101120000 +0300" is minute 720 of its day by the wall clock, less 180, so 540 or 09:00
    // UTC.
    return Moment{wall - offset, offset};
}

// --- libxml2 ---

std::string Chars(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

struct XmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

// An external entity or DTD is never read: the loader loads nothing and says so to the reader that asked.
thread_local std::string* externalAsked = nullptr;

// libxml2 calls this process-wide hook without any context of ours, so the thread-local pointer
// leads to the Read at work on this thread. The first request is kept; a null url becomes "?"
// because Read takes a non-empty string as the sign that something was asked for.
xmlParserInputPtr LoadNothing(const char* url, const char*, xmlParserCtxtPtr) {
    if (externalAsked && externalAsked->empty()) *externalAsked = url ? url : "?";
    return nullptr;
}

// Has to run before a reader is created. The entity loader is global to the process, so setting it
// once is enough, and call_once covers threads that start reading together.
void SetUpLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(LoadNothing);
    });
}

struct ReaderFree {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// Carries an exception of the caller's callback past libxml2: ReadStream stores it and the fail
// lambda in Read throws it again.
struct StreamSource {
    const std::function<std::size_t(char*, std::size_t)>* read;
    std::exception_ptr failure;
};

int ReadStream(void* context, char* buffer, int len) {
    auto* s = static_cast<StreamSource*>(context);
    try {
        // A count of 0 tells libxml2 that the input has ended.
        return static_cast<int>((*s->read)(buffer, static_cast<std::size_t>(len)));
    } catch (...) {
        // A C++ exception must not unwind through libxml2's C frames, so it is stored and -1
        // reports a read error in its place.
        s->failure = std::current_exception();
        return -1;
    }
}

int CloseStream(void*) {
    return 0;
}

// The first fault libxml2 reports, with its line.
struct Faults {
    int line = 0;
    std::string what;
};

void Collect(void* context, xmlErrorPtr error) {
    auto* f = static_cast<Faults*>(context);
    // Warnings are passed over, and later errors are dropped because they often just follow from
    // the first. A non-empty what also serves Read as the flag that the document is faulty.
    if (!error || error->level < XML_ERR_ERROR || !f->what.empty()) return;
    f->line = error->line;
    f->what = error->message ? error->message : "not well-formed";
    while (!f->what.empty() && (f->what.back() == '\n' || f->what.back() == ' '))
        f->what.pop_back();
}

bool Named(const xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// An absent and an empty attribute both give an empty string; present tells them apart. The result
// is still UTF-8.
std::string AttributeOf(const xmlNode* n, const char* name, bool* present = nullptr) {
    std::unique_ptr<xmlChar, XmlFree> v(xmlGetProp(n, reinterpret_cast<const xmlChar*>(name)));
    if (present) *present = v != nullptr;
    return Chars(v.get());
}

// --- Values ---

struct ReadItem {
    Moment start;
    std::optional<std::int64_t> stopUtc;
    XmltvItem values;
};

// Where the cutting into broadcast days stands after a part of the document.
struct DayCut {
    // While false, groupDay and groupFirstClock mean nothing.
    bool haveGroup = false;
    std::int64_t groupDay = 0;
    // Local minutes after midnight, 0 to 1439, of the item that opened the day; it decides whether
    // items after the next midnight still belong to it.
    int groupFirstClock = 0;
    std::int64_t lastStart = 0;
    std::vector<std::string> titlesOfTheStart; // of the items kept that start at lastStart
};

// One entry per id, made by whichever comes first, a channel element or a programme that refers to
// it.
struct ChannelBuild {
    std::string id;    // UTF-8 as in the document
    std::string name;  // Windows-1251
    std::string given; // the name handed on with the first part, kept for the rest
    bool declared = false;
    std::vector<ReadItem> items; // not handed on yet
    DayCut cut;
};

class Builder {
public:
    // Counts over all text that was converted, including text not kept afterwards, such as a
    // second description.
    std::size_t replaced = 0;

    // A value of the document as trimmed Windows-1251 text.
    std::string Text(const std::string& utf8) {
        std::size_t n = 0;
        std::string text = cp1251::FromUtf8(utf8, &n);
        replaced += n;
        return cp1251::Trim(text);
    }
    std::string TextOf(const xmlNode* n) {
        std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(n));
        return Text(Chars(content.get()));
    }

    // The reference holds only until another channel is added, since the vector may then move. The
    // id serves as the name until TakeChannel finds a better one, so programmes may come before
    // their channel's declaration.
    ChannelBuild& Channel(const std::string& id) {
        const auto [it, added] = index_.emplace(id, channels_.size());
        if (added) {
            channels_.push_back({});
            channels_.back().id = id;
            channels_.back().name = Text(id);
        }
        return channels_[it->second];
    }

    void TakeChannel(const xmlNode* e) {
        bool hasId = false;
        const std::string id = AttributeOf(e, "id", &hasId);
        if (!hasId) throw XmltvError(xmlGetLineNo(e), "a channel without an id");
        ChannelBuild& c = Channel(id);
        // The first declaration wins; further ones with the same id are ignored.
        if (c.declared) return;
        c.declared = true;
        // The first Russian display-name is taken, or else the first of any language. If the
        // chosen one is empty, the name stays as it was.
        const xmlNode* chosen = nullptr;
        for (const xmlNode* d = e->children; d; d = d->next) {
            if (!Named(d, "display-name")) continue;
            if (!chosen) chosen = d;
            if (AttributeOf(d, "lang") == "ru") {
                chosen = d;
                break;
            }
        }
        if (chosen) {
            std::string name = TextOf(chosen);
            if (!name.empty()) c.name = std::move(name);
        }
    }

    // Everything that can be refused is checked before the item is built up, and the channel is
    // looked up last, so a refused programme adds nothing to the builder.
    void TakeProgramme(const xmlNode* e) {
        const int line = xmlGetLineNo(e);
        bool hasStart = false, hasStop = false, hasChannel = false;
        const std::string start = AttributeOf(e, "start", &hasStart);
        const std::string stop = AttributeOf(e, "stop", &hasStop);
        const std::string channel = AttributeOf(e, "channel", &hasChannel);
        if (!hasStart) throw XmltvError(line, "a programme without start");
        if (!hasChannel) throw XmltvError(line, "a programme without channel");
        const auto begin = ParseXmltvTime(start);
        if (!begin) throw XmltvError(line, "the start '" + start + "' is not an XMLTV time");
        ReadItem item{*begin, std::nullopt, {}};
        if (hasStop) {
            const auto end = ParseXmltvTime(stop);
            if (!end) throw XmltvError(line, "the stop '" + stop + "' is not an XMLTV time");
            // Equal times pass: a programme of zero length is accepted, and CutIntoDays still
            // gives it one minute of the day.
            if (end->utcMinute < begin->utcMinute)
                throw XmltvError(line, "the programme stops (" + stop + ") before it starts (" + start + ")");
            item.stopUtc = end->utcMinute;
        }
        std::vector<std::string> titles;
        int ruTitle = -1;
        TitleParts parts;
        std::string episodeNs, anons, anonsRu, rating, ratingRu;
        std::vector<std::string> categories;
        for (const xmlNode* d = e->children; d; d = d->next) {
            if (d->type != XML_ELEMENT_NODE) continue;
            if (Named(d, "title")) {
                std::string t = TextOf(d);
                if (t.empty()) continue;
                // The position is that of the title about to be added, so it has to be taken
                // before the push.
                if (ruTitle < 0 && AttributeOf(d, "lang") == "ru") ruTitle = static_cast<int>(titles.size());
                titles.push_back(std::move(t));
            } else if (Named(d, "sub-title")) {
                if (parts.subTitle.empty()) parts.subTitle = TextOf(d);
            } else if (Named(d, "desc")) {
                std::string t = TextOf(d);
                // Copied before the next line moves t away: a Russian description that comes first
                // fills both variables.
                if (anonsRu.empty() && AttributeOf(d, "lang") == "ru") anonsRu = t;
                if (anons.empty()) anons = std::move(t);
            } else if (Named(d, "category")) {
                std::string t = TextOf(d);
                if (!t.empty() && std::find(categories.begin(), categories.end(), t) == categories.end())
                    categories.push_back(std::move(t));
            } else if (Named(d, "episode-num")) {
                const std::string system = AttributeOf(d, "system");
                if (system == "onscreen" && parts.episode.empty()) parts.episode = OnScreenEpisode(TextOf(d));
                if (system == "xmltv_ns" && episodeNs.empty()) episodeNs = NsEpisode(TextOf(d));
            } else if (Named(d, "rating")) {
                // Only the first value element of a rating counts. The Russian systems go into
                // their own variable so that they win whatever the order in the document.
                for (const xmlNode* v = d->children; v; v = v->next) {
                    if (!Named(v, "value")) continue;
                    std::string t = TextOf(v);
                    const std::string system = AttributeOf(d, "system");
                    if (ratingRu.empty() && (system == "RU" || system == "RARS")) ratingRu = t;
                    if (rating.empty()) rating = std::move(t);
                    break;
                }
            }
        }
        // The on-screen number has priority; the xmltv_ns one is a fallback, chosen after the loop
        // because either may come first.
        if (parts.episode.empty()) parts.episode = episodeNs;
        parts.rating = ratingRu.empty() ? rating : ratingRu;
        if (!titles.empty()) {
            // With an English title first and a Russian one second, main is 1 and the short title
            // becomes titles[0], the first one that is not the main title.
            const std::size_t main = ruTitle < 0 ? 0 : static_cast<std::size_t>(ruTitle);
            parts.title = titles[main];
            for (std::size_t i = 0; i < titles.size(); ++i) {
                if (i != main) {
                    item.values.shortTitle = titles[i];
                    break;
                }
            }
        }
        item.values.title = ComposeTitle(parts);
        item.values.anons = anonsRu.empty() ? anons : anonsRu;
        item.values.type = JoinedCategories(categories);
        Channel(channel).items.push_back(std::move(item));
        ++pending_;
    }

    std::size_t Pending() const { return pending_; }

    // The channels of the items read since the last part, cut into days; ids that share a name among the channels
    // known so far are named apart (declared channels without programmes count too: a file that sends one of two
    // channels of a name names it as the file that sends both), and a channel keeps the name it was given first.
    std::vector<XmltvChannel> Part() {
        std::vector<XmltvChannel> part;
        std::unordered_map<std::string, int> names;
        // Names are counted over all channels before any is handed on, so both of a pair get the
        // addition: two channels "News" with ids a and b become "News (a)" and "News (b)".
        for (const ChannelBuild& c : channels_)
            ++names[c.name];
        for (ChannelBuild& c : channels_) {
            if (c.items.empty()) continue;
            // Fixed at the channel's first part; a namesake that turns up later does not rename
            // it.
            if (c.given.empty()) c.given = names[c.name] > 1 ? c.name + " (" + Text(c.id) + ")" : c.name;
            XmltvChannel out;
            out.id = c.id;
            out.name = c.given;
            // Moves the values out of the items, so the list is of no further use and is emptied
            // with its memory. The cut stays with the channel for the next part.
            CutIntoDays(c.items, c.cut, out);
            c.items.clear();
            c.items.shrink_to_fit();
            part.push_back(std::move(out));
        }
        pending_ = 0;
        return part;
    }

private:
    std::vector<ChannelBuild> channels_;
    std::unordered_map<std::string, std::size_t> index_;
    std::size_t pending_ = 0;

    static std::string OnScreenEpisode(const std::string& text) {
        // "12" becomes "12-я серия", while "S01E02" is passed on unchanged.
        if (!text.empty() && std::all_of(text.begin(), text.end(), Digit)) return text + std::string(kSeriesSuffix);
        return text;
    }
    // "season.episode.part" counted from 0, each "n" or "n/total": the episode counted from 1.
    static std::string NsEpisode(const std::string& text) {
        const std::size_t dot = text.find('.');
        if (dot == std::string::npos) return {};
        std::size_t p = dot + 1;
        while (p < text.size() && text[p] == ' ')
            ++p;
        std::size_t q = p;
        // At most six digits are read, which keeps Number and the added 1 within an int.
        // "1.4/10.0" reads the 4 and gives "5-я серия"; "1..0" has no episode digits and gives
        // nothing.
        while (q < text.size() && Digit(text[q]) && q - p < 6)
            ++q;
        if (q == p) return {};
        return std::to_string(Number(std::string_view(text).substr(p, q - p)) + 1) + std::string(kSeriesSuffix);
    }
    static std::string JoinedCategories(const std::vector<std::string>& categories) {
        std::string out;
        for (const std::string& c : categories) {
            const std::string joined = out.empty() ? c : out + ", " + c;
            // A category that does not fit is skipped, but a shorter one after it may still be
            // added. Were the width 12, "Sport", "Entertainment" and "News" would give "Sport,
            // News".
            if (joined.size() <= kItemTypeWidth) {
                out = joined;
            } else if (out.empty()) { // one category too long alone: cut at its last blank that fits
                // Windows-1251 has one byte per character, so even a cut without a blank cannot
                // split a character.
                const std::size_t blank = c.rfind(' ', kItemTypeWidth);
                out = cp1251::Trim(c.substr(0, blank == std::string::npos || blank == 0 ? kItemTypeWidth : blank));
            }
        }
        return out;
    }

    // Sorted by start, repeats left out, and cut into broadcast days counted in the feed's own time, going on from
    // where the part before left the channel.
    static void CutIntoDays(std::vector<ReadItem>& items, DayCut& cut, XmltvChannel& out) {
        // The sort is stable, so of two repeats the one earlier in the document is kept. It orders
        // only the items of this part.
        std::stable_sort(items.begin(), items.end(),
                         [](const ReadItem& a, const ReadItem& b) { return a.start.utcMinute < b.start.utcMinute; });
        std::int64_t& groupDay = cut.groupDay;
        int& groupFirstClock = cut.groupFirstClock;
        bool& haveGroup = cut.haveGroup;
        for (ReadItem& item : items) {
            // Titles are compared only among items of the same start. The list outlives the part,
            // so a repeat is also found when the boundary between parts falls between the two.
            if (cut.titlesOfTheStart.empty() || cut.lastStart != item.start.utcMinute) cut.titlesOfTheStart.clear();
            cut.lastStart = item.start.utcMinute;
            if (std::find(cut.titlesOfTheStart.begin(), cut.titlesOfTheStart.end(), item.values.title) !=
                cut.titlesOfTheStart.end())
                continue; // a repeat
            cut.titlesOfTheStart.push_back(item.values.title);
            const std::int64_t local = item.start.utcMinute + item.start.offset;
            const std::int64_t days = FloorDiv(local, 1440);
            const int clock = static_cast<int>(local - days * 1440);
            // With a day opened at 06:00 (360), an item at 01:30 (90) after midnight stays in it,
            // and one at 05:10 (310) opens the next. With a day opened at 00:00, no clock is
            // smaller, so 00:30 already opens a new day, as in a feed cut at midnight.
            const bool runsOn = haveGroup && days == groupDay + 1 && clock < kDayTurnMinute && clock < groupFirstClock;
            const bool newDay = !haveGroup || (days != groupDay && !runsOn);
            if (newDay) {
                haveGroup = true;
                groupDay = days;
                groupFirstClock = clock;
            }
            // Moscow minutes after the Moscow midnight that begins the day: the store's clock times.
            const int moscowOffset = platform::MoscowOffsetMinutes(item.start.utcMinute * 60);
            // In UTC minutes. For a +0500 feed with Moscow at 180, an item at 08:00 local is at
            // UTC minute 180 of the day and midnight at -180, so minute is 360, or 06:00. Items
            // running on past midnight exceed 1439, and an early item of an eastern feed can be
            // negative.
            const std::int64_t moscowMidnight = groupDay * 1440 - moscowOffset;
            item.values.day = platform::CivilFromDays(groupDay);
            item.values.minute = static_cast<int>(item.start.utcMinute - moscowMidnight);
            const int end = item.stopUtc ? static_cast<int>(*item.stopUtc - moscowMidnight) : item.values.minute + 1;
            // A part that begins in the middle of a day has no entry for it yet, so one is added
            // under the same date, covering just this part's items.
            if (newDay || out.days.empty()) {
                const int shift = static_cast<int>(std::lround((item.start.offset - moscowOffset) / 60.0));
                // Whole hours the feed is ahead of Moscow, from the first item of the entry: (300
                // - 180) / 60 = 2 for the feed above.
                out.days.push_back({item.values.day, shift, item.values.minute, item.values.minute});
                if (out.days.size() == 1) out.shiftHours = out.dayShiftHours = shift;
            }
            XmltvDay& day = out.days.back();
            // The maximum keeps the end from moving back when a long programme is followed by a
            // shorter one that lies within it.
            day.to = std::max({day.to, item.values.minute + 1, end});
            out.items.push_back(std::move(item.values));
        }
    }
};

// Takes ownership of raw. An error thrown late in the document comes after earlier parts have
// already gone to the sink, so a caller taking parts must be ready to drop them.
std::size_t Read(xmlTextReaderPtr raw, StreamSource* stream, const XmltvPartSink& sink, std::size_t itemsPerPart) {
    if (!raw) throw XmltvError(1, "the document cannot be read");
    std::unique_ptr<xmlTextReader, ReaderFree> reader(raw);
    Faults faults;
    xmlTextReaderSetStructuredErrorHandler(raw, Collect, &faults);
    std::string external;
    externalAsked = &external;
    // Clears the thread's pointer on every way out, exceptions included; otherwise LoadNothing
    // could write to a string that no longer exists.
    struct Reset {
        ~Reset() { externalAsked = nullptr; }
    } reset;
    Builder builder;
    bool rootSeen = false;
    // Does not return. The order matters: a failed callback or a refused entity also shows up as a
    // parser error, so the real cause is looked for first.
    auto fail = [&]() {
        if (stream && stream->failure) std::rethrow_exception(stream->failure);
        if (!external.empty())
            throw XmltvError(std::max(1, xmlTextReaderGetParserLineNumber(raw)),
                             "the external entity '" + external + "' is not read");
        throw XmltvError(std::max(1, faults.line > 0 ? faults.line : xmlTextReaderGetParserLineNumber(raw)),
                         "not well-formed XML: " + (faults.what.empty() ? std::string("cannot be read") : faults.what));
    };
    int status = xmlTextReaderRead(raw);
    while (status == 1) {
        // libxml2 can report an error and still return 1, so the status alone is not enough to go
        // on.
        if (!external.empty() || !faults.what.empty()) fail();
        const int type = xmlTextReaderNodeType(raw);
        const int depth = xmlTextReaderDepth(raw);
        if (type == XML_READER_TYPE_ELEMENT && depth == 0) {
            const std::string name = Chars(xmlTextReaderConstLocalName(raw));
            if (name != "tv")
                throw XmltvError(xmlTextReaderGetParserLineNumber(raw), "the root element is <" + name + ">, not <tv>");
            rootSeen = true;
        } else if (type == XML_READER_TYPE_ELEMENT && depth == 1) {
            const std::string name = Chars(xmlTextReaderConstLocalName(raw));
            if (name == "channel" || name == "programme") {
                const xmlNode* e = xmlTextReaderExpand(raw);
                // Expanding parses the whole element, so new faults can appear here; they are
                // checked before any value is taken from the tree.
                if (!e || !external.empty() || !faults.what.empty()) fail();
                if (name == "channel")
                    builder.TakeChannel(e);
                else
                    builder.TakeProgramme(e);
                if (itemsPerPart > 0 && builder.Pending() >= itemsPerPart) sink(builder.Part());
                // Steps over the element's children, which Read would visit one by one. It also
                // sets the status for the next round, hence the continue.
                status = xmlTextReaderNext(raw); // frees the element
                continue;
            }
        }
        status = xmlTextReaderRead(raw);
    }
    if (status < 0 || !external.empty() || !faults.what.empty()) fail();
    if (!rootSeen) throw XmltvError(1, "not well-formed XML: no root element");
    // A document without programmes never calls the sink, even if it declares channels.
    if (builder.Pending() > 0) sink(builder.Part());
    return builder.replaced;
}

// No network, internal entities expanded, no external DTD, no DTD default attributes, the parser's limits kept.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING;

} // namespace

std::size_t ReadXmltvParts(const std::function<std::size_t(char* buffer, std::size_t size)>& read,
                           const XmltvPartSink& sink, std::size_t itemsPerPart) {
    SetUpLibxml();
    // Lives on this stack frame while libxml2 holds its address; Read frees the reader before it
    // returns.
    StreamSource source{&read, nullptr};
    return Read(xmlReaderForIO(ReadStream, CloseStream, &source, nullptr, nullptr, kOptions), &source, sink,
                itemsPerPart);
}

XmltvFeed ReadXmltvFeed(const std::function<std::size_t(char* buffer, std::size_t size)>& read) {
    XmltvFeed feed;
    // With 0 items per part, the sink is called at most once, at the end, so the assignment
    // overwrites nothing.
    feed.replacedCharacters = ReadXmltvParts(
        read, [&](std::vector<XmltvChannel>&& part) { feed.channels = std::move(part); }, 0);
    return feed;
}

XmltvFeed ReadXmltvFeed(std::string_view bytes) {
    SetUpLibxml();
    // xmlReaderForMemory takes the size as an int, so larger input is fed through the callback in
    // pieces. Once at reaches the end, n is 0 and the input is over.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        std::size_t at = 0;
        return ReadXmltvFeed([&](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return n;
        });
    }
    XmltvFeed feed;
    // The stream is null because no callback can fail here. The reader works on the caller's
    // bytes, which have to stay in place during the call.
    feed.replacedCharacters = Read(
        xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kOptions), nullptr,
        [&](std::vector<XmltvChannel>&& part) { feed.channels = std::move(part); }, 0);
    return feed;
}

} // namespace orlamo::text
