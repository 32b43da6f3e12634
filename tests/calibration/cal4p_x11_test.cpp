// Whole 4-point runs in a real window on a real X server against the module
// simulator: the simulator touches the targets through a known mapping of
// screen pixels to controller units, and what reaches the module and the
// EEPROM must map the targets back. Time runs scaled down (the 1 s tick, the
// 200 ms beep, the module's 30 ms ticks).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <span>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "cal4p.h"
#include "cal_support.h"

namespace {

using namespace std::chrono_literals;
using caltest::Module;
using caltest::Pixel;
using caltest::Screenshot;
using caltest::WatchedCal4P;

// A tick of 50 ms: 30 idle seconds are 1.5 s, and a request waits 225 ms for
// its reply before it writes its frame again, which a busy machine still meets.
constexpr double kScale = 0.05;
// For tests that act while the pen rests silent on a target: its 30 silent
// ticks, which end the run, are then 3 s, far beyond a key press or a
// screenshot.
constexpr double kSilentPenScale = 0.1;

zpsim::ScreenTransform Panel()
{
    return caltest::MountedPanel();
}

void TouchTarget(zpsim::Simulator& sim, Pixel pixel, bool lift = true)
{
    caltest::TouchTarget(sim, Panel().toUnits(pixel.x, pixel.y), lift);
}

class Run : public ::testing::Test
{
protected:
    // `prepare` alters the screen before its run starts.
    void Start(const zpsim::Bytes& rect, const std::function<void(WatchedCal4P&)>& prepare = {},
               double scale = kScale)
    {
        // One module at a time: the device table has a fixed key.
        screen.reset();
        module.reset();
        module = std::make_unique<Module>(caltest::DeviceWithArea(rect), scale);
        ASSERT_TRUE(module->sim.ok()) << module->sim.error();
        screen = std::make_unique<WatchedCal4P>(module->port.get(), nullptr);
        if (prepare) {
            prepare(*screen);
        }
        run = caltest::RunInBackground(*screen);
        // The first redraw comes from the loop, after the callback is registered.
        ASSERT_TRUE(screen->WaitForDraw([](const auto& d) { return d.count > 0; }));
        eepromBefore = module->sim.eeprom(0);
    }
    bool Ended(std::chrono::milliseconds timeout = 10s)
    {
        return run.wait_for(timeout) == std::future_status::ready;
    }
    void TearDown() override
    {
        if (run.valid() && !Ended(0ms)) {
            caltest::PressKey("Escape"); // never leave the run behind
            run.wait();
        }
    }
    Pixel Target(int n)
    {
        const CalRect r = caltest::WindowOnScreen(screen->window);
        return caltest::TargetPixel(n, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    bool WroteNothing() const
    {
        const std::string requests = module->Requests();
        return requests.find("31") == std::string::npos &&
               requests.find('R') == std::string::npos && requests.find('W') == std::string::npos &&
               module->sim.eeprom(0) == eepromBefore && module->sim.syncCount(0) == 0;
    }

    caltest::QuietConsole console;
    std::unique_ptr<Module> module;
    std::unique_ptr<WatchedCal4P> screen;
    std::future<void> run;
    std::vector<uint16_t> eepromBefore;
};

TEST_F(Run, FourTouchedTargetsReachTheModuleAndTheEeprom)
{
    struct Row
    {
        const char* what;
        zpsim::Bytes rect;
        const char* areaRequests;
    };
    const Row rows[] = {
        {"full screen", zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0), "3D 49 3F 3D"},
        {"bottom-left quarter", zpsim::rectRecord(SPLIT_QUARTER3, 0, 0, 0, 0), "3D 49 3F 3D"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start(row.rect);
        std::vector<zpsim::ScreenTransform::Units> expected;
        for (int n = 0; n < 4; ++n) {
            const Pixel pixel = Target(n);
            expected.push_back(Panel().toUnits(pixel.x, pixel.y));
            TouchTarget(module->sim, pixel);
        }
        ASSERT_TRUE(Ended());

        EXPECT_EQ(screen->LoopEnded, 1);
        EXPECT_EQ(screen->Finished, 1);
        EXPECT_EQ(screen->Collapsed, 0);
        EXPECT_EQ(screen->Stored, 1);
        EXPECT_EQ(module->Requests(),
                  std::string(row.areaRequests) + " 3D 31 R0-63 W0-7 W63 43 3D");
        EXPECT_EQ(module->BranchValues(),
                  (std::vector<uint64_t>{REPORT_FORMAT_CAL4P, REPORT_FORMAT_CAL4P,
                                         BRANCH_ENABLE_POINT, BRANCH_DISABLE}));

        // The record the module holds maps the targets back within one unit.
        const zpsim::Bytes record = module->sim.record(0, zpsim::kCal);
        ASSERT_EQ(record.size(), 16u);
        const auto corner = [&](int i) {
            return static_cast<int16_t>(record[2 * i] | record[2 * i + 1] << 8);
        };
        for (int n = 0; n < 4; ++n) {
            EXPECT_NEAR(corner(2 * n), expected[n].x, 1) << "target " << n;
            EXPECT_NEAR(corner(2 * n + 1), expected[n].y, 1) << "target " << n;
        }

        // EEPROM words 0-7 in the order of points 0, 1, 3, 2; the rest as before.
        const std::vector<uint16_t> after = module->sim.eeprom(0);
        const int order[] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(after[2 * i], static_cast<uint16_t>(corner(2 * order[i]))) << i;
            EXPECT_EQ(after[2 * i + 1], static_cast<uint16_t>(corner(2 * order[i] + 1))) << i;
        }
        for (int a = 8; a < 63; ++a) {
            EXPECT_EQ(after[a], eepromBefore[a]) << "word " << a;
        }
        EXPECT_EQ(after[63],
                  zpsim::eepromChecksum(std::span<const uint16_t, 64>(after.data(), 64)));
        EXPECT_EQ(module->sim.syncCount(0), 1);
        screen.reset();
    }
}

// Taken targets, the pen still down on the last one, then a key. Escape
// abandons the run even now; a key with the screen's own quit keycode only
// ends the loop.
TEST_F(Run, KeyAfterTheLastTargetDecidesTheWriteBack)
{
    struct Row
    {
        const char* what;
        bool escape;
        int finished;
    };
    for (const Row& row : {Row{"Escape", true, 0}, Row{"keycode 81", false, 1}}) {
        SCOPED_TRACE(row.what);
        Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0), {}, kSilentPenScale);
        for (int n = 0; n < 4; ++n) {
            TouchTarget(module->sim, Target(n), n < 3);
        }
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!screen->Finished && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(screen->Finished, 1);
        if (row.escape) {
            ASSERT_TRUE(caltest::PressKey("Escape"));
        } else {
            Display* other = XOpenDisplay(nullptr);
            XEvent key{};
            key.xkey.type = KeyPress;
            key.xkey.window = screen->window;
            key.xkey.keycode = QUIT_KEYCODE;
            XSendEvent(other, screen->window, False, KeyPressMask, &key);
            XCloseDisplay(other);
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(screen->LoopEnded, 1);
        EXPECT_EQ(screen->Finished, row.finished);
        EXPECT_EQ(screen->Stored, row.finished);
        EXPECT_EQ(WroteNothing(), row.finished == 0);
        EXPECT_EQ(module->BranchValues().back(), BRANCH_DISABLE);
        screen.reset();
    }
}

// The last target is stored and beeped for before the run counts as
// complete; Escape during that beep still abandons the run.
TEST_F(Run, EscapeDuringTheLastBeepAbandonsTheRun)
{
    // A beep of a second at this scale, for the last target only: the
    // redraw that shows no target comes just before that beep, under the
    // screen's draw lock, which the beeping thread takes too.
    std::atomic<bool> lengthened{false};
    Start(
        zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0),
        [&lengthened](WatchedCal4P& s) {
            s.beforeDraw = [&lengthened](WatchedCal4P& drawn) {
                if (drawn.currentPoint == 4 && !lengthened.exchange(true)) {
                    drawn.beep->duration = 10'000;
                }
            };
        },
        kSilentPenScale);
    for (int n = 0; n < 4; ++n) {
        TouchTarget(module->sim, Target(n), n < 3);
    }
    ASSERT_TRUE(screen->WaitForDraw([](const auto& d) { return d.currentPoint == 4; }));
    ASSERT_EQ(screen->Finished, 0);
    ASSERT_TRUE(caltest::PressKey("Escape"));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(screen->Finished, 0);
    EXPECT_TRUE(WroteNothing());
}

TEST_F(Run, ThirtySecondsWithoutATouchEndTheRunOnce)
{
    Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(screen->LoopEnded, 1);
    EXPECT_EQ(screen->Finished, 0);
    EXPECT_EQ(screen->quitSent, 1);
    EXPECT_EQ(screen->idleSeconds, 30); // the count stopped at the quit event
    EXPECT_TRUE(WroteNothing());
    EXPECT_EQ(module->BranchValues(),
              (std::vector<uint64_t>{REPORT_FORMAT_CAL4P, REPORT_FORMAT_CAL4P, BRANCH_ENABLE_POINT,
                                     BRANCH_DISABLE}));
    EXPECT_EQ(screen->timerExited, 1);
}

// A module that answers nothing holds the run's first requests for longer
// than the time-out; the 30 seconds count from when the screen is shown.
TEST_F(Run, SilentModuleStillTimesOutOnceTheScreenIsShown)
{
    Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0),
          [this](WatchedCal4P&) { module->sim.addFault(0, {zpsim::Fault::Silent}); });
    ASSERT_TRUE(Ended());
    EXPECT_EQ(screen->LoopEnded, 1);
    EXPECT_EQ(screen->Finished, 0);
    EXPECT_EQ(screen->quitSent, 1);
}

// A pen held down keeps reporting, as a controller does while it is touched.
TEST_F(Run, PenHeldDownNeverTimesOut)
{
    Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    module->sim.touch(0, 1000, 1000, 10);
    ASSERT_TRUE(screen->WaitForDraw([](const auto& d) { return d.touching && d.progress >= 9; }));
    std::atomic<bool> held{true};
    std::thread pen([&] {
        while (held) {
            module->sim.touch(0, 1000, 1000);
            std::this_thread::sleep_for(2ms); // the pen's report rate, a fifth of a tick
        }
    });
    const bool ended = Ended(1s); // a hundred seconds of this run
    held = false;
    pen.join();
    EXPECT_FALSE(ended);
    EXPECT_EQ(screen->idleSeconds, 0);

    // After the lift the count starts again, and the run times out.
    module->sim.lift(0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(screen->Finished, 0);
    EXPECT_EQ(screen->idleSeconds, 30);
}

// A controller unplugged in the middle of a touch sends no pen-up. Its
// silence ends the run after 30 seconds, as an idle screen's would, while the
// screen stays as it was at the last report: the idle count, which drives the
// blinking and the time bar, stays at 0, and the silent count stops at the
// tick that posted the quit event. A pen gone silent on the last
// target ends the run as complete, so its result is written back.
TEST_F(Run, PenGoneSilentWithoutALiftEndsTheRun)
{
    struct Row
    {
        const char* what;
        int targetsTaken; // before the silent touch, each with its lift
        bool lastTargetTaken;
        int finished;
    };
    const Row rows[] = {
        {"a few reports on the first target", 0, false, 0},
        {"the last target taken", 3, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
        for (int n = 0; n < row.targetsTaken; ++n) {
            TouchTarget(module->sim, Target(n));
        }
        if (row.lastTargetTaken) {
            TouchTarget(module->sim, Target(row.targetsTaken), false);
        } else {
            const Pixel pixel = Target(row.targetsTaken);
            const auto units = Panel().toUnits(pixel.x, pixel.y);
            module->sim.touch(0, units.x, units.y, 9);
        }
        ASSERT_TRUE(screen->WaitForDraw([](const auto& d) { return d.touching; }));
        ASSERT_TRUE(Ended());
        EXPECT_EQ(screen->LoopEnded, 1);
        EXPECT_EQ(screen->Finished, row.finished);
        EXPECT_EQ(screen->quitSent, 1);
        EXPECT_EQ(screen->touching, 1);
        EXPECT_EQ(screen->idleSeconds, 0);
        EXPECT_EQ(screen->silentSeconds, 30);
        EXPECT_EQ(screen->Stored, row.finished);
        EXPECT_EQ(WroteNothing(), row.finished == 0);
        screen.reset();
    }
}

// All four targets touched at one spot give corners from which no mapping
// can be made: the run is complete, but nothing reaches the module or the
// controller, not even the sync.
TEST_F(Run, FourTargetsTouchedAtOneSpotWriteNothing)
{
    Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    const Pixel spot{640, 512};
    for (int n = 0; n < 4; ++n) {
        TouchTarget(module->sim, spot);
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(screen->LoopEnded, 1);
    EXPECT_EQ(screen->Finished, 1);
    EXPECT_EQ(screen->Collapsed, 1);
    EXPECT_EQ(screen->Applied, 0);
    EXPECT_EQ(screen->Stored, 0);
    EXPECT_EQ(module->Requests(), "3D 49 3F 3D 3D 3D");
    EXPECT_EQ(module->BranchValues(),
              (std::vector<uint64_t>{REPORT_FORMAT_CAL4P, REPORT_FORMAT_CAL4P, BRANCH_ENABLE_POINT,
                                     BRANCH_DISABLE}));
    EXPECT_TRUE(WroteNothing());
    EXPECT_EQ(module->sim.record(0, zpsim::kCal), zpsim::defaultRecord(zpsim::kCal));
}

// The screen in the middle of a touch on the first target: the pen is down,
// so the count rests and the screen stays as it is.
TEST_F(Run, ScreenShowsGridTargetProgressAndTimeBar)
{
    Start(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0), {}, kSilentPenScale);
    const Pixel target = Target(0);
    const auto units = Panel().toUnits(target.x, target.y);
    module->sim.touch(0, units.x, units.y, 30);
    ASSERT_TRUE(screen->WaitForDraw([](const auto& d) { return d.touching && d.progress == 30; }));

    const int cx = target.x; // 63, 949
    const int cy = target.y;
    struct Row
    {
        const char* what;
        int x;
        int y;
        uint32_t color;
    };
    const Row rows[] = {
        {"left grid line", 1280 * 102 / 2048, 500, caltest::kWhite},
        {"right grid line", 1280 * 1945 / 2048, 500, caltest::kWhite},
        {"top grid line", 640, 1024 * 102 / 2048, caltest::kWhite},
        {"bottom grid line", 640, 1024 * 1945 / 2048, caltest::kWhite},
        {"between the lines", 640, 500, caltest::kBackground},
        {"cross, right arm", cx + 15, cy, caltest::kWhite},
        {"cross, lower arm", cx, cy + 15, caltest::kWhite},
        {"cross, ring", cx + 24, cy - 1, caltest::kWhite},
        {"inside the ring, past the pie", cx + 10, cy + 10, caltest::kBackground},
        {"pie at nine o'clock", cx - 15, cy, caltest::kBlue},
        {"pie centre", cx - 2, cy - 1, caltest::kWhite},
        {"outside the ring", cx + 40, cy + 30, caltest::kBackground},
        {"time bar, full while touched", 640, 1023, caltest::kRed},
        {"time bar, right end", 1270, 1023, caltest::kRed},
        {"above the time bar", 640, 1015, caltest::kBackground},
    };
    const auto wrong = caltest::SettledShotFailures(*screen, [&](const Screenshot& shot) {
        std::vector<std::string> out;
        for (const Row& row : rows) {
            if (shot.at(row.x, row.y) != row.color) {
                out.push_back(row.what);
            }
        }
        return out;
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

} // namespace
