// The desk's own tables beside the service's: the pages of channels (DESK_PAGE, DESK_PAGE_CHANNEL) and the broadcast
// items a re-read or an import replaced (DESK_REPLACED_VERSION, DESK_REPLACED_P). They are made when missing, each time
// a store is opened; the service's scripts may write only PROGRAM, P, SOKR and REPL, so nothing they send changes
// these.
#pragma once

#include "store/database.h"

#include <cstdint>
#include <string_view>

namespace orlamo::store {

// The tables of our own.
inline constexpr std::string_view kDeskTableNames[] = {"DESK_PAGE", "DESK_PAGE_CHANNEL", "DESK_REPLACED_VERSION",
                                                       "DESK_REPLACED_P"};

// Makes the tables of our own that the store lacks, each in a transaction of its own. On a shared store another
// desk may be making them at the same moment: a table it made meanwhile is taken as made.
void EnsureDeskTables(Database& db);

// Before the broadcast items of programme `dateKey` are replaced (a re-read, an import): when the programme was
// exported or shown in a gluing, its items are kept as the version it had then, with that status;
// the items kept for it before are dropped unless they are the newest exported version and this one was only
// glued. A programme never exported or glued keeps nothing (there is nothing to compare its next version with).
void KeepReplacedItems(Transaction& tx, std::int64_t dateKey);

// Forgets every kept version (the full reset, with the programmes they belonged to).
void DropReplacedItems(Transaction& tx);

} // namespace orlamo::store
