// The desk's commands of orlamo-cli over the store: pages of channels, what changed in a date's programmes, and the
// search of titles.
#pragma once

#include "cli/context.h"
#include "store/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orlamo::cli {

// pages | pages set NAME CHANNEL... | pages delete NAME
std::string CmdPages(Context& ctx);

// changes --date D [--page NAME] [--since-export] [--tsv]: what changed in the date's channel-days since they were
// last exported or glued, as the window's report or as TSV rows.
std::string CmdChanges(Context& ctx);
// find TEXT [--from D] [--to D] [--page NAME]: the titles found, one a line: day, channel, time, title.
std::string CmdFind(Context& ctx);

// The programmes page `name` stands for on `date`, in page order; the page's channels without a programme that day
// are named on stderr. No such page is bad input.
std::vector<std::int64_t> PageKeys(store::Transaction& tx, const std::string& name, const store::Date& date,
                                   const Context& ctx);

} // namespace orlamo::cli
