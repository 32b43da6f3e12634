#!/usr/bin/env bash
# Fails when a C++ file of the project's own differs from clang-format's output.
set -uo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '^build')
[ -n "$files" ] || exit 0
bad=0
for f in $files; do
    [ -f "$f" ] || continue
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
        echo "needs formatting: $f"
        bad=1
    fi
done
[ $bad = 0 ] && echo "formatting clean"
exit $bad
