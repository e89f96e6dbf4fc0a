"""Full file systems (a tiny tmpfs mounted in a private mount namespace). A launch whose
repeater runs but cannot be saved, the settings folder being on one: the command says that
the repeater runs and was not saved and ends non-zero, and a second try of the same name
is refused rather than leaving two repeaters of one name. An edit whose temporary file
cannot be written there says which file and why, and leaves none."""
import os
import re
import shutil
import subprocess
import unittest

import ondixtest
import pulsefixture

AVAILABLE = (ondixtest.TARGET == "posix" and bool(ondixtest.BIN)
             and all(shutil.which(p) for p in ("sox", "unshare", "mount")))

# Runs in a mount namespace of its own: the per-user folder on a full tmpfs, then the
# program twice, each one's output and status in files outside.
SCRIPT = r"""
set -e
appdata="$1"; prog="$2"; out="$3"
mount -t tmpfs -o size=128k ondix-full "$appdata"
mkdir "$appdata/ondix"
: > "$appdata/ondix/ondix.ini"
dd if=/dev/zero of="$appdata/filler" bs=4k 2>/dev/null || true
set +e
for try in 1 2; do
  "$prog" sox "|exec sleep 900" -n :x >"$out/out$try" 2>"$out/err$try" </dev/null
  echo $? >"$out/status$try"
done
cat "$appdata/ondix/ondix.ini" >"$out/saved"
"""

# The temporary folder on a full tmpfs, then `edit`.
EDIT_SCRIPT = r"""
set -e
tmp="$1"; prog="$2"; out="$3"
mount -t tmpfs -o size=128k ondix-full-tmp "$tmp"
dd if=/dev/zero of="$tmp/filler" bs=4k 2>/dev/null || true
set +e
TMPDIR="$tmp" "$prog" edit >"$out/out" 2>"$out/err" </dev/null
echo $? >"$out/status"
ls -A "$tmp" >"$out/left"
"""


def namespace_command():
    """unshare for a private mount namespace (as root, or in a user namespace), or None."""
    tries = [["unshare", "--mount"]] if os.geteuid() == 0 else []
    tries.append(["unshare", "--user", "--map-current-user", "--mount"])
    for command in tries:
        probe = subprocess.run(command + ["sh", "-c", "mount -t tmpfs none /mnt"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            return command
    return None


@unittest.skipUnless(AVAILABLE, "needs the posix build, SoX, unshare and mount")
class FullDisk(unittest.TestCase):
    def setUp(self):
        self.command = namespace_command()
        if self.command is None:
            self.skipTest("cannot mount a tmpfs in a private mount namespace here")
        self.foreign = set(pulsefixture.marked_sox())
        self.box = ondixtest.Sandbox()
        self.addCleanup(self.box.cleanup)
        self.addCleanup(self.kill_ours)

    def kill_ours(self):
        pulsefixture.kill(set(pulsefixture.marked_sox()) - self.foreign)

    def run_script(self, script, folder):
        """Runs `script` in the mount namespace with `folder` (to mount on), the program and
        a folder for what it leaves; gives a reader of the files left there."""
        out = os.path.join(self.box.root, "out")
        os.makedirs(out)
        env = dict(os.environ, **self.box.env())
        r = subprocess.run(self.command + ["bash", "-c", script, "bash", folder,
                                           self.box.program, out],
                           capture_output=True, text=True, env=env, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

        def read(name):
            with open(os.path.join(out, name)) as f:
                return f.read()
        return read

    def test_a_repeater_that_cannot_be_saved_is_said_to_run_and_is_not_launched_twice(self):
        read = self.run_script(SCRIPT, self.box.appdata_dir)
        status1, err1 = int(read("status1")), read("err1")
        self.assertNotEqual(status1, 0, err1)
        self.assertIn("The repeater x runs, but it was not saved:", err1)
        self.assertIn("No space left on device", err1)
        status2, err2 = int(read("status2")), read("err2")
        self.assertNotEqual(status2, 0, err2)
        self.assertIn("A repeater named x is loaded already", err2)
        ours = {pid: name for pid, name in pulsefixture.marked_sox().items()
                if pid not in self.foreign}
        self.assertEqual(list(ours.values()), ["x"], "one repeater of the name, running")
        self.assertNotIn("[Repeaters]", read("saved"))

    def test_an_edit_whose_temporary_file_cannot_be_written_says_which_and_why(self):
        tmp = os.path.join(self.box.root, "tmp")
        os.makedirs(tmp)
        self.box.write_user("[Global]\neditor = true\neditorTerminal = no\n")
        read = self.run_script(EDIT_SCRIPT, tmp)
        self.assertEqual(int(read("status")), 2, read("out") + read("err"))
        self.assertRegex(read("err"), "^Cannot write the temporary file " + re.escape(tmp) +
                         r"/ondix-repeaters-\w+\.txt: No space left on device\n$")
        self.assertEqual(read("left"), "filler\n", "the temporary file is removed")


if __name__ == "__main__":
    unittest.main()
