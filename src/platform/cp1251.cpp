// Windows-1251 letter case tables, built once from the capital/small pairs of the code page.
#include "platform/cp1251.h"

#include <array>

namespace orlamo::cp1251 {

namespace {

struct CaseTables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};

    CaseTables() {
        for (int i = 0; i < 256; ++i) {
            lower[i] = upper[i] = static_cast<unsigned char>(i);
        }
        auto pair = [this](int capital, int small) {
            lower[capital] = static_cast<unsigned char>(small);
            upper[small] = static_cast<unsigned char>(capital);
        };
        for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
        for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 0x20);
        // The other Cyrillic letters of the page: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
        static constexpr int kPairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                                            {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                                            {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
        for (const auto& p : kPairs) pair(p[0], p[1]);
    }
};

const CaseTables& Tables() {
    static const CaseTables tables;
    return tables;
}

} // namespace

unsigned char ToLower(unsigned char c) { return Tables().lower[c]; }
unsigned char ToUpper(unsigned char c) { return Tables().upper[c]; }

std::string Lower(std::string_view s) {
    const auto& t = Tables().lower;
    std::string out(s);
    for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

std::string Upper(std::string_view s) {
    const auto& t = Tables().upper;
    std::string out(s);
    for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

} // namespace orlamo::cp1251
