// The target screen's redraw: grid lines, the blinking target with its
// progress pie, and the time bar.

#include "targets.h"

#include <X11/Xlib.h>

#include "calmap.h"
#include "records.h"

namespace {

struct CrossSize
{
    int radius;
    int width;
};

// By ScaleSize; any other size draws no target.
bool CrossFor(int size, CrossSize& cross)
{
    switch (size) {
    case 24:
        cross = {24, 5};
        return true;
    case 12:
        cross = {12, 3};
        return true;
    case 10:
        cross = {10, 2};
        return true;
    case 7:
        cross = {7, 1};
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawTargetScreen(CalMap& screen, std::span<const int> lines, const TargetPlace* target)
{
    Display* display = screen.display;
    if (display == nullptr) {
        return;
    }
    const int w = screen.right - screen.left;
    const int h = screen.bottom - screen.top;
    XClearWindow(display, screen.window);
    const int size = screen.ScaleSize();

    XSetForeground(display, screen.gc, screen.pixels[COLOR_WHITE]);
    XSetLineAttributes(display, screen.gc, 2, LineSolid, CapRound, JoinRound);
    for (const int t : lines) {
        XDrawLine(display, screen.window, screen.gc, w * t / AREA_UNITS, 0, w * t / AREA_UNITS, h);
        XDrawLine(display, screen.window, screen.gc, 0, h * t / AREA_UNITS, w, h * t / AREA_UNITS);
    }

    CrossSize cross{};
    if (target != nullptr && CrossFor(size, cross)) {
        const int x = w * target->x / AREA_UNITS;
        const int y = h * target->y / AREA_UNITS;
        // Blinks once a second while nobody touches; white during a touch.
        const int color = screen.idleSeconds % 2 != 0 ? COLOR_YELLOW : COLOR_WHITE;
        screen.DrawCross(x, y, cross.radius, screen.pixels[color], cross.width);
        // One read: the receive thread can take the target (76) in between.
        const int progress = screen.progress;
        if (screen.touching && progress <= PROGRESS_LAST_REPORT) {
            screen.DrawProgress(x, y, cross.radius, screen.pixels[COLOR_BLUE], progress);
        }
    }
    screen.UpdateTimer(w, h);
    screen.CalMap::OnDraw();
}
