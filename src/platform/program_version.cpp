// Versions compared number by number.
#include "platform/program_version.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orlamo::platform {

namespace {

// Nine digits reach at most 999999999, which fits in 32 bits; ten could overflow the sum in
// Numbers.
constexpr std::size_t kMaxDigits = 9;

// Splits at the dots, so "1.10" gives {1, 10}. An empty part refuses the whole text, which rules
// out "", "1..2" and "1.2.", as does a sign, space or letter.
std::optional<std::vector<std::uint32_t>> Numbers(std::string_view v) {
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = v.find('.', start);
        const std::string_view part = v.substr(start, dot == std::string_view::npos ? v.npos : dot - start);
        if (part.empty() || part.size() > kMaxDigits) return std::nullopt;
        std::uint32_t n = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<std::uint32_t>(c - '0');
        }
        numbers.push_back(n);
        if (dot == std::string_view::npos) return numbers;
        start = dot + 1;
    }
}

} // namespace

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
    const auto x = Numbers(a), y = Numbers(b);
    if (!x || !y) return std::nullopt;
    for (std::size_t i = 0; i < std::max(x->size(), y->size()); ++i) {
        // The shorter version is padded with zeros, so "1.2" equals "1.2.0". Parts compare as
        // numbers: "1.10" is above "1.9".
        const std::uint32_t p = i < x->size() ? (*x)[i] : 0, q = i < y->size() ? (*y)[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

// If either version cannot be read the answer is false, so a malformed candidate is never taken as
// newer.
bool IsNewerVersion(std::string_view candidate, std::string_view running) {
    const std::optional<int> c = CompareVersions(candidate, running);
    return c && *c > 0;
}

} // namespace orlamo::platform
