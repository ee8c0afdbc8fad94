// Windows-1251 letter case and trimming.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <gtest/gtest.h>

using namespace orlamo;

TEST(Cp1251, CaseMappingCoversRussianLatinAndYo) {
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
        EXPECT_EQ(cp1251::ToLower(static_cast<unsigned char>(b)), b);
    }
}

TEST(Cp1251, TrimRemovesControlBytesAndSpacesOnly) {
    EXPECT_EQ(cp1251::Trim(std::string("\x00\t a b \r\n", 9)), "a b");
    EXPECT_EQ(cp1251::Trim("\xA0x\xA0"), "\xA0x\xA0"); // no-break space is not trimmed
    EXPECT_EQ(cp1251::Trim("   "), "");
}

TEST(Cp1251, Utf8RoundTripsAllBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(all)), all);
    EXPECT_EQ(cp1251::ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2 \xB9"), "Привет №");
    EXPECT_EQ(cp1251::FromUtf8("日本\xFF"), "???"); // not in the page, and a malformed byte
}

TEST(Cp1251, SourceLiteralsBecomeTheSameBytesAsTheRunTimeConversion) {
    // Every character of the page's upper half, written in the source as UTF-8.
    constexpr std::string_view upperHalf =
        "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"_w1251;
    ASSERT_EQ(upperHalf.size(), 128u);
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(static_cast<unsigned char>(upperHalf[b - 0x80]), b);
    EXPECT_EQ("Новая загрузка!"_w1251, cp1251::FromUtf8("Новая загрузка!"));
    EXPECT_EQ(""_w1251, "");
}
