#!/bin/bash
# Wrapping of one long word: `print` of a word of 1 MiB and of 4 MiB (one line typed at
# the prompt), with the median wall time and the peak memory of each. Wrapping cuts such
# a word into console-wide pieces; its time should grow in proportion to the word
# (4 MiB about four times 1 MiB), not with its square. Not a test: it prints numbers.
# Usage: bench/wrap.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing);
# RUNS from the environment (default 5).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (package time)" >&2; exit 2; }
runs="${RUNS:-5}"

bench_private_folder

for mib in 1 4; do
  input="$work/word-$mib.txt"
  python3 -c "import sys; sys.stdout.write('print ' + '0123456789abcdef' * ($mib << 16) + '\n')" \
    >"$input"
  # The whole word comes back, cut into lines (the prompt and line ends aside).
  "$bin" <"$input" 2>/dev/null | python3 -c '
import sys
out = sys.stdin.read()
answer = out.split("Ondix> ")[1]
word = "".join(line.strip() for line in answer.splitlines())
if word != "0123456789abcdef" * (int(sys.argv[1]) << 16):
    sys.exit("bench: the %s MiB word came back as %d characters" % (sys.argv[1], len(word)))
' "$mib"
  times=()
  peaks=()
  for _ in $(seq "$runs"); do
    line="$(/usr/bin/time -f '%e %M' "$bin" <"$input" 2>&1 >/dev/null | tail -n1)"
    times+=("${line% *}")
    peaks+=("${line#* }")
  done
  median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
  peak_kb="$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n1)"
  echo "print of one ${mib} MiB word: median wall time ${median} s over $runs runs;" \
    "peak memory $((peak_kb / 1024)) MiB"
done
