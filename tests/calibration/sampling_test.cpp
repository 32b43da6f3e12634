// The sampling of the calibration targets, report by report, on a screen
// without a window or a port (so nothing is drawn or sent): 25 pen-down
// reports dropped, 50 averaged, the next target at the lift. And the idle
// timer, at its real tick.

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <thread>

#include "cal4p.h"
#include "cal_support.h"
#include "sampling.h"

namespace {

using namespace std::chrono_literals;

unsigned long Packed(int x, int y)
{
    // Each value goes through uint16_t first: a negative y widened directly would sign-extend over
    // the x half. Packed(-100, -7) is 0xFF9CFFF9, with x in the high 16 bits and y in the low 16.
    return static_cast<unsigned long>(static_cast<uint16_t>(x)) << 16 | static_cast<uint16_t>(y);
}

// One touch: `reports` pen-down reports at (x, y), then a lift unless `hold`.
struct Touch
{
    int reports;
    int x;
    int y;
    // With hold the pen stays down, so the next Touch continues the same contact and the drop and
    // sample counts run on.
    bool hold = false;
};

class Sampling : public ::testing::Test
{
protected:
    // The scale outlives the fixture, so TearDown has to put it back for the tests that follow.
    void SetUp() override { zentapad::SetTimeScale(0.001); } // the beep's 200 ms
    void TearDown() override { zentapad::SetTimeScale(1.0); }

    void Down(int x, int y, int reports = 1)
    {
        for (int i = 0; i < reports; ++i) {
            // The callback answers 1 for ignored reports too; only a null context gives 0.
            EXPECT_EQ(CalGetPointCallback(&screen, 0x01, Packed(x, y)), 1);
        }
    }
    void Up() { EXPECT_EQ(CalGetPointCallback(&screen, 0x00, Packed(0, 0)), 1); }
    void Play(std::initializer_list<Touch> touches)
    {
        for (const Touch& touch : touches) {
            Down(touch.x, touch.y, touch.reports);
            if (!touch.hold) {
                Up();
            }
        }
    }

    caltest::QuietConsole console;
    CCal4P screen{nullptr, nullptr};
};

TEST_F(Sampling, SeventyFiveReportsTakeATargetAndSeventyFourDoNot)
{
    // 74 reports are 25 dropped and 49 sampled, while progress counts both kinds. The next one is
    // the 50th sample and takes the target.
    Down(500, 600, 74);
    EXPECT_EQ(screen.currentPoint, 0);
    EXPECT_EQ(screen.sampleCount, 49);
    EXPECT_EQ(screen.progress, 74);
    Down(500, 600);
    EXPECT_EQ(screen.currentPoint, 1);
    EXPECT_EQ(screen.progress, PROGRESS_TAKEN);
    EXPECT_EQ(screen.pointX[0], 500);
    EXPECT_EQ(screen.pointY[0], 600);
    EXPECT_EQ(screen.Finished, 0);
}

TEST_F(Sampling, ReportsAfterTheSeventyFifthAreIgnored)
{
    Down(500, 600, 75);
    // Far from (500, 600), so even one of these reaching the average would shift pointX[0].
    Down(9000, 9000, 30);
    EXPECT_EQ(screen.currentPoint, 1);
    EXPECT_EQ(screen.progress, PROGRESS_TAKEN);
    EXPECT_EQ(screen.pointX[0], 500);
    EXPECT_EQ(screen.sampleCount, 50);
    // The lift arms the next target: progress restarts and 25 reports are to be dropped again.
    // Until then the finished target keeps its 50 samples.
    Up();
    EXPECT_EQ(screen.progress, 0);
    EXPECT_EQ(screen.touching, 0);
    EXPECT_EQ(screen.skipping, 1);
    EXPECT_EQ(screen.skipLeft, 25);
}

TEST_F(Sampling, AnAverageIsTakenOverTheFiftySamplesAfterTheTwentyFifthReport)
{
    struct Row
    {
        const char* what;
        // The list only refers to its elements. They live as long as rows because rows is
        // aggregate-initialized in place; giving Row a constructor would leave the lists dangling.
        std::initializer_list<Touch> touches;
        int x;
        int y;
    };
    // In the first row x averages (25 * 100 + 25 * 101) / 50 = 100.5 and y 7.5, cut to 100 and 7;
    // rounding down would turn the second row's -100.5 into -101. In the third, the lift discards
    // the 49 samples of 3000. The last sums to 50 * 16383 = 819150, beyond 16 bits.
    const Row rows[] = {
        {"25 x 100 and 25 x 101 give 100",
         {{25, 4000, 4000, true}, {25, 100, 7, true}, {25, 101, 8}},
         100,
         7},
        {"negative values truncate toward zero",
         {{25, 0, 0, true}, {25, -100, -7, true}, {25, -101, -8}},
         -100,
         -7},
        {"a touch of 74 reports takes nothing; the next one drops 25 again",
         {{74, 3000, 3000}, {25, 2000, 2000, true}, {50, 321, 123}},
         321,
         123},
        {"a touch that ends while dropping takes nothing",
         {{10, 3000, 3000}, {75, 640, 480}},
         640,
         480},
        {"14-bit extremes", {{75, 16383, 16383}}, 16383, 16383},
    };
    for (const Row& row : rows) {
        // A new screen for each row, so that its target is number 0 and no samples carry over.
        CCal4P fresh(nullptr, nullptr);
        for (const Touch& touch : row.touches) {
            for (int i = 0; i < touch.reports; ++i) {
                CalGetPointCallback(&fresh, 0x01, Packed(touch.x, touch.y));
            }
            if (!touch.hold) {
                CalGetPointCallback(&fresh, 0x00, 0);
            }
        }
        EXPECT_EQ(fresh.currentPoint, 1) << row.what;
        EXPECT_EQ(fresh.pointX[0], row.x) << row.what;
        EXPECT_EQ(fresh.pointY[0], row.y) << row.what;
    }
}

TEST_F(Sampling, RunIsCompleteAtTheLastTargetAndEndsAtTheFollowingLift)
{
    Play({{75, 10, 20}, {75, 30, 40}, {75, 50, 60}});
    EXPECT_EQ(screen.Finished, 0);
    // Holding the pen separates the two steps: the 75th report sets Finished, and only the lift
    // sends the quit event.
    Play({{75, 70, 80, true}});
    EXPECT_EQ(screen.currentPoint, 4);
    EXPECT_EQ(screen.Finished, 1);
    EXPECT_EQ(screen.quitSent, 0);
    Up();
    EXPECT_EQ(screen.quitSent, 1);

    // A touch after the quit event adds nothing: every target is taken.
    Down(999, 999, 100);
    EXPECT_EQ(screen.currentPoint, 4);
    EXPECT_EQ(screen.sampleCount, 50);
    const int expectedX[] = {10, 30, 50, 70};
    const int expectedY[] = {20, 40, 60, 80};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(screen.pointX[n], expectedX[n]) << n;
        EXPECT_EQ(screen.pointY[n], expectedY[n]) << n;
    }

    screen.CalCalInfo();
    // All eight coordinates differ, so one per corner is enough to tell that target n went to
    // corner n.
    EXPECT_EQ(screen.calInfo.x0, 10);
    EXPECT_EQ(screen.calInfo.y1, 40);
    EXPECT_EQ(screen.calInfo.x2, 50);
    EXPECT_EQ(screen.calInfo.y3, 80);
}

TEST_F(Sampling, EveryPenDownRestartsTheIdleCount)
{
    // A nonzero start makes the reset visible; no timer thread runs here to change the count.
    screen.idleSeconds = 17;
    Down(1, 1);
    EXPECT_EQ(screen.idleSeconds, 0);
    EXPECT_EQ(screen.touching, 1);
    Up();
    EXPECT_EQ(screen.touching, 0);
}

TEST_F(Sampling, NullContextDoesNothing)
{
    EXPECT_EQ(CalGetPointCallback(nullptr, 0x01, Packed(1, 1)), 0);
    EXPECT_EQ(CalGetPointCallback(nullptr, 0x00, 0), 0);
}

} // namespace

namespace {

// The one run of the timer at its real tick; without a connection it only
// counts.
TEST(Timer, TicksOnceASecondAndStopsWithoutWaitingForTheTick)
{
    zentapad::SetTimeScale(1.0);
    CCal4P screen(nullptr, nullptr);
    screen.windowOpen = 1; // the count rests until the window is shown
    ASSERT_EQ(screen.StartTimerThread(), 1);
    // Halfway between the first tick at 1 s and the second at 2 s, which leaves about 500 ms for
    // scheduling delays either way.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(screen.idleSeconds, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(screen.StopTimerThread(), 1);
    // The next tick is about 500 ms away, so a stop that slept until it would miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(screen.timerExited, 1);
    // The thread is already gone, so a second stop has nothing to end and returns 0.
    EXPECT_EQ(screen.StopTimerThread(), 0);
}

} // namespace
