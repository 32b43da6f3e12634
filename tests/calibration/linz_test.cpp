// The linearization calculation of both screens, on tables of measured
// points: the projection into the ideal frame, the corrections, the 9-point
// interpolation, the clamp and the grid's cell order.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <utility>

#include "linz.h"
#include "records.h"

namespace {

enum class Screen
{
    Points25,
    Points9
};

std::ostream& operator<<(std::ostream& os, Screen screen)
{
    return os << (screen == Screen::Points25 ? "Points25" : "Points9");
}

template <typename Row>
concept NamedRow = requires(const Row& row)
{
    row.name;
};

// Failures name the row instead of dumping its bytes.
template <NamedRow Row> void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

bool Measures(Screen screen, int j)
{
    return screen == Screen::Points25 ||
           std::find(std::begin(Target9pt), std::end(Target9pt), j) != std::end(Target9pt);
}

// The screens' pointX / pointY, by grid position.
struct Points
{
    std::array<int, LINZ_POINTS> x{};
    std::array<int, LINZ_POINTS> y{};
};

struct Point
{
    int x;
    int y;
};

// Every measured position on its ideal place, mapped to x * scale + offset
// (the same for Y) and then, with yDown, to 2047 - y. Positions that the
// 9-point screen does not measure hold junk, which it must not read.
Points Ideal(Screen screen, int scale = 1, Point offset = {0, 0}, bool yDown = false)
{
    Points p;
    for (int j = 0; j < LINZ_POINTS; ++j) {
        if (!Measures(screen, j)) {
            p.x[j] = p.y[j] = 9999;
            continue;
        }
        p.x[j] = TargetX[j % 5] * scale + offset.x;
        const int y = TargetX[j / 5] * scale + offset.y;
        p.y[j] = yDown ? 2047 - y : y;
    }
    return p;
}

// Zeros but for the four corners (grid positions 0, 4, 20, 24).
Points WithCorners(Point c0, Point c4, Point c20, Point c24)
{
    Points p;
    p.x[0] = c0.x, p.y[0] = c0.y;
    p.x[4] = c4.x, p.y[4] = c4.y;
    p.x[20] = c20.x, p.y[20] = c20.y;
    p.x[24] = c24.x, p.y[24] = c24.y;
    return p;
}

tagLinzInfo Calc(Screen screen, Points& p)
{
    tagLinzInfo linz{};
    (screen == Screen::Points25 ? CalcLinz25 : CalcLinz9)(p.x.data(), p.y.data(), &linz);
    return linz;
}

using Grid = std::array<std::pair<int, int>, LINZ_GRID_CELLS>; // (dx, dy) by cell

struct Cell
{
    int cell;
    int dx;
    int dy;
};

Grid GridOf(const tagLinzInfo& linz)
{
    Grid grid;
    for (int i = 0; i < LINZ_GRID_CELLS; ++i) {
        grid[i] = {linz.grid[i].dx, linz.grid[i].dy};
    }
    return grid;
}

Grid ZeroGridWith(std::initializer_list<Cell> cells)
{
    Grid grid{};
    for (const Cell& c : cells) {
        grid[c.cell] = {c.dx, c.dy};
    }
    return grid;
}

// --- Ideal points ------------------------------------------------------------

struct IdealCase
{
    const char* name;
    Screen screen;
    int scale;
    Point offset;
    bool yDown;
};

class IdealPoints : public testing::TestWithParam<IdealCase>
{
};

TEST_P(IdealPoints, GiveAllZeroGrid)
{
    const IdealCase& c = GetParam();
    Points p = Ideal(c.screen, c.scale, c.offset, c.yDown);
    EXPECT_EQ(GridOf(Calc(c.screen, p)), Grid{});
}

INSTANTIATE_TEST_SUITE_P(
    BothScreens, IdealPoints,
    testing::Values(IdealCase{"Plain25", Screen::Points25, 1, {0, 0}, false},
                    IdealCase{"Plain9", Screen::Points9, 1, {0, 0}, false},
                    IdealCase{"ScaledBy8WithOffset25", Screen::Points25, 8, {300, 200}, false},
                    IdealCase{"ScaledBy8WithOffset9", Screen::Points9, 8, {300, 200}, false},
                    IdealCase{"YDownward25", Screen::Points25, 1, {0, 0}, true},
                    IdealCase{"YDownward9", Screen::Points9, 1, {0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- One point off its place -----------------------------------------------

struct DisplacedCase
{
    const char* name;
    Screen screen;
    int position;
    Point measured;
    Grid expected;
};

class OnePointDisplaced : public testing::TestWithParam<DisplacedCase>
{
};

TEST_P(OnePointDisplaced, GivesItsCorrectionAndTheInterpolatedCells)
{
    const DisplacedCase& c = GetParam();
    Points p = Ideal(c.screen);
    p.x[c.position] = c.measured.x;
    p.y[c.position] = c.measured.y;
    EXPECT_EQ(GridOf(Calc(c.screen, p)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BothScreens, OnePointDisplaced,
    testing::Values(
        DisplacedCase{"Centre25", Screen::Points25, 12, {1030, 1020}, ZeroGridWith({{12, 6, -4}})},
        DisplacedCase{"Centre9",
                      Screen::Points9,
                      12,
                      {1030, 1020},
                      ZeroGridWith({{12, 6, -4},
                                    {7, 2, -1},
                                    {11, 2, -1},
                                    {13, 2, -1},
                                    {17, 2, -1},
                                    {6, 1, 0},
                                    {8, 1, 0},
                                    {16, 1, 0},
                                    {18, 1, 0}})},
        DisplacedCase{
            "BottomCentreRight9",
            Screen::Points9,
            2,
            {1034, 102},
            ZeroGridWith({{10, 10, 0}, {5, 4, 0}, {15, 4, 0}, {11, 5, 0}, {6, 2, 0}, {16, 2, 0}})},
        // Truncated toward zero: -4.45 gives -4, not -5.
        DisplacedCase{
            "BottomCentreLeft9",
            Screen::Points9,
            2,
            {1014, 102},
            ZeroGridWith(
                {{10, -10, 0}, {5, -4, 0}, {15, -4, 0}, {11, -5, 0}, {6, -2, 0}, {16, -2, 0}})}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The clamp ------------------------------------------------------------------

struct ClampCase
{
    Screen screen;
    Point correction; // of the centre
    Point cell;
};

void PrintTo(const ClampCase& c, std::ostream* os)
{
    *os << c.screen << " (" << c.correction.x << ", " << c.correction.y << ")";
}

class CentreCorrection : public testing::TestWithParam<ClampCase>
{
};

TEST_P(CentreCorrection, IsClampedInItsCellAndKeptWhole)
{
    const ClampCase& c = GetParam();
    Points p = Ideal(c.screen);
    p.x[12] += c.correction.x;
    p.y[12] += c.correction.y;
    const tagLinzInfo linz = Calc(c.screen, p);
    EXPECT_EQ(linz.grid[12].dx, c.cell.x);
    EXPECT_EQ(linz.grid[12].dy, c.cell.y);
    EXPECT_EQ(p.x[12], c.correction.x);
    EXPECT_EQ(p.y[12], c.correction.y);
}

INSTANTIATE_TEST_SUITE_P(BothScreens, CentreCorrection,
                         testing::Values(ClampCase{Screen::Points25, {-200, 50}, {-127, 50}},
                                         ClampCase{Screen::Points25, {50, -200}, {50, -127}},
                                         ClampCase{Screen::Points9, {-200, 50}, {-127, 50}},
                                         ClampCase{Screen::Points9, {50, -200}, {50, -127}},
                                         ClampCase{Screen::Points25, {127, -127}, {127, -127}},
                                         ClampCase{Screen::Points25, {128, -128}, {127, -127}}));

// --- The projection -------------------------------------------------------------

struct ProjectionCase
{
    const char* name;
    Point c0, c4, c20, c24;
    Point centre;     // measured at grid position 12
    Point correction; // left in pointX / pointY[12]: projected point less (1024, 1024)
    Point cell;
};

class CentreProjection : public testing::TestWithParam<ProjectionCase>
{
};

TEST_P(CentreProjection, GivesItsCorrection)
{
    const ProjectionCase& c = GetParam();
    Points p = WithCorners(c.c0, c.c4, c.c20, c.c24);
    p.x[12] = c.centre.x;
    p.y[12] = c.centre.y;
    const tagLinzInfo linz = Calc(Screen::Points25, p);
    EXPECT_EQ(p.x[12], c.correction.x);
    EXPECT_EQ(p.y[12], c.correction.y);
    EXPECT_EQ(linz.grid[12].dx, c.cell.x);
    EXPECT_EQ(linz.grid[12].dy, c.cell.y);
}

// On the diagonal c0-c24 the triangle decides nothing in exact arithmetic, so
// each diagonal row makes one of the two triangles degenerate: its point
// projects to (0, 0), the other triangle's to (1024, 1024).
INSTANTIATE_TEST_SUITE_P(
    Rows, CentreProjection,
    testing::Values(
        ProjectionCase{"OnDiagonalWithNegativeSGoesWithC4",
                       {102, 102},
                       {1024, 1024}, // c4 on the diagonal
                       {102, 1945},
                       {1945, 1945},
                       {1024, 1024},
                       {-1024, -1024},
                       {-127, -127}},
        ProjectionCase{"OnDiagonalWithZeroSGoesWithC20",
                       {102, 102},
                       {1945, 102},
                       {1024, 1024}, // c20 on the diagonal
                       {1945, 1945},
                       {1024, 1024},
                       {-1024, -1024},
                       {-127, -127}},
        // Y downward puts c20 on the positive side.
        ProjectionCase{"OnDiagonalWithPositiveSGoesWithC20",
                       {102, 1945},
                       {1024, 1023}, // c4 on the diagonal
                       {102, 102},
                       {1945, 102},
                       {1024, 1023},
                       {0, 0},
                       {0, 0}},
        // The cross product 3 truncates to E = 0.
        ProjectionCase{"NearlyFlatTriangleIsDegenerate",
                       {0, 0},
                       {4, 0},
                       {1, 0},
                       {4, 3},
                       {3, 0},
                       {-1024, -1024},
                       {-127, -127}},
        // E = 1: the projected Y, 2152220266, is held at INT_MAX; narrowed to
        // int it would read -2142747030 and give the cell -127.
        ProjectionCase{"NearlyDegenerateCornersAboveIntRange",
                       {0, 0},
                       {16000, 0},
                       {4, 4},
                       {16000, 16001},
                       {292, 0},
                       {-539078, INT_MAX - 1024},
                       {-127, 127}},
        // The projected X, -2152085742, is held at INT_MIN (narrowed: +2142881554).
        ProjectionCase{"NearlyDegenerateCornersBelowIntRange",
                       {0, 0},
                       {4, 4},
                       {0, 16000},
                       {16001, 16000},
                       {292, 0},
                       {INT_MIN, 537234},
                       {-127, 127}},
        // INT_MIN less the ideal 1024 is held at INT_MIN, not wrapped to a positive value.
        ProjectionCase{"CorrectionBeyondIntRange",
                       {102, 102},
                       {1945, 102},
                       {102, 1945},
                       {1945, 1945},
                       {INT_MIN, INT_MAX},
                       {INT_MIN, INT_MAX - 1024},
                       {-127, 127}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Whole runs -------------------------------------------------------------------

class BothScreens : public testing::TestWithParam<Screen>
{
};

// Every triangle degenerate: each projected point is (0, 0), so each cell holds
// minus its ideal position, clamped.
TEST_P(BothScreens, AllPointsEqualGiveMinusTheIdealClamped)
{
    Points p;
    for (int j = 0; j < LINZ_POINTS; ++j) {
        p.x[j] = 500;
        p.y[j] = 700;
    }
    Grid expected;
    for (int column = 0; column < 5; ++column) {
        for (int row = 0; row < 5; ++row) {
            expected[column * 5 + row] = {-std::min(TargetX[column], 127),
                                          -std::min(TargetX[row], 127)};
        }
    }
    EXPECT_EQ(GridOf(Calc(GetParam(), p)), expected);
    EXPECT_EQ(expected[0], std::make_pair(-102, -102));
}

TEST_P(BothScreens, StoreTheMeasuredCornersAsLow16Bits)
{
    Points p = WithCorners({100, 70000}, {-5, 1950}, {40000, 1940}, {1947, 1948});
    const tagLinzInfo linz = Calc(GetParam(), p);
    EXPECT_EQ(linz.x0, 100); // c0
    EXPECT_EQ(linz.y0, 70000 - 65536);
    EXPECT_EQ(linz.x1, -5); // c4
    EXPECT_EQ(linz.y1, 1950);
    EXPECT_EQ(linz.x2, 1947); // c24
    EXPECT_EQ(linz.y2, 1948);
    EXPECT_EQ(linz.x3, 40000 - 65536); // c20
    EXPECT_EQ(linz.y3, 1940);
}

INSTANTIATE_TEST_SUITE_P(Linz, BothScreens, testing::Values(Screen::Points25, Screen::Points9),
                         testing::PrintToStringParamName());

// --- Interpolation -------------------------------------------------------------

struct DeltaCase
{
    const char* name;
    tagInt2D corners; // x and y alike
    int a;
    int b;
    int expected;
};

class Delta : public testing::TestWithParam<DeltaCase>
{
};

TEST_P(Delta, InterpolatesAndTruncatesTowardZero)
{
    const DeltaCase& c = GetParam();
    tagInt2D q = c.corners;
    std::copy(std::begin(q.x), std::end(q.x), std::begin(q.y));
    int outX = 0;
    int outY = 0;
    CalDelta(&q, 0, &c.a, &c.b, &outX, &outY);
    EXPECT_EQ(outX, c.expected);
    EXPECT_EQ(outY, c.expected);
}

// The wide rows overflow 32-bit products; they must run clean under UBSan.
INSTANTIATE_TEST_SUITE_P(
    Rows, Delta,
    testing::Values(
        DeltaCase{"PlusFourPointFourFive", {{0, 10, 0, 0}, {}}, 410, 0, 4},
        DeltaCase{"MinusFourPointFourFive", {{0, -10, 0, 0}, {}}, 410, 0, -4},
        DeltaCase{"OppositeCornerOnly", {{0, 0, 0, 6}, {}}, 410, 410, 1},
        DeltaCase{"AtTheOrigin", {{-5, 3, 7, -1}, {}}, 0, 0, -5},
        DeltaCase{"WideFirstProduct", {{0, 10000000, 0, 0}, {}}, 410, 0, 4446854},
        DeltaCase{"WideCrossProduct", {{0, -10000000, 0, 0}, {}}, 410, 410, -2469403},
        DeltaCase{"WideToIntMax", {{INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {}}, 922, 0, INT_MAX},
        DeltaCase{"WideMeanOfExtremes", {{INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {}}, 461, 461, 0},
        DeltaCase{"AllAtIntMin", {{INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {}}, 410, 922, INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

// Corrections of millions of units at the bottom centre: every product of
// groups A and B that it enters leaves the 32-bit range.
TEST(Linz9, HugeCorrectionIsInterpolatedWideAndClamped)
{
    for (const int sign : {1, -1}) {
        Points p = Ideal(Screen::Points9);
        p.x[2] += sign * 10000000;
        const tagLinzInfo linz = Calc(Screen::Points9, p);
        const std::array<int, LINZ_POINTS> corrections = {
            0,    4446854, 10000000, 4457700, 0, 0, 2469403, 5553145, 2470591, 6011, 0, 0, 0,
            4834, 0,       0,        0,       0, 0, 0,       0,       0,       0,    0, 0};
        for (int j = 0; j < LINZ_POINTS; ++j) {
            EXPECT_EQ(p.x[j], sign * corrections[j]) << "position " << j;
            EXPECT_EQ(p.y[j], 0) << "position " << j;
        }
        const int c = sign * 127;
        EXPECT_EQ(GridOf(linz), ZeroGridWith({{5, c, 0},
                                              {6, c, 0},
                                              {10, c, 0},
                                              {11, c, 0},
                                              {15, c, 0},
                                              {16, c, 0},
                                              {17, c, 0},
                                              {21, c, 0}}))
            << "sign " << sign;
    }
}

} // namespace
