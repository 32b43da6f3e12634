"""The Tool page when its controller is unplugged under it: the controller
gives no more touches; the result box of a run it left stays usable although
the General page's poll greys the page it belongs to; and a linearization
chosen after the controller went starts nothing."""

import zentapad_e2e as e2e
from tool_page import CORNERS, CAL4P, LINZ, start, press, choose_nine_points, touch, finish

# The General page's poll runs every 3 s; two intervals and some slack.
POLL_WAIT = 10.0


def wait_until_shown_absent(win):
    """The poll has shown the unplug: it made the General page current,
    crossed out the controller's icon and greyed the tabs Setting to Misc."""
    e2e.wait_until(lambda: win.row_icon(0) == "absent", POLL_WAIT, 0.1,
                   "the unplug on the General page")


def test_result_box_of_a_run_the_controller_left_is_usable():
    with e2e.Session() as s:
        sim, app, win = start(s)
        before = sim.device(0)
        press(win, CAL4P)
        sim.wait_for_format(0, e2e.REPORT_FORMAT_CAL4P)
        touch(sim, CORNERS[0])
        sim.command("unplug 0")
        reply = sim.raw_command("touch 0 %d %d" % CORNERS[1])
        assert reply.startswith("error"), "an unplugged controller took a touch: " + reply

        e2e.xdotool("key", "Escape")  # to the screen, which holds the keyboard
        app.message_box("4Pts Calibration")
        # The toolkit's loop, and the poll with it, runs again only in the box's loop.
        wait_until_shown_absent(win)
        finish(app, "4Pts Calibration", "\n4Pts Calibration is termated.")

        device = sim.device(0)
        assert device["eeprom"] == before["eeprom"]
        assert device["records"]["cal"] == before["records"]["cal"]
        assert device["sync"] == 0


def test_linearization_chosen_after_an_unplug_starts_nothing():
    with e2e.Session() as s:
        sim, app, win = start(s)
        press(win, LINZ)
        app.ready_box("Linearization")
        sim.command("unplug 0")
        wait_until_shown_absent(win)  # the poll runs inside the choice box's loop
        sent = len(sim.frame_hex(0))
        choose_nine_points(app)
        e2e.wait_until(lambda: not e2e.find_windows("^Linearization$", app.pid),
                       what="the choice box to close")

        # Checks that something does not happen: a run would send its report
        # format and map its window at once.
        linz = e2e.format_frame(e2e.REPORT_FORMAT_LINZ)
        assert e2e.holds_for(lambda: linz not in sim.frame_hex(0)[sent:]
                             and not e2e.screen_windows(), 2.0), \
            "a linearization started: %r" % sim.frame_hex(0)[sent:]

        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.require_tools("xdotool", "import", "xwininfo")
    e2e.main([
        test_result_box_of_a_run_the_controller_left_is_usable,
        test_linearization_chosen_after_an_unplug_starts_nothing,
    ])
