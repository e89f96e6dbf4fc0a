"""The analysis of bench/latency.sh on recordings made here, whose delay and gaps are
known: the delay of bursts matched by their length (also when the delay is longer than
the time between bursts), and dropouts counted only for silences of 2 ms or more inside
the tone."""
import array
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import latencylib as lib  # noqa: E402

TONE_S = 3.0


def recording(delay_s, gaps_ms=(), lost_bursts=()):
    """The test signal in the reference channel and, `delay_s` later, in the output
    channel, with silent gaps (ms) cut into the output's tone, 1 s apart, and the bursts
    of the numbers in `lost_bursts` missing from the output."""
    ref = lib.signal_samples(TONE_S)
    shift = int(delay_s * lib.RATE)
    out = [0] * shift + list(ref)
    tone_start = shift + int((lib.LEAD_S + lib.BURSTS * lib.BURST_EVERY_S
                              + lib.GAP_BEFORE_TONE_S) * lib.RATE)
    for i, ms in enumerate(gaps_ms):
        at = tone_start + int((0.5 + 0.8 * i) * lib.RATE)
        out[at:at + int(ms * lib.RATE / 1000)] = [0] * int(ms * lib.RATE / 1000)
    for k in lost_bursts:
        at = shift + int((lib.LEAD_S + k * lib.BURST_EVERY_S) * lib.RATE)
        n = lib.burst_length(k)
        out[at:at + n] = [0] * n
    ref = list(ref) + [0] * shift
    frames = array.array("h", [0]) * (lib.CHANNELS * len(out))
    frames[lib.REFERENCE::lib.CHANNELS] = array.array("h", ref)
    frames[lib.OUTPUT::lib.CHANNELS] = array.array("h", out)
    f = tempfile.NamedTemporaryFile(suffix=".raw", delete=False)
    f.write(frames.tobytes())
    f.close()
    return f.name


class LatencyAnalysis(unittest.TestCase):
    def analysed(self, path):
        self.addCleanup(os.unlink, path)
        median, high, low, bursts, dropouts, seconds = lib.analyse(path, TONE_S).split()
        return median, high, low, int(bursts), dropouts, float(seconds)

    def test_delay_of_bursts_matched_by_length(self):
        for delay_s in (0.0, 0.02, 0.35, 2.5, 4.1):
            with self.subTest(delay_s=delay_s):
                median, high, low, bursts, dropouts, seconds = self.analysed(recording(delay_s))
                expected = "%.0f" % (delay_s * 1000)
                self.assertEqual((median, high, low), (expected,) * 3)
                self.assertEqual(bursts, lib.BURSTS)
                self.assertEqual(dropouts, "0")
                self.assertGreater(seconds, TONE_S - 0.2)

    def test_a_lost_burst_is_left_out_not_matched_to_another(self):
        median, _, _, bursts, _, _ = self.analysed(recording(2.5, lost_bursts=(1, 2)))
        self.assertEqual((median, bursts), ("2500", lib.BURSTS - 2))

    def test_only_silences_of_2_ms_or_more_count_as_dropouts(self):
        for gaps, count in [((1.0,), 0), ((1.9,), 0), ((2.5,), 1), ((3, 250, 1, 20), 3)]:
            with self.subTest(gaps=gaps):
                *_, dropouts, _ = self.analysed(recording(0.1, gaps_ms=gaps))
                self.assertEqual(dropouts, str(count))

    def test_nothing_through_gives_no_figures(self):
        path = recording(0.0)
        data = array.array("h")
        with open(path, "rb") as f:
            data.frombytes(f.read())
        data[lib.OUTPUT::lib.CHANNELS] = array.array("h", [0]) * (len(data) // lib.CHANNELS)
        with open(path, "wb") as f:
            f.write(data.tobytes())
        self.assertEqual(self.analysed(path), ("-", "-", "-", 0, "-", 0.0))


if __name__ == "__main__":
    unittest.main()
