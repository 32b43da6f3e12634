#include "clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::atomic<double> g_timeScale{1.0};

// One wake-up channel for every flag a request or a stop waits on: a waiter
// re-checks its own flag, so sharing it among ports costs a spurious wake at
// most. Stores go through the mutex so that a raise cannot slip between a
// waiter's check and its sleep.
std::mutex g_flagMutex;
std::condition_variable g_flagRaised;

std::chrono::steady_clock::duration Scaled(int ms)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(ms * zentapad::TimeScale()));
}

} // namespace

namespace zentapad {

void SetTimeScale(double scale)
{
    g_timeScale.store(std::max(scale, 0.0));
}

double TimeScale()
{
    return g_timeScale.load();
}

void SleepMs(int ms)
{
    if (ms > 0) {
        std::this_thread::sleep_for(Scaled(ms));
    }
}

bool WaitForFlag(const std::atomic<unsigned short>& flag, int ms)
{
    return WaitForFlagUntil(flag, std::chrono::steady_clock::now() + Scaled(std::max(ms, 0)));
}

bool WaitForFlagUntil(const std::atomic<unsigned short>& flag,
                      std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(g_flagMutex);
    return g_flagRaised.wait_until(lock, deadline,
                                   [&flag] { return flag.load(std::memory_order_acquire) != 0; });
}

} // namespace zentapad

void RaiseFlag(std::atomic<unsigned short>* flag, unsigned short value)
{
    {
        std::lock_guard lock(g_flagMutex);
        flag->store(value, std::memory_order_release);
    }
    g_flagRaised.notify_all();
}

// Keeps the tick structure of the module's protocol (the flag is first looked
// at one tick after the call, at most `ticks` ticks in all), but a raised flag
// ends the tick it falls in at once. Tick boundaries are counted from the
// call, so a late wake-up does not stretch the whole wait.
int BusyWaitResponse(std::atomic<unsigned short>* flag, int ticks)
{
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 1; tick <= ticks; ++tick) {
        if (zentapad::WaitForFlagUntil(*flag, start + tick * Scaled(WAIT_TICK_MS))) {
            return 1;
        }
    }
    return 0;
}
