#!/usr/bin/env python3
"""The X pointer as a touch panel: under a private X server, moving the
pointer with button 1 held sends pen-down reports at the mapped position, and
letting go sends one pen-up report there.

    pointer_e2e.py PROGRAM SCENARIO
"""
import shutil
import subprocess
import sys
import time

from shm import TABLE_KEY, Segment, ring_take

SKIP = 77


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], check=True, capture_output=True,
                         text=True).stdout.split()
    return int(out[0]), int(out[1])


def report(status, x, y):
    return bytes([status, x >> 7, x & 0x7F, y >> 7, y & 0x7F]).hex(" ").upper()


def main():
    if shutil.which("xdotool") is None:
        print("SKIPPED: xdotool is not installed")
        return SKIP
    program, scenario = sys.argv[1], sys.argv[2]
    width, height = screen_size()
    px, py = width // 2, height // 4
    x, y = px * 2048 // width, (height - 1 - py) * 2048 // height

    xdotool("mousemove", str(px), str(py))
    sim = subprocess.Popen([program, "--pointer", "0", scenario], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    status = 0
    try:
        if sim.stdout.readline().strip() != "ready":
            print("FAIL simulator did not start:", sim.stderr.read())
            return 1
        table = Segment(TABLE_KEY)
        ring = Segment(table.word(732))
        time.sleep(0.1)
        idle = ring_take(ring, 1, 0.05)
        xdotool("mousedown", "1")
        time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.1)
        got = ring_take(ring, 4096, 0.2).split(" ")
        reports = [" ".join(got[i:i + 5]) for i in range(0, len(got) - 4, 5)]
        checks = [
            ("nothing while the button is up", idle, ""),
            ("reports while held, at the mapped point",
             set(reports[:-1]), {report(0x81, x, y)}),
            ("one pen-up report where the pen was", reports[-1:], [report(0x80, x, y)]),
        ]
        for what, have, want in checks:
            ok = have == want
            print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {have!r} != {want!r}"))
            status |= 0 if ok else 1
    finally:
        sim.terminate()
        sim.wait(5)
    return status


if __name__ == "__main__":
    sys.exit(main())
