#!/bin/bash
# Time of the whole-line diff used by the control pad, by text shape and number of lines
# (median of ROUNDS rounds, default 3). Not a test: it prints numbers.
# Usage: bench/linediff.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d /tmp/ondix-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/linediff_bench.cpp" "$root/src/corekit/linediff.cpp" \
  -o "$work/linediff_bench"
"$work/linediff_bench" "${ROUNDS:-3}"
