"""The Setting page through the real program: a changed press-and-hold box
reaches the module as one record write and one sync request."""

import zentapad_e2e as e2e

# Press and hold on with range 5; its padding bytes (AB CD) are the module's
# own and must come back as they went out.
SCENARIO = """
[module]
major = 1
minor = 5

[device]
path = /dev/ttyS0
hold = 01 00 AB CD 05 00 00 00
click = 01 00 00 00 14 00 00 00 DC 05 00 00
"""

START_UP_READS = 7


def test_unchecked_press_and_hold_is_written_once_and_synced():
    with e2e.Session() as s:
        sim = s.start_sim(text=SCENARIO)
        app = s.start_app()
        win = app.dialog("/dev/ttyS0")
        assert len(sim.frame_hex(0)) == START_UP_READS, sim.frame_hex(0)

        win.select_tab(e2e.TAB_SETTING)
        # From the tab bar, Tab lands on "Enable Press and Hold".
        win.key("Tab", "space")
        win.click_button("Apply")
        app.close_result_box()

        e2e.expect_applied(sim, START_UP_READS, ["0A0A00390000ABCD05000000", "0A020043"],
                           {"hold": "0000ABCD05000000", "click": "0100000014000000DC050000"})

        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([test_unchecked_press_and_hold_is_written_once_and_synced])
