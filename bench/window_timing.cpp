/*
 * Launches a program as a child process and measures, over a separate X connection, how long it
 * takes to show a top-level window with an exact title. TimeWindow subscribes to the root window's
 * events before it forks, then alternates between draining X events and checking on the child
 * until the title matches, the child ends or the time runs out. A found window is asked to close,
 * and the child is given time to leave before it is killed. NoDisplayReason is a separate probe
 * that starts nothing.
 */
#include "window_timing.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Windows come and go while we look at them; a request on one that has gone
// is no fault of ours.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

std::string Title(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    for (Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr) {
            // The count is in items of the property's format, so it is a byte length only for
            // format 8; other formats give an empty text and the next property is tried.
            std::string text(reinterpret_cast<char*>(data), format == 8 ? count : 0);
            XFree(data);
            if (!text.empty()) {
                return text;
            }
        }
    }
    return {};
}

pid_t Spawn(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The test environment may ask Qt for its offscreen platform; the
    // measurement is of a real window.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Only the window is of interest; the toolkit's chatter would break up the table.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and TimeWindow sees the child as ended without its window.
    _exit(127);
}

void CloseWindow(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Reap makes no X calls, so without this flush the message could stay in the buffer while the
    // child is waited for.
    XFlush(display);
}

// Waits up to `ms` for the child to end; kills it when it does not.
void Reap(pid_t pid, double ms)
{
    const auto start = Clock::now();
    while (msSince(start) < ms) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        usleep(2000);
    }
    // With `ms` 0 the loop never runs and the child is killed at once; the blocking wait then
    // collects it, so no zombie stays behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

std::string NoDisplayReason()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return "no X display (DISPLAY is not set)";
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::string("X display ") + name + " cannot be opened";
    }
    XCloseDisplay(display);
    return {};
}

WindowTiming TimeWindow(const std::vector<std::string>& argv, const std::string& title,
                        double timeoutMs)
{
    WindowTiming timing;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        timing.error = "no X display";
        return timing;
    }
    // Xlib's default handler would end the whole process when a window vanishes between its event
    // and a request on it.
    XSetErrorHandler(IgnoreXError);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The server must have processed the selection before the child starts, or an early MapNotify
    // could be missed.
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = Spawn(argv);
    if (pid < 0) {
        XCloseDisplay(display);
        timing.error = "cannot start " + argv[0];
        return timing;
    }

    std::set<Window> mapped;
    Window found = None;
    bool ended = false;
    while (found == None && !ended && msSince(start) < timeoutMs) {
        while (found == None && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            Window candidate = None;
            if (event.type == MapNotify && event.xmap.event == root) {
                candidate = event.xmap.window;
                mapped.insert(candidate);
                // A title set after the window is mapped arrives as a change.
                XSelectInput(display, candidate, PropertyChangeMask);
            } else if (event.type == PropertyNotify && mapped.count(event.xproperty.window)) {
                candidate = event.xproperty.window;
            } else if (event.type == UnmapNotify) {
                mapped.erase(event.xunmap.window);
            }
            // Property changes were selected before this read, so a title set meanwhile is either
            // read here or announced by a later PropertyNotify.
            if (candidate != None && Title(display, candidate) == title) {
                found = candidate;
                timing.ms = msSince(start);
            }
        }
        if (found == None) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            // The 1 ms limit keeps the child's end and the timeout checked even when no events
            // arrive.
            poll(&fd, 1, 1);
            ended = waitpid(pid, nullptr, WNOHANG) == pid;
        }
    }

    if (found != None) {
        timing.ok = true;
        CloseWindow(display, found);
        Reap(pid, 10000);
    } else {
        timing.error = ended ? argv[0] + " ended without its window"
                             : argv[0] + " showed no window titled \"" + title + "\"";
        // A child that ended was already collected by the waitpid in the loop, so its pid must not
        // be signalled again.
        if (!ended) {
            Reap(pid, 0);
        }
    }
    XCloseDisplay(display);
    return timing;
}
