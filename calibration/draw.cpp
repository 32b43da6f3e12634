// The draw test: its grid and command cells, and every touch report drawn
// as strokes or outlines.

#include "draw.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <X11/Xlib.h>

#include "records.h"

namespace {

constexpr int GRID_CELLS = 8;
constexpr int COMMAND_ROW = 6; // counted from the top, as the cells' columns 1 and 6 from the left
constexpr int MARK_RADIUS = 3;
constexpr int MARK_WIDTH = 1;
constexpr int STROKE_WIDTH = 2;

// Bits 2-6 of a report's status byte.
enum Kind
{
    KIND_CONTACT0 = 0,
    KIND_CONTACT1 = 1,
    KIND_ANCHOR = 30,  // wipes, and anchors the outlines at the point
    KIND_OUTLINE = 31, // a rectangle from the anchor to the point; its lift wipes
};

int KindOf(int status)
{
    return (status >> 2) & 0x1F;
}

} // namespace

const char CDrawTest::cC[] = "C";
const char CDrawTest::cQ[] = "Q";

// One contact's stroke state, and the colour of its lines.
struct CDrawTest::Contact
{
    int32_t& lastX;
    int32_t& lastY;
    int32_t& penDown;
    int lineColor;
};

int DrawPointCallback(void* context, unsigned long status, unsigned long xy)
{
    if (context == nullptr) {
        return 0;
    }
    // The port hands back the context that CalMap registered.
    auto* screen = static_cast<CDrawTest*>(static_cast<CalMap*>(context));
    screen->DrawPoint(static_cast<int>(status), ReportX(xy), ReportY(xy));
    return 1;
}

CDrawTest::CDrawTest(CPort* port, const char* displayName) : CalMap(port, displayName) {}

CDrawTest::~CDrawTest() = default;

// No timer thread: no blinking, no time bar and no time-out.
void CDrawTest::Run()
{
    DoCalibration(DrawPointCallback);
}

int CDrawTest::DoCalibration(PointCallback callback)
{
    return CalMap::DoCalibration(callback);
}

void CDrawTest::SetReportFormat()
{
    if (port != nullptr) {
        unsigned long format = REPORT_FORMAT_DRAW;
        port->SetBranchInfo(&format);
    }
}

// The rectangle is the window's own from CreatWindow on. The lines at i = 8
// lie just outside the window, so the right and bottom edges get lines of
// their own.
void CDrawTest::OnDraw()
{
    if (display == nullptr) {
        return;
    }
    const int w = right - left;
    const int h = bottom - top;
    XClearWindow(display, window);
    XSetForeground(display, gc, pixels[COLOR_WHITE]);
    XSetLineAttributes(display, gc, 1, LineSolid, CapRound, JoinRound);
    const double cw = w / static_cast<double>(GRID_CELLS);
    const double ch = h / static_cast<double>(GRID_CELLS);
    for (int i = 0; i <= GRID_CELLS; ++i) {
        const int y = static_cast<int>(i * ch);
        XDrawLine(display, window, gc, 0, y, w, y);
    }
    XDrawLine(display, window, gc, w - 1, h, w - 1, 0);
    for (int i = 0; i <= GRID_CELLS; ++i) {
        const int x = static_cast<int>(i * cw);
        XDrawLine(display, window, gc, x, 0, x, h);
    }
    XDrawLine(display, window, gc, w, h - 1, 0, h - 1);

    // The command cells fill grid columns 1 and 6 of row 6 inside its lines.
    // A window under 8 pixels across (or down) leaves them no room: X takes
    // the size unsigned, and -1 would fill the window from the cell on.
    const int cellWidth = static_cast<int>(cw) - 1;
    const int cellHeight = static_cast<int>(ch) - 1;
    if (cellWidth >= 1 && cellHeight >= 1) {
        XSetForeground(display, gc, pixels[COLOR_BLUE]);
        const int cellTop = static_cast<int>(COMMAND_ROW * ch) + 1;
        const auto width = static_cast<unsigned>(cellWidth);
        const auto height = static_cast<unsigned>(cellHeight);
        XFillRectangle(display, window, gc, static_cast<int>(cw) + 1, cellTop, width, height);
        XFillRectangle(display, window, gc, static_cast<int>(COMMAND_ROW * cw) + 1, cellTop, width,
                       height);
    }
    DrawHintText();
    CalMap::OnDraw();
}

void CDrawTest::OnPoint() {}

// Each letter on the left side of its cell, a little below the middle, in
// the window's font.
void CDrawTest::DrawHintText()
{
    if (display == nullptr) {
        return;
    }
    const int w = right - left;
    const int h = bottom - top;
    const int baseline = h - h / 8 - h / 32 - h / 64;
    XSetForeground(display, gc, pixels[COLOR_WHITE]);
    XDrawString(display, window, gc, w / 8 + w / 32 + w / 64, baseline, cC, 1);
    XDrawString(display, window, gc, w - w / 8 - w / 16 - w / 64, baseline, cQ, 1);
}

// The bands are the command cells without their border lines, in integer
// arithmetic; the drawn cells come from doubles, so the two can differ by a
// pixel.
int CDrawTest::IsClear(int x, int y)
{
    const int w = right - left;
    const int h = bottom - top;
    return left + w / 8 < x && x < left + w / 4 && bottom - h / 4 < y && y < bottom - h / 8;
}

int CDrawTest::IsQuit(int x, int y)
{
    const int w = right - left;
    const int h = bottom - top;
    return right - w / 4 < x && x < right - w / 8 && bottom - h / 4 < y && y < bottom - h / 8;
}

// On the receive thread. The whole report is drawn under the draw lock, so
// that a redraw of the GUI thread cannot change the colour or the line
// width halfway.
void CDrawTest::DrawPoint(int status, int x, int y)
{
    const int kind = KindOf(status);
    const bool down = (status & PEN_DOWN) != 0;
    const int w = right - left;
    const int h = bottom - top;
    const int fromTop = kind == KIND_ANCHOR || kind == KIND_OUTLINE ? y : AREA_UNITS - y;
    const int px = left + w * x / AREA_UNITS;
    const int py = top + h * fromTop / AREA_UNITS;

    std::lock_guard lock(drawLock);
    switch (kind) {
    case KIND_CONTACT0:
        Stroke({lastX0, lastY0, penDown0, COLOR_YELLOW}, down, px, py);
        break;
    case KIND_CONTACT1:
        Stroke({lastX1, lastY1, penDown1, COLOR_RED}, down, px, py);
        break;
    case KIND_ANCHOR:
        if (down) {
            OnDraw();
            lastX0 = px;
            lastY0 = py;
        }
        break;
    case KIND_OUTLINE:
        if (down) {
            Outline(px, py);
        } else {
            OnDraw();
        }
        break;
    default:
        break; // the kinds 2 to 29 draw nothing
    }
    CalMap::OnDraw();
}

// A stroke starts with a black mark, goes on in lines and ends with a red
// mark; only the lift point counts for the command bands.
void CDrawTest::Stroke(Contact contact, bool down, int px, int py)
{
    if (down) {
        if (contact.penDown) {
            Line(contact.lastX, contact.lastY, px, py, pixels[contact.lineColor], STROKE_WIDTH);
        } else {
            DrawCross(px, py, MARK_RADIUS, pixels[COLOR_BLACK], MARK_WIDTH);
            contact.penDown = 1;
        }
        contact.lastX = px;
        contact.lastY = py;
        return;
    }
    if (!contact.penDown) {
        return;
    }
    DrawCross(px, py, MARK_RADIUS, pixels[COLOR_RED], MARK_WIDTH);
    Line(contact.lastX, contact.lastY, px, py, pixels[contact.lineColor], MARK_WIDTH);
    if (IsClear(px, py)) {
        OnDraw();
    }
    if (IsQuit(px, py)) {
        SendQuitEvent();
    }
    contact.penDown = 0;
}

// The rectangle spanned by the anchor and the point, on whichever side of
// the anchor the point lies: X takes its size unsigned, so a negative width
// or height would draw an outline some 65000 pixels wide.
void CDrawTest::Outline(int px, int py)
{
    if (display == nullptr) {
        return;
    }
    XSetForeground(display, gc, pixels[COLOR_YELLOW]);
    XSetLineAttributes(display, gc, STROKE_WIDTH, LineSolid, CapRound, JoinRound);
    XDrawRectangle(display, window, gc, std::min(px, lastX0), std::min(py, lastY0),
                   static_cast<unsigned>(std::abs(lastX0 - px)),
                   static_cast<unsigned>(std::abs(py - lastY0)));
}

void CDrawTest::Line(int x0, int y0, int x1, int y1, unsigned long pixel, int width)
{
    if (display == nullptr) {
        return;
    }
    XSetForeground(display, gc, pixel);
    XSetLineAttributes(display, gc, static_cast<unsigned>(width), LineSolid, CapRound, JoinRound);
    XDrawLine(display, window, gc, x0, y0, x1, y1);
}
