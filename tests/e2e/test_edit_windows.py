"""The repeater editor in the Windows build, run under Wine: the stand-in editor.exe of the
fixtures (it follows a plan file) drives edit; the stand-in Audio Repeater programs and
the stand-in sox.exe are the repeaters. A "!" put in front of a VAC repeater's line stops
it and taking it away starts it again, with no close or launch; a deleted line closes its
repeater and an added SoX line launches one; the pad is written for Notepad (CR LF)."""
import os
import shutil
import tempfile
import unittest

import winfixture
from winfixture import FAKE_SOX, FIXTURES, STAND_INS, host_path

EDITOR = os.path.join(FIXTURES, "editor", "editor.exe")
AVAILABLE = winfixture.available(EDITOR, FAKE_SOX, *STAND_INS)


def flat(text):
    """Output with blanks collapsed: messages are wrapped to the console's width."""
    return " ".join(text.split())


@unittest.skipUnless(AVAILABLE, "needs the Windows build, the stand-in editor, Audio Repeaters "
                                "and sox.exe, and (under Wine) a display")
class EditOnWindows(winfixture.ProgramRuns, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ondix-editwin-")
        cls.prog = os.path.join(cls.root, "prog")
        cls.vacdir = os.path.join(cls.root, "vac")
        cls.soxdir = os.path.join(cls.root, "sox")
        cls.editordir = os.path.join(cls.root, "editor")
        for d in (cls.vacdir, cls.soxdir, cls.editordir):
            os.makedirs(d)
        cls.exe = winfixture.portable_copy(cls.prog)
        for p in STAND_INS:
            shutil.copy2(p, cls.vacdir)
        shutil.copy2(FAKE_SOX, cls.soxdir)
        shutil.copy2(EDITOR, cls.editordir)
        # Portable use; the editor named without its extension gets ".exe".
        winfixture.write_user(cls.prog, "[Global]\nVACPath = %s\nSoXPath = %s\neditor = %s\n"
                              % (host_path(cls.vacdir), host_path(cls.soxdir),
                                 host_path(os.path.join(cls.editordir, "editor"))))

    @classmethod
    def tearDownClass(cls):
        cls.end_stand_ins()
        shutil.rmtree(cls.root, ignore_errors=True)

    def tearDown(self):
        self.ondix("close", "all")
        self.end_stand_ins()

    @classmethod
    def end_stand_ins(cls):
        winfixture.kill_from(cls.root)

    TIMEOUT = 180
    # The stand-in editor traces its steps on the error output.
    STAND_IN_LINES = "editor: "

    @classmethod
    def run_env(cls, plan=None):
        """The environment that gives the stand-in editor the steps `plan` (None: none)."""
        env = dict(os.environ)
        if plan is not None:
            plan_file = os.path.join(cls.root, "plan.txt")
            with open(plan_file, "w", encoding="utf-8") as f:
                # A first pause, as any user makes, before the first save (see the Linux
                # editor tests).
                f.write("".join(step + "\n" for step in ["wait 1"] + plan))
            env["ONDIX_FAKE_EDITOR_PLAN"] = host_path(plan_file)
        return env

    def edit_text(self):
        """The pad's bytes as the editor got them."""
        copy = os.path.join(self.root, "initial.txt")
        if os.path.exists(copy):
            os.remove(copy)
        self.ondix("edit", plan=["copy " + host_path(copy), "exit 0"])
        with open(copy, "rb") as f:
            return f.read()

    def status_of(self, name):
        for line in self.ondix("ls").splitlines():
            words = line.split()
            if len(words) >= 3 and words[-1] == name:
                return words[0]
        return None

    def test_editor_values_with_arguments_and_blanks(self):
        """`editor` is read by the Windows command-line rules: a quoted path with blanks
        and arguments after it; a path with blanks named whole, unquoted, runs as it is."""
        blank_dir = os.path.join(self.root, "my tools")
        os.makedirs(blank_dir, exist_ok=True)
        shutil.copy2(EDITOR, blank_dir)
        blank_editor = host_path(os.path.join(blank_dir, "editor.exe"))
        words = os.path.join(self.root, "words.txt")
        settings = "[Global]\nVACPath = %s\nSoXPath = %s\neditor = %s\n"
        def ini_quoted(value):
            return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
        cases = [
            (ini_quoted('"%s" --flag "two words"' % blank_editor), ["--flag", "two words"]),
            (blank_editor, []),
            (blank_editor[:-len(".exe")], []),
        ]
        try:
            for value, expected in cases:
                with self.subTest(value):
                    if os.path.exists(words):
                        os.remove(words)
                    winfixture.write_user(self.prog, settings % (
                        host_path(self.vacdir), host_path(self.soxdir), value))
                    out = self.ok("edit", plan=["args " + host_path(words), "exit 0"])
                    self.assertTrue(os.path.exists(words), out)
                    with open(words, encoding="utf-8") as f:
                        self.assertEqual(f.read().splitlines(), expected)
        finally:
            winfixture.write_user(self.prog, settings % (
                host_path(self.vacdir), host_path(self.soxdir),
                host_path(os.path.join(self.editordir, "editor"))))

    def test_bang_stops_and_starts_a_vac_repeater(self):
        self.ok("mme", "l1", "mapper", ":hall")
        self.assertEqual(self.status_of("hall"), "Running")
        raw = self.edit_text()
        self.assertIn(b"\r\n", raw, "written in text mode for Notepad")
        lines = raw.decode("utf-8").replace("\r\n", "\n").split("\n")
        self.assertEqual(lines[0], "# Ondix repeater editor: Save to apply updates, close to "
                                   "return to Ondix.")
        hall = [l for l in lines if l.startswith("hall: MME ")]
        self.assertEqual(len(hall), 1, lines)
        hall = hall[0]

        out = flat(self.ondix("edit", plan=["replace hall: \t!hall: ", "save crlf", "wait 1.5",
                                            "exit 0"]))
        launch_text = hall[len("hall: "):].strip() + " :hall"
        self.assertIn("Stopping " + " ".join(launch_text.split()), out)
        self.assertNotIn("Closing", out)
        self.assertNotIn("Running", out)
        self.assertEqual(self.status_of("hall"), "Stopped")
        self.assertIn(b"!hall: MME ", self.edit_text())

        out = flat(self.ondix("edit", plan=["replace !hall: \thall: ", "save crlf", "wait 1.5",
                                            "exit 0"]))
        self.assertIn("Starting " + " ".join(launch_text.split()), out)
        self.assertNotIn("Closing", out)
        self.assertEqual(self.status_of("hall"), "Running")

    def test_deleted_line_closes_and_added_line_launches(self):
        self.ok("mme", "l1", "mapper", ":gone")
        text = self.edit_text().decode("utf-8").replace("\r\n", "\n")
        gone = [l for l in text.split("\n") if l.startswith("gone: ")][0]
        new_text = text.replace(gone + "\n", "") + "SoX in.wav out.wav :added\n"
        escaped = new_text.replace("\\", "\\\\").replace("\n", "\\n")
        out = flat(self.ondix("edit", plan=["set " + escaped, "save crlf", "wait 2", "exit 0"]))
        self.assertIn("Closing MME", out)
        self.assertIn("Running SoX in.wav out.wav :added", out)
        self.assertIsNone(self.status_of("gone"))
        self.assertEqual(self.status_of("added"), "Running")


if __name__ == "__main__":
    unittest.main()
