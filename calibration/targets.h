#pragma once

// The redraw shared by the calibration and linearization screens: the grid
// lines, the current target blinking once a second with the progress pie of
// a touch around it, and the time bar along the bottom edge.

#include <span>

class CalMap;

// A target's centre in 2048ths of the area's width and height, Y counted
// downward from the top edge.
struct TargetPlace
{
    int x;
    int y;
};

// One whole redraw, for the screens' OnDraw: clears the window, draws a
// vertical and a horizontal white line at each of `lines` (2048ths of the
// width and of the height), the target at `target` unless it is null (every
// target taken), the time bar, and flushes. Nothing without a connection.
void DrawTargetScreen(CalMap& screen, std::span<const int> lines, const TargetPlace* target);
