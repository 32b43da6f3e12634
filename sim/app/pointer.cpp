#include "pointer.h"

#include <algorithm>
#include <iostream>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace zpsim::app {

namespace {

// From 2.1 on a client sees raw events while another one grabs the device;
// 2.0 hides them under the grab.
constexpr int kXiMajor = 2;
constexpr int kXiMinor = 2;
constexpr int kMaxButtons = 256;

// Raw button events on the root window, which no grab keeps from us: the
// calibration screen grabs the keyboard, the dialog's toolkit may grab the
// pointer. The extension's opcode, or -1 when the server has no XInput 2.1.
int selectRawButtons(Display* display)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        return -1;
    }
    int major = kXiMajor;
    int minor = kXiMinor;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 1)) {
        return -1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    return opcode;
}

} // namespace

XPointer::~XPointer()
{
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}

bool XPointer::open(std::string& error)
{
    if (display_ == nullptr) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            error = "cannot open the X display (is DISPLAY set?)";
            return false;
        }
        xiOpcode_ = selectRawButtons(static_cast<Display*>(display_));
        if (xiOpcode_ < 0) {
            std::cerr << "zentapad-module-sim: the X server has no XInput 2.1: a release and a "
                         "press within one sample of the pointer are seen as one touch\n";
        }
        readButtonMap();
    }
    // Changes from before this forwarding belong to none.
    XSync(static_cast<Display*>(display_), False);
    discard();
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
    // The sample is the moment the server answers this query: the changes
    // it sent before are in the sample, whatever comes after waits for the
    // next one, so the position and the button's state agree with them.
    const unsigned long query = NextRequest(display);
    const bool onScreen = XQueryPointer(display, RootWindow(display, screen), &root, &child, &rootX,
                                        &rootY, &winX, &winY, &mask);
    readEvents();
    PointerSample sample;
    sample.changes = takeChangesBefore(query);
    // The buttons' state comes whichever screen the pointer is on, so a press
    // or a release there is a touch or a lift like any other.
    sample.down = (mask & Button1Mask) != 0;
    if (onScreen) {
        // The whole root window as an ideally mounted panel (see README.md).
        ScreenTransform panel;
        panel.width = DisplayWidth(display, screen);
        panel.height = DisplayHeight(display, screen);
        lastAt_ = panel.toUnits(rootX, rootY);
    }
    // Another screen is off the panel: the pen keeps the point where the
    // pointer left the panel, as a finger slid off its edge would. Mapping
    // that screen's position instead would touch this one where nothing was
    // pointed at.
    sample.at = lastAt_;
    return sample;
}

void XPointer::discard()
{
    if (display_ != nullptr) {
        readEvents();
        changes_.clear();
    }
}

void XPointer::readEvents()
{
    auto* display = static_cast<Display*>(display_);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
            readButtonMap();
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != xiOpcode_ ||
            !XGetEventData(display, cookie)) {
            continue;
        }
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if ((cookie->evtype == XI_RawButtonPress || cookie->evtype == XI_RawButtonRelease) &&
            logicalButton(raw->detail) == 1) {
            changes_.push_back({cookie->serial, cookie->evtype == XI_RawButtonPress
                                                    ? ButtonChange::Pressed
                                                    : ButtonChange::Released});
        }
        XFreeEventData(display, cookie);
    }
}

std::vector<ButtonChange> XPointer::takeChangesBefore(unsigned long request)
{
    // An event carries the last request the server had done when it sent
    // the event: one sent before `request` was done carries an earlier one.
    const auto later = std::find_if(changes_.begin(), changes_.end(), [request](const Change& c) {
        return static_cast<long>(c.serial - request) >= 0;
    });
    std::vector<ButtonChange> out;
    for (auto it = changes_.begin(); it != later; ++it) {
        out.push_back(it->change);
    }
    changes_.erase(changes_.begin(), later);
    return out;
}

// Raw events carry the button as the device numbers it, before the pointer's
// map (a left-handed one, say) that Button1Mask follows.
void XPointer::readButtonMap()
{
    unsigned char map[kMaxButtons];
    const int n = XGetPointerMapping(static_cast<Display*>(display_), map, kMaxButtons);
    map_.assign(map, map + std::max(n, 0));
}

int XPointer::logicalButton(int physical) const
{
    return physical >= 1 && physical <= static_cast<int>(map_.size()) ? map_[physical - 1]
                                                                      : physical;
}

} // namespace zpsim::app
