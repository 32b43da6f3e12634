// Where a screen's window lies and how large its targets are drawn: the
// module's display area (an area code, or a customised area in 2048ths)
// within the whole area, the default screen or the panel's Xinerama screen.

#include "area.h"

#include <algorithm>
#include <cstdint>

namespace {

// Customised area sides, in 2048ths of the area, that select a radius.
bool Within(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// A customised bound within the area: one outside 0..2047 would put the
// targets, or the whole window, off the screen.
int32_t OnArea(int32_t units)
{
    return std::clamp(units, int32_t{0}, AREA_LAST_UNIT);
}

// The sides of the area the window shows, so that a record past 0..2047 gets
// the targets of the window it is given, not of the bounds it asked for.
int CustomizedRadius(const tagrectinfo& info)
{
    const int32_t dx = OnArea(info.right) - OnArea(info.left);
    const int32_t dy = OnArea(info.bottom) - OnArea(info.top);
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
        rect = {x + Share(w, OnArea(info.left)), y + Share(h, OnArea(info.top)),
                x + Share(w, OnArea(info.right)), y + Share(h, OnArea(info.bottom))};
        break;
    default:
        // No area of this code: a window of no size could neither be seen
        // nor created.
        break;
    }
    return rect.empty() ? whole : rect;
}

int AreaTargetRadius(const tagrectinfo& info)
{
    switch (info.mode) {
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
        return CustomizedRadius(info);
    default:
        return 7;
    }
}
