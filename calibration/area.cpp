// Where a screen's window lies and how large its targets are drawn: the
// module's display area (an area code, or a customised area in 2048ths) over
// the whole default screen or the panel's Xinerama screen.

#include <algorithm>
#include <cstdint>

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

#include "calmap.h"
#include "xinerama.h"

namespace {

constexpr int AREA_UNITS = 2048;
constexpr int32_t AREA_LAST_UNIT = AREA_UNITS - 1;

zentapad::XineramaCalls g_xinerama{XineramaIsActive, XineramaQueryScreens, XFree};

// Customised area sides, in 2048ths of the area, that select a radius.
bool Within(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

int CustomizedRadius(const tagrectinfo& info)
{
    const int32_t dx = info.right - info.left;
    const int32_t dy = info.bottom - info.top;
    if (dx == AREA_LAST_UNIT && dy == AREA_LAST_UNIT) {
        return 24;
    }
    if (dx == 0 && dy == 0) {
        return 24;
    }
    if (Within(dx, 1025, 2046) && Within(dy, 1025, 2046)) {
        return 12;
    }
    if (Within(dx, 513, 1024) && Within(dy, 513, 1024)) {
        return 10;
    }
    if (dx <= 512 || dy <= 512) {
        return 7;
    }
    if (Within(dx, 513, 1024) || Within(dy, 513, 1024)) {
        return 10;
    }
    if (Within(dx, 1025, 2046) || Within(dy, 1025, 2046)) {
        return 12;
    }
    return 7;
}

// `units` 2048ths of `size` pixels, truncated toward zero. The module's
// values are 0..2047; wider arithmetic keeps any other value it might send
// from overflowing, and X coordinates end at 16 bits anyway.
int Share(int size, int32_t units)
{
    const int64_t pixels = int64_t{size} * units / AREA_UNITS;
    return static_cast<int>(std::clamp<int64_t>(pixels, INT16_MIN, INT16_MAX));
}

} // namespace

namespace zentapad {

void SetXineramaCalls(const XineramaCalls& calls)
{
    g_xinerama.isActive = calls.isActive != nullptr ? calls.isActive : XineramaIsActive;
    g_xinerama.queryScreens =
        calls.queryScreens != nullptr ? calls.queryScreens : XineramaQueryScreens;
    g_xinerama.freeList = calls.freeList != nullptr ? calls.freeList : XFree;
}

const XineramaCalls& Xinerama()
{
    return g_xinerama;
}

} // namespace zentapad

CalRect AreaWindowRect(tagrectinfo& info, const CalRect& whole)
{
    const int x = whole.left;
    const int y = whole.top;
    const int w = whole.right - whole.left;
    const int h = whole.bottom - whole.top;
    CalRect rect = whole;
    switch (info.mode) {
    case SPLIT_FULL:
        break;
    case SPLIT_QUARTER1:
        rect = {x + w / 2, y, x + w, y + h / 2};
        break;
    case SPLIT_QUARTER2:
        rect = {x, y, x + w / 2, y + h / 2};
        break;
    case SPLIT_QUARTER3:
        rect = {x, y + h / 2, x + w / 2, y + h};
        break;
    case SPLIT_QUARTER4:
        rect = {x + w / 2, y + h / 2, x + w, y + h};
        break;
    case SPLIT_UPPER:
        rect = {x, y, x + w, y + h / 2};
        break;
    case SPLIT_LOWER:
        rect = {x, y + h / 2, x + w, y + h};
        break;
    case SPLIT_RIGHT:
        rect = {x + w / 2, y, x + w, y + h};
        break;
    case SPLIT_LEFT:
        rect = {x, y, x + w / 2, y + h};
        break;
    case SPLIT_CUSTOMIZED:
        if (info.left == 0 && info.right == 0 && info.top == 0 && info.bottom == 0) {
            info.right = AREA_LAST_UNIT;
            info.bottom = AREA_LAST_UNIT;
        }
        rect = {x + Share(w, info.left), y + Share(h, info.top), x + Share(w, info.right),
                y + Share(h, info.bottom)};
        break;
    default:
        // No area of this code: a window of no size could neither be seen
        // nor created.
        break;
    }
    return rect.empty() ? whole : rect;
}

void CalMap::GetScreenInfo()
{
    xineramaBound = port != nullptr ? static_cast<BOOL>(port->GetXineramaInfo()) : 0;
    if (xineramaBound == 0) {
        xineramaX = xineramaY = xineramaWidth = xineramaHeight = 0;
        return;
    }
    const zentapad::XineramaCalls& xinerama = zentapad::Xinerama();
    if (!xinerama.isActive(display)) {
        xineramaBound = 0;
        return;
    }
    int count = 0;
    XineramaScreenInfo* screens = xinerama.queryScreens(display, &count);
    const int screen = port->GetScreenNo();
    if (screens != nullptr && screen < count) {
        xineramaX = screens[screen].x_org;
        xineramaY = screens[screen].y_org;
        xineramaWidth = screens[screen].width;
        xineramaHeight = screens[screen].height;
    } else {
        // The list has no such screen: the whole default screen.
        xineramaBound = 0;
    }
    if (screens != nullptr) {
        xinerama.freeList(screens);
    }
}

void CalMap::CalcRect()
{
    GetScreenInfo();
    // Unanswered, the record stays all zero: the whole area.
    rectInfo = {};
    if (port != nullptr) {
        port->GetRectInfo(&rectInfo);
    }
    const CalRect screen{0, 0, DisplayWidth(display, screenNumber),
                         DisplayHeight(display, screenNumber)};
    CalRect whole = screen;
    if (xineramaBound != 0) {
        whole = {xineramaX, xineramaY, xineramaX + xineramaWidth, xineramaY + xineramaHeight};
        if (whole.empty()) {
            whole = screen;
        }
    }
    const CalRect rect = AreaWindowRect(rectInfo, whole);
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
}

int CalMap::ScaleSize()
{
    switch (rectInfo.mode) {
    case SPLIT_FULL:
        return 24;
    case SPLIT_UPPER:
    case SPLIT_LOWER:
    case SPLIT_RIGHT:
    case SPLIT_LEFT:
        return 12;
    case SPLIT_QUARTER1:
    case SPLIT_QUARTER2:
    case SPLIT_QUARTER3:
    case SPLIT_QUARTER4:
        return 10;
    case SPLIT_CUSTOMIZED:
        return CustomizedRadius(rectInfo);
    default:
        return 7;
    }
}
