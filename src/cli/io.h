// orlamo-cli's input and output: stdin read whole into one buffer (sized once when it is a file), output written
// with write(), and the commands whose rules never look past a line end (`normalize` without clean-up, `pattern`
// with most pairs) streamed in pieces, so a schedule of any size runs in constant memory.
#pragma once

#include "cli/context.h"
#include "text/pattern_engine.h"

#include <string>
#include <string_view>

namespace orlamo::cli {

// Reads `fd` to its end; a UsageError when it cannot be read.
std::string ReadAll(int fd);
// Writes all of `data` to `fd`; std::runtime_error when it cannot.
void WriteAll(int fd, std::string_view data);
// Reads `fd` to its end and forgets what it read; a UsageError when it cannot be read.
void DiscardAll(int fd);
// Standard input into ctx.input, through the boundary (--utf8).
void LoadInput(Context& ctx);
// NormalizeTimes without clean-up from `in` to `out`, one piece at a time; a long input's pieces are worked on by
// several threads at once (one a processor), written in order.
void StreamNormalize(int in, int out, int shift);
// The pair applied to all of `in` as one subject, written to `out` one piece at a time. Only for a pair whose
// matches stay within a line and never expand to "Del" (MatchesWithinLines, MayExpandToDel).
void StreamPattern(int in, int out, const text::PatternPair& pair);

} // namespace orlamo::cli
