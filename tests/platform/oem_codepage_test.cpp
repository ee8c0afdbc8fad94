// The Windows-1251 -> CP866 table, checked byte for byte against glibc iconv.
#include "platform/oem_codepage.h"

#include "platform/cp1251.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace orlamo;
using orlamo::testing::FindOnPath;

namespace {

// The plain forms of the characters code page 866 lacks (in CP866 bytes).
const std::map<std::string, std::string> kPlainForms = {
    {"«", "\""},
    {"»", "\""},
    {"„", "\""},
    {"“", "\""},
    {"”", "\""},
    {"‚", "'"},
    {"‘", "'"},
    {"’", "'"},
    {"‹", "'"},
    {"›", "'"},
    {"–", "-"},
    {"—", "-"},
    {"…", "..."},
    {"•", "*"},
    {"¦", "|"},
    {"©", "(C)"},
    {"®", "(R)"},
    {"™", "TM"},
    // Former bug: these came out as '?' though each has a sensible plain form; the soft hyphen is dropped.
    {"€", "EUR"},
    {"‰", "%o"},
    {"±", "+-"},
    {"§", "S"},
    {"µ", "u"},
    {"І", "I"},
    {"і", "i"},
    {"Ґ", "\x83"},
    {"ґ", "\xA3"},
    {"\u00AD", ""},
};

} // namespace

TEST(OemCodepage, EqualsIconvWhereIconvDefinesTheCharacterElsePlainFormOrQuestionMark) {
    const auto iconv = FindOnPath("iconv");
    if (iconv.empty()) GTEST_SKIP() << "iconv (package libc-bin) is not installed";
    const std::vector<std::string> args = {"-c", "-f", "WINDOWS-1251", "-t", "CP866"}; // -c drops what it lacks

    std::string ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii += static_cast<char>(b);
    EXPECT_EQ(orlamo::testing::RunProgram(iconv, args, ascii).out, ascii);
    EXPECT_EQ(platform::AnsiToOem(ascii), ascii);

    // Each upper-half byte after an 'X', so the output splits into one piece per byte: empty where iconv
    // has no CP866 character (or rejects the byte, as it does 0x98).
    std::string upper;
    for (int b = 0x80; b < 0x100; ++b)
        upper.append(1, 'X').append(1, static_cast<char>(b));
    const std::string out = orlamo::testing::RunProgram(iconv, args, upper).out;
    std::vector<std::string> pieces;
    for (char c : out) {
        if (c == 'X')
            pieces.emplace_back();
        else if (!pieces.empty())
            pieces.back() += c;
    }
    ASSERT_EQ(pieces.size(), 128u) << "iconv output: " << out;
    int defined = 0;
    std::size_t plain = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string& piece = pieces[static_cast<size_t>(b - 0x80)];
        const std::string ours(platform::OemForm(static_cast<unsigned char>(b)));
        if (!piece.empty()) {
            ++defined;
            ASSERT_EQ(piece.size(), 1u);
            EXPECT_EQ(ours, piece) << "byte 0x" << std::hex << b;
        } else {
            // A character code page 866 lacks: its plain form, or '?' when it has none.
            const auto form = kPlainForms.find(cp1251::ToUtf8(std::string(1, static_cast<char>(b))));
            plain += form != kPlainForms.end();
            EXPECT_EQ(ours, form != kPlainForms.end() ? form->second : "?") << "byte 0x" << std::hex << b;
        }
    }
    // 64 Russian letters and 13 more (Ё ё Є є Ї ї Ў ў ° · № ¤ and the no-break space).
    EXPECT_EQ(defined, 77);
    EXPECT_EQ(plain, kPlainForms.size()) << "a plain form for a character code page 866 has";
}

TEST(OemCodepage, ConvertsWholeTexts) {
    // "Ёлка №1 «Х/ф»" -> CP866: Ё=F0 л=AB к=AA а=A0, №=FC, « and » in their plain form.
    EXPECT_EQ(platform::AnsiToOem("\xA8\xEB\xEA\xE0 \xB9"
                                  "1 \xAB\xD5/\xF4\xBB\r\n"),
              "\xF0\xAB\xAA\xA0 \xFC"
              "1 \"\x95/\xE4\"\r\n");
    EXPECT_EQ(platform::AnsiToOem(std::string("\x00\x98", 2)), std::string("\x00?", 2));
    // Former bug: the quotes, dashes and the ellipsis of a typeset title came out as '?'. Forms longer than a
    // byte keep the bytes around them in place.
    EXPECT_EQ(platform::AnsiToOem(cp1251::FromUtf8("„Да“ — 1…2 © €")), "\"\x84\xA0\" - 1...2 (C) EUR");
    // Former bug: a soft hyphen inside a word left a '?' in it; Ukrainian letters and signs were '?' too.
    EXPECT_EQ(platform::AnsiToOem(cp1251::FromUtf8("теле\u00ADпрограмма ±5 ‰ §2 Ґалі")),
              "\xE2\xA5\xAB\xA5\xAF\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xA0 +-5 %o S2 \x83\xA0\xABi");
    EXPECT_EQ(platform::AnsiToOem(cp1251::FromUtf8("……")), "......");
    EXPECT_EQ(platform::AnsiToOem(""), "");
}
