// Windows-1251 letter case and trimming.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <gtest/gtest.h>

using namespace orlamo;

// Each row is read both ways, as the lower case of one column and the upper case of the other.
TEST(Cp1251, CaseMappingCoversRussianLatinAndYo) {
    // No single offset fits all pairs. The Russian letters in the first row lie 0x20 apart as in
    // ASCII, Ё and ё 0x10 (A8, B8), І and і 1 (B2, B3), Ґ and ґ 0x0F (A5, B4).
    struct Case {
        const char* upper;
        const char* lower;
    } cases[] = {
        {"\xC0\xC1\xC2\xDF", "\xE0\xE1\xE2\xFF"}, // АБВЯ / абвя
        {"\xA8", "\xB8"},                         // Ё / ё
        {"ORLAMO.EXE", "orlamo.exe"},
        {"\xAA\xAF\xB2\xA5", "\xBA\xBF\xB3\xB4"}, // Є Ї І Ґ
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1251::Lower(c.upper), c.lower);
        EXPECT_EQ(cp1251::Upper(c.lower), c.upper);
    }
    // Bytes that are not letters keep their value both ways.
    for (int b : {0x00, 0x20, 0x30, 0x98, 0xAB, 0xB9}) {
        // AB («) and B9 (№) lie among the letters of the upper half, so a shift applied to a whole
        // range would damage them. The cast keeps bytes from 0x80 up from turning negative where
        // char is signed.
        EXPECT_EQ(cp1251::ToLower(static_cast<unsigned char>(b)), b);
    }
}

TEST(Cp1251, TrimRemovesControlBytesAndSpacesOnly) {
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. The space between a and b is inside the text and stays.
    EXPECT_EQ(cp1251::Trim(std::string("\x00\t a b \r\n", 9)), "a b");
    EXPECT_EQ(cp1251::Trim("\xA0x\xA0"), "\xA0x\xA0"); // no-break space is not trimmed
    EXPECT_EQ(cp1251::Trim("   "), "");
}

TEST(Cp1251, Utf8RoundTripsAllBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The round trip includes 0x98, to which the page assigns no character. It travels as U+0098,
    // so no byte is lost.
    EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(all)), all);
    EXPECT_EQ(cp1251::ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2 \xB9"), "Привет №");
    // Each of the two characters takes three UTF-8 bytes but gives one question mark; the stray FF
    // gives the third.
    EXPECT_EQ(cp1251::FromUtf8("日本\xFF"), "???"); // not in the page, and a malformed byte
}

// The constexpr variable forces the literal to be converted at compile time. The suffix on the
// second piece applies to the whole joined literal.
TEST(Cp1251, SourceLiteralsBecomeTheSameBytesAsTheRunTimeConversion) {
    // Every character of the page's upper half, written in the source as UTF-8.
    constexpr std::string_view upperHalf =
        "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"_w1251;
    // Asserted before the loop, which indexes up to 127 and would otherwise run past a shorter
    // result.
    ASSERT_EQ(upperHalf.size(), 128u);
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(static_cast<unsigned char>(upperHalf[b - 0x80]), b);
    EXPECT_EQ("Новая загрузка!"_w1251, cp1251::FromUtf8("Новая загрузка!"));
    EXPECT_EQ(""_w1251, "");
}

TEST(Cp1251, StrictUtf8RefusesIllFormedSequencesAtTheirFirstByte) {
    struct Case {
        // A std::string rather than a C string, because the last row contains a zero byte.
        std::string utf8;
        // The offset names where the broken sequence starts, not where the decoder noticed it: E2
        // 82 followed by "a" gives 0, and D1 8F E2 82 gives 2, after the whole two-byte character.
        std::size_t offset; // of the first byte of the first ill-formed sequence
        const char* what;
    } cases[] = {
        {"\xC0\xAF", 0, "overlong '/'"},
        {"ab\xC0\x80", 2, "overlong NUL"},
        {"\xC1\xBF", 0, "overlong two-byte form of 7F"},
        {"\xE0\x80\xAF", 0, "overlong three-byte '/'"},
        {"\xE0\x9F\xBF", 0, "overlong three-byte form of 7FF"},
        {"\xF0\x80\x80\xAF", 0, "overlong four-byte '/'"},
        {"\xF0\x8F\xBF\xBF", 0, "overlong four-byte form of FFFF"},
        {"x\xED\xA0\x80", 1, "surrogate D800"},
        {"\xED\xBF\xBF", 0, "surrogate DFFF"},
        {"\xED\xA0\xBD\xED\xB2\xA9", 0, "surrogate pair (CESU-8)"},
        {"\xF4\x90\x80\x80", 0, "110000, above 10FFFF"},
        {"\xF5\x80\x80\x80", 0, "lead byte F5"},
        {"\xF7\xBF\xBF\xBF", 0, "lead byte F7"},
        {"\xF8\x88\x80\x80\x80", 0, "five-byte form"},
        {"\xFC\x84\x80\x80\x80\x80", 0, "six-byte form"},
        {"\xFE", 0, "byte FE"},
        {"\xFF", 0, "byte FF"},
        {"\x80", 0, "stray continuation byte"},
        {"\xD0\x9F\xBF", 2, "continuation byte after a whole character"},
        {"\xD0", 0, "two-byte sequence cut by the end"},
        {"\xD1\x8F\xE2\x82", 2, "three-byte sequence cut by the end"},
        {"\xF0\x9F\x98", 0, "four-byte sequence cut by the end"},
        {"\xE2\x82"
         "a",
         0, "three-byte sequence cut by an ASCII byte"},
        {"\xD0\xD0\x9F", 0, "lead byte where a continuation byte belongs"},
        {"\xC2", 0, "lone lead byte"},
        {std::string("ok\0\xC0", 4), 3, "NUL is fine, the C0 after it is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects this value, so an offset that was not set would show.
        std::size_t offset = 12345;
        EXPECT_EQ(cp1251::FromUtf8Strict(c.utf8, &offset), std::nullopt);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(cp1251::FromUtf8Strict(c.utf8), std::nullopt); // the offset is optional
    }
}

// Strict concerns the encoding only. A well-formed character that the page lacks is not an error
// and becomes a replacement, just as in FromUtf8.
TEST(Cp1251, StrictUtf8AcceptsWellFormedTextAsTheLenientDecoderReadsIt) {
    const char* const cases[] = {
        "",
        "plain ASCII \t\r\n",
        "Привет №",
        "\xC2\x80",                         // U+0080, the smallest two-byte form (not in the page: '?')
        "\xDF\xBF\xE0\xA0\x80",             // U+07FF, U+0800
        "\xED\x9F\xBF\xEE\x80\x80",         // U+D7FF, U+E000 on both sides of the surrogates
        "\xEF\xBF\xBF",                     // U+FFFF
        "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", // U+10000, U+10FFFF
        "日本 ё",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        std::size_t offset = 12345;
        const std::optional<std::string> strict = cp1251::FromUtf8Strict(c, &offset);
        ASSERT_TRUE(strict);
        // On well-formed input both decoders must agree, so the strict one can take the lenient
        // one's place without changing the text.
        EXPECT_EQ(*strict, cp1251::FromUtf8(c));
        EXPECT_EQ(offset, 12345u); // untouched
    }
    EXPECT_EQ(cp1251::FromUtf8Strict("Привет №"), "\xCF\xF0\xE8\xE2\xE5\xF2 \xB9");
    EXPECT_EQ(cp1251::FromUtf8Strict("日本"), "??");
    // A zero byte inside the text is an ordinary character and does not end it.
    EXPECT_EQ(cp1251::FromUtf8Strict(std::string("a\0b", 3)), std::string("a\0b", 3));

    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(cp1251::FromUtf8Strict(cp1251::ToUtf8(all)), all);
}

TEST(Cp1251, CharactersThePageLacksBecomeTheirNearestFormAndAreCounted) {
    struct Case {
        const char* utf8;
        std::string_view cp1251;
        // Counts source characters, not the bytes written: "£5 ½" gives 2 although GBP and 1/2
        // take six. A character that is dropped counts as well, such as a combining accent or a
        // zero-width space.
        std::size_t replaced;
    } cases[] = {
        {"Amélie Poulain", "Amelie Poulain", 1},
        {"Қазақстан", "Казакстан"_w1251, 2},
        {"Әлем, Ғалым, Ңғ, Үй, Ұлы, Һ, Өнер", "Алем, Галым, Нг, Уй, Улы, Х, Онер"_w1251, 8},
        {"£5 ½", "GBP5 1/2", 2},
        {"«Ёлки» — №1 ½", "«Ёлки» — №1 1/2"_w1251, 1}, // « » — № are in the page
        {"Straße, Œuvre, Ærø", "Strasse, OEuvre, AEro", 4},
        {"Łódź, Dvořák, Şişli", "Lodz, Dvorak, Sisli", 7},
        {"e\xCC\x81t\xC3\xA9", "ete", 2}, // a combining accent, and the precomposed letter
        {"1\xE2\x80\xAF"
         "000\xE2\x80\x8B",
         "1\xA0"
         "000",
         2}, // a narrow no-break space, a zero-width one
        {"日本 😀", "?? ?", 3},
        {"bad \xFF byte", "bad ? byte", 1},
        {"plain Русский", "plain Русский"_w1251, 0},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that the count is set and not added to, and that it is set to 0
        // when nothing was replaced.
        std::size_t replaced = 99;
        EXPECT_EQ(cp1251::FromUtf8(c.utf8, &replaced), c.cp1251) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
        // The row with the byte FF is ill-formed, so the strict decoder would refuse it; only the
        // lenient result applies there.
        if (std::string_view(c.utf8).find('\xFF') != std::string_view::npos) continue;
        std::size_t strictReplaced = 99;
        // The offset may be null while the count is still asked for.
        EXPECT_EQ(cp1251::FromUtf8Strict(c.utf8, nullptr, &strictReplaced), std::string(c.cp1251)) << c.utf8;
        EXPECT_EQ(strictReplaced, c.replaced) << c.utf8;
    }
}
