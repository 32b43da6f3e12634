// Whole 9- and 25-point linearization runs in a real window on a real X
// server against the module simulator, whose panel bows: its response is not
// linear, so the run has something to correct. The simulator touches every
// target through that panel; what reaches the module and the EEPROM must be
// the table that the calculation gives for the same averaged points. Time
// runs scaled down (the 1 s tick, the 200 ms beep, the module's 30 ms ticks).

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "cal25p.h"
#include "cal9p.h"
#include "cal_support.h"

namespace {

using namespace std::chrono_literals;
using caltest::Module;
using caltest::Pixel;

constexpr double kScale = 0.02; // 30 idle seconds are 600 ms

// Where the targets lie, in 2048ths of the window: columns from the left,
// rows from the bottom (so Y from the top edge falls).
constexpr int kColumns[5] = {102, 512, 1024, 1536, 1945};
constexpr int kRows[5] = {1945, 1536, 1024, 512, 102};
constexpr int kNinePoint[9] = {0, 2, 4, 10, 12, 14, 20, 22, 24};

// The mounted panel, bowed as well: most in the middle of the screen.
zpsim::ScreenTransform Panel()
{
    zpsim::ScreenTransform panel = caltest::MountedPanel();
    panel.bowX = 50;
    panel.bowY = -40;
    return panel;
}

zpsim::Profile DeviceWithMarkedEeprom()
{
    zpsim::Profile profile = caltest::FullScreenDevice();
    profile.devices[0].eeprom = caltest::EepromWithMarks();
    return profile;
}

// The two screens, watched, behind one face.
struct Screen
{
    std::unique_ptr<CalMap> screen;
    caltest::DrawWatch* watch;
    std::vector<int> positions; // grid position of each target, in measuring order
    std::function<void(int*, int*, tagLinzInfo*)> calculate;
};

Screen MakeScreen(int targets, CPort* port)
{
    if (targets == 25) {
        auto screen = std::make_unique<caltest::Watched<CLinz25Cal>>(port, nullptr);
        caltest::DrawWatch* watch = screen.get();
        std::vector<int> positions;
        for (int p = 0; p < 25; ++p) {
            positions.push_back(p);
        }
        return {std::move(screen), watch, positions, CalcLinz25};
    }
    auto screen = std::make_unique<caltest::Watched<CLinz9Cal>>(port, nullptr);
    caltest::DrawWatch* watch = screen.get();
    return {std::move(screen), watch, {std::begin(kNinePoint), std::end(kNinePoint)}, CalcLinz9};
}

class LinzRun : public ::testing::Test
{
protected:
    void Start(int targets)
    {
        EndRun();
        s.screen.reset(); // one module at a time: the device table has a fixed key
        module.reset();
        module = std::make_unique<Module>(DeviceWithMarkedEeprom(), kScale);
        ASSERT_TRUE(module->sim.ok()) << module->sim.error();
        s = MakeScreen(targets, module->port.get());
        run = caltest::RunInBackground(*s.screen);
        // The first redraw comes from the loop, after the callback is registered.
        ASSERT_TRUE(s.watch->WaitForDraw([](const auto& d) { return d.count > 0; }));
        window = caltest::WindowOnScreen(s.screen->window);
    }
    bool Ended() { return run.wait_for(10s) == std::future_status::ready; }
    void TearDown() override { EndRun(); }
    // Never leaves a run behind.
    void EndRun()
    {
        if (run.valid() && run.wait_for(0ms) != std::future_status::ready) {
            caltest::PressKey("Escape");
            run.wait();
        }
    }
    // The centre of the target at grid position p, in root pixels.
    Pixel Target(int p) const
    {
        const int w = window.right - window.left;
        const int h = window.bottom - window.top;
        return {window.left + w * kColumns[p % 5] / 2048, window.top + h * kRows[p / 5] / 2048};
    }
    // Touches every target through the panel; the averaged position of each,
    // by grid position, 0 where no target lies.
    void TouchEveryTarget(std::array<int, 25>& x, std::array<int, 25>& y)
    {
        x.fill(0);
        y.fill(0);
        for (const int p : s.positions) {
            const Pixel pixel = Target(p);
            const auto units = Panel().toUnits(pixel.x, pixel.y);
            x[p] = units.x;
            y[p] = units.y;
            caltest::TouchTarget(module->sim, units);
        }
    }

    caltest::QuietConsole console;
    std::unique_ptr<Module> module;
    Screen s;
    std::future<void> run;
    CalRect window{};
};

// The corners of a linearization record: x0 y0 (bottom-left, position 0),
// x1 y1 (bottom-right, 4), x2 y2 (top-right, 24), x3 y3 (top-left, 20).
std::array<int16_t, 8> Corners(const std::array<int, 25>& x, const std::array<int, 25>& y)
{
    std::array<int16_t, 8> corners{};
    const int positions[4] = {0, 4, 24, 20};
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = static_cast<int16_t>(x[positions[i]]);
        corners[2 * i + 1] = static_cast<int16_t>(y[positions[i]]);
    }
    return corners;
}

uint16_t Word(int16_t value)
{
    return static_cast<uint16_t>(value);
}

TEST_F(LinzRun, EveryTouchedTargetGivesTheCalculatedTableInTheModuleAndTheEeprom)
{
    struct Row
    {
        const char* what;
        int targets;
        int failingWord; // an EEPROM word the module never answers; -1 for none
    };
    const Row rows[] = {
        {"25 points", 25, -1},
        {"9 points", 9, -1},
        {"9 points, word 50 unread", 9, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start(row.targets);
        if (row.failingWord >= 0) {
            module->sim.failEepromWord(0, row.failingWord);
        }
        std::array<int, 25> x{};
        std::array<int, 25> y{};
        TouchEveryTarget(x, y);
        ASSERT_TRUE(Ended());

        // The calculation on the same averaged points, offline; it works in place.
        const std::array<int16_t, 8> corners = Corners(x, y);
        tagLinzInfo expected{};
        s.calculate(x.data(), y.data(), &expected);
        const tagLinzCell centre = expected.grid[12];
        EXPECT_GT(centre.dx, 10) << "the bow shows in the middle";
        EXPECT_LT(centre.dy, -10) << "the bow shows in the middle";

        const bool stored = row.failingWord < 0;
        EXPECT_EQ(s.screen->LoopEnded, 1);
        EXPECT_EQ(s.screen->Finished, 1);
        EXPECT_EQ(s.screen->Collapsed, 0);
        EXPECT_EQ(s.screen->Applied, 1);
        EXPECT_EQ(s.screen->Stored, stored ? 1 : 0);
        EXPECT_EQ(module->Requests(), std::string("3D 49 3F 3D 3D 31 33 ") +
                                          (stored ? "R0-63 W0-40 W63" : "R0-50 R50 R50") +
                                          " 43 3D");
        EXPECT_EQ(module->BranchValues(),
                  (std::vector<uint64_t>{REPORT_FORMAT_LINZ, REPORT_FORMAT_LINZ,
                                         BRANCH_ENABLE_POINT, BRANCH_DISABLE}));
        EXPECT_EQ(module->sim.syncCount(0), 1);

        // The module: the default calibration record, the measured corners
        // and the grid in the linearization record.
        EXPECT_EQ(module->sim.record(0, zpsim::kCal),
                  zpsim::calRecord({102, 102, 1945, 102, 1945, 1945, 102, 1945}));
        std::array<int16_t, 50> grid{};
        for (int cell = 0; cell < 25; ++cell) {
            grid[2 * cell] = expected.grid[cell].dx;
            grid[2 * cell + 1] = expected.grid[cell].dy;
        }
        EXPECT_EQ(module->sim.record(0, zpsim::kLinz), zpsim::linzRecord(corners, grid));

        // The EEPROM: words 0-40 as laid out, 41-62 as they were, a valid sum.
        const std::vector<uint16_t> before = caltest::EepromWithMarks();
        const std::vector<uint16_t> after = module->sim.eeprom(0);
        if (!stored) {
            EXPECT_EQ(after, before);
            continue;
        }
        const uint16_t calWords[8] = {102, 102, 1945, 102, 102, 1945, 1945, 1945};
        for (int a = 0; a < 8; ++a) {
            EXPECT_EQ(after[a], calWords[a]) << "word " << a;
        }
        for (int j = 0; j < 25; ++j) { // row j / 5 from the bottom, column j % 5
            const tagLinzCell cell = expected.grid[(j % 5) * 5 + j / 5];
            EXPECT_EQ(after[8 + j], (cell.dy & 0xFF) << 8 | (cell.dx & 0xFF)) << "word " << 8 + j;
        }
        const int cornerOrder[8] = {0, 1, 2, 3, 6, 7, 4, 5}; // points 0, 1, 3, 2
        for (int a = 0; a < 8; ++a) {
            EXPECT_EQ(after[33 + a], Word(corners[cornerOrder[a]])) << "word " << 33 + a;
        }
        for (int a = 41; a < 63; ++a) {
            EXPECT_EQ(after[a], before[a]) << "word " << a;
        }
        EXPECT_EQ(after[63],
                  zpsim::eepromChecksum(std::span<const uint16_t, 64>(after.data(), 64)));
    }
}

// The corner targets touched at one spot, the others where they lie: the
// measured corners make no frame, so neither record goes to the module, no
// EEPROM word is read or written, and no sync is sent.
TEST_F(LinzRun, CornerTargetsTouchedAtOneSpotWriteNothing)
{
    Start(9);
    const auto spot = Panel().toUnits(640, 512);
    for (const int p : s.positions) {
        const bool corner = p == 0 || p == 4 || p == 20 || p == 24;
        const Pixel pixel = Target(p);
        caltest::TouchTarget(module->sim, corner ? spot : Panel().toUnits(pixel.x, pixel.y));
    }
    ASSERT_TRUE(Ended());
    EXPECT_EQ(s.screen->LoopEnded, 1);
    EXPECT_EQ(s.screen->Finished, 1);
    EXPECT_EQ(s.screen->Collapsed, 1);
    EXPECT_EQ(s.screen->Applied, 0);
    EXPECT_EQ(s.screen->Stored, 0);
    EXPECT_EQ(module->Requests(), "3D 49 3F 3D 3D 3D");
    EXPECT_EQ(module->BranchValues(), (std::vector<uint64_t>{REPORT_FORMAT_LINZ, REPORT_FORMAT_LINZ,
                                                             BRANCH_ENABLE_POINT, BRANCH_DISABLE}));
    EXPECT_EQ(module->sim.syncCount(0), 0);
    EXPECT_EQ(module->sim.eeprom(0), caltest::EepromWithMarks());
    EXPECT_EQ(module->sim.record(0, zpsim::kLinz), zpsim::defaultRecord(zpsim::kLinz));
    EXPECT_EQ(module->sim.record(0, zpsim::kCal), zpsim::defaultRecord(zpsim::kCal));
}

// After two targets: the screen's own grid lines, and the cross of the third
// target where its grid position lies, none on the targets already taken.
TEST_F(LinzRun, ScreenShowsItsGridLinesAndTheCurrentTarget)
{
    struct Row
    {
        const char* what;
        int targets;
        std::vector<int> lines;  // in 2048ths
        std::vector<int> spaces; // where the other screen has lines
    };
    const Row rows[] = {
        {"25 points", 25, {102, 512, 1024, 1536, 1945}, {}},
        {"9 points", 9, {102, 1024, 1945}, {512, 1536}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Start(row.targets);
        for (int n = 0; n < 2; ++n) {
            const Pixel pixel = Target(s.positions[n]);
            caltest::TouchTarget(module->sim, Panel().toUnits(pixel.x, pixel.y));
        }
        ASSERT_TRUE(
            s.watch->WaitForDraw([](const auto& d) { return d.currentPoint == 2 && !d.touching; }));

        const int clear = 300; // a place between the lines of both screens
        const auto wrong =
            caltest::SettledShotFailures(*s.watch, [&](const caltest::Screenshot& shot) {
                std::vector<std::string> out;
                const auto expect = [&](bool ok, const std::string& what) {
                    if (!ok) {
                        out.push_back(what);
                    }
                };
                for (const int t : row.lines) {
                    expect(shot.at(1280 * t / 2048, 1024 * clear / 2048) == caltest::kWhite,
                           "vertical line " + std::to_string(t));
                    expect(shot.at(1280 * clear / 2048, 1024 * t / 2048) == caltest::kWhite,
                           "horizontal line " + std::to_string(t));
                }
                for (const int t : row.spaces) {
                    expect(shot.at(1280 * t / 2048, 1024 * clear / 2048) == caltest::kBackground,
                           "no vertical line " + std::to_string(t));
                    expect(shot.at(1280 * clear / 2048, 1024 * t / 2048) == caltest::kBackground,
                           "no horizontal line " + std::to_string(t));
                }
                // A point of each target's ring, off the grid lines; the current
                // target blinks between white and yellow.
                const auto ring = [&](int n) {
                    const Pixel centre = Target(s.positions[n]);
                    return shot.at(centre.x + 17, centre.y - 17);
                };
                expect(ring(2) == caltest::kWhite || ring(2) == caltest::kYellow, "target 2");
                expect(ring(0) == caltest::kBackground, "no target 0");
                expect(ring(1) == caltest::kBackground, "no target 1");
                return out;
            });
        EXPECT_EQ(wrong, std::vector<std::string>{});
    }
}

} // namespace
