// XMLTV, the schedule format the rest of the field reads and writes: the writer of a UTF-8 document valid against
// the XMLTV DTD and the reader of such documents from other systems (xmltv_reader.cpp, over libxml2), both over
// plain channel and item values in Windows-1251. Times inside are Moscow time (its offset of the date, from the
// system's zone data), the store's convention; a document carries them with their zone offset (Moscow time's, or
// Moscow time plus a channel's shift when written adapted).
//
// Columns and elements: CHENELID <-> <display-name lang="ru"> (written: the channel's id is made from the name;
// read: channels by id, see ReadXmltvFeed); broadcast day and time <-> start (stop from the channel's next item on
// export; read, it bounds the span a day's import replaces); SHIFTTIME of an imported day <- the feed's offset
// less Moscow time's; full title (P.TEXT) <-> <title lang="ru"> with <sub-title>, <episode-num> and <rating>
// (ComposeTitle on reading, SplitTitle on writing; a full title of the service's own gives its age rating "16+"
// and series part "12-я серия" to <rating system="RU"> and <episode-num system="onscreen">); short title (P.NAME)
// <-> second <title lang="ru">, written when not empty; announcement (P.ANONS) <-> <desc lang="ru">; type
// (P.TYPES) <-> <category lang="ru"> (several read are joined). Left out when read: credits, date, keywords,
// languages, length, icons, urls, countries, video, audio, previously-shown, premiere, subtitles, star ratings,
// reviews, and every attribute but start, stop and channel.
#pragma once

#include "platform/civil_date.h"
#include "text/editor_table.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orlamo::text {

struct XmltvItem {
    platform::CivilDate day; // the broadcast day the item belongs to (P.DATEPROG)
    // Start in Moscow time, minutes after the Moscow midnight that begins `day`; 1440 and more for an item after the
    // next midnight (a broadcast day runs on past midnight), below 0 for an item of a day counted in a zone east of
    // Moscow that starts before Moscow's midnight.
    int minute = 0;
    std::string title;      // full title, P.TEXT
    std::string shortTitle; // P.NAME
    std::string type;       // P.TYPES
    std::string anons;      // P.ANONS
    friend bool operator==(const XmltvItem&, const XmltvItem&) = default;
};

// A broadcast day of a channel read from a document: the zone its items were given in and the span of time the
// document covers, in minutes after the Moscow midnight that begins the day (`to` is past the last item's start, its
// stop when it has one), so an import replaces a stored day's items inside the span alone.
struct XmltvDay {
    platform::CivilDate day;
    int shiftHours = 0; // the feed's offset on that day less Moscow time's, in whole hours
    int from = 0;
    int to = 0;
};

struct XmltvChannel {
    XmltvChannel() = default;
    XmltvChannel(std::string channelName, int shift, std::vector<XmltvItem> channelItems = {})
        : name(std::move(channelName)), shiftHours(shift), items(std::move(channelItems)) {}

    std::string name;             // CHENELID
    int shiftHours = 0;           // the writer's zone: Moscow time plus this many hours
    std::vector<XmltvItem> items; // in broadcast order
    // The zone the broadcast days are counted in (Moscow time plus this many hours): the day's first item is the
    // one after its midnight in that zone (AppendItem). 0 for the service's programmes, the feed's for imported ones.
    int dayShiftHours = 0;
    std::string id;             // the document's channel id (read documents only)
    std::vector<XmltvDay> days; // read documents only, in the order of the days
};

// Width of the type column (P.TYPES): several categories are joined into it at a word boundary.
inline constexpr std::size_t kItemTypeWidth = 50;

// A clock time as the store and the editor write it: "7:30", "07.30", "07:30:00", blanks around; minutes after
// midnight (seconds dropped), or nothing for anything else (an empty cell, "25:00", "7:3").
std::optional<int> ParseClockTime(std::string_view text);
// "HH:MM" of a minute of the day (taken modulo 1440): the form imported items are stored with.
std::string ClockText(int minute);

// Appends an item that starts at `clockMinute` (Moscow time) on broadcast day `day`. The channel's first item of a
// day starts after the day's midnight in the channel's day zone (dayShiftHours); an item whose clock time there is
// earlier than that of the channel's item before it on the same day starts after the next midnight: a day later.
void AppendItem(XmltvChannel& channel, platform::CivilDate day, int clockMinute, XmltvItem values);

// The age rating a full title carries ("16+" of "Х/ф \"Брат\" (16+)"), the last one when there are several.
std::string RatingOf(std::string_view title);
// The series part of a full title ("12-я серия", "5-6 серии"), empty when it names none.
std::string EpisodeOf(std::string_view title);
// A channel's id, stable for its name: the name transliterated to Latin letters, digits and '-', then '.', eight
// hex digits of a hash of the whole name (different names never share an id by their transliteration alone), and
// ".orlamo".
std::string XmltvChannelId(std::string_view channelName);

// The document: the declaration, the DOCTYPE, <tv> with one <channel> per distinct name in order of first
// appearance, then every channel's <programme> elements in order. `stop` is the start of the channel's next item
// when that one starts later; the channel's last item gets none. LF line ends.
std::string WriteXmltv(const std::vector<XmltvChannel>& channels, std::string_view generatorName);

// The same document written as it goes: made with the declaration and <tv>, then Channel() for every channel
// (each distinct id once), Programmes() for every channel, and Finish(). The text goes to `sink` in pieces of
// about kFlushAt bytes, the last one with Finish(); an exception from `sink` travels on.
class XmltvWriter {
public:
    using Sink = std::function<void(std::string_view)>;
    static constexpr std::size_t kFlushAt = 64 * 1024;

    XmltvWriter(Sink sink, std::string_view generatorName);
    void Channel(std::string_view name);
    void Programmes(const XmltvChannel& channel);
    void Finish();

private:
    void FlushWhenFull();
    Sink sink_;
    std::string out_;
    std::unordered_set<std::string> ids_;
};

// The channels of an editor table (a loaded programme or a glued day): one item per row with a number, a real
// date and a clock time (headings, spacers and rows without a time are left out), grouped by the "Канал" column in
// order of first appearance. `shownShift` gives each channel's shift the table's times are shown in (0 when
// they are Moscow time); items keep it, so the document is written in the zone the table shows.
std::vector<XmltvChannel> XmltvFromTable(const EditorTable& table,
                                         const std::function<int(const std::string& channel)>& shownShift);

// A document refused by the reader: `line` is where the fault is (1-based); the text says what it is.
class XmltvError : public std::runtime_error {
public:
    XmltvError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// What a document gives: its channels and how many characters Windows-1251 lacks were replaced by their nearest
// form (cp1251::FromUtf8).
struct XmltvFeed {
    std::vector<XmltvChannel> channels;
    std::size_t replacedCharacters = 0;
};

// Reads a document of another system with libxml2's streaming reader, in any encoding libxml2 reads (UTF-8, UTF-16,
// ISO-8859-x, KOI8-R, windows-1251 …), without the network and without any external entity or DTD (refused);
// entities of the internal DTD subset are expanded within the parser's limits (a document that amplifies them
// beyond those, as "billion laughs", is refused). Memory stays that of one element plus the values kept.
//
// Channels by id, in the order of first appearance: named by the display-name in Russian (lang "ru"), else the
// first, else the id (a programme of a channel without a <channel> element is taken under its id); ids of the
// document that share one name (declared ones without programmes too) are named "name (id)", each of them. Times are
// XMLTV times: any initial part of YYYYMMDDhhmmss, then an offset (+hhmm, -hhmm) or a zone name (UTC, GMT, BST, CET,
// CEST, EET, EEST, MSK, MSD, EST … PDT), none meaning UTC; seconds are rounded to the nearest minute, 30 and more
// upwards. An item starts a broadcast day in the feed's own time (its offset on that moment), which runs on past
// midnight as ReadXmltv's rule for the day turn says: an item before 05:00 local time that starts earlier in the day
// than the first item of the previous day's group belongs to that group. The day's shift is the offset of its first
// item less Moscow time's (tzdata) on that moment, rounded to whole hours.
//
// Item values: the full title is the Russian title (else the first), with the sub-title, the on-screen episode
// number (xmltv_ns counted from 1) and the rating added as ComposeTitle writes them; the next other title is the
// short title; the Russian description (else the first) is the announcement; the categories are joined with ", "
// within kItemTypeWidth at a word boundary. Values are trimmed. An item with the same start and full title as one
// before it on its channel is a repeat and is left out.
//
// Raises XmltvError naming the line for a document that is not well-formed, whose root is not <tv>, a programme
// without start or channel, a start or stop that is no XMLTV time of the years 1900-2100, a stop before its start,
// an external entity.
XmltvFeed ReadXmltvFeed(std::string_view bytes);
// The same over a stream: `read` fills up to `size` bytes and gives how many, 0 at the end; an exception it throws
// passes through.
XmltvFeed ReadXmltvFeed(const std::function<std::size_t(char* buffer, std::size_t size)>& read);
// The same in parts, so that memory stays bounded whatever the document's size: each time `itemsPerPart`
// programmes are read (0: only at the end) and at the end, `sink` gets the channels of the programmes read since the
// part before, cut into days (a channel's days go on from where its part before left them; its items inside a part
// are sorted, repeats left out, and a channel keeps its name from part to part). A part's XmltvDay spans cover
// that part's items. Gives the number of characters replaced by their nearest form. A document refused after some
// parts were handed on raises XmltvError all the same: the receiver undoes what it did with them.
using XmltvPartSink = std::function<void(std::vector<XmltvChannel>&& part)>;
std::size_t ReadXmltvParts(const std::function<std::size_t(char* buffer, std::size_t size)>& read,
                           const XmltvPartSink& sink, std::size_t itemsPerPart);
inline std::vector<XmltvChannel> ReadXmltv(std::string_view bytes) {
    return ReadXmltvFeed(bytes).channels;
}

// The full title of an item with its sub-title, on-screen episode and rating, as Russian listings print them:
// `Т/с "Улицы разбитых фонарей". "Старый долг". 12-я серия (16+)`; each part only when given and when the title
// does not carry it already. SplitTitle takes such a title apart again (the parts it finds; the title whole when
// it finds none).
struct TitleParts {
    std::string title;
    std::string subTitle;
    std::string episode; // "12-я серия"
    std::string rating;  // "16+"
    friend bool operator==(const TitleParts&, const TitleParts&) = default;
};
std::string ComposeTitle(const TitleParts& parts);
TitleParts SplitTitle(std::string_view fullTitle);

} // namespace orlamo::text
