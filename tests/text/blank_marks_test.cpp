// Blank and line-break marks of the text view: the rewrite both ways and the round trip.
#include "text/blank_marks.h"

#include <gtest/gtest.h>

#include <string>

using orlamo::text::HideBlankMarks;
using orlamo::text::ShowBlankMarks;

TEST(BlankMarks, ShowAndHideRewriteBlanksAndLineBreaks) {
    struct Case {
        const char* plain;
        const char* shown;
    } cases[] = {
        {"a b\tc\r\nd", "a\xB7"
                        "b\xAC"
                        "c\xB6\r\nd"},
        {"\r\n\r\n", "\xB6\r\n\xB6\r\n"},
        {"\r\r\n", "\r\xB6\r\n"}, // only CR LF is a line break
        {"a\nb\rc", "a\nb\rc"},   // a lone LF or CR stays
        {"  ", "\xB7\xB7"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowBlankMarks(c.plain), c.shown) << c.plain;
        EXPECT_EQ(HideBlankMarks(c.shown), c.plain) << c.plain;
    }
}

TEST(BlankMarks, RoundTripKeepsTextWithoutMarkBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        if (b != 0xB6 && b != 0xB7 && b != 0xAC) all += static_cast<char>(b);
    }
    all += "\r\n \t\r\n\n\r";
    EXPECT_EQ(HideBlankMarks(ShowBlankMarks(all)), all);
}

TEST(BlankMarks, MarksAlreadyInTheTextAreTakenAsMarks) {
    EXPECT_EQ(HideBlankMarks("a\xB7"
                             "b\xAC"
                             "c\xB6\r\nd"),
              "a b\tc\r\nd");
}

TEST(BlankMarks, FormerBugs) {
    // Hiding used to turn 0xB6 and whatever two bytes followed it into a line break, losing those bytes (and
    // reading past the end after a final 0xB6). Only 0xB6 before CR LF is a mark now; any other 0xB6 stays.
    struct Case {
        const char* text;
        const char* hidden;
    } cases[] = {
        {"\xB6"
         "ab",
         "\xB6"
         "ab"},
        {"a\xB6", "a\xB6"},
        {"a\xB6\r", "a\xB6\r"},
        {"a\xB6\n\r", "a\xB6\n\r"},
        {"a\xB6\xB6\r\nb", "a\xB6\r\nb"}, // a pilcrow before a line break survives show and hide
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideBlankMarks(c.text), c.hidden) << c.text;
    EXPECT_EQ(HideBlankMarks(ShowBlankMarks("a\xB6\r\nb")), "a\xB6\r\nb");
}
