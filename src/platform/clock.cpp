// The real clock and the replaceable current clock.
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace orlamo::platform {

namespace {

// Supplies the time through one replaceable pointer: the free functions ask CurrentClock on every
// call, which gives the installed clock or, when there is none, the real one. An installed clock
// is borrowed and must outlive its time in place.
class RealClock : public Clock {
public:
    std::int64_t NowSeconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
    std::uint64_t TickCountMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    }
    void SleepMs(int ms) override {
        if (ms <= 0) return;
        // Split because nanoseconds must stay below one second: 1500 ms becomes 1 s and 500000000
        // ns.
        timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
        // A signal ends the sleep early; nanosleep then leaves the remainder in left, and the loop
        // sleeps that.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

std::atomic<Clock*> g_clock{nullptr};

} // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

ManualClock::ManualClock(std::int64_t nowSeconds, std::uint64_t tickMs) : seconds_(nowSeconds), tick_(tickMs) {}

std::int64_t ManualClock::NowSeconds() {
    return seconds_;
}

std::uint64_t ManualClock::TickCountMs() {
    return tick_;
}

void ManualClock::SleepMs(int ms) {
    if (ms > 0) AdvanceMs(static_cast<std::uint64_t>(ms));
}

void ManualClock::AdvanceMs(std::uint64_t ms) {
    tick_ += ms;
    subSecondMs_ += ms;
    // Carries whole seconds only: two steps of 600 ms add 0, then 1, and leave 200 ms for the next
    // step.
    seconds_ += static_cast<std::int64_t>(subSecondMs_ / 1000);
    subSecondMs_ %= 1000;
}

void ManualClock::SetNowSeconds(std::int64_t s) {
    seconds_ = s;
    subSecondMs_ = 0;
}

void SetClock(Clock* clock) {
    g_clock.store(clock);
}

Clock& CurrentClock() {
    Clock* c = g_clock.load();
    return c ? *c : SystemClock();
}

// Nested scopes must end in reverse order, since each puts back the clock it found.
ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() {
    g_clock.store(previous_);
}

std::int64_t NowSeconds() {
    return CurrentClock().NowSeconds();
}

std::uint64_t TickCountMs() {
    return CurrentClock().TickCountMs();
}

void SleepMs(int ms) {
    CurrentClock().SleepMs(ms);
}

} // namespace orlamo::platform
