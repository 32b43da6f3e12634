// The scaled clock: sleeps, flag waits and the pace of a polling thread.

#include "clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<double> g_timeScale{1.0};

// One wake-up channel for every flag a request or a stop waits on: a waiter
// re-checks its own flag, so sharing it among ports costs a spurious wake at
// most. Stores go through the mutex so that a raise cannot slip between a
// waiter's check and its sleep.
std::mutex g_flagMutex;
std::condition_variable g_flagRaised;

std::chrono::steady_clock::duration ScaledUs(double us)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::micro>(us * zentapad::TimeScale()));
}

std::chrono::steady_clock::duration Scaled(int ms)
{
    return ScaledUs(ms * 1000.0);
}

int64_t ScaledNs(double us)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(ScaledUs(us)).count();
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

// The idle sleep is a futex wait on the bell: as cheap as a plain timed
// sleep (a condition variable's wait costs a quarter more per wake-up, and
// ten ports wake 2000 times a second), yet a ring ends it.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the futex works on the atomic's own word");

void Pace::Hurry(int ms)
{
    hurryUntilNs_.store(NowNs() + ScaledNs(ms * 1000.0), std::memory_order_relaxed);
    bell_.store(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<int*>(&bell_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Pace::Relax()
{
    hurryUntilNs_.store(0, std::memory_order_relaxed);
}

void Pace::Sleep(int idleMs, int busyUs)
{
    const int64_t hurryUntil = hurryUntilNs_.load(std::memory_order_relaxed);
    if (hurryUntil != 0 && NowNs() < hurryUntil) {
        bell_.store(0, std::memory_order_relaxed);
        std::this_thread::sleep_for(ScaledUs(busyUs));
        return;
    }
    // Rung since the last look: look again at once.
    if (bell_.exchange(0, std::memory_order_acquire) != 0) {
        return;
    }
    const int64_t ns = ScaledNs(idleMs * 1000.0);
    const timespec timeout{static_cast<time_t>(ns / 1000000000),
                           static_cast<long>(ns % 1000000000)};
    // Returns at once when the bell rings between the exchange and the wait.
    syscall(SYS_futex, reinterpret_cast<int*>(&bell_), FUTEX_WAIT_PRIVATE, 0, &timeout, nullptr, 0);
    bell_.store(0, std::memory_order_relaxed);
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
