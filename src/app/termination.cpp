// SIGTERM/SIGINT turned into an event-loop call through a self-pipe.
#include "app/termination.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace orlamo::app {

namespace {

// Read end, then write end; -1 means no pipe yet, so later calls reuse the first one.
int g_pipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work is allowed here; if the pipe is full the byte is dropped, but
    // those waiting already wake the loop.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void QuitOnTerminationSignals(std::function<void()> onSignal) {
    // On failure the signals keep their former handling and `onSignal` is discarded.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // One notifier for the process, owned by the application; a later call replaces the handler.
    static std::function<void()> handler;
    static QPointer<QSocketNotifier> notifier;
    handler = std::move(onSignal);
    if (!notifier) {
        notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char buf[64];
            // Empties the pipe, so two signals arriving before the loop runs give one call;
            // O_NONBLOCK makes the last read return instead of hanging.
            while (::read(g_pipe[0], buf, sizeof buf) > 0) {
            }
            if (handler) handler();
        });
    }
    // Installed last, once the pipe and handler exist.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGINT);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    // Restores the saved mask rather than unblocking, so nested holds work.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace orlamo::app
