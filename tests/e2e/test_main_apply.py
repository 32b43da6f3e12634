"""OK after a failed write: the warning comes first, then the program ends
with status 1, and the device that failed gets no sync request."""

import zentapad_e2e as e2e

# The Edge page's "Enable Edge Compensation" box, from the dialog's top-left.
EDGE_ENABLE_BOX = (41, 420)

SCENARIO = """
[device]
path = /dev/ttyS0
state = attached
fault = silent code=35
"""

EDGE_ENABLED = ("0A 2A 00 35 64 00 00 00 00 00 00 00 64 00 00 00 00 00 00 00 "
                "64 00 00 00 00 00 00 00 64 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00")


def test_ok_after_failed_edge_write_warns_then_exits_1():
    with e2e.Session() as s:
        sim = s.start_sim(text=SCENARIO)
        app = s.start_app()
        win = app.main_window()
        win.select_tab(e2e.TAB_EDGE)
        win.click(*EDGE_ENABLE_BOX)
        win.click_button("OK")
        # Three unanswered attempts of 4.5 s each come first.
        app.close_message_box("Warning!", timeout=40)
        assert app.wait_exit() == 1
        frames = sim.frames(0)
        assert frames.count(EDGE_ENABLED) == 3, frames
        assert "0A 02 00 43" not in frames, frames
        assert sim.device(0)["sync"] == 0


if __name__ == "__main__":
    e2e.require_tools("xdotool")
    e2e.main([test_ok_after_failed_edge_write_warns_then_exits_1])
