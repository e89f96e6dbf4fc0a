#!/usr/bin/env python3
"""How soon `ondix watch` relaunches a loop after its device comes back: under another
name with the same serial (a replug into another port, followed by its identity) beside
under its own name (a plain return). Median of N tries each (ONDIX_BENCH_RUNS, default
5), from the moment the sink is loaded again to the "relaunched" line. Not a test: it
prints numbers. Runs on a private PulseAudio server.
Usage: bench/replug.py [PATH_TO_ONDIX] (default build-native/ondix). Run it in a PID
namespace of its own where other Ondix repeaters run: `unshare -pf --mount-proc ...`."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import pulsefixture  # noqa: E402
from watchfixture import Watcher  # noqa: E402

RUNS = int(os.environ.get("ONDIX_BENCH_RUNS", "5"))


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-native", "ondix")
    work = tempfile.mkdtemp(prefix="ondix-bench-replug-")
    with pulsefixture.PulseServer(["Bench Source"]) as pulse:
        env = dict(os.environ, **pulse.env)
        prog = os.path.join(work, "prog")
        os.makedirs(prog)
        shutil.copy2(binary, prog)
        shutil.copy2(os.path.join(os.path.dirname(binary), "ondix_defaults.ini"), prog)
        exe = os.path.join(prog, os.path.basename(binary))

        def load(name, props=None):
            args = ["load-module", "module-null-sink", f"sink_name={name}"]
            if props:
                args.append(f"sink_properties='{props}'")
            return pulse.pactl(*args).strip()

        modules = {"usb": load("usb_0", "device.serial=Bench_1 device.bus_path=port-0"),
                   "plain": load("plain")}
        path = os.path.join(work, "rooms.txt")
        with open(path, "w") as f:
            f.write("replugged: Loop ondix_test_sink_1.monitor usb_0\n"
                    "plain: Loop ondix_test_sink_1.monitor plain\n")
        w = Watcher(exe, path, env, work)
        try:
            w.expect(r"^launched (replugged|plain)$")
            w.expect(r"^launched (replugged|plain)$")
            times = {"replugged": [], "plain": []}
            for run in range(1, RUNS + 1):
                for label, key in (("replugged", "usb"), ("plain", "plain")):
                    pulse.pactl("unload-module", modules[key])
                    w.expect(rf"^waiting for device \S+ \({label}\)$")
                    start = time.monotonic()
                    if key == "usb":
                        modules[key] = load(f"usb_{run}", f"device.serial=Bench_1 "
                                                          f"device.bus_path=port-{run}")
                    else:
                        modules[key] = load("plain")
                    w.expect(rf"^relaunched {label}\b")
                    times[label].append(time.monotonic() - start)
        finally:
            w.stop()
            subprocess.run([exe, "close", "all"], env=env, cwd=work, capture_output=True)
    shutil.rmtree(work, ignore_errors=True)
    for label, what in (("replugged", "back under another name"),
                        ("plain", "back under its own name")):
        ms = [t * 1000 for t in times[label]]
        print(f"{what}: median {statistics.median(ms):.0f} ms over {len(ms)} "
              f"(min {min(ms):.0f}, max {max(ms):.0f})")


if __name__ == "__main__":
    main()
