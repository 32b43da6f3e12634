#!/usr/bin/env bash
# Runs one test process in an IPC namespace of its own, so the fixed System V
# keys of the device table and the single-instance record never meet another
# test or a real X input module. With --x11 the process also gets a private
# Xvfb server inside that namespace: one 1280x1024 screen, or the screens of
# --xvfb-args (e.g. "+xinerama -screen 0 1280x800x24 -screen 1 1024x768x24").
#
#   run-isolated.sh [--x11 [--xvfb-args ARGS]] -- PROGRAM [ARGS...]
#
# Exit status 77 (reported by CTest as skipped) when no namespace or no X
# server can be had; the reason goes to standard output.
set -u

want_x11=0
xvfb_args="-screen 0 1280x1024x24"
while [ $# -gt 0 ]; do
    case "$1" in
        --x11) want_x11=1; shift ;;
        --xvfb-args) xvfb_args=$2; shift 2 ;;
        --inner) inner=1; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: run-isolated.sh [--x11 [--xvfb-args ARGS]] -- PROGRAM [ARGS...]" >&2; exit 2; }

self=$(readlink -f "$0")

if [ "${inner:-0}" != 1 ]; then
    flags=()
    [ "$want_x11" = 1 ] && flags+=(--x11 --xvfb-args "$xvfb_args")
    if [ "$(id -u)" = 0 ] && unshare --ipc true 2>/dev/null; then
        exec unshare --ipc -- "$self" --inner "${flags[@]}" -- "$@"
    fi
    if unshare --user --map-root-user --ipc true 2>/dev/null; then
        exec unshare --user --map-root-user --ipc -- "$self" --inner "${flags[@]}" -- "$@"
    fi
    echo "SKIPPED: no private IPC namespace can be created here (unshare --ipc failed)"
    exit 77
fi

# Inside the namespace.
export ZENTAPAD_TEST_ISOLATED=1
if [ "$want_x11" = 1 ]; then
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "SKIPPED: Xvfb is not installed"
        exit 77
    fi
    fdfile=$(mktemp)
    # shellcheck disable=SC2086 # the screens are separate arguments
    Xvfb -displayfd 3 $xvfb_args -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
    xpid=$!
    trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$fdfile"' EXIT
    for _ in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        kill -0 "$xpid" 2>/dev/null || break
        sleep 0.05
    done
    num=$(tr -dc '0-9' <"$fdfile")
    if [ -z "$num" ]; then
        echo "SKIPPED: Xvfb did not start"
        exit 77
    fi
    export DISPLAY=":$num"
    "$@"
    exit $?
fi
exec "$@"
