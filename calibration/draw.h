#pragma once

// The draw test: every touch report is drawn where it lands, as strokes of
// up to two contacts, over an 8 x 8 grid with two blue command cells near the
// bottom. A stroke lifted inside the cell marked "C" wipes the drawing, one
// lifted inside the cell marked "Q" ends the test; Escape ends it too. It
// writes nothing to the module or the controller: no timer thread, no
// time-out, and `Finished` stays 0.

#include <cstdint>

#include "calmap.h"

// The point callback of the draw test, on the port's receive thread: X is
// bits 16-31 of `xy`, Y bits 0-15, each a signed 16-bit value. 0 for a null
// context, else 1.
int DrawPointCallback(void* context, unsigned long status, unsigned long xy);

class CDrawTest : public CalMap
{
public:
    CDrawTest(CPort* port, const char* displayName);
    ~CDrawTest() override;

    void Run() override;
    int DoCalibration(PointCallback callback) override;
    void SetReportFormat() override;
    // The grid, the command cells and their letters over a cleared window:
    // also the wipe of the drawing.
    void OnDraw() override;
    void OnPoint() override;

    void DrawHintText();
    // 1 when the window position lies strictly inside the clear (quit) band.
    int IsClear(int x, int y);
    int IsQuit(int x, int y);
    // One touch report, x and y in 2048ths of the window; y counts upward
    // from the bottom edge except for the kinds 30 and 31.
    void DrawPoint(int status, int x, int y);

    static const char cC[];
    static const char cQ[];

    // The window position of each contact's last point and whether it is
    // drawing a stroke; contact 0's last point is also the anchor of the
    // kinds 30 and 31. On the receive thread only.
    int32_t lastX0 = 0;
    int32_t lastY0 = 0;
    int32_t penDown0 = 0;
    int32_t lastX1 = 0;
    int32_t lastY1 = 0;
    int32_t penDown1 = 0;

private:
    struct Contact;
    void Stroke(Contact contact, bool penDown, int px, int py);
    void Outline(int px, int py);
    void Line(int x0, int y0, int x1, int y1, unsigned long pixel, int width);
};
