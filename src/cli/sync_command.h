// orlamo-cli sync: one synchronisation of a store with the service, headless, for scheduled overnight fetching.
#pragma once

#include <string>
#include <vector>

namespace orlamo::cli {

// `words` are the arguments after "sync" (Windows-1251). Status lines go to stdout, messages to stderr (both
// UTF-8 when `utf8`). Returns 0 when the synchronisation ran to its end, 1 otherwise; bad options throw UsageError.
int RunSync(const std::vector<std::string>& words, bool utf8);

} // namespace orlamo::cli
