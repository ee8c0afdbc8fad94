// Cutting a stream into pieces behind line breaks, with one buffer that only grows for a line longer than a piece.
#include "text/line_pieces.h"

#include <algorithm>
#include <cstring>
#include <string.h> // memrchr
#include <string>

namespace orlamo::text {

namespace {

// Position behind the last byte of `breaks` in s[from, size), or 0 when there is none.
std::size_t BehindLastBreak(std::string_view s, std::size_t from, std::string_view breaks) {
    std::size_t behind = 0;
    for (const char b : breaks) {
        const std::size_t lo = std::max(from, behind);
        if (const void* at = memrchr(s.data() + lo, b, s.size() - lo))
            behind = static_cast<std::size_t>(static_cast<const char*>(at) - s.data()) + 1;
    }
    return behind;
}

} // namespace

void ForEachLinePiece(const ReadSome& read, std::size_t piece, std::string_view breaks, const TakePiece& take) {
    piece = std::max<std::size_t>(piece, 1);
    std::string buf(piece, '\0');
    std::size_t held = 0;     // bytes in `buf`
    std::size_t searched = 0; // buf[0, searched) holds no break
    for (bool end = false;;) {
        const std::size_t want = searched + piece;
        if (buf.size() < want) buf.resize(std::max(want, 2 * buf.size()));
        while (held < want && !end) {
            const std::size_t got = read(buf.data() + held, want - held);
            held += got;
            end = got == 0;
        }
        const std::string_view all(buf.data(), held);
        if (end) {
            if (held > 0) take(all);
            return;
        }
        const std::size_t cut = BehindLastBreak(all, searched, breaks);
        if (cut == 0) { // no line end yet: read on behind the bytes held
            searched = held;
            continue;
        }
        take(all.substr(0, cut));
        std::memmove(buf.data(), buf.data() + cut, held - cut);
        held -= cut;
        searched = 0;
    }
}

} // namespace orlamo::text
