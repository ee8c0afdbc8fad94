// Wall-clock seconds, a millisecond tick count and sleeping, through a clock that tests can replace.
#pragma once

#include <cstdint>

namespace orlamo::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t NowSeconds() = 0;
    // Milliseconds since an arbitrary start; never goes backwards and does not wrap.
    virtual std::uint64_t TickCountMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

// The real clock (time(), CLOCK_MONOTONIC, nanosleep).
Clock& SystemClock();

// A clock that stands still until told: SleepMs returns at once and moves both readings forward.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t nowSeconds = 0, std::uint64_t tickMs = 0);
    std::int64_t NowSeconds() override;
    std::uint64_t TickCountMs() override;
    void SleepMs(int ms) override;
    void AdvanceMs(std::uint64_t ms);
    void SetNowSeconds(std::int64_t s);

private:
    std::int64_t seconds_;
    std::uint64_t tick_;
    std::uint64_t subSecondMs_ = 0;
};

// The clock every caller of the free functions below uses; nullptr puts the real clock back.
void SetClock(Clock* clock);
Clock& CurrentClock();

// Puts a clock in place for the life of the object and restores the former one afterwards.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

std::int64_t NowSeconds();
std::uint64_t TickCountMs();
void SleepMs(int ms);

} // namespace orlamo::platform
