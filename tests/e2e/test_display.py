"""The Display page through the real program: a typed customised rectangle
reaches the module as one record write, with the module's own high mode
bits and reserved bytes kept, and one sync request; a refused one reaches it
not at all, and OK then leaves the dialog open."""

import zentapad_e2e as e2e

# Customised area (code 9) with bit 63 of the mode set, reserved bytes
# 11..88 and the whole screen as rectangle (left 0, right 2047, top 0,
# bottom 2047).
SCENARIO = """
[module]
major = 1
minor = 5

[device]
path = /dev/ttyS0
rect = 09 00 00 00 00 00 00 80 11 22 33 44 55 66 77 88 00 00 00 00 FF 07 00 00 00 00 00 00 FF 07 00 00
"""

START_UP_READS = 7

# Centres of the four edits, from the dialog's top-left corner (default
# style and font under Xvfb, as the harness's button offsets).
EDITS = {"Left": (130, 351), "Top": (305, 351), "Right": (130, 379), "Bottom": (305, 379)}

# left 200, right 1800, top 100, bottom 900
WRITTEN = "0900000000000080" "1122334455667788" "C8000000" "08070000" "64000000" "84030000"


def type_into(win, edit, digits):
    win.click(*EDITS[edit])
    win.key("ctrl+a")
    win.type(digits)


def test_typed_rectangle_is_written_once_and_synced():
    with e2e.Session() as s:
        sim = s.start_sim(text=SCENARIO)
        app = s.start_app()
        win = app.dialog("/dev/ttyS0")
        assert len(sim.frame_hex(0)) == START_UP_READS, sim.frame_hex(0)

        win.select_tab(e2e.TAB_DISPLAY)
        type_into(win, "Top", "0100")
        type_into(win, "Bottom", "0900")
        type_into(win, "Left", "0200")
        type_into(win, "Right", "1800")
        win.click_button("Apply")
        app.close_result_box()

        e2e.expect_applied(sim, START_UP_READS, ["0A220040" + WRITTEN, "0A020043"],
                           {"rect": WRITTEN})

        app.key("Escape")
        assert app.wait_exit() == 0


CUSTOMIZED_RADIO = (209, 252)


def no_box_follows(app, title="Message"):
    # Checks that something does not happen: a box would follow the closed
    # warning at once, so a short look is enough.
    return e2e.holds_for(lambda: not e2e.find_windows("^%s$" % title, app.pid), 2.0)


def test_refused_rectangle_sends_nothing_and_ok_stays_open():
    with e2e.Session() as s:
        sim, app, win = s.start_dialog("[device]\npath = /dev/ttyS0\n")  # full screen

        win.select_tab(e2e.TAB_DISPLAY)
        win.click(*CUSTOMIZED_RADIO)
        type_into(win, "Left", "1000")
        type_into(win, "Right", "0500")
        win.click_button("Apply")
        app.close_result_box("Warning!")  # Right-Bottom must be bigger than Left-Top
        assert no_box_follows(app), "a result box followed the refused area"

        win.click_button("OK")
        app.close_result_box("Warning!")
        assert no_box_follows(app) and app.running(), "OK closed over the refused area"
        assert sim.frame_hex(0)[START_UP_READS:] == [], sim.frame_hex(0)[START_UP_READS:]

        win.click_button("Cancel")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([test_typed_rectangle_is_written_once_and_synced,
              test_refused_rectangle_sends_nothing_and_ok_stays_open])
