// Ending the program on SIGTERM/SIGINT the same way as closing the main window (the store commits and
// detaches). The database engine installs handlers of its own for these signals that shut the engine down
// and leave the program running without it; ours replace them once the store is open.
#pragma once

#include <csignal>
#include <functional>

namespace orlamo::app {

// Installs the handlers; `onSignal` runs later on the event loop (never inside the signal handler). A later call
// replaces the former `onSignal`.
void QuitOnTerminationSignals(std::function<void()> onSignal);

// Holds SIGTERM and SIGINT back while it lives, in this thread and in the threads started meanwhile (the engine's
// own among them): a request that arrives while the store is being opened or created waits, and reaches the
// handlers installed by then instead of shutting the engine down half-way.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

} // namespace orlamo::app
