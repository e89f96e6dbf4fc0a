"""The Debian package: built from this build by CPack, unpacked into a scratch root with
dpkg -x, and its program run through the /usr/bin link; its control fields, manual
page and completion checked; lintian run on it where installed."""
import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import ondixtest

BUILD = os.path.dirname(os.path.abspath(ondixtest.BIN)) if ondixtest.BIN else ""
HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "..", "..", "src", "appinfo.h"), encoding="utf-8") as f:
    VERSION = re.search(r'kVersion = "([^"]+)"', f.read()).group(1)
NEEDED = ("cpack", "dpkg-deb", "dpkg-shlibdeps")
AVAILABLE = (ondixtest.TARGET == "posix" and os.path.exists(os.path.join(BUILD, "CPackConfig.cmake"))
             and all(shutil.which(p) for p in NEEDED))


@unittest.skipUnless(AVAILABLE, "needs the posix build, CPack and dpkg-dev")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ondix-deb-")
        r = subprocess.run(["cpack", "-G", "DEB", "--config",
                            os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work],
                           capture_output=True, text=True, timeout=300)
        debs = glob.glob(os.path.join(cls.work, "*.deb"))
        if r.returncode != 0 or len(debs) != 1:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise AssertionError("cpack failed:\n" + r.stdout + r.stderr)
        cls.deb = debs[0]
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True, timeout=60)
        cls.home = os.path.join(cls.work, "home")
        os.makedirs(os.path.join(cls.home, "appdata"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run_installed(self, *args, program=None):
        env = dict(os.environ, HOME=self.home, APPDATA=os.path.join(self.home, "appdata"))
        return subprocess.run([program or self.path("usr", "bin", "ondix"), *args],
                              capture_output=True, text=True, env=env, timeout=60,
                              stdin=subprocess.DEVNULL, cwd=self.work)

    @staticmethod
    def write(path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_file_name_and_control_fields(self):
        self.assertRegex(os.path.basename(self.deb), rf"^ondix_{re.escape(VERSION)}_\w+\.deb$")
        self.assertEqual(self.field("Package"), "ondix")
        self.assertEqual(self.field("Version"), VERSION)
        depends = self.field("Depends")
        self.assertIn("libc6", depends)
        recommends = [w.strip() for w in self.field("Recommends").split(",")]
        for library in ("sox", "libpulse0", "libedit2", "libcurl4"):
            self.assertIn(library, recommends)
            # Loaded when first needed: the program starts without them.
            self.assertNotIn(library, depends)

    def test_layout(self):
        link = self.path("usr", "bin", "ondix")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "../lib/ondix/ondix")
        for part in (("usr", "lib", "ondix", "ondix"),
                     ("usr", "lib", "ondix", "ondix_defaults.ini"),
                     ("usr", "share", "man", "man1", "ondix.1.gz"),
                     ("usr", "share", "bash-completion", "completions", "ondix"),
                     ("usr", "share", "doc", "ondix", "README.md"),
                     ("usr", "share", "doc", "ondix", "copyright"),
                     ("usr", "share", "doc", "ondix", "changelog.gz")):
            self.assertTrue(os.path.isfile(self.path(*part)), "/".join(part))

    def test_version_through_the_link(self):
        r = self.run_installed("--version")
        self.assertEqual((r.returncode, r.stdout), (0, f"Ondix revision {VERSION}\n"), r.stderr)

    def test_defaults_file_found_beside_the_real_program(self):
        # An alias in the installed defaults file answers through the /usr/bin link.
        defaults = self.path("usr", "lib", "ondix", "ondix_defaults.ini")
        with open(defaults, encoding="utf-8") as f:
            shipped = f.read()
        self.addCleanup(self.write, defaults, shipped)
        with open(defaults, "a", encoding="utf-8") as f:
            f.write("\n[Aliases]\nfromdefaults = print read from the defaults file\n")
        r = self.run_installed("fromdefaults")
        self.assertEqual((r.returncode, r.stdout), (0, "read from the defaults file\n"), r.stderr)
        # A program with no defaults file beside it does not start: the check above means
        # something.
        lone = os.path.join(self.work, "lone")
        os.makedirs(lone, exist_ok=True)
        shutil.copy2(self.path("usr", "lib", "ondix", "ondix"), lone)
        r = self.run_installed("print", "x", program=os.path.join(lone, "ondix"))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("ondix_defaults.ini", r.stderr)

    def test_manual_page(self):
        with gzip.open(self.path("usr", "share", "man", "man1", "ondix.1.gz"), "rt") as f:
            page = f.read()
        self.assertRegex(page, r'\.TH ONDIX "?1"?')
        for part in ("\\-\\-version", "\\-\\-help", ".SH FILES", "ondix_defaults.ini",
                     "ondix.ini", ".SH ENVIRONMENT", "APPDATA", "XDG_CONFIG_HOME", VERSION):
            self.assertIn(part, page)
        if shutil.which("man"):
            r = subprocess.run(["man", "-l", self.path("usr", "share", "man", "man1",
                                                       "ondix.1.gz")],
                               capture_output=True, text=True, timeout=60,
                               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
            self.assertEqual(r.returncode, 0, r.stderr)
            shown = re.sub(".\b", "", r.stdout)
            for part in ("SYNOPSIS", "ondix [--help | --version | COMMAND", "FILES",
                         "ENVIRONMENT", "/usr/lib/ondix/ondix_defaults.ini"):
                self.assertIn(part, shown)

    def test_completion_is_the_one_of_the_source(self):
        with open(self.path("usr", "share", "bash-completion", "completions", "ondix")) as f:
            installed = f.read()
        with open(os.path.join(HERE, "..", "..", "packaging", "ondix.bash-completion")) as f:
            self.assertEqual(installed, f.read())

    def test_lintian_finds_no_error(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        r = subprocess.run(["lintian", "--fail-on", "error", "--no-tag-display-limit", self.deb],
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotRegex(r.stdout, r"(?m)^E: ")


if __name__ == "__main__":
    unittest.main()
