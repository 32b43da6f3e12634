#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs the whole
# suite three times over -- the dev build with warnings as errors, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, and the ThreadSanitizer
# build of everything without Qt (link, calibration, simulator) -- and checks
# the formatting of the project's own sources.
#
#   scripts/test.sh            everything
#   scripts/test.sh dev        one preset (dev, asan or tsan)
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan tsan)
jobs=$(nproc)
status=0

run_preset() {
    local preset=$1
    echo "=== $preset: configure and build"
    cmake --preset "$preset" -DZENTAPAD_WERROR=ON >/dev/null || return 1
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

for preset in "${presets[@]}"; do
    if ! run_preset "$preset"; then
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
