// The process-wide X error handler that spares the screens' connections.

#include "xerrors.h"

#include <array>
#include <atomic>
#include <mutex>

#include <X11/Xlib.h>

namespace {

// The handler runs inside the X library with a connection's lock held, so it
// takes no lock of ours: the connections it ignores are atomics. More screens
// at once than slots is not a case of this program; theirs would only keep
// the previous handler's behaviour.
constexpr int MAX_SCREEN_CONNECTIONS = 8;
std::array<std::atomic<Display*>, MAX_SCREEN_CONNECTIONS> g_ignored{};
std::atomic<XErrorHandler> g_previous{nullptr};

std::mutex g_installMutex; // orders installing and removing, never taken by the handler
int g_registered = 0;

int ScreenErrorHandler(Display* display, XErrorEvent* event)
{
    for (const auto& slot : g_ignored) {
        if (slot.load() == display) {
            return 0;
        }
    }
    const XErrorHandler previous = g_previous.load();
    return previous != nullptr ? previous(display, event) : 0;
}

} // namespace

namespace zentapad {

void IgnoreErrorsOn(Display* display)
{
    std::lock_guard lock(g_installMutex);
    for (auto& slot : g_ignored) {
        Display* empty = nullptr;
        if (slot.compare_exchange_strong(empty, display)) {
            break;
        }
    }
    if (g_registered++ == 0) {
        g_previous.store(XSetErrorHandler(ScreenErrorHandler));
    }
}

void StopIgnoringErrorsOn(Display* display)
{
    std::lock_guard lock(g_installMutex);
    for (auto& slot : g_ignored) {
        Display* expected = display;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            break;
        }
    }
    if (g_registered > 0 && --g_registered == 0) {
        XSetErrorHandler(g_previous.load());
    }
}

} // namespace zentapad
