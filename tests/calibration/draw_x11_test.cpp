// The draw test in a real window on a real X server against the module
// simulator: touch reports of both contacts and of the kinds 30 and 31 go
// through the simulator, and the strokes are read back from the screen's
// pixels. The window covers the whole 1280 x 1024 screen, so a 2048th of
// the window is 0.625 pixels across and half a pixel down.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <X11/Xlib.h>

#include "cal_support.h"
#include "draw.h"

namespace {

using namespace std::chrono_literals;
using caltest::Module;
using caltest::Screenshot;

constexpr double kScale = 0.02;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

enum Kind
{
    Contact0 = 0,
    Contact1 = 1,
    Anchor = 30,
    Outline = 31,
};
constexpr bool kDown = true;
constexpr bool kUp = false;

// A draw test that counts the reports it has drawn, each finished on the
// server before it is counted.
class DrawScreen : public caltest::Watched<CDrawTest>
{
public:
    using Watched::Watched;

    int DoCalibration(PointCallback) override { return CDrawTest::DoCalibration(Counted); }

    bool WaitForReports(int n)
    {
        std::unique_lock lock(mutex_);
        return drawn_.wait_for(lock, 10s, [&] { return reports_ >= n; });
    }

private:
    static int Counted(void* context, unsigned long status, unsigned long xy)
    {
        const int result = DrawPointCallback(context, status, xy);
        auto* screen = static_cast<DrawScreen*>(static_cast<CalMap*>(context));
        XSync(screen->display, False);
        {
            std::lock_guard lock(screen->mutex_);
            ++screen->reports_;
        }
        screen->drawn_.notify_all();
        return result;
    }

    std::mutex mutex_;
    std::condition_variable drawn_;
    int reports_ = 0;
};

struct Pixel
{
    int x;
    int y;
};

Pixel Middle(Pixel a, Pixel b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

class DrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.sim.ok()) << module.sim.error();
        screen = std::make_unique<DrawScreen>(module.port.get(), nullptr);
        run = caltest::RunInBackground(*screen);
        ASSERT_TRUE(screen->WaitForDraw([](const auto& d) { return d.count > 0; }));
        const CalRect window = caltest::WindowOnScreen(screen->window);
        ASSERT_EQ(window.left, 0);
        ASSERT_EQ(window.top, 0);
        ASSERT_EQ(window.right, kWidth);
        ASSERT_EQ(window.bottom, kHeight);
        eepromBefore = module.sim.eeprom(0);
    }
    void TearDown() override
    {
        if (run.valid() && !Ended(0ms)) {
            caltest::PressKey("Escape");
            run.wait();
        }
    }
    bool Ended(std::chrono::milliseconds timeout = 10s)
    {
        return run.wait_for(timeout) == std::future_status::ready;
    }

    // One report at a window pixel (x a multiple of 5, so that it is a
    // whole number of 2048ths), drawn before this returns. Y counts upward
    // from the bottom edge, but for the kinds 30 and 31 downward from the top.
    void Report(int kind, bool down, Pixel at)
    {
        const int x = at.x * 2048 / kWidth;
        const int y = kind == Anchor || kind == Outline ? at.y * 2 : 2048 - at.y * 2;
        module.sim.sendPoint(0, static_cast<uint8_t>(kind << 2 | (down ? 1 : 0)), x, y);
        ASSERT_TRUE(screen->WaitForReports(++sent));
    }

    static void ExpectColors(const std::vector<std::pair<Pixel, uint32_t>>& expected)
    {
        Screenshot shot;
        ASSERT_TRUE(shot.ok());
        for (const auto& [at, color] : expected) {
            EXPECT_EQ(shot.at(at.x, at.y), color) << "at " << at.x << ", " << at.y;
        }
    }

    caltest::QuietConsole console;
    Module module{caltest::FullScreenDevice(), kScale};
    std::unique_ptr<DrawScreen> screen;
    std::future<void> run;
    std::vector<uint16_t> eepromBefore;
    int sent = 0;
};

// Between the grid lines (every 160 pixels across, every 128 down).
constexpr Pixel kA{500, 200};
constexpr Pixel kB{600, 200};
constexpr Pixel kC{700, 300};
constexpr Pixel kD{300, 420};

// The command cells and their bands: grid row 6 (768..896 down), columns 1
// (160..320 across) and 6 (960..1120).
constexpr Pixel kInClear{240, 830};
constexpr Pixel kInQuit{1040, 830};
constexpr Pixel kOnQuitBorder{960, 830};

TEST_F(DrawTest, WindowShowsTheGridTheCommandCellsAndTheirLettersWithoutATimeBar)
{
    Screenshot shot;
    ASSERT_TRUE(shot.ok());
    struct Row
    {
        const char* what;
        Pixel at;
        uint32_t color;
    };
    const Row rows[] = {
        {"grid line across", {400, 128}, caltest::kWhite},
        {"grid line down", {160, 60}, caltest::kWhite},
        {"right edge", {1279, 60}, caltest::kWhite},
        {"bottom edge, where a time bar would be", {640, 1023}, caltest::kWhite},
        {"inside a cell", {400, 60}, caltest::kBackground},
        {"clear cell", {300, 780}, caltest::kBlue},
        {"quit cell", {1100, 780}, caltest::kBlue},
        {"the cell next to the clear cell", {400, 780}, caltest::kBackground},
        {"the clear cell's border line", {320, 780}, caltest::kWhite},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shot.at(row.at.x, row.at.y), row.color) << row.what;
    }
    // The letters stand left in their cells: "C" from x = 220, "Q" from
    // x = 1020, on the baseline y = 848, in the 24-pixel font.
    const auto whiteIn = [&](int left) {
        int white = 0;
        for (int x = left; x < left + 12; ++x) {
            for (int y = 826; y < 848; ++y) {
                white += shot.at(x, y) == caltest::kWhite ? 1 : 0;
            }
        }
        return white;
    };
    EXPECT_GT(whiteIn(220), 10);
    EXPECT_GT(whiteIn(1020), 10);
    EXPECT_EQ(screen->timerRunning, 0);
}

// Y of a contact counts upward from the bottom edge: kA lies in the upper
// half of the window.
TEST_F(DrawTest, StrokeStartsWithABlackMarkGoesOnInYellowAndEndsWithARedMark)
{
    Report(Contact0, kDown, kA);
    ExpectColors({{{kA.x + 2, kA.y}, caltest::kBlack},
                  {{kA.x, kA.y - 2}, caltest::kBlack},
                  {Middle(kA, kB), caltest::kBackground}});

    Report(Contact0, kDown, kB);
    Report(Contact0, kUp, kC);
    ExpectColors({{Middle(kA, kB), caltest::kYellow},
                  {{kB.x + 2, kB.y}, caltest::kBackground}, // no mark where the pen moves on
                  {Middle(kB, kC), caltest::kYellow},
                  {{kC.x + 2, kC.y}, caltest::kRed},
                  {{kC.x, kC.y + 2}, caltest::kRed}});

    // The next touch starts a new stroke: no line from the lift point.
    Report(Contact0, kDown, kD);
    ExpectColors({{{kD.x + 2, kD.y}, caltest::kBlack}, {Middle(kC, kD), caltest::kBackground}});
    EXPECT_FALSE(Ended(0ms));
}

// The kinds 2 to 29 and a lift without a stroke draw nothing, and the lift
// neither wipes nor ends the test, even inside a command band.
TEST_F(DrawTest, ReportsWithoutAStrokeDrawNothing)
{
    Report(Contact0, kDown, kA);
    Report(Contact0, kDown, kB);
    Report(Contact0, kUp, kB);
    Report(Contact0, kUp, kInClear);
    Report(Contact0, kUp, kInQuit);
    Report(Contact1, kUp, kC);
    Report(2, kDown, kC);
    Report(29, kDown, kD);
    Report(2, kDown, kD);
    EXPECT_FALSE(Ended(100ms));
    ExpectColors({{Middle(kA, kB), caltest::kYellow}, // not wiped
                  {{kInClear.x + 2, kInClear.y}, caltest::kBlue},
                  {{kInQuit.x + 2, kInQuit.y}, caltest::kBlue},
                  {{kC.x + 2, kC.y}, caltest::kBackground},
                  {{kD.x + 2, kD.y}, caltest::kBackground},
                  {Middle(kC, kD), caltest::kBackground}});
}

// Only where a stroke is lifted counts.
TEST_F(DrawTest, StrokeLiftedInsideTheClearCellWipesTheDrawing)
{
    struct Row
    {
        const char* what;
        Pixel from;
        Pixel lift;
        bool wiped;
    };
    const Row rows[] = {
        {"from the clear cell, lifted outside", kInClear, kD, false},
        {"from the quit cell, lifted outside", kInQuit, kD, false},
        {"lifted on the quit cell's border line", kD, kOnQuitBorder, false},
        {"lifted inside the clear cell", kD, kInClear, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Report(Contact0, kDown, kA);
        Report(Contact0, kDown, kB);
        Report(Contact0, kUp, kB);
        Report(Contact0, kDown, row.from);
        Report(Contact0, kUp, row.lift);
        EXPECT_FALSE(Ended(50ms));
        ExpectColors({{Middle(kA, kB), row.wiped ? caltest::kBackground : caltest::kYellow},
                      {{kInClear.x + 30, kInClear.y}, caltest::kBlue}});
    }
}

// A lift in the quit cell ends the run like every other: the report format
// twice, then BRANCH_ENABLE_POINT and BRANCH_DISABLE, and no write-back.
TEST_F(DrawTest, StrokeLiftedInsideTheQuitCellEndsTheTestWithoutWritingAnything)
{
    Report(Contact0, kDown, kD);
    Report(Contact0, kDown, kInQuit);
    Report(Contact0, kUp, kInQuit);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(screen->LoopEnded, 1);
    EXPECT_EQ(screen->Finished, 0);
    EXPECT_EQ(screen->Stored, 0);
    EXPECT_EQ(module.Requests(), "3D 49 3F 3D 3D 3D");
    EXPECT_EQ(module.BranchValues(), (std::vector<uint64_t>{REPORT_FORMAT_DRAW, REPORT_FORMAT_DRAW,
                                                            BRANCH_ENABLE_POINT, BRANCH_DISABLE}));
    EXPECT_EQ(module.sim.eeprom(0), eepromBefore);
    EXPECT_EQ(module.sim.syncCount(0), 0);
}

// Contact 1 draws in red, and neither contact moves or ends the other's stroke.
TEST_F(DrawTest, TwoContactsDrawIndependentStrokes)
{
    const Pixel p{500, 500};
    const Pixel q{600, 560};
    const Pixel r{700, 600};
    Report(Contact0, kDown, kA);
    Report(Contact1, kDown, p);
    Report(Contact1, kDown, q);
    Report(Contact0, kDown, kB);
    Report(Contact1, kUp, r);
    Report(Contact0, kDown, kC);
    ExpectColors({{{p.x + 2, p.y}, caltest::kBlack},
                  {Middle(p, q), caltest::kRed},
                  {Middle(q, r), caltest::kRed},
                  {{r.x + 2, r.y}, caltest::kRed},
                  {Middle(kA, kB), caltest::kYellow},
                  {Middle(kB, kC), caltest::kYellow},
                  {Middle(q, kB), caltest::kBackground},
                  {Middle(kB, r), caltest::kBackground}});
}

// Kind 30 counts Y downward from the top edge, wipes the window, and moves
// contact 0's last point to where it lands.
TEST_F(DrawTest, Kind30WipesAndAnchorsTheStrokeInProgress)
{
    const Pixel anchor{400, 600};
    Report(Contact0, kDown, kA);
    Report(Contact0, kDown, kB);
    Report(Anchor, kDown, anchor);
    Report(Anchor, kUp, kD); // does nothing
    Report(Contact0, kDown, kC);
    ExpectColors({{Middle(kA, kB), caltest::kBackground},
                  {Middle(anchor, kC), caltest::kYellow},
                  {Middle(kB, kC), caltest::kBackground},
                  {{kD.x + 2, kD.y}, caltest::kBackground}});
}

// Outlines from the anchor stay until the kind-31 lift wipes them all. An
// outline whose point lies right of or above the anchor is the same
// rectangle, spanned by the two points.
TEST_F(DrawTest, Kind31OutlinesStayUntilItsLiftWipesThem)
{
    const Pixel anchor{600, 500};
    const Pixel leftBelow{400, 700};
    const Pixel rightAbove{900, 300};
    Report(Anchor, kDown, anchor);
    Report(Outline, kDown, leftBelow);
    Report(Outline, kDown, rightAbove);
    const std::vector<std::pair<Pixel, uint32_t>> outlines = {
        // left below: x 400..600, y 500..700
        {{500, 500}, caltest::kYellow},
        {{500, 700}, caltest::kYellow},
        {{400, 600}, caltest::kYellow},
        {{600, 600}, caltest::kYellow},
        {{500, 600}, caltest::kBackground},
        // right above: x 600..900, y 300..500
        {{750, 300}, caltest::kYellow},
        {{750, 500}, caltest::kYellow},
        {{900, 400}, caltest::kYellow},
        {{600, 400}, caltest::kYellow},
        {{750, 400}, caltest::kBackground},
        // nothing beyond either
        {{1000, 300}, caltest::kBackground},
        {{1000, 500}, caltest::kBackground},
        {{900, 250}, caltest::kBackground},
        {{300, 700}, caltest::kBackground},
    };
    ExpectColors(outlines);

    Report(Outline, kUp, rightAbove);
    std::vector<std::pair<Pixel, uint32_t>> wiped;
    for (const auto& [at, color] : outlines) {
        wiped.push_back({at, caltest::kBackground});
    }
    ExpectColors(wiped);
}

// A customised area a few pixels across (or down) leaves the command cells
// less than a pixel: none is drawn. A size of -1 would reach the server as
// 65535 and fill the window blue from the cell on.
TEST(SmallDrawTest, WindowUnderEightPixelsGetsNoCommandCells)
{
    struct Row
    {
        const char* what;
        zpsim::Bytes rect;
        CalRect window;
    };
    const Row rows[] = {
        {"6 pixels wide",
         zpsim::rectRecord(SPLIT_CUSTOMIZED, 1000, 1010, 0, 2047),
         {625, 0, 631, 1023}},
        {"6 pixels high",
         zpsim::rectRecord(SPLIT_CUSTOMIZED, 0, 2047, 1000, 1012),
         {0, 500, 1279, 506}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Module module(caltest::DeviceWithArea(row.rect), kScale);
        ASSERT_TRUE(module.sim.ok()) << module.sim.error();
        DrawScreen screen(module.port.get(), nullptr);
        auto run = caltest::RunInBackground(screen);
        ASSERT_TRUE(screen.WaitForDraw([](const auto& d) { return d.count > 0; }));
        const CalRect window = caltest::WindowOnScreen(screen.window);
        EXPECT_EQ(window.left, row.window.left);
        EXPECT_EQ(window.top, row.window.top);
        EXPECT_EQ(window.right, row.window.right);
        EXPECT_EQ(window.bottom, row.window.bottom);
        {
            Screenshot shot;
            ASSERT_TRUE(shot.ok());
            int blue = 0;
            for (int x = window.left; x < window.right; ++x) {
                for (int y = window.top; y < window.bottom; ++y) {
                    blue += shot.at(x, y) == caltest::kBlue ? 1 : 0;
                }
            }
            EXPECT_EQ(blue, 0);
        }
        ASSERT_TRUE(caltest::PressKey("Escape"));
        run.wait();
        EXPECT_EQ(screen.LoopEnded, 1);
    }
}

} // namespace
