"""The repeater editor in the Windows build, run under Wine: the stand-in editor.exe of the
fixtures (it follows a plan file) drives edit; the stand-in Audio Repeater programs and
the stand-in sox.exe are the repeaters. A "!" put in front of a VAC repeater's line stops
it and taking it away starts it again, with no close or launch; a deleted line closes its
repeater and an added SoX line launches one; the pad is written for Notepad (CR LF)."""
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest

BIN = os.environ.get("ONDIX_BIN", "")
RUNNER = shlex.split(os.environ.get("ONDIX_RUNNER", ""))
TARGET = os.environ.get("ONDIX_TARGET", "")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
STAND_INS = [os.path.join(FIXTURES, n) for n in ("audiorepeater.exe", "audiorepeater_ks.exe")]
FAKE_SOX = os.path.join(FIXTURES, "sox.exe")
EDITOR = os.path.join(FIXTURES, "editor", "editor.exe")
AVAILABLE = (TARGET == "win32" and bool(BIN) and os.path.exists(EDITOR)
             and all(os.path.exists(p) for p in STAND_INS + [FAKE_SOX])
             and (not RUNNER or bool(os.environ.get("DISPLAY"))))


def host_path(path):
    """A path as the program sees it (a Wine drive path when run through Wine)."""
    if RUNNER:
        return "Z:" + os.path.abspath(path).replace("/", "\\")
    return path


def flat(text):
    """Output with blanks collapsed: messages are wrapped to the console's width."""
    return " ".join(text.split())


@unittest.skipUnless(AVAILABLE, "needs the Windows build, the stand-in editor, Audio Repeaters "
                                "and sox.exe, and (under Wine) a display")
class EditOnWindows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ondix-editwin-")
        cls.prog = os.path.join(cls.root, "prog")
        cls.vacdir = os.path.join(cls.root, "vac")
        cls.soxdir = os.path.join(cls.root, "sox")
        cls.editordir = os.path.join(cls.root, "editor")
        for d in (cls.prog, cls.vacdir, cls.soxdir, cls.editordir):
            os.makedirs(d)
        cls.exe = os.path.join(cls.prog, "ondix.exe")
        shutil.copy2(BIN, cls.exe)
        shutil.copy2(os.path.join(os.path.dirname(BIN), "ondix_defaults.ini"), cls.prog)
        for p in STAND_INS:
            shutil.copy2(p, cls.vacdir)
        shutil.copy2(FAKE_SOX, cls.soxdir)
        shutil.copy2(EDITOR, cls.editordir)
        # Portable use; the editor named without its extension gets ".exe".
        with open(os.path.join(cls.prog, "ondix.ini"), "w", newline="\r\n") as f:
            f.write("[Global]\nVACPath = %s\nSoXPath = %s\neditor = %s\n"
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
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    cmd = f.read().decode("utf-8", "replace")
            except OSError:
                continue
            if cls.root in cmd or host_path(cls.root) in cmd:
                try:
                    os.kill(int(entry), signal.SIGKILL)
                except OSError:
                    pass

    @classmethod
    def ondix(cls, *args, plan=None, timeout=180):
        """The program's output (through a file: a program started under Wine may keep the
        starter's output pipe open for as long as it runs)."""
        env = dict(os.environ)
        if plan is not None:
            plan_file = os.path.join(cls.root, "plan.txt")
            with open(plan_file, "w", encoding="utf-8") as f:
                # A first pause, as any user makes, before the first save (see the Linux
                # editor tests).
                f.write("".join(step + "\n" for step in ["wait 1"] + plan))
            env["ONDIX_FAKE_EDITOR_PLAN"] = host_path(plan_file)
        with tempfile.TemporaryFile(dir=cls.root) as out:
            subprocess.run(RUNNER + [cls.exe] + list(args), stdout=out,
                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                           cwd=cls.root, timeout=timeout)
            out.seek(0)
            return out.read().decode("utf-8", "replace").replace("\r\n", "\n")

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

    def test_bang_stops_and_starts_a_vac_repeater(self):
        out = self.ondix("mme", "l1", "mapper", ":hall")
        self.assertNotIn("Error", out)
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
        self.assertNotIn("Error", self.ondix("mme", "l1", "mapper", ":gone"))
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
