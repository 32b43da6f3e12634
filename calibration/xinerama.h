#pragma once

// The screens find Xinerama screens through these calls, so that a test can
// hand them a screen list with offsets (a virtual X server puts every screen
// at the origin).

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

namespace zentapad {

struct XineramaCalls
{
    Bool (*isActive)(Display* display);
    XineramaScreenInfo* (*queryScreens)(Display* display, int* count);
    int (*freeList)(void* list); // frees what queryScreens returned
};

// libXinerama's own calls unless a test sets others; null entries restore them.
void SetXineramaCalls(const XineramaCalls& calls);
const XineramaCalls& Xinerama();

} // namespace zentapad
