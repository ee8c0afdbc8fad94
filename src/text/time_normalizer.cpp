// Broadcast time normalisation: one left-to-right walk over the input into one output buffer. Without clean-up
// the walk jumps from one ':' or '.' to the next, looks at the digits just before each, and copies the bytes between
// rewritten times in one piece.
#include "text/time_normalizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orlamo::text {

namespace {

inline bool IsBlank(unsigned char c) {
    return c <= 0x20;
}
inline bool IsDigit(unsigned char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

inline bool IsSeparator(unsigned char c) {
    return c == ':' || c == '.';
}

// Index of the first ':' or '.' at or after `i`, or `n`. Sixteen bytes at a time where SSE2 is there, else eight: a
// byte is a hit when its value XOR the separator is zero, which the usual "has a zero byte" bit trick finds; a borrow
// can only mark bytes above a true hit, so the lowest mark is exact.
inline size_t FindSeparator(const unsigned char* p, size_t n, size_t i) {
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i dot = _mm_set1_epi8('.');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto marks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, dot))));
        if (marks != 0) return i + static_cast<size_t>(std::countr_zero(marks));
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighBits = 0x8080808080808080ull;
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            const uint64_t c = word ^ (kOnes * ':');
            const uint64_t d = word ^ (kOnes * '.');
            const uint64_t marks = (((c - kOnes) & ~c) | ((d - kOnes) & ~d)) & kHighBits;
            if (marks != 0) return i + static_cast<size_t>(std::countr_zero(marks) / 8);
        }
    }
#endif
    while (i < n && !IsSeparator(p[i]))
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

// How the byte at `k` reads in a shape: 'd' (digit), ':' or '.'; 0 for anything else, the end of the text and a '.'
// before a blank or the end, which all end a shape.
constexpr auto kClasses = [] {
    std::array<char, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<size_t>(c)] = 'd';
    t[':'] = ':';
    t['.'] = '.';
    return t;
}();
// kInside: the caller knows that k + 1 lies within the text, and nothing is checked against its end.
template <bool kInside = false> [[gnu::always_inline]] inline char ClassAt(const unsigned char* p, size_t n, size_t k) {
    if (!kInside && k >= n) return 0;
    const char c = kClasses[p[k]];
    if (c == '.' && ((!kInside && k + 1 >= n) || IsBlank(p[k + 1]))) return 0;
    return c;
}

// The shape whose hour digits (one or two, `hourDigits`) stand right before position `k`, which holds a ':' or '.'
// with a digit behind it. Only a whole shape counts: "d.dd", "d:dd", "dd.dd", "dd:dd" (times), "d:dd:dd", "dd:dd:dd"
// (times with seconds) and "d.dd.dd", "dd.dd.dd" (dates). Every pattern is the hour digits, a separator, two digits,
// then either the end of the shape or the same separator, two digits and the end, so the patterns are checked in that
// order; what follows the hour digits decides alone between time, date and nothing.
template <bool kInside = false>
[[gnu::always_inline]] inline Shape ShapeBehindSeparator(const unsigned char* p, size_t n, size_t k,
                                                         size_t hourDigits) {
    const char separator = static_cast<char>(p[k]);
    if (ClassAt<kInside>(p, n, k + 2) != 'd') return {};
    const char after = ClassAt<kInside>(p, n, k + 3);
    if (after == 0)
        return {Shape::kTime, static_cast<unsigned char>(hourDigits), static_cast<unsigned char>(hourDigits + 3)};
    if (after != separator || ClassAt<kInside>(p, n, k + 4) != 'd' || ClassAt<kInside>(p, n, k + 5) != 'd' ||
        ClassAt<kInside>(p, n, k + 6) != 0)
        return {};
    if (separator == '.') return {Shape::kDate, 0, 8}; // the byte behind a seven-byte date goes with it
    return {Shape::kTime, static_cast<unsigned char>(hourDigits), static_cast<unsigned char>(hourDigits + 6)};
}

// The same for any byte at `k`.
[[gnu::always_inline]] inline Shape ShapeBehindHour(const unsigned char* p, size_t n, size_t k, size_t hourDigits) {
    const char separator = ClassAt(p, n, k);
    if ((separator != '.' && separator != ':') || ClassAt(p, n, k + 1) != 'd') return {};
    return ShapeBehindSeparator(p, n, k, hourDigits);
}

// The shape of the input at `i`, which holds a digit: the hour has two digits when the next byte is one too. Each
// byte reads as ClassAt says, and a shape ends at the first 0.
[[gnu::always_inline]] inline Shape MatchShape(const unsigned char* p, size_t n, size_t i) {
    const size_t hourDigits = ClassAt(p, n, i + 1) == 'd' ? 2 : 1;
    return ShapeBehindHour(p, n, i + hourDigits, hourDigits);
}

// (hour + shift + 24) mod 24 for every hour 0..99 and shift -23..23, and the text of each hour 0..23.
constexpr auto kMod24 = [] {
    std::array<unsigned char, 100 + 23 + 24> t{};
    for (size_t v = 0; v < t.size(); ++v)
        t[v] = static_cast<unsigned char>(v % 24);
    return t;
}();
struct HourText {
    char digits[2];
    unsigned char length;
};
constexpr auto kHourTexts = [] {
    std::array<HourText, 24> t{};
    for (int h = 0; h < 24; ++h)
        t[h] = h >= 10 ? HourText{{static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10)}, 2}
                       : HourText{{static_cast<char>('0' + h), 0}, 1};
    return t;
}();

// Writes the rewritten time of `hour` (0..99) and the two minute digits at `minutes` at `o` (at most 5 bytes) and
// returns the end. `shift24` lies in -23..23, so the hour plus shift plus 24 is never negative and the result is
// always 0..23, whatever shift the caller gave.
inline char* WriteTime(char* o, int hour, const unsigned char* minutes, int shift24, char separator) {
    const HourText& text = kHourTexts[kMod24[static_cast<size_t>(hour + shift24 + 24)]];
    std::memcpy(o, text.digits, 2); // the second byte is overwritten by the separator after a one-digit hour
    o += text.length;
    o[0] = separator;
    o[1] = static_cast<char>(minutes[0]);
    o[2] = static_cast<char>(minutes[1]);
    return o + 3;
}

// The hour of the time whose first hour byte is p[i].
inline int HourAt(const unsigned char* p, size_t i, const Shape& m) {
    return m.hourDigits == 2 ? (p[i] - '0') * 10 + (p[i + 1] - '0') : p[i] - '0';
}

inline bool IsSingleQuoteOrGuillemet(unsigned char c) {
    // ` ‹ ‘ ’ › « »
    return c == 0x60 || c == 0x8B || c == 0x91 || c == 0x92 || c == 0x9B || c == 0xAB || c == 0xBB;
}

// NormalizeTimes without clean-up into a buffer that has room for NormalizedCapacity(n) bytes, fed the ':' and '.'
// of the input in order. A shape is always one or two digits, a separator and two digits, so only the one or two
// digits right before a separator can start one: the walk goes from separator to separator where a walk from digit
// to digit would try every digit. The two-digit start comes first, and when it makes no shape neither does the
// one-digit start, since the bytes behind the hour decide.
//
// The bytes before a rewritten time are copied 32 at a time, at least 64, while 32 more input bytes follow the run
// and 64 follow its start: the last block may run past the run's end, into output room that the time written next,
// or nothing, covers. Every time takes at least four input bytes and writes at most five, so the output never stands
// more than a quarter ahead of the input, and a block ending within the input ends within the room.
class PlainWalk {
public:
    PlainWalk(const unsigned char* p, size_t n, int shift24, char separator, char* out)
        : p_(p), n_(n), shift24_(shift24), separator_(separator), o_(out) {}

    // Positions before this one are settled: taken, or no start of a shape.
    size_t Settled() const { return i_; }

    // The separator at `k` (at least 1), behind every settled position, with two more bytes behind it (seven with
    // kInside, ClassAt). The hour is
    // worked out without a branch, as one or two digits come about equally often.
    template <bool kInside = false> [[gnu::always_inline]] void At(size_t k) {
        const unsigned char* p = p_;
        if (IsDigit(p[k - 1]) && IsDigit(p[k + 1])) {
            const bool two = (k >= i_ + 2) & IsDigit(p[k - 2 + (k < 2)]); // never before the text
            const size_t start = k - 1 - two;
            const Shape m = ShapeBehindSeparator<kInside>(p, n_, k, 1 + two);
            if (m.kind == Shape::kTime) {
                const size_t run = start - verbatim_;
                if (start + 32 <= n_ && verbatim_ + 64 <= n_) { // most runs are shorter than 64 bytes
                    std::memcpy(o_, p + verbatim_, 32);
                    std::memcpy(o_ + 32, p + verbatim_ + 32, 32);
                    for (size_t c = 64; c < run; c += 32)
                        std::memcpy(o_ + c, p + verbatim_ + c, 32);
                } else {
                    std::memcpy(o_, p + verbatim_, run);
                }
                const int hour = (p[k - 1] - '0') + 10 * two * (p[k - 2 + (k < 2)] - '0');
                o_ = WriteTime(o_ + run, hour, p + k + 1, shift24_, separator_);
                verbatim_ = start + m.consumed;
            }
            if (m.kind != Shape::kNone) {
                i_ = kInside ? start + m.consumed : std::min(n_, start + m.consumed);
                return;
            }
        }
        i_ = k + 1;
    }

    // Copies the rest of the input and returns the end of the output.
    char* Finish() {
        std::memcpy(o_, p_ + verbatim_, n_ - verbatim_);
        return o_ + (n_ - verbatim_);
    }

private:
    const unsigned char* p_;
    size_t n_;
    int shift24_;
    char separator_;
    char* o_;
    size_t verbatim_ = 0; // start of the input not yet copied
    size_t i_ = 0;
};

#if defined(__SSE2__)
// One bit for each ':' or '.' among the 64 bytes at `q`, the lowest bit for q[0]. (Sifting out here the separators
// without digits around them costs as much as it saves.)
inline uint64_t SeparatorMask(const unsigned char* q) {
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i dot = _mm_set1_epi8('.');
    uint64_t marks = 0;
    for (int j = 0; j < 4; ++j) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * j));
        const auto bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, dot))));
        marks |= static_cast<uint64_t>(bits) << (16 * j);
    }
    return marks;
}
#endif

// The separators are found 64 positions at a time as a mask whose bits are then taken in order (one unforeseeable
// branch a block rather than one a separator), the last few bytes one separator at a time. A separator that a shape
// has already taken is passed over.
char* WalkPlain(const unsigned char* p, size_t n, int shift24, char separator, char* out) {
    PlainWalk walk(p, n, shift24, separator, out);
    size_t from = 1; // separators before this one are handled; none at 0 can follow an hour digit
#if defined(__SSE2__)
    // Eight bytes follow each block: the longest shape behind a separator and the byte after it lie within the text,
    // so the shapes are matched there without a check against its end.
    for (; from + 64 + 8 <= n; from += 64) {
        for (uint64_t marks = SeparatorMask(p + from); marks != 0; marks &= marks - 1) {
            const size_t k = from + static_cast<size_t>(std::countr_zero(marks));
            if (k > walk.Settled()) walk.At<true>(k);
        }
    }
#endif
    for (;;) {
        const size_t k = FindSeparator(p, n, std::max(from, walk.Settled() + 1));
        if (k + 2 >= n) break; // no room for the two digits behind it, nor behind any later one
        walk.At(k);
        from = k + 1;
    }
    return walk.Finish();
}

std::string NormalizePlain(const unsigned char* p, size_t n, int shift24, char separator) {
    // Allocated, not filled: only the pages written are ever touched.
    const std::unique_ptr<char[]> buffer(new char[NormalizedCapacity(n)]);
    char* end = WalkPlain(p, n, shift24, separator, buffer.get());
    return std::string(buffer.get(), end);
}

std::string NormalizeWithCleanUp(const unsigned char* p, size_t n, int shift24, char separator) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::string out;
    out.reserve(NormalizedCapacity(n));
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
                const char* end = WriteTime(time, HourAt(p, i, m), p + i + m.hourDigits + 1, shift24, separator);
                out.append(time, static_cast<size_t>(end - time));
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

char* NormalizeTimesTo(std::string_view text, int shiftHours, char separator, char* out) {
    return WalkPlain(reinterpret_cast<const unsigned char*>(text.data()), text.size(), shiftHours % 24, separator, out);
}

std::string_view NormalizeTimesInto(std::string_view text, int shiftHours, char separator, std::string& room) {
    if (const std::size_t capacity = NormalizedCapacity(text.size()); room.size() < capacity) room.resize(capacity);
    const char* end = NormalizeTimesTo(text, shiftHours, separator, room.data());
    return std::string_view(room.data(), static_cast<std::size_t>(end - room.data()));
}

} // namespace orlamo::text
