// The receive thread's pace: a request's Hurry must end an idle sleep, and
// one that comes before the sleep must not be lost. The bounds are loose on
// purpose; how fast the pace is belongs to the benchmark.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clock.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kLongIdleMs = 20000;

TEST(Pace, HurryEndsAnIdleSleepInProgress)
{
    zentapad::Pace pace;
    const auto start = Clock::now();
    std::thread hurry([&pace] {
        std::this_thread::sleep_for(20ms);
        pace.Hurry(1000);
    });
    pace.Sleep(kLongIdleMs, 50);
    hurry.join();
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(Pace, HurryBeforeTheSleepIsNotLost)
{
    zentapad::Pace pace;
    pace.Hurry(0); // rings, though its short period is over at once
    const auto start = Clock::now();
    pace.Sleep(kLongIdleMs, 50);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(Pace, HurriedSleepsAreShortUntilRelaxed)
{
    zentapad::Pace pace;
    pace.Hurry(kLongIdleMs);
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) {
        pace.Sleep(kLongIdleMs, 50);
    }
    EXPECT_LT(Clock::now() - start, 5s);

    pace.Relax();
    const auto idle = Clock::now();
    pace.Sleep(50, 50);
    EXPECT_GE(Clock::now() - idle, 50ms);
}

} // namespace
