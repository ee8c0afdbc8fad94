// A text run through an engine the way orlamo-cli streams it: handed over by a reader that gives at most a few
// bytes at a time, cut into line pieces of a chosen size, each piece's result appended. The tests and the fuzzers
// compare it with the engine's result on the whole text.
#pragma once

#include "text/line_pieces.h"
#include "text/pattern_engine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace orlamo::testref {

// `text` handed to `work` in line pieces; `readLimit` caps each read. Returns the results of the pieces joined.
template <class Work>
std::string InPieces(std::string_view text, std::size_t piece, std::size_t readLimit, std::string_view breaks,
                     Work work) {
    std::size_t at = 0;
    std::string joined;
    text::ForEachLinePiece(
        [&](char* to, std::size_t room) {
            const std::size_t n = std::min({room, readLimit, text.size() - at});
            std::memcpy(to, text.data() + at, n);
            at += n;
            return n;
        },
        piece, breaks, [&](std::string_view p) { joined += work(p); });
    return joined;
}

// The pair applied piece by piece as `orlamo-cli pattern` streams it (pieces cut behind CR or LF).
inline std::string PatternInPieces(const text::PatternPair& pair, std::string_view subject, std::size_t piece,
                                   std::size_t readLimit) {
    std::string out;
    return InPieces(subject, piece, readLimit, "\r\n", [&](std::string_view p) {
        bool deleted = false;
        return std::string(pair.Rewrite(p, out, deleted));
    });
}

} // namespace orlamo::testref
