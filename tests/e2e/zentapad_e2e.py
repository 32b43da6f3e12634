"""Drive the real Zentapad program from outside, against zentapad-module-sim.

The test runs inside its own IPC namespace with a private Xvfb (DISPLAY set),
so the fixed shared-memory keys and the screen are the test's alone. The
programs come from the environment CTest sets: ZENTAPAD_BIN,
ZENTAPAD_EARLIER_BIN, ZENTAPAD_SIM_BIN and ZENTAPAD_SCENARIOS.

Example::

    import zentapad_e2e as e2e

    def test_edge_switch_reaches_the_module():
        with e2e.Session() as s:
            sim = s.start_sim(text="[device]\\npath = /dev/ttyS0\\n")  # or a scenario path
            app = s.start_app()
            win = app.main_window()          # title "VorlenzTouch - /dev/ttyS0"
            win.select_tab(e2e.TAB_EDGE)
            win.click(41, 420)               # "Enable Edge Compensation"
            win.click_button("Apply")
            app.close_message_box("Message")
            win.key("Escape")
            assert app.wait_exit() == 0
            assert "0A 02 00 43" in sim.frames(0)  # the sync request

    if __name__ == "__main__":
        e2e.main([test_edge_switch_reaches_the_module])

What there is:
- Session: start_sim(scenario_path | text=...), start_accessibility(),
  start_app(binary, env, before_exec), start_dialog(text) -> (sim, app, win)
  once the start-up reads are done, start_process(argv),
  write_scenario(text), path(name).
- Sim: command(line) -> "ok ..." (raises on "error: ..."), raw_command(line),
  dump() -> dict, device(n), frames(n) -> hex strings of the frames device n
  received, reports(n) -> (pen-down, pen-up) reports sent toward the utility,
  wait_for_frames / wait_for_reports.
- App: dialog(path) (once it takes input), main_window(), window(title_regex),
  message_box(title), message_text(title) (after
  Session.start_accessibility()), close_message_box(title), key(...),
  wait_exit(timeout), running(), pid.
- Window: click(x, y), click_button("OK" | "Cancel" | "Apply"),
  select_tab(index), key(...), type(text), geometry(), name(), prop(name),
  image() -> Image (its pixels, read back from the server), crop(box),
  has_focus(), takes_input(), choose_row(row) and row_icon(row) (General
  page).
- Sim.wait_for_format(dev, value): the calibration screen of report format
  `value` is up and takes touches; mouse_touch(sim, x, y) touches it through
  the simulator's pointer forwarding; screen_windows() lists the screens'
  windows that are up.
- The single-instance record: instance_record(), write_instance_record(pid,
  check), instance_check(pid), write_instance_segment(bytes),
  remove_instance_record(); screenshot(path); grab(window, box).
- Waiting: wait_until(predicate, timeout) for what the test can observe;
  holds_for(predicate, seconds) only to check that something does not happen.

Everything a Session started is killed when the `with` block ends, whatever
happened. e2e.skip(reason) ends the test as skipped (exit status 77).

Positions: without a window manager the dialog sits where Qt put it and has
no frame, so clicks are given relative to the dialog's top-left corner. Tabs
are chosen with the keyboard (click the first tab, then Right), which skips
disabled tabs as the tab bar does.
"""

import ctypes
import ctypes.util
import json
import re
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback

TAB_GENERAL, TAB_SETTING, TAB_TOOL, TAB_DISPLAY, TAB_EDGE, TAB_MISC, TAB_ABOUT = range(7)

INSTANCE_KEY = 1234
INSTANCE_CHECK_OFFSET = 0x2A5C1E37
TABLE_KEY = 1324

# Offsets from the dialog's bottom-right corner to the centre of each button
# (Fusion style, default font, as under Xvfb).
BUTTON_OFFSETS = {"OK": (224, 23), "Cancel": (138, 23), "Apply": (52, 23)}
FIRST_TAB = (30, 23)  # centre of tab 0, from the dialog's top-left corner
# The General page's controller list: the centre of row 0's icon from the
# dialog's top-left corner, and how far each next row lies to the right.
GENERAL_ROW_ICON = (101, 110)
GENERAL_ROW_STEP = 116

DEFAULT_TIMEOUT = 20.0


class E2EError(AssertionError):
    pass


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(77)


def program(var):
    path = os.environ.get(var)
    if not path or not os.path.exists(path):
        skip("%s is not set or does not exist (%r)" % (var, path))
    return path


def scenario(name):
    """Path of a shipped scenario file (sim/scenarios/NAME)."""
    base = os.environ.get("ZENTAPAD_SCENARIOS", "")
    path = os.path.join(base, name)
    if not os.path.exists(path):
        skip("scenario %s not found" % path)
    return path


def require_tools(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is not installed" % tool)
    if not os.environ.get("DISPLAY"):
        skip("no DISPLAY")


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition",
               raise_on_timeout=True):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            if not raise_on_timeout:
                return value
            raise E2EError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def holds_for(predicate, seconds, interval=0.1):
    """True when `predicate` held all through `seconds`, False as soon as it
    fails. Only for checks that something does NOT happen: there is nothing
    to wait for then but a short while."""
    deadline = time.monotonic() + seconds
    while True:
        if not predicate():
            return False
        if time.monotonic() >= deadline:
            return True
        time.sleep(interval)


# ---------------------------------------------------------------------------
# System V shared memory, for the single-instance record and the device table


class _Shm:
    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.shmat.restype = ctypes.c_void_p
        self.libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        self.libc.shmdt.argtypes = [ctypes.c_void_p]
        self.libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
        self.libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]

    def get(self, key, size, create=False):
        IPC_CREAT = 0o1000
        return self.libc.shmget(key, size, (IPC_CREAT if create else 0) | 0o666)

    def read(self, key, size):
        shm_id = self.get(key, size)
        if shm_id < 0:
            return None
        addr = self.libc.shmat(shm_id, None, 0)
        if addr in (None, ctypes.c_void_p(-1).value):
            return None
        data = ctypes.string_at(addr, size)
        self.libc.shmdt(addr)
        return data

    def write(self, key, data):
        shm_id = self.get(key, len(data), create=True)
        if shm_id < 0:
            raise E2EError("shmget(%d) failed: errno %d" % (key, ctypes.get_errno()))
        addr = self.libc.shmat(shm_id, None, 0)
        if addr in (None, ctypes.c_void_p(-1).value):
            raise E2EError("shmat(%d) failed" % key)
        ctypes.memmove(addr, data, len(data))
        self.libc.shmdt(addr)

    def remove(self, key):
        IPC_RMID = 0
        shm_id = self.get(key, 0)
        if shm_id >= 0:
            self.libc.shmctl(shm_id, IPC_RMID, None)
        return shm_id >= 0


_shm = _Shm()


def instance_record():
    """(pid, check) of the single-instance record, or None without a segment."""
    data = _shm.read(INSTANCE_KEY, 8)
    if data is None:
        return None
    return (int.from_bytes(data[0:4], "little", signed=True),
            int.from_bytes(data[4:8], "little", signed=True))


def instance_check(pid):
    value = (pid + INSTANCE_CHECK_OFFSET) & 0xFFFFFFFF
    return value - (1 << 32) if value >= (1 << 31) else value


def write_instance_record(pid, check=None):
    """Leaves a record as a (possibly stale or foreign) earlier writer would."""
    if check is None:
        check = instance_check(pid)
    _shm.write(INSTANCE_KEY, pid.to_bytes(4, "little", signed=True)
               + check.to_bytes(4, "little", signed=True))


def write_instance_segment(data):
    """Creates the single-instance segment with exactly these bytes (and size)."""
    _shm.write(INSTANCE_KEY, data)


def remove_instance_record():
    return _shm.remove(INSTANCE_KEY)


def device_table_exists():
    return _shm.get(TABLE_KEY, 0) >= 0


# ---------------------------------------------------------------------------
# X helpers (xdotool; import from imagemagick for screenshots)


def xdotool(*args, timeout=DEFAULT_TIMEOUT, check=True):
    result = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise E2EError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                  result.stderr.strip()))
    return result.stdout


def find_windows(name, pid=None):
    """Ids of the visible windows whose title matches the regex `name`."""
    args = ["search", "--all", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", pid]
    # xdotool matches against WM_NAME, which the toolkit fills with the UTF-8
    # bytes typed as Latin-1: a title outside ASCII is matched here instead,
    # against the window's name as xdotool reads it back.
    if name.isascii():
        out = xdotool(*(args + ["--name", name]), check=False)
        return [int(w) for w in out.split()]
    out = xdotool(*(args + ["--name", "."]), check=False)
    return [int(w) for w in out.split()
            if re.search(name, xdotool("getwindowname", w, check=False).rstrip("\n"))]


def screenshot(path):
    """Saves the whole screen as a PNG (needs imagemagick)."""
    subprocess.run(["import", "-window", "root", path], check=True, timeout=DEFAULT_TIMEOUT)
    return path


def grab(window, box):
    """The pixels of `box` (x, y, width, height) of window `window` (an id or
    "root") as the server holds them; a small box is read fast."""
    x, y, w, h = box
    data = subprocess.run(["import", "-window", str(window), "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                           "-depth", "8", "rgb:-"],
                          capture_output=True, check=True, timeout=DEFAULT_TIMEOUT).stdout
    if len(data) != 3 * w * h:
        raise E2EError("crop of %d bytes for %dx%d" % (len(data), w, h))
    return Image(w, h, data)


def display_size():
    """(width, height) of the X screen."""
    return tuple(map(int, xdotool("getdisplaygeometry").split()))


WHITE = (255, 255, 255)
SCREEN_BACKGROUND = (0x40, 0xC0, 0xC0)  # the calibration screens' window background


def screen_probe(value):
    """A small box of the root window that a vertical white line of the screen
    of report format `value` crosses, on a stretch free of targets and of
    other lines: the 4-point and linearization screens' line at 102/2048 of
    the width, the draw test's at 1/8 (in the middle of its second row)."""
    width, height = display_size()
    if value == REPORT_FORMAT_DRAW:
        return (width // 8 - 8, height * 5 // 16, 16, 4)
    return (width * 102 // 2048 - 8, height * 3 // 8, 16, 4)


def screen_draws(value):
    """True when the screen of report format `value` shows its white lines on
    its background. The window is cleared to the background before its event
    loop runs, but the lines come only from the loop's redraws (and the point
    callback's), which start after the point callback is registered: from
    then on the screen takes touches."""
    crop = grab("root", screen_probe(value))
    return crop.count(WHITE) >= 4 and crop.count(SCREEN_BACKGROUND) >= 16


def root_window():
    out = subprocess.run(["xwininfo", "-root", "-int"], capture_output=True, text=True,
                         check=True, timeout=DEFAULT_TIMEOUT).stdout
    return int(re.search(r"Window id: (\d+)", out).group(1))


def screen_windows():
    """Ids of the mapped top-level windows that cover the whole display, as
    the screens' windows do (the root window aside)."""
    root = root_window()
    size = display_size()
    out = xdotool("search", "--onlyvisible", "--maxdepth", "1", "--name", "", check=False)

    def covers(wid):
        try:
            return Window(wid).geometry()[2:] == size
        except E2EError:
            return False  # gone meanwhile
    return [w for w in map(int, out.split()) if w != root and covers(w)]


def _reddish(pixel):
    """The red cross of an absent controller's icon, blended with what lies under it."""
    r, g, b = pixel
    return r >= 150 and g <= 100 and b <= 100


def _bluish(pixel):
    """The blue of the controller icons' symbol."""
    r, g, b = pixel
    return b >= 150 and r <= 80 and g <= 140


class Image:
    """The RGB pixels of a window, row by row."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def count(self, colour, box=None):
        """Pixels of exactly `colour` inside box (x0, y0, x1, y1), right and bottom excluded."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.pixel(x, y) == colour)

    def bounds(self, colour):
        """The smallest box (x0, y0, x1, y1) holding every pixel of `colour`, or None."""
        found = [(x, y) for y in range(self.height) for x in range(self.width)
                 if self.pixel(x, y) == colour]
        if not found:
            return None
        xs, ys = [p[0] for p in found], [p[1] for p in found]
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


class Window:
    def __init__(self, wid):
        self.id = wid

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def name(self):
        return xdotool("getwindowname", self.id).rstrip("\n")

    def focus(self):
        xdotool("windowfocus", "--sync", self.id, check=False)

    def click(self, x, y, button=1):
        """Clicks at (x, y) from the window's top-left corner."""
        xdotool("mousemove", "--window", self.id, x, y)
        xdotool("click", button)

    def key(self, *keys):
        self.focus()
        xdotool("key", "--delay", 50, *keys)

    def type(self, text):
        self.focus()
        xdotool("type", "--delay", 30, text)

    def click_button(self, label):
        """Clicks "OK", "Cancel" or "Apply" of the main dialog."""
        _, _, w, h = self.geometry()
        dx, dy = BUTTON_OFFSETS[label]
        self.click(w - dx, h - dy)

    def select_tab(self, index):
        """Makes tab `index` current (counting only enabled tabs after the first)."""
        self.click(*FIRST_TAB)
        if index:
            self.key(*(["Right"] * index))

    def prop(self, name):
        """The window property `name` as xprop prints it ("" when unset)."""
        result = subprocess.run(["xprop", "-id", str(self.id), name], capture_output=True,
                                text=True, timeout=DEFAULT_TIMEOUT)
        return result.stdout if result.returncode == 0 else ""

    def exists(self):
        return subprocess.run(["xdotool", "getwindowname", str(self.id)],
                              capture_output=True).returncode == 0

    def has_focus(self):
        return xdotool("getwindowfocus", check=False).strip() == str(self.id)

    def crop(self, box):
        """The pixels of `box` (x, y, width, height) from the window's top-left corner."""
        return grab(self.id, box)

    def takes_input(self):
        """The toolkit has handled the window's mapping: it gave the window
        the input focus (there is no window manager to do it) and painted
        its tab bar, whose first label is drawn in dark pixels."""
        if not self.has_focus():
            return False
        x, y = FIRST_TAB
        label = self.crop((x - 20, y - 6, 40, 12))
        return any(max(label.pixel(i, j)) < 96 for j in range(label.height)
                   for i in range(label.width))

    def choose_row(self, row):
        """Clicks row `row` of the General page's controller list (the page
        is current)."""
        x, y = GENERAL_ROW_ICON
        self.click(x + GENERAL_ROW_STEP * row, y)

    def row_icon(self, row):
        """What the General page's controller list (the page is current)
        shows for row `row`: "absent" for the icon crossed out in red,
        "attached" for the plain icon in its blue, None for neither."""
        x, y = GENERAL_ROW_ICON
        icon = self.crop((x + GENERAL_ROW_STEP * row - 20, y - 20, 40, 40))
        pixels = [icon.pixel(i, j) for j in range(icon.height) for i in range(icon.width)]
        if sum(1 for p in pixels if _reddish(p)) >= 20:
            return "absent"
        if sum(1 for p in pixels if _bluish(p)) >= 50:
            return "attached"
        return None

    def image(self):
        """The window's pixels as the server holds them (needs imagemagick)."""
        _, _, w, h = self.geometry()
        data = subprocess.run(["import", "-window", str(self.id), "-depth", "8", "rgb:-"],
                              capture_output=True, check=True, timeout=DEFAULT_TIMEOUT).stdout
        if len(data) != 3 * w * h:
            raise E2EError("window image of %d bytes for %dx%d" % (len(data), w, h))
        return Image(w, h, data)


# ---------------------------------------------------------------------------
# Processes


def compact(text):
    """Hex text without spaces, upper case: "0a 02 00 43" -> "0A020043"."""
    return "".join(str(text).split()).upper()


def expect_applied(sim, after, frames, records, dev=0):
    """Checks one Apply as the module saw it: after its first `after` frames
    device `dev` received exactly `frames` (compact hex), it now holds
    `records` (record name -> compact hex) and it counted one sync request."""
    device = sim.device(dev)
    for name, written in records.items():
        assert compact(device["records"][name]) == written, (name, device["records"][name])
    got = [compact(frame["hex"]) for frame in device["frames"]][after:]
    assert got == frames, got
    assert device["sync"] == 1, device["sync"]


class Sim:
    """zentapad-module-sim with its control socket."""

    def __init__(self, proc, control):
        self.proc = proc
        self.control = control

    def command(self, line, timeout=DEFAULT_TIMEOUT):
        """Sends one command line; returns the reply line. Raises on "error"."""
        reply = self.raw_command(line, timeout)
        if reply.startswith("error"):
            raise E2EError("simulator: %s -> %s" % (line, reply))
        return reply

    def raw_command(self, line, timeout=DEFAULT_TIMEOUT):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
            sock.settimeout(timeout)
            sock.connect(self.control)
            sock.sendall((line + "\n").encode())
            data = b""
            while not data.endswith(b"\n"):
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
        return data.decode().rstrip("\n")

    def dump(self):
        """The simulator's state as a dict (records, EEPROM, sync counts, frames)."""
        reply = self.command("dump")
        start = reply.find("{")
        if start < 0:
            raise E2EError("dump gave no JSON: %r" % reply)
        return json.loads(reply[start:])

    def device(self, dev):
        """One device of the dump: path, state, records (hex), eeprom, branch, sync, frames."""
        return self.dump()["devices"][dev]

    def frames(self, dev):
        """The frames device `dev` received, oldest first, as "0A 02 00 43" hex strings."""
        return [frame["hex"] for frame in self.device(dev)["frames"]]

    def frame_hex(self, dev):
        """The same frames as compact hex strings ("0A020043")."""
        return [compact(frame) for frame in self.frames(dev)]

    def wait_for_format(self, dev, value, times=2, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen of report format `value` takes touches: its
        window is up (device `dev` was sent the format the `times`th time)
        and its event loop has drawn its lines (screen_draws)."""
        frame = format_frame(value)
        wait_until(lambda: self.frame_hex(dev).count(frame) >= times, timeout, 0.05,
                   "report format %#x sent %d times" % (value, times))
        wait_until(lambda: screen_draws(value), timeout, 0.05,
                   "the lines of the screen of report format %#x" % value)

    def reports(self, dev):
        """(pen-down, pen-up) touch reports sent toward the utility for device
        `dev` since the simulator started."""
        device = self.device(dev)
        if "reports_down" not in device or "reports_up" not in device:
            raise E2EError("the simulator's dump counts no touch reports (reports_down, "
                           "reports_up)")
        return device["reports_down"], device["reports_up"]

    def wait_for_reports(self, dev, down=0, up=0, timeout=DEFAULT_TIMEOUT):
        """Waits until at least `down` pen-down and `up` pen-up reports in all
        went toward the utility for device `dev`."""
        def enough():
            got = self.reports(dev)
            return got if got[0] >= down and got[1] >= up else None
        return wait_until(enough, timeout, 0.05,
                          "%d pen-down and %d pen-up reports in all" % (down, up))

    def wait_for_frames(self, dev, count, timeout=DEFAULT_TIMEOUT, what="frames"):
        """Waits until device `dev` has received `count` frames; returns them (compact)."""
        def enough():
            got = self.frame_hex(dev)
            return got if len(got) >= count else None
        return wait_until(enough, timeout, 0.1, what)


# Pen-down reports one touch needs to take a target: 25 dropped, 50 averaged.
TARGET_REPORTS = 75

# The records the dialog reads from each controller at start-up.
START_UP_READS = 7


def mouse_touch(sim, x, y, reports=TARGET_REPORTS + 15, dev=0):
    """Touches (x, y) with the mouse through the simulator's pointer
    forwarding (--pointer DEV): button 1 stays down until `reports` more
    pen-down reports went out, and the touch ends once its pen-up report has."""
    down, up = sim.reports(dev)
    xdotool("mousemove", x, y)
    xdotool("mousedown", 1)
    sim.wait_for_reports(dev, down=down + reports)
    xdotool("mouseup", 1)
    sim.wait_for_reports(dev, up=up + 1)


def format_frame(value):
    """The report-format request (SetBranchInfo) for `value`, compact hex."""
    return "0A0A003D" + value.to_bytes(8, "little").hex().upper()


REPORT_FORMAT_LINZ = 0x80000001
REPORT_FORMAT_CAL4P = 0xC0000002
REPORT_FORMAT_DRAW = 0x80000003
BRANCH_DISABLE = 0


SYSTEM_PYTHON = "/usr/bin/python3"  # the one with the accessibility bindings
ATSPI_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_text.py")
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialog",
                                 "lsan.supp")


class App:
    """One running Zentapad process."""

    def __init__(self, proc, accessibility=None):
        self.proc = proc
        self.pid = proc.pid
        self.accessibility = accessibility  # the environment of its accessibility bus

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit status; raises when the program is still running after `timeout`."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise E2EError("Zentapad did not exit within %.1f s" % timeout)

    def window(self, name, timeout=DEFAULT_TIMEOUT):
        """Waits for a visible window of this process whose title matches `name`."""
        def found():
            if not self.running():
                raise E2EError("Zentapad exited (%s) before showing %r"
                               % (self.proc.returncode, name))
            ids = find_windows(name, self.pid)
            return ids[-1] if ids else None
        return Window(wait_until(found, timeout, 0.1, "window %r" % name))

    def dialog(self, path, timeout=DEFAULT_TIMEOUT):
        """The main dialog once its title carries the active device's `path`.

        Only the dialog has that title (not the splash screen, whose window
        goes away); it is returned once it takes input (Window.takes_input)."""
        win = self.window("^VorlenzTouch - %s$" % re.escape(path), timeout)
        wait_until(win.takes_input, timeout, 0.05, "the dialog to take input")
        return win

    def close_result_box(self, title="Message", timeout=DEFAULT_TIMEOUT):
        """Closes Apply's result box (close_message_box)."""
        self.close_message_box(title, timeout)

    def main_window(self, timeout=DEFAULT_TIMEOUT):
        """The main dialog, with or without a device path in its title."""
        return self.window("^VorlenzTouch( - .*)?$", timeout)

    def message_box(self, title="Message", timeout=DEFAULT_TIMEOUT):
        return self.window("^%s$" % title, timeout)

    def ready_box(self, title="Message", timeout=DEFAULT_TIMEOUT):
        """The box titled `title` once it takes keys. The toolkit gives a
        window the input focus only once it has handled the window's mapping,
        so a box that holds the focus is one its modal loop serves."""
        box = self.message_box(title, timeout)
        wait_until(box.has_focus, timeout, 0.05, "box %r to take the input focus" % title)
        return box

    def message_text(self, title="Message", timeout=DEFAULT_TIMEOUT):
        """The text of the box titled `title`, read through the accessibility
        bus (Session.start_accessibility() before start_app()). The box stays
        open."""
        if self.accessibility is None:
            raise E2EError("message_text needs Session.start_accessibility()")
        self.message_box(title, timeout)

        def read():
            result = subprocess.run([SYSTEM_PYTHON, ATSPI_READER, str(self.pid), title],
                                    capture_output=True, text=True, env=self.accessibility,
                                    timeout=DEFAULT_TIMEOUT)
            texts = json.loads(result.stdout) if result.returncode == 0 else []
            return [t for t in texts if t] or None
        texts = wait_until(read, timeout, 0.2, "the text of box %r" % title)
        if len(texts) != 1:
            raise E2EError("box %r shows %r" % (title, texts))
        return texts[0]

    def close_message_box(self, title="Message", timeout=DEFAULT_TIMEOUT):
        """Waits for the box and presses Return on it once it takes keys
        (ready_box); waits until it is gone."""
        box = self.ready_box(title, timeout)
        deadline = time.monotonic() + timeout
        while find_windows("^%s$" % title, self.pid):
            if time.monotonic() > deadline:
                raise E2EError("message box %r did not close" % title)
            box.key("Return")
            # Only press again when the box plainly ignored the key: a second
            # Return would reach the dialog below and press its OK.
            wait_until(lambda: not find_windows("^%s$" % title, self.pid), 2.0, 0.1,
                       "box", raise_on_timeout=False)

    def key(self, *keys):
        """Keys to the main dialog."""
        self.main_window().key(*keys)


class Session:
    """Starts programs and kills every one of them when the block ends."""

    def __init__(self):
        self.procs = []
        self.groups = []  # processes killed with their whole process group
        self.dir = tempfile.mkdtemp(prefix="zentapad-e2e-")
        self.accessibility = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for proc in reversed(self.groups):
            if proc.poll() is None:
                os.killpg(proc.pid, 15)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, 9)
                    proc.wait()
        self.groups = []
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_scenario(self, text, name="scenario.scn"):
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def start_sim(self, scenario_path=None, text=None, timeout=DEFAULT_TIMEOUT, args=()):
        """Starts the simulator (with `args`, e.g. ["--pointer", "0"]) and
        waits for its "ready" line."""
        binary = program("ZENTAPAD_SIM_BIN")
        if text is not None:
            scenario_path = self.write_scenario(text)
        if scenario_path is None:
            scenario_path = scenario("default.scn")
        control = self.path("sim.sock")
        proc = subprocess.Popen([binary, scenario_path, "--control", control, *args],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise E2EError("simulator did not print ready")
            ready, _, _ = select.select([proc.stdout], [], [], remaining)
            if not ready:
                continue
            line = proc.stdout.readline()
            if not line:
                raise E2EError("simulator ended before ready: %s" % proc.stderr.read())
            if line.strip() == "ready":
                break
        return Sim(proc, control)

    def start_accessibility(self, timeout=DEFAULT_TIMEOUT):
        """A session bus and an accessibility bus of the test's own, so that
        message_text() can read what the program's windows show. Call it
        before start_app()."""
        require_tools("dbus-daemon", "xprop")
        if not os.path.exists(SYSTEM_PYTHON) or subprocess.run(
                [SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
            skip("the accessibility bindings (python3-pyatspi) are not installed")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            skip("at-spi-bus-launcher (at-spi2-core) is not installed")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.groups.append(bus)
        env = dict(os.environ)
        env.pop("PYTHONPATH", None)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.groups.append(subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, start_new_session=True))
        # The launcher names its bus on the root window once it is up.
        wait_until(lambda: "AT_SPI_BUS(" in subprocess.run(
            ["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True).stdout,
            timeout, 0.05, "the accessibility bus")
        self.accessibility = env
        return env

    def start_app(self, binary=None, env=None, before_exec=None):
        """Starts Zentapad (ZENTAPAD_BIN unless `binary`) on the xcb platform.

        `before_exec(pid)`, when given, runs once the process exists and
        before the program starts in it (the pid stays the same).
        """
        require_tools("xdotool")
        binary = binary or program("ZENTAPAD_BIN")
        full_env = dict(os.environ)
        full_env["QT_QPA_PLATFORM"] = "xcb"
        full_env["LSAN_OPTIONS"] = self._lsan_options(full_env.get("LSAN_OPTIONS", ""))
        if self.accessibility is not None:
            full_env["DBUS_SESSION_BUS_ADDRESS"] = self.accessibility["DBUS_SESSION_BUS_ADDRESS"]
            full_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        full_env.update(env or {})
        if before_exec is None:
            proc = subprocess.Popen([binary], env=full_env, stdin=subprocess.DEVNULL)
            self.procs.append(proc)
            return App(proc, self.accessibility)
        # A shell that waits for a line, then becomes the program.
        proc = subprocess.Popen(["sh", "-c", 'read _ && exec "$0"', binary], env=full_env,
                                stdin=subprocess.PIPE)
        self.procs.append(proc)
        before_exec(proc.pid)
        proc.stdin.write(b"go\n")
        proc.stdin.close()
        return App(proc, self.accessibility)

    def start_dialog(self, text):
        """The simulator with the scenario `text`, Zentapad and its dialog on
        the controller /dev/ttyS0, once the seven start-up reads of device 0
        are done: (sim, app, win)."""
        sim = self.start_sim(text=text)
        app = self.start_app()
        win = app.dialog("/dev/ttyS0")
        sim.wait_for_frames(0, START_UP_READS, what="the start-up reads")
        return sim, app, win

    def _lsan_options(self, options):
        # Under LeakSanitizer: the program on the xcb platform leaks what the
        # dialog tests' programs there leak, so it takes their suppressions.
        return ":".join(filter(None, [options, "suppressions=" + LSAN_SUPPRESSIONS,
                                      "print_suppressions=0"]))

    def start_process(self, argv):
        """Any helper process that must not outlive the test."""
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc


def main(tests):
    """Runs test functions in order; prints each result; exit 1 on a failure."""
    failed = 0
    for test in tests:
        try:
            test()
            print("PASS " + test.__name__, flush=True)
        except AssertionError:
            failed += 1
            print("FAIL " + test.__name__, flush=True)
            traceback.print_exc()
    sys.exit(1 if failed else 0)
