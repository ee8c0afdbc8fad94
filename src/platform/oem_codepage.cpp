// The Windows-1251 -> CP866 table and the plain forms of the characters code page 866 lacks.
#include "platform/oem_codepage.h"

#include <array>
#include <cstddef>

namespace orlamo::platform {

namespace {

// CP866 byte of Windows-1251 bytes 0x80-0xFF; 0x3F ('?') where code page 866 has no such character.
constexpr std::array<unsigned char, 128> kUpperHalf = {
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, // 0x80-0x8F
    0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, // 0x90-0x9F
    0xFF, 0xF6, 0xF7, 0x3F, 0xFD, 0x3F, 0x3F, 0x3F, 0xF0, 0x3F, 0xF2, 0x3F, 0x3F, 0x3F, 0x3F, 0xF4, // 0xA0-0xAF
    0xF8, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xFA, 0xF1, 0xFC, 0xF3, 0x3F, 0x3F, 0x3F, 0x3F, 0xF5, // 0xB0-0xBF
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, // 0xC0-0xCF
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, // 0xD0-0xDF
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, // 0xE0-0xEF
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, // 0xF0-0xFF
};

// Plain forms of Windows-1251 characters that code page 866 lacks, by their Windows-1251 byte.
struct PlainForm {
    unsigned char ansi;
    std::string_view oem;
};
constexpr PlainForm kPlainForms[] = {
    {0x82, "'"},    // ‚ single low quotation mark
    {0x84, "\""},   // „ double low quotation mark
    {0x85, "..."},  // … ellipsis
    {0x88, "EUR"},  // € euro sign
    {0x89, "%o"},   // ‰ per mille sign
    {0x8B, "'"},    // ‹
    {0x91, "'"},    // ‘
    {0x92, "'"},    // ’
    {0x93, "\""},   // “
    {0x94, "\""},   // ”
    {0x95, "*"},    // • bullet
    {0x96, "-"},    // – en dash
    {0x97, "-"},    // — em dash
    {0x99, "TM"},   // ™
    {0x9B, "'"},    // ›
    {0xA5, "\x83"}, // Ґ Ukrainian ghe with upturn: the plain Г
    {0xA6, "|"},    // ¦ broken bar
    {0xA7, "S"},    // § section sign
    {0xA9, "(C)"},  // ©
    {0xAB, "\""},   // «
    {0xAD, ""},     // soft hyphen: a hint for breaking a line, never shown within one
    {0xAE, "(R)"},  // ®
    {0xB1, "+-"},   // ± plus-minus sign
    {0xB2, "I"},    // І Ukrainian and Belarusian i: the Latin capital I it looks like
    {0xB3, "i"},    // і
    {0xB4, "\xA3"}, // ґ: the plain г
    {0xB5, "u"},    // µ micro sign
    {0xBB, "\""},   // »
};

static_assert(
    [] {
        for (const PlainForm& plain : kPlainForms)
            if (plain.ansi < 0x80 || kUpperHalf[plain.ansi - 0x80] != '?') return false;
        return true;
    }(),
    "a plain form stands only for a character code page 866 lacks");

// Every byte value once, so a one-byte form can be a view into it.
constexpr std::array<char, 256> kBytes = [] {
    std::array<char, 256> bytes{};
    for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = static_cast<char>(b);
    return bytes;
}();

constexpr std::array<std::string_view, 128> kUpperForms = [] {
    std::array<std::string_view, 128> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i)
        forms[i] = std::string_view(&kBytes[kUpperHalf[i]], 1);
    for (const PlainForm& plain : kPlainForms)
        forms[plain.ansi - 0x80] = plain.oem;
    return forms;
}();

} // namespace

std::string_view OemForm(unsigned char c) {
    return c < 0x80 ? std::string_view(&kBytes[c], 1) : kUpperForms[c - 0x80];
}

std::string AnsiToOem(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const std::string_view form = OemForm(static_cast<unsigned char>(ch));
        if (form.size() == 1)
            out += form[0];
        else
            out += form;
    }
    return out;
}

} // namespace orlamo::platform
