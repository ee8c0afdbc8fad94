// The XMLTV reader on feeds of the field: the DTD's times and zone names, channels by id, encodings libxml2 reads,
// internal and external entities, the zone and broadcast day of each channel, the values kept of a programme.
#include "platform/w1251_literal.h"
#include "text/xmltv.h"

#include "platform/civil_date.h"
#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

using namespace orlamo;
using namespace orlamo::text;
using platform::CivilDate;

namespace {

// The programme and channel markup goes in as it stands. A test that puts its own DOCTYPE in front
// passes an empty declaration, because XML allows the declaration only at the very start of a
// document.
std::string Feed(const std::string& body, const std::string& declaration = "<?xml version=\"1.0\"?>\n") {
    return declaration + "<tv>\n" + body + "</tv>\n";
}

// Nothing is escaped, so `inner` may hold child elements and entity references. `more` is pasted
// directly behind the closing quote of start and has to bring its own leading space.
std::string Programme(const std::string& start, const std::string& inner = "<title>t</title>",
                      const std::string& channel = "a", const std::string& more = "") {
    return "<programme start=\"" + start + "\"" + more + " channel=\"" + channel + "\">" + inner + "</programme>\n";
}

// Moscow minutes since 1970 of an item.
std::int64_t MomentOf(const XmltvItem& item) {
    // The minute counts from Moscow midnight of the item's broadcast day and may lie outside
    // 0..1439, so day and minute together give the moment. Minute 1470 of 12 March and minute 30
    // of 13 March are the same moment.
    return platform::DaysFromCivil(item.day) * 1440 + item.minute;
}

// Uses the same scale as MomentOf, so an expected clock time compares with an item whichever
// broadcast day the reader put it under.
std::int64_t Moscow(CivilDate d, int hour, int minute) {
    return platform::DaysFromCivil(d) * 1440 + hour * 60 + minute;
}

// Turns the UTF-8 of the source literals into the bytes of another encoding. The checks are
// EXPECT, since a gtest ASSERT returns without a value and cannot stand in a function that returns
// a string.
std::string Convert(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
    // iconv takes a pointer to non-const input, hence the copy. Four output bytes for each input
    // byte leave ample room: an ASCII byte grows to two in UTF-16 and a Cyrillic letter keeps its
    // two or shrinks to one.
    std::string in = utf8, out(utf8.size() * 4 + 16, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &src, &inLeft, &dst, &outLeft), static_cast<std::size_t>(-1)) << to;
    iconv_close(cd);
    // iconv lowers outLeft by what it writes, so the difference is the length produced; without
    // the cut the padding zeros would end up in the document.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

// Each start goes through its zone to UTC and then to the Moscow offset of that date. For
// 20010829000500 BST, one hour ahead of UTC, that is 23:05 UTC on the 28th, and with Moscow's
// summer +0400 it is 03:05 on the 29th. The 2013 MSK row would come out an hour late if MSK were
// read as a fixed +0300.
TEST(XmltvReader, TimesAsTheDtdDefinesThem) {
    struct Case {
        const char* start;
        std::int64_t moscow; // the start in Moscow time
    } cases[] = {
        {"200007281733 BST", Moscow({2000, 7, 28}, 20, 33)}, // the DTD's own example; Moscow had summer time
        {"20010829000500 BST", Moscow({2001, 8, 29}, 3, 5)},
        {"20261214060000", Moscow({2026, 12, 14}, 9, 0)}, // no zone: UTC
        {"20261214060000 utc", Moscow({2026, 12, 14}, 9, 0)},
        {"20261214060000 CET", Moscow({2026, 12, 14}, 8, 0)},
        {"20260714060000 CEST", Moscow({2026, 7, 14}, 7, 0)},
        {"20261214060000 EST", Moscow({2026, 12, 14}, 14, 0)},
        {"20260714060000 PDT", Moscow({2026, 7, 14}, 16, 0)},
        {"20261214060000 MSK", Moscow({2026, 12, 14}, 6, 0)},
        {"20130115060000 MSK", Moscow({2013, 1, 15}, 6, 0)}, // Moscow time was +0400 then
        {"20261214060000 -0330", Moscow({2026, 12, 14}, 12, 30)},
        {"202612140600", Moscow({2026, 12, 14}, 9, 0)},
        {"2026121406", Moscow({2026, 12, 14}, 9, 0)},
        {"20261214", Moscow({2026, 12, 14}, 3, 0)},
        {"202612", Moscow({2026, 12, 1}, 3, 0)},
        {"20261214060029 +0300", Moscow({2026, 12, 14}, 6, 0)}, // seconds rounded: below 30 down
        {"20261214060030 +0300", Moscow({2026, 12, 14}, 6, 1)}, // 30 and more up
        {"20261214235945 +0300", Moscow({2026, 12, 15}, 0, 0)},
    };
    // The sizes are asserted before the indexing, so a start that yields no item ends the test
    // with its text in the message instead of reading past the end of a vector.
    for (const Case& c : cases) {
        const auto channels = ReadXmltv(Feed(Programme(c.start)));
        ASSERT_EQ(channels.size(), 1u) << c.start;
        ASSERT_EQ(channels[0].items.size(), 1u) << c.start;
        EXPECT_EQ(MomentOf(channels[0].items[0]), c.moscow) << c.start;
    }
    // An unknown zone name, an offset without minutes, a year of three digits, thirteen digits
    // that end inside a field, and an offset of fifteen hours. One such start makes the whole feed
    // throw; the programme is not skipped silently.
    for (const char* bad : {"20261214 XYZ", "2026121406 +03", "202", "2026121406001", "20261214060000 +1500"}) {
        EXPECT_THROW(ReadXmltv(Feed(Programme(bad))), XmltvError) << bad;
    }
}

// Programmes are joined to channels by id, not by name, so two channels that share a name keep
// separate items even at the same start.
TEST(XmltvReader, ChannelsByIdWithoutAChannelElementAndSharingOneName) {
    const std::string doc =
        Feed("<channel id=\"r1.msk\"><display-name lang=\"ru\">Россия 1</display-name></channel>\n"
             "<channel id=\"r1.spb\"><display-name>Russia One</display-name><display-name lang=\"ru\">Россия 1"
             "</display-name></channel>\n"
             "<channel id=\"bare\"><display-name>  </display-name></channel>\n" +
             Programme("20261214060000 +0300", "<title>Москва</title>", "r1.msk") +
             Programme("20261214060000 +0300", "<title>Петербург</title>", "r1.spb") +
             Programme("20261214060000 +0300", "<title>Нигде</title>", "undeclared.tv") +
             Programme("20261214060000 +0300", "<title>Пусто</title>", "bare"));
    const auto channels = ReadXmltv(doc);
    ASSERT_EQ(channels.size(), 4u);
    // The shared name gets the id in brackets on both channels, which keeps them apart for a user.
    // The second channel lists "Russia One" first, so this also shows that the Russian
    // display-name wins over the order in the file.
    EXPECT_EQ(channels[0].name, "Россия 1 (r1.msk)"_w1251);
    EXPECT_EQ(channels[0].items[0].title, "Москва"_w1251);
    EXPECT_EQ(channels[1].name, "Россия 1 (r1.spb)"_w1251);
    EXPECT_EQ(channels[1].items[0].title, "Петербург"_w1251);
    EXPECT_EQ(channels[2].name, "bare"); // a blank display-name: the id
    // A channel known only from its programmes comes after the declared ones and takes its id as
    // its name.
    EXPECT_EQ(channels[3].name, "undeclared.tv");
    EXPECT_EQ(channels[3].id, "undeclared.tv");
}

TEST(XmltvReader, EveryEncodingLibxmlReads) {
    const std::string utf8 = "<tv>\n<channel id=\"a\"><display-name>Первый канал</display-name></channel>\n" +
                             Programme("20261214060000 +0300", "<title>Ёлки, ёжики и Щука</title>") + "</tv>\n";
    // The bytes EF BB BF are U+FEFF in UTF-8, which iconv turns into FF FE or FE FF. The mark has
    // to be in the source because the UTF-16LE and UTF-16BE converters add none, and the
    // declaration, which says just UTF-16, leaves the byte order open. The single-byte encodings
    // are told by their declaration; the last case has a mark and no declaration.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE", Convert("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + utf8, "UTF-16LE")},
        {"UTF-16BE", Convert("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + utf8, "UTF-16BE")},
        {"ISO-8859-5", Convert("<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?>\n" + utf8, "ISO-8859-5")},
        {"KOI8-R", Convert("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n" + utf8, "KOI8-R")},
        {"windows-1251", Convert("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + utf8, "CP1251")},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF" + utf8},
    };
    for (const Case& c : cases) {
        const auto channels = ReadXmltv(c.bytes);
        ASSERT_EQ(channels.size(), 1u) << c.name;
        EXPECT_EQ(channels[0].name, "Первый канал"_w1251) << c.name;
        EXPECT_EQ(channels[0].items.at(0).title, "Ёлки, ёжики и Щука"_w1251) << c.name;
    }
}

// Entities declared inside the document are part of its text and are expanded, one within another.
// A reference to an external entity, or an expansion that grows without measure, fails the whole
// feed.
TEST(XmltvReader, InternalEntitiesExpandedExternalOnesAndAmplificationRefused) {
    const std::string internal = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY ch \"Первый\">\n"
                                 "<!ENTITY show \"Новости &amp; &ch;\">\n]>\n<tv>" +
                                 Programme("20261214060000 +0300", "<title>&show;</title>") + "</tv>\n";
    const auto channels = ReadXmltv(internal);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].items.at(0).title, "Новости & Первый"_w1251);

    // The external DTD named by the DOCTYPE is not fetched, and nothing of the file system comes in.
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv SYSTEM \"http://example.invalid/xmltv.dtd\" [\n"
                                 "<!ENTITY host SYSTEM \"/etc/hostname\">\n]>\n<tv>" +
                                 Programme("20261214060000 +0300", "<title>x&host;</title>") + "</tv>\n";
    EXPECT_THROW(ReadXmltv(external), XmltvError);
    // Naming an external DTD is no error in itself, since feeds commonly carry such a DOCTYPE; the
    // failure above comes from the entity in use. The start here is a bare year, the shortest form
    // accepted.
    EXPECT_EQ(ReadXmltv("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n" + Feed(Programme("2026"), "")).size(), 1u);

    // Each level names the one below it ten times, so l10 stands for 10^10 copies of "ha", about
    // 20 GB of text from a document of a few hundred bytes per level.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            // The lambda runs at once within the same expression, so capturing `i` by reference is
            // sound.
            std::string r;
            for (int k = 0; k < 10; ++k)
                r += "&l" + std::to_string(i - 1) + ";";
            return r;
        }() + "\">\n";
    laughs += "]>\n<tv>" + Programme("20261214060000 +0300", "<title>&l10;</title>") + "</tv>\n";
    // A try block instead of EXPECT_THROW, because the line number carried by the exception is
    // checked as well.
    try {
        ReadXmltv(laughs);
        ADD_FAILURE() << "billion laughs accepted";
    } catch (const XmltvError& e) {
        EXPECT_GE(e.Line(), 1);
    }
}

// An item's day is the broadcast day in the channel's local time, while its minute is Moscow time
// counted from Moscow midnight of that date. Mixing the two scales would move night items by a
// day.
TEST(XmltvReader, EachChannelInItsOwnZoneAndBroadcastDay) {
    // A +0700 feed: 12 March from 05:55 local time, running on past its midnight until 04:30; 13 March from 05:00.
    const std::string doc =
        Feed(Programme("20260312055500 +0700", "<title>Утро</title>") +
             Programme("20260312235000 +0700", "<title>Ночь</title>") +
             Programme("20260313003000 +0700", "<title>После полуночи</title>") +
             Programme("20260313043000 +0700", "<title>Под утро</title>") +
             Programme("20260313050000 +0700", "<title>Новый день</title>", "a", " stop=\"20260313060000 +0700\""));
    const auto channels = ReadXmltv(doc);
    ASSERT_EQ(channels.size(), 1u);
    const auto& items = channels[0].items;
    ASSERT_EQ(items.size(), 5u);
    const CivilDate d12{2026, 3, 12}, d13{2026, 3, 13};
    const std::pair<CivilDate, int> expected[] = {
        {d12, 1 * 60 + 55},        // 05:55 +0700 is 01:55 Moscow time, of the 12th
        {d12, 19 * 60 + 50},       // 23:50 local
        {d12, 20 * 60 + 30},       // 00:30 local, the 13th: still the 12th's broadcast day
        {d12, 1440 + 0 * 60 + 30}, // 04:30 local
        {d13, 1 * 60},             // 05:00 local begins the 13th
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].day, expected[i].first) << i;
        EXPECT_EQ(items[i].minute, expected[i].second) << i;
    }
    // Two broadcast days come out although the items touch the 13th from 00:30 local time on.
    ASSERT_EQ(channels[0].days.size(), 2u);
    EXPECT_EQ(channels[0].days[0].day, d12);
    // The shift is the channel's offset less Moscow's at that date: 7 - 3 = 4 hours.
    EXPECT_EQ(channels[0].days[0].shiftHours, 4);
    EXPECT_EQ(channels[0].days[0].from, 115);
    // The last item starts at minute 1470 and has no stop, so the day ends one minute after that
    // start, which keeps the item inside the range. The next broadcast day begins at 1500.
    EXPECT_EQ(channels[0].days[0].to, 1440 + 31);
    // The 13th counts from its own Moscow midnight again: 05:00 +0700 is 01:00 in Moscow, minute
    // 60, and its stop at 06:00 gives 120.
    EXPECT_EQ(channels[0].days[1].from, 60);
    EXPECT_EQ(channels[0].days[1].to, 120); // its stop

    // Moscow time of 2013 was +0400: a +0400 feed has the shift 0, a +0300 one -1.
    const auto in2013 =
        ReadXmltv(Feed(Programme("20130115060000 +0400") + Programme("20130115060000 +0300", "<title>t</title>", "b")));
    ASSERT_EQ(in2013.size(), 2u);
    EXPECT_EQ(in2013[0].days.at(0).shiftHours, 0);
    EXPECT_EQ(in2013[0].items.at(0).minute, 6 * 60);
    EXPECT_EQ(in2013[1].days.at(0).shiftHours, -1);
    EXPECT_EQ(in2013[1].items.at(0).minute, 7 * 60);
    // A day with a summer-time switch (29 March 2026 in Berlin): the day's shift is its first item's, every item
    // keeps its moment.
    const auto switched = ReadXmltv(Feed(Programme("20260329053000 +0100") + Programme("20260329090000 +0200")));
    // The change of offset does not split the day. The first item is at +0100, so the shift is 1 -
    // 3 = -2; the second alone would give -1, which is why minutes must come from each item's own
    // offset and not from the day's shift.
    ASSERT_EQ(switched.at(0).days.size(), 1u);
    EXPECT_EQ(switched[0].days[0].shiftHours, -2);
    EXPECT_EQ(switched[0].items.at(1).minute, 10 * 60); // 09:00 +0200 is 10:00 Moscow time
    // A day counted east of Moscow from its own midnight: the first item is before Moscow's midnight.
    const auto fromMidnight = ReadXmltv(Feed(Programme("20261214000000 +0700")));
    EXPECT_EQ(fromMidnight.at(0).items.at(0).day, (CivilDate{2026, 12, 14}));
    // 00:00 +0700 is 20:00 in Moscow on the 13th, four hours before the midnight of the item's
    // day. Code that uses the minute must accept negative values. The 00:30 item above stayed with
    // the previous day because that evening's items came before it.
    EXPECT_EQ(fromMidnight.at(0).items.at(0).minute, -240);
}

// Several elements are folded into one title string, which SplitTitle can take apart and
// WriteXmltv can put back. The expected strings fix the order of the parts: title, sub-title in
// quotes, episode, rating in brackets.
TEST(XmltvReader, ValuesKeptOfAProgramme) {
    const std::string doc = Feed(
        Programme(
            "20261214060000 +0300",
            "<title lang=\"en\">Streets of Broken Lights</title><title lang=\"ru\">  Т/с \"Улицы разбитых "
            "фонарей\"\n</title><sub-title lang=\"ru\">Старый долг</sub-title>"
            "<desc lang=\"en\">English</desc><desc lang=\"ru\">Опера расследуют</desc>"
            "<category lang=\"ru\">Сериал</category><category lang=\"en\">Crime drama and detective</category>"
            "<category>Сериал</category><category>Another very long category</category>"
            "<episode-num system=\"xmltv_ns\">2.11.0/1</episode-num>"
            "<episode-num system=\"onscreen\">12</episode-num>"
            "<rating system=\"MPAA\"><value>PG</value></rating><rating system=\"RU\"><value>16+</value></rating>") +
        // A repeat of the same start and title (after trimming) is left out; the same start with another title is not.
        Programme("20261214060000 +0300",
                  "<title>Новости</title><episode-num system=\"xmltv_ns\">. 4 .</episode-num>") +
        Programme("20261214060000 +0300",
                  "<title> Новости </title><episode-num system=\"xmltv_ns\">.4.</episode-num>") +
        Programme("20261214070000 +0300", "<title>Amélie</title><title>Амели</title>"
                                          "<category>A single category longer than fifty bytes of the column</category>"
                                          "<rating><value>12+</value></rating>"));
    XmltvFeed feed = ReadXmltvFeed(doc);
    ASSERT_EQ(feed.channels.size(), 1u);
    const auto& items = feed.channels[0].items;
    // Four programmes go in and three items come out, the two "Новости" being one after trimming.
    ASSERT_EQ(items.size(), 3u);
    // The Russian title is taken although it comes second, and the RU rating is preferred to the
    // MPAA one. The xmltv_ns number counts from zero, so its 11 and the onscreen 12 name the same
    // episode.
    EXPECT_EQ(items[0].title, "Т/с \"Улицы разбитых фонарей\". \"Старый долг\". 12-я серия (16+)"_w1251);
    EXPECT_EQ(items[0].shortTitle, "Streets of Broken Lights");
    EXPECT_EQ(items[0].anons, "Опера расследуют"_w1251);
    // The repeated "Сериал" is dropped. The text has 33 bytes in Windows-1251; a comma, a blank
    // and the 26 bytes of the next category would make 61.
    EXPECT_EQ(items[0].type, "Сериал, Crime drama and detective"_w1251); // the next would pass 50 bytes
    // The episode field " 4 " counts from zero and so becomes 5; blanks around the number do not
    // matter.
    EXPECT_EQ(items[1].title, "Новости. 5-я серия"_w1251);
    // With no language given, the first title is the main one and the second the short one.
    EXPECT_EQ(items[2].title, "Amelie (12+)");
    EXPECT_EQ(items[2].shortTitle, "Амели"_w1251);
    // A single category that is too long is cut at a word's end: 48 bytes here, since "column"
    // would bring it to 55.
    EXPECT_EQ(items[2].type, "A single category longer than fifty bytes of the");
    EXPECT_EQ(feed.replacedCharacters, 1u); // é

    // The quotes that belong to the title stay with it, while those put around the sub-title are
    // taken off again.
    EXPECT_EQ(SplitTitle(items[0].title),
              (TitleParts{std::string("Т/с \"Улицы разбитых фонарей\""_w1251), std::string("Старый долг"_w1251),
                          std::string("12-я серия"_w1251), "16+"}));
    EXPECT_EQ(ComposeTitle(SplitTitle(items[0].title)), items[0].title);
    // Written again, the parts go back into their elements, and reading that gives the same items.
    const std::string written = WriteXmltv(feed.channels, "t");
    // The quotes inside the title are written as entities, so a search for the plain title would
    // not find it.
    EXPECT_NE(written.find("<title lang=\"ru\">Т/с &quot;Улицы разбитых фонарей&quot;</title>"), std::string::npos);
    EXPECT_NE(written.find("<sub-title lang=\"ru\">Старый долг</sub-title>"), std::string::npos);
    // The onscreen element now holds the whole phrase where the source feed had a bare 12. The
    // reader has to accept both without adding the word twice, or the next comparison would fail.
    EXPECT_NE(written.find("<episode-num system=\"onscreen\">12-я серия</episode-num>"), std::string::npos);
    EXPECT_EQ(ReadXmltv(written).at(0).items, items);
    // A quoted name directly behind the type is part of the title and not a sub-title.
    EXPECT_EQ(SplitTitle("Х/ф \"Брат\""_w1251), (TitleParts{std::string("Х/ф \"Брат\""_w1251), "", "", ""}));
}

// The document is far longer than one read, so tags and values are cut at arbitrary places between
// calls.
TEST(XmltvReader, AStreamGivesWhatTheBytesGive) {
    std::string doc = "<tv>";
    for (int i = 0; i < 2000; ++i) {
        char start[32];
        // Within each thousand the hour runs from 0 to 16 and every item has its own minute, so
        // none is lost as a repeat.
        std::snprintf(start, sizeof start, "20261214%02d%02d00 +0300", i % 1000 / 60, i % 60);
        doc += Programme(start, "<title>Item " + std::to_string(i) + "</title>", "c" + std::to_string(i / 1000));
    }
    doc += "</tv>";
    std::size_t at = 0;
    // The callback returns how many bytes it wrote, which may be fewer than asked for, and zero at
    // the end of the data. `at` lives outside the lambda and carries the position from call to
    // call.
    const XmltvFeed streamed = ReadXmltvFeed([&](char* buffer, std::size_t size) {
        const std::size_t n = std::min<std::size_t>({size, 777, doc.size() - at});
        std::memcpy(buffer, doc.data() + at, n);
        at += n;
        return n;
    });
    const XmltvFeed whole = ReadXmltvFeed(doc);
    ASSERT_EQ(streamed.channels.size(), 2u);
    EXPECT_EQ(streamed.channels[0].items, whole.channels[0].items);
    // A fixed count, because comparing the two readings would not notice items that both had lost.
    EXPECT_EQ(streamed.channels[1].items.size(), 1000u);
    // A failure of the stream comes through as it is.
    EXPECT_THROW(ReadXmltvFeed([](char*, std::size_t) -> std::size_t { throw std::runtime_error("gone"); }),
                 std::runtime_error);
}
