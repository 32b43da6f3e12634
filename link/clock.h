#pragma once

// Every sleep and timed wait of the link goes through here, so that a test can
// run the module's slow timing (30 ms ticks, 5 ms polls) faster. The program
// never changes the scale.

#include <atomic>
#include <chrono>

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

} // namespace zentapad
