"""Defaults of MME and KS taken by the next named launch, in the Windows build under Wine:
the stand-in Audio Repeater programs of our own, found through VACPath; the saved Options
hold the defaults as "defaults" showed them, with the typed options over them."""
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

import test_defaults

BIN = os.environ.get("ONDIX_BIN", "")
RUNNER = shlex.split(os.environ.get("ONDIX_RUNNER", ""))
TARGET = os.environ.get("ONDIX_TARGET", "")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
STAND_INS = [os.path.join(FIXTURES, n) for n in ("audiorepeater.exe", "audiorepeater_ks.exe")]
AVAILABLE = (TARGET == "win32" and bool(BIN) and all(os.path.exists(p) for p in STAND_INS)
             and (not RUNNER or bool(os.environ.get("DISPLAY"))))


def host_path(path):
    """A path as the program sees it (a Wine drive path when run through Wine)."""
    if RUNNER:
        return "Z:" + os.path.abspath(path).replace("/", "\\")
    return path


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeaters and "
                                "(under Wine) a display")
class VACLaunchTakesTheDefaults(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-vacdefaults-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        prog = os.path.join(self.root, "prog")
        vacdir = os.path.join(self.root, "vac")
        os.makedirs(prog)
        os.makedirs(vacdir)
        self.exe = os.path.join(prog, "ondix.exe")
        shutil.copy2(BIN, self.exe)
        shutil.copy2(os.path.join(os.path.dirname(BIN), "ondix_defaults.ini"), prog)
        for p in STAND_INS:
            shutil.copy2(p, vacdir)
        # Portable use: the user file beside the program names the folder.
        self.user_file = os.path.join(prog, "ondix.ini")
        with open(self.user_file, "w", newline="\r\n") as f:
            f.write("[Global]\nVACPath = %s\n" % host_path(vacdir))

    def ondix(self, *args):
        """The program's output, through a file: a program started under Wine may keep the
        starter's output pipe open for as long as it runs."""
        with tempfile.TemporaryFile(dir=self.root) as out:
            subprocess.run(RUNNER + [self.exe] + list(args), stdout=out, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, cwd=self.root, timeout=120)
            out.seek(0)
            return out.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def saved_options(self, name):
        with open(self.user_file, encoding="utf-8") as f:
            return test_defaults.ini(f.read())["Repeaters"][name]["Options"]

    def test_named_launches_save_the_shown_defaults(self):
        self.ondix("defaults", "MME", "/BufferMs:50", "/Buffers:6", "/Priority:High")
        self.assertEqual(test_defaults.lines(self.ondix("defaults", "MME", "-/Buffers")),
                         ["Defaults MME /BufferMs:50 /Priority:High"])
        self.assertEqual(test_defaults.lines(self.ondix("defaults", "KS", "/Buffers:8")),
                         ["Defaults KS /Buffers:8"])
        cases = [
            # launch words, saved Options
            (["mme", "l1", "mapper", ":dmme", "/Priority:Low"],
             '/Input:"Line 1 (Virtual Audio Cable)" /Output:"Microsoft Sound Mapper" '
             '/BufferMs:50 /Priority:Low'),
            (["ks", "v1", "v2", ":dks"],
             '/Input:"Virtual Cable 1" /Output:"Virtual Cable 2" /Buffers:8'),
        ]
        for words, options in cases:
            name = words[3][1:]
            with self.subTest(name):
                self.addCleanup(self.ondix, "close", name)
                out = self.ondix(*words)
                self.assertNotIn("Error", out)
                self.assertEqual(self.saved_options(name), options)
