"""The Tool page as the end-to-end tests drive it: the dialog on the page,
its buttons, and touches of the screens' targets through the simulator."""

import zentapad_e2e as e2e

SCENARIO = "[device]\npath = /dev/ttyS0\n"
START_UP_READS = 7

# Four targets in the order the screen shows them, in controller units.
CORNERS = [(130, 120), (1920, 125), (1915, 1930), (125, 1925)]

# The rows of the page's buttons.
CAL4P, CLEAR, LINZ, DRAW = range(4)


def start(s, text=SCENARIO, binary=None, sim_args=()):
    """The simulator, the program (with the accessibility bus) and its
    dialog on the Tool page, once the start-up reads are done."""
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


def choose_nine_points(app):
    """"9 Points" in the linearization's choice box, its first button."""
    app.ready_box("Linearization")
    e2e.xdotool("key", "space")


def touch(sim, point, reports=100):
    sim.command("touch 0 %d %d %d" % (point[0], point[1], reports))
    sim.command("lift 0")


def touch_corners(sim, corners=CORNERS):
    """The 4-point screen's targets, once it takes touches."""
    sim.wait_for_format(0, e2e.REPORT_FORMAT_CAL4P)
    for point in corners:
        touch(sim, point)


def finish(app, title, text):
    """The run's result box shows `text`; it closes, and so does the dialog."""
    shown = app.message_text(title)
    assert shown == text, (title, shown)
    app.close_message_box(title)
    app.key("Escape")
    assert app.wait_exit() == 0
