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
runs="${RUNS:-5}"

bench_private_folder

# One run of the program on a terminal of 80 columns (wrapping is for terminals only), its
# input from FILE: prints the wall time in seconds and the peak memory in KiB; with
# --check MIB, also that the word came back whole and cut into lines no wider.
on_terminal() {
  python3 - "$bin" "$@" <<'PY'
import fcntl, os, pty, resource, struct, subprocess, sys, termios, time
program, path = sys.argv[1], sys.argv[2]
check = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--check" else None
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
start = time.monotonic()
with open(path, "rb") as given:
    proc = subprocess.Popen([program], stdin=given, stdout=slave, stderr=subprocess.DEVNULL)
os.close(slave)
out = bytearray()
while True:
    try:
        chunk = os.read(master, 1 << 16)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
proc.wait()
elapsed = time.monotonic() - start
if check is not None:
    answer = out.decode().split("Ondix> ")[1]
    lines = [line for line in answer.replace("\r", "").split("\n") if line.strip()]
    word = "".join(line.strip() for line in lines)
    if word != "0123456789abcdef" * (check << 16) or max(map(len, lines)) > 80:
        sys.exit("bench: the %d MiB word came back as %d characters in lines of up to %d"
                 % (check, len(word), max(map(len, lines))))
print("%.3f %d" % (elapsed, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
PY
}

for mib in 1 4; do
  input="$work/word-$mib.txt"
  python3 -c "import sys; sys.stdout.write('print ' + '0123456789abcdef' * ($mib << 16) + '\n')" \
    >"$input"
  on_terminal "$input" --check "$mib" >/dev/null
  times=()
  peaks=()
  for _ in $(seq "$runs"); do
    line="$(on_terminal "$input")"
    times+=("${line% *}")
    peaks+=("${line#* }")
  done
  median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
  peak_kb="$(printf '%s\n' "${peaks[@]}" | sort -n | tail -n1)"
  echo "print of one ${mib} MiB word on an 80-column terminal: median wall time ${median} s" \
    "over $runs runs; peak memory $((peak_kb / 1024)) MiB"
done
