// Byte functions on Windows-1251 text: letter case, letter classes and trimming. No locale is consulted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::cp1251 {

// Letter case as the Windows-1251 code page defines it: Latin, Russian (Ё/ё included) and the other Cyrillic
// letters of the page. Every other byte maps to itself.
unsigned char ToLower(unsigned char c);
unsigned char ToUpper(unsigned char c);
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);

// Removes leading and trailing bytes 0x00-0x20.
std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

inline bool IsRussianCapital(unsigned char c) {
    return c >= 0xC0 && c <= 0xDF;
}
inline bool IsRussianSmall(unsigned char c) {
    return c >= 0xE0;
}
inline bool IsLatinCapital(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
inline bool IsLatinSmall(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Conversion between Windows-1251 bytes and UTF-8. All 256 byte values round-trip: the unassigned byte 0x98
// maps to U+0098. A code point the page lacks becomes its nearest form in the page: a Latin letter without its
// accent (é -> e, ß -> ss), a letter of another Cyrillic alphabet as the Russian letter it is written like
// (Қ -> К, Ә -> А), a fraction or sign spelt out (½ -> 1/2, £ -> GBP), a special blank as a blank, a combining
// accent or a zero-width character as nothing; '?' only when it has none (日, an emoji). Malformed UTF-8 bytes
// become '?' too. `replaced` (when given) gets the number of characters not taken as they are.
std::string ToUtf8(std::string_view cp1251);
std::string FromUtf8(std::string_view utf8, std::size_t* replaced = nullptr);
// FromUtf8 for outside input that must be well-formed UTF-8: nullopt at the first ill-formed sequence (an overlong
// form, a surrogate D800-DFFF, a code point above 10FFFF, a stray continuation byte, a sequence cut short by the
// end or by another byte, a byte C0, C1 or F5-FF), with *badOffset (when given) set to the offset of that
// sequence's first byte, which is also the length of the longest well-formed start. Well-formed text gives what
// FromUtf8 gives, nearest forms included.
std::optional<std::string> FromUtf8Strict(std::string_view utf8, std::size_t* badOffset = nullptr,
                                          std::size_t* replaced = nullptr);
// Unicode code point of one Windows-1251 byte.
char32_t ToUnicode(unsigned char c);

} // namespace orlamo::cp1251
