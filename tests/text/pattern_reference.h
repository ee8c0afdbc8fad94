// A plain, slow transcription of the caret pattern algorithm that edits the whole subject in place at every match
// (re-reading its length at every step). The engine and the fuzzer are checked against it on small random cases.
#pragma once

#include <string>

namespace orlamo::testref {

// Tries the find text at every position p of the subject, left to right. A match fills the capture
// slots, the replacement is expanded with them into x, and x as a whole then decides: "Del"
// removes text, "No" leaves the match alone, and anything else is spliced in. RefIsBreak marks
// where a "^~" run stops and where a deleted line begins and ends.
inline bool RefIsBreak(char c) {
    return c == '\r' || c == '\n';
}

// Returns true when "Del" fired; `removeLines` selects the text-view meaning of "Del".
inline bool ReferenceApply(std::string& subject, const std::string& find, const std::string& replacement,
                           bool removeLines) {
    if (find.empty()) return false;
    bool deleted = false;
    std::size_t p = 0;
    while (p < subject.size()) {
        std::string slot[10];
        std::size_t cur = p;
        int captures = 0;
        bool ok = true;
        for (std::size_t f = 0; f < find.size() && ok; ++f) {
            if (find[f] != '^') {
                ok = cur < subject.size() && subject[cur] == find[f];
                ++cur;
                continue;
            }
            if (f + 1 == find.size()) {
                ok = false;
                break;
            }
            const char kind = find[++f];
            if (kind == '~') {
                std::size_t e = cur;
                while (e < subject.size() && !RefIsBreak(subject[e]))
                    ++e;
                // Captures past the ninth must still match but are not stored. Slot 0 is never
                // filled, so "^0" expands to nothing.
                if (++captures <= 9) slot[captures] = subject.substr(cur, e - cur);
                cur = e;
                continue;
            }
            if (cur >= subject.size()) {
                ok = false;
                break;
            }
            const auto c = static_cast<unsigned char>(subject[cur]);
            bool capturing = true;
            switch (kind) {
            case '*':
                ok = c > 32;
                break;
            case 'S':
                // In Windows-1251, Ё (0xA8) and ё (0xB8) lie outside the two letter ranges, so
                // neither class takes them.
                ok = c >= 0xC0 && c <= 0xDF;
                break;
            case 's':
                ok = c >= 0xE0;
                break;
            case '#':
                ok = c >= '0' && c <= '9';
                break;
            case 'p':
                ok = c == 13 || c == 10;
                capturing = false;
                break;
            case 't':
                ok = c == 9;
                capturing = false;
                break;
            default:
                ok = false;
            }
            if (ok && capturing && ++captures <= 9) slot[captures] = subject.substr(cur, 1);
            ++cur;
        }
        // A lone "^~" at a line end consumes nothing; moving on here keeps an empty match from
        // repeating forever at the same p.
        if (!ok || cur == p) {
            ++p;
            continue;
        }
        // Expansion in one pass over the written text; the text behind an expanded sequence keeps 255 characters.
        std::string written = replacement;
        std::string x;
        for (std::size_t j = 0; j < written.size();) {
            const char next = j + 1 < written.size() ? written[j + 1] : '\0';
            if (written[j] == '^' && (next == 'p' || next == 't' || (next >= '0' && next <= '9'))) {
                // Only the first sequence can cut, since a later j allows a longer text. "^t", 254
                // x and "^1" make 258 characters, cut to 257, which leaves a lone "^" at the end.
                if (written.size() > j + 2 + 255) written.resize(j + 2 + 255);
                x += next == 'p' ? std::string("\n") : next == 't' ? std::string("\t") : slot[next - '0'];
                j += 2;
            } else {
                x += written[j++];
            }
        }
        if (x == "Del") {
            deleted = true;
            if (!removeLines) {
                subject.clear();
                return true;
            }
            std::size_t a = p;
            // A match starting at the LF of a CR LF belongs to the line before that pair, so the
            // scan must start at the CR.
            if (subject[a] == '\n' && a > 0 && subject[a - 1] == '\r') --a;
            while (a > 0 && !RefIsBreak(subject[a - 1]))
                --a;
            // Starts at the last matched byte, so a line end inside the match closes the deleted
            // range. For "d^p" in "ab\r\ncd\r\nef", cur is 7, b starts at the CR at 6, and bytes 4
            // to 7 go.
            std::size_t b = cur - 1;
            while (b < subject.size() && !RefIsBreak(subject[b]))
                ++b;
            if (b < subject.size())
                b += (subject[b] == '\r' && b + 1 < subject.size() && subject[b + 1] == '\n') ? 2 : 1;
            subject.erase(a, b - a);
            p = a;
            continue;
        }
        if (x == "No") {
            // Steps one byte, not past the match, so an overlapping match can still be found.
            ++p;
            continue;
        }
        subject.replace(p, cur - p, x);
        p += x.size();
    }
    return deleted;
}

} // namespace orlamo::testref
