// orlamo-cli sync: one synchronisation of a store with the service, headless, for scheduled overnight fetching.
#pragma once

#include "cli/context.h"

namespace orlamo::cli {

// `ctx.words` are the arguments after "sync" (Windows-1251). Status lines go to stdout, messages to stderr (both
// UTF-8 with --utf8). Returns 0 when the synchronisation ran to its end, 1 otherwise; bad options throw UsageError.
int RunSync(const Context& ctx);

} // namespace orlamo::cli
