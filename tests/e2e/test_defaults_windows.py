"""Defaults of MME and KS taken by the next named launch, in the Windows build under Wine:
the stand-in Audio Repeater programs of our own, found through VACPath; the saved Options
hold the defaults as "defaults" showed them, with the typed options over them."""
import os
import shutil
import tempfile
import unittest

import test_defaults
import winfixture
from winfixture import STAND_INS, host_path

AVAILABLE = winfixture.available(*STAND_INS)


@unittest.skipUnless(AVAILABLE, "needs the Windows build, its stand-in Audio Repeaters and "
                                "(under Wine) a display")
class VACLaunchTakesTheDefaults(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ondix-vacdefaults-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        prog = os.path.join(self.root, "prog")
        vacdir = os.path.join(self.root, "vac")
        os.makedirs(vacdir)
        self.exe = winfixture.portable_copy(prog)
        for p in STAND_INS:
            shutil.copy2(p, vacdir)
        # Portable use: the user file beside the program names the folder.
        self.user_file = os.path.join(prog, "ondix.ini")
        winfixture.write_user(prog, "[Global]\nVACPath = %s\n" % host_path(vacdir))

    def ondix(self, *args):
        return winfixture.run_program(self.exe, args, cwd=self.root, timeout=120)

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
                winfixture.run_program_ok(self.exe, words, cwd=self.root, timeout=120)
                self.assertEqual(self.saved_options(name), options)
