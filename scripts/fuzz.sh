#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each over its seed corpus, every run in
# an IPC namespace of its own (the device table's key is fixed).
#
#   scripts/fuzz.sh                        every target for 20 s, side by side
#   scripts/fuzz.sh -t 3600 -j 16 parser   one target for an hour on 16 cores
#
# Targets: parser ring table scenario control. The corpus a run grows is kept
# in build/fuzz/corpus/NAME (seeded from tests/fuzz/corpus/NAME), whatever it
# finds (crash-*, leak-*, timeout-*, oom-*) in build/fuzz/findings/NAME. Exits
# 1 when a target found something in this run or could not run; findings of
# earlier runs stay where they are but count no more.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

seconds=20
jobs=1
while getopts "t:j:" opt; do
    case "$opt" in
        t) seconds=$OPTARG ;;
        j) jobs=$OPTARG ;;
        *) echo "usage: $0 [-t SECONDS] [-j JOBS] [TARGET...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(parser ring table scenario control)

cmake --preset fuzz >/dev/null || exit 1
log=build/fuzz-build.log
if ! cmake --build --preset fuzz -j "$(nproc)" >"$log" 2>&1; then
    grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 200
    exit 1
fi

run_target() {
    local name=$1
    local corpus=build/fuzz/corpus/$name findings=build/fuzz/findings/$name
    mkdir -p "$corpus" "$findings"
    local flags=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/")
    [ "$jobs" -gt 1 ] && flags+=(-fork="$jobs")
    tests/support/run-isolated.sh -- "build/fuzz/tests/fuzz/zentapad-fuzz-$name" "${flags[@]}" \
        "$corpus" "tests/fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1
}

# What a target writes from here on is this run's.
mkdir -p build/fuzz
stamp=build/fuzz/run-started
touch "$stamp"

pids=()
for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    wait "${pids[$i]}"
    rc=$?
    out=build/fuzz/$name.log
    runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$out" | tail -n 1 | grep -oE '[0-9]+$')
    [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$out" | tail -n 1 | tr -d '#')
    found=$(find "build/fuzz/findings/$name" -type f -newer "$stamp" | wc -l)
    if [ "$rc" = 0 ] && [ "$found" = 0 ]; then
        echo "fuzz $name: ${runs:-0} runs in ${seconds} s, nothing found"
    else
        echo "fuzz $name: FAILED (status $rc, $found findings in build/fuzz/findings/$name)"
        grep -E 'ERROR|SUMMARY|runtime error' "$out" | head -n 20
        status=1
    fi
done
exit $status
