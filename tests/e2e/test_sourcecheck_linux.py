"""scripts/check_sources.py, which the build runs before it compiles: an include that
climbs with ".." and a kind folder without its registration line each fail it with a
line naming the file and the fault; a tree without them passes, and so does this
repository's own src/ with the layers CMakeLists.txt gives."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "check_sources.py")
LAYERS = ["failures", "platform", "corekit", "repeaters", "commands", "editor", "watch"]

REGISTRATION = """#include "repeaterkinds.h"
#define ONDIX_REPEATER_KINDS(KIND) \\
  KIND(sox, registerSoXRepeaterKind) \\
  KIND(loop, registerLoopRepeaterKind) \\
  /* the end of the list */
"""


def check(src, layers=LAYERS):
    return subprocess.run([sys.executable, SCRIPT, src] + layers, capture_output=True,
                          text=True)


class SourceCheck(unittest.TestCase):
    def setUp(self):
        self.src = tempfile.mkdtemp(prefix="ondix-srccheck-")
        self.addCleanup(shutil.rmtree, self.src)
        for layer in LAYERS:
            self.write(layer + "/x.h", '#pragma once\n#include "failures/failures.h"\n')
        for kind in ("sox", "loop"):
            self.write(kind + "/%skind.cpp" % kind,
                       '#include "repeaters/repeater.h"\n#include <vector>\n')
        self.write("repeaterkinds.cpp", REGISTRATION)
        # Dots that do not climb: a file name with dots, a relative name without "..".
        self.write("commands/a..b.h", "#pragma once\n")
        self.write("commands/y.cpp", '#include "commands/a..b.h"\n#include "x.h"\n')

    def write(self, name, text):
        path = os.path.join(self.src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_a_tree_of_layers_and_registered_kinds_passes(self):
        r = check(self.src)
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_each_climbing_include_fails_with_its_file_and_line(self):
        cases = [
            ("sox/soxkind.cpp", '#include "../commands/x.h"\n', "../commands/x.h"),
            ("sox/soxkind.cpp", '#include "repeaters/../commands/launchcommand.h"\n',
             "repeaters/../commands/launchcommand.h"),
            ("repeaters/z.h", "#pragma once\n  #  include <repeaters/../watch/x.h>\n",
             "repeaters/../watch/x.h"),
            ("loop/w.cpp", '#include "loop\\..\\editor\\x.h"\n', "loop\\..\\editor"),
            ("commands/deep/v.h", '// a comment\n#include "..\\x.h"\n', "..\\x.h"),
        ]
        for name, text, shown in cases:
            with self.subTest(include=text.strip()):
                path = os.path.join(self.src, name)
                kept = open(path).read() if os.path.exists(path) else None
                self.write(name, text)
                r = check(self.src)
                self.assertEqual(r.returncode, 1, r.stderr)
                line = text.count("\n", 0, text.index("include"))
                self.assertIn("%s:%d: an include may not climb" % (path, line + 1), r.stderr)
                self.assertIn(shown, r.stderr)
                if kept is None:
                    os.remove(path)
                else:
                    self.write(name, kept)
        self.assertEqual(check(self.src).returncode, 0)

    def test_a_kind_folder_without_its_line_fails_naming_folder_and_file(self):
        self.write("pipe/pipekind.cpp", '#include "repeaters/repeater.h"\n')
        r = check(self.src)
        self.assertEqual(r.returncode, 1)
        self.assertIn("the folder pipe is no layer", r.stderr)
        self.assertIn('no line "KIND(pipe, ...)" in %s'
                      % os.path.join(self.src, "repeaterkinds.cpp"), r.stderr)
        self.write("repeaterkinds.cpp", REGISTRATION.replace(
            "  /* the end", "  KIND(pipe, registerPipeRepeaterKind) \\\n  /* the end"))
        self.assertEqual(check(self.src).returncode, 0)

    def test_a_line_without_its_folder_and_a_missing_file_fail(self):
        shutil.rmtree(os.path.join(self.src, "loop"))
        r = check(self.src)
        self.assertEqual(r.returncode, 1)
        self.assertIn("repeaterkinds.cpp:4: the kind loop has no folder", r.stderr)
        os.remove(os.path.join(self.src, "repeaterkinds.cpp"))
        r = check(self.src)
        self.assertEqual(r.returncode, 1)
        self.assertIn("the folder sox is no layer", r.stderr)

    def test_every_fault_is_told_not_only_the_first(self):
        self.write("sox/soxkind.cpp", '#include "../x.h"\n')
        self.write("loop/a.cpp", '#include "../y.h"\n')
        self.write("pipe/b.cpp", "\n")
        r = check(self.src)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(len(r.stderr.splitlines()), 3, r.stderr)

    def test_the_repository_passes_with_the_layers_of_its_build(self):
        cmake = open(os.path.join(ROOT, "CMakeLists.txt")).read()
        layers = re.search(r"set\(ondix_layers ([^)]*)\)", cmake).group(1).split()
        self.assertIn("repeaters", layers)
        r = check(os.path.join(ROOT, "src"), layers)
        self.assertEqual((r.returncode, r.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
