// The calibration area: the window rectangle of each area code over a whole
// area (the default screen or a Xinerama screen), and the target radius.

#include <gtest/gtest.h>

#include <ostream>

#include "calmap.h"

// Prints the rectangle in a failed check's message. It stands outside the unnamed namespace
// because gtest's message templates look the operator up by the argument's type and would not find
// one in there.
std::ostream& operator<<(std::ostream& out, const CalRect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Takes left, right, top, bottom, whereas CalRect lists left, top, right, bottom:
// Area(SPLIT_CUSTOMIZED, 512, 1536, 256, 1792) spans 512 to 1536 across and 256 to 1792 down.
// Bounds left out stay 0, which matters only for customised areas in these tables.
tagrectinfo Area(int64_t mode, int32_t l = 0, int32_t r = 0, int32_t t = 0, int32_t b = 0)
{
    tagrectinfo info{};
    info.mode = mode;
    info.left = l;
    info.right = r;
    info.top = t;
    info.bottom = b;
    return info;
}

bool Same(const CalRect& a, const CalRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Area, WindowRectOfEveryAreaCode)
{
    const CalRect full{0, 0, 1280, 1024};
    // 1025 / 2 gives 512 and 769 / 2 gives 384. Neighbouring parts share that edge, so the odd
    // pixel goes to the right and lower ones, which are 513 wide and 385 high.
    const CalRect odd{0, 0, 1025, 769};       // halves are truncated
    const CalRect second{1280, 0, 2304, 768}; // a 1024 x 768 Xinerama screen right of the first
    // Half of its 800 x 1200 size is 400 x 600, so the middle lies at -100 + 400 = 300 and 50 +
    // 600 = 650.
    const CalRect tall{-100, 50, 700, 1250};  // a screen left of and below the origin
    struct Row
    {
        const char* what;
        CalRect whole;
        tagrectinfo area;
        // The expected result. Right and bottom are left plus width and top plus height, one past
        // the last pixel.
        CalRect window;
    };
    // Customised bounds are 2048ths of the whole area, truncated and added to its origin: on
    // `second`, left 512 gives 1280 + 1024 * 512 / 2048 = 1536. The highest bound is 2047, so on
    // `full` the right edge ends at 1280 * 2047 / 2048 = 1279, not 1280. A width that truncates to
    // nothing, such as 0 to 1, falls back to the whole area. The codes with extra bits set show
    // that the mode is compared in all its 64 bits: cut to 32 bits, the one with bit 40 would pass
    // for code 1.
    const Row rows[] = {
        {"full", full, Area(SPLIT_FULL), full},
        {"quarter 1, top right", odd, Area(SPLIT_QUARTER1), {512, 0, 1025, 384}},
        {"quarter 2, top left", odd, Area(SPLIT_QUARTER2), {0, 0, 512, 384}},
        {"quarter 3, bottom left", odd, Area(SPLIT_QUARTER3), {0, 384, 512, 769}},
        {"quarter 4, bottom right", odd, Area(SPLIT_QUARTER4), {512, 384, 1025, 769}},
        {"upper", odd, Area(SPLIT_UPPER), {0, 0, 1025, 384}},
        {"lower", odd, Area(SPLIT_LOWER), {0, 384, 1025, 769}},
        {"right", odd, Area(SPLIT_RIGHT), {512, 0, 1025, 769}},
        {"left", odd, Area(SPLIT_LEFT), {0, 0, 512, 769}},
        {"lower half of an offset screen", second, Area(SPLIT_LOWER), {1280, 384, 2304, 768}},
        {"quarter 4 of a screen at negative x", tall, Area(SPLIT_QUARTER4), {300, 650, 700, 1250}},
        {"customised on an offset screen",
         second,
         Area(SPLIT_CUSTOMIZED, 512, 1536, 256, 1792),
         {1536, 96, 2048, 672}},
        {"customised, some values zero",
         full,
         Area(SPLIT_CUSTOMIZED, 0, 1024, 0, 2047),
         {0, 0, 640, 1023}},
        {"customised, all zero: the whole area short of 2047ths",
         full,
         Area(SPLIT_CUSTOMIZED),
         {0, 0, 1279, 1023}},
        // No area or no size: the whole area, so the screen can be seen and ended.
        {"customised, left = right", full, Area(SPLIT_CUSTOMIZED, 700, 700, 0, 2047), full},
        {"customised, top = bottom", full, Area(SPLIT_CUSTOMIZED, 0, 2047, 9, 9), full},
        {"customised, less than a pixel wide", full, Area(SPLIT_CUSTOMIZED, 0, 1, 0, 2047), full},
        {"customised, right of left reversed", full, Area(SPLIT_CUSTOMIZED, 1500, 200, 0, 2047),
         full},
        // Bounds outside 0..2047 are held to it: the targets stay on the screen.
        {"customised, far outside 0..2047",
         full,
         Area(SPLIT_CUSTOMIZED, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX),
         {0, 0, 1279, 1023}},
        {"customised, left -2 and right past the area",
         full,
         Area(SPLIT_CUSTOMIZED, -2, 3000, 100, 1000),
         {0, 50, 1279, 500}},
        {"customised past the area on an offset screen",
         second,
         Area(SPLIT_CUSTOMIZED, -500, 3000, -10, 5000),
         {1280, 0, 2303, 767}},
        {"customised, wholly past the area", full, Area(SPLIT_CUSTOMIZED, 3000, 4000, 3000, 4000),
         full},
        {"customised, wholly left of the area", full, Area(SPLIT_CUSTOMIZED, -900, -5, 0, 2047),
         full},
        {"code 10", full, Area(10), full},
        {"code 5 with bit 4 set", full, Area(0x15), full},
        {"code 1 with bit 40 set", full, Area((int64_t{1} << 40) | 1), full},
        {"code -1", full, Area(-1), full},
    };
    for (const Row& row : rows) {
        // A copy, because AreaWindowRect can write to the area it is given and the rows are const.
        tagrectinfo area = row.area;
        const CalRect window = AreaWindowRect(area, row.whole);
        EXPECT_TRUE(Same(window, row.window)) << row.what << ": " << window;
    }
}

TEST(Area, AllZeroCustomisedAreaBecomesTheWholeOneInTheScreensCopy)
{
    tagrectinfo area = Area(SPLIT_CUSTOMIZED);
    // The returned window is ignored here; the test is about what the call writes back into
    // `area`, where four zeros are replaced by 0 to 2047 both ways.
    AreaWindowRect(area, {0, 0, 800, 600});
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.right, 2047);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.bottom, 2047);

    // One value other than zero is enough to keep the record as it is, even though top = bottom
    // leaves it without height and the window falls back to the whole area.
    tagrectinfo some = Area(SPLIT_CUSTOMIZED, 0, 1024, 0, 0);
    AreaWindowRect(some, {0, 0, 800, 600});
    EXPECT_EQ(some.right, 1024);
    EXPECT_EQ(some.bottom, 0);

    // Bounds outside the area are held for the window only.
    tagrectinfo outside = Area(SPLIT_CUSTOMIZED, -2, 3000, INT32_MIN, INT32_MAX);
    // Code that reads the area after this call still sees the raw bounds and has to hold them to
    // 0..2047 itself.
    AreaWindowRect(outside, {0, 0, 800, 600});
    EXPECT_EQ(outside.left, -2);
    EXPECT_EQ(outside.right, 3000);
    EXPECT_EQ(outside.top, INT32_MIN);
    EXPECT_EQ(outside.bottom, INT32_MAX);
}

TEST(Area, TargetRadiusFollowsTheArea)
{
    struct Row
    {
        const char* what;
        tagrectinfo area;
        int radius;
    };
    // For customised areas the shorter side decides: 1025 and 1500 give 12, 513 to 1023 give 10,
    // 300 or less gives 7. So 2047 x 700 gets 10 in spite of its full width. Both sides zero count
    // as the whole area and give 24, but one zero side, as in 2047 x 0, gives 7. The last row
    // guards the order of steps: subtracting the raw bounds in 32 bits would wrap round to a width
    // of 1500 and look like radius 12, while holding them first gives 2047 to 0, which is
    // reversed.
    const Row rows[] = {
        {"full", Area(SPLIT_FULL), 24},
        {"quarter 1", Area(SPLIT_QUARTER1), 10},
        {"quarter 4", Area(SPLIT_QUARTER4), 10},
        {"upper half", Area(SPLIT_UPPER), 12},
        {"left half", Area(SPLIT_LEFT), 12},
        {"code 10", Area(10), 7},
        {"code 0 with bit 4 set", Area(0x10), 7},
        {"customised 2047 x 2047", Area(SPLIT_CUSTOMIZED, 0, 2047, 0, 2047), 24},
        {"customised 0 x 0", Area(SPLIT_CUSTOMIZED, 300, 300, 400, 400), 24},
        {"customised 1023 x 1023", Area(SPLIT_CUSTOMIZED, 0, 1023, 1024, 2047), 10},
        {"customised 1500 x 1500", Area(SPLIT_CUSTOMIZED, 0, 1500, 0, 1500), 12},
        {"customised 1025 x 2046", Area(SPLIT_CUSTOMIZED, 0, 1025, 1, 2047), 12},
        {"customised 513 x 1024", Area(SPLIT_CUSTOMIZED, 0, 513, 0, 1024), 10},
        {"customised 2047 x 700", Area(SPLIT_CUSTOMIZED, 0, 2047, 0, 700), 10},
        {"customised 2047 x 300", Area(SPLIT_CUSTOMIZED, 0, 2047, 0, 300), 7},
        {"customised 1500 x 2047", Area(SPLIT_CUSTOMIZED, 0, 1500, 0, 2047), 12},
        {"customised 1500 x 700", Area(SPLIT_CUSTOMIZED, 0, 1500, 0, 700), 10},
        {"customised 2047 x 0", Area(SPLIT_CUSTOMIZED, 0, 2047, 5, 5), 7},
        {"customised reversed", Area(SPLIT_CUSTOMIZED, 2000, 100, 0, 2047), 7},
        {"customised 0..3000 x 0..3000: 2047 x 2047", Area(SPLIT_CUSTOMIZED, 0, 3000, 0, 3000), 24},
        // Bounds outside 0..2047 are held to it first, as the window's are.
        {"customised, far outside 0..2047: the whole area",
         Area(SPLIT_CUSTOMIZED, -100000, 100000, -100000, 100000), 24},
        {"customised, left -5 and right 3000: 2047 x 2047",
         Area(SPLIT_CUSTOMIZED, -5, 3000, 0, 2047), 24},
        {"customised, left -600 and right 600: 600 x 2047",
         Area(SPLIT_CUSTOMIZED, -600, 600, 0, 2047), 10},
        {"customised, left -2 to INT32_MAX: 2047 x 2047",
         Area(SPLIT_CUSTOMIZED, -2, INT32_MAX, 0, 2047), 24},
        {"customised, INT32_MIN to 1: 1 x 2047", Area(SPLIT_CUSTOMIZED, INT32_MIN, 1, 0, 2047), 7},
        {"customised, INT32_MAX to INT32_MIN + 1499: reversed",
         Area(SPLIT_CUSTOMIZED, INT32_MAX, INT32_MIN + 1499, 0, 1500), 7},
    };
    for (const Row& row : rows) {
        // A new screen for each row, so that nothing one row leaves behind can reach the next.
        CalMap screen(nullptr, nullptr);
        // The area is set directly and the test does not call AreaWindowRect first, so ScaleSize
        // gets the bounds just as the row has them.
        screen.rectInfo = row.area;
        EXPECT_EQ(screen.ScaleSize(), row.radius) << row.what;
    }
}

} // namespace
