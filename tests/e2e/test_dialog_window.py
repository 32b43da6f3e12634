"""The dialog as a window of the desktop: what Return does on each page and on
the dialog's own buttons, the focus after a box, where the no-controller box
appears, and the size the window manager may give it."""

import re

import zentapad_e2e as e2e

START_UP_READS = 7
SCENARIO = "[device]\npath = /dev/ttyS0\n"


def test_return_means_ok_on_every_page():
    for tab in (e2e.TAB_GENERAL, e2e.TAB_SETTING, e2e.TAB_TOOL, e2e.TAB_DISPLAY, e2e.TAB_EDGE,
                e2e.TAB_MISC, e2e.TAB_ABOUT):
        with e2e.Session() as s:
            sim, app, win = s.start_dialog(SCENARIO)
            win.select_tab(tab)
            win.key("Return")
            # OK with nothing changed: no message, nothing sent, status 1.
            assert app.wait_exit() == 1, "Return on tab %d did not close with OK" % tab
            assert sim.frame_hex(0)[START_UP_READS:] == ["0A0A003D0000000000000000"], \
                (tab, sim.frame_hex(0)[START_UP_READS:])


def focus_button(win, label):
    """Gives the dialog's button `label` the focus without pressing it: a
    button takes the focus at the press, and a release off it clicks
    nothing."""
    _, _, w, h = win.geometry()
    dx, dy = e2e.BUTTON_OFFSETS[label]
    e2e.xdotool("mousemove", "--window", win.id, w - dx, h - dy)
    e2e.xdotool("mousedown", 1)
    e2e.xdotool("mousemove", "--window", win.id, w - dx, h - 60)
    e2e.xdotool("mouseup", 1)


HOLD_OFF = "0A0A00390000000003000000"  # press and hold unticked, range 3
SYNC = "0A020043"
FORMAT_RESET = "0A0A003D0000000000000000"  # each device object's last word


def test_return_presses_the_dialog_button_that_holds_the_focus():
    # The button, the exit status (None: the dialog stays, and Escape ends
    # it) and the frames after the start-up reads.
    rows = [("Cancel", 0, [FORMAT_RESET]),
            ("Apply", None, [HOLD_OFF, SYNC, FORMAT_RESET]),
            ("OK", 1, [HOLD_OFF, SYNC, FORMAT_RESET])]
    for label, status, frames in rows:
        with e2e.Session() as s:
            sim, app, win = s.start_dialog(SCENARIO)
            win.select_tab(e2e.TAB_SETTING)
            win.key("Tab", "space")  # "Enable Press and Hold" unticked
            focus_button(win, label)
            win.key("Return")
            if status != 0:
                app.close_result_box()
            if status is None:
                # Checks that something does not happen: OK would close it.
                assert e2e.holds_for(app.running, 1.0), "Return on Apply closed the dialog"
                win.key("Escape")
            assert app.wait_exit() == (status or 0), label
            assert sim.frame_hex(0)[START_UP_READS:] == frames, (label, sim.frame_hex(0))


def to_apply_box(sim, app, win):
    win.select_tab(e2e.TAB_SETTING)
    win.key("Tab", "space")
    win.click_button("Apply")
    return "Message"


def to_run_result_box(sim, app, win):
    win.select_tab(e2e.TAB_TOOL)
    win.key("Tab", "space")  # "4Pts Cal"
    sim.wait_for_format(0, e2e.REPORT_FORMAT_CAL4P)
    e2e.xdotool("key", "Escape")  # the screen holds the keyboard
    return "4Pts Calibration"


def test_the_dialog_takes_the_focus_back_when_a_box_closes():
    # Without a window manager nothing else gives it back, and the keys
    # would reach no window.
    for open_box in (to_apply_box, to_run_result_box):
        with e2e.Session() as s:
            sim, app, win = s.start_dialog(SCENARIO)
            app.close_message_box(open_box(sim, app, win))
            e2e.wait_until(win.has_focus, what="the dialog to take the focus back")
            # A key for whichever window has the focus.
            e2e.xdotool("key", "Escape")
            assert app.wait_exit() == 0, open_box.__name__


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
        test_return_presses_the_dialog_button_that_holds_the_focus,
        test_the_dialog_takes_the_focus_back_when_a_box_closes,
        test_no_controller_box_comes_up_in_the_middle_of_the_screen,
        test_window_manager_may_not_shrink_the_dialog_below_its_content,
    ])
