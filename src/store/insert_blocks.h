// Rows of INSERT ... VALUES of one shape sent to a store on a database server as one statement: an EXECUTE BLOCK
// whose parameters are the rows' values, so that the server compiles it once and runs it for many rows in one round
// trip each. A block's text depends only on the shape, on each column's kind (whole number or text), on the room
// of its texts (powers of two) and on which columns hold one value in all its rows (sent once), never on how many
// rows it takes: a block takes up to its capacity, and its first parameter says how many of its rows are meant (the
// parameters of the others are null). Each value reaches its column as the same value bound to the one-row
// statement would.
#pragma once

#include "store/value.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orlamo::store {

struct InsertBlock {
    std::string sql; // empty: the first row goes alone (it is the only one, or it is too large for a block)
    Params params;   // the row count, the values sent once, then each row's own values, null for the rows left unused
    std::size_t rows = 1;
};

// At most this many rows a block (the engine allows 256 tables referred to in one statement), and at most about
// this many bytes of parameters (the engine takes messages of at most 64 KB).
inline constexpr std::size_t kBlockRows = 128;
inline constexpr std::size_t kBlockMessageBytes = 60000;

// The block for the first rows of `rows` (each the values of one statement of the shape whose text up to and
// including VALUES is `head`); as many rows as one block takes, in order. The values of the rows a block takes are
// moved into it.
InsertBlock NextInsertBlock(std::string_view head, std::span<Params* const> rows);

} // namespace orlamo::store
