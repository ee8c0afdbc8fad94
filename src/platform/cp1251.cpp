// Windows-1251 letter case tables, built once from the capital/small pairs of the code page.
#include "platform/cp1251.h"

#include "platform/w1251_literal.h"

#include <array>
#include <unordered_map>

namespace orlamo::cp1251 {

namespace {

// Works on Windows-1251 text a byte at a time: letter case goes through two 256-entry tables, and
// Unicode through the code points of the high half and a hash map inverted from them. The case
// tables and the map are function-local statics, built on the first call that needs them and only
// read afterwards, so callers have nothing to initialise. Decoding UTF-8 comes in two forms: one
// writes '?' for a bad sequence and carries on, the other stops there and reports the offset.
struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};

    CaseTables() {
        // Starts from the identity, so that a byte no pair below mentions, such as a digit, maps
        // to itself.
        for (int i = 0; i < 256; ++i) {
            lower[i] = upper[i] = static_cast<unsigned char>(i);
        }
        auto pair = [this](int capital, int small) {
            lower[capital] = static_cast<unsigned char>(small);
            upper[small] = static_cast<unsigned char>(capital);
        };
        for (int c = 'A'; c <= 'Z'; ++c)
            pair(c, c + 0x20);
        // Each Russian capital lies 0x20 below its small letter: 0xC0 pairs with 0xE0, and 0xDF
        // with 0xFF.
        for (int c = 0xC0; c <= 0xDF; ++c)
            pair(c, c + 0x20);
        // The other Cyrillic letters of the page: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
        static constexpr int kPairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                                            {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                                            {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
        for (const auto& p : kPairs)
            pair(p[0], p[1]);
    }
};

const CaseTables& Tables() {
    static const CaseTables tables;
    return tables;
}

} // namespace

unsigned char ToLower(unsigned char c) {
    return Tables().lower[c];
}
unsigned char ToUpper(unsigned char c) {
    return Tables().upper[c];
}

std::string Lower(std::string_view s) {
    const auto& t = Tables().lower;
    std::string out(s);
    // The cast to unsigned char comes before indexing because plain char may be signed, and a byte
    // such as 0xC0 would then be a negative index.
    for (char& c : out)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

std::string Upper(std::string_view s) {
    const auto& t = Tables().upper;
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

namespace {

constexpr const char32_t* kHigh = kHighCodePoints;

// Emits one to three bytes, so the code point must be below 0x10000. For U+0410 the second branch
// gives 0xC0 | 0x10 = 0xD0 and 0x80 | 0x10 = 0x90.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Inverts only the high half, 0x80 to 0xFF. ASCII is not in the map, so both decoders must deal
// with it before they look a code point up.
const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> m;
        for (int i = 0; i < 128; ++i)
            m.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
        return m;
    }();
    return table;
}

} // namespace

char32_t ToUnicode(unsigned char c) {
    return c < 0x80 ? c : kHigh[c - 0x80];
}

std::string ToUtf8(std::string_view s) {
    std::string out;
    // Two bytes per character is an estimate, not a limit: the string still grows if many
    // characters need three.
    out.reserve(s.size() * 2);
    for (char ch : s)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string FromUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto& rev = ReverseTable();
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence running past the end is refused before its continuation bytes are read.
        bool ok = i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (auto it = rev.find(cp); it != rev.end()) {
            out += static_cast<char>(it->second);
        } else {
            out += '?';
        }
    }
    return out;
}

std::optional<std::string> FromUtf8Strict(std::string_view s, std::size_t* badOffset) {
    std::string out;
    out.reserve(s.size());
    const auto& rev = ReverseTable();
    std::size_t i = 0;
    // Captures i by reference, so i must stay on the lead byte until the whole sequence has been
    // accepted; otherwise the reported offset would be wrong.
    auto fail = [&]() -> std::optional<std::string> {
        if (badOffset) *badOffset = i;
        return std::nullopt;
    };
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp, least; // the smallest code point a sequence of this length may carry
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, least = 0x10000;
        } else {
            return fail(); // a continuation byte without a lead, or F8-FF
        }
        // Written as a subtraction, which cannot wrap because the loop keeps i below s.size().
        if (len > s.size() - i) return fail();
        for (std::size_t k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return fail();
            cp = (cp << 6) | (cb & 0x3F);
        }
        // The pair C0 80 decodes to 0, below the least value 0x80 for two bytes, and is refused as
        // overlong.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail();
        const auto it = rev.find(cp);
        out += it != rev.end() ? static_cast<char>(it->second) : '?';
        i += len;
    }
    return out;
}

// The result points into the caller's storage and lives no longer than it. For text made only of
// blanks the first loop runs to the end, the second does nothing, and the view is empty.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

} // namespace orlamo::cp1251
