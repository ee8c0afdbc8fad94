// Ending the program on SIGTERM/SIGINT the same way as closing the main window (the store commits and
// detaches). The database engine installs handlers of its own for these signals that shut the engine down
// and leave the program running without it; ours replace them once the store is open.
#pragma once

#include <functional>

namespace orlamo::app {

// Installs the handlers; `onSignal` runs later on the event loop (never inside the signal handler). A later call
// replaces the former `onSignal`.
void QuitOnTerminationSignals(std::function<void()> onSignal);

} // namespace orlamo::app
