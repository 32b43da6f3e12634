"""The Misc page through the real program: a changed beep and mouse mode
reach the module as one write of each record, with the module's own bits of
the beep sources kept, and one sync request."""

import zentapad_e2e as e2e

# Beep sources and times carry only bit 0x4, which the page does not show and
# must keep; duration 200 ms, frequency 1000 Hz; mouse mode "Normal".
SCENARIO = """
[module]
major = 1
minor = 5

[device]
path = /dev/ttyS0
beep = 04 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 C8 00 00 00 00 00 00 00 E8 03 00 00 00 00 00 00
mouse = 00 00 00 00 00 00 00 00
"""

START_UP_READS = 7

# System beep on (0x4 kept), times unchanged, 200 ms, 1100 Hz.
BEEP = "0500000000000000" "0400000000000000" "C800000000000000" "4C04000000000000"
MOUSE = "0100000000000000"  # "Click on Touch"




def test_beep_and_mouse_mode_are_written_once_and_synced():
    with e2e.Session() as s:
        sim, app, win = s.start_dialog(SCENARIO)

        win.select_tab(e2e.TAB_MISC)
        # Tab order from the tab bar: the four beep boxes, then "Smaller" and
        # "Larger" of each value widget, then "Change".
        win.key("Tab", "space")                      # Beep from System Beep
        win.key(*(["Tab"] * 5), "space")             # Frequency "Larger": 1100
        win.key(*(["Tab"] * 3), "space")             # "Change": Click on Touch
        win.click_button("Apply")
        app.close_message_box("Message")

        e2e.expect_applied(sim, START_UP_READS,
                           ["0A220047" + BEEP, "0A0A0044" + MOUSE, "0A020043"],
                           {"beep": BEEP, "mouse": MOUSE})

        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([test_beep_and_mouse_mode_are_written_once_and_synced])
