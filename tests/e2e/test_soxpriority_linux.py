"""The scheduling priority SoX repeaters start with, with a private PulseAudio server, the
real sox and the ondix binary, as root in the test's own PID namespace: the setting
SoXPriority of [Global] asks for a real-time priority (the default), a raised nice value or
nothing; where the system refuses one (no CAP_SYS_NICE, limits RLIMIT_RTPRIO/RLIMIT_NICE
too low) the next lower is taken; every thread of the SoX process has it (it was set before
SoX started, not after); and `info` says what the process got, read from the system."""
import os
import shutil
import subprocess
import unittest

import pulsefixture

BIN = os.environ.get("ONDIX_BIN", "")
TARGET = os.environ.get("ONDIX_TARGET", "posix")
NEEDED = ("pulseaudio", "pactl", "sox", "setpriv", "prlimit")
AVAILABLE = TARGET == "posix" and bool(BIN) and all(shutil.which(p) for p in NEEDED)
SINK1, SINK2 = "ondix_test_sink_1", "ondix_test_sink_2"
SCHED_OTHER, SCHED_RR = 0, 2


def scheduling(pid):
    """{(policy, real-time priority, nice)} of every thread of the process."""
    found = set()
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # Fields 19, 40 and 41 of stat, counted from 1; these start at field 3.
        found.add((int(fields[41 - 3]), int(fields[40 - 3]), int(fields[19 - 3])))
    return found


def can_set_limits(rtprio, nice):
    """Whether the limits can be given to a child here (raising a hard limit needs
    CAP_SYS_RESOURCE)."""
    r = subprocess.run(["prlimit", f"--rtprio={rtprio}:{rtprio}", f"--nice={nice}:{nice}",
                        "true"], capture_output=True)
    return r.returncode == 0


def can_drop_sys_nice():
    r = subprocess.run(["setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice", "true"],
                       capture_output=True)
    return r.returncode == 0


@unittest.skipUnless(AVAILABLE, "needs the Linux build, pulseaudio, pactl, sox, setpriv, prlimit")
@unittest.skipUnless(AVAILABLE and os.geteuid() == 0, "needs root (run in the test namespace)")
class SoXPriority(pulsefixture.SoXTestCase):
    PROGRAM = BIN
    TEMP_PREFIX = "ondix-soxpriority-"

    def setUp(self):
        super().setUp()
        self.addCleanup(self.close_all)

    def launch(self, setting, limits=None):
        """Launches a SoX repeater :prio with SoXPriority = setting (None: not set); with
        limits (RLIMIT_RTPRIO, RLIMIT_NICE), Ondix runs without CAP_SYS_NICE under them."""
        with open(self.user_file, "w") as f:
            if setting is not None:
                f.write(f"[Global]\nSoXPriority = {setting}\n")
        command = [self.exe, "sox", SINK1 + ".monitor", SINK2, ":prio"]
        if limits is not None:
            rtprio, nice = limits
            command = ["prlimit", f"--rtprio={rtprio}:{rtprio}", f"--nice={nice}:{nice}",
                       "setpriv", "--inh-caps=-sys_nice", "--bounding-set=-sys_nice",
                       *command]
        return subprocess.run(command, capture_output=True, text=True, env=self.env,
                              cwd=self.work, timeout=60, stdin=subprocess.DEVNULL)

    def check(self, cases):
        for setting, limits, want, sentence in cases:
            with self.subTest(setting=setting, limits=limits):
                if limits is not None and not can_set_limits(*limits):
                    self.skipTest(f"cannot give a child the limits {limits} here")
                r = self.launch(setting, limits)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
                pids = [p for p, name in pulsefixture.marked_sox().items() if name == "prio"]
                self.assertEqual(len(pids), 1)
                # SoX's sound-server threads exist once its streams are connected.
                self.assertTrue(self.wait_for(lambda: len(os.listdir(f"/proc/{pids[0]}/task")) >= 3),
                                "SoX started no sound-server threads")
                self.assertEqual(scheduling(pids[0]), {want})
                info = self.ondix("info", "prio").stdout.splitlines()
                self.assertIn(sentence, info)
                self.close_all()

    def test_a_repeater_gets_what_the_setting_asks(self):
        own_nice = os.getpriority(os.PRIO_PROCESS, 0)
        self.check([
            # setting, limits, (policy, real-time priority, nice), info sentence
            (None, None, (SCHED_RR, 4, own_nice), "Priority: real-time (round-robin 4)."),
            ("realtime", None, (SCHED_RR, 4, own_nice), "Priority: real-time (round-robin 4)."),
            ("Nice", None, (SCHED_OTHER, 0, -10), "Priority: raised (nice -10)."),
            ("normal", None, (SCHED_OTHER, 0, own_nice), f"Priority: normal (nice {own_nice})."),
        ])

    def without_cap_sys_nice(self, cases):
        if not can_drop_sys_nice():
            self.skipTest("setpriv cannot drop CAP_SYS_NICE here")
        if os.getpriority(os.PRIO_PROCESS, 0) != 0:
            self.skipTest("the test does not run at nice 0")
        self.check(cases)

    def test_without_cap_sys_nice_and_no_limits_nothing_is_raised(self):
        self.without_cap_sys_nice([
            # setting, (RLIMIT_RTPRIO, RLIMIT_NICE), what the process got, info sentence
            ("realtime", (0, 0), (SCHED_OTHER, 0, 0), "Priority: normal (nice 0)."),
            ("nice", (0, 0), (SCHED_OTHER, 0, 0), "Priority: normal (nice 0)."),
        ])

    # What raised limits grant (RLIMIT_RTPRIO 2 -> round-robin 2, RLIMIT_NICE 25 -> nice -5)
    # is a unit table: raising a hard limit for a child needs CAP_SYS_RESOURCE.

    def test_a_bad_value_is_refused_with_the_setting_name_before_sox_starts(self):
        for value in ["fast", "real-time", "-10"]:
            with self.subTest(value=value):
                r = self.launch(value)
                self.assertEqual(r.returncode, 2)
                self.assertIn('SoXPriority in section Global must be realtime, nice or normal, '
                              f'not "{value}"', r.stderr)
                self.assertEqual(pulsefixture.marked_sox(), {})


if __name__ == "__main__":
    unittest.main()
