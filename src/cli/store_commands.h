// The store commands of orlamo-cli: export and glue the programmes of a date, XMLTV out and in, synchronise with the
// service, and validate the store. Each opens the store named by --db or the installation's own.
#pragma once

#include "cli/context.h"

#include <string>

namespace orlamo::cli {

std::string CmdExport(Context& ctx);
std::string CmdGlue(Context& ctx);
// xmltv export | import: XMLTV out of and into the store.
std::string CmdXmltv(Context& ctx);
std::string CmdSync(Context& ctx);
std::string CmdCheck(Context& ctx);

} // namespace orlamo::cli
