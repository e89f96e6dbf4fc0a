"""Changing the user file through the real program, on both builds: the message when the
file's lock cannot be had, refusing a read-only file, and quoted Windows paths in the
file. (Parallel changes: the _parallel file; links, modes and owners: the _linux file.)"""
import os
import re
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402

try:
    import fcntl
except ImportError:  # not on a POSIX host
    fcntl = None


def aliases_in(text):
    """The entries of section [Aliases] in an INI text, as a dict."""
    found, inside = {}, False
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            inside = line == "[Aliases]"
        elif inside and "=" in line:
            key, value = line.split("=", 1)
            found[key.strip()] = value.strip()
    return found


def unwrapped(text):
    """A text without its blanks and line ends, so that the program's wrapping of long
    lines (also after a hyphen) does not count."""
    return re.sub(r"\s", "", text)


class UserFileTestCase(unittest.TestCase):
    def setUp(self):
        self.assertTrue(ondixtest.BIN and os.path.exists(ondixtest.BIN),
                        "ONDIX_BIN names no program")
        self.box = ondixtest.Sandbox()
        self.addCleanup(self.box.cleanup)
        self.user_file = self.box.write_user("[Aliases]\nkeep = print kept\n")

    def run_ondix(self, *args, stdin=None):
        return self.box.run(list(args), stdin=stdin)

    def user_text(self):
        return self.box.read(self.user_file)


@unittest.skipIf(fcntl is None, "needs a POSIX host to hold the lock from the test")
class LockHeldByAnother(UserFileTestCase):
    def hold_lock(self):
        """Takes the lock file's lock the way the program under test takes it."""
        fd = os.open(self.user_file + ".lock", os.O_RDWR | os.O_CREAT, 0o666)
        self.addCleanup(os.close, fd)
        if ondixtest.UNDER_WINE:
            # Wine keeps a Windows file lock as a POSIX record lock on the same bytes.
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
        else:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return fd

    def test_a_change_gives_up_with_a_message_naming_the_file(self):
        before = self.user_text()
        fd = self.hold_lock()
        r = self.run_ondix("alias", "late", "print", "late")
        path = ondixtest.target_path(self.user_file)
        self.assertEqual((r.status, r.stdout), (2, ""))
        self.assertEqual(unwrapped(r.stderr), unwrapped(
            "Unable to change " + path + ": the lock file " + path +
            ".lock is held by another process; gave up after 5 s"))
        self.assertEqual(self.user_text(), before)
        # Reading needs no lock, and once the lock is free the change goes through.
        self.assertEqual(self.run_ondix("keep").stdout, "kept\n")
        if ondixtest.UNDER_WINE:
            fcntl.lockf(fd, fcntl.LOCK_UN, 1, 0)
        else:
            fcntl.flock(fd, fcntl.LOCK_UN)
        r = self.run_ondix("alias", "late", "print", "late")
        self.assertEqual(r.stdout, "late aliased to print late\n")
        self.assertEqual(aliases_in(self.user_text())["late"], "print late")


class ReadOnlyFile(UserFileTestCase):
    def test_read_only_file_is_refused_and_left_alone(self):
        before = self.user_text()
        os.chmod(self.user_file, 0o444)
        self.addCleanup(os.chmod, self.user_file, 0o644)
        r = self.run_ondix("alias", "mine", "print", "mine")
        self.assertEqual((r.status, r.stdout), (2, ""))
        self.assertEqual(unwrapped(r.stderr), unwrapped(
            ondixtest.target_path(self.user_file) +
            ": the file is read-only; the change was not saved"))
        self.assertEqual(self.user_text(), before)
        self.assertEqual(stat.S_IMODE(os.stat(self.user_file).st_mode), 0o444)
        self.assertEqual(sorted(os.listdir(self.box.per_user_folder)),
                         ["ondix.ini", "ondix.ini.lock"])
        # What changes nothing needs no writing, read-only or not.
        r = self.run_ondix("alias", "-none")
        self.assertEqual(r.stdout, "No none alias\n")


class QuotedWindowsPaths(UserFileTestCase):
    def test_paths_shown_in_the_defaults_file_read_as_written(self):
        # Every path that the shipped defaults file shows in quotes, as a value in quotes
        # and bare: a backslash that starts no escape stands for itself.
        shipped = self.box.read(self.box.defaults_file)
        paths = set(re.findall(r'"([A-Z]:\\[^"]*)"', shipped))
        self.assertIn("C:\\Program Files\\Virtual Audio Cable", paths)
        for path in sorted(paths):
            for written in ('"' + path + '"', path):
                with self.subTest(written=written):
                    self.box.write_user("[Global]\nVACPath = " + written + "\n")
                    r = self.run_ondix(stdin="!conf('Global', 'VACPath')\n")
                    self.assertEqual(r.stderr, "")
                    self.assertIn("Ondix> " + path + "\n", r.stdout)


if __name__ == "__main__":
    unittest.main()
