"""The user file survives Ondix being killed (SIGKILL) at any moment of a change: the file
is always the old or the new version and reads back, and what the killed process left
(its temporary file, its lock file) does not trouble the next run, which goes through
and leaves nothing beside the file but the lock file. The moments that matter most are
reached exactly, by stopping the program there (fixtures/libstopat.so); kills at random
moments explore the rest."""
import os
import random
import signal
import statistics
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402
from test_userfile import UserFileTestCase, aliases_in  # noqa: E402

KILLS = 200
# A user file of some size, so that writing it takes a moment.
FILLER = 2000
STOP_AT = os.path.join(os.environ.get("ONDIX_FIXTURES", ""), "libstopat.so")


class KilledWhileWriting(UserFileTestCase):
    def setUp(self):
        super().setUp()
        lines = ["[Aliases]"] + [
            "fill%05d = print filler text number %05d for a file of some size" % (i, i)
            for i in range(FILLER)]
        self.box.write(self.user_file, "\n".join(lines) + "\n")
        self.env = dict(os.environ)
        self.env.update(self.box.env())

    def start(self, args, env=None):
        return subprocess.Popen([self.box.program] + args, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=dict(self.env, **(env or {})), cwd=self.box.root)

    def run_to_end(self, args):
        began = time.monotonic()
        proc = self.start(args)
        out, err = proc.communicate(timeout=ondixtest.DEFAULT_TIMEOUT)
        return proc.returncode, out.decode(), err.decode(), time.monotonic() - began

    def leftovers(self):
        return sorted(set(os.listdir(self.box.per_user_folder)) - {"ondix.ini", "ondix.ini.lock"})

    def temp_files(self):
        return [n for n in os.listdir(self.box.per_user_folder) if n.startswith("ondix.ini.tmp")]

    def wait_for_write(self, proc, limit):
        """Waits until the process has its temporary file beside the user file (True), or
        until it ends or `limit` seconds pass (False)."""
        end = time.monotonic() + limit
        while time.monotonic() < end and proc.poll() is None:
            if self.temp_files():
                return True
            time.sleep(0.001)
        return False

    @staticmethod
    def change(i):
        """The i-th change: even ones add alias k<i>, odd ones remove the one added before.
        Gives its arguments, the aliases it leaves from `before`, and its possible answers."""
        if i % 2 == 0:
            name = "k%d" % i
            return (["alias", name, "print", name], lambda a: dict(a, **{name: "print " + name}),
                    [name + " aliased to print " + name + "\n"])
        name = "k%d" % (i - 1)
        return (["alias", "-" + name], lambda a: {k: v for k, v in a.items() if k != name},
                ["Alias " + name + " removed\n", "No " + name + " alias\n"])

    def check_after_kill(self, args, before, after, done, where):
        """After a kill: the file is the old or the new version; the next run takes the lock
        at once, finishes the change and tidies up. Gives which version the kill left."""
        found = aliases_in(self.user_text())
        self.assertIn(found, (before, after), where + ": the file is neither old nor new")
        status, out, err, _ = self.run_to_end(args)
        self.assertEqual((status, err), (0, ""), where + ": the next run failed")
        self.assertIn(out, done, where + ": the next run")
        self.assertEqual(aliases_in(self.user_text()), after, where + ": the next run")
        self.assertEqual(self.leftovers(), [], where + ": left beside the user file")
        return "old" if found == before else "new"

    def test_kill_at_each_moment_of_writing(self):
        self.assertTrue(os.path.exists(STOP_AT), "fixtures/libstopat.so is not built")
        env = {"LD_PRELOAD": STOP_AT}
        if os.environ.get("ONDIX_SANITIZE") == "address":
            # The preloaded library comes before AddressSanitizer's run time.
            env["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") +
                                   ":verify_asan_link_order=0").lstrip(":")
        moments = [
            # where it stops, the version the kill leaves, whether its temporary file stays
            ("sync", "old", True),
            ("rename", "old", True),
            ("renamed", "new", False),
        ]
        i = 0
        for moment, version, temporary in moments:
            for _ in range(2):  # an alias added, then removed
                args, apply, done = self.change(i)
                i += 1
                where = "stopped at %s (%s)" % (moment, " ".join(args))
                with self.subTest(where):
                    before = aliases_in(self.user_text())
                    proc = self.start(args, dict(env, ONDIX_STOP_AT=moment))
                    _, status = os.waitpid(proc.pid, os.WUNTRACED)
                    self.assertTrue(os.WIFSTOPPED(status), where + ": it never got there")
                    proc.send_signal(signal.SIGKILL)
                    proc.communicate()
                    self.assertEqual(bool(self.temp_files()), temporary, where)
                    self.assertEqual(self.check_after_kill(args, before, apply(before), done,
                                                           where), version)

    def test_kill_at_random_moments_of_adding_and_removing_aliases(self):
        # How long one change takes from start to end, and how long its temporary file
        # stands beside the user file: the kills fall in those spans.
        spans, writes = [], []
        for i in range(3):
            began = time.monotonic()
            proc = self.start(["alias", "probe%d" % i, "print", "probe"])
            if self.wait_for_write(proc, ondixtest.DEFAULT_TIMEOUT):
                seen = time.monotonic()
                while self.temp_files():
                    time.sleep(0.001)
                writes.append(time.monotonic() - seen)
            out, err = proc.communicate(timeout=ondixtest.DEFAULT_TIMEOUT)
            self.assertEqual((proc.returncode, err), (0, b""))
            spans.append(time.monotonic() - began)
        span = statistics.median(spans)
        write = max(writes + [0.001])
        self.assertEqual(self.run_to_end(["alias", "-probe0", "-probe1", "-probe2"])[:3],
                         (0, "Alias probe0 removed\nAlias probe1 removed\nAlias probe2 removed\n",
                          ""))
        # ONDIX_CRASH_SEED repeats the kill moments of a failed run (its seed is in the message).
        seed = int(os.environ.get("ONDIX_CRASH_SEED") or random.randrange(1 << 32))
        rng = random.Random(seed)
        for i in range(KILLS):
            args, apply, done = self.change(i)
            before = aliases_in(self.user_text())
            proc = self.start(args)
            if i % 4 == 3:
                # Anywhere in the run: starting, reading, locking, writing, ending.
                time.sleep(rng.uniform(0, span))
            elif self.wait_for_write(proc, 3 * span + 5):
                # While the new content is written, synced and renamed, or just after.
                time.sleep(rng.uniform(0, 1.5 * write))
            proc.send_signal(signal.SIGKILL)
            proc.communicate()
            self.check_after_kill(args, before, apply(before), done,
                                  "seed %d, kill %d (%s)" % (seed, i, " ".join(args)))

        self.assertEqual(self.run_to_end(["fill00042"])[:3],
                         (0, "filler text number 00042 for a file of some size\n", ""))


if __name__ == "__main__":
    unittest.main()
