#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs the whole
# suite three times over -- the dev (debug) build, the AddressSanitizer +
# UndefinedBehaviorSanitizer build, and the ThreadSanitizer build of
# everything without Qt (link, calibration, simulator), each with warnings as
# errors as its preset says -- then gives every fuzz target a 20 s run
# (scripts/fuzz.sh) and checks the formatting of the project's own sources.
#
#   scripts/test.sh            everything
#   scripts/test.sh dev        one preset (dev, asan or tsan), or fuzz
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan tsan fuzz)
jobs=$(nproc)
status=0

run_preset() {
    local preset=$1
    echo "=== $preset: configure and build"
    cmake --preset "$preset" >/dev/null || return 1
    local log="build/$preset-build.log"
    if ! cmake --build --preset "$preset" -j "$jobs" >"$log" 2>&1; then
        grep -Ev '^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 200
        return 1
    fi
    echo "=== $preset: tests"
    local out="build/$preset-ctest.log"
    ctest --preset "$preset" -j "$jobs" --output-on-failure 2>&1 | tee "$out"
    local rc=${PIPESTATUS[0]}
    tally "$out"
    return "$rc"
}

# Adds one ctest run's counts to the totals printed at the end.
passed=0 failed=0 skipped=0
tally() {
    local line total bad skip
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
    [ -n "$line" ] || return 0
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    skip=$(grep -cE '\(Skipped\)$' "$1" || true)
    passed=$((passed + total - bad - skip))
    failed=$((failed + bad))
    skipped=$((skipped + skip))
}

# Each fuzz target's smoke run counts as one test.
run_fuzz() {
    echo "=== fuzz: build and a short run of every target"
    local out=build/fuzz-smoke.log
    mkdir -p build
    bash scripts/fuzz.sh 2>&1 | tee "$out"
    local rc=${PIPESTATUS[0]}
    passed=$((passed + $(grep -c 'nothing found$' "$out")))
    failed=$((failed + $(grep -c ': FAILED' "$out")))
    return "$rc"
}

for preset in "${presets[@]}"; do
    runner=run_preset
    [ "$preset" = fuzz ] && runner=run_fuzz
    if ! "$runner" "$preset"; then
        echo "=== $preset: FAILED"
        status=1
    fi
done

echo "=== format check"
if ! bash scripts/check-format.sh; then
    status=1
fi

echo "=== all presets"
echo "$passed passed, $failed failed, $skipped skipped"
exit $status
