// The window on the Xinerama screen list of a real server with two screens
// (which the virtual server puts both at the origin).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

#include "cal_support.h"
#include "calmap.h"

namespace {

TEST(Xinerama, WindowCoversTheModulesScreenOfTheServersList)
{
    Display* probe = XOpenDisplay(nullptr);
    ASSERT_NE(probe, nullptr);
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(probe, &count);
    const bool active = XineramaIsActive(probe);
    if (screens != nullptr) {
        XFree(screens);
    }
    XCloseDisplay(probe);
    ASSERT_TRUE(active);
    ASSERT_EQ(count, 2);

    struct Row
    {
        uint8_t screenNo;
        int64_t mode;
        CalRect window;
    };
    // Screen 0 is 1280 x 800, screen 1 is 1024 x 768; a number past the
    // list gives the whole default screen.
    for (const Row& row :
         {Row{1, SPLIT_FULL, {0, 0, 1024, 768}}, Row{1, SPLIT_RIGHT, {512, 0, 1024, 768}},
          Row{0, SPLIT_LOWER, {0, 400, 1280, 800}}, Row{2, SPLIT_FULL, {0, 0, 1280, 800}}}) {
        caltest::Module module(
            caltest::DeviceWithArea(zpsim::rectRecord(row.mode, 0, 0, 0, 0), 1, row.screenNo),
            0.02);
        ASSERT_TRUE(module.sim.ok());
        CalMap screen(module.port.get(), nullptr);
        ASSERT_EQ(screen.CreatWindow(), 1);
        EXPECT_EQ(module.Requests(), "49 46 3F");

        Display* other = XOpenDisplay(nullptr);
        XSync(screen.display, False);
        XWindowAttributes seen{};
        XGetWindowAttributes(other, screen.window, &seen);
        XCloseDisplay(other);
        EXPECT_EQ(seen.x, row.window.left) << int{row.screenNo};
        EXPECT_EQ(seen.y, row.window.top) << int{row.screenNo};
        EXPECT_EQ(seen.width, row.window.right - row.window.left) << int{row.screenNo};
        EXPECT_EQ(seen.height, row.window.bottom - row.window.top) << int{row.screenNo};
        screen.DestroyWindow();
    }
}

} // namespace
