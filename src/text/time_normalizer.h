// Broadcast time normalisation: finds times such as "7:30", "07.30" or "07:30:00" in a text, shifts their hour
// and rewrites them as hour without leading zero, separator, two minute digits; optionally tidies a line first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlamo::text {

// Returns `text` with every broadcast time rewritten as (hour + shiftHours) mod 24 in 0..23, `separator` and the
// two minute digits (seconds dropped); dates like "25.12.15" are copied untouched. With `cleanUp` the line
// clean-up rules run first (blank runs, leading blanks and '+', "/word/" -> "(word)", single quotes and
// guillemets -> '"', a Latin C/c before a non-Latin byte -> Cyrillic). One left-to-right pass, linear time.
// Without clean-up no rule looks past a line feed, so a long text may be cut after any LF and normalised piece by
// piece with the same result (streaming); clean-up carries state across lines and needs the whole text.
std::string NormalizeTimes(std::string_view text, int shiftHours, bool cleanUp, char separator);

// The most bytes NormalizeTimes can make of `n` (a time of four bytes may grow by one).
constexpr std::size_t NormalizedCapacity(std::size_t n) {
    return n + n / 4 + 8;
}

// NormalizeTimes without clean-up, written to `out`, which has room for NormalizedCapacity(text.size()) bytes;
// returns the end of what it wrote.
char* NormalizeTimesTo(std::string_view text, int shiftHours, char separator, char* out);

// NormalizeTimesTo into `room`, grown first when it has less than NormalizedCapacity(text.size()) bytes; returns the
// result, which lies in `room`. A room used piece after piece grows to the largest piece once.
std::string_view NormalizeTimesInto(std::string_view text, int shiftHours, char separator, std::string& room);

} // namespace orlamo::text
