// The commands of the printed night job: a glued day as the lines of the editor's text view (the abbreviated
// variant by default), and the store's two rule sets out to and in from TSV files.
#pragma once

#include "cli/context.h"

#include <string>

namespace orlamo::cli {

// day [--full] [--rules FILE [--pairs FILE]] [STORE]: a table on stdin as the text view's lines of a day gluing.
std::string CmdDay(Context& ctx);
// rules export|import abbreviations|replacements ...: the rules of SOKR and the pairs of REPL as TSV.
std::string CmdRules(Context& ctx);

} // namespace orlamo::cli
