"""Console conventions through the built program, in both builds: --help and --version,
and the machine-readable forms of the listing (ls --json, info --json, ls --saved)."""
import json
import os
import re
import unittest

import ondixtest
from ondixtest import Sandbox

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "..", "..", "src", "appinfo.h"), encoding="utf-8") as f:
    VERSION = re.search(r'kVersion = "([^"]+)"', f.read()).group(1)

SAVED = """[Repeaters]
[[desk]]
Type = SoX
Input = -d
Output = -n
Options = ""
[[My Rep]]
Type = SoX
Input = -d
Output = out.wav
Options = ""
"""


@unittest.skipUnless(ondixtest.BIN, "ONDIX_BIN is not set")
class HelpAndVersion(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)

    def test_version_names_program_and_revision_without_a_defaults_file(self):
        os.remove(self.box.defaults_file)
        r = self.box.run(["--version"])
        self.assertEqual((r.status, r.stdout, r.stderr), (0, f"Ondix revision {VERSION}\n", ""))

    def test_help_gives_command_line_use_and_the_help_listing(self):
        r = self.box.run(["--help"])
        self.assertEqual(r.status, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("Usage: ondix [--help | --version | COMMAND"),
                        r.stdout)
        for part in ("--version", "exit status", "ends with status 2",
                     "Commands (type help <command> for more):"):
            self.assertIn(part, " ".join(r.stdout.split()))
        listing = self.box.run(["help"]).stdout
        self.assertIn("ls", listing.split())
        self.assertTrue(r.stdout.endswith(listing), r.stdout)

    def test_only_the_lone_option_is_an_option(self):
        # With more words it is an ordinary command line, which matches no command.
        r = self.box.run(["--version", "x"])
        self.assertNotIn("revision", r.stdout)
        r = self.box.run(["print", "--help"])
        self.assertEqual(r.stdout, "--help\n")


@unittest.skipUnless(ondixtest.BIN, "ONDIX_BIN is not set")
class MachineReadableListing(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)

    def json_of(self, *args):
        r = self.box.run(list(args))
        self.assertEqual(r.status, 0, r.stderr)
        try:
            return json.loads(r.stdout)
        except ValueError as e:
            self.fail(f"not JSON ({e}): {r.stdout!r}")

    def test_ls_json_is_an_array_of_repeater_objects(self):
        # Repeaters of other programs' tests may be loaded; each must be a full object.
        keys = ["type", "name", "status", "description", "source", "destination", "handle"]
        for repeater in self.json_of("ls", "--json"):
            self.assertEqual(list(repeater), keys)
        self.assertEqual(self.json_of("ls", "--json", "-t", "no-device-is-called-this"), [])
        self.assertEqual(self.json_of("ls", "no-such-word", "--json"), [])

    def test_ls_json_refuses_what_ls_refuses(self):
        r = self.box.run(["ls", "--json", "-x"])
        self.assertEqual((r.status, r.stdout), (2, ""))
        self.assertTrue(r.stderr.endswith("\nUnrecognized option: -x\n"), r.stderr)

    def test_info_json_of_a_name_nothing_carries(self):
        r = self.box.run(["info", "--json", "nobody-has-this-name"])
        self.assertEqual((r.status, r.stdout), (2, ""))
        # (The first run in the sandbox also says that it made the user folder.)
        self.assertTrue(r.stderr.endswith("\nNo loaded repeater is named nobody-has-this-name\n"),
                        r.stderr)

    def test_ls_saved_prints_the_saved_names_one_a_line(self):
        self.assertEqual(self.box.run(["ls", "--saved"]).stdout, "")
        self.box.write_user(SAVED)
        r = self.box.run(["ls", "--saved"])
        self.assertEqual((r.status, r.stdout), (0, "desk\nMy Rep\n"))
        r = self.box.run(["ls", "--saved", "desk"])
        self.assertEqual((r.status, r.stdout, r.stderr), (2, "", "--saved takes no other words\n"))


if __name__ == "__main__":
    unittest.main()
