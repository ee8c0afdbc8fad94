// XMLTV, the schedule format the rest of the field reads and writes: the writer of a UTF-8 document valid against
// the XMLTV DTD and the reader of such documents from other systems, both over plain channel and item values in
// Windows-1251. Times inside are Moscow time, the store's convention; a document carries them with their zone
// offset (+0300, or Moscow time plus a channel's shift when written adapted).
//
// Columns and elements: CHENELID <-> <display-name lang="ru"> (the channel's id is made from the name);
// broadcast day and time <-> start (stop from the channel's next item on export, never read); full title
// (P.TEXT) <-> first <title lang="ru">; short title (P.NAME) <-> second <title lang="ru">, written when not empty;
// announcement (P.ANONS) <-> <desc lang="ru">; type (P.TYPES) <-> first <category lang="ru">; the age rating
// ("16+") and the series part ("12-я серия") found in the full title -> <rating system="RU"> and
// <episode-num system="onscreen">, written only (on import the full title holds them already).
#pragma once

#include "platform/civil_date.h"
#include "text/editor_table.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orlamo::text {

// Moscow time, the zone of every time in the store, after UTC.
inline constexpr int kMoscowOffsetMinutes = 3 * 60;

struct XmltvItem {
    platform::CivilDate day; // the broadcast day the item belongs to (P.DATEPROG)
    // Start in Moscow time, minutes after the midnight that begins `day`; 1440 and more for an item after the next
    // midnight (a broadcast day runs on past midnight).
    int minute = 0;
    std::string title;      // full title, P.TEXT
    std::string shortTitle; // P.NAME
    std::string type;       // P.TYPES
    std::string anons;      // P.ANONS
    friend bool operator==(const XmltvItem&, const XmltvItem&) = default;
};

struct XmltvChannel {
    std::string name;             // CHENELID
    int shiftHours = 0;           // the writer's zone: Moscow time plus this many hours
    std::vector<XmltvItem> items; // in broadcast order
};

// A clock time as the store and the editor write it: "7:30", "07.30", "07:30:00", blanks around; minutes after
// midnight (seconds dropped), or nothing for anything else (an empty cell, "25:00", "7:3").
std::optional<int> ParseClockTime(std::string_view text);
// "HH:MM" of a minute of the day (taken modulo 1440): the form imported items are stored with.
std::string ClockText(int minute);

// Appends an item that starts at `clockMinute` (Moscow time) on broadcast day `day`. An item whose clock time is
// earlier than that of the channel's item before it on the same day starts after midnight: a day later.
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

// Reads a document of another system, in UTF-8 (also when it declares no encoding or US-ASCII), ISO-8859-1 or
// windows-1251 as its declaration says. Every channel that has programmes gives one XmltvChannel, named by its
// first display-name (its id when it has none), with shift 0 and its items sorted by start and cut into broadcast
// days: an item before 05:00 Moscow time that starts earlier in the day than the first item of the previous
// calendar day's group belongs to that group (the day runs on past midnight); any other item starts the group of
// its own date. Raises XmltvError for a document that is not well-formed XML, whose root is not <tv>, a programme
// without start or channel, a start or stop that is no XMLTV time of the years 1900-2100, a channel reference that
// names no <channel>, text that is not well-formed in its encoding, or another encoding.
std::vector<XmltvChannel> ReadXmltv(std::string_view bytes);

} // namespace orlamo::text
