// The Windows-1251 -> CP866 table, checked byte for byte against glibc iconv.
#include "platform/oem_codepage.h"

#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace orlamo;
using orlamo::testing::FindOnPath;

TEST(OemCodepage, EqualsIconvWhereIconvDefinesTheCharacterElseQuestionMark) {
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
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string& piece = pieces[static_cast<size_t>(b - 0x80)];
        const unsigned char ours = platform::AnsiToOem(static_cast<unsigned char>(b));
        if (!piece.empty()) {
            ++defined;
            ASSERT_EQ(piece.size(), 1u);
            EXPECT_EQ(ours, static_cast<unsigned char>(piece[0])) << "byte 0x" << std::hex << b;
        } else {
            EXPECT_EQ(ours, '?') << "byte 0x" << std::hex << b << " has no CP866 character";
        }
    }
    // 64 Russian letters and 13 more (Ё ё Є є Ї ї Ў ў ° · № ¤ and the no-break space).
    EXPECT_EQ(defined, 77);
}

TEST(OemCodepage, ConvertsWholeTexts) {
    // "Ёлка №1 «Х/ф»" -> CP866: Ё=F0 л=AB к=AA а=A0, №=FC, « and » missing.
    EXPECT_EQ(platform::AnsiToOem("\xA8\xEB\xEA\xE0 \xB9"
                                  "1 \xAB\xD5/\xF4\xBB\r\n"),
              "\xF0\xAB\xAA\xA0 \xFC"
              "1 ?\x95/\xE4?\r\n");
    EXPECT_EQ(platform::AnsiToOem(std::string("\x00\x98", 2)), std::string("\x00?", 2));
}
