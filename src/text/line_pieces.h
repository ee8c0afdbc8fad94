// A long text handed to an engine piece by piece, each piece ending behind a line break, for the engines whose rules
// never look past one: only a piece and the unfinished line behind it are held at a time.
#pragma once

#include <cstddef>
#include <functional>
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

} // namespace orlamo::text
