// Cutting a stream into line pieces: the pieces join to the input, each but the last ends behind a break, and no
// piece is cut short of a break that the bytes read held, whatever sizes the reads come in.
#include "in_pieces.h"
#include "text/line_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using orlamo::testref::InPieces;

TEST(LinePieces, PiecesJoinToTheInputAndEndBehindABreak) {
    const std::string longLine(300, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::string breaks;
    } cases[] = {
        {"empty input", "", "\n"},
        {"no line end at all", "abc", "\n"},
        {"no final line end", "ab\ncd\nef", "\n"},
        {"CR LF, cut behind LF only", "a\r\nb\r\nc\r\n", "\n"},
        {"lone CRs count when CR is a break", "a\rb\rc\nd\r", "\r\n"},
        {"a CR without LF is no break for LF alone", "a\rb\rc\rd", "\n"},
        {"only breaks", "\n\n\n\r\n", "\r\n"},
        {"a line longer than any piece", "a\n" + longLine + "\n" + longLine + "b\nc", "\n"},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u}) {
            for (const std::size_t readLimit : {1u, 5u, 4096u}) {
                std::vector<std::string> pieces;
                const std::string joined = InPieces(c.text, piece, readLimit, c.breaks, [&](std::string_view p) {
                    pieces.emplace_back(p);
                    return std::string(p);
                });
                const std::string where = std::string(c.name) + ", piece " + std::to_string(piece) + ", reads of " +
                                          std::to_string(readLimit);
                EXPECT_EQ(joined, c.text) << where;
                for (std::size_t k = 0; k < pieces.size(); ++k) {
                    EXPECT_FALSE(pieces[k].empty()) << where;
                    if (k + 1 < pieces.size()) {
                        EXPECT_NE(c.breaks.find(pieces[k].back()), std::string::npos) << where << ", piece " << k;
                        // A piece holds every break the bytes read held: the next one has none before `piece` bytes.
                        const std::string_view next(pieces[k + 1]);
                        const std::size_t firstBreak = next.find_first_of(c.breaks);
                        if (firstBreak != std::string_view::npos) {
                            EXPECT_GE(pieces[k].size() + firstBreak, piece) << where << ", piece " << k;
                        }
                    }
                }
            }
        }
    }
}
