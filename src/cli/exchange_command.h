// orlamo-cli exchange: one request to the service, its payload on stdout byte for byte.
#pragma once

#include "cli/context.h"

#include <string>

namespace orlamo::cli {

std::string CmdExchange(Context& ctx);

} // namespace orlamo::cli
