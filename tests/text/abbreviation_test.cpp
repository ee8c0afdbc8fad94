// Tests of the abbreviated variant: the quoted segments, the rules with their zones and actions, the closing full
// stop, quote removal, the "SOKR" pairs, the age rating and the variant's text lines.
#include "text/abbreviation.h"

#include "abbreviation_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orlamo::text {
namespace {

// Words of the cases, Windows-1251.
const std::string kXf = "\xD5/\xF4";                              // "Х/ф"
const std::string kXfLower = "\xF5/\xF4";                         // "х/ф"
const std::string kTs = "\xD2/\xF1";                              // "Т/с"
const std::string kTsLower = "\xF2/\xF1";                         // "т/с"
const std::string kDf = "\xC4/\xF4";                              // "Д/ф"
const std::string kZov = "\xC2\xC5\xD7\xCD\xDB\xC9 \xC7\xCE\xC2"; // "ВЕЧНЫЙ ЗОВ"
const std::string kLesnik = "\xCB\xC5\xD1\xCD\xC8\xCA";           // "ЛЕСНИК"
// The space after \xFF also ends the escape: a hex escape takes every hex digit that follows, so a
// 5 placed right behind it would become part of the byte's value.
const std::string kSeries5 = "\xD1\xE5\xF0\xE8\xFF 5";            // "Серия 5"
const std::string kSeries = "\xD1\xE5\xF0\xE8\xFF";               // "Серия"
const std::string kEvening = "\xC2\xE5\xF7\xE5\xF0";              // "Вечер"
const std::string kMorning = "\xD3\xF2\xF0\xEE";                  // "Утро"
const std::string kTime = "\xC2\xF0\xE5\xEC\xFF";                 // "Время"
const std::string kStreets = "\xD3\xEB\xE8\xF6\xFB \xF0\xE0\xE7\xE1\xE8\xF2\xFB\xF5 \xF4\xEE\xED\xE0\xF0\xE5\xE9";
// "Улицы разбитых фонарей"
const std::string kStreetsUpper = "\xD3\xCB\xC8\xD6\xDB \xD0\xC0\xC7\xC1\xC8\xD2\xDB\xD5 \xD4\xCE\xCD\xC0\xD0\xC5\xC9";
// "УЛИЦЫ РАЗБИТЫХ ФОНАРЕЙ"
const std::string kStreetsWord = "\xD3\xEB\xE8\xF6\xFB";                         // "Улицы"
const std::string kFilmLesnik = "\xD4\xE8\xEB\xFC\xEC \xCB\xC5\xD1\xCD\xC8\xCA"; // "Фильм ЛЕСНИК"
// The trailing space belongs to the find text: deleting it from "Фильм ЛЕСНИК" leaves "ЛЕСНИК"
// without a blank after the opening quote.
const std::string kFilmUpperSp = "\xD4\xC8\xCB\xDC\xCC ";                        // "ФИЛЬМ "
const std::string kFilmLowerSp = "\xF4\xE8\xEB\xFC\xEC ";                        // "фильм "
const std::string kFilmLower = "\xF4\xE8\xEB\xFC\xEC";                           // "фильм"
const std::string kNews = "\xCD\xEE\xE2\xEE\xF1\xF2\xE8";                        // "Новости"
const std::string kNewsLower = "\xED\xEE\xE2\xEE\xF1\xF2\xE8";                   // "новости"
const std::string kNewsOfDay = "\xCD\xEE\xE2\xEE\xF1\xF2\xE8 \xE4\xED\xFF";      // "Новости дня"
const std::string kNewsMain = "\xCD\xEE\xE2\xEE\xF1\xF2\xE8. \xC3\xEB\xE0\xE2\xED\xEE\xE5 \xE7\xE0 \xE4\xE5\xED\xFC";
// "Новости. Главное за день"
const std::string kInfo = "\xC8\xED\xF4";                     // "Инф"
const std::string kZovLower = "\xE7\xEE\xE2";                 // "зов"
const std::string kEternalLower = "\xE2\xE5\xF7\xED\xFB\xE9"; // "вечный"
// Yo lies apart from the main Cyrillic block: \xA8 and \xB8 differ by 0x10, while the other
// letters here differ by 0x20 (\xCB and \xEB), so ignoring case has to treat it separately.
const std::string kFirTrees = "\xA8\xCB\xCA\xC8";             // "ЁЛКИ"
const std::string kFirTreesLower = "\xB8\xEB\xEA\xE8";        // "ёлки"
const std::string kStop = "\xD1\xF2\xEE\xEF!";                // "Стоп!"

// Quotes are added as plain bytes, so Q of a six-byte word is an eight-byte segment; the length
// test for capital segments counts them.
std::string Q(const std::string& s) {
    return "\"" + s + "\"";
}

// The type to assign comes first and the text to look for second; swapped strings would still
// compile. As the cases use them, zone 0 is the text outside the quotes, 1 the short title and 2
// the full title.
AbbrevRule Rule(std::string spType, std::string findType, std::string action, int zone) {
    return AbbrevRule{std::move(spType), std::move(findType), std::move(action), zone};
}

// A table with one item and the trailing empty row.
EditorTable OneItem(const std::string& fullTitle, const std::string& type) {
    EditorTable t = EditorTable::Empty();
    // Row 0 holds the headers, row 1 the item, and row 2 stays blank. The title cell is not
    // filled, so whatever a test finds there was written by the run.
    t.SetRowCount(3);
    t.Cell(1, kColNum) = "1";
    t.Cell(1, kColTime) = "7.00";
    t.Cell(1, kColFullTitle) = fullTitle;
    t.Cell(1, kColType) = type;
    return t;
}

// --- Quoted segments -------------------------------------------------------------------------------------------

TEST(QuotedSegments, SplitsFullTitlesIntoOutsideTextAndShortTitle) {
    struct Case {
        const char* name;
        std::string full;
        std::string outside;
        std::string title;
        int kept;
    };
    // The first case, traced through the plain passes: the quote at index 4 opens, so "Х/ф" before
    // it goes outside, trimmed; the segment is cut out, and the remaining " (12+)" is trimmed and
    // added directly, which gives "Х/ф(12+)" without a space. With '"Мир" дом" x' the second pass
    // meets a closing quote first, so it steps back to the slot of '"Мир"' and appends ' дом"' to
    // it, leaving "x" outside.
    const Case cases[] = {
        {"film with age rating", kXf + " " + Q(kZov) + " (12+)", kXf + "(12+)", Q(kZov), 1},
        {"capital segment drops the episode", kTs + " " + Q(kLesnik) + " " + Q(kSeries5), kTs, Q(kLesnik), 1},
        {"two ordinary segments both kept, split by a full stop", Q(kEvening) + " " + Q(kMorning), "",
         Q(kEvening) + ". " + Q(kMorning), 2},
        {"text between segments stays outside", kTs + " " + Q(kStreets) + ": " + Q(kSeries), kTs + ":",
         Q(kStreets) + ". " + Q(kSeries), 2},
        {"text before the first quote is trimmed", "  " + kXf + "   " + Q(kTime) + "  ", kXf, Q(kTime), 1},
        {"no quote", "  " + kNewsOfDay + " ", kNewsOfDay, "", 0},
        {"a single quote makes no segment", kNews + " \"" + kZovLower, kNews + " \"" + kZovLower, "", 0},
        {"a pass starting with a closing quote continues the previous segment",
         Q("\xCC\xE8\xF0") + " \xE4\xEE\xEC\" x", // '"Мир" дом" x'
         "x", Q("\xCC\xE8\xF0") + " \xE4\xEE\xEC\"", 1},
        {"the row's first quote closing: the text before it is a segment, not outside text",
         "\xE4\xEE\xEC\" " + Q(kLesnik), // 'дом" "ЛЕСНИК"'
         "", Q(kLesnik), 1},
        {"an opening quote without a closing one takes the rest",
         kTs + " " + Q(kEvening) + " \"\xD3\xF2\xF0\xEE \xE8 \xED\xEE\xF7\xFC", // ... '"Утро и ночь'
         kTs, Q(kEvening) + ". \"\xD3\xF2\xF0\xEE \xE8 \xED\xEE\xF7\xFC", 2},
        {"a second opening quote inside an unclosed segment is taken along",
         kXf + " \"\xCD\xEE\xF7\xFC\"\xE4\xED\xFF", // 'Х/ф "Ночь"дня'
         kXf, "\"\xCD\xEE\xF7\xFC\"\xE4\xED\xFF", 1},
        // '"один" "два" "три" "четыре" "ПЯТЬ" "ШЕСТЬ"': the fifth slot holds '"ПЯТЬ""ШЕСТЬ"', a capital segment,
        // so only capital slots are kept, and none of the first four is one.
        {"six segments: the fifth slot switches the capitals filter on but never shows",
         Q("\xEE\xE4\xE8\xED") + " " + Q("\xE4\xE2\xE0") + " " + Q("\xF2\xF0\xE8") + " " +
             Q("\xF7\xE5\xF2\xFB\xF0\xE5") + " " + Q("\xCF\xDF\xD2\xDC") + " " + Q("\xD8\xC5\xD1\xD2\xDC"),
         "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuotedSplit split = SplitQuotedSegments(c.full);
        EXPECT_EQ(split.outside, c.outside);
        EXPECT_EQ(split.title, c.title);
        EXPECT_EQ(split.keptSegments, c.kept);
    }
}

// The passes read every byte once; the plain passes read the title again at each. Both must split alike: random
// short titles over the bytes that matter (quotes, the bytes that close one, small and capital letters, spaces).
TEST(QuotedSegments, AgreeWithThePlainPassesOnRandomTitles) {
    // Three of the fifteen entries are quotes, so about one byte in five is one. \xB8 is a small
    // letter that the capital test does not count. The list has no terminating zero, so sizeof
    // gives exactly the number of entries.
    static const char kBytes[] = {'"', '"', '"', ' ', '.', ',', ')', ':', ';', 'a', 'B', 'x', '\xE0', '\xC0', '\xB8'};
    // The standard fixes the sequence of mt19937 for a given seed, and the plain remainder used
    // below, unlike the library's distributions, does not vary between implementations: a failing
    // title comes back on the next run.
    std::mt19937 random(20240105);
    for (int n = 0; n < 20000; ++n) {
        // Lengths run from 0 to 23, so the empty title can be drawn too, as can titles with fewer
        // than two quotes, for which no pass runs at all.
        std::string full(random() % 24, ' ');
        for (char& c : full)
            c = kBytes[random() % sizeof kBytes];
        const QuotedSplit ours = SplitQuotedSegments(full);
        const QuotedSplit plain = orlamo::testref::ReferenceSplitQuotedSegments(full);
        // ASSERT ends the test at the first title the two split differently, since one difference
        // in the passes could otherwise print thousands of failures. The title is the message,
        // ready to become a case of the table above.
        ASSERT_EQ(ours.outside, plain.outside) << full;
        ASSERT_EQ(ours.title, plain.title) << full;
        ASSERT_EQ(ours.keptSegments, plain.keptSegments) << full;
    }
}

// Thousands of quotes in one title, in the shapes that once made the passes quadratic: text kept between the
// segments, a fifth slot that keeps growing, passes that begin with a closing quote, and no closing quote at all.
TEST(QuotedSegments, AgreeWithThePlainPassesOnTitlesOfManyQuotes) {
    auto repeat = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i)
            s += piece;
        return s;
    };
    struct Case {
        const char* name;
        // In the second case the first four segments fill slots 0 to 3 and the other 996 go into
        // the last slot, which grows to 996 * 8 = 7968 bytes. In the third, that slot starts with
        // "ЛЕСНИК" in capitals and turns ordinary once "Серия 5" joins it, so its capital flag
        // must be worked out again after an append.
        std::string full;
    } cases[] = {
        {"segments with text between them", repeat("w " + Q(kLesnik) + " ", 1000)},
        {"capital segments into the fifth slot", kTs + " " + repeat(Q("ABCDEF") + " ", 1000)},
        {"small letters turn the fifth slot ordinary", repeat(Q(kLesnik) + " " + Q(kSeries5) + " ", 500)},
        {"passes beginning with a closing quote", repeat(Q(kZov) + " x\" y\" ", 700)},
        {"adjacent quotes", repeat("\"" + kEvening + "\"\"" + kMorning + "\" ", 1000)},
        {"opening quotes only", repeat(" \"x", 2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuotedSplit ours = SplitQuotedSegments(c.full);
        // The plain passes rescan the title and check the grown slot each time, so much larger
        // repeat counts would slow the test by their square.
        const QuotedSplit plain = orlamo::testref::ReferenceSplitQuotedSegments(c.full);
        EXPECT_EQ(ours.outside, plain.outside);
        EXPECT_EQ(ours.title, plain.title);
        EXPECT_EQ(ours.keptSegments, plain.keptSegments);
    }
}

// The quotes count towards the length: NEWS passes with exactly 4 + 2 = 6 bytes, while ОК comes to
// 4. Digits are not small letters, so a quoted number is a capital segment, which in a title would
// push out the ordinary ones.
TEST(QuotedSegments, CapitalSegmentNeedsSixBytesAndAtMostOneSmallLetter) {
    struct Case {
        std::string segment;
        bool capital;
    };
    const Case cases[] = {
        {Q("\xCE\xCA"), false},                 // '"ОК"': too short
        {Q(kLesnik), true},                     // '"ЛЕСНИК"'
        {Q("\xCB\xC5\xD1\xCD\xE8\xCA"), true},  // '"ЛЕСНиК"': one small letter
        {Q("\xCB\xC5\xD1\xED\xE8\xCA"), false}, // '"ЛЕСниК"': two
        {Q("NEWS"), true},                      //
        {Q("NeWs"), false},                     // Latin small letters count too
        {Q("\xB8\xB8\xB8\xB8\xB8"), true},      // '"ёёёёё"': ё is outside the small-letter range
        {Q("12345"), true},                     //
        {Q(kSeries5), false},                   //
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCapitalSegment(c.segment), c.capital) << c.segment;
}

// --- Rules, full stop, quotes and age rating on one row --------------------------------------------------------

TEST(AbbreviatedVariant, BuildsTypeAndTitleOfOneItem) {
    // A case is one row before and after a whole run: the split and the rules first, then the
    // closing full stop, then the age rating. The wanted texts show the joint result, so a change
    // to one step can move many of them.
    struct Case {
        const char* name;
        std::string full;
        std::string type; // before the run
        std::vector<AbbrevRule> rules;
        std::string wantType;
        std::string wantTitle;
    };
    // In the first case the title '"ВЕЧНЫЙ ЗОВ"' takes its full stop and then ' (12+).', hence two
    // full stops. Where three rules meet '"Фильм ЛЕСНИК"', the first sets Х/ф, the second cuts
    // 'фильм ' from the title, and the third finds no 'фильм' left, so Д/ф is not assigned. The
    // find text ending in quote and colon occurs only in the full title, since the split writes '.
    // ' between segments; its D action leaves '"Серия"' alone.
    const Case cases[] = {
        {"zone-0 rule assigns the type; full stop, then age rating",
         kXf + " " + Q(kZov) + " (12+)",
         "",
         {Rule(kXf, kXfLower, "0", 0)},
         kXf,
         Q(kZov) + ". (12+)."},
        {"capital segment is the title",
         kTs + " " + Q(kLesnik) + " " + Q(kSeries5),
         "",
         {Rule(kTs, kTsLower, "0", 0)},
         kTs,
         Q(kLesnik) + "."},
        {"two ordinary segments; a type from an earlier run stays",
         Q(kEvening) + " " + Q(kMorning),
         kTs,
         {},
         kTs,
         Q(kEvening) + ". " + Q(kMorning) + "."},
        {"one segment and no outside text loses its quotes", Q(kTime), kNews, {}, kNews, kTime + "."},
        {"no type: the full title is the title", kNewsOfDay, "", {}, "", kNewsOfDay + "."},
        {"a type of blanks counts as none", kNewsOfDay, "  ", {}, "  ", kNewsOfDay + "."},
        {"no type and one segment: the full title loses its quotes", Q(kTime), "", {}, "", kTime + "."},
        {"zone-2 D with a quote-colon ending cuts the series name, case ignored",
         kTs + " " + Q(kStreets) + ": " + Q(kSeries),
         "",
         {Rule(kTs, Q(kStreetsUpper) + ":", "D", 2)},
         kTs,
         Q(kSeries) + "."},
        {"zone-2 D with another ending deletes nothing",
         kTs + " " + Q(kStreets) + ": " + Q(kSeries),
         "",
         {Rule(kTs, kStreetsWord, "D", 2)},
         kTs,
         Q(kStreets) + ". " + Q(kSeries) + "."},
        {"zone-1 D deletes the found text from the title, case ignored",
         kXf + " " + Q(kFilmLesnik),
         "",
         {Rule(kXf, kFilmUpperSp, "D", 1)},
         kXf,
         Q(kLesnik) + "."},
        {"zone-0 D deletes nothing", kXf + " " + Q(kZov), "", {Rule(kXf, kXfLower, "D", 0)}, kXf, Q(kZov) + "."},
        {"N keeps the type only; the type takes the full stop, no age rating",
         kNewsMain + " (16+)",
         "",
         {Rule(kNews, kNewsLower, "N", 0)},
         kNews + ".",
         ""},
        {"a type ending in a full stop gets no second one",
         kNewsOfDay,
         "",
         {Rule(kInfo + ".", kNewsLower, "N", 0)},
         kInfo + ".",
         ""},
        {"quote action removes the quotes", kXf + " " + Q(kZov), "", {Rule(kXf, kXfLower, "\"", 0)}, kXf, kZov + "."},
        {"the last matching rule sets the type; an empty SP_TYPE keeps it",
         kXf + " " + Q(kZov),
         "",
         {Rule(kXf, kXfLower, "0", 0), Rule(kDf, kZovLower, "0", 1), Rule("", kEternalLower, "0", 2)},
         kDf,
         Q(kZov) + "."},
        {"zone 1 sees the title as the earlier rules left it",
         kXf + " " + Q(kFilmLesnik),
         "",
         {Rule(kXf, kXfLower, "0", 0), Rule("", kFilmLowerSp, "D", 1), Rule(kDf, kFilmLower, "0", 1)},
         kXf,
         Q(kLesnik) + "."},
        {"zone 1 cannot match a title without quotes",
         kNewsOfDay,
         "",
         {Rule(kInfo, kNewsLower, "0", 1)},
         "",
         kNewsOfDay + "."},
        {"zones other than 0-2 and empty find texts never act",
         kXf + " " + Q(kZov),
         "",
         {Rule(kXf, kXfLower, "N", 3), Rule(kXf, kXfLower, "N", -1), Rule(kXf, "", "N", 2)},
         "",
         kXf + " " + Q(kZov) + "."},
        {"Cyrillic case ignored, Yo included",
         kFirTrees + " " + Q(kLesnik),
         "",
         {Rule(kXf, kFirTreesLower, "0", 0)},
         kXf,
         Q(kLesnik) + "."},
        {"an action is compared case-sensitively",
         kXf + " " + Q(kZov),
         "",
         {Rule(kXf, kXfLower, "n", 0)},
         kXf,
         Q(kZov) + "."},
        {"a title of '-' gets no full stop", "-", "", {}, "", "-"},
        {"a title ending in '!' keeps it", kStop, "", {}, "", kStop},
        {"square-bracket rating",
         kXf + " " + Q(kLesnik) + " [16+]",
         "",
         {Rule(kXf, kXfLower, "0", 0)},
         kXf,
         Q(kLesnik) + ". [16+]."},
        {"round brackets are looked for before square ones",
         kXf + " " + Q(kZov) + " [16+] (6+)",
         "",
         {Rule(kXf, kXfLower, "0", 0)},
         kXf,
         Q(kZov) + ". (6+)."},
        {"the rating is not added twice", kNewsOfDay + " (16+)", "", {}, "", kNewsOfDay + " (16+)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTable t = OneItem(c.full, c.type);
        BuildAbbreviatedVariant(t, c.rules);
        EXPECT_EQ(t.Cell(1, kColType), c.wantType);
        EXPECT_EQ(t.Cell(1, kColTitle), c.wantTitle);
        // The full title is the input of a run; were it changed, a second run would split a
        // different text.
        EXPECT_EQ(t.Cell(1, kColFullTitle), c.full);
        // The trailing empty row stays empty.
        EXPECT_EQ(t.rows[2], TableRow{});
    }
}

// The whole text has to be a number: "1a" and " 1" give 0, as does a value too large for int. A
// zone text that cannot be read therefore acts as zone 0, the text outside the quotes, while -1
// and 7 are kept as they are and match no zone.
TEST(AbbreviatedVariant, ZoneTextsCountAsZeroUnlessDecimal) {
    struct Case {
        const char* text;
        int zone;
    };
    const Case cases[] = {{"", 0},  {"0", 0},  {"1", 1},  {"2", 2},   {"7", 7},
                          {"x", 0}, {"1a", 0}, {" 1", 0}, {"-1", -1}, {"99999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoneFromText(c.text), c.zone) << '"' << c.text << '"';
}

// --- The whole run over a table ---------------------------------------------------------------------------------

TEST(AbbreviatedVariant, RunsPairsBeforeTheAgeRatingOverEveryRowAndGivesItsLines) {
    EditorTable t = EditorTable::Empty();
    t.SetRowCount(4);
    // The cells follow the column order, with the title ("old") after the type. The old title has
    // to vanish: the run builds the title afresh from the full title.
    t.rows[1] = {"1", "01.02.2024", "7.00", kXf + " " + Q(kZov) + " (12+)", "", "old", "1"};
    t.rows[2] = {"2", "01.02.2024", "9.00", kNewsMain, "", "", "1"};
    const std::vector<AbbrevRule> rules = {Rule(kXf, kXfLower, "0", 0), Rule(kNews, kNewsLower, "N", 0)};
    // The pair takes the full stop off; none is added again, and the rating still comes after it.
    const std::vector<ReplacePair> pairs = {{"\xC7\xCE\xC2\".", "\xC7\xCE\xC2\""}}; // 'ЗОВ".' -> 'ЗОВ"'

    // Row 1 step by step: '"ВЕЧНЫЙ ЗОВ"' gets its full stop, the pair turns 'ЗОВ".' into 'ЗОВ"',
    // and the rating found in the full title is appended as ' (12+).'.
    BuildAbbreviatedVariant(t, rules, pairs);
    // A copy by value, since the second run changes t in place. That run starts from filled type
    // and title cells, where a full stop or a rating could be added a second time.
    const EditorTable once = t;
    BuildAbbreviatedVariant(t, rules, pairs);
    EXPECT_EQ(t.rows, once.rows) << "a second run with the same rules gives the same table";

    EXPECT_EQ(t.Cell(1, kColTitle), Q(kZov) + " (12+).");
    EXPECT_EQ(t.Cell(1, kColType), kXf);
    EXPECT_EQ(t.Cell(2, kColTitle), "");
    EXPECT_EQ(t.Cell(2, kColType), kNews + ".");
    EXPECT_EQ(t.rows[0], EditorTable::Headers());
    EXPECT_EQ(t.rows[3], TableRow{});

    const std::vector<std::string> lines = AbbreviatedVariantLines(t);
    // Four rows give three lines, the header row being left out. The line of row 2 keeps its
    // trailing space, as the title is joined on even when it is empty.
    const std::vector<std::string> want = {"7.00 " + kXf + " " + Q(kZov) + " (12+).", "9.00 " + kNews + ". ", ""};
    EXPECT_EQ(lines, want);
}

// The find text is only the first three letters, "ВЕЧ", yet the whole title goes, its full stop
// included: a pair with the replacement Del empties the cell it matches rather than cutting out
// the match. The type cell is not touched.
TEST(AbbreviatedVariant, DelPairEmptiesTheTitle) {
    EditorTable t = OneItem(kXf + " " + Q(kZov), "");
    BuildAbbreviatedVariant(t, std::vector<AbbrevRule>{Rule(kXf, kXfLower, "0", 0)},
                            std::vector<ReplacePair>{{kZov.substr(0, 3), "Del"}});
    EXPECT_EQ(t.Cell(1, kColTitle), "");
    EXPECT_EQ(t.Cell(1, kColType), kXf);
}

TEST(AbbreviatedVariant, EmptyTablesAndNoRulesAreHarmless) {
    // With only the header there is no row 1, so code that took an item or a trailing empty row
    // for granted would read past the end.
    EditorTable headerOnly;
    headerOnly.rows.push_back(EditorTable::Headers());
    BuildAbbreviatedVariant(headerOnly, {});
    EXPECT_EQ(headerOnly.RowCount(), 1);
    EXPECT_TRUE(AbbreviatedVariantLines(headerOnly).empty());

    EditorTable empty = EditorTable::Empty();
    BuildAbbreviatedVariant(empty, {});
    // An empty title must not take a closing full stop, or a run would put text into the blank
    // row.
    EXPECT_EQ(empty.rows[1], TableRow{});
}

// A time or type cell that is not empty brings its own separating space, an empty one neither text
// nor space. A time of two blanks is therefore trimmed to nothing but still leaves its space,
// giving " T.".
TEST(AbbreviatedVariant, LineLeavesOutEmptyTimeAndTypeCells) {
    struct Case {
        const char* name;
        std::string time, type, title;
        std::string line;
    };
    const Case cases[] = {
        {"all three", "7.00", kXf, Q(kZov) + ".", "7.00 " + kXf + " " + Q(kZov) + "."},
        {"cells trimmed", " 7.00 ", " " + kXf + " ", " T. ", "7.00 " + kXf + " T."},
        {"no time", "", kXf, "T.", kXf + " T."},
        {"no type", "7.00", "", "T.", "7.00 T."},
        {"the title is always taken, also when empty", "7.00", kNews + ".", "", "7.00 " + kNews + ". "},
        {"emptiness is tested before trimming", "  ", "", "T.", " T."},
        {"empty row", "", "", "", ""},
    };
    for (const Case& c : cases) {
        TableRow row{};
        row[kColTime] = c.time;
        row[kColType] = c.type;
        row[kColTitle] = c.title;
        EXPECT_EQ(AbbreviatedLine(row), c.line) << c.name;
    }
}

} // namespace
} // namespace orlamo::text
