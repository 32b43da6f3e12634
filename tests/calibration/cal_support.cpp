// The calibration tests' helpers: the request log of a module, the marked
// EEPROM, touches on targets, and what the X server shows.

#include "cal_support.h"

#include <cstdlib>
#include <span>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace caltest {

namespace {

// One token of Module::Requests: a request code, or a run of EEPROM word
// addresses.
struct Token
{
    char kind; // 'R', 'W', or 0 for any other request
    // For a request of kind 0 this is the request code, and `last` is the same.
    int first;
    int last;
    bool retry; // another attempt at the word before: never extended

    // Codes come out as two hex digits and word addresses in decimal: kind 0 with 0x3D gives "3D",
    // kind 'W' from 0 to 7 gives "W0-7", and a single word 63 gives "W63".
    std::string Text() const
    {
        if (kind == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", first);
            return hex;
        }
        const std::string run = std::string(1, kind) + std::to_string(first);
        return first == last ? run : run + "-" + std::to_string(last);
    }
};

// Adds a request to `out`, folding "R5" after "R0-4" into "R0-5"; a second
// attempt at a word stays a token of its own, so "W0-5 W5 W5 W6-40".
void Fold(std::vector<Token>& out, char kind, int code)
{
    Token* back = out.empty() ? nullptr : &out.back();
    // Kind 0 never folds, so plain requests with consecutive codes stay apart.
    const bool sameKind = kind != 0 && back != nullptr && back->kind == kind;
    // After "W0-5", a second W5 is not 6 and starts a retry token. The W6 that follows may not
    // extend that token, so it starts a run of its own, which W7 then extends.
    if (sameKind && !back->retry && code == back->last + 1) {
        back->last = code;
        return;
    }
    out.push_back({kind, code, code, sameKind && code == back->last});
}

} // namespace

std::vector<uint16_t> EepromWithMarks()
{
    std::vector<uint16_t> words(64);
    for (size_t a = 0; a < 63; ++a) {
        // Each word gets a different value, 0x1000, 0x1111, 0x1222 and so on up to 0x521E, so a
        // word that lands at the wrong address shows.
        words[a] = static_cast<uint16_t>(0x1000 + a * 0x111);
    }
    // Computed last, since it has to cover the marks written above.
    words[63] = zpsim::eepromChecksum(std::span<const uint16_t, 64>(words.data(), 64));
    return words;
}

std::string Module::Requests() const
{
    std::vector<Token> tokens;
    for (const auto& frame : sim.frames(0)) {
        // For classes 0x43 and 0x42 the frame's code is the EEPROM word address.
        const char kind = frame.cls() == 0x43 ? 'R' : frame.cls() == 0x42 ? 'W' : 0;
        Fold(tokens, kind, frame.code());
    }
    std::string text;
    for (const Token& token : tokens) {
        text += (text.empty() ? "" : " ") + token.Text();
    }
    return text;
}

std::vector<uint64_t> Module::BranchValues() const
{
    std::vector<uint64_t> values;
    for (const auto& frame : sim.frames(0)) {
        // The value fills bytes 4 to 11, so a shorter frame has none and is skipped here, though
        // Requests still lists it.
        if (frame.cls() == 0x00 && frame.code() == 0x3D && frame.bytes.size() >= 12) {
            uint64_t value = 0;
            for (int i = 7; i >= 0; --i) {
                // The lowest byte comes first in the frame, so the loop runs from the last one
                // down: 34 12 followed by zeros gives 0x1234.
                value = value << 8 | frame.bytes[4 + static_cast<size_t>(i)];
            }
            values.push_back(value);
        }
    }
    return values;
}

void DrawWatch::Drawn(CalMap& screen)
{
    if (screen.display != nullptr) {
        // Waits until the server has handled the drawing before the draw is counted. A waiter then
        // takes its screenshot over another connection, which could otherwise overtake the
        // drawing.
        XSync(screen.display, False);
    }
    {
        std::lock_guard lock(mutex_);
        ++last_.count;
        last_.progress = screen.progress;
        last_.touching = screen.touching != 0;
        last_.currentPoint = screen.currentPoint;
    }
    drawn_.notify_all();
}

bool DrawWatch::WaitForDraw(const std::function<bool(const DrawRecord&)>& done,
                            std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // `done` is tested at once, so a draw that has already happened counts. It runs with the mutex
    // held and sees only the latest draw; draws in quick succession may be skipped.
    return drawn_.wait_for(lock, timeout, [&] { return done(last_); });
}

DrawRecord DrawWatch::LastDraw()
{
    std::lock_guard lock(mutex_);
    return last_;
}

std::vector<std::string> SettledShotFailures(DrawWatch& watch, const ShotCheck& check)
{
    std::vector<std::string> wrong;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Read before the screenshot, so a redraw during the capture counts as newer and leads to
        // another attempt.
        const int drawn = watch.LastDraw().count;
        Screenshot shot;
        if (!shot.ok()) {
            return {"no screenshot"};
        }
        wrong = check(shot);
        // When no newer draw comes within a second, the screen has settled and the failures stand.
        if (wrong.empty() ||
            !watch.WaitForDraw([drawn](const DrawRecord& d) { return d.count > drawn; }, 1s)) {
            break;
        }
    }
    return wrong;
}

Pixel TargetPixel(int target, int x, int y, int w, int h)
{
    static const int targetX[] = {102, 1945, 1945, 102};
    static const int targetY[] = {1945, 1945, 102, 102};
    // Targets 0 to 3 run bottom left, bottom right, top right, top left. Target 0 of a 1280 x 1024
    // window at the origin is at 63, 972.
    return {x + w * targetX[target] / 2048, y + h * targetY[target] / 2048};
}

void TouchTarget(zpsim::Simulator& sim, zpsim::ScreenTransform::Units units, bool lift)
{
    sim.touch(0, 8000, 8000, 25);
    // These 50 reports lie in pairs one unit either side of the target, so their average is
    // exactly `units`.
    for (int i = 0; i < 25; ++i) {
        sim.touch(0, units.x - 1, units.y + 1);
        sim.touch(0, units.x + 1, units.y - 1);
    }
    if (lift) {
        sim.lift(0);
    }
}

CalRect WindowOnScreen(unsigned long window)
{
    // A connection of its own, so the calling thread does not share the one the screen's run is
    // using. Without a display the result is an empty rectangle.
    Display* other = XOpenDisplay(nullptr);
    XWindowAttributes seen{};
    if (other != nullptr) {
        XGetWindowAttributes(other, window, &seen);
        XCloseDisplay(other);
    }
    return {seen.x, seen.y, seen.x + seen.width, seen.y + seen.height};
}

bool PressKey(const char* keysym)
{
    const std::string command = std::string("xdotool key ") + keysym;
    // Also false when xdotool is not installed. True means that the key was sent, not that the
    // screen has handled it.
    return std::system(command.c_str()) == 0;
}

Screenshot::Screenshot()
{
    Display* display = XOpenDisplay(nullptr);
    display_ = display;
    if (display == nullptr) {
        return;
    }
    // The root window is captured, so positions passed to `at` are screen positions, not window
    // ones.
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    image_ = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                       static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
}

Screenshot::~Screenshot()
{
    if (image_ != nullptr) {
        XDestroyImage(static_cast<XImage*>(image_));
    }
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}

uint32_t Screenshot::at(int x, int y) const
{
    // Keeps the 24 colour bits; the rest of a 32-bit pixel may hold anything and would spoil
    // comparisons.
    return static_cast<uint32_t>(XGetPixel(static_cast<XImage*>(image_), x, y)) & 0xFFFFFF;
}

} // namespace caltest
