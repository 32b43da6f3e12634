#pragma once

// Helpers shared by the calibration tests: a console that takes no tone, a
// port on a fresh module simulator, a screen that reports its redraws, and
// pixels read back from the X server.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "beep.h"
#include "cal4p.h"
#include "clock.h"
#include "link_support.h"
#include "port.h"
#include "simulator.h"

namespace caltest {

using namespace std::chrono_literals;

// The beep goes to a plain file, which takes no tone request: a BEL on
// standard output instead, and never the machine's speaker.
class QuietConsole
{
public:
    QuietConsole()
    {
        char name[] = "/tmp/zentapad-console-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        path_ = name;
        zentapad::SetConsoleDevice(path_.c_str());
    }
    ~QuietConsole()
    {
        zentapad::SetConsoleDevice("/dev/console");
        std::filesystem::remove(path_);
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    std::string path_;
};

// A device whose module reports the area `rect` (a tagrectinfo's bytes).
inline zpsim::Profile DeviceWithArea(const zpsim::Bytes& rect, uint8_t xinerama = 0,
                                     uint8_t screenNo = 0)
{
    zpsim::DeviceProfile device;
    device.records[zpsim::kRect] = rect;
    device.xinerama = xinerama;
    device.screenNo = screenNo;
    zpsim::Profile profile;
    profile.devices = {device};
    return profile;
}

inline zpsim::Profile FullScreenDevice()
{
    return DeviceWithArea(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
}

// An EEPROM image with a distinct value in every word, adding up past 65535,
// and a valid checksum.
std::vector<uint16_t> EepromWithMarks();

// The simulator and an open port on its device 0, with time scaled.
class Module
{
public:
    explicit Module(zpsim::Profile profile, double timeScale) : sim(std::move(profile))
    {
        zentapad::SetTimeScale(timeScale);
        if (sim.ok()) {
            port = linktest::PortOn(sim);
            port->Open();
            port->StartReadThread();
        }
    }
    ~Module()
    {
        port.reset();
        zentapad::SetTimeScale(1.0);
    }

    // Every request the utility sent, in order: the module's request codes
    // in hex, EEPROM reads and writes as R and W with the address, runs of
    // consecutive addresses folded ("3D 49 3F 3D 3D 31 R0-63 W0-7 W63 43 3D")
    // and a second attempt at a word on its own ("W0-5 W5 W5 W6-40").
    std::string Requests() const;
    // The report-format values sent, in order.
    std::vector<uint64_t> BranchValues() const;

    zpsim::Simulator sim;
    std::unique_ptr<CPort> port;
};

// What a redraw drew, as a screen that counts them saw it.
struct DrawRecord
{
    int count = 0; // redraws so far
    int progress = 0;
    bool touching = false;
    int currentPoint = 0;
};

// The redraws of a watched screen, each finished on the server (XSync)
// before it is counted.
class DrawWatch
{
public:
    // Waits until the last redraw satisfies `done`.
    bool WaitForDraw(const std::function<bool(const DrawRecord&)>& done,
                     std::chrono::milliseconds timeout = 10s);
    DrawRecord LastDraw();

protected:
    void Drawn(CalMap& screen);

private:
    std::mutex mutex_;
    std::condition_variable drawn_;
    DrawRecord last_;
};

// A screen that counts its redraws and can run a step of the test's first.
template <class Screen> class Watched : public Screen, public DrawWatch
{
public:
    using Screen::Screen;

    void OnDraw() override
    {
        if (beforeDraw) {
            beforeDraw(*this);
        }
        Screen::OnDraw();
        Drawn(*this);
    }

    std::function<void(Watched&)> beforeDraw;
};
using WatchedCal4P = Watched<CCal4P>;

// Runs screen.Run() on a thread of its own, as the dialog's GUI thread would.
inline std::future<void> RunInBackground(CalMap& screen)
{
    return std::async(std::launch::async, [&screen] { screen.Run(); });
}

// The target centres of a 4-point screen over a window at (x, y) of size w x h,
// in root-window pixels.
struct Pixel
{
    int x;
    int y;
};
Pixel TargetPixel(int target, int x, int y, int w, int h);

// The panel as mounted over the 1280 x 1024 screen: offset and scaled, not
// an ideal one.
inline zpsim::ScreenTransform MountedPanel()
{
    zpsim::ScreenTransform panel;
    panel.left = 150;
    panel.right = 1890;
    panel.bottom = 120;
    panel.top = 1930;
    return panel;
}

// One touch that takes a target at `units`: 25 reports far off (to be
// dropped), then 50 jittering by one unit around the point, whose average is
// the point itself; then the lift unless the pen is held.
void TouchTarget(zpsim::Simulator& sim, zpsim::ScreenTransform::Units units, bool lift = true);

// A window's rectangle in root pixels, read from the server on a connection
// of the test's own.
CalRect WindowOnScreen(unsigned long window);

// Presses a key through the XTEST extension (xdotool), as a keyboard would.
bool PressKey(const char* keysym);

// The screens' colours as the test server's 24-bit TrueColor visual stores them.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kBackground = 0x40C0C0;

// Reads back pixels of the root window on a connection of the test's own.
class Screenshot
{
public:
    Screenshot(); // the whole root window
    ~Screenshot();
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;
    bool ok() const { return image_ != nullptr; }
    uint32_t at(int x, int y) const;

private:
    void* display_ = nullptr;
    void* image_ = nullptr;
};

// What a shot of the screen shows wrong; empty when it is right.
using ShotCheck = std::function<std::vector<std::string>(const Screenshot&)>;

// Judges a watched screen's picture. On a busy machine a shot may fall inside
// a redraw (each starts by clearing the window) or before redraws queued
// earlier, so a shot that fails is taken again after the next redraw, until
// one passes or no redraw follows within a second. What the last shot showed
// wrong.
std::vector<std::string> SettledShotFailures(DrawWatch& watch, const ShotCheck& check);

} // namespace caltest
