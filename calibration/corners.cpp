// The test of a run's four corners: two that coincide, or three on one line.

#include "corners.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "records.h"

namespace {

// Coordinates are 16-bit: their squares and cross products need 64 bits.
int64_t SquaredDistance(const CalCorner& a, const CalCorner& b)
{
    const int64_t dx = int64_t{b.x} - a.x;
    const int64_t dy = int64_t{b.y} - a.y;
    return dx * dx + dy * dy;
}

// The smallest height of the triangle abc, 2 x area / longest side. The
// corners are apart (SquaredDistance at least the tolerance's square), so
// the longest side is not 0.
double SmallestHeight(const CalCorner& a, const CalCorner& b, const CalCorner& c)
{
    const int64_t twiceArea = std::llabs((int64_t{b.x} - a.x) * (int64_t{c.y} - a.y) -
                                         (int64_t{b.y} - a.y) * (int64_t{c.x} - a.x));
    const int64_t longest =
        std::max({SquaredDistance(a, b), SquaredDistance(b, c), SquaredDistance(c, a)});
    return static_cast<double>(twiceArea) / std::sqrt(static_cast<double>(longest));
}

} // namespace

CalCorners CornersOf(const tagCalInfo& cal)
{
    return {{{cal.x0, cal.y0}, {cal.x1, cal.y1}, {cal.x2, cal.y2}, {cal.x3, cal.y3}}};
}

bool CornersCollapsed(const CalCorners& c)
{
    for (size_t i = 0; i < c.size(); ++i) {
        for (size_t j = i + 1; j < c.size(); ++j) {
            if (SquaredDistance(c[i], c[j]) < CORNER_TOLERANCE * CORNER_TOLERANCE) {
                return true;
            }
        }
    }
    // Each triangle of three corners: the one left out goes round the four.
    for (size_t out = 0; out < c.size(); ++out) {
        const CalCorner& a = c[(out + 1) % 4];
        const CalCorner& b = c[(out + 2) % 4];
        const CalCorner& d = c[(out + 3) % 4];
        if (SmallestHeight(a, b, d) < static_cast<double>(CORNER_TOLERANCE)) {
            return true;
        }
    }
    return false;
}
