// Windows-1251 letter case tables, built once from the capital/small pairs of the code page.
#include "platform/cp1251.h"

#include "platform/w1251_literal.h"

#include <algorithm>
#include <array>
#include <iterator>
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

// Base letters of U+0100..U+017F (Latin Extended-A), one each; the two-letter forms (IJ, OE) are in kWider.
constexpr std::string_view kExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOo"
    "OoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kExtendedA.size() == 0x80);
// Base letters of U+00C0..U+00FF; '*' where the form is longer (kWider) or the page has the character.
constexpr std::string_view kLatin1Letters = "AAAAAA*CEEEEIIIIDNOOOOOxOUUUUY**aaaaaa*ceeeeiiiidnooooo/ouuuuy*y";
static_assert(kLatin1Letters.size() == 0x40);

struct Nearest {
    char32_t cp;
    std::string_view form; // UTF-8 of characters the page has
};
// Sorted by code point.
constexpr Nearest kWider[] = {
    {0x00A1, "!"},    {0x00A2, "c"},      {0x00A3, "GBP"}, {0x00A5, "JPY"}, {0x00A8, "\""}, {0x00AA, "a"},
    {0x00AF, "-"},    {0x00B2, "2"},      {0x00B3, "3"},   {0x00B4, "'"},   {0x00B8, ","},  {0x00B9, "1"},
    {0x00BA, "o"},    {0x00BC, "1/4"},    {0x00BD, "1/2"}, {0x00BE, "3/4"}, {0x00BF, "?"},  {0x00C6, "AE"},
    {0x00DE, "Th"},   {0x00DF, "ss"},     {0x00E6, "ae"},  {0x00FE, "th"},  {0x0132, "IJ"}, {0x0133, "ij"},
    {0x0152, "OE"},   {0x0153, "oe"},     {0x0218, "S"},   {0x0219, "s"},   {0x021A, "T"},  {0x021B, "t"},
    {0x02BC, "'"},    {0x02C6, "^"},      {0x02DC, "~"},   {0x0400, "Е"},   {0x040D, "И"},  {0x0450, "е"},
    {0x045D, "и"},    {0x0492, "Г"},      {0x0493, "г"},   {0x0496, "Ж"},   {0x0497, "ж"},  {0x0498, "З"},
    {0x0499, "з"},    {0x049A, "К"},      {0x049B, "к"},   {0x04A0, "К"},   {0x04A1, "к"},  {0x04A2, "Н"},
    {0x04A3, "н"},    {0x04AA, "С"},      {0x04AB, "с"},   {0x04AE, "У"},   {0x04AF, "у"},  {0x04B0, "У"},
    {0x04B1, "у"},    {0x04B2, "Х"},      {0x04B3, "х"},   {0x04B6, "Ч"},   {0x04B7, "ч"},  {0x04BA, "Х"},
    {0x04BB, "х"},    {0x04C0, "І"},      {0x04CF, "і"},   {0x04D0, "А"},   {0x04D1, "а"},  {0x04D6, "Е"},
    {0x04D7, "е"},    {0x04D8, "А"},      {0x04D9, "а"},   {0x04E2, "И"},   {0x04E3, "и"},  {0x04E8, "О"},
    {0x04E9, "о"},    {0x04EE, "У"},      {0x04EF, "у"},   {0x2002, " "},   {0x2003, " "},  {0x2004, " "},
    {0x2005, " "},    {0x2006, " "},      {0x2007, " "},   {0x2008, " "},   {0x2009, " "},  {0x200A, " "},
    {0x200B, ""},     {0x200C, ""},       {0x200D, ""},    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "–"},
    {0x2015, "—"},    {0x202F, "\u00A0"}, {0x2032, "'"},   {0x2033, "\""},  {0x2044, "/"},  {0x2060, ""},
    {0x20BD, "руб."}, {0x2153, "1/3"},    {0x2154, "2/3"}, {0x215B, "1/8"}, {0x2190, "<-"}, {0x2192, "->"},
    {0x2212, "-"},    {0x2260, "!="},     {0x2264, "<="},  {0x2265, ">="},  {0xFEFF, ""},
};

static_assert(std::is_sorted(std::begin(kWider), std::end(kWider),
                             [](const Nearest& a, const Nearest& b) { return a.cp < b.cp; }));

// The nearest form of a code point the page lacks, in UTF-8 of characters it has; nullopt when there is none.
std::optional<std::string_view> NearestForm(char32_t cp) {
    if (cp >= 0x0300 && cp <= 0x036F) return std::string_view(); // a combining accent: the letter stays bare
    if (cp >= 0x00C0 && cp <= 0x00FF && kLatin1Letters[cp - 0xC0] != '*') return kLatin1Letters.substr(cp - 0xC0, 1);
    if (cp >= 0x0100 && cp <= 0x017F && cp != 0x0132 && cp != 0x0133 && cp != 0x0152 && cp != 0x0153)
        return kExtendedA.substr(cp - 0x100, 1);
    const auto it = std::lower_bound(std::begin(kWider), std::end(kWider), cp,
                                     [](const Nearest& n, char32_t c) { return n.cp < c; });
    if (it != std::end(kWider) && it->cp == cp) return it->form;
    return std::nullopt;
}

// Appends the page's byte for a code point, or its nearest form, or '?'; counts the characters not taken as they are.
void AppendFromUnicode(std::string& out, char32_t cp, std::size_t& replaced) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    if (cp >= 0x410 && cp <= 0x44F) { // А..я, the most of any Russian text
        out += static_cast<char>(0xC0 + (cp - 0x410));
        return;
    }
    const auto& rev = ReverseTable();
    if (const auto it = rev.find(cp); it != rev.end()) {
        out += static_cast<char>(it->second);
        return;
    }
    ++replaced;
    const std::optional<std::string_view> form = NearestForm(cp);
    if (!form) {
        out += '?';
        return;
    }
    // The forms are written in UTF-8 of characters of the page (ASCII, or Cyrillic letters of two bytes).
    for (std::size_t i = 0; i < form->size();) {
        const auto b = static_cast<unsigned char>((*form)[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t len = (b & 0xE0) == 0xC0 ? 2 : 3;
        char32_t c = len == 2 ? (b & 0x1F) : (b & 0x0F);
        for (std::size_t k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<unsigned char>((*form)[i + k]) & 0x3F);
        out += static_cast<char>(rev.at(c));
        i += len;
    }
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

std::string FromUtf8(std::string_view s, std::size_t* replacedCount) {
    std::string out;
    out.reserve(s.size());
    std::size_t replaced = 0;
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
            ++replaced;
            ++i;
            continue;
        }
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
            ++replaced;
            ++i;
            continue;
        }
        i += len;
        AppendFromUnicode(out, cp, replaced);
    }
    if (replacedCount) *replacedCount = replaced;
    return out;
}

std::optional<std::string> FromUtf8Strict(std::string_view s, std::size_t* badOffset, std::size_t* replacedCount) {
    std::string out;
    out.reserve(s.size());
    std::size_t replaced = 0;
    std::size_t i = 0;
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
        if (len > s.size() - i) return fail();
        for (std::size_t k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return fail();
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail();
        AppendFromUnicode(out, cp, replaced);
        i += len;
    }
    if (replacedCount) *replacedCount = replaced;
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
