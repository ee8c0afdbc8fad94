// Broadcast time normalisation: one left-to-right walk over the input into one output buffer. Without clean-up
// the walk jumps from digit to digit and copies the bytes between rewritten times in one piece.
#include "text/time_normalizer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orlamo::text {

namespace {

inline bool IsBlank(unsigned char c) {
    return c <= 0x20;
}
inline bool IsDigit(unsigned char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// Index of the first digit at or after `i`, or `n`. Eight bytes at a time: a byte is a digit when its value
// XOR 0x30 is below 10, which the usual "has a byte less than" bit trick finds; a borrow can only mark bytes
// above a true hit, so the lowest mark is exact.
inline size_t FindDigit(const unsigned char* p, size_t n, size_t i) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighBits = 0x8080808080808080ull;
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            const uint64_t x = word ^ (kOnes * '0');
            const uint64_t marks = (x - kOnes * 10) & ~x & kHighBits;
            if (marks != 0) return i + static_cast<size_t>(std::countr_zero(marks) / 8);
        }
    }
    while (i < n && !IsDigit(p[i]))
        ++i;
    return i;
}

// What the digits, '.' and ':' starting at one position make up.
struct Shape {
    enum Kind : unsigned char { kNone, kDate, kTime };
    Kind kind = kNone;
    unsigned char hourDigits = 0; // 1 or 2 (times only)
    unsigned char consumed = 0;   // input bytes taken, counted from the first byte
};

// The shape of the input at `i`, which holds a digit. Each byte reads as 'd' (digit), '.' or ':'; anything else,
// the end of the text and a '.' before a blank or the end end the shape. Only a whole shape counts:
// "d.dd", "d:dd", "dd.dd", "dd:dd" (times), "d:dd:dd", "dd:dd:dd" (times with seconds) and "d.dd.dd",
// "dd.dd.dd" (dates). Every pattern is one or two hour digits, a separator, two digits, then either the end of
// the shape or the same separator, two digits and the end, so the patterns are checked in that order.
[[gnu::always_inline]] inline Shape MatchShape(const unsigned char* p, size_t n, size_t i) {
    auto cls = [p, n](size_t k) -> char {
        if (k >= n) return 0;
        const unsigned char b = p[k];
        if (IsDigit(b)) return 'd';
        if (b == ':') return ':';
        if (b == '.') return k + 1 < n && !IsBlank(p[k + 1]) ? '.' : 0;
        return 0;
    };
    const size_t hourDigits = cls(i + 1) == 'd' ? 2 : 1;
    const size_t k = i + hourDigits; // the separator
    const char separator = cls(k);
    if ((separator != '.' && separator != ':') || cls(k + 1) != 'd' || cls(k + 2) != 'd') return {};
    const char after = cls(k + 3);
    if (after == 0)
        return {Shape::kTime, static_cast<unsigned char>(hourDigits), static_cast<unsigned char>(hourDigits + 3)};
    if (after != separator || cls(k + 4) != 'd' || cls(k + 5) != 'd' || cls(k + 6) != 0) return {};
    if (separator == '.') return {Shape::kDate, 0, 8}; // the byte behind a seven-byte date goes with it
    return {Shape::kTime, static_cast<unsigned char>(hourDigits), static_cast<unsigned char>(hourDigits + 6)};
}

// Writes the rewritten time whose first hour byte is p[i] at `o` (at most 5 bytes) and returns the end.
// `shift24` lies in -23..23, so the hour (0..99) plus shift plus 24 is never negative and the result is always
// 0..23, whatever shift the caller gave.
inline char* WriteTime(char* o, const unsigned char* p, size_t i, const Shape& m, int shift24, char separator) {
    int hour = p[i] - '0';
    if (m.hourDigits == 2) hour = hour * 10 + (p[i + 1] - '0');
    const int shifted = (hour + shift24 + 24) % 24;
    if (shifted >= 10) *o++ = static_cast<char>('0' + shifted / 10);
    *o++ = static_cast<char>('0' + shifted % 10);
    *o++ = separator;
    const size_t minutes = i + m.hourDigits + 1;
    *o++ = static_cast<char>(p[minutes]);
    *o++ = static_cast<char>(p[minutes + 1]);
    return o;
}

inline bool IsSingleQuoteOrGuillemet(unsigned char c) {
    // ` ‹ ‘ ’ › « »
    return c == 0x60 || c == 0x8B || c == 0x91 || c == 0x92 || c == 0x9B || c == 0xAB || c == 0xBB;
}

// Bytes that are not the start of a time are copied in runs between rewritten times. The buffer is reserved
// for the worst case but only the pages actually written are ever touched.
std::string NormalizePlain(const unsigned char* p, size_t n, int shift24, char separator) {
    std::string out;
    out.reserve(n + n / 4 + 8); // a time of four bytes may grow by one
    size_t verbatim = 0;        // start of the input not yet copied
    size_t i = 0;
    while (i < n) {
        i = FindDigit(p, n, i);
        if (i >= n) break;
        const Shape m = MatchShape(p, n, i);
        if (m.kind == Shape::kNone) {
            ++i;
        } else if (m.kind == Shape::kDate) {
            i = std::min(n, i + m.consumed);
        } else {
            char time[5];
            out.append(reinterpret_cast<const char*>(p + verbatim), i - verbatim);
            out.append(time, static_cast<size_t>(WriteTime(time, p, i, m, shift24, separator) - time));
            i += m.consumed;
            verbatim = i;
        }
    }
    out.append(reinterpret_cast<const char*>(p + verbatim), n - verbatim);
    return out;
}

std::string NormalizeWithCleanUp(const unsigned char* p, size_t n, int shift24, char separator) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::string out;
    out.reserve(n + n / 4 + 8);
    size_t opening = kNone; // where the pending opening slash stands in `out`
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        const bool nextBlank = i + 1 >= n || IsBlank(p[i + 1]);
        if (c == '/') {
            const bool opens = out.empty() || (i > 0 && IsBlank(p[i - 1]));
            const bool closes = nextBlank || p[i + 1] == '.';
            if (opens && closes) {
                // A lone slash between blanks ("Россия / Франция") is a separator: it stays '/' and leaves no
                // opening pending, as a slash that closed itself would.
                out.push_back('/');
                opening = kNone;
                ++i;
                continue;
            }
            if (opens) {
                opening = out.size();
            } else if (closes && opening != kNone && opening < out.size()) {
                out[opening] = '(';
                out.push_back(')');
                opening = kNone;
                ++i;
                continue;
            }
        }
        if (c == '\t') c = ' ';
        if (IsBlank(c) && (out.empty() || nextBlank)) {
            ++i; // leading blanks go; a run of blanks keeps its last byte; a trailing blank goes
            continue;
        }
        out.push_back(static_cast<char>(c));
        if (c == '+' && out.size() == 1) {
            out.clear();
        } else if (IsSingleQuoteOrGuillemet(c)) {
            out.back() = '"';
        } else if (c == 'C' || c == 'c') {
            const bool latinNeighbour = i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x7A;
            if (!latinNeighbour) out.back() = static_cast<char>(c == 'C' ? 0xD1 : 0xF1); // С / с
        } else if (IsDigit(c)) {
            const Shape m = MatchShape(p, n, i);
            if (m.kind == Shape::kDate) {
                const size_t end = std::min(n, i + m.consumed);
                out.append(reinterpret_cast<const char*>(p + i + 1), end - (i + 1));
                i = end;
                continue;
            }
            if (m.kind == Shape::kTime) {
                char time[5];
                out.pop_back();
                out.append(time, static_cast<size_t>(WriteTime(time, p, i, m, shift24, separator) - time));
                i += m.consumed;
                continue;
            }
        }
        ++i;
    }
    return out;
}

} // namespace

std::string NormalizeTimes(std::string_view text, int shiftHours, bool cleanUp, char separator) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const int shift24 = shiftHours % 24;
    return cleanUp ? NormalizeWithCleanUp(p, text.size(), shift24, separator)
                   : NormalizePlain(p, text.size(), shift24, separator);
}

} // namespace orlamo::text
