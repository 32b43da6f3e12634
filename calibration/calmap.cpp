// The calibration screens' base: the run, the window and its X resources,
// the event loop and posted events, the timer thread, the drawing primitives
// and the geometry of the calibration area.

#include "calmap.h"

#include <system_error>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "beep.h"
#include "clock.h"
#include "xerrors.h"
#include "xinerama.h"

const char* const ColorName[COLOR_COUNT] = {"BLACK", "WHITE", "RED",    "YELLOW",
                                            "GREEN", "BLUE",  "#40C0C0"};

static_assert(CALMAP_EVENT_MASK == (KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                    PointerMotionMask | ButtonMotionMask | ExposureMask));

namespace {

constexpr int GC_LINE_WIDTH = 5;
constexpr int FULL_CIRCLE = 360 * 64; // X counts angles in 64ths of a degree
constexpr int TWELVE_O_CLOCK = 90 * 64;
constexpr int PIE_CENTRE_RADIUS = 4;

XFontStruct* FontOf(void* font)
{
    return static_cast<XFontStruct*>(font);
}

} // namespace

CalMap::CalMap(CPort* port, const char* displayName)
    : displayName(displayName), port(port), beep(new CBeep)
{
}

CalMap::~CalMap()
{
    // A screen torn down in the middle of a run still ends its thread and
    // closes its connection.
    DestroyWindow();
    delete beep;
}

void CalMap::Run() {}

// The requests of a run, in order: the report format; GetXineramaInfo,
// GetScreenNo (with Xinerama), GetRectInfo; the format again; after the loop
// BRANCH_ENABLE_POINT, the write-back when every target was taken, and
// BRANCH_DISABLE.
int CalMap::DoCalibration(PointCallback callback)
{
    if (port == nullptr) {
        return 0;
    }
    SetReportFormat();
    windowOpen = static_cast<BOOL>(CreatWindow());
    if (windowOpen == 0) {
        // Nothing to show and nothing a user could end: the run is over
        // before it began, and the module gets its ordinary reports back.
        LoopEnded = 1;
        Finished = 0;
        CalCalInfo();
        DisableBranchPoint();
        return 1;
    }
    SetReportFormat();
    RegisterPointHook(callback);
    EventMessageLoop();
    UnRegsterPointHook();
    // The callback that took the last target may have been beeping when
    // Escape came, and set Finished after it; no callback runs any more.
    if (escaped) {
        Finished = 0;
    }
    CalCalInfo();
    EnableBranchPoint();
    if (Finished) {
        UpdateDriverCalInfo();
    }
    DisableBranchPoint();
    DestroyWindow();
    windowOpen = 0;
    return 1;
}

void CalMap::SetReportFormat() {}

void CalMap::OnDraw()
{
    if (display != nullptr) {
        XFlush(display);
    }
}

void CalMap::CalCalInfo() {}

void CalMap::UpdateDriverCalInfo()
{
    if (port != nullptr) {
        port->SyncModuleData();
    }
}

void CalMap::OnPoint() {}

void CalMap::SaveCurrentInput(int, int) {}

// ---------------------------------------------------------------------------
// The window

int CalMap::CreatWindow()
{
    Display* d = XOpenDisplay(displayName);
    if (d == nullptr) {
        return 0;
    }
    display = d;
    zentapad::IgnoreErrorsOn(d);
    screenNumber = DefaultScreen(d);
    rootWindow = RootWindow(d, screenNumber);
    CalcRect();

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, screenNumber);
    attributes.override_redirect = True;
    attributes.event_mask = CALMAP_EVENT_MASK;
    attributes.cursor = CreateEmptyCursor();
    window = XCreateWindow(d, rootWindow, left, top, static_cast<unsigned>(right - left),
                           static_cast<unsigned>(bottom - top), 0, CopyFromParent, InputOutput,
                           CopyFromParent,
                           CWBackPixel | CWOverrideRedirect | CWEventMask | CWCursor, &attributes);
    XMapWindow(d, window);
    XGrabKeyboard(d, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    LoadFont();
    CreateGC();
    AllocateColor();
    XSetWindowBackground(d, window, pixels[COLOR_BACKGROUND]);
    XClearWindow(d, window);

    // From here on the rectangle is the window's own. It is set once, here,
    // before any other thread draws, so that the redraws only read it.
    right -= left;
    bottom -= top;
    left = 0;
    top = 0;
    return 1;
}

unsigned long CalMap::CreateEmptyCursor()
{
    static const char empty = 0;
    const Pixmap source = XCreateBitmapFromData(display, rootWindow, &empty, 1, 1);
    const Pixmap mask = XCreateBitmapFromData(display, rootWindow, &empty, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display, source, mask, &black, &black, 0, 0);
    XFreePixmap(display, source);
    XFreePixmap(display, mask);
    return cursor;
}

void CalMap::LoadFont()
{
    font = XLoadQueryFont(display, rectInfo.mode == SPLIT_FULL ? "12x24" : "fixed");
}

void CalMap::CreateGC()
{
    gc = XCreateGC(display, window, 0, nullptr);
    SetFont();
    XSetLineAttributes(display, gc, GC_LINE_WIDTH, LineSolid, CapRound, JoinRound);
}

void CalMap::SetFont()
{
    if (display != nullptr && font != nullptr) {
        XSetFont(display, gc, FontOf(font)->fid);
    }
}

// A colour the server cannot parse or allocate is drawn in black.
void CalMap::AllocateColor()
{
    const Colormap colormap = DefaultColormap(display, screenNumber);
    for (int i = 0; i < COLOR_COUNT; ++i) {
        XColor color{};
        if (XParseColor(display, colormap, ColorName[i], &color) != 0 &&
            XAllocColor(display, colormap, &color) != 0) {
            pixels[i] = color.pixel;
        } else {
            pixels[i] = BlackPixel(display, screenNumber);
        }
    }
}

void CalMap::RegisterPointHook(PointCallback callback)
{
    if (pointHook != nullptr) {
        UnRegsterPointHook();
    }
    pointHook = port->RegisterHookCmd(this, callback);
}

// Returns only after a callback that is running has returned: the port
// removes it under the mutex that callbacks run under.
void CalMap::UnRegsterPointHook()
{
    port->UnRegisterHookCmd(pointHook);
    pointHook = nullptr;
}

void CalMap::EnableBranchPoint()
{
    unsigned long value = BRANCH_ENABLE_POINT;
    port->SetBranchInfo(&value);
}

void CalMap::DisableBranchPoint()
{
    unsigned long value = BRANCH_DISABLE;
    port->SetBranchInfo(&value);
}

// XFreeFont rather than XUnloadFont: the structure that XLoadQueryFont made
// goes with the server's font.
void CalMap::UnLoadFont()
{
    if (display != nullptr && font != nullptr) {
        XFreeFont(display, FontOf(font));
    }
    font = nullptr;
}

void CalMap::DestroyWindow()
{
    // The timer thread posts on the connection until it has ended.
    StopTimerThread();
    if (display == nullptr) {
        return;
    }
    UnLoadFont();
    XUngrabKeyboard(display, CurrentTime);
    if (gc != nullptr) {
        XFreeGC(display, gc);
    }
    XCloseDisplay(display); // also destroys the window and the cursor
    zentapad::StopIgnoringErrorsOn(display);
    display = nullptr;
    gc = nullptr;
}

// ---------------------------------------------------------------------------
// The event loop and posted events

void CalMap::EventMessageLoop()
{
    while (!LoopEnded) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            if (event.xkey.keycode == QUIT_KEYCODE) {
                LoopEnded = 1;
                Redraw();
                return;
            }
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape) {
                LoopEnded = 1;
                Finished = 0;
                escaped = true;
                return;
            }
        } else if (event.type == Expose) {
            Redraw();
        }
    }
}

void CalMap::SendQuitEvent()
{
    if (display == nullptr) {
        return;
    }
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.window = window;
    event.xkey.keycode = QUIT_KEYCODE;
    event.xkey.x = 1;
    event.xkey.y = 1;
    event.xkey.x_root = 1;
    event.xkey.y_root = 1;
    event.xkey.same_screen = True;
    XSendEvent(display, window, False, KeyPressMask, &event);
    XFlush(display);
}

void CalMap::SendExposeEvent()
{
    if (display == nullptr) {
        return;
    }
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = window;
    XSendEvent(display, window, False, ExposureMask, &event);
    XFlush(display);
}

// ---------------------------------------------------------------------------
// The timer thread

int CalMap::StartTimerThread()
{
    if (timerRunning) {
        return 0;
    }
    if (timerThread.joinable()) {
        timerThread.join(); // one that ended without being collected
    }
    timerRunning = 1;
    timerStop = 0;
    timerExited = 0;
    try {
        timerThread = std::thread(TimerThreadRoutine, this);
    } catch (const std::system_error&) {
        timerRunning = 0;
        timerExited = 1;
        return 0;
    }
    return 1;
}

int CalMap::StopTimerThread()
{
    int result = 0;
    if (timerRunning && !timerExited) {
        RaiseFlag(&timerStop, 1);
        for (int poll = 0; poll < TIMER_STOP_POLLS; ++poll) {
            zentapad::SleepMs(TIMER_STOP_POLL_MS);
            if (timerExited) {
                timerRunning = 0;
                result = 1;
                break;
            }
        }
    }
    // The thread sees the request at its next tick at the latest; until it
    // has ended it may still post on the connection and read the screen.
    if (timerThread.joinable()) {
        if (!timerExited) {
            RaiseFlag(&timerStop, 1);
        }
        timerThread.join();
        timerRunning = 0;
    }
    return result;
}

// Ticks once a second. While nobody touches, the idle count runs and the
// screen is redrawn for the blinking target and the time bar; at 30 idle
// seconds the run ends. While the pen is down the screen stays as it is and
// only the time since the last report counts: a pen held down keeps
// reporting, but a controller unplugged in the middle of a touch sends no
// pen-up, and its 30 silent seconds end the run as an idle screen would. So
// does a pen gone silent on the last target (every target taken, waiting for
// the lift): the quit event keeps Finished, and the result is written back.
// Both counts rest until the window is shown, after the quit event, and once
// every target is taken and the pen is up. Before the window a silent module
// can hold the run's first requests for longer than the time-out, and a
// time-out counted then could post no quit event and would leave the screen
// without one. A stop request ends the tick early.
void TimerThreadRoutine(void* context)
{
    auto* screen = static_cast<CalMap*>(context);
    for (;;) {
        if (screen->timerStop) {
            screen->timerRunning = 0;
            screen->timerExited = 1;
            screen->timerStop = 0;
            return;
        }
        if (zentapad::WaitForFlag(screen->timerStop, TIMER_TICK_MS)) {
            continue;
        }
        // The connection is the screen's to use only while the window is open.
        if (!screen->windowOpen || screen->quitSent) {
            continue;
        }
        if (screen->touching) {
            if (++screen->silentSeconds >= IDLE_TIMEOUT_SECONDS) {
                screen->SendQuitEvent();
                screen->quitSent = 1;
            }
            continue;
        }
        if (screen->Finished) {
            continue;
        }
        if (++screen->idleSeconds >= IDLE_TIMEOUT_SECONDS) {
            screen->SendQuitEvent();
            screen->quitSent = 1;
        } else {
            screen->SendExposeEvent();
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CalMap::DrawCross(int x, int y, int r, unsigned long pixel, int width)
{
    if (display == nullptr) {
        return;
    }
    XSetForeground(display, gc, pixel);
    XSetLineAttributes(display, gc, static_cast<unsigned>(width), LineSolid, CapRound, JoinRound);
    XDrawLine(display, window, gc, x - r, y, x + r, y);
    XDrawLine(display, window, gc, x, y - r, x, y + r);
    XDrawArc(display, window, gc, x - r, y - r, static_cast<unsigned>(2 * r),
             static_cast<unsigned>(2 * r), 0, FULL_CIRCLE);
}

// A pie from twelve o'clock, counter-clockwise, over (n + 1) 75ths of the
// circle: 74 gives the whole circle.
void CalMap::DrawProgress(int x, int y, int r, unsigned long pixel, int n)
{
    if (display == nullptr) {
        return;
    }
    const int extent = ((n * 360 + 360) / PROGRESS_LAST_REPORT) * 64;
    XSetForeground(display, gc, pixel);
    XFillArc(display, window, gc, x - r, y - r, static_cast<unsigned>(2 * r),
             static_cast<unsigned>(2 * r), TWELVE_O_CLOCK, extent);
    XSetForeground(display, gc, pixels[COLOR_WHITE]);
    XFillArc(display, window, gc, x - PIE_CENTRE_RADIUS, y - PIE_CENTRE_RADIUS,
             2 * PIE_CENTRE_RADIUS, 2 * PIE_CENTRE_RADIUS, TWELVE_O_CLOCK, extent);
}

// The time bar along the bottom edge: red for the seconds left, background
// for those spent.
void CalMap::UpdateTimer(int w, int h)
{
    if (display == nullptr) {
        return;
    }
    const int spent = idleSeconds * w / IDLE_TIMEOUT_SECONDS;
    XSetForeground(display, gc, pixels[COLOR_BACKGROUND]);
    XDrawLine(display, window, gc, 0, h - 1, spent, h - 1);
    XSetForeground(display, gc, pixels[COLOR_RED]);
    XDrawLine(display, window, gc, spent, h - 1, w, h - 1);
}

void CalMap::Redraw()
{
    std::lock_guard lock(drawLock);
    OnDraw();
}

// ---------------------------------------------------------------------------
// Geometry

void CalMap::GetScreenInfo()
{
    xineramaBound = port != nullptr ? static_cast<BOOL>(port->GetXineramaInfo()) : 0;
    if (xineramaBound == 0) {
        xineramaX = xineramaY = xineramaWidth = xineramaHeight = 0;
        return;
    }
    const zentapad::XineramaCalls& xinerama = zentapad::Xinerama();
    if (!xinerama.isActive(display)) {
        xineramaBound = 0;
        return;
    }
    int count = 0;
    XineramaScreenInfo* screens = xinerama.queryScreens(display, &count);
    const int screen = port->GetScreenNo();
    if (screens != nullptr && screen < count) {
        xineramaX = screens[screen].x_org;
        xineramaY = screens[screen].y_org;
        xineramaWidth = screens[screen].width;
        xineramaHeight = screens[screen].height;
    } else {
        // The list has no such screen: the whole default screen.
        xineramaBound = 0;
    }
    if (screens != nullptr) {
        xinerama.freeList(screens);
    }
}

void CalMap::CalcRect()
{
    GetScreenInfo();
    // Unanswered, the record stays all zero: the whole area.
    rectInfo = {};
    if (port != nullptr) {
        port->GetRectInfo(&rectInfo);
    }
    const CalRect screen{0, 0, DisplayWidth(display, screenNumber),
                         DisplayHeight(display, screenNumber)};
    CalRect whole = screen;
    if (xineramaBound != 0) {
        whole = {xineramaX, xineramaY, xineramaX + xineramaWidth, xineramaY + xineramaHeight};
        if (whole.empty()) {
            whole = screen;
        }
    }
    const CalRect rect = AreaWindowRect(rectInfo, whole);
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
}

int CalMap::ScaleSize()
{
    return AreaTargetRadius(rectInfo);
}
