"""Devices followed by their identity on Linux, with real parts: a private PulseAudio
server and a private PipeWire, null sinks that carry a device's properties, and the ondix
binary. A replug is an unload and a load under another name with the same serial; a
second identical device is another sink with the same serial. Launch by name, apply and
watch follow the device; two devices of one identity ask or refuse; a name taken by
another device is never taken for ours; a user file from before identities keeps working;
`devices` shows and forgets what is remembered."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import pipewirefixture
import pulsefixture
from watchfixture import Watcher

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
POSIX = TARGET == "posix" and bool(BIN) and bool(shutil.which("pactl"))
SERIAL = "Acme_1"
IDENTITY = f"serial {SERIAL}, vendor 0x0d8c, product 0x0014"


class IdentityCase:
    """The tests of both servers: self.pactl, self.exe, self.env, self.work,
    self.user_file, self.sink and self.source (devices without identity) come from the
    server's class. Each test starts with an empty user file and no device of its own."""

    def ondix(self, *args, input=None):
        return subprocess.run([self.exe, *args], input=input, capture_output=True, text=True,
                              env=self.env, cwd=self.work, timeout=60,
                              stdin=None if input is not None else subprocess.DEVNULL)

    def at_terminal(self, command, answer):
        """`ondix COMMAND` at a pseudo terminal, typing `answer` when it asks."""
        return subprocess.run(["script", "-qec", f"{self.exe} {command}", "/dev/null"],
                              input=answer + "\n", capture_output=True, text=True,
                              env=self.env, cwd=self.work, timeout=60)

    def plug(self, name, serial=SERIAL, port="pci-0000:00:14.0-usb-0:2"):
        """A sink with a device's properties; its module index."""
        props = (f"device.serial={serial} device.vendor.id=0x0d8c device.product.id=0x0014 "
                 f"device.bus_path={port}")
        index = self.pactl("load-module", "module-null-sink", f"sink_name={name}",
                           f"sink_properties='{props}'").strip()
        self.assertTrue(index.isdigit(), f"the sink {name} did not load")
        self.assertTrue(self.wait_for(
            lambda: name + ".monitor" in self.pactl("list", "short", "sources")))
        self.addCleanup(self.unplug, index)
        return index

    def unplug(self, index):
        self.pactl("unload-module", index)

    def wait_for(self, condition, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return True
            time.sleep(0.05)
        return False

    def loops(self):
        r = self.ondix("ls", "--json")
        self.assertEqual(r.returncode, 0, r.stderr)
        return {o["name"]: o for o in json.loads(r.stdout)}

    def read_user_file(self):
        with open(self.user_file, encoding="utf-8") as f:
            return f.read()

    def fresh(self):
        self.work = tempfile.mkdtemp(dir=self.root)
        open(self.user_file, "w").close()
        self.addCleanup(lambda: self.ondix("close", "all"))

    # The tests, each on the server of the class.

    def test_launch_by_name_follows_a_replug(self):
        first = self.plug("usb_a")
        r = self.ondix("loop", "usb_a.monitor", self.sink, ":desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"usb_a.monitor = monitor of {IDENTITY}", self.read_user_file())
        self.ondix("close", "desk")
        self.unplug(first)
        self.plug("usb_a_2", port="pci-0000:00:14.0-usb-0:3")
        r = self.ondix("launch", "desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), "desk: usb_a.monitor is now usb_a_2.monitor, the "
                                           f"same device (monitor of {IDENTITY})")
        desk = self.loops()["desk"]
        self.assertEqual((desk["status"], desk["source"]["full"]), ("Running", "usb_a_2.monitor"))

    def test_two_of_one_identity_ask_or_refuse(self):
        first = self.plug("usb_a")
        r = self.ondix("loop", "usb_a.monitor", self.sink, ":desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.ondix("close", "desk")
        self.unplug(first)
        self.plug("usb_b", port="p1")
        self.plug("usb_c", port="p2")
        # Where no question may be asked, a clear refusal; nothing is launched.
        path = os.path.join(self.work, "rooms.txt")
        with open(path, "w") as f:
            f.write(f"desk: Loop usb_a.monitor {self.sink}\n")
        r = self.ondix("apply", path)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("desk: usb_a.monitor is gone and 2 devices are the same device "
                      f"(monitor of {IDENTITY}): usb_b.monitor, usb_c.monitor; name the one "
                      "to use", r.stdout + r.stderr)
        self.assertNotIn("desk", self.loops())
        # At the prompt, a numbered choice.
        r = self.at_terminal("launch desk", "2")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn("Select the device that was usb_a.monitor", r.stdout)
        self.assertEqual(self.loops()["desk"]["source"]["full"], "usb_c.monitor")

    def test_a_name_taken_by_another_device_is_not_ours(self):
        first = self.plug("usb_a")
        r = self.ondix("loop", "usb_a.monitor", self.sink, ":desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.ondix("close", "desk")
        self.unplug(first)
        # A second identical device (another serial) now holds the name.
        self.plug("usb_a", serial="Acme_2", port="p9")
        r = self.ondix("launch", "desk")
        self.assertEqual(r.returncode, 2, r.stdout)
        self.assertIn("desk: usb_a.monitor is another device now", r.stderr)
        self.assertNotIn("desk", self.loops())
        # Ours comes back under another name: it is preferred to the name.
        self.plug("usb_a_2", port="p3")
        r = self.ondix("launch", "desk")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("usb_a.monitor is now usb_a_2.monitor", r.stdout)
        self.assertEqual(self.loops()["desk"]["source"]["full"], "usb_a_2.monitor")
        # Forgotten, the name is the device's again.
        self.ondix("close", "desk")
        r = self.ondix("devices", "forget", "usb_a.monitor")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("usb_a.monitor =", self.read_user_file())

    def test_apply_follows_a_replug(self):
        first = self.plug("usb_a")
        path = os.path.join(self.work, "rooms.txt")
        with open(path, "w") as f:
            f.write(f"desk: Loop usb_a.monitor {self.sink}\n")
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.ondix("close", "desk")
        self.unplug(first)
        self.plug("usb_a_2", port="p3")
        r = self.ondix("apply", path)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("desk: usb_a.monitor is now usb_a_2.monitor", r.stdout)
        self.assertEqual(self.loops()["desk"]["source"]["full"], "usb_a_2.monitor")

    def test_watch_follows_a_replug(self):
        first = self.plug("usb_a")
        path = os.path.join(self.work, "rooms.txt")
        with open(path, "w") as f:
            f.write(f"desk: Loop {self.source} usb_a\n")
        w = Watcher(self.exe, path, self.env, self.work)
        self.addCleanup(w.stop)
        w.expect(r"^launched desk$")
        self.unplug(first)
        w.expect(r"^waiting for device usb_a \(desk\)$")
        self.plug("usb_a_2", port="p3")
        w.expect(r"^relaunched desk")
        self.assertTrue(self.wait_for(
            lambda: self.loops().get("desk", {}).get("destination", {}).get("full") == "usb_a_2"))
        # Running on its device, the line is not launched again.
        later = w.drain(2)
        self.assertEqual([e for e in later if "launched" in e], [], w.seen + later)


@unittest.skipUnless(POSIX and pulsefixture.available(), "needs the posix build and PulseAudio")
class FollowedOnPulseAudio(IdentityCase, pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-identity-"

    def setUp(self):
        super().setUp()
        self.fresh()
        self.sink, self.source = "ondix_test_sink_2", "ondix_test_sink_3.monitor"

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout






    def test_a_saved_sox_repeater_follows_its_sink(self):
        first = self.plug("usb_a")
        r = self.ondix("sox", self.source, "usb_a", ":speakers")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.ondix("close", "speakers")
        self.unplug(first)
        self.plug("usb_a_2", port="p3")
        r = self.ondix("launch", "speakers")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), "speakers: usb_a is now usb_a_2, the same device "
                                           f"({IDENTITY})")
        self.assertEqual(self.loops()["speakers"]["destination"]["full"], "usb_a_2")

    def test_a_user_file_without_identities_keeps_working(self):
        self.plug("usb_a")
        with open(self.user_file, "w") as f:
            f.write(f"[Repeaters]\n\n[[desk]]\nType = Loop\nInput = usb_a.monitor\n"
                    f"Output = {self.sink}\nOptions = --latency 30\n")
        r = self.ondix("launch", "desk")
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
        self.assertEqual(self.loops()["desk"]["source"]["full"], "usb_a.monitor")
        # From now on the device is known.
        self.assertIn(f"usb_a.monitor = monitor of {IDENTITY}", self.read_user_file())
        r = self.ondix("devices")
        self.assertIn(f"usb_a.monitor", r.stdout)


@unittest.skipUnless(POSIX, "needs the posix build and pactl")
class FollowedOnPipeWire(pipewirefixture.OnPipeWire, IdentityCase, unittest.TestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-identity-pw-"

    def setUp(self):
        self.fresh()
        self.sink, self.source = "pw_two", "pw_one.monitor"


if __name__ == "__main__":
    unittest.main()
