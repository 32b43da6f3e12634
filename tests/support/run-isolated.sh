#!/usr/bin/env bash
# Runs one test process in an IPC namespace of its own, so the fixed System V
# keys of the device table and the single-instance record never meet another
# test or a real X input module. With --x11 the process also gets a private
# Xvfb server inside that namespace.
#
#   run-isolated.sh [--x11] -- PROGRAM [ARGS...]
#
# Exit status 77 (reported by CTest as skipped) when no namespace or no X
# server can be had; the reason goes to standard output.
set -u

want_x11=0
while [ $# -gt 0 ]; do
    case "$1" in
        --x11) want_x11=1; shift ;;
        --inner) inner=1; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: run-isolated.sh [--x11] -- PROGRAM [ARGS...]" >&2; exit 2; }

self=$(readlink -f "$0")

if [ "${inner:-0}" != 1 ]; then
    flags=()
    [ "$want_x11" = 1 ] && flags+=(--x11)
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
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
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
