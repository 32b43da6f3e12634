"""The Edge page through the real program: switching edge compensation on
and pressing "Default" reaches the module as one record write, with the
module's own padding bytes kept, and one sync request."""

import zentapad_e2e as e2e

# Left 60, right 70, bottom 80, top 90, compensation off; the six padding
# bytes (AB CD EF 01 23 45) are the module's and must come back as they went.
SCENARIO = """
[module]
major = 1
minor = 5

[device]
path = /dev/ttyS0
edge = 3C 00 00 00 00 00 00 00 46 00 00 00 00 00 00 00 50 00 00 00 00 00 00 00 5A 00 00 00 00 00 00 00 00 00 AB CD EF 01 23 45
"""

START_UP_READS = 7

# All four edges 100, compensation on, padding as received.
WRITTEN = "6400000000000000" * 4 + "0100" + "ABCDEF012345"




def test_enabled_defaults_are_written_once_and_synced():
    with e2e.Session() as s:
        sim, app, win = s.start_dialog(SCENARIO)

        win.select_tab(e2e.TAB_EDGE)
        # With compensation off the value widgets are disabled, so Tab from the
        # tab bar lands on "Enable Edge Compensation", the next one on "Default".
        win.key("Tab", "space", "Tab", "space")
        win.click_button("Apply")
        app.close_message_box("Message")

        e2e.expect_applied(sim, START_UP_READS, ["0A2A0035" + WRITTEN, "0A020043"],
                           {"edge": WRITTEN})

        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([test_enabled_defaults_are_written_once_and_synced])
