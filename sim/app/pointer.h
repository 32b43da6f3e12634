#pragma once

// The X pointer as a touch panel: the position of the pointer and whether
// button 1 is held, read from the default display.

#include <optional>
#include <string>

#include "simulator.h"

namespace zpsim::app {

struct PointerSample
{
    bool down;
    ScreenTransform::Units at;
};

class XPointer
{
public:
    XPointer() = default;
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    bool open(std::string& error); // the display named by DISPLAY; idempotent
    std::optional<PointerSample> poll();

private:
    void* display_ = nullptr; // Display*, kept out of this header
};

} // namespace zpsim::app
