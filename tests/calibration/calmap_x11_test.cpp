// The screen base on a real X server: the window over the module's area
// (with Xinerama screens given through the seam), its attributes, font and
// keyboard grab, the drawing operations read back as pixels, and X errors on
// the screen's connection.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "cal_support.h"
#include "calmap.h"
#include "xinerama.h"

namespace {

using caltest::Module;
using caltest::Screenshot;

using namespace std::chrono_literals;

// A tick of 50 ms; a request waits 225 ms for its reply before it writes its
// frame again, which a busy machine still meets.
constexpr double kScale = 0.05;

// The Xinerama screens the seam hands out, and how often a list was freed.
struct FakeXinerama
{
    // Static, because the calls handed to the seam have no argument that could carry state. The
    // values therefore outlive a table row, and each row has to set all four again.
    static inline Bool active = True;
    static inline std::vector<XineramaScreenInfo> screens;
    static inline bool nullList = false;
    static inline int freed = 0;

    static Bool IsActive(Display*) { return active; }
    static XineramaScreenInfo* Query(Display*, int* count)
    {
        *count = static_cast<int>(screens.size());
        // The count is written before this return, as it would be with a real list. A null list is
        // a different case from an empty one, which still has to be freed.
        if (nullList) {
            return nullptr;
        }
        // The extra element keeps the size above zero when there are no screens, so an empty list
        // does not hang on what malloc does with a request for 0 bytes. Free() releases it with
        // std::free, so it has to come from malloc.
        auto* list = static_cast<XineramaScreenInfo*>(
            std::malloc(sizeof(XineramaScreenInfo) * (screens.size() + 1)));
        std::memcpy(list, screens.data(), sizeof(XineramaScreenInfo) * screens.size());
        return list;
    }
    static int Free(void* list)
    {
        ++freed;
        std::free(list);
        return 1;
    }
};

// Arguments follow the field order of XineramaScreenInfo: number, origin, size. The origin may be
// negative for a screen left of the first one.
XineramaScreenInfo Head(int number, short x, short y, short w, short h)
{
    return {number, x, y, w, h};
}

// A screen over the port with an X connection open, as CreatWindow leaves
// it before it computes the rectangle.
struct OpenConnection
{
    explicit OpenConnection(CalMap& screen) : screen(screen)
    {
        screen.display = XOpenDisplay(nullptr);
        screen.screenNumber = DefaultScreen(screen.display);
    }
    // Clears the pointer as well, so that the screen, which outlives this object, is not left with
    // a closed connection.
    ~OpenConnection()
    {
        XCloseDisplay(screen.display);
        screen.display = nullptr;
    }
    CalMap& screen;
};

// Each row pairs what the module says with what the server says. Request 46 is expected only where
// the module's flag is set and Xinerama is active; in every other case the area code applies to
// the whole 1280 x 1024 screen.
TEST(CalcRect, FindsTheAreaOnTheModulesXineramaScreen)
{
    // The two screens differ in size, so picking the wrong one shows in the rectangle. The lower
    // half of the second is x 1280 to 1280 + 1024 = 2304, y 768 / 2 = 384 to 768.
    const std::vector<XineramaScreenInfo> two = {Head(0, 0, 0, 1280, 1024),
                                                 Head(1, 1280, 0, 1024, 768)};
    struct Row
    {
        const char* what;
        uint8_t moduleXinerama;
        Bool active;
        uint8_t screenNo;
        std::vector<XineramaScreenInfo> screens;
        bool nullList;
        int64_t mode;
        const char* requests;
        BOOL bound;
        CalRect window;
    };
    // A list without the module's screen number is no error: the window stays unbound and the area
    // code is applied to the whole screen, so SPLIT_UPPER with an empty list gives 0, 0, 1280,
    // 512.
    const Row rows[] = {
        {"no Xinerama at the module",
         0,
         True,
         1,
         two,
         false,
         SPLIT_FULL,
         "49 3F",
         0,
         {0, 0, 1280, 1024}},
        {"not active in the server",
         1,
         False,
         1,
         two,
         false,
         SPLIT_FULL,
         "49 3F",
         0,
         {0, 0, 1280, 1024}},
        {"lower half of the second screen",
         1,
         True,
         1,
         two,
         false,
         SPLIT_LOWER,
         "49 46 3F",
         1,
         {1280, 384, 2304, 768}},
        {"the first screen",
         1,
         True,
         0,
         two,
         false,
         SPLIT_QUARTER1,
         "49 46 3F",
         1,
         {640, 0, 1280, 512}},
        {"a screen left of the origin",
         1,
         True,
         0,
         {Head(0, -1024, 0, 1024, 768)},
         false,
         SPLIT_FULL,
         "49 46 3F",
         1,
         {-1024, 0, 0, 768}},
        {"a screen number past the list",
         1,
         True,
         2,
         two,
         false,
         SPLIT_FULL,
         "49 46 3F",
         0,
         {0, 0, 1280, 1024}},
        {"an empty list", 1, True, 0, {}, false, SPLIT_UPPER, "49 46 3F", 0, {0, 0, 1280, 512}},
        {"no list at all", 1, True, 0, {}, true, SPLIT_FULL, "49 46 3F", 0, {0, 0, 1280, 1024}},
    };
    for (const Row& row : rows) {
        Module module(caltest::DeviceWithArea(zpsim::rectRecord(row.mode, 0, 0, 0, 0),
                                              row.moduleXinerama, row.screenNo),
                      kScale);
        ASSERT_TRUE(module.sim.ok());
        FakeXinerama::active = row.active;
        FakeXinerama::screens = row.screens;
        FakeXinerama::nullList = row.nullList;
        // The counter is shared by all rows; without the reset a second query would read 2.
        FakeXinerama::freed = 0;
        zentapad::SetXineramaCalls(
            {FakeXinerama::IsActive, FakeXinerama::Query, FakeXinerama::Free});

        CalMap screen(module.port.get(), nullptr);
        {
            // Scoped so that the connection closes right after the calculation; the fields checked
            // below stay in the screen.
            OpenConnection connection(screen);
            screen.CalcRect();
        }
        // Runs ahead of the checks. The loop's only ASSERT stands before the fakes go in, so no
        // early return can leave them installed for later tests.
        zentapad::SetXineramaCalls({});

        EXPECT_EQ(module.Requests(), row.requests) << row.what;
        EXPECT_EQ(screen.xineramaBound, row.bound) << row.what;
        EXPECT_EQ(screen.left, row.window.left) << row.what;
        EXPECT_EQ(screen.top, row.window.top) << row.what;
        EXPECT_EQ(screen.right, row.window.right) << row.what;
        EXPECT_EQ(screen.bottom, row.window.bottom) << row.what;
        // The list is expected to be freed once whenever one was handed out, even if the screen
        // number was not in it. A null list must not be freed.
        const bool queried = row.moduleXinerama != 0 && row.active;
        EXPECT_EQ(FakeXinerama::freed, queried && !row.nullList ? 1 : 0) << row.what;
    }
}

TEST(CalcRect, UnansweredAreaGivesTheWholeScreen)
{
    // The module holds a quarter, so a full-screen result can only come from the fallback and not
    // from the record.
    Module module(caltest::DeviceWithArea(zpsim::rectRecord(SPLIT_QUARTER2, 0, 0, 0, 0)), kScale);
    ASSERT_TRUE(module.sim.ok());
    module.sim.addFault(0, {zpsim::Fault::Silent, 0x00, 0x3F});
    CalMap screen(module.port.get(), nullptr);
    // Declared after the screen and so destroyed before it: the connection is closed and the
    // pointer cleared by the time the screen's destructor runs.
    OpenConnection connection(screen);
    screen.CalcRect();
    EXPECT_EQ(screen.rectInfo.mode, SPLIT_FULL);
    EXPECT_EQ(screen.right - screen.left, 1280);
    EXPECT_EQ(screen.bottom - screen.top, 1024);
}

// A window opened by CreatWindow on the test's thread, closed at the end.
class Window : public ::testing::Test
{
protected:
    void Open(const zpsim::Bytes& rect)
    {
        module = std::make_unique<Module>(caltest::DeviceWithArea(rect), kScale);
        ASSERT_TRUE(module->sim.ok());
        screen = std::make_unique<CalMap>(module->port.get(), nullptr);
        ASSERT_EQ(screen->CreatWindow(), 1);
        // Waits until the server has handled the requests so far, since the tests look at the
        // window from other connections too.
        XSync(screen->display, False);
    }
    // The screen is null if a test dropped it or Open() failed early. Some tests have already
    // called DestroyWindow(), so it has to bear a second call.
    void TearDown() override
    {
        if (screen) {
            screen->DestroyWindow();
        }
    }
    XFontStruct* Font() const { return static_cast<XFontStruct*>(screen->font); }

    // The screen works on the module's port, so the module is declared first and destroyed last.
    std::unique_ptr<Module> module;
    std::unique_ptr<CalMap> screen;
};

TEST_F(Window, CoversTheAreaWithoutDecorationAndHoldsTheKeyboard)
{
    Open(zpsim::rectRecord(SPLIT_RIGHT, 0, 0, 0, 0));
    EXPECT_EQ(module->Requests(), "49 3F");
    // The rectangle is the window's own from now on.
    EXPECT_EQ(screen->left, 0);
    EXPECT_EQ(screen->top, 0);
    EXPECT_EQ(screen->right, 640);
    EXPECT_EQ(screen->bottom, 1024);

    XWindowAttributes mine{};
    // The server keeps an event mask for each client, so the screen's own can only be read on its
    // own connection.
    XGetWindowAttributes(screen->display, screen->window, &mine);
    EXPECT_EQ(mine.your_event_mask, 0xA047);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XWindowAttributes seen{};
    XGetWindowAttributes(other, screen->window, &seen);
    // Without a window manager's frame the parent is the root window, so x and y are screen
    // positions: the right half starts at 1280 / 2 = 640.
    EXPECT_EQ(seen.x, 640);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(seen.height, 1024);
    EXPECT_EQ(seen.border_width, 0);
    EXPECT_TRUE(seen.override_redirect);
    EXPECT_EQ(seen.map_state, IsViewable);
    // The attempt has to come from another client, because a client that already holds the
    // keyboard may grab it again with success.
    EXPECT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              AlreadyGrabbed);
    XCloseDisplay(other);

    Screenshot shot;
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.at(900, 500), caltest::kBackground);

    // Only a full-screen area gets the large font.
    ASSERT_NE(Font(), nullptr);
    EXPECT_EQ(Font()->max_bounds.width, 6);
}

TEST_F(Window, FullScreenLoadsTheLargeFont)
{
    Open(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    ASSERT_NE(Font(), nullptr) << "the 12x24 font (xfonts-base) is missing";
    EXPECT_EQ(Font()->max_bounds.width, 12);
    EXPECT_EQ(Font()->ascent + Font()->descent, 24);
}

TEST_F(Window, AnAreaCodeWithoutAnAreaStillGivesAVisibleWindow)
{
    // X refuses a window of zero width or height, so an area code that selects nothing must still
    // end in a usable size, here the whole screen.
    Open(zpsim::rectRecord(0x17, 0, 0, 0, 0));
    EXPECT_EQ(screen->right, 1280);
    EXPECT_EQ(screen->bottom, 1024);
    EXPECT_EQ(screen->ScaleSize(), 7);
}

TEST_F(Window, ProgressPieGrowsCounterClockwiseFromTwelveOClock)
{
    Open(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    const unsigned long blue = screen->pixels[COLOR_BLUE];
    // Progress runs from 0 to 74: (74 * 360 + 360) / 75 = 360 degrees. The three pies lie 200
    // pixels apart and do not touch.
    screen->DrawProgress(200, 200, 24, blue, 74); // the whole circle
    screen->DrawProgress(400, 200, 24, blue, 0);  // 4 degrees
    screen->DrawProgress(600, 200, 24, blue, 37); // (37 * 360 + 360) / 75 = 182 degrees
    XSync(screen->display, False);

    Screenshot shot;
    ASSERT_TRUE(shot.ok());
    struct Row
    {
        int x;
        int y;
        uint32_t color;
    };
    // At 20 pixels from the centre, 4 degrees span about 1.4 pixels, hence the probe 1 pixel left
    // of twelve o'clock. At 182 degrees the pie has just passed six o'clock, so the left half is
    // filled and the right half is not.
    const Row rows[] = {
        {200 + 15, 200, caltest::kBlue}, // every quarter of the full circle
        {200, 200 - 15, caltest::kBlue},
        {200 - 15, 200, caltest::kBlue},
        {200, 200 + 15, caltest::kBlue},
        {200 - 2, 200 + 1, caltest::kWhite}, // the centre
        {400 - 1, 200 - 20, caltest::kBlue}, // just left of twelve o'clock
        {400 + 3, 200 - 20, caltest::kBackground},
        {400 - 15, 200, caltest::kBackground},
        {600 - 15, 200, caltest::kBlue}, // nine o'clock
        {600 - 10, 200 + 10, caltest::kBlue},
        {600 + 15, 200, caltest::kBackground}, // three o'clock not yet
        {600 + 10, 200 - 10, caltest::kBackground},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shot.at(row.x, row.y), row.color) << row.x << ", " << row.y;
    }
}

TEST_F(Window, TimeBarShrinksFromTheLeftOverThirtySeconds)
{
    Open(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    struct Row
    {
        int idle;
        int x;
        uint32_t color;
    };
    // After 15 of 30 seconds the edge lies at 1280 * 15 / 30 = 640; the probes sit 10 pixels to
    // either side of it.
    const Row rows[] = {
        {0, 3, caltest::kRed},           {0, 640, caltest::kRed},
        {0, 1276, caltest::kRed},        {15, 630, caltest::kBackground},
        {15, 650, caltest::kRed},        {30, 3, caltest::kBackground},
        {30, 640, caltest::kBackground}, {30, 1274, caltest::kBackground},
    };
    for (const Row& row : rows) {
        // Removes the previous row's bar, so that each picture depends on its own idle time alone.
        XClearWindow(screen->display, screen->window);
        screen->idleSeconds = row.idle;
        screen->UpdateTimer(1280, 1024);
        XSync(screen->display, False);
        Screenshot shot;
        ASSERT_TRUE(shot.ok());
        EXPECT_EQ(shot.at(row.x, 1023), row.color) << row.idle << " s at " << row.x;
        // The bar keeps to the bottom edge: 8 rows above the last one the background must show.
        EXPECT_EQ(shot.at(row.x, 1015), caltest::kBackground) << row.idle << " s at " << row.x;
    }
}

TEST_F(Window, TimerThreadHasEndedBeforeTheConnectionCloses)
{
    Open(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    EXPECT_EQ(screen->StopTimerThread(), 0); // none started
    screen->windowOpen = 1;
    ASSERT_EQ(screen->StartTimerThread(), 1);
    EXPECT_EQ(screen->StartTimerThread(), 0); // one at a time
    // A few ticks, each posting a redraw on the connection about to close.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The deadline keeps a timer that never ticks from hanging the test; the assertion after the
    // loop then reports it.
    while (screen->idleSeconds < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(screen->idleSeconds, 3);
    // The thread has to be joined before the connection is closed, or a late tick would use a
    // Display that Xlib has freed.
    screen->DestroyWindow();
    EXPECT_FALSE(screen->timerThread.joinable());
    EXPECT_EQ(screen->timerExited, 1);
    EXPECT_EQ(screen->timerRunning, 0);
    EXPECT_EQ(screen->display, nullptr);
    EXPECT_EQ(screen->StopTimerThread(), 0); // and none after it ended
}

// Global, because an Xlib error handler receives no user data. Xlib ignores the handler's return
// value.
int g_otherErrors = 0;
int CountError(Display*, XErrorEvent*)
{
    ++g_otherErrors;
    return 0;
}

TEST_F(Window, ProtocolErrorsOnItsConnectionDoNotEndTheProgram)
{
    // The handler that was there before the screen opened comes back after.
    const XErrorHandler before = XSetErrorHandler(CountError);
    g_otherErrors = 0;
    // Opened only after CountError is installed, so that CountError is the handler the screen
    // replaces. Xlib has a single handler for the whole process, not one for each connection.
    Open(zpsim::rectRecord(SPLIT_FULL, 0, 0, 0, 0));
    XFreePixmap(screen->display, 0x7FFFFFF); // BadPixmap
    // Errors arrive asynchronously; the round trip makes sure this one has been delivered before
    // the counter is read.
    XSync(screen->display, False);
    EXPECT_EQ(g_otherErrors, 0);

    // Errors of other connections still go to the handler it replaced.
    Display* other = XOpenDisplay(nullptr);
    XFreePixmap(other, 0x7FFFFFF);
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_EQ(g_otherErrors, 1);

    screen->DestroyWindow();
    screen.reset();
    // XSetErrorHandler returns the handler it replaces, so one call checks that CountError was
    // back in place and reinstates the one from before the test.
    EXPECT_EQ(XSetErrorHandler(before), CountError);
}

} // namespace
