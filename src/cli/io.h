// orlamo-cli's input and output: stdin read whole into one buffer (sized once when it is a file), output written
// with write(), and `normalize` without clean-up streamed in pieces, so a schedule of any size runs in constant
// memory.
#pragma once

#include "cli/context.h"

#include <string>
#include <string_view>

namespace orlamo::cli {

// Reads `fd` to its end; a UsageError when it cannot be read.
std::string ReadAll(int fd);
// Writes all of `data` to `fd`; std::runtime_error when it cannot.
void WriteAll(int fd, std::string_view data);
// Standard input into ctx.input, through the boundary (--utf8).
void LoadInput(Context& ctx);
// NormalizeTimes without clean-up from `in` to `out`, one piece at a time.
void StreamNormalize(int in, int out, int shift);

} // namespace orlamo::cli
