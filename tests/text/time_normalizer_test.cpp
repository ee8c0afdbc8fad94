// Broadcast time normalisation: the time and date shapes, the hour shift, the line clean-up rules, and the
// decisions taken where the rules alone would give a wrong or odd result.
#include "platform/w1251_literal.h"
#include "text/time_normalizer.h"

#include "time_normalizer_reference.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>

using orlamo::text::NormalizeTimes;
using namespace orlamo::cp1251::literals;

namespace {

struct Case {
    std::string_view input;
    int shift;
    std::string_view expected;
};

template <size_t N> void CheckAll(const Case (&cases)[N], bool cleanUp) {
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeTimes(c.input, c.shift, cleanUp, '.'), c.expected)
            << "input '" << c.input << "' shift " << c.shift << (cleanUp ? " with clean-up" : "");
    }
}

} // namespace

TEST(NormalizeTimes, RewritesTimesAndShiftsTheHour) {
    const Case cases[] = {
        {"07:30", 0, "7.30"},                // shift 0 still drops the leading zero and writes '.'
        {"12:30:45", 0, "12.30"},            // seconds dropped
        {"7.30", 0, "7.30"},                 //
        {"7:30:00", 5, "12.30"},             //
        {"23.15", 2, "1.15"},                // past midnight, no date change
        {"9:05", 2, "11.05"},                // the text grows by one byte
        {"0.30", -3, "21.30"},               //
        {"02:00:00", -3, "23.00"},           //
        {"24.00", 0, "0.00"},                // hours above 23 fold back
        {"7.99", 0, "7.99"},                 // minutes are not checked
        {"125.30", 0, "11.30"},              // no shape at '1'; "25.30" at the next byte
        {"10.30. x", 1, "11.30. x"},         // a '.' before a blank ends the shape
        {"10.30.", 1, "11.30."},             // ... and so does one before the end
        {"19.30ч"_w1251, 1, "20.30ч"_w1251}, // any other byte ends the shape
        {"", 4, ""},
        {"Время 07:30, 21:00\r\n"_w1251, 3, "Время 10.30, 0.00\r\n"_w1251},
        {"7.30\r\n8.15\r\n", -1, "6.30\r\n7.15\r\n"},
    };
    CheckAll(cases, false);
    EXPECT_EQ(NormalizeTimes("07:30 9:05", 0, false, ':'), "7:30 9:05"); // the separator is the caller's
}

TEST(NormalizeTimes, LeavesDatesAndOtherNumbersAlone) {
    const Case cases[] = {
        {"25.12.15", 5, "25.12.15"},
        {"5.12.15", 5, "5.12.15"},       // "12.15" inside a date is not a time
        {"25.12.2015", 5, "25.12.2015"}, // too long for any shape at every position
        {"7.30.15", 5, "7.30.15"},       // reads as a date
        {"5.12.15 07:30", 1, "5.12.15 8.30"},
        {"10.30.5", 1, "10.30.5"},
        {"10:30:", 1, "10:30:"}, // a ':' after the minutes spoils the shape
        {"7:305", 1, "7:305"},
        {"1:2:3", 1, "1:2:3"},
        {"2015 8 800", 3, "2015 8 800"},
        {"12", 3, "12"}, // a shape cut short by the end of the text
        {"7.3", 3, "7.3"},
    };
    CheckAll(cases, false);
}

TEST(NormalizeTimes, CleansUpALine) {
    const Case cases[] = {
        {"  «Новости»  "_w1251, 0, "\"Новости\""_w1251},
        {"+7 (495)", 0, "7 (495)"},
        {"  +7", 0, "7"}, // leading blanks go first, then the leading '+'
        {"a+b", 0, "a+b"},
        {"a \t b", 0, "a b"},
        {"a\t\tb", 0, "a b"}, // a tab is kept as a space
        {"  \t \r\n", 0, ""}, // a line of blanks only
        {"a\r\n", 0, "a"},
        {"/повтор/ 12:00"_w1251, 2, "(повтор) 14.00"_w1251},
        {"x /повтор/."_w1251, 0, "x (повтор)."_w1251}, // closed before '.'
        {"Х/ф /a/"_w1251, 0, "Х/ф (a)"_w1251},         // "Х/ф" keeps its slash
        {"a/ b", 0, "a/ b"},                           // a closing slash with nothing open
        {"/a /b/ x", 0, "/a (b) x"},                   // a newer opening replaces an older one
        {"/a/b", 0, "/a/b"},                           // not closed: the slash is not followed by a blank or '.'
        {"`\x8B\x91\x92\x9B", 0, "\"\"\"\"\""},
        {"\x93\x94\x84", 0, "\x93\x94\x84"},                        // double quotation marks stay
        {"C\xEF\xEE\xF0\xF2", 0, "\xD1\xEF\xEE\xF0\xF2"},           // Latin C + "порт" -> "Спорт"
        {"c \xEA\xE0\xED\xE0\xEB", 0, "\xF1 \xEA\xE0\xED\xE0\xEB"}, // a lone Latin c -> Cyrillic "с"
        {"CNN c", 0, "CNN \xF1"},                                   // end of the text counts as a blank
        {"C0 Cz C{ C/", 0, "C0 Cz \xD1{ \xD1/"},                    // 0x30..0x7A keeps the Latin letter
        {"  07:30  Новости"_w1251, 0, "7.30 Новости"_w1251},
        {"5.12.15  x", 0, "5.12.15  x"},   // the byte behind a seven-byte date is copied with it...
        {"5.12.15 ", 0, "5.12.15 "},       // ...even a blank at the end of the line
        {"5.12.15\xAB", 0, "5.12.15\xAB"}, // ...and untouched by the other rules
        {"25.12.15 ", 0, "25.12.15"},      // an eight-byte date takes no extra byte
    };
    CheckAll(cases, true);
}

// Where no clean-up rule can fire, both walks must agree byte for byte. Every string of up to six bytes over
// digits, '.', ':' and a letter covers all shapes, their ends and their overlaps.
TEST(NormalizeTimes, CleanUpWalkAgreesWithPlainWalkOnTimes) {
    const std::string alphabet = "0179.:x";
    std::string s;
    size_t checked = 0;
    auto visit = [&](auto&& self, size_t depth) -> void {
        for (int shift : {0, 5, -7}) {
            ASSERT_EQ(NormalizeTimes(s, shift, true, '.'), NormalizeTimes(s, shift, false, '.'))
                << "'" << s << "' shift " << shift;
        }
        ++checked;
        if (depth == 6) return;
        for (char c : alphabet) {
            s.push_back(c);
            self(self, depth + 1);
            s.pop_back();
        }
    };
    visit(visit, 0);
    EXPECT_GT(checked, 100000u);
}

// Without clean-up a text cut after any LF gives the same bytes piece by piece, so a long input can be streamed.
// The sample puts times, dates and a '.' right before the line ends, where a piece ends.
TEST(NormalizeTimes, PlainWalkMayBeCutAfterAnyLineFeed) {
    const std::string text = "07:30 a\r\n9.05\r\n5.12.15\n12:00:00\n10.30.\n\n7.30.15\r\n23:59\n25.12.15\n1:00";
    const std::string whole = NormalizeTimes(text, 3, false, '.');
    ASSERT_NE(whole, text);
    for (size_t cut = 0; cut < text.size(); ++cut) {
        if (text[cut] != '\n') continue;
        const std::string head = text.substr(0, cut + 1), tail = text.substr(cut + 1);
        EXPECT_EQ(NormalizeTimes(head, 3, false, '.') + NormalizeTimes(tail, 3, false, '.'), whole) << "cut " << cut;
    }
}

// The walk without clean-up skips from separator to separator, many bytes at a time, and copies in wide blocks; on
// random texts crowded with digits, ':' and '.' it must give the bytes of the plain byte-by-byte transcription, into
// a string or into a buffer of the worst-case size.
TEST(NormalizeTimes, PlainWalkAgreesWithReferenceOnRandomTexts) {
    const std::string_view pieces[] = {"0", "1", "2", "3", "7", "9", ":", ":", ".", ".", " ", "\n", "\r", "a", "\xE0"};
    std::mt19937 rng(20240612);
    for (int iter = 0; iter < 50000; ++iter) {
        std::string text;
        const unsigned count = rng() % (iter % 4 == 0 ? 300 : 40); // long ones too, for the walk's wide steps
        for (unsigned k = 0; k < count; ++k)
            text += pieces[rng() % std::size(pieces)];
        const int shift = static_cast<int>(rng() % 97) - 48;
        const std::string expected = orlamo::testref::ReferenceNormalizePlain(text, shift, '.');
        ASSERT_EQ(NormalizeTimes(text, shift, false, '.'), expected) << "text [" << text << "] shift " << shift;
        const auto buffer = std::make_unique<char[]>(orlamo::text::NormalizedCapacity(text.size()));
        char* end = orlamo::text::NormalizeTimesTo(text, shift, ':', buffer.get());
        ASSERT_EQ(std::string(buffer.get(), end), orlamo::testref::ReferenceNormalizePlain(text, shift, ':'))
            << "text [" << text << "] shift " << shift;
    }
}

// Decisions where the rules as first written misbehave.
TEST(NormalizeTimes, FormerBugsAndDecisions) {
    // A shift below -24 used to give a negative remainder and so a negative hour ("-1.30"); every shift now
    // yields an hour in 0..23, and extreme shifts do not overflow.
    const Case shifts[] = {
        {"0.30", -25, "23.30"},     {"5.00", -48, "5.00"},     {"5.00", -49, "4.00"},
        {"5.00", 48, "5.00"},       {"0.00", INT_MAX, "7.00"}, // INT_MAX = 24 * 89478485 + 7
        {"0.00", INT_MIN, "16.00"},                            // INT_MIN = -(24 * 89478485 + 8)
    };
    CheckAll(shifts, false);
    CheckAll(shifts, true);

    // A slash that both opens and closes used to come out as ')'. It is a separator and stays '/', and like a
    // slash that closed itself it leaves no opening pending.
    const Case slashes[] = {
        {"Россия / Франция"_w1251, 0, "Россия / Франция"_w1251},
        {"/", 0, "/"},
        {"/ a", 0, "/ a"},
        {"a /", 0, "a /"},
        {"a /.", 0, "a /."},
        {"/a / b/ x", 0, "/a / b/ x"}, // the older opening is gone, so "b/" does not close it
    };
    CheckAll(slashes, true);
}
