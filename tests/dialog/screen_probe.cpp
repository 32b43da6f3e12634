// Reads a small box of the root window through a connection of its own.

#include "screen_probe.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kBackground = 0x40C0C0;
constexpr int kBoxWidth = 16;
constexpr int kBoxHeight = 4;

// A stretch of the line at 102/2048 of the width, three eighths down: free of
// targets and of the other lines on the 4-point and linearization screens.
bool LineShows(Display* display)
{
    const int screen = DefaultScreen(display);
    const int x = DisplayWidth(display, screen) * 102 / 2048 - kBoxWidth / 2;
    const int y = DisplayHeight(display, screen) * 3 / 8;
    XImage* image = XGetImage(display, RootWindow(display, screen), x, y, kBoxWidth, kBoxHeight,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    int white = 0;
    int background = 0;
    for (int row = 0; row < kBoxHeight; ++row) {
        for (int column = 0; column < kBoxWidth; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
            white += pixel == kWhite ? 1 : 0;
            background += pixel == kBackground ? 1 : 0;
        }
    }
    XDestroyImage(image);
    return white >= 4 && background >= 16;
}

} // namespace

bool WaitForScreenDrawn(int timeoutMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool shown = false;
    while (!(shown = LineShows(display)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(display);
    return shown;
}
