// A termination request that arrives while the signals are held back (the store being opened or created) is not
// lost and does not reach the handler that was in place then: it waits and reaches the handler in place when the
// hold ends.
#include "app/termination.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_early = 0;
volatile std::sig_atomic_t g_late = 0;

TEST(TerminationSignalsHeld, RequestWaitsForTheHandlerInstalledBeforeTheHoldEnds) {
    struct sigaction early {
    }, late{}, previous{};
    early.sa_handler = [](int) { g_early = g_early + 1; };
    late.sa_handler = [](int) { g_late = g_late + 1; };
    sigaction(SIGTERM, &early, &previous);
    {
        orlamo::app::TerminationSignalsHeld held;
        raise(SIGTERM);
        EXPECT_EQ(g_early, 0);
        sigaction(SIGTERM, &late, nullptr); // what the engine's handler is replaced with
        EXPECT_EQ(g_late, 0);
    }
    EXPECT_EQ(g_early, 0);
    EXPECT_EQ(g_late, 1);
    raise(SIGTERM); // no longer held
    EXPECT_EQ(g_late, 2);
    sigaction(SIGTERM, &previous, nullptr);
}

} // namespace
