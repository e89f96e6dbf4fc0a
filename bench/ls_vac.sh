#!/usr/bin/env bash
# The cost of window enumeration in `ondix ls`, Windows build under Wine: `ls` with N
# stand-in Audio Repeater windows and N stand-in SoX processes open, beside the same `ls`
# with none open. Prints for each the median wall time and CPU time of the program, the
# Wine server's CPU time per run (window enumeration is mostly its work), the peak memory,
# and their ratios, then ends every process it started. Wall times include Wine's start of
# the program, which both sides pay alike; on a busy machine the CPU times are steadier.
#
# Usage: bench/ls_vac.sh [windows build folder]   (default: build-windows; N and RUNS
# from the environment, default 20 and 11). Needs Wine, and Xvfb when DISPLAY is unset.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-${ONDIX_BUILD_WINDOWS:-$root/build-windows}}" && pwd)"
N=${N:-20}
RUNS=${RUNS:-11}

for f in ondix.exe ondix_defaults.ini fixtures/audiorepeater.exe fixtures/sox.exe \
  tools/winprobe.exe; do
  [ -e "$build/$f" ] || { echo "bench: $build/$f missing (build the Windows build)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (package time)" >&2; exit 2; }

work="$(mktemp -d /tmp/ondix-lsvac.XXXXXX)"
xvfb_pid=""
winpids=()
cleanup() {
  # Only the processes this script started, by their ids.
  for p in "${winpids[@]}"; do wine taskkill /f /pid "$p" >/dev/null 2>&1 || true; done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi
source "$root/scripts/wine-prefix.sh"
wineserver -p60 </dev/null >/dev/null 2>&1 || true  # fails when already running
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

winpath() { echo "Z:$(sed 's|/|\\|g' <<<"$1")"; }

# A private portable install whose user file names the stand-ins' folders.
mkdir -p "$work/prog" "$work/vac" "$work/sox"
cp "$build/ondix.exe" "$build/ondix_defaults.ini" "$work/prog/"
cp "$build/fixtures/audiorepeater.exe" "$work/vac/"
cp "$build/fixtures/sox.exe" "$work/sox/"
printf '[Global]\r\nVACPath = %s\r\nSoXPath = %s\r\n' \
  "$(winpath "$work/vac")" "$(winpath "$work/sox")" >"$work/prog/ondix.ini"
ondix=("wine" "$work/prog/ondix.exe")

measure() {  # label: prints "label wall_ms cpu_ms server_ms peak_kib listed"
  python3 - "$1" "$RUNS" "$WINEPREFIX" "${ondix[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
label, runs, prefix, cmd = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:] + ["ls"]
tick = os.sysconf("SC_CLK_TCK")

def wineserver_pid():
    """This prefix's Wine server: window enumeration is mostly its work."""
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/comm") as f:
                if not f.read().strip().startswith("wineserver"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if b"WINEPREFIX=" + prefix.encode() + b"\0" in f.read():
                    return entry
        except OSError:
            continue
    return None

def server_cpu(pid):
    if pid is None:
        return 0.0
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def run():
    """Wall time, CPU time (user + system), peak memory and output of one run. Output
    goes through a file: under Wine a pipe can stay open after the program ends."""
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile("r") as usage:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-o", usage.name, "-f", "%U %S %M"] + cmd,
                       stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                       timeout=300)
        wall = time.perf_counter() - start
        user, system, peak = usage.read().split()[-3:]
        out.seek(0)
        return wall, float(user) + float(system), int(peak), out.read().decode("utf-8", "replace")

run()  # warm-up
server = wineserver_pid()
before = server_cpu(server)
walls, cpus, peaks = [], [], []
for _ in range(runs):
    wall, cpu, peak, text = run()
    walls.append(wall)
    cpus.append(cpu)
    peaks.append(peak)
server_ms = (server_cpu(server) - before) / runs * 1000
listed = sum(1 for l in text.splitlines() if "bench" in l)
print(label, f"{statistics.median(walls) * 1000:.1f}", f"{statistics.median(cpus) * 1000:.1f}",
      f"{server_ms:.1f}", max(peaks), listed)
PY
}

base="$(measure none)"

# N Audio Repeater windows, started minimised as a launch starts them, and N SoX
# processes carrying the marker by which `ls` finds them.
# The probe prints the new process's id; a started sox.exe writes its own lines into the
# same file, so only a line that is a number counts.
start() {  # output file, probe arguments...
  local out="$1"
  shift
  wine "$build/tools/winprobe.exe" start "$@" </dev/null >"$out" 2>/dev/null || true
  local pid
  pid="$(tr -d '\r' <"$out" | grep -E '^[0-9]+$' | head -n1 || true)"
  if [ -n "$pid" ]; then winpids+=("$pid"); fi
}
for ((i = 0; i < N; i++)); do
  start "$work/vac$i.out" --min \
    "\"$(winpath "$work/vac")\\audiorepeater.exe\" /WindowName:benchvac$i:MME"
  start "$work/sox$i.out" \
    "\"$(winpath "$work/sox")\\sox.exe\" -q in.wav \"--comment=Ondix|benchsox$i|1|3|\" out.wav"
done
# Wait until every window is on the desktop.
for _ in $(seq 100); do
  count="$(wine "$build/tools/winprobe.exe" list 2>/dev/null | grep -c $'\t#32770\tbenchvac' || true)"
  [ "$count" -ge "$N" ] && break
  sleep 0.2
done

full="$(measure full)"

python3 - "$N" "$base" "$full" <<'PY'
import sys
n = int(sys.argv[1])
rows = [sys.argv[2].split()[1:], sys.argv[3].split()[1:]]
print(f"ondix ls under Wine, {n} Audio Repeater windows and {n} SoX processes open or none:")
print("             wall median   CPU median   Wine server CPU/run   peak memory   listed")
for name, (wall, cpu, server, peak, listed) in zip(("none open", "all open"), rows):
    print(f"  {name:9}  {float(wall):9.1f} ms {float(cpu):9.1f} ms {float(server):14.1f} ms"
          f"   {int(peak) / 1024:8.1f} MiB   {listed:>6}")
(bw, bc, bs, bp, _), (fw, fc, fs, fp, _) = rows
print(f"  ratio      {float(fw) / float(bw):9.2f}    {float(fc) / float(bc):9.2f}"
      f"    {float(fs) / max(float(bs), 0.1):14.2f}      {int(fp) / int(bp):8.2f}")
PY
