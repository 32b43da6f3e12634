// The rule that refuses corners from which no mapping can be made: every
// result a real panel gives passes, however it is mounted or how much of its
// range it reads; corners that coincide or lie on one line do not.

#include <gtest/gtest.h>

#include "corners.h"

namespace {

// Bottom-left, bottom-right, top-right, top-left, as the screens measure them.
CalCorners Quad(CalCorner bl, CalCorner br, CalCorner tr, CalCorner tl)
{
    return {{bl, br, tr, tl}};
}

TEST(Corners, RealPanelsPassAndCollapsedCornersDoNot)
{
    struct Row
    {
        const char* what;
        CalCorners corners;
        bool collapsed;
    };
    const Row rows[] = {
        {"ideal", Quad({102, 102}, {1945, 102}, {1945, 1945}, {102, 1945}), false},
        {"X mirrored", Quad({1945, 102}, {102, 102}, {102, 1945}, {1945, 1945}), false},
        {"Y mirrored", Quad({102, 1945}, {1945, 1945}, {1945, 102}, {102, 102}), false},
        {"axes swapped", Quad({102, 102}, {102, 1945}, {1945, 1945}, {1945, 102}), false},
        {"part of the range", Quad({600, 600}, {1450, 600}, {1450, 1450}, {600, 1450}), false},
        {"mounted askew", Quad({150, 120}, {1890, 140}, {1870, 1930}, {130, 1910}), false},
        {"14-bit panel", Quad({1200, 900}, {15000, 1100}, {14800, 15200}, {1000, 15000}), false},
        {"16-bit extremes",
         Quad({-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}), false},
        {"a corner 128 from the line through two others",
         Quad({0, 0}, {2000, 0}, {2000, 2000}, {1000, 128}), false},

        {"all four at one spot", Quad({1000, 1000}, {1000, 1000}, {1000, 1000}, {1000, 1000}),
         true},
        {"four spots within a few units",
         Quad({1000, 1000}, {1003, 999}, {1002, 1004}, {998, 1001}), true},
        {"two corners equal", Quad({102, 102}, {1945, 102}, {1945, 1945}, {1945, 1945}), true},
        {"two corners 127 apart", Quad({102, 102}, {1945, 102}, {1945, 1945}, {1945, 1818}), true},
        {"a corner 127 from the line through two others",
         Quad({0, 0}, {2000, 0}, {2000, 2000}, {1000, 127}), true},
        {"three on the diagonal", Quad({102, 102}, {1945, 102}, {1945, 1945}, {1023, 1023}), true},
        {"all four on a line", Quad({102, 102}, {700, 700}, {1300, 1300}, {1945, 1945}), true},
        {"only X read", Quad({102, 1000}, {1945, 1000}, {1945, 1003}, {102, 998}), true},
        {"on a line across the 16-bit range",
         Quad({-32768, -32768}, {0, 0}, {32767, 32767}, {200, 200}), true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CornersCollapsed(row.corners), row.collapsed) << row.what;
    }
}

} // namespace
