#!/usr/bin/env python3
"""The X pointer as a touch panel: under a private X server, holding button 1
sends pen-down reports at the mapped position, letting go sends one pen-up
report where the pen was, and a release followed at once by the next press
(quicker than the program samples the pointer) is still a lift and a new
touch, also while another client grabs the pointer. The X server has a second
screen, off the panel: a release made there still lifts the pen, and a press
there touches where the pointer left the panel. The test waits for the report
counts of the simulator's dump.

    pointer_e2e.py PROGRAM SCENARIO
"""
import contextlib
import ctypes
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from shm import TABLE_KEY, Segment, ring_take

SKIP = 77
TIMEOUT = 10


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry", "--screen", "0"], check=True,
                         capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def report(status, x, y):
    return bytes([status, x >> 7, x & 0x7F, y >> 7, y & 0x7F]).hex(" ").upper()


class Control:
    def __init__(self, path):
        self.conn = socket.socket(socket.AF_UNIX)
        self.conn.connect(path)
        self.lines = self.conn.makefile("rw")

    def ask(self, command):
        self.lines.write(command + "\n")
        self.lines.flush()
        return self.lines.readline().rstrip("\n")

    def counts(self):
        device = json.loads(self.ask("dump")[3:])["devices"][0]
        return device["reports_down"], device["reports_up"]

    def wait_counts(self, down, up, what):
        """Waits until at least `down` pen-down and `up` pen-up reports were sent."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            have = self.counts()
            if have[0] >= down and have[1] >= up:
                return have
            time.sleep(0.01)
        raise AssertionError(f"{what}: counts {self.counts()}, want at least ({down}, {up})")


def runs(reports):
    """Consecutive equal reports as [report, how many] pairs."""
    out = []
    for r in reports:
        if out and out[-1][0] == r:
            out[-1][1] += 1
        else:
            out.append([r, 1])
    return out


def shape_checks(ring, down, up, what, want, case):
    """Takes the `down` + `up` reports from the ring: their runs must be the
    reports of `want`, each pen-up alone, and the dump's counts theirs."""
    got = ring_take(ring, 5 * (down + up)).split(" ")
    reports = [" ".join(got[i:i + 5]) for i in range(0, len(got) - 4, 5)]
    shape = runs(reports)
    return [
        (what + case, [r for r, _ in shape], want),
        ("each release is one report" + case,
         [n for r, n in shape if r.startswith("80")], [1] * sum(r.startswith("80") for r in want)),
        ("the dump counts what reached the ring" + case,
         (down, up), (sum(r.startswith("81") for r in reports),
                      sum(r.startswith("80") for r in reports))),
    ]


class PointerGrab:
    """Another client's active grab of the pointer, as the dialog's toolkit may
    hold one: the core button events then go to that client alone."""

    def __enter__(self):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                                     ctypes.c_ulong]
        for name in ("XSync", "XUngrabPointer"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x11.XOpenDisplay(None)
        button_press_and_release, grab_mode_async, grab_success = 0x4 | 0x8, 1, 0
        status = x11.XGrabPointer(self.display, x11.XDefaultRootWindow(self.display), 0,
                                  button_press_and_release, grab_mode_async, grab_mode_async,
                                  0, 0, 0)
        x11.XSync(self.display, 0)
        if status != grab_success:
            raise AssertionError(f"the pointer grab failed ({status})")
        return self

    def __exit__(self, *exc):
        self.x11.XUngrabPointer(self.display, 0)
        self.x11.XCloseDisplay(self.display)


def main():
    if shutil.which("xdotool") is None:
        print("SKIPPED: xdotool is not installed")
        return SKIP
    program, scenario = sys.argv[1], sys.argv[2]
    width, height = screen_size()

    def units(px, py):
        return px * 2048 // width, (height - 1 - py) * 2048 // height

    first, second = (width // 2, height // 4), (width // 4, height // 2)
    xdotool("mousemove", *map(str, first))
    sock = os.path.join(tempfile.mkdtemp(), "control.sock")
    sim = subprocess.Popen([program, "--pointer", "0", "--control", sock, scenario],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
    status = 0
    checks = []
    try:
        if sim.stdout.readline().strip() != "ready":
            print("FAIL simulator did not start:", sim.stderr.read())
            return 1
        control = Control(sock)
        table = Segment(TABLE_KEY)
        ring = Segment(table.word(732))
        # A window in which a report sent with the button up would show.
        idle = ring_take(ring, 1, 0.15)
        checks.append(("nothing while the button is up", idle, ""))

        for case, grab in (("", contextlib.nullcontext), (" under a pointer grab", PointerGrab)):
            before = control.counts()
            xdotool("mousemove", *map(str, first))
            with grab():
                xdotool("mousedown", "1")
                control.wait_counts(before[0] + 3, before[1], "held at the first point" + case)
                # Let go and press again at once, elsewhere: all within one sample.
                xdotool("mouseup", "1", "mousemove", *map(str, second), "mousedown", "1")
                down, _ = control.wait_counts(0, before[1] + 1, "the release" + case)
                control.wait_counts(down + 2, 0, "held at the second point" + case)
                xdotool("mouseup", "1")
                down, up = control.wait_counts(0, before[1] + 2, "the last release" + case)
            a, b = units(*first), units(*second)
            checks += shape_checks(
                ring, down - before[0], up - before[1],
                "down at the first point, one up there, down at the second, one up there",
                [report(0x81, *a), report(0x80, *a), report(0x81, *b), report(0x80, *b)], case)

        # Screen 1 is off the panel: a release there lifts the pen, and a press
        # and a release there are a touch and a lift where the pen left it.
        case = " on the other screen"
        before = control.counts()
        xdotool("mousemove", "--screen", "0", *map(str, first), "mousedown", "1")
        control.wait_counts(before[0] + 3, before[1], "held before the other screen")
        xdotool("mousemove", "--screen", "1", "100", "100", "mouseup", "1")
        down, _ = control.wait_counts(0, before[1] + 1, "the release" + case)
        xdotool("mousedown", "1")
        control.wait_counts(down + 2, 0, "held" + case)
        xdotool("mouseup", "1")
        down, up = control.wait_counts(0, before[1] + 2, "the last release" + case)
        a = units(*first)
        checks += shape_checks(
            ring, down - before[0], up - before[1],
            "down at the first point, one up there, down there again, one up there",
            [report(0x81, *a), report(0x80, *a)] * 2, case)
        # A window in which a report of a pen left down would show.
        checks.append(("the pen is up" + case, ring_take(ring, 1, 0.15), ""))
    finally:
        sim.terminate()
        ended = sim.wait(5)
    checks.append(("ends cleanly on SIGTERM", ended, 0))
    for what, have, want in checks:
        ok = have == want
        print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {have!r} != {want!r}"))
        status |= 0 if ok else 1
    if status:
        print(sim.stderr.read())
    return status


if __name__ == "__main__":
    sys.exit(main())
