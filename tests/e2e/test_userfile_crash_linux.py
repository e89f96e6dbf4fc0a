"""The user file survives Ondix being killed (SIGKILL) at any moment of a change: the file
is always the old or the new version and reads back, and what the killed process left
(its temporary file, its lock file) does not trouble the next run, which goes through
and leaves nothing beside the file but the lock file."""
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


class KilledWhileWriting(UserFileTestCase):
    def setUp(self):
        super().setUp()
        lines = ["[Aliases]"] + [
            "fill%05d = print filler text number %05d for a file of some size" % (i, i)
            for i in range(FILLER)]
        self.box.write(self.user_file, "\n".join(lines) + "\n")
        self.env = dict(os.environ)
        self.env.update(self.box.env())

    def start(self, args):
        return subprocess.Popen([self.box.program] + args, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.env, cwd=self.box.root)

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
        return False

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
                    pass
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
        outcomes = {"old": 0, "new": 0, "temporary file left": 0}
        killed = 0
        for i in range(KILLS):
            before = aliases_in(self.user_text())
            after = dict(before)
            if i % 2 == 0:
                name = "k%d" % i
                args = ["alias", name, "print", name]
                after[name] = "print " + name
                done = [name + " aliased to print " + name + "\n"]
            else:
                name = "k%d" % (i - 1)
                args = ["alias", "-" + name]
                after.pop(name, None)
                done = ["Alias " + name + " removed\n", "No " + name + " alias\n"]
            proc = self.start(args)
            if i % 4 == 3:
                # Anywhere in the run: starting, reading, locking, writing, ending.
                time.sleep(rng.uniform(0, span))
            elif self.wait_for_write(proc, 3 * span + 5):
                # While the new content is written, synced and renamed, or just after.
                time.sleep(rng.uniform(0, 1.5 * write))
            proc.send_signal(signal.SIGKILL)
            proc.communicate()
            killed += proc.returncode == -signal.SIGKILL
            where = "seed %d, kill %d (%s)" % (seed, i, " ".join(args))

            found = aliases_in(self.user_text())
            self.assertIn(found, (before, after), where + ": the file is neither old nor new")
            outcomes["old" if found == before else "new"] += 1
            outcomes["temporary file left"] += bool(self.temp_files())

            # The next run takes the lock at once, finishes the change and tidies up.
            status, out, err, _ = self.run_to_end(args)
            self.assertEqual((status, err), (0, ""), where + ": the next run failed")
            self.assertIn(out, done, where + ": the next run")
            self.assertEqual(aliases_in(self.user_text()), after, where + ": the next run")
            self.assertEqual(self.leftovers(), [], where + ": left beside the user file")

        # The kills were spread over the change: some before its rename (a few of them while
        # the temporary file was written), some after.
        self.assertGreater(killed, 0, "every run ended before its kill")
        for outcome, count in outcomes.items():
            self.assertGreater(count, 0, "no kill gave: %s (%s)" % (outcome, outcomes))
        self.assertEqual(self.run_to_end(["fill00042"])[:3],
                         (0, "filler text number 00042 for a file of some size\n", ""))


if __name__ == "__main__":
    unittest.main()
