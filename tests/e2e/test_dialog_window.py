"""The dialog as a window of the desktop: what Return does on each page, where
the no-controller box appears, and the size the window manager may give it."""

import re

import zentapad_e2e as e2e

START_UP_READS = 7
SCENARIO = "[device]\npath = /dev/ttyS0\n"


def test_return_means_ok_on_every_page():
    for tab in (e2e.TAB_GENERAL, e2e.TAB_SETTING, e2e.TAB_TOOL, e2e.TAB_DISPLAY, e2e.TAB_EDGE,
                e2e.TAB_MISC, e2e.TAB_ABOUT):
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


def centre(window):
    x, y, w, h = window.geometry()
    return (x + w / 2, y + h / 2)


def test_no_controller_box_comes_up_in_the_middle_of_the_screen():
    e2e.remove_instance_record()
    width, height = map(int, e2e.xdotool("getdisplaygeometry").split())
    with e2e.Session() as s:
        app = s.start_app()
        box = app.message_box("Message")
        cx, cy = centre(box)
        assert abs(cx - width / 2) <= 4 and abs(cy - height / 2) <= 4, box.geometry()
        app.close_message_box("Message")
        app.key("Escape")
        assert app.wait_exit() == 0


def size_hint(window, which):
    match = re.search(r"program specified %s size: (\d+) by (\d+)" % which,
                      window.prop("WM_NORMAL_HINTS"))
    assert match, window.prop("WM_NORMAL_HINTS")
    return int(match.group(1)), int(match.group(2))


def test_window_manager_may_not_shrink_the_dialog_below_its_content():
    with e2e.Session() as s:
        s.start_sim(text=SCENARIO)
        app = s.start_app()
        win = app.dialog("/dev/ttyS0")
        smallest = size_hint(win, "minimum")
        largest = size_hint(win, "maximum")
        assert smallest == win.geometry()[2:], (smallest, win.geometry())
        assert largest[0] >= smallest[0] and largest[1] >= smallest[1], (smallest, largest)
        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.require_tools("xdotool", "xprop")
    e2e.main([
        test_return_means_ok_on_every_page,
        test_no_controller_box_comes_up_in_the_middle_of_the_screen,
        test_window_manager_may_not_shrink_the_dialog_below_its_content,
    ])
