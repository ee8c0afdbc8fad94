// A plain transcription of the time rules without clean-up, byte by byte: at each digit the longest run of digits,
// ':' and '.' (a '.' only before a byte that is not blank) is read and compared with the shapes as written. The
// engine, which skips ahead, and the fuzzer are checked against it.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::testref {

inline std::string ReferenceNormalizePlain(std::string_view t, int shiftHours, char separator) {
    const std::size_t n = t.size();
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto cls = [&](std::size_t k) -> char {
        if (k >= n) return 0;
        if (isDigit(t[k])) return 'd';
        if (t[k] == ':') return ':';
        if (t[k] == '.') return k + 1 < n && static_cast<unsigned char>(t[k + 1]) > 0x20 ? '.' : 0;
        return 0;
    };
    std::string out;
    std::size_t i = 0;
    while (i < n) {
        if (!isDigit(t[i])) {
            out += t[i++];
            continue;
        }
        std::string run;
        for (std::size_t k = i; run.size() < 9 && cls(k) != 0; ++k)
            run += cls(k);
        if (run == "d.dd.dd" || run == "dd.dd.dd") { // a date, and the byte behind a seven-byte one
            out += t.substr(i, 8);
            i += 8;
            continue;
        }
        if (run == "d.dd" || run == "d:dd" || run == "dd.dd" || run == "dd:dd" || run == "d:dd:dd" ||
            run == "dd:dd:dd") {
            const std::size_t hourDigits = run[1] == 'd' ? 2 : 1;
            const long long hour = std::stoll(std::string(t.substr(i, hourDigits)));
            out += std::to_string(((hour + shiftHours) % 24 + 24) % 24);
            out += separator;
            out += t.substr(i + hourDigits + 1, 2);
            i += run.size();
            continue;
        }
        out += t[i++];
    }
    return out;
}

} // namespace orlamo::testref
