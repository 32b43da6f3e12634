// The Xinerama calls the screens use: the library's own, or a test's.

#include "xinerama.h"

namespace {

zentapad::XineramaCalls g_xinerama{XineramaIsActive, XineramaQueryScreens, XFree};

} // namespace

namespace zentapad {

void SetXineramaCalls(const XineramaCalls& calls)
{
    g_xinerama.isActive = calls.isActive != nullptr ? calls.isActive : XineramaIsActive;
    g_xinerama.queryScreens =
        calls.queryScreens != nullptr ? calls.queryScreens : XineramaQueryScreens;
    g_xinerama.freeList = calls.freeList != nullptr ? calls.freeList : XFree;
}

const XineramaCalls& Xinerama()
{
    return g_xinerama;
}

} // namespace zentapad
