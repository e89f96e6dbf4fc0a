"""SoX repeaters on Linux with real parts: a private PulseAudio server with null sinks,
the real sox program and the ondix binary. Launch, list from another instance, sound
that really flows, info, saving and relaunching by name, close, a recorder whose WAV
file is complete after close, a job that ends at once, processes without the marker,
quitting while a repeater prints, repeaters launched at a terminal (a pseudo terminal)
that never touch it, closing many together, and other users' repeaters."""
import json
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
NEEDED = ("pulseaudio", "pactl", "sox", "soxi")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"
MARKER = "--comment=Ondix|"

TICKER = """import sys, time
while True:
    sys.stderr.write("tick\\n")
    sys.stderr.flush()
    sys.stdout.buffer.write(bytes(160))
    sys.stdout.flush()
    time.sleep(0.01)
"""


def marked_pids():
    """SoX processes whose command line holds our marker (other programs never count)."""
    return list(pulsefixture.marked_sox())


def command_line(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().split(b"\0")[:-1]


def runs_as(pid, argv):
    """Whether process `pid` runs with the command line `argv` (it has started it)."""
    try:
        return command_line(pid) == [w.encode() for w in argv]
    except OSError:
        return False


def stat_fields(pid):
    """/proc/PID/stat from the state on: [state, ppid, pgrp, session, tty_nr, ...]."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def wav_is_complete(test, path):
    """The RIFF and data sizes in the header agree with the file, as SoX leaves them when
    it ends normally (a killed SoX leaves the sizes it wrote at the start)."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        header = f.read(44)
    test.assertEqual(header[:4], b"RIFF", path)
    test.assertEqual(int.from_bytes(header[4:8], "little"), size - 8, path)
    with wave.open(path) as w:
        frames, channels, width = w.getnframes(), w.getnchannels(), w.getsampwidth()
    test.assertEqual(size, 44 + frames * channels * width, path)
    r = subprocess.run(["soxi", "-s", path], capture_output=True, text=True)
    test.assertEqual(r.returncode, 0, r.stderr)
    test.assertEqual(int(r.stdout), frames, path)
    return frames


class Terminal:
    """The program at its prompt on a pseudo terminal of its own, as a user runs it: the
    terminal is its controlling terminal and it leads its session's foreground group."""

    PROMPT = b"Ondix> "

    def __init__(self, program, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execve(program, [program], env)
            finally:
                os._exit(127)
        self.pending = b""
        self.until_prompt()
        self.terminal = os.readlink(f"/proc/{self.pid}/fd/0")  # /dev/pts/N
        self.tty_nr = stat_fields(self.pid)[4]

    def _read(self, seconds):
        """Adds what arrives within `seconds` to the pending text; False at the end."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # the program has ended and its terminal is gone
            return False
        self.pending += chunk
        return bool(chunk)

    def until_prompt(self, timeout=60):
        """The text up to and with the next prompt."""
        end = time.time() + timeout
        while self.PROMPT not in self.pending:
            if time.time() > end or not self._read(0.1):
                raise AssertionError("no prompt; so far: " + self.pending.decode("utf-8", "replace"))
        cut = self.pending.index(self.PROMPT) + len(self.PROMPT)
        text, self.pending = self.pending[:cut], self.pending[cut:]
        return text.decode("utf-8", "replace")

    def command(self, line):
        os.write(self.fd, line.encode() + b"\n")
        return self.until_prompt()

    def quit(self):
        """Ends the program with the quit command; gives its wait status."""
        os.write(self.fd, b"quit\n")
        end = time.time() + 30
        while time.time() < end:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.pid = None
                return status
            self._read(0.1)
        raise AssertionError("the program did not quit")

    def close(self):
        if self.pid:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.pid = None
        os.close(self.fd)


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class SoXRepeatersOnPulseAudio(pulsefixture.SoXTestCase):
    PROGRAM = BIN

    def setUp(self):
        super().setUp()
        self.addCleanup(self.close_all)

    def close_all(self):
        if marked_pids():
            self.ondix("close", "all")
        for pid in marked_pids():
            os.kill(pid, signal.SIGKILL)

    # ---- helpers ----

    def ondix(self, *args, input=None, env=None):
        r = subprocess.run([self.exe] + list(args), input=input, capture_output=True,
                           text=True, env=env or self.env, cwd=self.work, timeout=60,
                           stdin=None if input is not None else subprocess.DEVNULL)
        return r

    def tone(self, sink, seconds=4):
        """Plays a 440 Hz tone into a sink; ended at the test's end if still playing."""
        p = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", sink,
                              "synth", str(seconds), "sine", "440"], env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (p.kill(), p.wait()))
        return p

    def sound_at(self, source_sink, dest_monitor, measurements=5):
        """The highest RMS at the destination's monitor over a few one-second measurements
        while a tone plays into the source sink. PulseAudio streams buffer up to about two
        seconds each, so sound that flows may arrive only after a few seconds."""
        player = self.tone(source_sink, seconds=measurements * 1.5 + 2)
        time.sleep(1.0)
        level = 0.0
        for _ in range(measurements):
            level = max(level, self.rms(dest_monitor))
            if level > 0.3:
                break
        player.kill()
        player.wait()
        return level

    def read_user_file(self):
        with open(self.user_file, encoding="utf-8") as f:
            return f.read()

    # ---- tests ----

    def test_repeater_carries_sound_and_another_instance_lists_and_closes_it(self):
        self.assertLess(self.sound_at(SINK1, SINK2 + ".monitor", measurements=3), 0.01,
                        "sound arrives without any repeater")
        r = self.ondix("sox", SINK1 + ".monitor", SINK2)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("Error", r.stdout)
        pids = marked_pids()
        self.assertEqual(len(pids), 1)
        # Device names with dots are devices: each endpoint follows "-t pulseaudio".
        words = command_line(pids[0])
        self.assertIn(b"-t", words)
        i = words.index(SINK1.encode() + b".monitor")
        self.assertEqual(words[i - 2:i], [b"-t", b"pulseaudio"])

        listing = self.ondix("ls").stdout
        self.assertIn("Loaded repeaters (1):", listing)
        self.assertIn(f"Running   SoX  {SINK1}.monitor to {SINK2}", listing)

        self.assertGreater(self.sound_at(SINK1, SINK2 + ".monitor"), 0.3)

        r = self.ondix("close", SINK2)
        self.assertIn(f"Closing Running   SoX  {SINK1}.monitor to {SINK2}", r.stdout)
        self.assertEqual(marked_pids(), [])
        self.assertIn("Loaded repeaters: 0", self.ondix("ls").stdout)
        self.assertLess(self.sound_at(SINK1, SINK2 + ".monitor", measurements=3), 0.01)

    def test_info_save_and_relaunch_by_name(self):
        r = self.ondix("sox", SINK1 + ".monitor", SINK3, ":hall", "vol", "0.5")
        self.assertEqual(r.stdout, "")
        saved = self.read_user_file()
        self.assertIn("[[hall]]", saved)
        self.assertRegex(saved, r"Type = SoX")
        self.assertIn(f"Input = {SINK1}.monitor", saved)
        self.assertIn(f"Output = {SINK3}", saved)
        self.assertIn('Options = " vol 0.5"', saved)

        pid = marked_pids()[0]
        info = self.ondix("info", "hall").stdout.splitlines()
        self.assertEqual(info[:4], [
            "Running   SoX  hall",
            f"Name hall, from {SINK1}.monitor to {SINK3}.",
            f"ProcessID {pid}.",
            "Options/effects:  vol 0.5",
        ])

        self.ondix("close", "hall")
        self.assertEqual(marked_pids(), [])
        r = self.ondix("launch", "hall")
        self.assertEqual(r.stdout, "")
        self.assertIn("Running   SoX  hall", self.ondix("ls").stdout)
        words = command_line(marked_pids()[0])
        self.assertIn(b"--comment=Ondix|hall|3|7| vol 0.5", words)
        self.assertEqual(words[-2:], [b"vol", b"0.5"])
        self.assertGreater(self.sound_at(SINK1, SINK3 + ".monitor"), 0.1)

        # A saved name is exact.
        r = self.ondix("launch", "Hall")
        self.assertEqual((r.returncode, r.stderr), (2, "No saved repeater named Hall\n"))

    def test_part_of_a_device_name_with_dots_is_a_device(self):
        """PulseAudio names hold dots, so a part of one looks like a file name: it is a
        device when a device name of its direction holds it, and a file only otherwise."""
        pactl = lambda *a: subprocess.run(["pactl", *a], env=self.env, capture_output=True,
                                          text=True, timeout=30)
        modules = []
        for name in ("alsa_output.ondix.sink.out", "alsa_output.ondix.other.out"):
            r = pactl("load-module", "module-null-sink", f"sink_name={name}")
            self.assertEqual(r.returncode, 0, r.stderr)
            modules.append(r.stdout.strip())
        self.addCleanup(lambda: [pactl("unload-module", m) for m in modules])

        take = os.path.join(self.work, "take.wav")
        r = self.ondix("sox", "sink.out.monitor", "sink.out", ":dotted")
        self.assertEqual(r.stdout, "")
        r = self.ondix("sox", "sink.out.monitor", take, ":rec")
        self.assertEqual(r.stdout, "")
        # Several devices hold the part: the numbered choice.
        r = self.ondix("sox", SINK1 + ".monitor", "ondix.", input="2\n")
        self.assertIn("Select the PulseAudio sink", r.stdout)
        self.assertNotIn("Wave", r.stdout)
        self.assertNotIn("Error", r.stdout)
        by_name = {}
        for pid in marked_pids():
            words = command_line(pid)
            comment = [w for w in words if w.startswith(MARKER.encode())][0]
            by_name[comment.split(b"|")[1].decode()] = words
        self.assertEqual(sorted(by_name), ["", "dotted", "rec"])

        def endpoint(words, i):  # the marker's index i counts from the word after sox
            return words[i - 1:i + 2]
        words = by_name["dotted"]
        self.assertEqual(endpoint(words, 3),
                         [b"-t", b"pulseaudio", b"alsa_output.ondix.sink.out.monitor"])
        self.assertEqual(endpoint(words, 7), [b"-t", b"pulseaudio", b"alsa_output.ondix.sink.out"])
        words = by_name["rec"]
        self.assertEqual(endpoint(words, 3),
                         [b"-t", b"pulseaudio", b"alsa_output.ondix.sink.out.monitor"])
        self.assertEqual(words[6], take.encode(), "a name no device holds stays a file")
        self.assertEqual(endpoint(by_name[""], 7),
                         [b"-t", b"pulseaudio", b"alsa_output.ondix.sink.out"])
        saved = self.read_user_file()
        self.assertIn("Input = alsa_output.ondix.sink.out.monitor", saved)
        self.assertIn("Output = alsa_output.ondix.sink.out\n", saved)

    def test_json_listing_and_info_of_real_repeaters(self):
        r = self.ondix("sox", SINK1 + ".monitor", SINK2, ":desk")
        self.assertEqual(r.stdout, "")
        take = os.path.join(self.work, "json.wav")
        r = self.ondix("sox", SINK3 + ".monitor", take)
        self.assertEqual(r.stdout, "")
        pids = sorted(marked_pids())
        self.assertEqual(len(pids), 2)

        def parsed(*args):
            r = self.ondix(*args)
            self.assertEqual(r.returncode, 0, r.stderr)
            return json.loads(r.stdout)

        listed = parsed("ls", "--json")
        self.assertEqual(len(listed), 2)
        by_name = {entry["name"]: entry for entry in listed}
        desk = by_name["desk"]
        self.assertEqual(desk["type"], "SoX")
        self.assertEqual(desk["status"], "Running")
        self.assertEqual(desk["description"], "Running   SoX  desk")
        self.assertEqual(desk["source"], {"full": SINK1 + ".monitor", "short": SINK1 + ".monitor",
                                         "identity": None, "long_name": None})
        self.assertEqual(desk["destination"], {"full": SINK2, "short": SINK2,
                                              "identity": None, "long_name": None})
        self.assertEqual(desk["handle"]["kind"], "process")
        recorder = by_name[None]
        self.assertEqual(recorder["destination"]["full"], take)
        self.assertEqual(recorder["description"], f"Running   SoX  {SINK3}.monitor to {take}")
        # The handles are the processes themselves.
        self.assertEqual(sorted(e["handle"]["id"] for e in listed), pids)
        self.assertIn(b"--comment=Ondix|desk|", b" ".join(
            command_line(desk["handle"]["id"])))

        # The usual filters.
        self.assertEqual([e["name"] for e in parsed("ls", "--json", "-t", SINK2)], ["desk"])
        self.assertEqual([e["name"] for e in parsed("ls", "-f", SINK3 + ".monitor", "--json")],
                         [None])
        self.assertEqual(parsed("ls", "--json", "desk", "-t", SINK3), [])

        info = parsed("info", "--json", "desk")
        self.assertEqual({k: info[k] for k in desk}, desk)
        self.assertRegex(info["command"], rf"^SoX {re.escape(SINK1)}\.monitor {SINK2}\s.*:desk$")
        self.assertEqual(info["info"][:3], [
            "Running   SoX  desk",
            f"Name desk, from {SINK1}.monitor to {SINK2}.",
            f"ProcessID {desk['handle']['id']}.",
        ])

    def test_names_given_as_arguments_arrive_as_they_are(self):
        names = ["Bob's", "my desk", 'dq"x y', "back\\slash", "50% #;!", "-lead", "/Foo"]
        for name in names:
            with self.subTest(name=name):
                r = self.ondix("sox", "|exec sleep 900", "-n", ":" + name)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        # The input programs outlive their SoX: they end with the test.
        for pid in marked_pids():
            for child in children(pid):
                self.addCleanup(os.kill, child, signal.SIGKILL)
        r = self.ondix("ls", "--json")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(sorted(entry["name"] for entry in json.loads(r.stdout)), sorted(names))
        r = self.ondix("close", "nosuch")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (2, "", "No matches found\n"))
        r = self.ondix("close", "Bob's")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("Bob's", [e["name"] for e in json.loads(self.ondix("ls", "--json").stdout)])

    def test_recorder_file_is_complete_after_close(self):
        take = os.path.join(self.work, "take.wav")
        player = self.tone(SINK3, seconds=4)
        r = self.ondix("sox", SINK3 + ".monitor", take, ":rec")
        self.assertEqual(r.stdout, "")
        # A second of sound written (8 kB at the least) before the close.
        self.assertTrue(self.wait_for(lambda: os.path.getsize(take) > 8000))
        self.ondix("close", "rec")
        player.wait(timeout=30)
        self.assertEqual(marked_pids(), [])

        self.assertGreater(wav_is_complete(self, take), 0)

    def test_names_and_files_ignore_letter_case_by_unicode_rules(self):
        take = os.path.join(self.work, "\u00c4rger.wav")
        r = self.ondix("sox", SINK1 + ".monitor", SINK2, ":D\u00e9sk")
        self.assertEqual(r.stdout, "")
        r = self.ondix("sox", SINK3 + ".monitor", take)
        self.assertEqual(r.stdout, "")
        self.assertEqual(len(marked_pids()), 2)

        listing = self.ondix("ls", "D\u00c9SK").stdout
        self.assertIn("Matching repeaters (1):\n    Running   SoX  D\u00e9sk\n", listing)
        listing = self.ondix("ls", "\u00e4rger").stdout
        self.assertIn("Matching repeaters (1):", listing)
        self.assertIn("\u00c4rger.wav", listing)

        r = self.ondix("close", "D\u00c9SK")
        self.assertEqual(r.stdout, "Closing Running   SoX  D\u00e9sk\n")
        self.assertEqual(len(marked_pids()), 1)
        self.assertIn("\u00c4rger.wav", self.ondix("ls").stdout)

    def test_finite_job_is_a_run_failure(self):
        short = os.path.join(self.work, "short.wav")
        r = self.ondix("sox", "-n", short, "synth", "0.1", "sine", "300", ":beep")
        self.assertEqual(r.returncode, 2)
        self.assertIn("SoX process run failure", r.stderr)
        self.assertTrue(os.path.exists(short), "SoX did its work all the same")
        self.assertNotIn("beep", self.read_user_file())
        self.assertIn("Loaded repeaters: 0", self.ondix("ls").stdout)

    def test_defaults_merged_one_option_at_a_time_still_launch(self):
        """Options typed later go before the effects of the stored defaults, so what is
        stored always launches a SoX that keeps running."""
        self.addCleanup(self.ondix, "defaults", "SoX", "-")
        steps = [
            (["-q", "vol", "0.5"], "-q vol 0.5"),
            (["-S"], "-S vol 0.5"),
            (["--norm"], "-S --norm vol 0.5"),
            (["-G"], "-S --norm -G vol 0.5"),
            (["-V3"], "-S --norm -G -V3 vol 0.5"),
            (["--buffer", "2048", "gain", "-3"], "-S --norm -G -V3 --buffer 2048 vol 0.5 gain -3"),
        ]
        for n, (words, stored) in enumerate(steps):
            with self.subTest(stored):
                r = self.ondix("defaults", "SoX", *words)
                self.assertEqual(" ".join(r.stdout.split()), "Defaults SoX " + stored)
                r = self.ondix("sox", SINK1 + ".monitor", SINK2, f":d{n}")
                self.assertNotIn("failure", r.stdout + r.stderr)
                self.assertNotIn("usage", r.stdout + r.stderr)
                self.assertEqual(list(pulsefixture.marked_sox().values()), [f"d{n}"])
                self.assertEqual(self.ondix("close", "all").returncode, 0)

    def test_a_sox_that_refuses_its_words_says_why_in_one_line(self):
        mon, out = SINK1 + ".monitor", SINK2
        cases = [
            (["volx", "0.5", ":typo"], f"SoX {mon} {out} volx 0.5 :typo",
             '"volx" is no SoX effect, so SoX took it for a file name'),
            ([":one", ":two"], f"SoX {mon} {out} :two :one",
             '":two" is a second name, and a repeater has one'),
            (["vol", ":novalue"], f"SoX {mon} {out} vol :novalue",
             "vol: usage: GAIN [TYPE [LIMITERGAIN]]"),
        ]
        for words, line, why in cases:
            with self.subTest(line):
                r = self.ondix("sox", mon, out, *words)
                out_text = r.stdout + r.stderr
                self.assertIn(f"SoX process run failure: {line} ({why})",
                              " ".join(out_text.split()))
                self.assertNotIn("Usage summary", out_text)
                self.assertNotIn("Comments can be given", out_text)
                self.assertLessEqual(len(out_text.strip().splitlines()), 3, out_text)
                self.assertEqual(marked_pids(), [])

    def test_processes_without_our_marker_are_never_listed(self):
        strangers = [
            ["sox", "-q", "-t", "pulseaudio", SINK1 + ".monitor", "-t", "pulseaudio", SINK2],
            ["sox", "-q", "-t", "pulseaudio", SINK1 + ".monitor",
             "--comment=Other|x|5|7|", "-t", "pulseaudio", SINK2],
            # Our marker, but not a SoX program.
            ["sh", "-c", "sleep 60", "--comment=Ondix|fake|1|2|"],
        ]
        procs = [subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) for cmd in strangers]
        try:
            for p, cmd in zip(procs, strangers):
                self.assertTrue(self.wait_for(lambda: runs_as(p.pid, cmd)), cmd)
            for p in procs:
                self.assertIsNone(p.poll(), "a stranger ended early")
            self.assertIn("Loaded repeaters: 0", self.ondix("ls").stdout)
        finally:
            for p in procs:
                p.kill()
                p.wait()

    def test_unreadable_markers_of_other_programs_are_passed_over(self):
        """Another program whose command line merely holds our marker text must not take
        the listing and the actions away: it is left out and named once per command."""
        record = os.path.join(self.work, "x--comment=Ondix|y.wav")
        strangers = [
            # A real recording to a file whose name holds the marker text.
            ["sox", "-q", "-t", "pulseaudio", SINK3 + ".monitor", record],
            # A hand-made marker whose endpoint index lies past the end; argv[0] is "sox".
            ["sox", "-c", "import time; time.sleep(60)", "--comment=Ondix|fake|5|9|"],
        ]
        procs = [subprocess.Popen(cmd, env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL,
                                  executable=None if i == 0 else sys.executable)
                 for i, cmd in enumerate(strangers)]
        self.addCleanup(lambda: [(p.kill(), p.wait()) for p in procs])
        for p, cmd in zip(procs, strangers):
            self.assertTrue(self.wait_for(lambda: runs_as(p.pid, cmd)), cmd)

        def passed_over(out):
            lines = [l for l in out.splitlines() if "unreadable Ondix marker" in l]
            self.assertEqual(len(lines), 1, out)
            for p in procs:
                self.assertIn(f"{p.pid} (sox)", lines[0])
            return [l for l in out.splitlines() if l not in lines]

        # A launch under a name looks at the loaded repeaters for that name first.
        r = self.ondix("sox", SINK1 + ".monitor", SINK2, ":desk")
        self.assertEqual(passed_over(r.stdout), [])
        for p in procs:
            self.assertIsNone(p.poll(), "a stranger ended early")
        desk = [pid for pid, name in pulsefixture.marked_sox().items()
                if name == "desk" and pid not in (p.pid for p in procs)]
        self.assertEqual(len(desk), 1, pulsefixture.marked_sox())

        r = self.ondix("ls")
        self.assertEqual(passed_over(r.stdout),
                         ["Loaded repeaters (1):", "    Running   SoX  desk"])
        r = self.ondix("info", "all")
        rest = passed_over(r.stdout)
        self.assertEqual(rest[:2], ["Running   SoX  desk",
                                    f"Name desk, from {SINK1}.monitor to {SINK2}."])
        self.assertEqual(sum("ProcessID" in l for l in rest), 1)
        r = self.ondix("close", "all")
        self.assertEqual(passed_over(r.stdout),
                         ["Closing all repeaters"])
        self.assertEqual([pid for pid in marked_pids() if pid in desk], [])
        for p in procs:
            self.assertIsNone(p.poll(), "a stranger was ended")

    def test_quitting_while_a_repeater_prints(self):
        ticker = os.path.join(self.work, "ticker.py")
        with open(ticker, "w") as f:
            f.write(TICKER)
        line = (f'sox "|{sys.executable} {ticker}" {SINK2} '
                "-r 8000 -e signed -b 16 -c 1 -t raw waveIn waveOut\n")
        p = subprocess.Popen([self.exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=self.env, cwd=self.work)
        p.stdin.write(line.encode())
        p.stdin.flush()
        time.sleep(2.0)  # the repeater prints all the while
        out, err = p.communicate(timeout=60)  # end of input: the program quits
        self.assertGreaterEqual(p.returncode, 0, "ended by a signal: " + err.decode())
        self.assertIn(b"tick", out)
        self.assertNotIn(b"SoX process run failure", out)
        self.assertNotIn(b"terminate called", err)

    def test_repeaters_launched_at_a_terminal_never_touch_it(self):
        """At a terminal, SoX showing its progress (-S) sets up the terminal on its standard
        input, and noisered - reads its profile from it: a repeater tied to Ondix's
        terminal is stopped there (state T), carries no sound, and dies when Ondix ends."""
        term = Terminal(self.exe, self.env, self.work)
        self.addCleanup(term.close)
        out = term.command(f"sox {SINK1}.monitor {SINK2} -S")
        self.assertNotIn("run failure", out)
        [pid] = marked_pids()
        # Sound through it: SoX has set up its progress display, the moment it would
        # reach for a terminal on its standard input.
        self.assertGreater(self.sound_at(SINK1, SINK2 + ".monitor"), 0.3)
        state, _, _, session, tty_nr = stat_fields(pid)[:5]
        self.assertNotEqual(state, "T", "stopped by the terminal")
        self.assertEqual(int(session), pid, "a session of its own")
        self.assertEqual(tty_nr, "0", "no controlling terminal")
        self.assertEqual(os.readlink(f"/proc/{pid}/fd/0"), "/dev/null")
        for fd in os.listdir(f"/proc/{pid}/fd"):
            self.assertNotEqual(os.readlink(f"/proc/{pid}/fd/{fd}"), term.terminal)

        # The null device holds no noise profile: SoX says so and the launch fails at once,
        # rather than leaving a repeater that waits, stopped, for the terminal.
        out = term.command(f"sox {SINK1}.monitor {SINK3} nr0,0.5")
        self.assertIn("profile", out)
        self.assertIn("SoX process run failure", out)
        self.assertEqual(marked_pids(), [pid])

        # The terminal's hang-up reaches its session when Ondix ends; sound that still
        # flows a second later comes from a repeater that lives on.
        self.assertEqual(term.quit(), 0)
        self.assertGreater(self.sound_at(SINK1, SINK2 + ".monitor"), 0.3)
        self.assertEqual(marked_pids(), [pid], "the repeater outlives Ondix")
        self.assertNotEqual(stat_fields(pid)[0], "T")

    def test_closing_asks_every_repeater_before_waiting_for_any(self):
        """Stand-ins for SoX that end only once all of them have been asked to: closed one
        after the other, each would wait in vain until it is killed."""
        fake = os.path.join(FIXTURES, "closing", "sox")
        if not os.access(fake, os.X_OK):
            self.skipTest("the closing stand-in is not built: " + fake)
        with open(self.user_file, "w") as f:
            f.write(f"[Global]\nSoXPath = {os.path.dirname(fake)}\n")
        self.addCleanup(lambda: open(self.user_file, "w").close())
        count = 5
        for how, args, answer in [("all", ["close", "all"], None),
                                  ("chosen", ["close", "stand"], "all\n")]:
            with self.subTest(how):
                marks = os.path.join(self.work, how)
                os.makedirs(marks)
                env = dict(self.env, ONDIX_CLOSING_DIR=marks, ONDIX_CLOSING_COUNT=str(count))
                for i in range(count):
                    r = self.ondix("sox", "-n", os.path.join(marks, f"stand{i}.wav"), env=env)
                    self.assertEqual(r.stdout, "")
                self.assertEqual(len(marked_pids()), count)
                r = self.ondix(*args, input=answer, env=env)
                self.assertEqual(r.stdout.count("Closing"), 1 if how == "all" else count,
                                 r.stdout)
                self.assertEqual(marked_pids(), [])
                clean = [n for n in os.listdir(marks) if n.startswith("clean-")]
                self.assertEqual(len(clean), count, "killed rather than ended: " + r.stdout)

    def test_close_all_leaves_every_recording_complete(self):
        sinks = (SINK1, SINK2, SINK3)
        for sink in sinks:
            self.tone(sink, seconds=30)
        takes = [os.path.join(self.work, f"take{i}.wav") for i in range(6)]
        for i, take in enumerate(takes):
            r = self.ondix("sox", sinks[i % 3] + ".monitor", take)
            self.assertEqual(r.stdout, "")
        self.assertEqual(len(marked_pids()), len(takes))
        # Sound reaches a recorder in the server's fragments: each file has some before the
        # close (a WAV header alone is 44 bytes).
        self.assertTrue(self.wait_for(lambda: all(os.path.getsize(t) > 44 for t in takes)),
                        [os.path.getsize(t) for t in takes])
        r = self.ondix("close", "all")
        self.assertEqual(r.stdout, "Closing all repeaters\n")
        self.assertEqual(marked_pids(), [])
        for take in takes:
            self.assertGreater(wav_is_complete(self, take), 0)



@unittest.skipUnless(AVAILABLE and shutil.which("setpriv"), "needs the posix build, SoX and setpriv")
class OtherUsersRepeaters(unittest.TestCase):
    """Each user lists and closes their own repeaters; root sees everyone's. Run as root,
    the test starts Ondix as two unprivileged users (nobody, and a user id that no account
    holds) with setpriv. Each repeater is a SoX waiting to open a FIFO that nobody writes."""

    USERS = (65534, 65533)

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run Ondix as other users")
        if marked_pids():
            self.skipTest("SoX repeaters of another Ondix are running")
        self.root = tempfile.mkdtemp(prefix="ondix-users-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.addCleanup(self.kill_marked)
        os.chmod(self.root, 0o755)
        self.exe = os.path.join(self.root, "ondix")
        shutil.copy2(BIN, self.exe)
        shutil.copy2(os.path.join(os.path.dirname(BIN), "ondix_defaults.ini"), self.root)
        os.makedirs(self.home(0))
        for uid in self.USERS:
            home = self.home(uid)
            os.makedirs(home)
            os.chown(home, uid, uid)
            os.mkfifo(os.path.join(home, "silence.raw"))

    def kill_marked(self):
        for pid in marked_pids():
            os.kill(pid, signal.SIGKILL)

    def home(self, uid):
        return os.path.join(self.root, f"user{uid}")

    def ondix_as(self, uid, *args):
        """Runs Ondix as user `uid` (0: as we are) in that user's folder."""
        home = self.home(uid)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "APPDATA": home,
               # No sound server for anyone here: the repeaters use files.
               "PULSE_SERVER": "unix:" + os.path.join(home, "no-server")}
        prefix = [] if uid == 0 else ["setpriv", f"--reuid={uid}", f"--regid={uid}",
                                      "--clear-groups", "--"]
        return subprocess.run(prefix + [self.exe, *args], capture_output=True, text=True,
                              env=env, cwd=home, stdin=subprocess.DEVNULL, timeout=60)

    def launch_as(self, uid, label):
        home = self.home(uid)
        r = self.ondix_as(uid, "sox", os.path.join(home, "silence.raw"),
                          os.path.join(home, label + ".wav"),
                          "-r", "8000", "-e", "signed", "-b", "16", "-c", "1", "-t", "raw",
                          "waveIn", "waveOut")
        self.assertNotIn("failure", r.stdout + r.stderr)

    def owners(self):
        return sorted(os.stat(f"/proc/{pid}").st_uid for pid in marked_pids())

    def test_each_user_lists_and_closes_only_their_own(self):
        first, second = self.USERS
        self.launch_as(first, "first-a")
        self.launch_as(first, "first-b")
        self.launch_as(second, "second-a")
        self.assertEqual(self.owners(), sorted([first, first, second]))

        self.assertIn("Loaded repeaters (3):", self.ondix_as(0, "ls").stdout)
        listing = self.ondix_as(second, "ls").stdout
        self.assertIn("Loaded repeaters (1):", listing)
        self.assertIn("second-a.wav", listing)
        self.assertNotIn("first-", listing)
        self.assertIn("Loaded repeaters (2):", self.ondix_as(first, "ls").stdout)

        r = self.ondix_as(first, "close", "all")
        self.assertEqual(r.stdout, "Closing all repeaters\n")
        self.assertEqual(self.owners(), [second], "the other user's repeater runs on")

        self.assertEqual(self.ondix_as(first, "close", "all").stdout,
                         "No repeaters to choose from.\n")
        r = self.ondix_as(0, "close", "all")
        self.assertEqual(r.stdout, "Closing all repeaters\n")
        self.assertEqual(marked_pids(), [])



# Stand-ins for a sound server that is down, hangs or turns a client away, as unix sockets.
FAKE_SERVER = """import os, socket, sys, time
path, mode = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX)
s.bind(path)
if mode == "dead":      # a socket file left behind by a server that has gone
    s.close()
    print("ready", flush=True)
    sys.exit(0)
s.listen(64)
held = []
open(path + ".count", "w").close()
print("ready", flush=True)
while True:
    if mode == "hung":  # connections wait in the backlog and are never answered
        time.sleep(60)
    elif mode == "silent":  # every connection is accepted, noted and never answered
        c, _ = s.accept()
        held.append(c)
        with open(path + ".count", "a") as f:
            f.write("x\\n")
    else:               # "closing": every connection is accepted and dropped at once
        c, _ = s.accept()
        c.close()
"""


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class SoundServerFailures(unittest.TestCase):
    """A launch needs the sound server's device list: when the server is down, hangs or
    refuses the connection, the launch says so and why, and starts nothing."""

    def setUp(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="ondix-nopulse-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.prog = os.path.join(self.root, "prog")
        os.makedirs(self.prog)
        self.exe = os.path.join(self.prog, "ondix")
        shutil.copy2(BIN, self.exe)
        shutil.copy2(os.path.join(os.path.dirname(BIN), "ondix_defaults.ini"), self.prog)
        open(os.path.join(self.prog, "ondix.ini"), "w").close()

    def fake_server(self, mode):
        path = os.path.join(self.root, mode + ".socket")
        p = subprocess.Popen([sys.executable, "-c", FAKE_SERVER, path, mode],
                             stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (p.kill(), p.wait(), p.stdout.close()))
        self.assertEqual(p.stdout.readline().strip(), "ready")
        return "unix:" + path

    def launch_fails(self, server, words, why):
        env = dict(os.environ, PULSE_SERVER=server)
        r = subprocess.run([self.exe, "sox", *words], capture_output=True, text=True, env=env,
                           cwd=self.root, stdin=subprocess.DEVNULL, timeout=60)
        # A failed launch: status 2, the reason on the error output.
        self.assertEqual((r.returncode, r.stdout), (2, ""), r.stderr)
        out = r.stderr
        self.assertIn(why, out)
        self.assertNotIn("No matches found", out)
        started = [pid for pid in marked_pids() if working_folder(pid) == self.root]
        self.assertEqual(started, [], "a repeater was started")

    def test_launch_says_why_the_server_cannot_be_used(self):
        reached = "The sound server (PulseAudio) cannot be reached: "
        refused = "The sound server (PulseAudio) refused the connection: "
        cases = [
            ("absent", "unix:" + os.path.join(self.root, "none", "native"),
             reached + "Connection refused"),
            ("dead", None, reached + "Connection refused"),
            ("hung", None, reached + "Timeout"),
            ("closing", None, refused + "Connection terminated"),
        ]
        for mode, server, why in cases:
            with self.subTest(mode):
                server = server or self.fake_server(mode)
                self.launch_fails(server, ["sink_1.monitor", "sink_2"], why)
                self.launch_fails(server, ["-d", "sink"], why)
                # A monitor and SoX's default device need the server as any device does,
                # also beside a file: the server is named, not SoX's failure to open.
                self.launch_fails(server, ["cable1.monitor", "take.wav"], why)
                self.launch_fails(server, ["-d", "take.wav"], why)
                self.launch_fails(server, ["take.wav", "-d"], why)
                self.assertFalse(os.path.exists(os.path.join(self.root, "take.wav")))

    def test_a_server_that_does_not_answer_is_waited_for_once_per_launch(self):
        """The message promises one second of waiting: one launch connects once, however
        many endpoints need the server (counted by a server that accepts and never
        answers), and says why."""
        server = self.fake_server("silent")
        count = os.path.join(self.root, "silent.socket.count")
        launches = [["cable1.monitor", "take.wav"], ["cable1.monitor", "sink_2"],
                    ["sink_1", "sink_2"], ["-d", "-d"]]
        for n, words in enumerate(launches, 1):
            with self.subTest(words):
                self.launch_fails(server, words, "no answer within 1 s")
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline:  # the server notes each connection
                    with open(count) as f:
                        seen = len(f.read().split())
                    if seen >= n:
                        break
                    time.sleep(0.05)
                self.assertEqual(seen, n, "one connection per launch")

    def test_a_server_full_of_clients_refuses_one_more(self):
        """A PulseAudio server takes 64 clients; the next one is turned away."""
        with pulsefixture.PulseServer(["Ondix Cable One"]) as pulse:
            server = pulse.env["PULSE_SERVER"]
            socket_path = server[len("unix:"):]
            env = dict(os.environ, **pulse.env)
            clients = []

            def subscribe():
                return subprocess.Popen(["pactl", "subscribe"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                # The fixture's own short-lived pactl calls may still hold a slot for a
                # moment, so a client turned away early is replaced until 64 stay.
                deadline = time.monotonic() + 60
                while True:
                    clients = [c for c in clients if c.poll() is None]
                    if len(clients) >= 64 and connections(socket_path) >= 64:
                        time.sleep(0.5)
                        if all(c.poll() is None for c in clients):
                            break
                        continue
                    self.assertLess(time.monotonic(), deadline, "the clients did not connect")
                    clients += [subscribe() for _ in range(64 - len(clients))]
                    time.sleep(0.2)
                self.launch_fails(server, ["ondix_test_sink_1.monitor", "ondix_test_sink_1"],
                                  "The sound server (PulseAudio) refused the connection: ")
            finally:
                for c in clients:
                    c.kill()
                    c.wait()


def children(pid):
    """The process ids of a process's children."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children") as f:
            found += [int(c) for c in f.read().split()]
    return found


def working_folder(pid):
    try:
        return os.readlink(f"/proc/{pid}/cwd")
    except OSError:
        return None


def connections(socket_path):
    """Connected sockets at a listening unix socket: the accepted ends carry its path."""
    count = 0
    with open("/proc/net/unix") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if len(fields) >= 8 and fields[-1] == socket_path and fields[5] == "03":
                count += 1
    return count


if __name__ == "__main__":
    unittest.main()
