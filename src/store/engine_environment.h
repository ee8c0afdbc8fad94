// What the embedded engine needs from the process before it loads: a lock folder the user may write.
#pragma once

#include <string>

namespace orlamo::store {

// The engine's default lock folder belongs to root. When FIREBIRD_LOCK is not set, points it at a private folder
// of the user ($XDG_RUNTIME_DIR/orlamo-firebird, else /tmp/orlamo-firebird-<uid>, created 0700 and checked to be
// the user's own). Must run before the engine is first loaded; the store calls it before its first engine call.
// Returns the folder in use (empty when none could be prepared and the engine's default applies).
std::string PrepareEngineLockFolder();

} // namespace orlamo::store
