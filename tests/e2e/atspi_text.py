"""Prints, as JSON, the label texts of the top-level window titled TITLE of the
program PID, read through the accessibility bus; exit status 1 when there
is no such window yet.

    /usr/bin/python3 atspi_text.py PID TITLE

It runs under the system's Python, which has the accessibility bindings
(python3-pyatspi); the harness calls it with the bus of its session.
"""

import json
import sys

import pyatspi


def labels(accessible, out):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRoleName() == "label":
            out.append(child.name)
        labels(child, out)
    return out


def main(pid, title):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is None or window.name != title:
                continue
            if window.getState().contains(pyatspi.STATE_SHOWING):
                print(json.dumps(labels(window, [])))
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), sys.argv[2]))
