#pragma once

// The X pointer as a touch panel: the position of the pointer and button 1's
// presses and releases, read from the default display.

#include <optional>
#include <string>
#include <vector>

#include "simulator.h"

namespace zpsim::app {

enum class ButtonChange
{
    Pressed,
    Released
};

// One look at the pointer. A release and the next press can both fall
// between two looks, so the button's changes since the last one come in
// order beside its state now; `down` alone would show nothing happened.
struct PointerSample
{
    std::vector<ButtonChange> changes; // button 1, oldest first
    bool down = false;                 // button 1 now
    ScreenTransform::Units at{0, 0};   // on another screen: where the pointer left the panel
};

class XPointer
{
public:
    XPointer() = default;
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    // The display named by DISPLAY. Called again, it forgets the button's
    // changes so far, so that a new forwarding starts afresh.
    bool open(std::string& error);
    // A sample wherever the pointer is; nothing when no display is open.
    std::optional<PointerSample> poll();
    // Reads and forgets what the display queued, while nothing is forwarded.
    void discard();

private:
    struct Change
    {
        unsigned long serial; // the last request the server had done when it sent the event
        ButtonChange change;
    };

    void readEvents();
    std::vector<ButtonChange> takeChangesBefore(unsigned long request);
    void readButtonMap();
    int logicalButton(int physical) const;

    void* display_ = nullptr;        // Display*, kept out of this header
    int xiOpcode_ = -1;              // -1: no XInput 2.1, the pointer's state alone tells
    std::vector<Change> changes_;    // read from the display, not yet sampled; oldest first
    std::vector<unsigned char> map_; // the core pointer's button map: physical to logical
    // Where the pointer was last seen on the default screen; at first the
    // panel's centre.
    ScreenTransform::Units lastAt_{1024, 1024};
};

} // namespace zpsim::app
