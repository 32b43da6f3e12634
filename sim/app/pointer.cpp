#include "pointer.h"

#include <X11/Xlib.h>

namespace zpsim::app {

XPointer::~XPointer()
{
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}

bool XPointer::open(std::string& error)
{
    if (display_ != nullptr) {
        return true;
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    return true;
}

std::optional<PointerSample> XPointer::poll()
{
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr) {
        return std::nullopt;
    }
    const int screen = DefaultScreen(display);
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, RootWindow(display, screen), &root, &child, &rootX, &rootY, &winX,
                       &winY, &mask)) {
        return std::nullopt; // the pointer is on another screen
    }
    // The whole root window as an ideally mounted panel (see README.md).
    ScreenTransform panel;
    panel.width = DisplayWidth(display, screen);
    panel.height = DisplayHeight(display, screen);
    const ScreenTransform::Units at = panel.toUnits(rootX, rootY);
    return PointerSample{(mask & Button1Mask) != 0, at};
}

} // namespace zpsim::app
