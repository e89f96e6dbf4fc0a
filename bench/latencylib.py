"""The signal and the analysis of bench/latency.sh (plain Python: no numpy).

    latencylib.py signal FILE.wav [TONE_S]   writes the test signal (see below)
    latencylib.py analyse FILE.raw [TONE_S]  reads a recording (s16, 4 channels, RATE:
                                         what reached cable1 in the first two, what
                                         the repeater delivered to spk in the last
                                         two; the left of each is used) and prints
                                         "DELAY_MS MAX_MS MIN_MS BURSTS DROPOUTS TONE_S"
    latencylib.py analyse-pacer DIR [TONE_S]  the same for a run of bench/pacer.py with
                                         its bursts signal: the signal itself is the
                                         reference, frame for frame, and DIR/out.raw
                                         what the repeater delivered
    latencylib.py cpu PID...                 prints the CPU seconds (user + system) the
                                         processes have used so far, summed

The signal: BURSTS bursts of 1 kHz, one every 2 s, each of its own length (30, 50, 70
... ms) so that a burst of the output is matched to its burst of the input by length
even when the delay is longer than the 2 s between bursts; then TONE_S seconds (30 by
default) of steady 1 kHz tone. The delay of a burst is its onset in the output less its onset in the
reference; a dropout is a run of at least 2 ms of silence inside the output's tone.
"""

import array
import math
import os
import statistics
import sys
import wave

RATE = 48000
AMPLITUDE = 16000  # of 32767
BURSTS = 6
BURST_EVERY_S = 2.0
LEAD_S = 0.5
GAP_BEFORE_TONE_S = 1.0
TONE_SECONDS = 30.0
TAIL_S = 0.5

# Louder than this (in sample units) is sound; a 1 kHz tone at AMPLITUDE is quieter only
# for a fraction of a sample around each zero crossing.
THRESHOLD = AMPLITUDE // 20
# Silence that separates two bursts, and the shortest silence that is a dropout.
BURST_SILENCE = int(0.3 * RATE)
DROPOUT = int(0.002 * RATE)
LENGTH_TOLERANCE = int(0.008 * RATE)


def burst_length(k):
    return int((0.030 + 0.020 * k) * RATE)


def signal_samples(tone_seconds):
    """The mono test signal as a list of sample values."""
    out = [0] * int(LEAD_S * RATE)
    for k in range(BURSTS):
        n = burst_length(k)
        out += [int(AMPLITUDE * math.sin(2 * math.pi * 1000 * i / RATE)) for i in range(n)]
        out += [0] * (int(BURST_EVERY_S * RATE) - n)
    out += [0] * int(GAP_BEFORE_TONE_S * RATE)
    n = int(tone_seconds * RATE)
    out += [int(AMPLITUDE * math.sin(2 * math.pi * 1000 * i / RATE)) for i in range(n)]
    out += [0] * int(TAIL_S * RATE)
    return out


def stereo_bytes(mono):
    """Mono samples as stereo s16le bytes."""
    stereo = array.array("h", [0]) * (2 * len(mono))
    stereo[0::2] = array.array("h", mono)
    stereo[1::2] = array.array("h", mono)
    if sys.byteorder != "little":
        stereo.byteswap()
    return stereo.tobytes()


def write_signal(path, tone_seconds):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(stereo_bytes(signal_samples(tone_seconds)))


def sound_runs(samples, silence):
    """(start, end) of the stretches of sound that are apart by at least `silence`
    samples of quiet; end is one past the last loud sample."""
    runs = []
    start = last = None
    for i, v in enumerate(samples):
        if v > THRESHOLD or v < -THRESHOLD:
            if start is None:
                start = i
            elif i - last > silence:
                runs.append((start, last + 1))
                start = i
            last = i
    if start is not None:
        runs.append((start, last + 1))
    return runs


def bursts(runs):
    """The runs that are bursts of the signal: (onset, burst number)."""
    found = []
    for start, end in runs:
        for k in range(BURSTS):
            if abs((end - start) - burst_length(k)) <= LENGTH_TOLERANCE:
                found.append((start, k))
                break
    return found


def delays_ms(reference, output):
    """The delay of each burst found in both channels, in ms, in burst order."""
    ref = dict((k, t) for t, k in bursts(sound_runs(reference, BURST_SILENCE)))
    out = dict((k, t) for t, k in bursts(sound_runs(output, BURST_SILENCE)))
    return [(out[k] - ref[k]) * 1000.0 / RATE for k in sorted(ref) if k in out]


def tone_dropouts(output, tone_seconds):
    """(dropouts, seconds of tone looked at) in the output's steady tone: the first run
    of sound longer than a second, its first and last 50 ms left out (where the tone
    starts and ends)."""
    runs = sound_runs(output, BURST_SILENCE)
    tone = [r for r in runs if r[1] - r[0] > RATE]
    if not tone:
        return None, 0.0
    start, end = tone[0][0], tone[-1][1]
    edge = int(0.05 * RATE)
    start, end = start + edge, min(end - edge, start + int(tone_seconds * RATE))
    return gaps(output, start, end), (end - start) / RATE


def gaps(samples, start, end):
    """Silences of DROPOUT samples or more between start and end."""
    count = quiet = 0
    for i in range(start, end):
        v = samples[i]
        if -THRESHOLD <= v <= THRESHOLD:
            quiet += 1
            if quiet == DROPOUT:
                count += 1
        else:
            quiet = 0
    return count


CHANNELS = 4
REFERENCE, OUTPUT = 0, 2  # the channels compared


def read_recording(path):
    data = array.array("h")
    frame = 2 * CHANNELS
    with open(path, "rb") as f:
        data.frombytes(f.read()[: (os.path.getsize(path) // frame) * frame])
    if sys.byteorder != "little":
        data.byteswap()
    return data[REFERENCE::CHANNELS], data[OUTPUT::CHANNELS]


def analyse(path, tone_seconds):
    reference, output = read_recording(path)
    return summarise(reference, output, tone_seconds)


def summarise(reference, output, tone_seconds):
    """The line analyse prints, of a reference and an output aligned frame for frame."""
    d = delays_ms(reference, output)
    dropouts, seconds = tone_dropouts(output, tone_seconds)
    if not d:
        return "- - - 0 %s %.1f" % ("-" if dropouts is None else dropouts, seconds)
    return "%.0f %.0f %.0f %d %s %.1f" % (
        statistics.median(d), max(d), min(d), len(d),
        "-" if dropouts is None else dropouts, seconds)


def analyse_pacer(folder, tone_seconds):
    """As analyse, for a pacer run whose input and output ran at one rate from one start."""
    output = array.array("h")
    with open(os.path.join(folder, "out.raw"), "rb") as f:
        raw = f.read()
    output.frombytes(raw[: len(raw) // 2 * 2])
    if sys.byteorder != "little":
        output.byteswap()
    return summarise(signal_samples(tone_seconds), output, tone_seconds)


def cpu_seconds(pids):
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total / ticks


def main(argv):
    if len(argv) >= 2 and argv[0] == "signal":
        write_signal(argv[1], float(argv[2]) if len(argv) > 2 else TONE_SECONDS)
    elif len(argv) >= 2 and argv[0] == "analyse":
        print(analyse(argv[1], float(argv[2]) if len(argv) > 2 else TONE_SECONDS))
    elif len(argv) >= 2 and argv[0] == "analyse-pacer":
        print(analyse_pacer(argv[1], float(argv[2]) if len(argv) > 2 else TONE_SECONDS))
    elif len(argv) >= 1 and argv[0] == "cpu":
        print("%.2f" % cpu_seconds(argv[1:]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
