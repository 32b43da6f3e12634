// Built without Xlib and XInput 2: the pointer cannot be forwarded,
// everything else works.

#include "pointer.h"

namespace zpsim::app {

XPointer::~XPointer() = default;

bool XPointer::open(std::string& error)
{
    error = "built without X11 and XInput 2: no pointer forwarding";
    return false;
}

std::optional<PointerSample> XPointer::poll()
{
    return std::nullopt;
}

void XPointer::discard() {}

} // namespace zpsim::app
