"""A pen that goes silent in the middle of a touch, as it does when its
controller is unplugged with the pen down: no pen-up ever comes, and the
4-point run ends 30 s after the last report, as a screen nobody touches
does. This takes the time-out's real 30 s."""

import time

import zentapad_e2e as e2e
from tool_page import CORNERS, CAL4P, start, press, finish

IDLE_TIMEOUT = 30.0
BLUE = (0, 0, 255)  # the progress pie of the target being touched


def pie_shown():
    """The screen drew the progress pie of its first target, bottom-left:
    it took the pen down."""
    width, height = e2e.display_size()
    x, y = width * 102 // 2048, height * 1945 // 2048
    return e2e.grab("root", (x - 24, y - 24, 48, 48)).count(BLUE) >= 20


def test_a_pen_that_goes_silent_ends_the_run_after_the_idle_time():
    with e2e.Session() as s:
        sim, app, win = start(s)
        before = sim.device(0)
        press(win, CAL4P)
        sim.wait_for_format(0, e2e.REPORT_FORMAT_CAL4P)
        touched = time.monotonic()
        sim.command("touch 0 %d %d 5" % CORNERS[0])  # too few reports to take the target
        e2e.wait_until(pie_shown, what="the progress pie of the touch")
        sim.command("unplug 0")

        app.message_box("4Pts Calibration", timeout=IDLE_TIMEOUT + 20)
        waited = time.monotonic() - touched
        # The silence ended it: 30 s after the last report.
        assert waited >= IDLE_TIMEOUT - 2, "the run ended %.1f s after the touch" % waited
        finish(app, "4Pts Calibration", "\n4Pts Calibration is termated.")

        device = sim.device(0)
        assert device["eeprom"] == before["eeprom"]
        assert device["sync"] == 0


if __name__ == "__main__":
    e2e.require_tools("xdotool", "import")
    e2e.main([test_a_pen_that_goes_silent_ends_the_run_after_the_idle_time])
