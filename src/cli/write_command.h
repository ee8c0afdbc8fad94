// orlamo-cli write: the document of the input lines, a PDF print proof among them (the toolkit's PDF writer).
#pragma once

#include "cli/context.h"

#include <string>

namespace orlamo::cli {

std::string CmdWrite(Context& ctx);

} // namespace orlamo::cli
