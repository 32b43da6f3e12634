#!/usr/bin/env python3
"""The run command's screenshots: starts Zentapad on the display it is given,
closes the no-controller box if it comes (in any language), saves each tab
and, against the simulator, each Tool screen in the middle of a run that the
simulator drives, then closes the dialog.

    screenshots.py SHOTS_DIR [SIM_SOCKET]

ZENTAPAD_BIN names the program; the end-to-end tests' helpers
(tests/e2e/zentapad_e2e.py) drive it.
"""

import glob
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(HERE, "tests", "e2e"))
import zentapad_e2e as e2e  # noqa: E402

# A box's title may be Chinese, and a terminal's encoding need not have it.
sys.stdout.reconfigure(errors="backslashreplace")
shots = sys.argv[1]
sim_socket = sys.argv[2] if len(sys.argv) > 2 else ""


def title(source):
    """A box's title in any of the catalogues' languages: it follows the locale."""
    names = {source}
    for ts in glob.glob(os.path.join(HERE, "resources/translations/*.ts")):
        for message in ET.parse(ts).iter("message"):
            if message.findtext("source") == source and message.findtext("translation"):
                names.add(message.findtext("translation"))
    return "(%s)" % "|".join(re.escape(n) for n in sorted(names))


def dialog_type(wid):
    return "_NET_WM_WINDOW_TYPE_DIALOG" in e2e.Window(wid).prop("_NET_WM_WINDOW_TYPE")


def message_box(app):
    """The box the program shows over its main dialog, if one is up, found by
    what it is: its title is in the catalogue's language. The toolkit makes a
    box transient for its parent, the main dialog; the main dialog itself is
    transient for no dialog (at most for the toolkit's unmapped leader
    window), and the splash screen is no dialog."""
    for wid in e2e.find_windows(".", app.pid):
        parent = re.search(r"window id # (0x[0-9a-fA-F]+)",
                           e2e.Window(wid).prop("WM_TRANSIENT_FOR"))
        if parent and dialog_type(wid) and dialog_type(int(parent.group(1), 16)):
            return e2e.Window(wid)
    return None


def save(name, window="root"):
    path = os.path.join(shots, name + ".png")
    subprocess.run(["import", "-window", str(window), path], check=True)
    print("    " + path)


def tool_screen(app, win, sim, row, fmt, drive, name):
    """Starts the screen of the Tool page's button `row`, lets `drive` touch
    it, saves the whole screen and abandons the run with Escape. The focus
    stays on the button a run was started with, so each next button is a
    Tab or two further on."""
    global focused
    win.key(*(["Tab"] * (row - focused)), "space")
    focused = row
    if row == 2:
        app.message_box(title("Linearization"))
        e2e.xdotool("key", "space")  # "9 Points"
    sim.wait_for_format(0, fmt)
    drive()
    time.sleep(0.8)  # the redraws of the last reports
    save(name)
    e2e.xdotool("key", "Escape")
    if row != 3:  # the draw test ends without a message
        app.close_message_box(title("Linearization" if row == 2 else "4Pts Calibration"))


def touch(sim, x, y):
    sim.command("touch 0 %d %d 100" % (x, y))
    sim.command("lift 0")


def draw(sim):
    sim.command("stroke 0 400 1500 1000 700 40")
    sim.command("stroke 0 1000 700 1600 1500 40")
    sim.command("lift 0")


names = ["general", "setting", "tool", "display", "edge", "misc", "about"]
with e2e.Session() as s:
    app = s.start_app()
    # Without a controller the box comes first, and the dialog shows only
    # once it is closed.
    e2e.wait_until(lambda: message_box(app) or e2e.find_windows("^VorlenzTouch", app.pid), 60,
                   0.1, "Zentapad's first window")
    box = message_box(app)
    if box is not None:
        box_title = box.name()
        print('    box "%s" (no controller): only the About page' % box_title)
        app.close_message_box(re.escape(box_title))
        names = ["about"]
    win = app.main_window()
    for index, name in enumerate(names):
        win.select_tab(index)
        time.sleep(0.5)
        save("%d-%s" % (index, name), win.id)
    if sim_socket and len(names) > 1:
        sim = e2e.Sim(None, sim_socket)
        win.select_tab(e2e.TAB_TOOL)
        focused = -1  # the tab bar
        ideal = (102, 1024, 1945)
        tool_screen(app, win, sim, 0, e2e.REPORT_FORMAT_CAL4P,
                    lambda: [touch(sim, x, y) for x, y in ((130, 120), (1920, 125))],
                    "tool-4pts-cal")
        tool_screen(app, win, sim, 2, e2e.REPORT_FORMAT_LINZ,
                    lambda: [touch(sim, ideal[k % 3] + 9, ideal[k // 3] - 7) for k in range(4)],
                    "tool-linearization")
        tool_screen(app, win, sim, 3, e2e.REPORT_FORMAT_DRAW, lambda: draw(sim), "tool-draw-test")
    win.key("Escape")
    app.wait_exit()
