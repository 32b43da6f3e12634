#pragma once

// Every sleep and timed wait of the link goes through here, so that a test can
// run the module's slow timing (30 ms ticks, 5 ms polls) faster. The program
// never changes the scale.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zentapad {

// Multiplies every duration below; 1.0 unless a test sets it.
void SetTimeScale(double scale);
double TimeScale();

// Sleeps `ms` milliseconds of scaled time.
void SleepMs(int ms);

// Waits up to `ms` milliseconds of scaled time for `flag` to become non-zero;
// returns as soon as it is raised through RaiseFlag. True when it is set.
bool WaitForFlag(const std::atomic<unsigned short>& flag, int ms);
// The same, up to a point in time.
bool WaitForFlagUntil(const std::atomic<unsigned short>& flag,
                      std::chrono::steady_clock::time_point deadline);

// The pace of a thread that polls: the idle period between its looks, or a
// short one while someone waits for what it looks for. Hurry asks for the
// short one for a while and ends an idle sleep at once, so the poller looks
// within microseconds instead of at its next idle look. The idle sleep costs
// what a plain timed sleep costs.
class Pace
{
public:
    // The short period for `ms` milliseconds of scaled time from now.
    void Hurry(int ms);
    // The idle period again.
    void Relax();
    // Sleeps until the next look: `busyUs` microseconds while hurried, else
    // `idleMs` milliseconds or until Hurry is called (both scaled).
    void Sleep(int idleMs, int busyUs);

private:
    std::atomic<int> bell_{0};             // 1 once Hurry rang; the idle sleep waits on it
    std::atomic<int64_t> hurryUntilNs_{0}; // steady clock
};

} // namespace zentapad

// The tick of every wait for a flag: a request's reply, the receive thread's end.
constexpr int WAIT_TICK_MS = 30;

// Waits up to `ticks` ticks of WAIT_TICK_MS for `flag` to become non-zero;
// 1 when it did. Wakes as soon as the flag is raised through RaiseFlag.
int BusyWaitResponse(std::atomic<unsigned short>* flag, int ticks);
// Stores `value` into a flag that BusyWaitResponse may be waiting on.
void RaiseFlag(std::atomic<unsigned short>* flag, unsigned short value);
