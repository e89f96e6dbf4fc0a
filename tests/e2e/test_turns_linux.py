"""Ondix processes that change repeaters at once take turns, and what apply does with its
lines, with real SoX repeaters (each reads a `sleep` behind a pipe into the null output,
so that many fit): two applies of one file end with each line once, two of different
files with one file's lines exactly, a close that comes while an apply checks its
launches waits for its turn instead of ending them, new lines run before old ones close
unless they take over a name, the server is asked for devices once an apply, a launch
that ends without a word says how it ended, a line's failure does not repeat a huge
line, an over-long line is refused before it is read, and a name that is loaded is never
launched twice."""
import os
import shutil
import socket
import subprocess
import threading
import unittest

import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(
    shutil.which(p) for p in ("pulseaudio", "pactl", "sox"))


SINK1 = "ondix_test_sink_1"
SINK2 = "ondix_test_sink_2"


def line(volume, name=None):
    """A repeater line that carries nothing and waits: its volume tells it apart."""
    text = f'SoX "|exec sleep 900" -n vol {volume}'
    return f"{name}: {text}" if name else text


def volumes():
    """The volume of every marked SoX process, sorted (one entry a process)."""
    found = []
    for pid in pulsefixture.marked_sox():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                words = f.read().decode(errors="replace").split("\0")
        except OSError:
            continue
        if "vol" in words:
            found.append(words[words.index("vol") + 1])
    return sorted(found)


# Commands of the sound server's native protocol (pulse's native-common.h) that tell a
# device-list query from the rest: a list of sinks or sources without their streams.
CMD_GET_SINK_INFO_LIST = 22
CMD_GET_SOURCE_INFO_LIST = 24
CMD_GET_SINK_INPUT_INFO_LIST = 30
CMD_GET_SOURCE_OUTPUT_INFO_LIST = 32


class CountingProxy:
    """A socket in front of the sound server's that passes every connection on and notes
    the commands each connection's client sends, so that a test can count the
    connections that ask for a device list (sinks or sources, but not their streams), as
    a device choice does, apart from those that read streams (the health reading that
    confirms a launch) and the repeaters' own."""

    def __init__(self, server, folder):
        self.server = server
        self.path = os.path.join(folder, "proxy")
        self.commands = []  # a set of command numbers a connection
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(self.path)
        self.listener.listen(64)
        threading.Thread(target=self.serve, daemon=True).start()

    @property
    def device_lists(self):
        """How many connections asked for a device list and for no streams."""
        lists = {CMD_GET_SINK_INFO_LIST, CMD_GET_SOURCE_INFO_LIST}
        streams = {CMD_GET_SINK_INPUT_INFO_LIST, CMD_GET_SOURCE_OUTPUT_INFO_LIST}
        return sum(1 for c in self.commands if c & lists and not c & streams)

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            commands = set()
            self.commands.append(commands)
            upstream = socket.socket(socket.AF_UNIX)
            upstream.connect(self.server)
            threading.Thread(target=self.pump, args=(client, upstream, commands),
                             daemon=True).start()
            threading.Thread(target=self.pump, args=(upstream, client, None),
                             daemon=True).start()

    @staticmethod
    def pump(source, sink, commands):
        """Passes bytes on; where `commands` is a set, reads the frames (a 20-byte header
        whose first word is the payload's length and second its channel, -1 for a
        command) and adds each command's number."""
        pending = b""
        try:
            while data := source.recv(65536):
                sink.sendall(data)
                if commands is None:
                    continue
                pending += data
                while len(pending) >= 20:
                    length = int.from_bytes(pending[0:4], "big")
                    channel = int.from_bytes(pending[4:8], "big")
                    if len(pending) < 20 + length:
                        break
                    payload = pending[20:20 + length]
                    pending = pending[20 + length:]
                    if channel == 0xFFFFFFFF and len(payload) >= 5 and payload[0] == ord("L"):
                        commands.add(int.from_bytes(payload[1:5], "big"))
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class TakingTurns(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-turns-"

    def setUp(self):
        super().setUp()
        self.addCleanup(self.close_all)

    def start(self, *args):
        return subprocess.Popen([self.exe, *args], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=self.env, cwd=self.work)

    def file(self, name, lines):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write("".join(l + "\n" for l in lines))
        return path

    def finished(self, proc):
        out, err = proc.communicate(timeout=120)
        return proc.returncode, out, err

    def test_two_applies_at_once_end_in_one_files_state(self):
        c_vols = [f"0.1{i:02d}" for i in range(15)]
        b_vols = [f"0.2{i:02d}" for i in range(15)]
        a_vols = [f"0.3{i:02d}" for i in range(15)]
        c = self.file("C.txt", [line(v) for v in c_vols])
        b = self.file("B.txt", [line(v) for v in b_vols])
        a = self.file("A.txt", [line(v) for v in a_vols])
        r = self.ondix("apply", c)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(volumes(), c_vols)

        with self.subTest("one file twice"):
            first, second = self.start("apply", b), self.start("apply", b)
            for proc in (first, second):
                status, out, err = self.finished(proc)
                self.assertEqual(status, 0, out + err)
            self.assertEqual(volumes(), b_vols, "every line of the file once")

        with self.subTest("two files"):
            first, second = self.start("apply", a), self.start("apply", c)
            results = [self.finished(p) for p in (first, second)]
            for status, out, err in results:
                self.assertEqual(status, 0, out + err)
                self.assertNotIn("run failure", out)
            self.assertIn(volumes(), (a_vols, c_vols), "one file's lines, not a mix")

    def test_a_close_during_the_check_of_launches_waits_for_its_turn(self):
        vols = [f"0.4{i:02d}" for i in range(10)]
        apply = self.start("apply", self.file("D.txt", [line(v) for v in vols]))
        # Once its processes are there, the apply is checking them.
        self.assertTrue(self.wait_for(lambda: len(volumes()) == len(vols)), volumes())
        close = self.ondix("close", "all")
        status, out, err = self.finished(apply)
        self.assertEqual(status, 0, out + err)
        self.assertNotIn("run failure", out)
        self.assertEqual(close.returncode, 0, close.stdout + close.stderr)
        self.assertEqual(volumes(), [])

    def test_new_lines_run_before_the_old_close_unless_they_take_a_name_over(self):
        old = self.file("old.txt", [line("0.501", "keep"), line("0.502", "moved"),
                                    line("0.503")])
        new = self.file("new.txt", [line("0.501", "keep"), line("0.602", "moved"),
                                    line("0.603")])
        r = self.ondix("apply", old)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = self.ondix("apply", new)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        steps = [s.strip() for s in r.stdout.splitlines() if s.startswith("   ")]
        self.assertEqual(steps, [
            'Running SoX "|exec sleep 900" -n vol 0.603',
            'Closing SoX "|exec sleep 900" -n vol 0.502 :moved',
            'Closing SoX "|exec sleep 900" -n vol 0.503',
            'Running SoX "|exec sleep 900" -n vol 0.602 :moved',
        ], r.stdout)
        self.assertEqual(volumes(), ["0.501", "0.602", "0.603"])

    def test_a_huge_failing_line_is_shown_shortened(self):
        effect = "x" * 20000
        path = self.file("huge.txt", [f'SoX "|exec sleep 900" -n {effect}', line("0.701")])
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        everything = r.stdout + r.stderr
        self.assertLess(len(everything), 3000, everything[:3000])
        self.assertIn("characters left out", everything)
        self.assertEqual(volumes(), ["0.701"])

    def test_an_over_long_line_is_refused_before_it_is_read(self):
        path = self.file("long.txt", [line("0.801"),
                                      f'SoX "|exec sleep 900" -n vol 0.802 {"y" * 4_000_000}',
                                      line("0.803", "after")])
        r = self.ondix("apply", path)
        self.assertLess(len(r.stdout + r.stderr), 3000, (r.stdout + r.stderr)[:3000])
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertRegex(r.stdout, r"Line 2 is 4000\d\d\d bytes long, more than a repeater "
                                   r"line may be \(65536\): line 2 is left out")
        self.assertEqual(volumes(), ["0.801", "0.803"])

    def test_an_apply_asks_the_server_for_its_devices_once(self):
        """Lines that name devices: ten of them ask the server for its device lists as
        often as one (their launches' own readings of their streams aside)."""
        proxy = CountingProxy(self.env["PULSE_SERVER"].removeprefix("unix:"), self.work)
        self.addCleanup(proxy.close)
        # The proxy passes bytes, not the shared-memory descriptors a client may send.
        client_conf = os.path.join(self.work, "client.conf")
        with open(client_conf, "w") as f:
            f.write("enable-shm = no\nenable-memfd = no\n")
        env = dict(self.env, PULSE_SERVER="unix:" + proxy.path, PULSE_CLIENTCONFIG=client_conf)
        connections = {}
        for count in (1, 10):
            path = self.file(f"devices{count}.txt",
                             [f'SoX {SINK1}.monitor {SINK2} vol 0.{count:02d}{i:02d}'
                              for i in range(count)])
            before = proxy.device_lists
            r = subprocess.run([self.exe, "apply", path], capture_output=True, text=True,
                               env=env, cwd=self.work, timeout=120, stdin=subprocess.DEVNULL)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            connections[count] = proxy.device_lists - before
            self.assertEqual(len(volumes()), count)
        self.assertGreater(connections[1], 0, connections)
        self.assertEqual(connections[10], connections[1], connections)

    def test_a_launch_that_ends_without_a_word_gives_how_it_ended(self):
        """SoX between two null endpoints ends at once, content, and says nothing: as one
        that something closed while its launch was checked."""
        r = self.ondix("sox", "-n", "-n")
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("SoX process run failure: SoX -n -n (it ended at once with status 0, "
                      "saying nothing)", r.stderr)

    def test_a_loaded_name_is_never_launched_twice(self):
        r = self.ondix("sox", "|exec sleep 900", "-n", ":twice", "vol", "0.901")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        r = self.ondix("sox", "|exec sleep 900", "-n", ":twice", "vol", "0.902")
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("A repeater named twice is loaded already; close it first", r.stderr)
        r = self.ondix("launch", "twice")
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("A repeater named twice is loaded already", r.stderr)
        self.assertEqual(volumes(), ["0.901"])
        self.assertEqual(list(pulsefixture.marked_sox().values()), ["twice"])


if __name__ == "__main__":
    unittest.main()
