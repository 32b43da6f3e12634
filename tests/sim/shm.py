"""System V shared memory from Python, for the simulator's end-to-end tests:
the device table and the rings, read and written as the utility would."""
import ctypes
import struct
import time

IPC_CREAT, IPC_EXCL, IPC_RMID = 0o1000, 0o2000, 0
TABLE_KEY, TABLE_SIZE = 1324, 1492

libc = ctypes.CDLL(None, use_errno=True)
libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
libc.shmat.restype = ctypes.c_void_p
libc.shmdt.argtypes = [ctypes.c_void_p]
libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]

class Segment:
    def __init__(self, key):
        self.id = libc.shmget(key, 0, 0)
        self.addr = libc.shmat(self.id, None, 0) if self.id >= 0 else None

    def word(self, offset):
        return struct.unpack("<i", ctypes.string_at(self.addr + offset, 4))[0]

    def set_word(self, offset, value):
        ctypes.memmove(self.addr + offset, struct.pack("<i", value), 4)

    def close(self):
        if self.addr:
            libc.shmdt(self.addr)


def exists(key):
    return libc.shmget(key, 0, 0) >= 0


def ring_put(ring, data):
    size, tail = ring.word(8), ring.word(4)
    for b in data:
        ctypes.memmove(ring.addr + 12 + tail, bytes([b]), 1)
        tail = (tail + 1) % size
    ring.set_word(4, tail)


def ring_take(ring, n, timeout=2.0):
    out = b""
    end = time.monotonic() + timeout
    while len(out) < n and time.monotonic() < end:
        size, head, tail = ring.word(8), ring.word(0), ring.word(4)
        while head != tail and len(out) < n:
            out += ctypes.string_at(ring.addr + 12 + head, 1)
            head = (head + 1) % size
        ring.set_word(0, head)
        time.sleep(0.002)
    return out.hex(" ").upper()
