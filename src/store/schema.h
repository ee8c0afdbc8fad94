// The store's file, its creation script, opening or creating it at start, and the full reset.
#pragma once

#include "store/database.h"

#include <string>

namespace orlamo::store {

inline constexpr const char* kStoreFileName = "ORB.gdb";
inline constexpr const char* kStoreUser = "SYSDBA";
inline constexpr const char* kDefaultStorePassword = "qobzerind";

// exeDir (with its trailing separator) + "ORB.gdb".
std::string StoreLocation(const std::string& exeDir);

// The script that creates the store: generators, the tables PROGRAM, P, REPL and SOKR, their keys, the cascade
// from PROGRAM to P, the index on P, and the triggers that number P and SOKR rows. Its CREATE DATABASE names
// 'ORB.GDB'; OpenOrCreateStore makes it create the location it was given instead.
const char* CreationScript();

// Attaches to the store at `location` as SYSDBA with `password`. When that fails because the file does not exist,
// runs the creation script to make it there and attaches to the result. When the file exists but cannot be
// opened (damaged, refused, held by another program), raises a StoreError naming the file and giving the engine's
// reason; the file is never deleted or overwritten. When the creation script fails, the file it made is removed
// again (it holds nothing yet) and the error propagates. `script` replaces the creation script (tests only).
Database OpenOrCreateStore(const std::string& location, const std::string& password, std::string_view script = {});

// Deletes every programme (their broadcast items go with them), numbers broadcast items from 1 again, commits and
// starts the transaction anew. Abbreviation rules and auto-replace pairs are kept.
void ResetStore(Transaction& tx);

} // namespace orlamo::store
