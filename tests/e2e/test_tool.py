"""The Tool page through the real programs: the simulator touches the targets
of the screens the page starts, and the result reaches the module and the
controller's EEPROM; Escape abandons a run; "Clear Parameter" resets the
linearization and runs its calibration, and when the module does not take
the reset it warns and changes nothing; the mouse calibrates through the
simulator's pointer forwarding; a 9-point linearization's grid then shows in
the curve; a run whose targets were all touched at one spot is refused."""

import zentapad_e2e as e2e
from tool_page import SCENARIO, CORNERS, CAL4P, LINZ, start, press, choose_nine_points, touch, \
    touch_corners, finish

# The linearization corrections of an old run, and its corners.
GRIDDED = SCENARIO + "linz = 6E00 5F00 9E07 6400 9407 A807 6200 A307 " + \
    "0500 FDFF " + "0000 0000 " * 24 + "\n"


def eeprom_order(points):
    """EEPROM words 0-7 of a calibration: points 0, 1, 3, 2."""
    return [v for i in (0, 1, 3, 2) for v in points[i]]


def test_four_point_calibration_reaches_module_and_eeprom():
    for binary in ("ZENTAPAD_BIN", "ZENTAPAD_EARLIER_BIN"):
        with e2e.Session() as s:
            sim, app, win = start(s, binary=e2e.program(binary))
            press(win, 0)
            touch_corners(sim)
            finish(app, "4Pts Calibration", "\n4Pts Calibration is ok.")

            device = sim.device(0)
            assert device["eeprom"][0:8] == eeprom_order(CORNERS), (binary, device["eeprom"])
            assert e2e.compact(device["records"]["cal"]) == "".join(
                v.to_bytes(2, "little").hex().upper() for p in CORNERS for v in p)
            assert int(device["branch"], 0) == e2e.BRANCH_DISABLE, device["branch"]


def test_escape_in_the_middle_abandons_the_calibration():
    with e2e.Session() as s:
        sim, app, win = start(s)
        before = sim.device(0)["eeprom"]
        press(win, 0)
        touch_corners(sim, CORNERS[:2])
        e2e.xdotool("key", "Escape")  # to the screen, which holds the keyboard
        finish(app, "4Pts Calibration", "\n4Pts Calibration is termated.")
        device = sim.device(0)
        assert device["eeprom"] == before
        assert device["sync"] == 0


def test_clear_parameter_resets_the_grid_then_calibrates():
    with e2e.Session() as s:
        sim, app, win = start(s, GRIDDED)
        press(win, 1)
        touch_corners(sim)
        finish(app, "4Pts Calibration", "\n4Pts Calibration is ok.")

        device = sim.device(0)
        words = device["eeprom"]
        assert words[0:8] == eeprom_order(CORNERS), words
        assert words[8:33] == [0] * 25, words
        assert words[33:41] == [102, 102, 1945, 102, 102, 1945, 1945, 1945], words
        assert e2e.compact(device["records"]["linz"]) == "6600660099076600990799076600" \
            "9907" + "00000000" * 25
        # The old corners went first, then the new calibration replaced them.
        assert device["sync"] == 2


def test_the_mouse_calibrates_through_the_simulators_pointer():
    """As the run command lets a person without a touch panel do it."""
    with e2e.Session() as s:
        sim, app, win = start(s, sim_args=["--pointer", "0"])
        press(win, 0)
        sim.wait_for_format(0, e2e.REPORT_FORMAT_CAL4P)
        # The targets' centres on the 1280 x 1024 screen, in their order.
        for x, y in [(63, 972), (1216, 972), (1216, 51), (63, 51)]:
            e2e.mouse_touch(sim, x, y)
        finish(app, "4Pts Calibration", "\n4Pts Calibration is ok.")
        # An ideally mounted panel: the corners land near the ideal ones.
        cal = bytes.fromhex(e2e.compact(sim.device(0)["records"]["cal"]))
        corners = [int.from_bytes(cal[i:i + 2], "little") for i in range(0, 16, 2)]
        for got, ideal in zip(corners, [102, 102, 1945, 102, 1945, 1945, 102, 1945]):
            assert abs(got - ideal) <= 4, corners


REFUSED = "\nThe touched points were too close together.\nThe calibration was not applied."


def writes(frames):
    """The frames that set the calibration or linearization record or write
    an EEPROM word (compact hex: header, length, class, code)."""
    return [f for f in frames if f[4:8] in ("0031", "0033") or f[4:6] == "42"]


def test_targets_touched_at_one_spot_are_refused():
    # (button, its choice, the screen's report format, the box's title, targets)
    runs = [(CAL4P, None, e2e.REPORT_FORMAT_CAL4P, "4Pts Calibration", 4),
            (LINZ, choose_nine_points, e2e.REPORT_FORMAT_LINZ, "Linearization", 9)]
    for row, choose, screen, title, targets in runs:
        with e2e.Session() as s:
            sim, app, win = start(s)
            before = sim.device(0)
            press(win, row)
            if choose:
                choose(app)
            sim.wait_for_format(0, screen)
            for _ in range(targets):
                touch(sim, (1000, 1000))
            finish(app, title, REFUSED)

            device = sim.device(0)
            sent = [e2e.compact(f["hex"]) for f in device["frames"]][len(before["frames"]):]
            assert writes(sent) == [], (title, writes(sent))
            for name in ("cal", "linz"):
                assert device["records"][name] == before["records"][name], (title, name)
            assert device["eeprom"] == before["eeprom"], title
            assert device["sync"] == 0, title


# The curve as the window shows it: the white ideal grid lies under the
# yellow measured one, so white shows only where a correction moved a line.
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)


def curve_colours(win):
    image = win.image()
    box = image.bounds(YELLOW)
    assert box, "no curve in sight"
    return image.count(WHITE, box), image.count(YELLOW, box)


def test_nine_point_linearization_shows_in_the_curve():
    with e2e.Session() as s:
        sim, app, win = start(s)
        white, _ = curve_colours(win)
        assert white == 0, white
        press(win, 2)
        choose_nine_points(app)
        sim.wait_for_format(0, e2e.REPORT_FORMAT_LINZ)
        ideal = (102, 1024, 1945)
        for k in range(9):
            touch(sim, (ideal[k % 3] + 20 + 3 * k, ideal[k // 3] - 15 + 2 * k))
        assert app.message_text("Linearization") == "\nLinearization is ok."
        app.close_message_box("Linearization")

        grid = e2e.compact(sim.device(0)["records"]["linz"])[32:]
        assert grid != "0" * 200, grid
        e2e.wait_until(lambda: curve_colours(win)[0] > 0, 5, 0.2, "the grid in the curve")
        app.key("Escape")
        assert app.wait_exit() == 0


FAILED = "\nFailed to communicate with X module.\nPlease contact your supplier."


def test_clear_parameter_the_module_does_not_take_changes_nothing():
    """The module never answers the default linearization record: 13.5 s of
    real time for its three attempts."""
    # The EEPROM holds the grid's one cell too.
    refusing = GRIDDED + "eeprom.8 = FD05\nfault = silent class=00 code=33\n"
    with e2e.Session() as s:
        sim, app, win = start(s, refusing)
        before = sim.device(0)
        e2e.wait_until(lambda: curve_colours(win)[0] > 0, 5, 0.2, "the grid in the curve")
        press(win, 1)
        assert app.message_text("Warning!", timeout=40) == FAILED
        app.close_message_box("Warning!")

        # The curve shows the grid the module kept, and no calibration starts.
        e2e.wait_until(lambda: curve_colours(win)[0] > 0, 5, 0.2, "the module's grid in the curve")
        cal4p = e2e.format_frame(e2e.REPORT_FORMAT_CAL4P)
        assert e2e.holds_for(lambda: not e2e.screen_windows() and cal4p not in sim.frame_hex(0),
                             1.0), "a calibration started"
        device = sim.device(0)
        assert device["eeprom"] == before["eeprom"], device["eeprom"]
        assert device["records"]["linz"] == before["records"]["linz"], device["records"]["linz"]
        assert device["sync"] == 1, device["sync"]
        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.require_tools("xdotool", "import")
    e2e.main([
        test_four_point_calibration_reaches_module_and_eeprom,
        test_escape_in_the_middle_abandons_the_calibration,
        test_clear_parameter_resets_the_grid_then_calibrates,
        test_the_mouse_calibrates_through_the_simulators_pointer,
        test_nine_point_linearization_shows_in_the_curve,
        test_targets_touched_at_one_spot_are_refused,
        test_clear_parameter_the_module_does_not_take_changes_nothing,
    ])
