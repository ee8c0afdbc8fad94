// Cutting a stream into line pieces: the pieces join to the input, each but the last ends behind a break, and no
// piece is cut short of a break that the bytes read held, whatever sizes the reads come in. Worked on by several
// threads, the pieces give the outputs in the input's order, and a failure stops the run behind the pieces before it.
#include "in_pieces.h"
#include "text/line_pieces.h"
#include "text/time_normalizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using orlamo::testref::InPieces;
using namespace orlamo;

namespace {

// A reader of `text` that gives at most `limit` bytes a read.
text::ReadSome ReaderOf(std::string_view text, std::size_t limit, std::size_t& at) {
    return [text, limit, &at](char* to, std::size_t room) {
        const std::size_t n = std::min({room, limit, text.size() - at});
        std::memcpy(to, text.data() + at, n);
        at += n;
        return n;
    };
}

// NormalizeTimes without clean-up, as orlamo-cli streams it: pieces cut behind LF, worked on by `threads` threads.
std::string NormalizedInPieces(std::string_view text, int shift, std::size_t piece, std::size_t readLimit,
                               unsigned threads) {
    std::size_t at = 0;
    std::string joined;
    text::TransformLinePieces(
        ReaderOf(text, readLimit, at), piece, "\n",
        [shift](std::string_view p, std::string& room) { return text::NormalizeTimesInto(p, shift, '.', room); },
        [&](std::string_view output) { joined += output; }, threads);
    return joined;
}

} // namespace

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

TEST(LinePieces, ThreadsGiveTheOneThreadOutputWhereverThePiecesEnd) {
    std::string schedule; // lines of every length from 1 to 40 bytes, so that times stand on every piece boundary
    for (int k = 0; schedule.size() < 5000; ++k)
        schedule += std::string(static_cast<std::size_t>(k % 37), k % 2 ? 'x' : ' ') + std::to_string(k % 30) +
                    (k % 3 ? ":" : ".") + std::to_string(10 + k % 90) + (k % 4 ? "\r\n" : "\n");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty input", ""},
        {"one time, no line end", "07:30"},
        {"a time on each side of each line end", "7:30\n8.45\r\n09:15:00\n23:59"},
        {"line ends only", "\n\n\r\n\n"},
        {"dates and times across lines", "25.12.15 07.30\n1.05.16\n12:00\n"},
        {"a line longer than any piece",
         "6:00\n" + std::string(3000, '-') + " 12:34 " + std::string(3000, '.') + "\n7:15"},
        {"no line end at all", std::string(2000, 'a') + " 10:20 " + std::string(2000, 'b')},
        {"schedule-like text", schedule},
    };
    for (const Case& c : cases) {
        for (const int shift : {0, 5, -30}) {
            const std::string expected = text::NormalizeTimes(c.text, shift, false, '.');
            for (const std::size_t piece : {1u, 2u, 5u, 64u, 1000u, 100000u}) {
                for (const std::size_t readLimit : {3u, 4096u}) {
                    for (const unsigned threads : {1u, 2u, 3u}) {
                        EXPECT_TRUE(NormalizedInPieces(c.text, shift, piece, readLimit, threads) == expected)
                            << c.name << ", shift " << shift << ", piece " << piece << ", reads of " << readLimit
                            << ", " << threads << " threads";
                    }
                }
            }
        }
    }
}

// With pieces of one byte every line is a piece of its own: the line that fails (reading it, working on it or putting
// its output) ends the run, and exactly the lines before it are put, whatever the threads.
TEST(LinePieces, AFailureStopsTheRunBehindThePiecesBeforeIt) {
    std::string text;
    for (int k = 0; k < 200; ++k)
        text += "line " + std::to_string(k) + (k == 150 ? " fails" : "") + "\n";
    const std::size_t failing = text.find("line 150 ");
    enum Stage { kRead, kWork, kPut };
    for (const Stage stage : {kRead, kWork, kPut}) {
        for (const unsigned threads : {1u, 2u, 3u}) {
            std::size_t at = 0;
            const text::ReadSome read = [&](char* to, std::size_t room) {
                if (stage == kRead && at == failing) throw std::runtime_error("cannot read");
                return ReaderOf(text, 1, at)(to, room);
            };
            const auto work = [&](std::string_view piece, std::string&) {
                if (stage == kWork && piece.find("fails") != std::string_view::npos)
                    throw std::runtime_error("cannot work");
                return piece;
            };
            std::string put;
            const auto take = [&](std::string_view output) {
                if (stage == kPut && output.find("fails") != std::string_view::npos)
                    throw std::runtime_error("cannot put");
                put += output;
            };
            const std::string where = "stage " + std::to_string(stage) + ", " + std::to_string(threads) + " threads";
            try {
                text::TransformLinePieces(read, 1, "\n", work, take, threads);
                ADD_FAILURE() << where << ": no failure came out";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), stage == kRead   ? "cannot read"
                                       : stage == kWork ? "cannot work"
                                                        : "cannot put")
                    << where;
            }
            EXPECT_EQ(put, text.substr(0, failing)) << where;
        }
    }
}
