#pragma once

// The settings records, byte for byte as they travel between the utility and
// the module (little-endian, padding included).

#include <cstddef>
#include <cstdint>

struct tagCalInfo
{
    int16_t x0, y0; // bottom-left
    int16_t x1, y1; // bottom-right
    int16_t x2, y2; // top-right
    int16_t x3, y3; // top-left
};
static_assert(sizeof(tagCalInfo) == 16);

struct tagLinzCell
{
    int16_t dx;
    int16_t dy;
};

// The linearization grid: 5 x 5 cells, whose outer lines lie at GRID_LOW and
// GRID_HIGH in controller units; these are also the default corners.
constexpr int GRID_SIDE = 5;
constexpr int LINZ_GRID_CELLS = GRID_SIDE * GRID_SIDE;
constexpr int GRID_LOW = 102;
constexpr int GRID_HIGH = 1945;

struct tagLinzInfo
{
    int16_t x0, y0;
    int16_t x1, y1;
    int16_t x2, y2;
    int16_t x3, y3;
    tagLinzCell grid[LINZ_GRID_CELLS]; // column * 5 + row
};
static_assert(sizeof(tagLinzInfo) == 116);
static_assert(offsetof(tagLinzInfo, grid) == 16);

// The record of a controller without linearization: the default corners
// and an all-zero grid.
constexpr tagLinzInfo DefaultLinzInfo()
{
    tagLinzInfo linz{};
    linz.x0 = GRID_LOW;
    linz.y0 = GRID_LOW;
    linz.x1 = GRID_HIGH;
    linz.y1 = GRID_LOW;
    linz.x2 = GRID_HIGH;
    linz.y2 = GRID_HIGH;
    linz.x3 = GRID_LOW;
    linz.y3 = GRID_HIGH;
    return linz;
}

// The corners of a linearization record, as points 0-3 of a calibration record.
constexpr tagCalInfo LinzCorners(const tagLinzInfo& linz)
{
    return {linz.x0, linz.y0, linz.x1, linz.y1, linz.x2, linz.y2, linz.x3, linz.y3};
}

// The default corners (102, 102), (1945, 102), (1945, 1945), (102, 1945) of
// points 0-3.
constexpr tagCalInfo DefaultCorners()
{
    return LinzCorners(DefaultLinzInfo());
}

struct tagEdgeInfo
{
    int64_t left;
    int64_t right;
    int64_t bottom;
    int64_t top;
    int16_t enable;
    unsigned char padding[6];
};
static_assert(sizeof(tagEdgeInfo) == 40);
static_assert(offsetof(tagEdgeInfo, enable) == 32);

struct tagRightClick
{
    int16_t enable;
    unsigned char padding[2];
    int32_t range;
    int32_t time;
};
static_assert(sizeof(tagRightClick) == 12);
static_assert(offsetof(tagRightClick, range) == 4);
static_assert(offsetof(tagRightClick, time) == 8);

struct tagHoldInfo
{
    int16_t enable;
    unsigned char padding[2];
    int32_t range;
};
static_assert(sizeof(tagHoldInfo) == 8);
static_assert(offsetof(tagHoldInfo, range) == 4);

constexpr int64_t MOUSE_MODE_NORMAL = 0;
constexpr int64_t MOUSE_MODE_CLICK_ON_TOUCH = 1;
constexpr int64_t MOUSE_MODE_CLICK_ON_RELEASE = 2;
constexpr int64_t MOUSE_MODE_DESKTOP = 3;

struct tagMouseMode
{
    int64_t mode;
};
static_assert(sizeof(tagMouseMode) == 8);

constexpr int64_t BEEP_SOURCE_SYSTEM = 0x1;
constexpr int64_t BEEP_SOURCE_SOUND_CARD = 0x2;
constexpr int64_t BEEP_ON_TOUCH = 0x1;
constexpr int64_t BEEP_ON_RELEASE = 0x2;

struct tagBeepInfo
{
    int64_t source;
    int64_t when;
    int64_t duration;
    int64_t frequency;
};
static_assert(sizeof(tagBeepInfo) == 32);

constexpr int64_t SPLIT_FULL = 0;
constexpr int64_t SPLIT_QUARTER1 = 1; // top-right
constexpr int64_t SPLIT_QUARTER2 = 2; // top-left
constexpr int64_t SPLIT_QUARTER3 = 3; // bottom-left
constexpr int64_t SPLIT_QUARTER4 = 4; // bottom-right
constexpr int64_t SPLIT_UPPER = 5;
constexpr int64_t SPLIT_LOWER = 6;
constexpr int64_t SPLIT_RIGHT = 7;
constexpr int64_t SPLIT_LEFT = 8;
constexpr int64_t SPLIT_CUSTOMIZED = 9;

// A customised area, and every position the screens place in an area, is in
// 2048ths of the area's width and height (0..2047).
constexpr int AREA_UNITS = 2048;
constexpr int32_t AREA_LAST_UNIT = AREA_UNITS - 1;

struct tagrectinfo
{
    int64_t mode;
    unsigned char reserved[8];
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};
static_assert(sizeof(tagrectinfo) == 32);
static_assert(offsetof(tagrectinfo, reserved) == 8);
static_assert(offsetof(tagrectinfo, left) == 16);
static_assert(offsetof(tagrectinfo, bottom) == 28);
