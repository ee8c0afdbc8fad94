// XMLTV: the exact document of a small schedule, start times across midnight and zones, the values found in
// titles, the reader's refusals with their lines, its broadcast days, and the field's own tools (tv_validate_file,
// xmllint with the XMLTV DTD, tv_sort, tv_cat) as real readers and writers of our documents.
#include "platform/w1251_literal.h"
#include "text/xmltv.h"

#include "platform/cp1251.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace orlamo;
using namespace orlamo::text;
using orlamo::testing::FindOnPath;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;
using platform::CivilDate;

namespace orlamo::text {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of XmltvItem and outside the unnamed one. The minute is printed as stored, not as a clock time,
// so 1500 or -180 in a failure message shows which day the item was filed under.
void PrintTo(const XmltvItem& i, std::ostream* os) {
    *os << platform::FormatDate(i.day) << " +" << i.minute << " [" << i.title << "|" << i.shortTitle << "|" << i.type
        << "|" << i.anons << "]";
}
} // namespace orlamo::text

namespace {

constexpr CivilDate kMonday{2026, 12, 14};
constexpr std::string_view kFirst = "Первый канал"_w1251;
constexpr std::string_view kFilm = "Х/ф \"Брат\" (16+)"_w1251;
constexpr std::string_view kBrother = "Брат"_w1251;
constexpr std::string_view kFilmType = "Х/ф"_w1251;
// Holds a bare "&", which the written document has to carry as "&amp;".
constexpr std::string_view kCast = "В ролях: Сергей Бодров & др."_w1251;
// Carries a part number and a rating in square brackets, so one title exercises both EpisodeOf and
// RatingOf.
constexpr std::string_view kSeries = "Т/с \"Улицы\" 12-я серия [12+]"_w1251;
constexpr std::string_view kNews = "Новости"_w1251;

// Day and minute keep their defaults here. AppendItem is given them separately, and a test that
// compares a whole item sets them itself.
XmltvItem Item(std::string_view title, std::string_view shortTitle = {}, std::string_view type = {},
               std::string_view anons = {}) {
    XmltvItem item;
    item.title = title;
    item.shortTitle = shortTitle;
    item.type = type;
    item.anons = anons;
    return item;
}

// One channel of a broadcast day from 21:00 on, running past midnight.
XmltvChannel EveningChannel(int shiftHours = 0) {
    // The shift changes only the zone the channel is written in. The clock times below are Moscow
    // time whatever its value.
    XmltvChannel c{std::string(kFirst), shiftHours, {}};
    AppendItem(c, kMonday, 21 * 60, Item(kFilm, kBrother, kFilmType, kCast));
    AppendItem(c, kMonday, 23 * 60 + 5, Item(kSeries));
    // 01:30 is given with Monday's date, but it follows 23:05, so the clock has fallen and the
    // item belongs to the next morning: the document gives it 20261215013000.
    AppendItem(c, kMonday, 1 * 60 + 30, Item(kNews));
    return c;
}

// The items as moments (Moscow minutes since 1970) with their values, whatever day they are filed under.
std::vector<std::pair<std::int64_t, XmltvItem>> Moments(const std::vector<XmltvItem>& items) {
    std::vector<std::pair<std::int64_t, XmltvItem>> out;
    // Taken by value, since the loop clears fields that the caller's items must keep.
    for (XmltvItem i : items) {
        // Both ways of filing a night item give the same number: minute 1500 of the 14th and
        // minute 60 of the 15th are one moment.
        const std::int64_t at = platform::DaysFromCivil(i.day) * 1440 + i.minute;
        // With day and minute cleared, comparing two items compares only their texts, and the
        // moment beside them stands for the time.
        i.day = {};
        i.minute = 0;
        out.emplace_back(at, i);
    }
    return out;
}

// Value of the start attribute number nth, counted from 0 through the whole document and across
// channels. With too few of them the result is empty, which matches no expected time and so fails
// the comparison.
std::string StartOf(const std::string& doc, std::size_t nth = 0) {
    std::size_t at = 0;
    for (std::size_t i = 0; i <= nth; ++i) {
        at = doc.find("start=\"", at);
        if (at == std::string::npos) return {};
        // Steps over the seven characters of the searched text, so that the value begins here and
        // the next search cannot find the same attribute again.
        at += 7;
    }
    return doc.substr(at, doc.find('"', at) - at);
}

std::string Programme(const std::string& attrs, const std::string& inner = "<title>x</title>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n<channel id=\"a\"><display-name>A</display-name>"
           "</channel>\n<programme " +
           attrs + ">" + inner + "</programme>\n</tv>\n";
}

} // namespace

TEST(Xmltv, DocumentOfASmallSchedule) {
    const std::string doc = WriteXmltv({EveningChannel()}, "Orlamo");
    const std::string id = XmltvChannelId(kFirst);
    // Put together in Windows-1251 and turned into UTF-8 as a whole, so the Russian constants can
    // be joined with plain ASCII markup. Each stop repeats the start of the next item. The film's
    // "(16+)" moves out of the title into the rating element, while the series keeps "[12+]" in
    // the title and gets the element as well.
    const std::string expected =
        cp1251::ToUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                       "<tv generator-info-name=\"Orlamo\">\n"
                       "  <channel id=\"" +
                       id +
                       "\">\n"
                       "    <display-name lang=\"ru\">" +
                       std::string(kFirst) +
                       "</display-name>\n"
                       "  </channel>\n"
                       "  <programme start=\"20261214210000 +0300\" stop=\"20261214230500 +0300\" channel=\"" +
                       id +
                       "\">\n"
                       "    <title lang=\"ru\">" +
                       std::string("Х/ф &quot;Брат&quot;"_w1251) + // the rating has its own element
                       "</title>\n"
                       "    <title lang=\"ru\">" +
                       std::string(kBrother) +
                       "</title>\n"
                       "    <desc lang=\"ru\">" +
                       std::string("В ролях: Сергей Бодров &amp; др."_w1251) +
                       "</desc>\n"
                       "    <category lang=\"ru\">" +
                       std::string(kFilmType) +
                       "</category>\n"
                       "    <rating system=\"RU\">\n"
                       "      <value>16+</value>\n"
                       "    </rating>\n"
                       "  </programme>\n"
                       "  <programme start=\"20261214230500 +0300\" stop=\"20261215013000 +0300\" channel=\"" +
                       id +
                       "\">\n"
                       "    <title lang=\"ru\">" +
                       std::string("Т/с &quot;Улицы&quot; 12-я серия [12+]"_w1251) +
                       "</title>\n"
                       "    <episode-num system=\"onscreen\">" +
                       std::string("12-я серия"_w1251) +
                       "</episode-num>\n"
                       "    <rating system=\"RU\">\n"
                       "      <value>12+</value>\n"
                       "    </rating>\n"
                       "  </programme>\n"
                       "  <programme start=\"20261215013000 +0300\" channel=\"" +
                       id +
                       "\">\n" // the last item: no stop
                       "    <title lang=\"ru\">" +
                       std::string(kNews) +
                       "</title>\n"
                       "  </programme>\n"
                       "</tv>\n");
    EXPECT_EQ(doc, expected);
}

// Checks the date, the clock and the offset together, because a shift can move an item over
// midnight either way: 00:30 Moscow time on the 14th is 23:30 on the 13th at +0200, and 23:00 on
// 28 February 2028 is 08:00 on the leap day at +1200.
TEST(Xmltv, StartTimesAcrossMidnightZonesAndTheYearsEnd) {
    struct Case {
        CivilDate day;
        std::vector<int> clocks; // the items' clock times in Moscow time, in broadcast order
        // Hours from Moscow time, not from UTC. The offset written is 3 plus this value, so 9
        // gives +0600 plus six more, that is +1200, and -1 gives +0200.
        int shift;
        std::vector<std::string> starts;
    } cases[] = {
        {kMonday,
         {6 * 60, 23 * 60 + 59, 0, 5 * 60},
         0,
         {"20261214060000 +0300", "20261214235900 +0300", "20261215000000 +0300", "20261215050000 +0300"}},
        // Adapted: the same moments in the subscriber's zone.
        {kMonday, {22 * 60, 60}, 3, {"20261215010000 +0600", "20261215040000 +0600"}},
        {kMonday, {30, 6 * 60}, -1, {"20261213233000 +0200", "20261214050000 +0200"}},
        {{2026, 12, 31}, {23 * 60, 10}, 0, {"20261231230000 +0300", "20270101001000 +0300"}},
        {{2028, 2, 28}, {23 * 60, 10}, 9, {"20280229080000 +1200", "20280229091000 +1200"}},
        // A second fall of the clock is a second midnight.
        {kMonday, {20 * 60, 2 * 60, 60}, 0, {"20261214200000 +0300", "20261215020000 +0300", "20261216010000 +0300"}},
    };
    for (const Case& c : cases) {
        XmltvChannel channel{"A", c.shift, {}};
        // The order of the calls matters, since all items of a case are given the same day. After
        // 23:59 a clock of 0 is smaller, so that item is dated the 15th.
        for (const int clock : c.clocks)
            AppendItem(channel, c.day, clock, Item("x"));
        const std::string doc = WriteXmltv({channel}, "t");
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(StartOf(doc, i), c.starts[i]) << platform::FormatDate(c.day) << " item " << i;
    }
}

// A time is one or two digits of hours up to 23, a colon or a dot, and exactly two digits of
// minutes up to 59, with blanks allowed around it. Seconds after a second colon are accepted and
// dropped: "07:30:45" is 7 * 60 + 30 = 450. Any other tail refuses the whole text.
TEST(Xmltv, ClockTimesOfTheStore) {
    struct Case {
        std::string_view text;
        // Empty means no time at all, which has to stay distinct from 0, the minute of midnight.
        std::optional<int> minute;
    } cases[] = {
        {"07:30", 450},
        {"7.30", 450},
        {" 7:30 ", 450},
        {"23:59", 1439},
        {"0.05", 5},
        {"07:30:45", 450},
        {"", std::nullopt},
        {"7:3", std::nullopt},
        {"24:00", std::nullopt},
        {"7:60", std::nullopt},
        {"123:00", std::nullopt},
        {"7:30 ", 450},
        {"7:30x", std::nullopt},
        {"7:30.00", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseClockTime(c.text), c.minute) << c.text;
    EXPECT_EQ(ClockText(450), "07:30");
    // Minutes past the end of the broadcast day wrap to a clock time: 1530 - 1440 = 90, which is
    // 01:30.
    EXPECT_EQ(ClockText(1440 + 90), "01:30");
}

TEST(Xmltv, RatingAndSeriesPartOfATitle) {
    struct Case {
        // An empty rating or episode means the title has none. An episode is returned as it is
        // spelled in the title, with the number before the word or after it.
        std::string_view title, rating, episode;
    } cases[] = {
        {kFilm, "16+", ""},
        {kSeries, "12+", "12-я серия"_w1251},
        {"Т/с \"Кухня\" 5-6 серии 16+"_w1251, "16+", "5-6 серии"_w1251},
        {"Т/с \"След\". Серия 112"_w1251, "", "Серия 112"_w1251},
        {"Сериал \"Сваты\" (0+)"_w1251, "0+", ""}, // "сериал" names no part
        {"Счёт 2+2 (6+) 18+"_w1251, "18+", ""},    // the last rating; "2+2" is none
        {"Новости"_w1251, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RatingOf(c.title), c.rating) << c.title;
        EXPECT_EQ(EpisodeOf(c.title), c.episode) << c.title;
    }
}

TEST(Xmltv, ChannelIdsAreStableDistinctAndPlain) {
    const std::string id = XmltvChannelId(kFirst);
    // Thirteen characters are the transliterated name and the dot after it. The rest of the id is
    // left open here and is covered by the checks for stability and difference.
    EXPECT_EQ(id.substr(0, 13), "pervyy-kanal.");
    EXPECT_EQ(id, XmltvChannelId(kFirst));
    // The two names differ only in a hyphen against a space. Programmes refer to their channel by
    // id, so equal ids would merge two schedules into one.
    EXPECT_NE(XmltvChannelId("ТВ-3"_w1251), XmltvChannelId("ТВ 3"_w1251));
    // Blanks alone and a lone hard sign leave little or nothing to transliterate, yet their ids
    // must keep to the same plain characters.
    for (const std::string_view name : {"ТВ-3"_w1251, "  "_w1251, "Ъ"_w1251, "Матч! Премьер"_w1251}) {
        const std::string other = XmltvChannelId(name);
        EXPECT_EQ(other.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"), std::string::npos) << other;
    }
}

TEST(Xmltv, ReaderRefusesFaultsNamingTheLine) {
    struct Case {
        std::string doc;
        int line;
        // Only a fragment of the message, so its wording may change around these words.
        std::string what;
    } cases[] = {
        {"not xml at all", 1, "not well-formed"},
        {"<tv>\n<channel id=\"a\">\n</tv>\n", 3, "not well-formed"},
        {"<schedule/>", 1, "root"},
        {Programme("start=\"2026121406 +03\" channel=\"a\""), 4, "not an XMLTV time"},
        {Programme("start=\"20261314060000\" channel=\"a\""), 4, "not an XMLTV time"},
        {Programme("start=\"20261214250000\" channel=\"a\""), 4, "not an XMLTV time"},
        {Programme("start=\"18991231230000 +0000\" channel=\"a\""), 4, "not an XMLTV time"}, // no schedule's year
        {Programme("start=\"20261214060000\" stop=\"soon\" channel=\"a\""), 4, "stop"},
        {Programme("channel=\"a\""), 4, "without start"},
        {Programme("start=\"20261214060000\" channel=\"a\"", "<title>\xC0</title>"), 4, "UTF-8"},
        {Programme("start=\"20261214060000\" channel=\"a\"", "<title>&nbsp;</title>"), 4, "nbsp"},
        {"<?xml version=\"1.0\" encoding=\"no-such-code\"?><tv/>", 1, "not well-formed"},
        {Programme("start=\"20261214060000\" stop=\"20261214055929\" channel=\"a\""), 4, "before it starts"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY h SYSTEM \"file:///etc/hostname\">\n]>\n<tv>"
         "<channel id=\"a\"/>\n<programme start=\"2026\" channel=\"a\"><title>&h;</title></programme></tv>",
         6, "external entity"},
    };
    for (const Case& c : cases) {
        try {
            ReadXmltv(c.doc);
            // Reached only when the reader returns normally. An exception of another type is not
            // caught here and fails the test through GoogleTest itself.
            ADD_FAILURE() << "accepted: " << c.doc;
        } catch (const XmltvError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.doc;
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

TEST(Xmltv, ReaderTakesMoscowTimeBroadcastDaysAndIgnoresTheRest) {
    // A foreign file: UTC and +0100 times, unsorted, a channel without programmes, a second display-name in
    // Russian, elements and attributes we keep nothing of, an internal DTD subset and a comment.
    const std::string doc = std::string(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE tv [ <!ELEMENT tv ANY> <!-- ] > --> ]>\n"
        "<tv source-info-name=\"elsewhere\">\n"
        "<channel id=\"one.de\"><display-name lang=\"de\">Eins</display-name>"
        "<display-name lang=\"ru\">Первый</display-name><icon src=\"x.png\"/></channel>\n"
        "<channel id=\"empty\"><display-name>Nothing</display-name></channel>\n"
        "<!-- a comment -->\n"
        "<programme start=\"20261214230000 +0100\" channel=\"one.de\"><title lang=\"de\">Late</title></programme>\n"
        "<programme start=\"20261214040000\" stop=\"20261214050000\" channel=\"one.de\" clumpidx=\"0/1\">"
        "<title>Morning &amp; more</title><title lang=\"ru\">Утро</title><sub-title>ignored</sub-title>"
        "<desc>About it</desc><desc>second</desc><credits><actor>Someone</actor></credits>"
        "<category>Show</category><category>News</category><star-rating><value>3/5</value></star-rating>"
        "<![CDATA[ stray ]]></programme>\n"
        "<programme start=\"20261215020000 +0100\" channel=\"one.de\"><title>Night</title></programme>\n"
        "<programme start=\"20261215040000 +0100\" channel=\"one.de\"><title>Next day</title></programme>\n"
        "</tv>\n");
    // The file gives the 23:00 +0100 programme before the 04:00 one. The items are expected in
    // order of time, which in Moscow is 07:00, 01:00, 04:00 and 06:00.
    const std::vector<XmltvChannel> channels = ReadXmltv(doc);
    ASSERT_EQ(channels.size(), 1u); // "empty" has no programmes
    EXPECT_EQ(channels[0].name, "Первый"_w1251);
    // A time without an offset counts as UTC, and UTC is three hours behind Moscow. The later
    // items at +0100 do not change the channel's shift.
    EXPECT_EQ(channels[0].shiftHours, -3); // the day's first item is given in UTC
    const std::vector<XmltvItem>& items = channels[0].items;
    ASSERT_EQ(items.size(), 4u);
    // The Russian title first, the other as the short title, the sub-title in the full title, the categories joined.
    XmltvItem morning = Item("Утро. \"ignored\""_w1251, "Morning & more", "Show, News", "About it");
    morning.day = kMonday;
    morning.minute = 7 * 60; // 04:00 UTC
    EXPECT_EQ(items[0], morning);
    // 23:00 and 02:00 +0100 are 01:00 and 04:00 in Moscow the next morning: they run on from the day before, and
    // 04:00 +0100 is after 05:00 Moscow time but before the day's first item in its own time: a day of its own.
    EXPECT_EQ(items[1].title, "Late");
    EXPECT_EQ(items[1].day, kMonday);
    // 23:00 +0100 is 22:00 UTC and 01:00 in Moscow on the 15th. Filed under the 14th, that is 1440
    // + 60.
    EXPECT_EQ(items[1].minute, 1440 + 60);
    EXPECT_EQ(items[2].title, "Night");
    EXPECT_EQ(items[2].day, kMonday);
    EXPECT_EQ(items[2].minute, 1440 + 4 * 60);
    // 04:00 +0100 is 03:00 UTC. The new day begins although 06:00 is an earlier clock time than
    // the 07:00 that opened the day before.
    EXPECT_EQ(items[3].day, (CivilDate{2026, 12, 15})); // 06:00 Moscow begins its own day
    EXPECT_EQ(items[3].minute, 6 * 60);
}

TEST(Xmltv, BroadcastDaysOfTheReader) {
    // Clock times (Moscow) of consecutive calendar days 14, 15, 16 December, and the broadcast day and minute
    // each item gets.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> dayAndClock; // day of December, clock minute
        // Minutes from 1440 on mark night items that stay with the day before: 01:30 on the 15th
        // becomes minute 1530 of the 14th when that day began at 06:10. The same hour stays on its
        // own date when days run from midnight, when nothing precedes it, or when the calendar day
        // before has no items.
        std::vector<std::pair<int, int>> expected;    // broadcast day of December, minute in it
    } cases[] = {
        {"a day from 06:10 and the next from 06:00",
         {{14, 370}, {15, 90}, {15, 360}},
         {{14, 370}, {14, 1440 + 90}, {15, 360}}},
        {"days from midnight", {{14, 0}, {14, 1380}, {15, 0}, {15, 60}}, {{14, 0}, {14, 1380}, {15, 0}, {15, 60}}},
        {"a night item with no day before it", {{15, 120}, {15, 400}}, {{15, 120}, {15, 400}}},
        {"a gap of a day", {{14, 400}, {16, 60}}, {{14, 400}, {16, 60}}},
    };
    for (const Case& c : cases) {
        std::string doc = "<tv><channel id=\"a\"/>";
        for (const auto& [day, clock] : c.dayAndClock) {
            char start[32];
            // Day 14 with clock 370 gives "20261214061000 +0300", twenty characters and the
            // terminator, which fit the buffer.
            std::snprintf(start, sizeof start, "202612%02d%02d%02d00 +0300", day, clock / 60, clock % 60);
            doc += std::string("<programme start=\"") + start + "\" channel=\"a\"><title>t</title></programme>";
        }
        doc += "</tv>";
        const auto channels = ReadXmltv(doc);
        ASSERT_EQ(channels.size(), 1u) << c.what;
        ASSERT_EQ(channels[0].items.size(), c.expected.size()) << c.what;
        EXPECT_EQ(channels[0].name, "a"); // no display-name: the id
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(channels[0].items[i].day, (CivilDate{2026, 12, c.expected[i].first})) << c.what << " " << i;
            EXPECT_EQ(channels[0].items[i].minute, c.expected[i].second) << c.what << " " << i;
        }
    }
}

// Needs the writer and the reader to agree on escaping, encoding, zones and the split into days,
// since whatever one of them changes the other has to undo.
TEST(Xmltv, WrittenThenReadGivesTheSameItems) {
    XmltvChannel first = EveningChannel(3); // written adapted: the zone changes, the moments do not
    XmltvChannel second{std::string("Канал & <2>"_w1251), 0, {}};
    AppendItem(second, kMonday, 6 * 60, Item("Утро \"России\""_w1251, "", "Новости"_w1251));
    // 0x98 is the one byte that Windows-1251 leaves unassigned. The item must come back equal, so
    // the conversion to UTF-8 and back has to preserve it.
    AppendItem(second, {2026, 12, 15}, 6 * 60 + 5, Item("a\x98z"));
    const std::vector<XmltvChannel> read = ReadXmltv(WriteXmltv({first, second}, "t"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, first.name);
    // Its days are counted in its own zone now: 21:00 Moscow time is 00:00 there, the first item of the 15th.
    EXPECT_EQ(Moments(read[0].items), Moments(first.items));
    EXPECT_EQ(read[0].shiftHours, 3);
    EXPECT_EQ(read[0].items[0].day, (CivilDate{2026, 12, 15}));
    // Minutes count from Moscow midnight of the item's day, even when the day is chosen in another
    // zone. 21:00 on the 14th lies three hours before the 15th begins, hence 1260 - 1440 = -180.
    EXPECT_EQ(read[0].items[0].minute, -180);
    EXPECT_EQ(read[1].name, second.name);
    // An unshifted channel keeps its days too, so here the items are compared whole and not as
    // moments.
    EXPECT_EQ(read[1].items, second.items);
}

TEST(Xmltv, ItemsOfAnEditorTable) {
    EditorTable t = EditorTable::Empty();
    const std::string a(kFirst), b("НТВ"_w1251), day = "14.12.2026";
    // The cells are number, date, time, title, type, short title and channel. The headers, the
    // spacers and both kinds of heading yield no item, and neither does the numbered row without a
    // time. All rows bear the date of the 14th, even those that fall on the 15th by the clock.
    t.rows = {EditorTable::Headers(),
              TableRow{},                                                                      // spacer
              TableRow{"", day, "", std::string("Понедельник, 14 декабря"_w1251), "", "", ""}, // day heading
              TableRow{"", day, "", a, "", "", ""},                                            // channel heading
              TableRow{"4", day, "9.00", "Fourth", "", "", a}, // adapted by 3 hours: 06:00 Moscow
              TableRow{"5", day, "", "No time", "", "", a},
              TableRow{"6", day, "2.30", "After midnight", "T", "S", a}, // 23:30 Moscow
              TableRow{"7", day, "3.10", "Night", "", "", a},            // 00:10 Moscow, the next morning
              TableRow{"8", day, "06:00", "Other", "", "", b},
              TableRow{}};
    // The function gives the hours by which a channel's times in the table are already shifted.
    // They are taken off again to reach Moscow time: 9:00 - 3 hours is minute 360.
    const auto channels = XmltvFromTable(t, [&](const std::string& channel) { return channel == a ? 3 : 0; });
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].name, a);
    EXPECT_EQ(channels[0].shiftHours, 3);
    // Four numbered rows name this channel, but the one without a time is left out.
    ASSERT_EQ(channels[0].items.size(), 3u);
    EXPECT_EQ(channels[0].items[0].minute, 6 * 60);
    // 2:30 - 3 hours is -30, which wraps to 23:30 and still belongs to the 14th. The next row,
    // 3:10, becomes 00:10; the clock has fallen by then, so it is minute 1450.
    EXPECT_EQ(channels[0].items[1].minute, 23 * 60 + 30);
    EXPECT_EQ(channels[0].items[1].type, "T");
    EXPECT_EQ(channels[0].items[1].shortTitle, "S");
    EXPECT_EQ(channels[0].items[2].minute, 1440 + 10);
    EXPECT_EQ(channels[1].shiftHours, 0);
    // Index 2 is the last item of the first channel, because channels are written one after
    // another. Minute 1450 of the 14th is 00:10 on the 15th in Moscow and 03:10 at +0600.
    EXPECT_EQ(StartOf(WriteXmltv(channels, "t"), 2), "20261215031000 +0600"); // shown as the table shows it
}

// --- Real peers of the field ---

class XmltvPeers : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests below may take these
        // three tools for granted.
        if (FindOnPath("tv_validate_file").empty() || FindOnPath("tv_sort").empty() || FindOnPath("tv_cat").empty())
            GTEST_SKIP() << "xmltv-util is not installed";
        channels_ = {EveningChannel(), EveningChannel(3)};
        // The second channel needs a name of its own, both for a distinct id and for the lookup by
        // name after the tools have run. The quotes, ampersand and angle brackets put our escaping
        // before foreign parsers.
        channels_[1].name = "Канал \"2\" & <ко>"_w1251;
        // Adds an item with a category and a description but no short title, on a day of its own
        // after the night items.
        AppendItem(channels_[1], {2026, 12, 15}, 6 * 60, Item("Утро"_w1251, "", "Новости"_w1251, "О погоде"_w1251));
        file_ = dir_ / "week.xml";
        orlamo::testing::WriteFile(file_, WriteXmltv(channels_, "Orlamo"));
    }
    TempDir dir_;
    std::vector<XmltvChannel> channels_;
    std::filesystem::path file_;
};

TEST_F(XmltvPeers, ValidatorsAcceptTheDocument) {
    const std::filesystem::path dtd = "/usr/share/xmltv/xmltv.dtd"; // xmltv-util's; never fetched from the net
    ASSERT_TRUE(std::filesystem::exists(dtd));
    const auto validated = RunProgram(FindOnPath("tv_validate_file"), {"--dtd-file", dtd.string(), file_.string()});
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
    // Only the xmllint half is skipped. A failure already recorded for tv_validate_file still
    // fails the test.
    if (FindOnPath("xmllint").empty()) GTEST_SKIP() << "no xmllint";
    // The document names its DTD as plain "xmltv.dtd", which would be sought beside the temporary
    // file. The option validates against the installed copy instead, and --noout keeps the
    // document itself out of the output.
    const auto linted = RunProgram(FindOnPath("xmllint"), {"--noout", "--dtdvalid", dtd.string(), file_.string()});
    EXPECT_EQ(linted.exitCode, 0) << linted.err;
}

TEST_F(XmltvPeers, TvSortAndTvCatOutputReadsBackTheSameItems) {
    for (const char* tool : {"tv_sort", "tv_cat"}) {
        const std::filesystem::path out = dir_ / (std::string(tool) + ".xml");
        const auto run = RunProgram(FindOnPath(tool), {"--output", out.string(), file_.string()});
        // Stops the test here, because without a successful run there may be no output file to
        // read.
        ASSERT_EQ(run.exitCode, 0) << tool << ": " << run.err;
        const std::vector<XmltvChannel> read = ReadXmltv(orlamo::testing::ReadFile(out));
        ASSERT_EQ(read.size(), channels_.size()) << tool;
        for (const XmltvChannel& written : channels_) { // tv_sort orders the channels by id
            // Matched by name, as positions in the tool's output need not be those in channels_.
            const auto same =
                std::find_if(read.begin(), read.end(), [&](const XmltvChannel& c) { return c.name == written.name; });
            ASSERT_NE(same, read.end()) << tool;
            // The shifted channel is filed by the days of its own zone when read back, so its day
            // and minute fields differ from those written while the moments stay equal.
            EXPECT_EQ(Moments(same->items), Moments(written.items)) << tool;
        }
    }
}
