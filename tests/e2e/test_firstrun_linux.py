"""The first run on a machine without a sound server (scripts/run.sh starts Ondix through
scripts/with-sound.sh): a private PulseAudio with two virtual devices serves the
session, one line says so, a SoX repeater launches between the two devices as in the
README's first example, and the server is gone when Ondix ends. Where a server answers,
Ondix uses it and nothing is started."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402
import pulsefixture  # noqa: E402

WITH_SOUND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                          "with-sound.sh")
PRIVATE_LINE = ("No sound server answers: a private PulseAudio serves this session with two "
                "virtual devices, speakers and cable1 (and their monitors); they go when Ondix "
                "ends.\n")


def processes_mentioning(text):
    """Ids of the processes whose command line contains `text`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if text.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


@unittest.skipUnless(pulsefixture.available(), "needs PulseAudio's server and pactl")
@unittest.skipUnless(shutil.which("sox"), "needs SoX")
class FirstRun(unittest.TestCase):
    def setUp(self):
        self.box = ondixtest.Sandbox()
        self.addCleanup(self.box.cleanup)
        self.tmp = tempfile.mkdtemp(prefix="ondix-firstrun-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        # A machine with no sound server: nothing named, nothing in the runtime folder.
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("PULSE_")}
        self.env.update(self.box.env(), XDG_RUNTIME_DIR=runtime, TMPDIR=self.tmp)

    def session(self, commands, env=None):
        return subprocess.run(["bash", WITH_SOUND, self.box.program], input=commands,
                              capture_output=True, text=True, env=env or self.env,
                              cwd=self.box.root, timeout=ondixtest.DEFAULT_TIMEOUT)

    def test_a_private_server_serves_the_session_and_goes_with_it(self):
        r = self.session("sox speakers.monitor cable1 :desk\nls\ninfo desk\nclose desk\n")
        self.assertEqual(r.stderr.splitlines(True)[0], PRIVATE_LINE)
        ls = r.stdout.split("Ondix> ")[2]
        self.assertRegex(ls, r"Running +SoX +desk\n", r.stdout)
        info = r.stdout.split("Ondix> ")[3]
        self.assertIn("speakers.monitor", info)
        self.assertIn("cable1", info)
        self.assertEqual(processes_mentioning(self.tmp), [], "the private server outlived Ondix")
        self.assertEqual([n for n in os.listdir(self.tmp) if n.startswith("ondix-sound.")], [])

    def test_a_folder_with_blanks_serves_as_well(self):
        spaced = os.path.join(self.tmp, "my temp")
        os.makedirs(spaced)
        r = self.session("sox speakers.monitor cable1 :desk\nls\nclose desk\n",
                         env=dict(self.env, TMPDIR=spaced))
        self.assertEqual(r.stderr.splitlines(True)[0], PRIVATE_LINE, r.stderr)
        self.assertRegex(r.stdout.split("Ondix> ")[2], r"Running +SoX +desk\n", r.stdout)
        self.assertEqual(processes_mentioning(self.tmp), [])
        self.assertEqual(os.listdir(spaced), [])

    def test_a_server_that_does_not_start_is_told_with_its_log(self):
        # A stand-in pulseaudio writes its reason to the log it is given and ends.
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        fake = os.path.join(bin_dir, "pulseaudio")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nfor a; do case "$a" in --log-target=file:*) '
                    'echo "E: no room for the stand-in" >"${a#--log-target=file:}";; esac; '
                    'done\nexit 1\n')
        os.chmod(fake, 0o755)
        env = dict(self.env, PATH=bin_dir + os.pathsep + self.env["PATH"])
        r = self.session("ls\n", env=env)
        self.assertIn("E: no room for the stand-in", r.stderr)
        self.assertIn("a private PulseAudio could not be started", r.stderr)

    def test_a_killed_script_takes_its_private_server_along(self):
        p = subprocess.Popen(["bash", WITH_SOUND, self.box.program], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             env=self.env, cwd=self.box.root)
        self.addCleanup(p.stdin.close)
        self.assertEqual(p.stderr.readline(), PRIVATE_LINE)
        self.assertNotEqual(processes_mentioning(self.tmp), [])
        p.kill()
        p.wait()
        end = time.monotonic() + 15
        while processes_mentioning(self.tmp) and time.monotonic() < end:
            time.sleep(0.1)
        self.assertEqual(processes_mentioning(self.tmp), [], "the private server outlived it")
        self.assertEqual([n for n in os.listdir(self.tmp) if n.startswith("ondix-sound.")], [])

    def test_a_server_that_answers_is_used(self):
        with pulsefixture.PulseServer() as pulse:
            (first, _), (second, _) = pulse.sinks[:2]
            env = dict(self.env, **pulse.env)
            r = self.session("sox %s.monitor %s :desk\nls\nclose desk\n" % (first, second),
                             env=env)
            self.assertNotIn("sound server", r.stderr)
            self.assertRegex(r.stdout.split("Ondix> ")[2], "Running +SoX +desk\n", r.stdout)
            self.assertEqual(processes_mentioning(self.tmp), [])


if __name__ == "__main__":
    unittest.main()
