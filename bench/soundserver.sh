#!/bin/bash
# How long a launch takes to say that the sound server cannot be used: median wall time
# of `ondix sox a.monitor b` with PULSE_SERVER at no server, at a server that never
# answers, and at one that drops every connection. Not a test: it prints numbers.
# Usage: bench/soundserver.sh [PATH_TO_ONDIX] (default: build-native/ondix, built if missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/benchlib.sh"
bench_program "${1:-}"
runs="${ONDIX_BENCH_RUNS:-5}"

bench_private_folder

python3 - "$bin" "$runs" "$work" <<'PY'
import os, socket, statistics, subprocess, sys, threading, time
bin, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def listener(name):
    path = os.path.join(work, name)
    s = socket.socket(socket.AF_UNIX)
    s.bind(path)
    s.listen(64)
    return s, "unix:" + path

hung, hung_address = listener("hung")      # never accepts, never answers
closing, closing_address = listener("closing")
def drop_all():
    while True:
        c, _ = closing.accept()
        c.close()
threading.Thread(target=drop_all, daemon=True).start()

cases = [("no server", "unix:" + os.path.join(work, "none")),
         ("server that hangs", hung_address),
         ("server that drops the connection", closing_address)]
for title, address in cases:
    env = dict(os.environ, PULSE_SERVER=address)
    times, said = [], ""
    for _ in range(runs):
        start = time.monotonic()
        r = subprocess.run([bin, "sox", "a.monitor", "b"], env=env, cwd=work,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        times.append(time.monotonic() - start)
        said = " ".join(r.stdout.split())
    print(f"{title}: median {statistics.median(times) * 1000:.0f} ms ({said})")
PY
