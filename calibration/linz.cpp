// The linearization calculation: the ideal frame of the measured corners,
// the 9-point interpolation groups and the clamped correction table.

#include "linz.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "records.h"

namespace {

constexpr int64_t FRAME_LOW = GRID_LOW;              // 102
constexpr int64_t FRAME_SPAN = GRID_HIGH - GRID_LOW; // 1843
constexpr int CELL_LIMIT = 127;

// Holds a wide value at the range of int. Every value that fits stays as it
// is; beyond, it stays on its own side, where a narrowing would wrap it onto
// a plausible small number or the opposite sign.
int HoldInInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The ideal frame fixed by the measured corners of a run. Its projection is
// the affine map of the point's triangle that takes c0 to (102, 102), c24 to
// (1945, 1945) and the third corner to (102, 1945) for c20 or (1945, 102) for
// c4; in it Y grows from the bottom row to the top row, whichever way the
// touch coordinates run.
//
// Everything is 64-bit, and every division truncates toward zero as the
// integer division does: with 14-bit coordinates the numerator terms pass the
// 32-bit range, and with nearly degenerate corners so does the point itself.
class Frame
{
public:
    // Corners at grid positions 0, 4, 20 and 24, each coordinate taken as
    // its low 16 bits.
    Frame(const int* pointX, const int* pointY)
    {
        for (int i = 0; i < 4; ++i) {
            x[i] = static_cast<int16_t>(pointX[CORNER_POSITIONS[i]]);
            y[i] = static_cast<int16_t>(pointY[CORNER_POSITIONS[i]]);
        }
        m = x[C24] - x[C0];
        d = y[C24] - y[C0];
        s = (x[C20] - x[C0]) * d - (y[C20] - y[C0]) * m;
    }

    void StoreCorners(tagLinzInfo* linz) const
    {
        linz->x0 = x[C0];
        linz->y0 = y[C0];
        linz->x1 = x[C4];
        linz->y1 = y[C4];
        linz->x2 = x[C24];
        linz->y2 = y[C24];
        linz->x3 = x[C20];
        linz->y3 = y[C20];
    }

    // Replaces (px, py) by its projection; (0, 0) when the point's triangle
    // is degenerate. A projection beyond the range of int is held at it.
    void Project(int& px, int& py) const
    {
        const int64_t u = int64_t{px} - x[C0];
        const int64_t v = int64_t{py} - y[C0];
        const int64_t t = d * u - m * v;
        // On the diagonal (t == 0) the point goes with c20 unless s is negative.
        const bool withC20 = (s < 0) == (t < 0);
        const int k = withC20 ? C20 : C4;
        const int64_t ax = x[k] - x[C0];
        const int64_t ay = y[k] - y[C0];
        const int64_t e = (ax * d - ay * m) / 4;
        if (e == 0) {
            px = 0;
            py = 0;
            return;
        }
        // One coordinate of the image, from kc, the third corner's image in
        // that coordinate less 102 (0 or 1843).
        const auto image = [&](int64_t kc) {
            const int64_t perU = (kc * d - FRAME_SPAN * ay) / 4;
            const int64_t perV = (FRAME_SPAN * ax - kc * m) / 4;
            return (u * perU + v * perV) / e + FRAME_LOW;
        };
        px = HoldInInt(image(withC20 ? 0 : FRAME_SPAN));
        py = HoldInInt(image(withC20 ? FRAME_SPAN : 0));
    }

private:
    enum Corner
    {
        C0,
        C4,
        C20,
        C24
    };
    static constexpr int CORNER_POSITIONS[4] = {0, 4, 20, 24};

    int16_t x[4];
    int16_t y[4];
    int64_t m; // the diagonal c0 -> c24
    int64_t d;
    int64_t s; // which side of the diagonal c20 lies on
};

// The measured point minus its ideal position.
void SubtractIdeal(int& value, int ideal)
{
    value = HoldInInt(int64_t{value} - ideal);
}

// One coordinate of CalDelta. The products are formed in 64 bits: the same
// values as 32-bit products wherever those fit, and exact (in double too)
// for corrections far beyond a cell's range. The terms are added left to right.
int Interpolate(const int32_t (&q)[4], int a, int b)
{
    const int64_t q0 = q[0];
    const int64_t q1 = q[1];
    const int64_t q2 = q[2];
    const int64_t q3 = q[3];
    const double value = static_cast<double>(q0) + static_cast<double>((q1 - q0) * a) / 922.0 +
                         static_cast<double>((q2 - q0) * b) / 922.0 +
                         static_cast<double>((q0 + q3 - q1 - q2) * b * a) / 850084.0;
    // A weighted mean of the four corners (the weights lie in 0..1 for
    // offsets 0..922), so it stays within their range and fits an int.
    return static_cast<int>(value);
}

template <size_t N>
void FillGroup(const int (&corners)[4], const int (&filled)[N], const int (&offsetsX)[N],
               const int (&offsetsY)[N], int* x, int* y)
{
    tagInt2D q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = x[corners[i]];
        q.y[i] = y[corners[i]];
    }
    for (size_t i = 0; i < N; ++i) {
        CalDelta(&q, static_cast<int>(i), offsetsX, offsetsY, &x[filled[i]], &y[filled[i]]);
    }
}

int16_t ClampToCell(int value)
{
    return static_cast<int16_t>(std::clamp(value, -CELL_LIMIT, CELL_LIMIT));
}

// The grid keeps position j in cell (j % 5) * 5 + j / 5, column by column.
void StoreGrid(const int* pointX, const int* pointY, tagLinzInfo* linz)
{
    for (int j = 0; j < LINZ_POINTS; ++j) {
        tagLinzCell& cell = linz->grid[(j % 5) * 5 + j / 5];
        cell.dx = ClampToCell(pointX[j]);
        cell.dy = ClampToCell(pointY[j]);
    }
}

} // namespace

void CalDelta(const tagInt2D* corners, int i, const int* offsetsX, const int* offsetsY, int* outX,
              int* outY)
{
    *outX = Interpolate(corners->x, offsetsX[i], offsetsY[i]);
    *outY = Interpolate(corners->y, offsetsX[i], offsetsY[i]);
}

void CalDeltaA(int* x, int* y)
{
    FillGroup(GroupTargetA, EvPointA, ASpanX, ASpanY, x, y);
}

void CalDeltaB(int* x, int* y)
{
    FillGroup(GroupTargetB, EvPointB, BSpanX, BSpanY, x, y);
}

void CalDeltaC(int* x, int* y)
{
    FillGroup(GroupTargetC, EvPointC, CSpanX, CSpanY, x, y);
}

void CalDeltaD(int* x, int* y)
{
    FillGroup(GroupTargetD, EvPointD, DSpanX, DSpanY, x, y);
}

void CalcLinz25(int* pointX, int* pointY, tagLinzInfo* linz)
{
    const Frame frame(pointX, pointY);
    frame.StoreCorners(linz);
    for (int j = 0; j < LINZ_POINTS; ++j) {
        frame.Project(pointX[j], pointY[j]);
    }
    // The frame's rows rise from 102 as its columns do, so the ideal Y comes
    // from the same ascending table.
    for (int j = 0; j < LINZ_POINTS; ++j) {
        SubtractIdeal(pointX[j], TargetX[j % 5]);
        SubtractIdeal(pointY[j], TargetX[j / 5]);
    }
    StoreGrid(pointX, pointY, linz);
}

void CalcLinz9(int* pointX, int* pointY, tagLinzInfo* linz)
{
    const Frame frame(pointX, pointY);
    frame.StoreCorners(linz);
    for (const int p : Target9pt) {
        frame.Project(pointX[p], pointY[p]);
    }
    for (int k = 0; k < LINZ_9_POINTS; ++k) {
        const int p = Target9pt[k];
        SubtractIdeal(pointX[p], Default9pt[k % 3]);
        SubtractIdeal(pointY[p], Default9pt[k / 3]);
    }
    // Every group's corners are measured positions, so their order changes
    // no value.
    CalDeltaA(pointX, pointY);
    CalDeltaB(pointX, pointY);
    CalDeltaC(pointX, pointY);
    CalDeltaD(pointX, pointY);
    StoreGrid(pointX, pointY, linz);
}
