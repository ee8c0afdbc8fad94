// Moscow time from the system's compiled zone file (the 64-bit part of a TZif file of version 2 or later).
#include "platform/moscow_time.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orlamo::platform {

namespace {

constexpr int kFallbackMinutes = 3 * 60;

struct Transitions {
    std::vector<std::int64_t> at; // moments of the switches, ascending
    std::vector<int> offsetAfter; // minutes in force from each switch on
    int offsetBefore = kFallbackMinutes;
};

std::uint64_t BigEndian(const std::string& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The switches of a TZif file; empty (the fallback) when it cannot be read.
Transitions Read(const std::string& path) {
    Transitions t;
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || b.compare(0, 4, "TZif") != 0 || b[4] < '2') return t;
    auto counts = [&](std::size_t header, std::size_t i) { return BigEndian(b, header + 20 + i * 4, 4); };
    // Skip the 32-bit block: isut, isstd, leap, time, type, char counts.
    const std::size_t v1 =
        44 + counts(0, 3) * 5 + counts(0, 4) * 6 + counts(0, 5) + counts(0, 2) * 8 + counts(0, 1) + counts(0, 0);
    if (b.size() < v1 + 44 || b.compare(v1, 4, "TZif") != 0) return t;
    const std::size_t timeCount = counts(v1, 3), typeCount = counts(v1, 4);
    const std::size_t times = v1 + 44, indices = times + timeCount * 8, types = indices + timeCount;
    if (typeCount == 0 || b.size() < types + typeCount * 6) return t;
    auto offsetOf = [&](std::size_t type) {
        return static_cast<int>(static_cast<std::int32_t>(BigEndian(b, types + type * 6, 4))) / 60;
    };
    t.offsetBefore = offsetOf(0);
    for (std::size_t i = 0; i < timeCount; ++i) {
        const std::size_t type = static_cast<unsigned char>(b[indices + i]);
        if (type >= typeCount) return Transitions{};
        t.at.push_back(static_cast<std::int64_t>(BigEndian(b, times + i * 8, 8)));
        t.offsetAfter.push_back(offsetOf(type));
    }
    return t;
}

const Transitions& Moscow() {
    static const Transitions t = [] {
        const char* dir = std::getenv("TZDIR");
        return Read(std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/Europe/Moscow");
    }();
    return t;
}

} // namespace

int MoscowOffsetMinutes(std::int64_t utcSeconds) {
    const Transitions& t = Moscow();
    if (t.at.empty()) return t.offsetBefore;
    const auto after = std::upper_bound(t.at.begin(), t.at.end(), utcSeconds);
    if (after == t.at.begin()) return t.offsetBefore;
    return t.offsetAfter[static_cast<std::size_t>(after - t.at.begin() - 1)];
}

int MoscowOffsetMinutesAtWallClock(std::int64_t moscowWallSeconds) {
    const int guess = MoscowOffsetMinutes(moscowWallSeconds - kFallbackMinutes * 60);
    return MoscowOffsetMinutes(moscowWallSeconds - guess * 60);
}

} // namespace orlamo::platform
