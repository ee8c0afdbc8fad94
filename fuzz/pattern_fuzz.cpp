// Fuzz target of the pattern engine: the input is split at its first two NUL bytes into subject, find text and
// replacement (missing parts are empty). Each part is copied into its own exactly sized buffer so that a read past
// its end is caught; the result must agree with the plain transcription of the algorithm for both "Del" effects, and
// a pair that orlamo-cli streams must give the same bytes applied piece by piece, with small pieces and reads.
#include "../tests/text/in_pieces.h"
#include "../tests/text/pattern_reference.h"
#include "text/pattern_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The reference edits the whole subject at every match; keep its inputs small enough to stay quick.
constexpr std::size_t kReferenceLimit = 1024;

std::string_view NextPart(std::string_view& rest) {
    const std::size_t nul = rest.find('\0');
    const std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view subjectPart = NextPart(rest);
    const std::string_view findPart = NextPart(rest);
    const std::string_view replPart = rest;

    // Heap copies of exactly the part's length: the sanitizer flags any byte read beyond them.
    auto findBuf = std::make_unique<char[]>(findPart.size());
    auto replBuf = std::make_unique<char[]>(replPart.size());
    findPart.copy(findBuf.get(), findPart.size());
    replPart.copy(replBuf.get(), replPart.size());
    const std::string_view find(findBuf.get(), findPart.size());
    const std::string_view repl(replBuf.get(), replPart.size());

    for (const bool lines : {false, true}) {
        std::string subject(subjectPart);
        const orlamo::text::DelEffect del =
            lines ? orlamo::text::DelEffect::RemoveLines : orlamo::text::DelEffect::EmptySubject;
        const bool fired = orlamo::text::ApplyPattern(subject, find, repl, del);
        if (size <= kReferenceLimit) {
            std::string expected(subjectPart);
            const bool expectedFired =
                orlamo::testref::ReferenceApply(expected, std::string(find), std::string(repl), lines);
            if (subject != expected || fired != expectedFired) std::abort();
        }
    }

    const orlamo::text::PatternPair pair(find, repl);
    if (pair.MatchesWithinLines() && !pair.MayExpandToDel()) {
        std::string whole(subjectPart);
        pair.Apply(whole);
        // Piece and read sizes from the input's length, so that the corpus covers many of them.
        const std::size_t piece = 1 + size % 13, readLimit = 1 + size / 13 % 5;
        if (orlamo::testref::PatternInPieces(pair, subjectPart, piece, readLimit) != whole) std::abort();
    }
    return 0;
}
