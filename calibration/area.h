#pragma once

// The geometry of a calibration run: the window rectangle of the module's
// display area, and the radius of the targets drawn in it.

#include "records.h"

// A rectangle in pixels, right and bottom exclusive.
struct CalRect
{
    int left;
    int top;
    int right;
    int bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

// The window rectangle of the module's area `info` inside the whole area.
// An all-zero customised area means the whole one: `info` then holds right
// and bottom 2047. The window holds each customised bound to 0..2047, while
// `info` keeps the module's values. An area code that names no area, or an
// area that comes out without width or height, gives the whole area, so that
// the screen can always be seen and ended.
CalRect AreaWindowRect(tagrectinfo& info, const CalRect& whole);

// The target radius in pixels for the area `info`: 24, 12, 10 or 7. A
// customised area's comes from its bounds held to 0..2047, as the window's.
int AreaTargetRadius(const tagrectinfo& info);
