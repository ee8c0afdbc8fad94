// A long text handed to an engine piece by piece, each piece ending behind a line break, for the engines whose rules
// never look past one: only a piece and the unfinished line behind it are held at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orlamo::text {

// Fills `to` with between 1 and `room` bytes of the input and returns how many; 0 at its end.
using ReadSome = std::function<std::size_t(char* to, std::size_t room)>;
// Takes one piece; it stays valid until the call returns.
using TakePiece = std::function<void(std::string_view piece)>;

// Reads the whole input and hands it to `take` in order, in pieces that each end behind a byte of `breaks` (all but
// the last): `piece` bytes are read at a time and cut behind the last such byte among them, the rest staying for the
// next piece; a line longer than `piece` makes a longer piece. The pieces joined are the input; an empty input makes
// none.
void ForEachLinePiece(const ReadSome& read, std::size_t piece, std::string_view breaks, const TakePiece& take);

// Makes the output of one piece, from that piece alone, in `room` or in whatever else stays untouched until the same
// thread calls again; returns it. Called from several threads at once, each with a `room` of its own.
using WorkOnPiece = std::function<std::string_view(std::string_view piece, std::string& room)>;
// Takes the output of one piece; it stays valid until the call returns.
using PutOutput = std::function<void(std::string_view output)>;

// The input cut into pieces as ForEachLinePiece cuts it, each piece turned into output by `work`, and the outputs
// handed to `put` in the order of the pieces, by up to `threads` threads (the calling one among them): in turn, each
// thread reads the next piece, then works on it while the others read or work, then puts its output in turn. `read`
// and `put` are called by one thread at a time. An input that ends within its first piece is done on the calling
// thread alone. When a call throws, the outputs of the pieces before its piece are still put, none after, and the
// exception is thrown again here.
void TransformLinePieces(const ReadSome& read, std::size_t piece, std::string_view breaks, const WorkOnPiece& work,
                         const PutOutput& put, unsigned threads);

} // namespace orlamo::text
