#!/usr/bin/env bash
# The run command: installs what is missing, builds the program and the module
# simulator, starts the simulator unless an X input module (or another
# simulator) already holds its device table, and runs Zentapad on your display.
#
# While Zentapad runs against the simulator, lines typed at the terminal go to
# the simulator as commands (unplug 1, fault 0 silent, ...). When Zentapad ends
# the script prints its exit status and, after OK or Cancel, exits 0.
#
# On a display the simulator forwards the mouse to the first controller as its
# touch panel (--pointer 0), so the Tool page's screens can be used without
# one.
#
# Without a DISPLAY it runs Zentapad inside a private Xvfb instead, saves a
# screenshot of every tab into ./screenshots/ (or $ZENTAPAD_SCREENSHOTS) and,
# against the simulator, one of each Tool screen in the middle of a run that
# the simulator drives, and exits. The simulator and Xvfb it started are
# stopped whatever happens.
#
#   scripts/run.sh [SCENARIO]     default: sim/scenarios/default.scn
#
# ZENTAPAD_BIN and ZENTAPAD_SIM_BIN, when both are set, name the programs to
# run; nothing is then installed or built (the test suite runs it so).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
scenario=${1:-$here/sim/scenarios/default.scn}
# A relative path is meant from where the script was started.
case $scenario in
    /*) ;;
    *) scenario=$PWD/$scenario ;;
esac
[ -f "$scenario" ] || { echo "run.sh: no scenario file $scenario" >&2; exit 2; }
shots=${ZENTAPAD_SCREENSHOTS:-$PWD/screenshots}

if [ -n "${ZENTAPAD_BIN:-}" ] && [ -n "${ZENTAPAD_SIM_BIN:-}" ]; then
    bin=$ZENTAPAD_BIN
    sim_bin=$ZENTAPAD_SIM_BIN
else
    bash "$here/scripts/setup.sh"
    echo "=== building (preset release)"
    (cd "$here" && cmake --preset release >/dev/null &&
        cmake --build --preset release --target Zentapad zentapad-module-sim >/dev/null)
    bin=$here/build/release/dialog/Zentapad
    sim_bin=$here/build/release/sim/zentapad-module-sim
fi

workdir=$(mktemp -d)
sim_pid=
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The device table (key 1324 = 0x52c). A module keeps it attached, and so
# does a simulator (another run of this script's, say); one that nobody has
# attached is a leftover of an earlier run without a module, and the
# simulator will not start over it.
table_line() { ipcs -m | awk 'tolower($1) == "0x0000052c"'; }

start_simulator() {
    local line
    line=$(table_line)
    if [ -n "$line" ]; then
        if [ "$(echo "$line" | awk '{print $6}')" != 0 ]; then
            echo "=== another X input module or simulator (another scripts/run.sh?) holds the device table (key 1324): Zentapad runs against it"
            return
        fi
        echo "=== removing a leftover device table that no module has attached"
        if ! ipcrm -M 0x52c 2>/dev/null; then
            echo "=== cannot remove it (not yours?): Zentapad runs against it"
            return
        fi
    fi
    echo "=== starting zentapad-module-sim with $scenario"
    local out=$workdir/sim.out
    local pointer=()
    [ -n "${DISPLAY:-}" ] && pointer=(--pointer 0)
    "$sim_bin" --control "$workdir/sim.sock" "${pointer[@]}" "$scenario" >"$out" &
    sim_pid=$!
    for _ in $(seq 1 100); do
        grep -qx ready "$out" 2>/dev/null && {
            echo "    control socket: $workdir/sim.sock (commands: sim/README.md)"
            [ ${#pointer[@]} -eq 0 ] ||
                echo "    the mouse is the first controller's touch panel (left button = pen down)"
            echo "    from another terminal: $sim_bin --send $workdir/sim.sock COMMAND"
            return
        }
        kill -0 "$sim_pid" 2>/dev/null || { echo "zentapad-module-sim failed" >&2; exit 1; }
        sleep 0.05
    done
    echo "zentapad-module-sim did not become ready" >&2
    exit 1
}

start_xvfb() {
    local fdfile=$workdir/display
    # -noreset: a server that resets when its last client leaves can refuse
    # the next one that connects in that moment.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        sleep 0.05
    done
    [ -s "$fdfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(tr -dc '0-9' <"$fdfile")"
    export DISPLAY
}

# Starts Zentapad, closes the no-controller box if it comes, saves each tab
# and, against the simulator, each Tool screen in the middle of a run.
screenshot_tabs() {
    mkdir -p "$shots"
    local sock=
    [ -n "$sim_pid" ] && sock=$workdir/sim.sock
    PYTHONPATH="$here/tests/e2e" ZENTAPAD_BIN="$bin" SHOTS="$shots" SIM_SOCK="$sock" HERE="$here" \
        python3 - <<'EOF'
import glob, os, re, subprocess, time
import xml.etree.ElementTree as ET
import zentapad_e2e as e2e

shots = os.environ["SHOTS"]


def title(source):
    """A box's title in any of the catalogues' languages: it follows the locale."""
    names = {source}
    for ts in glob.glob(os.path.join(os.environ["HERE"], "resources/translations/*.ts")):
        for message in ET.parse(ts).iter("message"):
            if message.findtext("source") == source and message.findtext("translation"):
                names.add(message.findtext("translation"))
    return "(%s)" % "|".join(re.escape(n) for n in sorted(names))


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
    e2e.wait_until(lambda: e2e.find_windows("^(Message|VorlenzTouch.*)$", app.pid), 60, 0.1,
                   "Zentapad's first window")
    if e2e.find_windows("^Message$", app.pid):
        app.close_message_box("Message")
        names = ["about"]
    win = app.main_window()
    for index, name in enumerate(names):
        win.select_tab(index)
        time.sleep(0.5)
        save("%d-%s" % (index, name), win.id)
    if os.environ["SIM_SOCK"] and len(names) > 1:
        sim = e2e.Sim(None, os.environ["SIM_SOCK"])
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
EOF
}

# Hands each line typed at the terminal to the simulator until Zentapad ends.
forward_commands() {
    local line rc
    echo "    type simulator commands here, one per line ('help' lists them)"
    while kill -0 "$app_pid" 2>/dev/null; do
        rc=0
        read -r -t 0.5 line || rc=$?
        if [ "$rc" -eq 0 ]; then
            if [ -n "${line//[[:space:]]/}" ]; then
                "$sim_bin" --send "$workdir/sim.sock" "$line" || true
            fi
        elif [ "$rc" -le 128 ]; then
            break # end of input; a timeout is above 128
        fi
    done
}

# Zentapad's own exit status: 1 after OK, 0 after Cancel, Escape or closing
# the window. Both end a normal session; anything else is passed on.
report_status() {
    case $1 in
        0) echo "=== Zentapad ended with status 0 (Cancel, Escape or window closed)" ;;
        1) echo "=== Zentapad ended with status 1 (OK)" ;;
        *)
            echo "=== Zentapad ended with status $1" >&2
            exit "$1"
            ;;
    esac
}

start_simulator
if [ -n "${DISPLAY:-}" ]; then
    echo "=== running Zentapad on $DISPLAY"
    "$bin" </dev/null &
    app_pid=$!
    if [ -n "$sim_pid" ] && [ -t 0 ]; then
        forward_commands
    fi
    status=0
    wait "$app_pid" || status=$?
    app_pid=
    report_status "$status"
    exit 0
fi
echo "=== no DISPLAY: running Zentapad in Xvfb, screenshots in $shots"
start_xvfb
screenshot_tabs
