"""The Windows zip: built from this build by CPack, one folder holding the program, its
defaults file and the README as text, nothing else; the unzipped program runs."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import ondixtest

BUILD = os.path.dirname(os.path.abspath(ondixtest.BIN)) if ondixtest.BIN else ""
HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "..", "..", "src", "appinfo.h"), encoding="utf-8") as f:
    VERSION = re.search(r'kVersion = "([^"]+)"', f.read()).group(1)
AVAILABLE = (ondixtest.TARGET == "win32" and shutil.which("cpack") is not None
             and os.path.exists(os.path.join(BUILD, "CPackConfig.cmake")))
FOLDER = f"ondix-{VERSION}-win64"


@unittest.skipUnless(AVAILABLE, "needs the Windows build and CPack")
class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ondix-zip-")
        r = subprocess.run(["cpack", "-G", "ZIP", "--config",
                            os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work],
                           capture_output=True, text=True, timeout=300)
        cls.zip = os.path.join(cls.work, FOLDER + ".zip")
        if r.returncode != 0 or not os.path.exists(cls.zip):
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError("cpack failed:\n" + r.stdout + r.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_one_folder_with_program_defaults_and_readme(self):
        with zipfile.ZipFile(self.zip) as z:
            files = sorted(n for n in z.namelist() if not n.endswith("/"))
            readme = z.read(FOLDER + "/README.txt").decode("utf-8")
        self.assertEqual(files, [FOLDER + "/README.txt", FOLDER + "/ondix.exe",
                                 FOLDER + "/ondix_defaults.ini"])
        self.assertIn("# Ondix", readme)

    def test_unzipped_program_runs_with_its_defaults_file(self):
        unzipped = os.path.join(self.work, "unzipped")
        with zipfile.ZipFile(self.zip) as z:
            z.extractall(unzipped)
        program = os.path.join(unzipped, FOLDER, "ondix.exe")
        r = ondixtest.run(["--version"], program=program)
        self.assertEqual((r.status, r.stdout), (0, f"Ondix revision {VERSION}\n"), r.stderr)
        appdata = os.path.join(self.work, "appdata")
        os.makedirs(appdata, exist_ok=True)
        r = ondixtest.run(["print", "hello"], program=program,
                          env={"APPDATA": ondixtest.target_path(appdata)})
        self.assertEqual((r.status, r.stdout), (0, "hello\n"), r.stderr)


if __name__ == "__main__":
    unittest.main()
