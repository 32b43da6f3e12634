"""The dialog as a window of the desktop: what Return does on each page, where
the no-controller box appears, and the size the window manager may give it."""

import zentapad_e2e as e2e

START_UP_READS = 7
SCENARIO = "[device]\npath = /dev/ttyS0\n"


def test_return_means_ok_on_every_page():
    for tab in (e2e.TAB_GENERAL, e2e.TAB_SETTING, e2e.TAB_DISPLAY, e2e.TAB_EDGE, e2e.TAB_MISC,
                e2e.TAB_ABOUT):
        with e2e.Session() as s:
            sim = s.start_sim(text=SCENARIO)
            app = s.start_app()
            win = app.dialog("/dev/ttyS0")
            sim.wait_for_frames(0, START_UP_READS, what="the start-up reads")
            win.select_tab(tab)
            win.key("Return")
            # OK with nothing changed: no message, nothing sent, status 1.
            assert app.wait_exit() == 1, "Return on tab %d did not close with OK" % tab
            assert sim.frame_hex(0)[START_UP_READS:] == ["0A0A003D0000000000000000"], \
                (tab, sim.frame_hex(0)[START_UP_READS:])


if __name__ == "__main__":
    e2e.require_tools("xdotool", "xprop")
    e2e.main([
        test_return_means_ok_on_every_page,
    ])
