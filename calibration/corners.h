#pragma once

// Whether the four measured corners of a run can map the panel onto the
// screen. A pen put down on every target at one spot, or a panel that reads
// along one line only, gives corners from which no mapping can be made; sent
// to the module and kept in the controller, they would leave the panel
// unusable until the next calibration.

#include <array>
#include <cstdint>

struct tagCalInfo;

// In the units of the touch reports (the default corners lie at 102 and
// 1945). Two corners closer than this coincide; three corners of which one
// lies closer than this to the line through the other two lie on one line.
constexpr int64_t CORNER_TOLERANCE = 128;

struct CalCorner
{
    int32_t x;
    int32_t y;
};
using CalCorners = std::array<CalCorner, 4>;

CalCorners CornersOf(const tagCalInfo& cal);

// True when two of the corners coincide or three of them lie on one line, in
// whatever order the corners come.
bool CornersCollapsed(const CalCorners& corners);
