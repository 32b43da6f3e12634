"""A controller that is unplugged and plugged again while the user has edits
for it that are not applied yet, whether it is the one the pages show or
another: the next Apply still sends the user's values, and a record that
cannot be read at the replug keeps what the module said before instead of
falling back to the defaults."""

import zentapad_e2e as e2e

START_UP_READS = 7
EDGE_ENABLE_BOX = (41, 420)  # "Enable Edge Compensation", from the dialog's top-left

# The seven records in the order they are read; the edge record is the last.
READS = ["0A020048", "0A020045", "0A02003B", "0A020038", "0A020034", "0A02003F", "0A020036"]
EDGE_READ = READS[-1]

# The poll that shows plug-and-play changes runs every 3 s.
POLL = 3.5


def edge(left, right, bottom, top, enable):
    return "".join("%02X00000000000000" % v for v in (left, right, bottom, top)) + \
        "%02X00" % enable + "00" * 6


def replug(sim, win, dev, re_read=POLL * 3):
    """Unplugs controller `dev`, plugs it once the General page shows it
    absent, and returns once the page shows it back: the poll re-reads a
    controller that came back before it changes its icon."""
    sim.command("unplug %d" % dev)
    e2e.wait_until(lambda: win.row_icon(dev) == "absent", POLL * 3, 0.1, "the unplug shown")
    sim.command("plug %d" % dev)
    e2e.wait_until(lambda: win.row_icon(dev) == "attached", POLL + re_read, 0.1,
                   "the replugged controller re-read and shown")


def test_unapplied_edit_survives_a_replug():
    # The edit waits in the controller the pages show, or, once another one
    # is chosen, in its device object.
    for switch_away in (False, True):
        scenario = "[device]\npath = /dev/ttyS0\n"
        if switch_away:
            scenario += "\n[device]\npath = /dev/psaux\n"
        with e2e.Session() as s:
            sim, app, win = s.start_dialog(scenario)

            win.select_tab(e2e.TAB_EDGE)
            win.click(*EDGE_ENABLE_BOX)
            if switch_away:
                win.select_tab(e2e.TAB_GENERAL)
                win.choose_row(1)
                e2e.wait_until(lambda: win.name() == "VorlenzTouch - /dev/psaux",
                               what="the switch")

            replug(sim, win, 0)
            # The edited record is not read over.
            reread = sim.frame_hex(0)[START_UP_READS:]
            assert reread == [f for f in READS if f != EDGE_READ], (switch_away, reread)

            win.click_button("Apply")
            app.close_result_box()
            written = edge(100, 100, 100, 100, 1)
            e2e.expect_applied(sim, START_UP_READS + len(reread),
                               ["0A2A0035" + written, "0A020043"], {"edge": written})
            app.key("Escape")
            assert app.wait_exit() == 0


def test_unreadable_record_at_a_replug_keeps_the_modules_last_values():
    scenario = "[device]\npath = /dev/ttyS0\nedge = %s\n" % edge(50, 51, 52, 53, 0)
    with e2e.Session() as s:
        sim, app, win = s.start_dialog(scenario)

        sim.command("fault 0 silent code=36 uses=3")
        # Six reads, then three unanswered edge requests of 4.5 s each.
        replug(sim, win, 0, re_read=POLL + 3 * 4.5 + 10)
        done = len(sim.frame_hex(0))
        assert sim.frame_hex(0)[START_UP_READS:].count(EDGE_READ) == 3, sim.frame_hex(0)

        win.select_tab(e2e.TAB_EDGE)
        win.click(*EDGE_ENABLE_BOX)
        win.click_button("Apply")
        app.close_result_box()
        written = edge(50, 51, 52, 53, 1)
        e2e.expect_applied(sim, done, ["0A2A0035" + written, "0A020043"], {"edge": written})
        app.key("Escape")
        assert app.wait_exit() == 0


if __name__ == "__main__":
    e2e.main([
        test_unapplied_edit_survives_a_replug,
        test_unreadable_record_at_a_replug_keeps_the_modules_last_values,
    ])
