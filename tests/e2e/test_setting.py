"""The Setting page through the real program: a changed press-and-hold box
reaches the module as one record write and one sync request."""

import time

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


def compact(text):
    return "".join(str(text).split()).upper()


def dialog(app):
    # Only the dialog carries the device path in its title; give it a moment
    # to take input once it is mapped.
    win = app.window("^VorlenzTouch - /dev/ttyS0$")
    time.sleep(0.5)
    return win


def close_result_box(app):
    # The box takes a moment after mapping before it accepts keys.
    app.message_box("Message")
    time.sleep(0.5)
    app.close_message_box("Message")


def frames(sim):
    return [compact(f["hex"]) for f in sim.dump()["devices"][0]["frames"]]


def test_unchecked_press_and_hold_is_written_once_and_synced():
    with e2e.Session() as s:
        sim = s.start_sim(text=SCENARIO)
        app = s.start_app()
        win = dialog(app)
        assert len(frames(sim)) == START_UP_READS, frames(sim)

        win.select_tab(e2e.TAB_SETTING)
        # From the tab bar, Tab lands on "Enable Press and Hold".
        win.key("Tab", "space")
        win.click_button("Apply")
        close_result_box(app)

        device = sim.dump()["devices"][0]
        assert compact(device["records"]["hold"]) == "0000ABCD05000000", device["records"]
        assert compact(device["records"]["click"]) == "0100000014000000DC050000", device["records"]
        assert frames(sim)[START_UP_READS:] == ["0A0A00390000ABCD05000000", "0A020043"], \
            frames(sim)[START_UP_READS:]
        assert device["sync"] == 1, device["sync"]

        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([test_unchecked_press_and_hold_is_written_once_and_synced])
