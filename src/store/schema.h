// The store's file, its creation script, opening or creating it at start, and the full reset.
#pragma once

#include "store/database.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Who the store is opened as: a store on a database server checks both; the embedded engine takes the name only.
struct StoreLogin {
    std::string user = kStoreUser;
    std::string password = kDefaultStorePassword;
};

// Attaches to the store at `location` as `login`. When that fails because the file does not exist,
// runs the creation script into a file of its own beside it ("<store>.creating.<pid>") and renames that into
// place once the whole script has run, so an interrupted creation never leaves a store behind; such leftovers
// of ended processes are removed here. When the file exists but cannot be opened (damaged, refused, held by
// another program), raises a StoreError in Russian naming the file, with the engine's reason; the file is never
// deleted or overwritten. A local store is marked open (OpenMarkerPath) until it is cleanly detached; when the
// mark of a process that has ended is found and no process that still runs holds the store, the store is validated
// page by page first and a damaged one is refused with DamagedStoreError. `script` replaces the creation script (tests
// only). A store on a database server (IsRemoteLocation) is shared by several desks: the first to find it missing
// creates it there with the creation script, in place (a server's file cannot be renamed from here); a desk that
// finds it being created meanwhile (its creation refused because the file now exists, or the schema not yet
// whole) waits until the creating desk has committed the script's last object, SOKR_BI. A creation that never
// completed (its desk or the server killed meanwhile) is dropped and made anew by the first desk that finds no
// other attachment on the unfinished store (one whose tables hold rows is never dropped); a store still unfinished
// while another attachment stays on it is refused after kUnfinishedStoreWaitSeconds. A server killed inside the
// CREATE DATABASE itself can leave a file the engine calls damaged: that one is refused as any damaged store.
Database OpenOrCreateStore(const std::string& location, const StoreLogin& login, std::string_view script = {});
// As SYSDBA.
Database OpenOrCreateStore(const std::string& location, const std::string& password, std::string_view script = {});

inline constexpr int kUnfinishedStoreWaitSeconds = 60;

// A file named as the store that does not begin as a database does (a wrong path, a copy cut short at its first
// page): told as no store, which the program neither uses nor changes, with what to do; `e` is the engine's refusal.
StoreError NotAStoreError(const std::string& location, const StoreError& e);
// The file that marks the store at `location` open: `location` + ".open", a line for each process that holds the
// store open (store/open_marker.h).
std::string OpenMarkerPath(const std::string& location);

// The user's message for a damaged store (Windows-1251): the file, that it is left as it is, what to do, and the
// first lines of `details` (the engine's, Windows-1251 like every store text) below.
StoreError DamagedStoreError(const std::string& location, const std::vector<std::string>& details,
                             std::vector<std::int64_t> codes = {});

// What ResetStore would delete, as `tx` sees the store: every programme, and among them the imported ones (which
// no server can send again).
struct ResetCounts {
    std::int64_t programmes = 0;
    std::int64_t imported = 0;
};
ResetCounts CountResetProgrammes(Transaction& tx);

// Deletes every programme (their broadcast items and the versions kept of them go with them), numbers broadcast items
// from 1 again, commits and starts the transaction anew. Abbreviation rules and auto-replace pairs are kept.
void ResetStore(Transaction& tx);

} // namespace orlamo::store
