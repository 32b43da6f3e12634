#!/usr/bin/env python3
"""The module simulator program from outside: started with a scenario, driven
over its control socket, checked through the device table and rings in real
shared memory and through its dump.

    program_e2e.py PROGRAM SCENARIO
"""
import ctypes
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile

from shm import (IPC_CREAT, IPC_EXCL, IPC_RMID, TABLE_KEY, TABLE_SIZE, Segment, exists, libc,
                 ring_put, ring_take)

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")
        print(f"FAIL {what}: got {got!r}, want {want!r}")
    else:
        print(f"ok   {what}")


class Program:
    def __init__(self, program, scenario, sock):
        self.proc = subprocess.Popen([program, "--control", sock, scenario],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.ready = self.proc.stdout.readline().strip()
        self.conn = None
        if self.ready == "ready":
            self.conn = socket.socket(socket.AF_UNIX)
            self.conn.connect(sock)
            self.lines = self.conn.makefile("rw")

    def ask(self, command):
        self.lines.write(command + "\n")
        self.lines.flush()
        return self.lines.readline().rstrip("\n")


def main():
    program, scenario = sys.argv[1], sys.argv[2]
    sock = os.path.join(tempfile.mkdtemp(), "control.sock")

    sim = Program(program, scenario, sock)
    check("prints ready once it serves", sim.ready, "ready")
    if sim.ready != "ready":
        print(sim.proc.stderr.read())
        return 1
    table = Segment(TABLE_KEY)
    check("table count", table.word(8), 3)
    names = [ctypes.string_at(table.addr + 20 + 72 * i).decode() for i in range(3)]
    check("table paths", names, ["/dev/ttyS0", "/dev/hiddev0", "/dev/psaux"])

    # A request over the real rings of slot 1.
    to_module = Segment(table.word(12 + 72))
    from_module = Segment(table.word(732 + 72))
    ring_put(to_module, bytes.fromhex("0A 02 00 3B"))
    check("hold request answered", ring_take(from_module, 12),
          "0A 0A 00 35 01 00 00 00 03 00 00 00")

    check("unplug answers", sim.ask("unplug 1"), "ok unplugged 1")
    check("unplug notification", ring_take(from_module, 5), "0A 03 00 3F 00")
    check("unplug state word", table.word(1452 + 4), 1)
    check("plug answers", sim.ask("plug 1"), "ok plugged 1")
    check("plug notification", ring_take(from_module, 5), "0A 03 00 3F 01")
    check("plug state word", table.word(1452 + 4), 0)

    for bad in ["plug 3", "plug", "touch 0 1 99999", "fault 0 loud", "set-record 0 edge 00",
                "frobnicate"]:
        check(f"'{bad}' is refused", sim.ask(bad).startswith("error: "), True)
    check("refused commands sent nothing", ring_take(from_module, 1, 0.05), "")

    check("set-record answers", sim.ask("set-record 1 hold 0000 0000 07000000"),
          "ok set-record 1 hold")
    check("fault answers", sim.ask("fault 1 silent code=36 uses=1"), "ok fault 1 silent")
    reply = sim.ask("dump")
    check("dump is ok and JSON", reply.startswith("ok {"), True)
    state = json.loads(reply[3:])
    dev = state["devices"][1]
    check("dump state", dev["state"], 0)
    check("dump record", dev["records"]["hold"], "00 00 00 00 07 00 00 00")
    check("dump frames", [f["hex"] for f in dev["frames"]], ["0A 02 00 3B"])
    check("dump eeprom checksum", dev["eeprom"][63], (0x55 + sum(dev["eeprom"][:63])) % 65536)
    check("dump counts no reports yet", (dev["reports_down"], dev["reports_up"]), (0, 0))

    # Touch reports, counted in the dump; an unplugged controller sends none.
    check("touch answers", sim.ask("touch 1 5 6 3"), "ok touch 1 5 6")
    check("lift answers", sim.ask("lift 1"), "ok lift 1")
    check("touch reports", ring_take(from_module, 20), " ".join(["81 00 05 00 06"] * 3 +
                                                                ["80 00 05 00 06"]))
    sim.ask("unplug 1")
    check("touch on an unplugged device refused", sim.ask("touch 1 5 6"),
          "error: device 1 is unplugged: it sends no touch reports")
    check("stroke on an unplugged device refused", sim.ask("stroke 1 0 0 9 9").startswith(
        "error: device 1 is unplugged"), True)
    check("lift on an unplugged device answers", sim.ask("lift 1"), "ok lift 1")
    check("nothing but the notifications", (sim.ask("plug 1"), ring_take(from_module, 11, 0.1)),
          ("ok plugged 1", "0A 03 00 3F 00 0A 03 00 3F 01"))
    dev = json.loads(sim.ask("dump")[3:])["devices"][1]
    check("dump counts the reports sent", (dev["reports_down"], dev["reports_up"]), (3, 1))

    # A line past 64 KiB is refused whole, however the reads cut it.
    check("overlong line refused", sim.ask("unplug 1" + " " * 65600), "error: line too long")
    check("overlong line not run", ring_take(from_module, 1, 0.05), "")

    # A client that sends a batch and reads nothing holds up no one else.
    greedy = socket.socket(socket.AF_UNIX)
    greedy.connect(sock)
    greedy.sendall(b"help\n" * 20000)
    other = socket.socket(socket.AF_UNIX)
    other.settimeout(5)
    other.connect(sock)
    other.sendall(b"plug 1\n")
    try:
        answer = other.makefile().readline().rstrip("\n")
    except socket.timeout:
        answer = "(no answer within 5 s)"
    check("another client is answered meanwhile", answer, "ok plugged 1")
    greedy.close()
    other.close()
    check("still serves after the greedy client left", sim.ask("help").startswith("ok "), True)

    # The program is its own client: one command, or one per line of input.
    client = subprocess.run([program, "--send", sock, "unplug", "1"], capture_output=True,
                            text=True, timeout=10)
    check("--send prints the answer", client.stdout, "ok unplugged 1\n")
    check("--send exits 0 for ok", client.returncode, 0)
    client = subprocess.run([program, "--send", sock, "plug", "7"], capture_output=True,
                            text=True, timeout=10)
    check("--send prints a refusal", client.stdout.startswith("error: no device '7'"), True)
    check("--send exits 1 for an error", client.returncode, 1)
    client = subprocess.run([program, "--send", sock], input="plug 1\n\nclear 1\n",
                            capture_output=True, text=True, timeout=10)
    check("--send reads lines without a command", client.stdout, "ok plugged 1\nok clear 1\n")
    client = subprocess.run([program, "--send", sock + ".none", "help"], capture_output=True,
                            text=True, timeout=10)
    check("--send without a simulator exits 1", client.returncode, 1)

    keys = [TABLE_KEY] + [table.word(o + 72 * i) for i in range(3) for o in (12, 732)]
    for seg in (table, to_module, from_module):
        seg.close()
    sim.proc.send_signal(signal.SIGTERM)
    check("ends on SIGTERM", sim.proc.wait(5), 0)
    check("segments removed", [k for k in keys if exists(k)], [])
    check("socket removed", os.path.exists(sock), False)

    # A table it did not create is left alone and the start refused, unless
    # it is the empty one the utility leaves when it ran without a module.
    for what, fill, attach in [("holding data", b"\x01", False), ("attached", b"", True)]:
        foreign = libc.shmget(TABLE_KEY, TABLE_SIZE, IPC_CREAT | IPC_EXCL | 0o666)
        holder = Segment(TABLE_KEY)
        ctypes.memmove(holder.addr + 8, fill, len(fill))
        if not attach:
            holder.close()
        refused = Program(program, scenario, sock)
        check(f"refuses a foreign table {what}", refused.proc.wait(5), 1)
        check(f"says why ({what})", "1324" in refused.proc.stderr.read(), True)
        check(f"foreign table {what} kept", exists(TABLE_KEY), True)
        if attach:
            holder.close()
        libc.shmctl(foreign, IPC_RMID, None)

    empty = libc.shmget(TABLE_KEY, TABLE_SIZE, IPC_CREAT | IPC_EXCL | 0o666)
    sim = Program(program, scenario, sock)
    check("takes over an empty table nobody attached", sim.ready, "ready")
    if sim.ready == "ready":
        table = Segment(TABLE_KEY)
        check("the same segment", table.id, empty)
        check("filled in", table.word(8), 3)
        table.close()
        sim.ask("quit")
        sim.proc.wait(5)
    check("taken-over table removed at the end", exists(TABLE_KEY), False)

    # A control path that is some other file is refused, and the file kept.
    other = sock + ".txt"
    with open(other, "w") as f:
        f.write("keep me")
    refused = Program(program, scenario, other)
    check("refuses a control path that is no socket", refused.proc.wait(5), 1)
    check("that file kept", open(other).read(), "keep me")
    check("no table left behind", exists(TABLE_KEY), False)

    # quit over the socket ends it cleanly too.
    sim = Program(program, scenario, sock)
    check("quit answers", sim.ask("quit"), "ok bye")
    check("ends on quit", sim.proc.wait(5), 0)
    check("table removed after quit", exists(TABLE_KEY), False)

    # SIGINT (Ctrl-C at the terminal) ends it as cleanly as SIGTERM.
    sim = Program(program, scenario, sock)
    table = Segment(TABLE_KEY)
    keys = [TABLE_KEY] + [table.word(o + 72 * i) for i in range(3) for o in (12, 732)]
    table.close()
    sim.proc.send_signal(signal.SIGINT)
    check("ends on SIGINT", sim.proc.wait(5), 0)
    check("segments removed after SIGINT", [k for k in keys if exists(k)], [])
    check("socket removed after SIGINT", os.path.exists(sock), False)

    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
