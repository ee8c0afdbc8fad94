// The store commands of orlamo-cli: export and glue the programmes of a date, XMLTV out and in, synchronise with the
// service, and validate the store. Each opens the store named by --db or the installation's own.
#pragma once

#include "cli/args.h"
#include "cli/context.h"
#include "store/database.h"

#include <string>

namespace orlamo::cli {

// "dd.mm.yyyy" as a date, or a UsageError naming `option`.
store::Date ParseListDate(const std::string& text, const std::string& option = "--date");
// The store a command works on: --db PATH (or a store on a server, host[/port]:path), else the installation's
// store, opened as --db-user / --db-password say (ReadStoreLogin); a missing file is bad input.
store::Database OpenCommandStore(const Args& args, const Context& ctx);

std::string CmdExport(Context& ctx);
std::string CmdGlue(Context& ctx);
// xmltv export | import: XMLTV out of and into the store.
std::string CmdXmltv(Context& ctx);
std::string CmdSync(Context& ctx);
std::string CmdCheck(Context& ctx);

} // namespace orlamo::cli
