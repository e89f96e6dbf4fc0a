"""Devices known by their endpoint id in the Windows build, under Wine with its PulseAudio
driver and a private PulseAudio server whose sinks carry long descriptions: winmm cuts
them to 31 characters ("Speakers (Acme USB Audio Device" for two devices), the MMDevice
API gives the whole names and both give the endpoint ids. Shown: the whole names beside
the MME names (the numbered choice, info, ls --json), the two-devices choice and refusal.
Followed: a device that comes back under another MME name with its endpoint id (Wine keeps
a sink's id by its PulseAudio name, so a sink loaded again under its name with another
description is Windows' "2- Speakers (...)" rename), through launch NAME and apply, for
the stand-in sox.exe and the stand-in Audio Repeater. Wine reads its device lists once a
process, so a running watch never sees a device come or go: the unit tests follow a
device with stand-in lists instead."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pulsefixture
import winfixture
from winfixture import FAKE_SOX, FIXTURES, RUNNER, host_path

STAND_IN = os.path.join(FIXTURES, "audiorepeater.exe")
AVAILABLE = (winfixture.TARGET == "win32" and bool(winfixture.BIN) and os.path.exists(FAKE_SOX)
             and bool(RUNNER) and pulsefixture.available())
SHARED = "Speakers (Acme USB Audio Device"  # the first 31 characters of both
FRONT = SHARED + " Front)"
REAR = SHARED + " Rear)"
RENAMED_FRONT = "2- " + FRONT
RENAMED = RENAMED_FRONT[:31]
SHORT = "Short Sink"


@unittest.skipUnless(AVAILABLE, "needs the Windows build under Wine, its stand-in sox.exe "
                                "and PulseAudio")
class IdentityOnWindows(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-identitywin-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.prog = os.path.join(self.root, "prog")
        self.soxdir = os.path.join(self.root, "sox")
        self.vacdir = os.path.join(self.root, "vac")
        os.makedirs(self.soxdir)
        os.makedirs(self.vacdir)
        self.exe = winfixture.portable_copy(self.prog)
        shutil.copy2(FAKE_SOX, self.soxdir)
        if os.path.exists(STAND_IN):
            shutil.copy2(STAND_IN, self.vacdir)
        winfixture.write_user(self.prog, "[Global]\nSoXPath = %s\nVACPath = %s\n"
                              % (host_path(self.soxdir), host_path(self.vacdir)))
        self.pulse = pulsefixture.PulseServer([f"acme_front={FRONT}", f"short={SHORT}"])
        self.pulse.start()
        self.addCleanup(self.pulse.stop)
        self.env = dict(os.environ, **self.pulse.env)
        # Closed as a user closes them, then whatever is left ended.
        self.addCleanup(winfixture.kill_from, self.root)
        self.addCleanup(self.ondix, "close", "all")

    def ondix(self, *args, answer=None):
        """Exit status and output (error lines included) of one run; `answer` is typed
        at its questions."""
        with tempfile.TemporaryFile(dir=self.root) as stdin, \
                tempfile.TemporaryFile(dir=self.root) as out:
            stdin.write((answer or "").encode())
            stdin.seek(0)
            done = subprocess.run(RUNNER + [self.exe, *args], stdin=stdin, stdout=out,
                                  stderr=subprocess.STDOUT, env=self.env, cwd=self.root,
                                  timeout=180)
            out.seek(0)
            return done.returncode, out.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def sink(self, name, description):
        """Loads (again) the null sink `name` with `description`."""
        for line in self.pulse.pactl("list", "short", "modules").splitlines():
            if f"sink_name={name} " in line + " ":
                self.pulse.pactl("unload-module", line.split()[0])
        index = self.pulse.pactl("load-module", "module-null-sink", f"sink_name={name}",
                                 f"sink_properties='device.description=\"{description}\"'")
        self.assertTrue(index.strip().isdigit(), f"the sink {name} did not load")

    def repeater(self, name):
        status, out = self.ondix("info", "--json", name)
        self.assertEqual(status, 0, out)
        return json.loads(out[out.index("{"):])

    def apply_desk(self):
        """`apply` of one line: desk from the short sink's monitor to the shared MME name."""
        path = os.path.join(self.root, "desk.txt")
        with open(path, "w") as f:
            f.write(f'desk: SoX "Monitor of {SHORT}" "{SHARED}"\n')
        return self.ondix("apply", host_path(path))

    def remembered(self):
        with open(os.path.join(self.prog, "ondix.ini"), encoding="utf-8") as f:
            return f.read()

    def test_two_devices_of_one_name_are_asked_for_and_never_guessed(self):
        self.sink("acme_rear", REAR)
        # Where no question may be asked: refused, naming both by their whole names.
        status, out = self.apply_desk()
        self.assertEqual(status, 1, out)
        self.assertIn(f'"{SHARED} [{FRONT}]", "{SHARED} [{REAR}]"', out)
        self.assertNotIn("fake sox", out)
        # At the prompt: a numbered choice of the whole names. A repeater opens a device by
        # its MME name, the first listed under it: exactly one of the two can be taken,
        # whatever order Wine lists them in.
        launched, refused = [], []
        for number, whole in (("1", FRONT), ("2", REAR)):
            status, out = self.ondix("sox", f"Monitor of {SHORT}", SHARED, ":desk",
                                     answer=number + "\n")
            self.assertIn(f"   1 {SHARED} [{FRONT}]\n   2 {SHARED} [{REAR}]", out)
            if status == 0:
                launched.append(whole)
                self.ondix("close", "desk")
                self.ondix("devices", "forget", SHARED)  # so that the next run asks
            else:
                refused.append((whole, out))
        self.assertEqual(len(launched), 1, refused)
        whole, out = refused[0]
        self.assertIn(f"{whole} cannot be opened: {launched[0]} has the same name", out)
        # Launched again by name once its device is remembered: no question.
        self.ondix("sox", f"Monitor of {SHORT}", SHARED, ":desk",
                   answer=f"{(FRONT, REAR).index(launched[0]) + 1}\n")
        self.ondix("close", "desk")
        status, out = self.ondix("launch", "desk")
        self.assertEqual(status, 0, out)
        self.assertNotIn("Selection", out)
        desk = self.repeater("desk")
        destination = desk["destination"]
        self.assertEqual(destination["full"], SHARED)
        self.assertEqual(destination["long_name"], launched[0])
        self.assertRegex(destination["identity"], r"^endpoint \{0\.0\.0\.00000000\}\.\{[0-9A-F-]+\}$")
        status, out = self.ondix("info", "desk")
        self.assertIn(f"Destination identity: {destination['identity']}\n"
                      f"Destination full name: {launched[0]}\n", out)
        self.assertIn(f"{SHARED} = {destination['identity']}", self.remembered())
        # The source's name is whole: no long name, an identity all the same.
        self.assertIsNone(desk["source"]["long_name"])
        self.assertRegex(desk["source"]["identity"], r"^endpoint \{0\.0\.1\.00000000\}\.")

    def renamed_device_is_followed(self, launch_words, saved):
        """Launches `saved` on FRONT, renames it "2- ..." with its endpoint id, gives its old
        MME name to another device, and launches again by name and through apply."""
        status, out = self.ondix(*launch_words)
        self.assertEqual(status, 0, out)
        identity = self.repeater(saved)["destination"]["identity"]
        self.assertTrue(identity.startswith("endpoint "), identity)
        self.ondix("close", saved)
        self.sink("acme_front", RENAMED_FRONT)
        self.sink("acme_rear", REAR)  # now the only one named SHARED
        moved = f"{saved}: {SHARED} is now {RENAMED}, the same device ({identity})"
        status, out = self.ondix("launch", saved)
        self.assertEqual(status, 0, out)
        self.assertIn(moved, out)
        destination = self.repeater(saved)["destination"]
        self.assertEqual((destination["full"], destination["identity"], destination["long_name"]),
                         (RENAMED, identity, RENAMED_FRONT))
        self.assertIn(f"{RENAMED} = {identity}", self.remembered())
        return identity

    def test_sox_repeater_follows_its_renamed_device(self):
        identity = self.renamed_device_is_followed(
            ["sox", f"Monitor of {SHORT}", "Acme", ":desk"], "desk")
        # A line of apply with the old name follows too, without a question.
        self.ondix("close", "all")
        status, out = self.apply_desk()
        self.assertEqual(status, 0, out)
        self.assertIn(f"desk: {SHARED} is now {RENAMED}, the same device ({identity})", out)
        self.assertEqual(self.repeater("desk")["destination"]["full"], RENAMED)

    @unittest.skipUnless(winfixture.available(STAND_IN),
                         "needs the stand-in Audio Repeater and a display")
    def test_vac_repeater_follows_its_renamed_device(self):
        self.renamed_device_is_followed(["mme", f"Monitor of {SHORT}", "Acme", ":hall"], "hall")


if __name__ == "__main__":
    unittest.main()
