"""Start-up against a module that leaves a record of a controller unanswered
(with the module's real timing: three attempts of 4.5 s): the dialog comes
up with the defaults for it, and says once that they are not the
controller's: over the dialog for the active controller, and when another
becomes the active one."""

import zentapad_e2e as e2e

SCENARIO = """
[device]
path = /dev/ttyS0
fault = silent code=36
"""


def test_unread_record_is_reported_once_over_the_dialog():
    with e2e.Session() as s:
        s.start_sim(text=SCENARIO)
        app = s.start_app()
        app.message_box("Warning!", timeout=40)
        # The box came with the dialog, not over the splash screen.
        assert e2e.find_windows("^VorlenzTouch - /dev/ttyS0$", app.pid), "no dialog under the box"
        assert "_NET_WM_WINDOW_TYPE_SPLASH" not in "".join(
            e2e.Window(w).prop("_NET_WM_WINDOW_TYPE") for w in e2e.find_windows(".*", app.pid))
        app.close_result_box("Warning!")
        # Checks that something does not happen: a second box would follow at once.
        assert e2e.holds_for(lambda: not e2e.find_windows("^(Warning!|Message)$", app.pid), 1.5), \
            "a second box came"
        app.key("Escape")
        assert app.wait_exit() == 0


def test_unread_controller_is_reported_once_when_it_becomes_active():
    scenario = "[device]\npath = /dev/ttyS0\n\n[device]\npath = /dev/psaux\nfault = silent code=36\n"
    with e2e.Session() as s:
        sim = s.start_sim(text=scenario)
        app = s.start_app()
        # The second controller's edge read goes unanswered three times first.
        win = app.dialog("/dev/ttyS0", timeout=40)
        sim.wait_for_frames(1, 7 + 2, what="the second controller's start-up reads")
        # Checks that something does not happen: the first one was read.
        assert e2e.holds_for(lambda: not e2e.find_windows("^Warning!$", app.pid), 1.0), \
            "a warning for a controller that was read"
        for row, warned in ((1, True), (0, False), (1, False)):
            win.choose_row(row)
            if warned:
                app.close_result_box("Warning!")
            else:
                # Checks that something does not happen: the box would come at once.
                assert e2e.holds_for(lambda: not e2e.find_windows("^Warning!$", app.pid), 1.0), \
                    "a second warning"
        assert win.name() == "VorlenzTouch - /dev/psaux", win.name()
        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.require_tools("xdotool", "xprop")
    e2e.main([test_unread_record_is_reported_once_over_the_dialog,
              test_unread_controller_is_reported_once_when_it_becomes_active])
