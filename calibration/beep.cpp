// The calibration beep: a tone request on the console, or a BEL on standard
// output where the console takes none.

#include "beep.h"

#include <atomic>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "clock.h"

namespace {

constexpr int PIT_CLOCK_HZ = 1193180; // the speaker counts periods of this clock
constexpr char BEL = 7;

std::atomic<const char*> g_consoleDevice{"/dev/console"};

} // namespace

namespace zentapad {

void SetConsoleDevice(const char* path)
{
    g_consoleDevice.store(path);
}

const char* ConsoleDevice()
{
    return g_consoleDevice.load();
}

} // namespace zentapad

CBeep::CBeep()
    : consoleFd(-1), frequency(1000), duration(200), count(1), interval(100), intervalAfterLast(0)
{
}

CBeep::~CBeep()
{
    if (consoleFd >= 0) {
        ioctl(consoleFd, KIOCSOUND, 0);
        close(consoleFd);
    }
}

int CBeep::Play()
{
    // Never as a controlling terminal: the utility usually runs without one,
    // and opening the console would make it ours.
    consoleFd = open(zentapad::ConsoleDevice(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (consoleFd < 0) {
        consoleFd = -1;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        if (ioctl(consoleFd, KIOCSOUND, PIT_CLOCK_HZ / frequency) < 0) {
            // No speaker behind the console: the terminal's bell instead.
            [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, &BEL, 1);
        }
        zentapad::SleepMs(duration);
        ioctl(consoleFd, KIOCSOUND, 0);
        if (i + 1 < count || intervalAfterLast != 0) {
            zentapad::SleepMs(interval);
        }
    }
    const int fd = consoleFd;
    consoleFd = -1;
    return close(fd);
}
