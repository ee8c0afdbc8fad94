// Windows-1251 texts written as UTF-8 in the source and converted at compile time: "Новая загрузка!"_w1251 is a
// std::string_view of the code page's bytes. A character the code page lacks does not compile.
#pragma once

#include <cstddef>
#include <string_view>

namespace orlamo::cp1251 {

// Unicode code points of bytes 0x80-0xFF (0x98, unassigned, as U+0098).
inline constexpr char32_t kHighCodePoints[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

namespace literal {

// Carries a string literal as a template argument, which needs a type with public members held by
// value, not a pointer. N counts the terminating NUL.
template <std::size_t N> struct Utf8Text {
    char bytes[N]{};
    consteval Utf8Text(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = s[i];
    }
};

// ASCII maps to itself; other characters are looked up in the table, whose index plus 0x80 is the
// byte. U+0410 stands at index 64, so it becomes 0xC0.
consteval unsigned char ByteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    for (int i = 0; i < 128; ++i)
        if (kHighCodePoints[i] == cp) return static_cast<unsigned char>(0x80 + i);
    // Reaching a throw during constant evaluation is a compile error, so this text shows up in the
    // build and not at run time.
    throw "a character outside the Windows-1251 code page";
}

// N bytes are enough because a character takes at least as many bytes in UTF-8 as the single one
// it takes here. The unused tail stays zero.
template <std::size_t N> struct Converted {
    char bytes[N]{};
    std::size_t size = 0;
};

// Decodes one character per round and stores one byte. For "№" (E2 84 96) cp goes 0x2, 0x84,
// 0x2116, which ByteOf turns into 0xB9; size grows by 1 and i by 3.
template <std::size_t N> consteval Converted<N> Convert(const Utf8Text<N>& in) {
    Converted<N> out;
    std::size_t i = 0;
    while (i + 1 < N) { // the terminating NUL is not part of the text
        const auto b = static_cast<unsigned char>(in.bytes[i]);
        char32_t cp = 0;
        std::size_t len = 1;
        if (b < 0x80)
            cp = b;
        else if ((b & 0xE0) == 0xC0)
            cp = b & 0x1F, len = 2;
        else if ((b & 0xF0) == 0xE0)
            cp = b & 0x0F, len = 3;
        else
            throw "malformed or four-byte UTF-8 in a Windows-1251 literal";
        // A sequence cut off at the end of the text meets the terminating NUL, which fails the
        // continuation test before the index can leave the array.
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(in.bytes[i + k]);
            if ((c & 0xC0) != 0x80) throw "malformed UTF-8 in a Windows-1251 literal";
            cp = (cp << 6) | (c & 0x3F);
        }
        out.bytes[out.size++] = static_cast<char>(ByteOf(cp));
        i += len;
    }
    return out;
}

// The converted bytes need static storage because the literal's view points into them; a local
// result would be gone when the operator returns.
template <Utf8Text S> inline constexpr auto kStored = Convert(S);

} // namespace literal

namespace literals {
// The view's length leaves out the zero tail, but at least one zero byte follows the text in
// storage.
template <literal::Utf8Text S> consteval std::string_view operator""_w1251() {
    return {literal::kStored<S>.bytes, literal::kStored<S>.size};
}
} // namespace literals

} // namespace orlamo::cp1251

namespace orlamo {
using namespace cp1251::literals;
}
