// A desk's write to a table that other desks share, in a short transaction of its own that holds the table
// reserved, so that two desks' writes come one after the other and each sees what the other committed.
#pragma once

#include "store/database.h"

#include <functional>
#include <string>

namespace orlamo::rules {

// Runs `write` in a short transaction that holds `table` reserved (protected write: others may read it, and wait
// to write it) from its start to its end. `write` compares what the store holds now with what the desk read and
// writes only when they are equal: it returns false when they differ, having written nothing. Its work is
// committed when it returns true, and rolled back when it returns false or throws. The desk's long transaction is
// committed first: nothing of this desk may hold the table against its own reservation.
bool WriteReserved(store::Database& db, store::Transaction& desk, const std::string& table,
                   const std::function<bool(store::Transaction&)>& write);

} // namespace orlamo::rules
