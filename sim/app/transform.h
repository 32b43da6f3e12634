#pragma once

// Screen pixels to controller units for the mouse stand-in: the panel is taken
// to cover the whole root window exactly, in 2048ths, with Y counting up from
// the bottom edge as the controller does. That is an ideally mounted panel, so
// a calibration done with the mouse lands near the default corners.

namespace zpsim::app {

struct Units
{
    int x;
    int y;
};

inline Units pixelsToUnits(int px, int py, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return {0, 0};
    }
    px = px < 0 ? 0 : (px >= width ? width - 1 : px);
    py = py < 0 ? 0 : (py >= height ? height - 1 : py);
    return {px * 2048 / width, (height - 1 - py) * 2048 / height};
}

} // namespace zpsim::app
