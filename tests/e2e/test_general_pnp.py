"""Plug and play under the running program: the simulator unplugs and replugs
controllers, and the General page's poll re-reads a controller that came back."""

import zentapad_e2e as e2e

SCENARIO = """
[module]
major = 1
minor = 5

[device]
path = /dev/ttyS0

[device]
path = /dev/psaux
"""

# The seven reads of a controller that came back, in the order they go out.
RE_READ = ["0A020048", "0A020045", "0A02003B", "0A020038", "0A020034", "0A02003F", "0A020036"]

TITLE = "VorlenzTouch - /dev/ttyS0"

# The poll runs every 3 s; give it two intervals and some slack under load.
POLL_WAIT = 10.0


def start(session, binary=None):
    sim = session.start_sim(text=SCENARIO)
    app = session.start_app(binary)
    win = app.dialog("/dev/ttyS0")
    # Both controllers are read in full at start-up.
    sim.wait_for_frames(0, len(RE_READ), POLL_WAIT, "the start-up reads of controller 0")
    sim.wait_for_frames(1, len(RE_READ), POLL_WAIT, "the start-up reads of controller 1")
    return sim, app, win


def replug_and_expect_re_read(sim, win, dev):
    before = len(sim.frame_hex(dev))
    sim.command("unplug %d" % dev)
    # An unplug alone sends nothing, even after a poll has shown it: what
    # the poll asks the module is answered before it crosses out the icon.
    e2e.wait_until(lambda: win.row_icon(dev) == "absent", POLL_WAIT, 0.1,
                   "the unplug of controller %d on the General page" % dev)
    assert len(sim.frame_hex(dev)) == before, "an unplug sent frames: %r" % sim.frame_hex(dev)[before:]
    sim.command("plug %d" % dev)
    got = sim.wait_for_frames(dev, before + len(RE_READ), POLL_WAIT,
                              "the re-read of controller %d" % dev)
    assert got[before:before + len(RE_READ)] == RE_READ, got[before:]


def test_replugged_active_controller_is_re_read():
    with e2e.Session() as s:
        sim, app, win = start(s)
        replug_and_expect_re_read(sim, win, 0)
        assert win.name() == TITLE, win.name()
        # The other controller was left alone.
        assert len(sim.frame_hex(1)) == len(RE_READ), sim.frame_hex(1)
        app.key("Escape")
        assert app.wait_exit() == 0


def test_replugged_inactive_controller_is_re_read():
    with e2e.Session() as s:
        sim, app, win = start(s)
        replug_and_expect_re_read(sim, win, 1)
        assert len(sim.frame_hex(0)) == len(RE_READ), sim.frame_hex(0)
        app.key("Escape")
        assert app.wait_exit() == 0


def test_earlier_release_follows_plug_and_play_too():
    with e2e.Session() as s:
        sim, app, win = start(s, e2e.program("ZENTAPAD_EARLIER_BIN"))
        replug_and_expect_re_read(sim, win, 0)
        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([
        test_replugged_active_controller_is_re_read,
        test_replugged_inactive_controller_is_re_read,
        test_earlier_release_follows_plug_and_play_too,
    ])
