// The replaceable clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace orlamo::platform;

TEST(Clock, ManualClockDrivesWaitLoopsWithoutRealTime) {
    ManualClock manual(1'700'000'000, 5'000);
    {
        ScopedClock scope(manual);
        EXPECT_EQ(NowSeconds(), 1'700'000'000);
        // A ten-second wait in 10 ms slices, as the update swap does it.
        const std::uint64_t t0 = TickCountMs();
        int slices = 0;
        while (TickCountMs() - t0 < 10'000) {
            SleepMs(10);
            ++slices;
        }
        EXPECT_EQ(slices, 1000);
        EXPECT_EQ(NowSeconds(), 1'700'000'010);
        manual.AdvanceMs(999);
        EXPECT_EQ(NowSeconds(), 1'700'000'010);
        manual.AdvanceMs(1);
        EXPECT_EQ(NowSeconds(), 1'700'000'011);
        manual.SetNowSeconds(42);
        EXPECT_EQ(NowSeconds(), 42);
    }
    // The real clock is back.
    EXPECT_LE(std::abs(NowSeconds() - static_cast<std::int64_t>(std::time(nullptr))), 1);
}

TEST(Clock, RealTickCountMovesForwardBySleeps) {
    const std::uint64_t t0 = TickCountMs();
    SleepMs(20);
    EXPECT_GE(TickCountMs() - t0, 20u);
    SleepMs(0);
    SleepMs(-5); // nothing to wait for
}
