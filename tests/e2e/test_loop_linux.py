"""Loop repeaters (the sound server's own loopback) on Linux with real parts: a private
PulseAudio server with null sinks and the ondix binary. Launch and sound that flows,
listing and JSON from a second Ondix, info, stop and start, close, saving and relaunching
by name, names that need quoting and device names that try to bring in module arguments,
loopbacks of other programs that are never listed or touched, apply and watch lines, a
device that goes and comes back, and a sound server that is down. The launch, listing and
close run on PipeWire's PulseAudio server too, where PipeWire is installed."""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pipewirefixture
import pulsefixture
from ondixtest import wait_until
from watchfixture import Watcher

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
EDITOR = os.path.join(os.environ.get("ONDIX_FIXTURES", ""), "editor", "editor")
NEEDED = ("pulseaudio", "pactl", "sox")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)

SINK1, SINK2, SINK3 = "ondix_test_sink_1", "ondix_test_sink_2", "ondix_test_sink_3"
MON1, MON2 = SINK1 + ".monitor", SINK2 + ".monitor"


def loopback_modules(pactl):
    """{module index: argument text} of every module-loopback of the server."""
    found = {}
    for line in pactl("list", "short", "modules").splitlines():
        fields = line.split("\t")
        if len(fields) >= 2 and fields[1] == "module-loopback":
            found[int(fields[0])] = fields[2] if len(fields) > 2 else ""
    return found


def stream_properties(pactl, kind):
    """[{property: value} plus "index", "Owner Module" and "Mute"] of each sink input or
    source output (kind "sink-inputs" or "source-outputs")."""
    streams = []
    for block in pactl("list", kind).split("\n\n"):
        props = {}
        for line in block.splitlines():
            m = re.match(r"^(?:Sink Input|Source Output) #(\d+)$", line)
            if m:
                props["index"] = m.group(1)
            m = re.match(r"^\s*(Owner Module|Mute): (.*)$", line)
            if m:
                props[m.group(1)] = m.group(2)
            m = re.match(r'^\s*([\w.-]+) = "(.*)"$', line)
            if m:
                props[m.group(1)] = m.group(2)
        if props:
            streams.append(props)
    return streams


class LoopCase:
    """What the loop tests share, on whichever server the class starts (self.env,
    self.exe, self.work, self.pactl)."""

    def ondix(self, *args, env=None, input=None):
        return subprocess.run([self.exe, *args], input=input, capture_output=True, text=True,
                              env=env or self.env, cwd=self.work, timeout=60,
                              stdin=None if input is not None else subprocess.DEVNULL)

    def loops(self):
        """The loop repeaters as a second Ondix lists them: {name: JSON object}."""
        r = self.ondix("ls", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        return {o["name"]: o for o in json.loads(r.stdout) if o["type"] == "Loop"}

    def close_loops(self):
        if self.loops():
            self.ondix("close", "all")

    def check_launch_list_close(self, source, sink):
        r = self.ondix("loop", source, sink, ":desk")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        modules = loopback_modules(self.pactl)
        self.assertEqual(len(modules), 1, modules)
        index = next(iter(modules))

        desk = self.loops()["desk"]
        self.assertEqual(desk["status"], "Running")
        self.assertEqual(desk["description"], "Running   Loop  desk")
        self.assertEqual(desk["source"]["full"], source)
        self.assertEqual(desk["destination"]["full"], sink)
        self.assertEqual(desk["handle"], {"kind": "module", "id": index})
        self.assertIn("Running   Loop  desk", self.ondix("ls").stdout)

        # Both streams carry the name, for mixers and for the server's volume memory.
        for kind in ("sink-inputs", "source-outputs"):
            ours = [s for s in stream_properties(self.pactl, kind)
                    if s.get("Owner Module") == str(index)]
            self.assertEqual(len(ours), 1, kind)
            self.assertEqual(ours[0].get("ondix.repeater"), "desk")
            self.assertEqual(ours[0].get("media.name"), "desk")
            self.assertEqual(ours[0].get("application.id"), "ondix-loop.desk")

        r = self.ondix("close", "desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Closing Running   Loop  desk", r.stdout)
        self.assertEqual(loopback_modules(self.pactl), {})
        self.assertEqual(self.loops(), {})

    def module_ids(self):
        return {n: o["handle"]["id"] for n, o in self.loops().items()}

    def check_names_the_server_cannot_keep(self, source, sink):
        """Names that do not fit the server's stream properties, or are no UTF-8, are
        refused before any module is loaded, saying why; the longest name allowed
        launches, lists and closes; and a marked loopback whose properties the client
        library cannot read (as another program may load) does not break listing or
        closing."""
        for name, said in [("a" * 70000, "at most 4096 bytes long (this one has 70000)"),
                           ("é" * 11500, "at most 4096 bytes long (this one has 23000)")]:
            r = self.ondix("loop", source, sink, ":" + name)
            self.assertEqual(r.returncode, 2, r.stderr[:300])
            self.assertIn(said, r.stderr)
            self.assertEqual(loopback_modules(self.pactl), {})
        r = subprocess.run([self.exe.encode(), b"loop", source.encode(), sink.encode(),
                            b":desk\xff"], capture_output=True, env=self.env, cwd=self.work,
                           stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn(b'The loop name "desk\\xFF" is not UTF-8', r.stderr)
        self.assertEqual(loopback_modules(self.pactl), {})

        longest = "%" * 4096  # 12288 bytes in the marker, written %25
        r = self.ondix("loop", source, sink, ":" + longest)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(list(self.loops()), [longest])
        r = self.ondix("close", "all")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(loopback_modules(self.pactl), {})

        huge = "a" * 70000
        self.pactl("load-module", "module-loopback", f"source={source}", f"sink={sink}",
                   f"sink_input_properties=ondix.repeater={huge}",
                   f"source_output_properties=media.name={huge}")
        (index,) = loopback_modules(self.pactl)
        self.addCleanup(self.pactl, "unload-module", str(index))
        r = self.ondix("ls")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        self.assertIn("Loop  " + huge[:20], r.stdout)
        r = self.ondix("close", "all")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(loopback_modules(self.pactl), {})

    def check_a_hung_server_is_said(self, source, sink, server):
        """With a server that does not answer, ls and close all say that the loops could
        not be listed rather than pass over them."""
        r = self.ondix("loop", source, sink, ":desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        os.kill(server, signal.SIGSTOP)
        try:
            for command in (["ls"], ["close", "all"]):
                r = self.ondix(*command)
                self.assertIn("Loop repeaters could not be listed: The sound server", r.stderr,
                              command)
        finally:
            os.kill(server, signal.SIGCONT)
        self.assertEqual(list(self.loops()), ["desk"])

    def check_a_failed_launch_leaves_no_module(self, source, sink):
        """A launch that fails after its module was loaded unloads it: here another
        program's loopback has stream properties the client library cannot read, so the
        new loop's streams cannot be looked at."""
        huge = "a" * 70000
        self.pactl("load-module", "module-loopback", f"source={source}", f"sink={sink}",
                   f"sink_input_properties=media.name={huge}")
        (foreign,) = loopback_modules(self.pactl)
        self.addCleanup(self.pactl, "unload-module", str(foreign))
        r = self.ondix("loop", source, sink, ":desk")
        self.assertEqual(r.returncode, 2, r.stdout)
        self.assertIn("did not list its playback streams", r.stderr)
        self.assertEqual(list(loopback_modules(self.pactl)), [foreign])

    def check_apply_keeps_unchanged_lines(self, lines):
        """A file applied twice leaves its loop lines' modules as they are: lines without
        --latency, with a part of a device name, or with a sink where its monitor is
        meant compare by what they launch."""
        path = os.path.join(self.work, "same.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        before = self.module_ids()
        self.assertEqual(len(before), len(lines), before)
        for _ in range(2):
            r = self.ondix("apply", path)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(self.module_ids(), before, r.stdout)

    def check_two_close_alls_at_once(self, source, sink, rounds=6):
        """Two Ondix closing all loops at once both succeed: a loop the other one closed
        first is closed."""
        for round_ in range(rounds):
            for n in range(3):
                r = self.ondix("loop", source, sink, f":r{n}")
                self.assertEqual(r.returncode, 0, r.stderr)
            closers = [subprocess.Popen([self.exe, "close", "all"], env=self.env, cwd=self.work,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True) for _ in range(2)]
            for c in closers:
                out, err = c.communicate(timeout=60)
                self.assertEqual((c.returncode, err), (0, ""), f"round {round_}: {out}")
            self.assertEqual(loopback_modules(self.pactl), {})


@unittest.skipUnless(AVAILABLE, "needs the posix build, PulseAudio and SoX")
class LoopRepeatersOnPulseAudio(LoopCase, pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-loop-"

    def setUp(self):
        super().setUp()
        self.addCleanup(self.close_loops)
        self.addCleanup(self.clear_user_file)

    def clear_user_file(self):
        open(self.user_file, "w").close()

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout

    def level_at(self, monitor, sink_playing, tries=4):
        """The highest RMS at `monitor` over a few one-second takes while a tone plays into
        `sink_playing`."""
        player = subprocess.Popen(["sox", "-q", "-n", "-t", "pulseaudio", sink_playing,
                                   "synth", str(tries * 1.5 + 2), "sine", "440"],
                                  env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            time.sleep(0.5)
            level = 0.0
            for _ in range(tries):
                level = max(level, self.rms(monitor))
                if level > 0.3:
                    break
            return level
        finally:
            player.kill()
            player.wait()

    def read_user_file(self):
        with open(self.user_file, encoding="utf-8") as f:
            return f.read()

    def write(self, path, lines):
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        os.replace(path + ".new", path)

    # ---- tests ----

    def test_launch_is_listed_by_another_ondix_and_closed(self):
        self.check_launch_list_close(MON1, SINK2)

    def test_sound_flows_stops_and_starts_and_info_tells_the_module(self):
        self.assertLess(self.level_at(MON2, SINK1, tries=2), 0.01, "sound without a loop")
        r = self.ondix("loop", MON1, SINK2, "--latency", "40", ":desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(self.level_at(MON2, SINK1), 0.3)
        index = self.loops()["desk"]["handle"]["id"]

        info = self.ondix("info", "desk").stdout.splitlines()
        self.assertEqual(info[:3], ["Running   Loop  desk", f"Name desk, from {MON1} to {SINK2}.",
                                    f"Module {index} of the sound server."])
        self.assertRegex(info[3], r"^Latency set 40 ms, measured (\d+ ms|\(not known\))\.$")
        detail = json.loads(self.ondix("info", "--json", "desk").stdout)
        self.assertEqual(detail["command"], f"Loop {MON1} {SINK2} --latency 40 :desk")

        # Stop mutes both streams: nothing arrives, and every Ondix sees it stopped.
        r = self.ondix("stop", "desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.loops()["desk"]["status"], "Stopped")
        for kind in ("sink-inputs", "source-outputs"):
            ours = [s for s in stream_properties(self.pactl, kind)
                    if s.get("Owner Module") == str(index)]
            self.assertEqual([s["Mute"] for s in ours], ["yes"], kind)
        self.assertLess(self.level_at(MON2, SINK1, tries=2), 0.01)
        self.assertEqual(self.loops()["desk"]["handle"]["id"], index)

        self.ondix("start", "desk")
        self.assertEqual(self.loops()["desk"]["status"], "Running")
        self.assertGreater(self.level_at(MON2, SINK1), 0.3)

    def loop_sink_input(self, name):
        """The index of the sink input of loop `name`."""
        index = self.loops()[name]["handle"]["id"]
        (stream,) = [s["index"] for s in stream_properties(self.pactl, "sink-inputs")
                     if s.get("Owner Module") == str(index)]
        return stream

    def volume(self, stream):
        """The front-left volume of a sink input, in percent as pactl shows it."""
        volumes = self.pactl("list", "sink-inputs").split("Sink Input #" + stream + "\n")
        return re.search(r"Volume: front-left: \d+ /\s*(\d+)%", volumes[1]).group(1)

    def test_the_servers_stream_memory_keeps_a_volume_per_loop_name(self):
        self.pactl("load-module", "module-stream-restore")
        self.addCleanup(self.pactl, "unload-module", "module-stream-restore")
        self.ondix("loop", MON1, SINK2, ":quiet")
        self.pactl("set-sink-input-volume", self.loop_sink_input("quiet"), "20%")
        self.ondix("close", "quiet")
        self.ondix("launch", "quiet")
        self.ondix("loop", MON1, SINK2, ":loud")
        self.assertEqual((self.volume(self.loop_sink_input("quiet")),
                          self.volume(self.loop_sink_input("loud"))), ("20", "100"))

    def test_a_loop_and_a_sox_repeater_keep_volumes_of_their_own(self):
        # Loop "desk" and SoX "loop.desk": a volume set on one never comes back on the other.
        self.pactl("load-module", "module-stream-restore")
        self.addCleanup(self.pactl, "unload-module", "module-stream-restore")
        self.ondix("loop", MON1, SINK2, ":desk")
        self.pactl("set-sink-input-volume", self.loop_sink_input("desk"), "20%")
        self.ondix("close", "desk")
        r = self.ondix("sox", MON1, SINK3, ":loop.desk")
        self.assertEqual(r.returncode, 0, r.stderr)

        def sox_stream():
            return [s["index"] for s in stream_properties(self.pactl, "sink-inputs")
                    if s.get("application.id") == "ondix.loop.desk"]
        self.assertTrue(self.wait_for(sox_stream))
        self.assertEqual(self.volume(sox_stream()[0]), "100")
        self.ondix("close", "all")

    def test_saved_loop_relaunches_with_its_devices_and_latency(self):
        r = self.ondix("loop", "sink_1.mon", "sink_2", "--latency=45", ":hall")
        self.assertEqual(r.returncode, 0, r.stderr)
        saved = self.read_user_file()
        self.assertIn("[[hall]]", saved)
        self.assertIn("Type = Loop", saved)
        self.assertIn(f"Input = {MON1}", saved)
        self.assertIn(f"Output = {SINK2}", saved)
        self.assertIn("Options = --latency 45", saved)

        self.ondix("close", "hall")
        self.assertEqual(loopback_modules(self.pactl), {})
        r = self.ondix("launch", "hall")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        (argument,) = loopback_modules(self.pactl).values()
        self.assertIn(f"source={MON1} sink={SINK2} latency_msec=45 ", argument)
        self.assertEqual(self.loops()["hall"]["status"], "Running")

        # A stopped loop remembered muted by the server's stream memory plays on relaunch.
        self.ondix("stop", "hall")
        self.ondix("close", "hall")
        self.ondix("launch", "hall")
        self.assertEqual(self.loops()["hall"]["status"], "Running")

    def test_names_that_need_quoting_and_devices_that_could_inject_arguments(self):
        for name in ['my "desk" sink=evil', "Bob's\\mic", "x' media.name='y"]:
            r = self.ondix("loop", MON1, SINK2, ":" + name)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(name, self.loops())
            self.assertEqual(self.loops()[name]["destination"]["full"], SINK2)
            r = self.ondix("info", "--json", name)
            self.assertEqual(json.loads(r.stdout)["name"], name)
            r = self.ondix("close", "all")
            self.assertEqual(loopback_modules(self.pactl), {})

        # A device word with blanks or an equals sign is no device, whatever it holds.
        for word in [f"{MON1} sink={SINK3}", f"{MON1} latency_msec=1", "a=b"]:
            r = self.ondix("loop", word, SINK2)
            self.assertEqual(r.returncode, 2, r.stdout)
            self.assertEqual(loopback_modules(self.pactl), {})

    def test_loopbacks_of_other_programs_are_never_listed_or_touched(self):
        # Plain, and with the marker's text where it does not make a loop ours.
        foreign = [
            self.pactl("load-module", "module-loopback", f"source={MON1}", f"sink={SINK3}"),
            self.pactl("load-module", "module-loopback", f"source={MON1}", f"sink={SINK3}",
                       "sink_input_properties=\"media.name='ondix.repeater=x'\""),
            self.pactl("load-module", "module-loopback", f"source={MON1}", f"sink={SINK3}",
                       "source_output_properties=ondix.repeater=y"),
        ]
        foreign = sorted(int(i) for i in foreign)
        self.assertEqual(len(foreign), 3)
        for index in foreign:
            self.addCleanup(self.pactl, "unload-module", str(index))
        self.ondix("loop", MON1, SINK2, ":desk")
        self.assertEqual(list(self.loops()), ["desk"])
        self.assertEqual(len(json.loads(self.ondix("ls", "--json").stdout)), 1)

        self.ondix("close", "all")
        self.assertEqual(sorted(loopback_modules(self.pactl)), foreign)
        empty = os.path.join(self.work, "empty.txt")
        self.write(empty, [])
        r = self.ondix("apply", empty)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(sorted(loopback_modules(self.pactl)), foreign)
        self.ondix("stop", "all")
        for s in stream_properties(self.pactl, "sink-inputs"):
            self.assertEqual(s["Mute"], "no")

    def test_apply_launches_keeps_stops_and_relaunches_loop_lines(self):
        path = os.path.join(self.work, "loops.txt")
        self.write(path, [f"desk: Loop {MON1} {SINK2} --latency 40",
                          f'"my hall": Loop --latency=50 {MON2} {SINK3}'])
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        loops = self.loops()
        self.assertEqual(sorted(loops), ["desk", "my hall"])
        before = {n: o["handle"]["id"] for n, o in loops.items()}

        # The lines Ondix writes for them read back as the same lines: nothing changes.
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual({n: o["handle"]["id"] for n, o in self.loops().items()}, before)

        # "!" stops one; another latency closes and launches the other.
        self.write(path, [f"!desk: Loop {MON1} {SINK2} --latency 40",
                          f'"my hall": Loop {MON2} {SINK3} --latency 60'])
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        loops = self.loops()
        self.assertEqual(loops["desk"]["status"], "Stopped")
        self.assertEqual(loops["desk"]["handle"]["id"], before["desk"])
        self.assertNotEqual(loops["my hall"]["handle"]["id"], before["my hall"])
        self.assertIn("latency_msec=60",
                      loopback_modules(self.pactl)[loops["my hall"]["handle"]["id"]])

        self.write(path, [])
        self.ondix("apply", path)
        self.assertEqual(self.loops(), {})

    def test_the_editor_shows_a_loop_line_and_applies_its_changes(self):
        if not os.path.exists(EDITOR):
            self.skipTest("the stand-in editor is not built: " + EDITOR)
        with open(self.user_file, "w", encoding="utf-8") as f:
            f.write(f"[Global]\neditor = {EDITOR}\neditorTerminal = no\n")
        self.ondix("loop", MON1, SINK2, "--latency", "40", ":my desk")
        before = self.loops()["my desk"]["handle"]["id"]
        shown = os.path.join(self.work, "shown.txt")
        plan = os.path.join(self.work, "plan.txt")
        with open(plan, "w", encoding="utf-8") as f:
            f.write(f"wait 1\ncopy {shown}\nload\nreplace --latency 40\t--latency 45\n"
                    "save lf\nwait 3\nexit 0\n")
        r = self.ondix("edit", env=dict(self.env, ONDIX_FAKE_EDITOR_PLAN=plan))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(shown, encoding="utf-8") as f:
            lines = [l for l in f.read().splitlines() if l and not l.startswith("#")]
        self.assertEqual(lines, [f'"my desk:" Loop {MON1} {SINK2} --latency 40'])
        after = self.loops()["my desk"]["handle"]["id"]
        self.assertNotEqual(after, before)
        self.assertIn("latency_msec=45", loopback_modules(self.pactl)[after])

    def test_watch_brings_a_loop_back_on_its_own_device(self):
        path = os.path.join(self.work, "rooms.txt")
        self.write(path, [f"desk: Loop {MON1} {SINK3}"])
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        w.expect(r"^launched desk$")
        self.assertTrue(self.wait_for(lambda: "desk" in self.loops()))

        # Its sink goes: the server ends the loop rather than move it elsewhere, and watch
        # waits for the device, then brings the loop back on it.
        module = next(line.split("\t")[0] for line in
                      self.pactl("list", "short", "modules").splitlines()
                      if f"sink_name={SINK3}" in line)
        self.pactl("unload-module", module)
        w.expect(rf"^waiting for device {SINK3} \(desk\)$")
        self.assertNotIn("desk", self.loops())
        self.pactl("load-module", "module-null-sink", f"sink_name={SINK3}", "rate=48000")
        w.expect(rf"^relaunched desk \(device back: {SINK3}\)$")
        desk = self.loops()["desk"]
        self.assertEqual((desk["status"], desk["destination"]["full"]), ("Running", SINK3))

    def test_a_sound_server_that_is_down_is_said_clearly(self):
        env = dict(self.env, PULSE_SERVER="unix:" + os.path.join(self.work, "no-server"))
        r = self.ondix("loop", MON1, SINK2, ":desk", env=env)
        self.assertEqual(r.returncode, 2)
        self.assertIn("The sound server (PulseAudio) cannot be reached", r.stderr)
        self.assertNotIn("desk", self.read_user_file())
        # Listing still works: with no server there are no loops.
        r = self.ondix("ls", "--json", env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([o for o in json.loads(r.stdout) if o["type"] == "Loop"], [])

    def test_a_device_that_does_not_exist_is_refused_before_any_module(self):
        r = self.ondix("loop", MON1, "no_such_sink")
        self.assertEqual(r.returncode, 2)
        self.assertIn("No matches found", r.stderr)
        self.assertEqual(loopback_modules(self.pactl), {})

    def test_names_the_server_cannot_keep_are_refused_and_listing_survives(self):
        self.check_names_the_server_cannot_keep(MON1, SINK2)

    def test_a_launch_that_fails_once_loaded_leaves_no_module(self):
        self.check_a_failed_launch_leaves_no_module(MON1, SINK2)

    def test_apply_leaves_unchanged_loop_lines_alone(self):
        self.check_apply_keeps_unchanged_lines([
            "a: Loop sink_1.mon sink_2",          # parts of names, no --latency
            f"b: Loop {SINK3} {SINK2}",            # a sink where its monitor is meant
            f"c: Loop {MON2} sink_3 --latency 30",
        ])

    def test_two_close_alls_at_once_both_succeed(self):
        self.check_two_close_alls_at_once(MON1, SINK2, rounds=3)

    def test_what_is_no_device_or_no_setting_is_said(self):
        wav = os.path.join(self.work, "tone.wav")
        subprocess.run(["sox", "-n", wav, "synth", "0.1", "sine", "440"], check=True)
        for source in ["-d", wav, "tone.wav"]:
            r = self.ondix("loop", source, SINK2)
            self.assertEqual(r.returncode, 2, r.stdout)
            self.assertIn(f'No matches found for "{source}": a loop joins two devices',
                          r.stderr)
        with open(self.user_file, "w", encoding="utf-8") as f:
            f.write("[DefaultLoopOptions]\nlatency = soon\n")
        r = self.ondix("loop", MON1, SINK2)
        self.assertEqual(r.returncode, 2, r.stdout)
        self.assertIn("[DefaultLoopOptions] latency = soon: ", r.stderr)
        self.assertEqual(loopback_modules(self.pactl), {})

    def test_ls_health_lines_up_after_a_name_with_accents(self):
        for name in ["café crème", "desk"]:
            r = self.ondix("loop", MON1, SINK2, ":" + name)
            self.assertEqual(r.returncode, 0, r.stderr)
        lines = [l for l in self.ondix("ls", "--health").stdout.splitlines() if "Loop" in l]
        self.assertEqual(len(lines), 2, lines)
        words = [re.search(r"\S+$", l) for l in lines]
        self.assertEqual(words[0].start(), words[1].start(), lines)

    def test_info_json_has_the_health_of_ls_json_health(self):
        r = self.ondix("loop", MON1, SINK2, ":desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        detail = json.loads(self.ondix("info", "--json", "desk").stdout)
        listed = [o for o in json.loads(self.ondix("ls", "--json", "--health").stdout)
                  if o["name"] == "desk"][0]
        self.assertEqual(set(detail["health"]), set(listed["health"]))
        self.assertEqual(detail["health"]["devices"], listed["health"]["devices"])
        self.assertEqual(detail["health"]["alive"], {"value": "yes", "reason": None})

    def test_a_hung_server_is_said_where_loops_are_listed(self):
        with open(os.path.join(self.env["ONDIX_PULSE_DIR"], "pid")) as f:
            self.check_a_hung_server_is_said(MON1, SINK2, int(f.read()))


@unittest.skipUnless(TARGET == "posix" and bool(BIN) and shutil.which("pactl"),
                     "needs the posix build and pactl")
class LoopRepeatersOnPipeWire(pipewirefixture.OnPipeWire, LoopCase, unittest.TestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-loop-pw-"

    def setUp(self):
        self.work = tempfile.mkdtemp(dir=self.root)
        self.addCleanup(self.close_loops)

    def test_launch_is_listed_by_another_ondix_and_closed(self):
        self.check_launch_list_close("pw_one.monitor", "pw_two")

    def test_names_the_server_cannot_keep_are_refused_and_listing_survives(self):
        self.check_names_the_server_cannot_keep("pw_one.monitor", "pw_two")

    def test_apply_leaves_unchanged_loop_lines_alone(self):
        self.check_apply_keeps_unchanged_lines([
            "a: Loop one.mon two",           # parts of names, no --latency
            "b: Loop pw_two pw_one",         # a sink where its monitor is meant
        ])

    def test_two_close_alls_at_once_both_succeed(self):
        self.check_two_close_alls_at_once("pw_one.monitor", "pw_two", rounds=6)

    def test_node_names_that_need_quoting_are_quoted(self):
        for name in ["pw sink", "pw_é", "pw_50%", "pw_a=b", "pw_it's"]:
            self.pactl("load-module", "module-null-sink",
                       "sink_name=" + ('"%s"' % name if "'" in name else "'%s'" % name))
            wait_until(lambda: name in self.pactl("list", "short", "sinks"), 10,
                       f"the sink {name} appears")
            r = self.ondix("loop", "pw_one.monitor", name, ":odd")
            self.assertEqual((r.returncode, r.stderr), (0, ""), name)
            odd = self.loops()["odd"]
            self.assertEqual(odd["destination"]["full"], name)
            self.assertEqual(odd["status"], "Running")
            r = self.ondix("close", "odd")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(loopback_modules(self.pactl), {})

    def test_a_launch_that_fails_once_loaded_leaves_no_module(self):
        self.check_a_failed_launch_leaves_no_module("pw_one.monitor", "pw_two")

    def test_a_hung_server_is_said_where_loops_are_listed(self):
        self.check_a_hung_server_is_said("pw_one.monitor", "pw_two", self.server.pulse_pid())


if __name__ == "__main__":
    unittest.main()
