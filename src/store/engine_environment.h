// What the embedded engine needs from the process before it loads: a lock folder the user may write, file names
// read as UTF-8, and the server mode that decides whether several processes may open one local store.
#pragma once

#include <string>

namespace orlamo::store {

// The engine's default lock folder belongs to root. When FIREBIRD_LOCK is not set, points it at a private folder
// of the user, the same for each of the user's processes whatever their session (/tmp/orlamo-firebird-<uid>, created
// 0700 and checked to be the user's own; a fresh one when that name is taken by someone else). Must run before the
// engine is first loaded; the store calls it before its first engine call. Returns the folder in use (empty when none
// could be prepared and the engine's default applies).
std::string PrepareEngineLockFolder();

// The engine turns a file name into its own form through the process's character type: under the C locale a name
// with a Cyrillic letter is refused ("Cannot transliterate character between character sets"). File names here are
// UTF-8, so a process whose character type is not UTF-8 gets C.UTF-8 for it (nothing else of the locale changes).
// Runs with PrepareEngineLockFolder, before the engine's first call.
void UseUtf8FileNames();

// How a local store is opened: by one process at a time (the engine's Super mode, which refuses a second process
// with "Database already opened with engine instance, incompatible with current"), or by several processes of the
// user at once (its SuperClassic mode: each process an engine of its own, coordinated through the one lock folder),
// so that a night job works beside an open desk. Set before the engine is first loaded; every process that opens a
// store must run in the same mode, since the engine refuses one of the other mode while the store is open.
enum class LocalStoreSharing { OneProcess, SeveralProcesses };
void SetLocalStoreSharing(LocalStoreSharing sharing);
LocalStoreSharing CurrentLocalStoreSharing();

// For SeveralProcesses: unless FIREBIRD names a root of the user's choice, points it at a private copy of the engine's
// root folder in the lock folder (links to the installed root's files, and its configuration with "ServerMode =
// SuperClassic" added). Returns the root in use (empty when the installed root is unknown or the copy could not be
// made: the engine's own configuration applies). Runs with PrepareEngineLockFolder, before the engine's first call.
std::string PrepareSharedEngineRoot(const std::string& lockFolder);
// For OneProcess: a FIREBIRD that names a private root of PrepareSharedEngineRoot (inherited from a process that
// shares stores) is unset, so that the installed configuration applies.
void LeaveSharedEngineRoot(const std::string& lockFolder);

} // namespace orlamo::store
