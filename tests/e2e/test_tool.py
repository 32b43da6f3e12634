"""The Tool page through the real programs: the simulator touches the targets
of the screens the page starts, and the result reaches the module and the
controller's EEPROM; Escape abandons a run; "Clear Parameter" resets the
linearization and runs its calibration; the mouse calibrates through the
simulator's pointer forwarding; a 9-point linearization's grid then shows in
the curve."""

import time

import zentapad_e2e as e2e

SCENARIO = "[device]\npath = /dev/ttyS0\n"
START_UP_READS = 7

# Four targets in the order the screen shows them, in controller units.
CORNERS = [(130, 120), (1920, 125), (1915, 1930), (125, 1925)]

# The linearization corrections of an old run, and its corners.
GRIDDED = SCENARIO + "linz = 6E00 5F00 9E07 6400 9407 A807 6200 A307 " + \
    "0500 FDFF " + "0000 0000 " * 24 + "\n"


def eeprom_order(points):
    """EEPROM words 0-7 of a calibration: points 0, 1, 3, 2."""
    return [v for i in (0, 1, 3, 2) for v in points[i]]


def start(s, text=SCENARIO, binary=None, sim_args=()):
    sim = s.start_sim(text=text, args=sim_args)
    s.start_accessibility()
    app = s.start_app(binary)
    win = app.dialog("/dev/ttyS0")
    sim.wait_for_frames(0, START_UP_READS, what="the start-up reads")
    win.select_tab(e2e.TAB_TOOL)
    return sim, app, win


def press(win, row):
    """Presses the Tool page's button of `row` (0 "4Pts Cal" .. 3 "Draw Test")."""
    win.key(*(["Tab"] * (row + 1)), "space")


def touch(sim, point, reports=100):
    sim.command("touch 0 %d %d %d" % (point[0], point[1], reports))
    sim.command("lift 0")


def touch_corners(sim, corners=CORNERS):
    """The 4-point screen's targets, once its window is up."""
    sim.wait_for_format(0, e2e.REPORT_FORMAT_CAL4P)
    for point in corners:
        touch(sim, point)


def finish(app, title, text):
    assert app.message_text(title) == text
    app.close_message_box(title)
    app.key("Escape")
    assert app.wait_exit() == 0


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
            e2e.xdotool("mousemove", x, y)
            e2e.xdotool("mousedown", 1)
            time.sleep(1.0)  # 75 reports at the simulator's 10 ms poll, and some
            e2e.xdotool("mouseup", 1)
        finish(app, "4Pts Calibration", "\n4Pts Calibration is ok.")
        # An ideally mounted panel: the corners land near the ideal ones.
        cal = bytes.fromhex(e2e.compact(sim.device(0)["records"]["cal"]))
        corners = [int.from_bytes(cal[i:i + 2], "little") for i in range(0, 16, 2)]
        for got, ideal in zip(corners, [102, 102, 1945, 102, 1945, 1945, 102, 1945]):
            assert abs(got - ideal) <= 4, corners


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
        app.message_box("Linearization")
        e2e.xdotool("key", "space")  # "9 Points", the box's first button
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


if __name__ == "__main__":
    e2e.require_tools("xdotool", "import")
    e2e.main([
        test_four_point_calibration_reaches_module_and_eeprom,
        test_escape_in_the_middle_abandons_the_calibration,
        test_clear_parameter_resets_the_grid_then_calibrates,
        test_the_mouse_calibrates_through_the_simulators_pointer,
        test_nine_point_linearization_shows_in_the_curve,
    ])
