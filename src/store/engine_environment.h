// What the embedded engine needs from the process before it loads: a lock folder the user may write, and file
// names read as UTF-8.
#pragma once

#include <string>

namespace orlamo::store {

// The engine's default lock folder belongs to root. When FIREBIRD_LOCK is not set, points it at a private folder
// of the user ($XDG_RUNTIME_DIR/orlamo-firebird, else /tmp/orlamo-firebird-<uid>, created 0700 and checked to be
// the user's own). Must run before the engine is first loaded; the store calls it before its first engine call.
// Returns the folder in use (empty when none could be prepared and the engine's default applies).
std::string PrepareEngineLockFolder();

// The engine turns a file name into its own form through the process's character type: under the C locale a name
// with a Cyrillic letter is refused ("Cannot transliterate character between character sets"). File names here are
// UTF-8, so a process whose character type is not UTF-8 gets C.UTF-8 for it (nothing else of the locale changes).
// Runs with PrepareEngineLockFolder, before the engine's first call.
void UseUtf8FileNames();

} // namespace orlamo::store
