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
    ZENTAPAD_BIN="$bin" python3 "$here/scripts/screenshots.py" "$shots" "$sock"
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
