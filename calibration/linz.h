#pragma once

// The calculation behind the two linearization screens: from the averaged
// touch positions of the 5 x 5 target grid (or 3 x 3 of it) to the
// correction table that the X input module applies. Plain functions of the
// measured points, with no display and no port, so that the screens share
// them and they can be checked against tables.
//
// Grid positions are j = row * 5 + column, row 0 at the bottom and column 0
// at the left. Corrections are in 2048ths of the ideal frame whose corners
// lie at 102 and 1945; positions are in the units of the touch reports.

#include <cstdint>

struct tagLinzInfo;

constexpr int LINZ_POINTS = 25;
constexpr int LINZ_9_POINTS = 9;

// Grid columns on the screen in 2048ths of the area width; also the ideal X
// and Y of the 25-point grid.
inline constexpr int TargetX[5] = {102, 512, 1024, 1536, 1945};
// Grid rows on the screen in 2048ths of the area height, counted down from
// the top edge, by row (row 0 at the bottom).
inline constexpr int TargetY[5] = {1945, 1536, 1024, 512, 102};
// Grid position of each 9-point target, in measuring order.
inline constexpr int Target9pt[LINZ_9_POINTS] = {0, 2, 4, 10, 12, 14, 20, 22, 24};
// Ideal X (by k % 3) and Y (by k / 3) of 9-point target k.
inline constexpr int Default9pt[3] = {102, 1024, 1945};

// The four interpolation groups of the 9-point screen. GroupTarget: the
// measured corner positions (origin, +X neighbour, +Y neighbour, opposite
// corner); EvPoint: the positions filled from them; SpanX/SpanY: each filled
// position's offset from the origin. The offsets are used as they stand,
// although several are one off the grid spacing (group B has 511, 411 and
// 921 where the grid gives 512, 410 and 922) and the divisor is 922 in every
// group: evened-out offsets would move grid values by a unit here and there.
inline constexpr int GroupTargetA[4] = {0, 2, 10, 12};
inline constexpr int EvPointA[5] = {1, 5, 6, 7, 11};
inline constexpr int ASpanX[5] = {410, 0, 410, 922, 410};
inline constexpr int ASpanY[5] = {0, 410, 410, 410, 922};

inline constexpr int GroupTargetB[4] = {2, 4, 12, 14};
inline constexpr int EvPointB[4] = {3, 8, 9, 13};
inline constexpr int BSpanX[4] = {511, 511, 921, 511};
inline constexpr int BSpanY[4] = {0, 411, 411, 921};

inline constexpr int GroupTargetC[4] = {10, 12, 20, 22};
inline constexpr int EvPointC[4] = {15, 16, 17, 21};
inline constexpr int CSpanX[4] = {0, 411, 922, 411};
inline constexpr int CSpanY[4] = {511, 511, 511, 921};

inline constexpr int GroupTargetD[4] = {12, 14, 22, 24};
inline constexpr int EvPointD[3] = {18, 19, 23};
inline constexpr int DSpanX[3] = {511, 922, 511};
inline constexpr int DSpanY[3] = {511, 511, 921};

// The corrections of one group's four corners, in the order origin, +X
// neighbour, +Y neighbour, opposite corner.
struct tagInt2D
{
    int32_t x[4];
    int32_t y[4];
};

// The bilinear correction of the i-th filled position of a group, whose X and
// Y offsets are offsetsX[i] and offsetsY[i] (0 to 922, as in the group
// tables). Each product is an exact integer, converted to double before its
// division; the sum is truncated toward zero.
void CalDelta(const tagInt2D* corners, int i, const int* offsetsX, const int* offsetsY, int* outX,
              int* outY);

// Fill the positions of one group in x and y (25 entries each, by grid
// position) from the corrections at its corners.
void CalDeltaA(int* x, int* y);
void CalDeltaB(int* x, int* y);
void CalDeltaC(int* x, int* y);
void CalDeltaD(int* x, int* y);

// The linearization of a run. pointX and pointY hold 25 entries by grid
// position: on entry the averaged position of every measured target (all 25
// for CalcLinz25, the Target9pt positions for CalcLinz9, which ignores the
// others); on return the correction of every position, before its clamp. linz
// gets the measured corners and the grid, each correction clamped to
// -127..127.
void CalcLinz25(int* pointX, int* pointY, tagLinzInfo* linz);
void CalcLinz9(int* pointX, int* pointY, tagLinzInfo* linz);
