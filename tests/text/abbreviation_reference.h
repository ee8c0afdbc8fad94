// A plain, slow transcription of the quoted-segment passes of the abbreviated variant: every pass reads the title
// from its start again, erases the segment it took from the title and checks the whole slot it grew. The engine
// and the fuzzer are checked against it; it is quadratic in the number of quotes of one title.
#pragma once

#include "platform/cp1251.h"
#include "text/abbreviation.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace orlamo::testref {

// A quote is a closing one at the end of the text or before a space, '.', ',', ')', ':' or ';'.
inline bool RefIsClosingQuote(const std::string& s, std::size_t i) {
    if (i + 1 >= s.size()) return true;
    const char c = s[i + 1];
    return c == ' ' || c == '.' || c == ',' || c == ')' || c == ':' || c == ';';
}

inline std::string RefSplitAdjacentQuotes(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
            out += "\". \"";
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline text::QuotedSplit ReferenceSplitQuotedSegments(std::string_view fullTitle) {
    constexpr std::size_t kSlots = 5;
    std::string s(fullTitle);
    std::string outside;
    std::array<std::string, kSlots> slots;
    std::array<bool, kSlots> capital{};
    bool anyCapital = false;
    std::size_t current = 0;

    const std::size_t total = static_cast<std::size_t>(std::count(s.begin(), s.end(), '"'));
    std::size_t met = 0;
    while (total >= 2 && met < total) {
        std::size_t start = std::string::npos;
        std::size_t end = std::string::npos;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '"') continue;
            ++met;
            if (start == std::string::npos) start = i;
            if (RefIsClosingQuote(s, i)) {
                end = i;
                break;
            }
            if (met == 1 && i > 0) {
                outside += cp1251::TrimView(std::string_view(s).substr(0, i));
                s.erase(0, i);
                start = 0;
                i = 0;
            }
        }
        if (start == std::string::npos) break;
        if (end == std::string::npos) end = s.size() - 1;
        if (start == end) {
            start = 0;
            if (current > 0) --current;
        }
        slots[current].append(s, start, end - start + 1);
        s.erase(start, end - start + 1);
        capital[current] = text::IsCapitalSegment(slots[current]);
        anyCapital = anyCapital || capital[current];
        if (current + 1 < kSlots) ++current;
    }

    text::QuotedSplit split;
    split.outside = outside;
    split.outside += cp1251::TrimView(s);
    std::string joined;
    for (std::size_t k = 0; k < current; ++k) {
        if (anyCapital && !capital[k]) continue;
        joined += slots[k];
        ++split.keptSegments;
    }
    split.title = cp1251::Trim(RefSplitAdjacentQuotes(joined));
    return split;
}

} // namespace orlamo::testref
