"""A pair of sound devices with clocks of their own, for bench/drift.sh and bench/latency.sh.

    pacer.py run --source FIFO --sink FIFO --seconds S --out DIR
                 [--source-ppm E] [--sink-ppm E] [--signal drift|bursts] [--tone S]
        Feeds the FIFO of a PulseAudio module-pipe-source with the test signal at
        48000 x (1 + E / 1e6) frames per second of the monotonic clock, and drains the
        FIFO of a module-pipe-sink at its own rate the same way, for S seconds. The
        source then runs E fast (or slow) against every device on the machine's clock,
        and the pipe sink is a device whose clock is the pacer's. Both ends are timed on
        one clock, so the recording needs no second alignment: output frame m was taken
        at t_out(m) = OUT0 + m / OUT_RATE, input frame n given at t_in(n) = IN0 + n /
        IN_RATE. DIR gets out.raw (the left channel of what the sink played, s16) and
        timing.json (IN0, OUT0, the two rates, frames the sink did not have when due).
    pacer.py analyse DIR [--every S]
        Prints the delay (ms) of every marker found, then one summary line:
        "START_MS SLOPE_MS_PER_MIN DROPOUTS TONE_S MARKERS LATE_FRAMES D0 D30 D60 ...",
        D* the delay nearest to every S seconds (30 by default) from the first marker.
    pacer.py count SECONDS SOURCE_A SOURCE_B
        Records the two sources side by side (parec) for SECONDS and prints how many ms
        A gained on B in that time and the rate of it in ppm (least squares over a
        reading of both byte counts every 0.5 s, from the third second on).
    pacer.py selftest
        Checks the analyses (this one's and bench/latencylib.py's) on made-up recordings
        of a known delay and drift.

Signals: `drift` repeats 3.5 s of 1 kHz tone then 0.5 s of silence after a 1 s lead; a
marker is the onset of a tone after its silence, and a dropout is a silence of 2 ms or
more inside a tone (its first and last 50 ms left out). `bursts` is bench/latencylib.py's
signal (bursts of their own lengths, then TONE seconds of tone), for bench/latency.sh.
"""

import array
import fcntl
import json
import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from latencylib import AMPLITUDE, DROPOUT, RATE, gaps, signal_samples, sound_runs  # noqa: E402
from latencylib import stereo_bytes as stereo  # noqa: E402

LEAD_S = 1.0
PERIOD_S = 4.0
TONE_S = 3.5
EDGE = int(0.05 * RATE)
MARK_SILENCE = int(0.3 * RATE)
TICK_S = 0.002
PIPE_BYTES = 8192  # two of the pipe modules' 4096-byte blocks: 43 ms of stereo s16
F_SETPIPE_SZ = 1031


def drift_frame(n):
    """The sample of the drift signal at frame n (mono)."""
    if n < LEAD_S * RATE:
        return 0
    k = (n - int(LEAD_S * RATE)) % int(PERIOD_S * RATE)
    if k >= TONE_S * RATE:
        return 0
    return int(AMPLITUDE * math.sin(2 * math.pi * 1000 * k / RATE))


class DriftSignal:
    """The drift signal without end, as stereo s16le bytes."""

    def __init__(self):
        lead = int(LEAD_S * RATE)
        period = int(PERIOD_S * RATE)
        self.lead = stereo([drift_frame(n) for n in range(lead)])
        self.period = stereo([drift_frame(lead + n) for n in range(period)])

    def frames(self, start, count):
        out = bytearray()
        n = start
        while count > 0:
            if n < len(self.lead) // 4:
                block, at = self.lead, n
            else:
                block, at = self.period, (n - len(self.lead) // 4) % (len(self.period) // 4)
            take = min(count, len(block) // 4 - at)
            out += block[4 * at : 4 * (at + take)]
            n += take
            count -= take
        return bytes(out)


class FileSignal:
    """A mono list of samples, then silence."""

    def __init__(self, mono):
        self.data = stereo(mono)

    def frames(self, start, count):
        chunk = self.data[4 * start : 4 * (start + count)]
        return chunk + bytes(4 * count - len(chunk))


def run(opts):
    seconds = float(opts["--seconds"])
    in_rate = RATE * (1 + float(opts.get("--source-ppm", 0)) / 1e6)
    out_rate = RATE * (1 + float(opts.get("--sink-ppm", 0)) / 1e6)
    if opts.get("--signal", "drift") == "drift":
        signal = DriftSignal()
    else:
        signal = FileSignal(signal_samples(float(opts.get("--tone", 30))))
    out_dir = opts["--out"]
    src = os.open(opts["--source"], os.O_WRONLY | os.O_NONBLOCK)
    snk = os.open(opts["--sink"], os.O_RDONLY | os.O_NONBLOCK)
    for fd in (src, snk):
        try:
            fcntl.fcntl(fd, F_SETPIPE_SZ, PIPE_BYTES)
        except OSError:
            pass
    try:  # what the sink wrote before the start is not the signal
        while os.read(snk, 65536):
            pass
    except BlockingIOError:
        pass
    out = open(os.path.join(out_dir, "out.raw"), "wb")
    start = time.monotonic()
    written = 0  # input frames given to the source
    taken = 0  # output frames taken from the sink
    late = 0  # output frames the sink did not have when due (written as silence)
    pending = b""  # input bytes due but not yet taken by the pipe
    leftover = b""  # output bytes read past a whole frame
    tick = 0
    while True:
        tick += 1
        wake = start + tick * TICK_S
        now = time.monotonic()
        if wake > now:
            time.sleep(wake - now)
        now = time.monotonic()
        elapsed = now - start
        due_in = int(elapsed * in_rate)
        if due_in > written:
            pending += signal.frames(written, due_in - written)
            written = due_in
        if pending:
            try:
                n = os.write(src, pending)
                pending = pending[n:]
            except BlockingIOError:
                pass
        due_out = int(elapsed * out_rate)
        want = 4 * (due_out - taken) - len(leftover)
        got = leftover
        while want > 0:
            try:
                chunk = os.read(snk, want)
            except BlockingIOError:
                break
            if not chunk:
                break
            got += chunk
            want -= len(chunk)
        whole = len(got) // 4 * 4
        leftover = got[whole:]
        frames = array.array("h", got[:whole])
        missing = due_out - taken - whole // 4
        if missing > 0:
            late += missing
            frames += array.array("h", bytes(4 * missing))
        out.write(frames[0::2].tobytes())
        taken = due_out
        if elapsed >= seconds:
            break
    out.close()
    with open(os.path.join(out_dir, "timing.json"), "w") as f:
        json.dump({"in0": 0.0, "out0": 0.0, "in_rate": in_rate, "out_rate": out_rate,
                   "late_frames": late, "stuck_bytes": len(pending),
                   "seconds": time.monotonic() - start}, f)


def read_mono(path):
    data = array.array("h")
    with open(path, "rb") as f:
        raw = f.read()
    data.frombytes(raw[: len(raw) // 2 * 2])
    if sys.byteorder != "little":
        data.byteswap()
    return data


def marker_delays(out, timing):
    """[(seconds since the start, delay ms)] of each tone onset of the drift signal in the
    output, each matched to the input onset that keeps the delay nearest the one before,
    and the dropouts and seconds of tone looked at."""
    in_rate, out_rate = timing["in_rate"], timing["out_rate"]
    lead, period = int(LEAD_S * RATE), int(PERIOD_S * RATE)
    found = []
    dropouts = 0
    tone = 0
    previous = None
    for start, end in sound_runs(out, MARK_SILENCE):
        t_out = timing["out0"] + start / out_rate
        # Input onsets: IN0 + (lead + k * period) / in_rate, at or before t_out.
        k_last = math.floor(((t_out - timing["in0"]) * in_rate - lead) / period)
        if k_last < 0:
            continue
        candidates = [k for k in (k_last - 2, k_last - 1, k_last) if k >= 0]

        def delay(k):
            return (t_out - timing["in0"] - (lead + k * period) / in_rate) * 1000.0

        if previous is None:
            k = k_last
        else:
            k = min(candidates, key=lambda c: abs(delay(c) - previous))
        previous = delay(k)
        found.append((t_out - timing["out0"], previous))
        if end - start > 2 * EDGE:
            dropouts += gaps(out, start + EDGE, end - EDGE)
            tone += (end - start - 2 * EDGE) / RATE
    return found, dropouts, tone


def slope_per_min(points):
    if len(points) < 2:
        return 0.0
    n = len(points)
    mx = sum(t for t, _ in points) / n
    my = sum(d for _, d in points) / n
    sxx = sum((t - mx) ** 2 for t, _ in points)
    if sxx == 0:
        return 0.0
    return sum((t - mx) * (d - my) for t, d in points) / sxx * 60.0


def summary(out, timing, every):
    found, dropouts, tone = marker_delays(out, timing)
    if not found:
        return "- - %d %.0f 0 %d" % (dropouts, tone, timing.get("late_frames", 0))
    t0 = found[0][0]
    at = []
    mark = 0.0
    while t0 + mark <= found[-1][0] + 2.0:
        t, d = min(found, key=lambda p: abs(p[0] - t0 - mark))
        at.append("%.0f" % d)
        mark += every
    return "%.0f %.2f %d %.0f %d %d %s" % (
        found[0][1], slope_per_min(found), dropouts, tone, len(found),
        timing.get("late_frames", 0), " ".join(at))


def analyse(out_dir, every):
    with open(os.path.join(out_dir, "timing.json")) as f:
        timing = json.load(f)
    out = read_mono(os.path.join(out_dir, "out.raw"))
    found, _, _ = marker_delays(out, timing)
    for t, d in found:
        print("marker %.1f s delay %.1f ms" % (t, d))
    print(summary(out, timing, every))


def made_up(delay_s, ppm, seconds, gap_at=None):
    """What the sink would record of the drift signal through a path of delay_s at the
    start whose output clock runs ppm slow against the input (so the delay grows by
    ppm x 1e-6 s a second), with a 5 ms silence cut in at gap_at seconds."""
    n = int(seconds * RATE)
    out = array.array("h", bytes(2 * n))
    for m in range(n):
        t = m / RATE
        src = (t - delay_s) * (1 - ppm / 1e6)
        if src >= 0:
            out[m] = drift_frame(int(src * RATE))
    if gap_at is not None:
        g = int(gap_at * RATE)
        for m in range(g, g + int(0.005 * RATE)):
            out[m] = 0
    return out


def selftest():
    timing = {"in0": 0.0, "out0": 0.0, "in_rate": RATE, "out_rate": RATE, "late_frames": 0}
    failures = 0
    for delay_s, ppm, gap_at in ((0.25, 0.0, None), (1.7, 1000.0, 9.0), (0.05, -1000.0, None)):
        out = made_up(delay_s, ppm, 40.0, gap_at)
        found, dropouts, _ = marker_delays(out, timing)
        start = found[0][1]
        slope = slope_per_min(found)
        want_slope = ppm * 1e-6 * 60 * 1000
        ok = (abs(start - delay_s * 1000) < 3.0 and abs(slope - want_slope) < 2.0
              and dropouts == (0 if gap_at is None else 1))
        failures += not ok
        print("%s: delay %.0f ms, %+.0f ppm: measured start %.1f ms, slope %.2f ms/min "
              "(want %.2f), dropouts %d" % ("ok" if ok else "FAIL", delay_s * 1000, ppm,
                                            start, slope, want_slope, dropouts))
    # bench/latency.sh's reading of a pacer run: the bursts signal 250 ms late.
    import latencylib

    reference = signal_samples(3.0)
    late = array.array("h", bytes(2 * int(0.25 * RATE))) + array.array("h", reference)
    line = latencylib.summarise(reference, late, 3.0)
    ok = line.split()[:3] == ["250", "250", "250"]
    failures += not ok
    print("%s: bursts 250 ms late: measured %s ms (median, max, min)" % (
        "ok" if ok else "FAIL", " ".join(line.split()[:3])))
    return 1 if failures else 0


def count(seconds, sources):
    import select
    import subprocess

    env = dict(os.environ, PULSE_LATENCY_MSEC="20")
    procs = [subprocess.Popen(["parec", "-d", name, "--raw", "--format=s16le", "--rate=48000",
                               "--channels=2"], stdout=subprocess.PIPE, env=env)
             for name in sources]
    got = [0, 0]
    points = []
    start = time.monotonic()
    next_reading = start + 3.0
    try:
        while True:
            ready, _, _ = select.select([p.stdout for p in procs], [], [], 0.05)
            for i, p in enumerate(procs):
                if p.stdout in ready:
                    got[i] += len(os.read(p.stdout.fileno(), 65536))
            now = time.monotonic()
            if now >= next_reading:
                points.append((now - start, (got[0] - got[1]) / 4 / 48.0))
                next_reading += 0.5
            if now - start >= seconds:
                break
    finally:
        for p in procs:
            p.kill()
            p.wait()
    rate = slope_per_min(points) / 60.0  # ms a second
    span = points[-1][0] - points[0][0]
    print("%+.1f ms in %.0f s (%+.0f ppm)" % (rate * span, span, rate * 1000))


def options(args):
    opts = {}
    for i in range(0, len(args) - 1, 2):
        opts[args[i]] = args[i + 1]
    return opts


def main(argv):
    if argv[:1] == ["run"]:
        run(options(argv[1:]))
    elif argv[:1] == ["analyse"] and len(argv) >= 2:
        analyse(argv[1], float(options(argv[2:]).get("--every", 30)))
    elif argv[:1] == ["count"] and len(argv) == 4:
        count(float(argv[1]), argv[2:])
    elif argv[:1] == ["selftest"]:
        return selftest()
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
