#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus: real frames, ring headers, a device
table, scenarios and control lines, as the module and the utility make them.
Run from anywhere; it rewrites corpus/ beside this file."""

import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def frame(cls, code, data=b""):
    payload = bytes([cls, code]) + data
    return bytes([0x0A, len(payload)]) + payload


def point(status, x, y):
    return bytes([status, x >> 7, x & 0x7F, y >> 7, y & 0x7F])


def reads(*chunks):
    """The parser target's input: each read is a length byte and its bytes."""
    out = b""
    for chunk in chunks:
        out += bytes([len(chunk)]) + chunk
    return out


def one_read(stream):
    return reads(*[stream[i:i + 64] for i in range(0, len(stream), 64)])


BEEP = struct.pack("<qqqq", 1, 1, 200, 1000)
EDGE = struct.pack("<qqqqh6x", 100, 100, 100, 100, 1)
LINZ = struct.pack("<8h", 102, 102, 1945, 102, 1945, 1945, 102, 1945) + bytes(100)
RECT = struct.pack("<q8x4i", 9, 100, 1900, 200, 1800)

PARSER = {
    "beep_reply": one_read(frame(0x00, 0x3E, BEEP)),
    "edge_reply": one_read(frame(0x00, 0x33, EDGE)),
    "edge_reply_short": one_read(frame(0x00, 0x33, EDGE[:-1])),
    "linz_reply_split": reads(frame(0x00, 0x32, LINZ)[:3], frame(0x00, 0x32, LINZ)[3:64],
                              frame(0x00, 0x32, LINZ)[64:]),
    "rect_reply": one_read(frame(0x00, 0x37, RECT)),
    "eeprom_word": one_read(frame(0x43, 0x05, b"\x34\x12")),
    "eeprom_written": one_read(frame(0x58, 0x3F)),
    "screen_no": one_read(frame(0x00, 0x3D, b"\x02") + frame(0x00, 0x40, b"\x01")),
    "sync_split_header": reads(b"\x0A\x02", b"\x00\x3B"),
    "notify_plug_unplug": one_read(frame(0x00, 0x3F, b"\x01") + frame(0x00, 0x3F, b"\x00")),
    "points_among_frames": one_read(point(0x81, 2048, 1024) + frame(0x00, 0x36) +
                                    point(0x81, 2058, 1024) + point(0x80, 16383, 0)),
    "overlong_length": one_read(b"\x0A\x7E" + bytes(range(126))),
    "zero_length_and_stray": one_read(b"\x01\x02\x0A\x00\x02\x00\x3B\x7F"),
}


def ring(room, head, tail, size, ops):
    return bytes([room & 0xFF, room >> 8]) + struct.pack("<iii", head, tail, size) + ops


RING = {
    "empty_256": ring(255, 0, 0, 200, b"\x01\x00\x03\x10\x04\x10\x00\x00"),
    "wrapping": ring(100, 90, 90, 100, b"\x03\x04\x04\x04\x05\x40\x01\x00\x02\x00"),
    "size_beyond_room": ring(16, 0, 0, 4096, b"\x03\x08\x04\x08"),
    "peer_rewrites": ring(64, 0, 0, 64, b"\x03\x04\x06\x00\xff\xff\xff\x7f\x04\x04\x07\x05"),
}


def share(key, size, name):
    return struct.pack("<ii", key, size) + name.encode().ljust(64, b"\0")


def table(devices, count=None):
    to_module = b"".join(share(0x5A500000 + 2 * i, 4096, path) for i, path in enumerate(devices))
    from_module = b"".join(share(0x5A500001 + 2 * i, 4096, path) for i, path in enumerate(devices))
    empty = share(0, 0, "") * (10 - len(devices))
    states = struct.pack("<10i", *([0] * 10))
    head = struct.pack("<iii", 1, 5, len(devices) if count is None else count)
    return head + to_module + empty + from_module + empty + states


def table_input(mode, index, name_max, nulls, segment_low, contents):
    return bytes([mode]) + struct.pack("<i", index) + bytes([name_max, nulls, segment_low]) + contents


THREE = table(["/dev/ttyS0", "/dev/hiddev0", "/dev/psaux"])
TABLE = {
    "three_devices": table_input(2, 0, 36, 0, 0, THREE),
    "three_devices_short_name_buffer": table_input(2, 1, 8, 1, 0, THREE),
    "count_too_large": table_input(2, 12, 64, 0, 0, table(["/dev/ttyS0"], count=1000)),
    "segment_of_table_size": table_input(1, 5, 36, 0, 0xD3, THREE),  # 0x5D3 + 1 = 1492
    "missing": table_input(0, 0, 36, 0, 0, b""),
}

CONTROL = {
    "plug_unplug": "unplug 0\nplug 0\nunplug 1\n",
    "faults": "fault 0 silent code=48 uses=1\nfault 0 delay 20 class=00\n"
              "fault 0 short 3 code=33\nfault 0 eeprom 5\nfault 1 ring to 0 0 0\nclear 0\n",
    "touch": "touch 0 100 200 5\nstroke 0 0 0 16383 16383 4\nlift 0\n",
    "records": "set-record 0 hold 0100000003000000\nset-record 1 3e " + "00" * 32 + "\n",
    "table": "write-table 8 03000000\nwrite-table 1488 01000000\n",
    "misc": "help\ndump\npointer on 0\npointer off\nbogus 1 2 3\n",
}

SCENARIO_EXTRA = """[module]
major = -1
minor = 0x7fffffff
count = 12

[device]
path = /dev/input/event3
from-path = /dev/other
state = 5
tx-key = 0x5A500010
rx-key = 0x5A500011
tx-segment = 64
rx-segment = 4096
tx-size = 8192
rx-size = 0
screen = 2
xinerama = 1
hold = 0100 0000 03000000
beep = 0100000000000000 0100000000000000 c800000000000000 e803000000000000
eeprom.7 = 0066
eeprom.63 = 1234
fault = silent code=48 uses=1
fault = delay 50 class=00
"""


def write(target, files):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        data = content.encode() if isinstance(content, str) else content
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    write("parser", PARSER)
    write("ring", RING)
    write("table", TABLE)
    write("control", CONTROL)
    with open(os.path.join(HERE, "..", "..", "sim", "scenarios", "default.scn")) as f:
        default = f.read()
    write("scenario", {"default.scn": default, "every_key.scn": SCENARIO_EXTRA})


if __name__ == "__main__":
    main()
