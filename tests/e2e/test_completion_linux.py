"""Bash completion: the completion file sourced in bash, asked for candidates the way
bash asks (COMP_WORDS, COMP_CWORD), against the built program with saved repeaters."""
import os
import shutil
import subprocess
import unittest

import ondixtest
import test_console_options
from ondixtest import Sandbox

HERE = os.path.dirname(os.path.abspath(__file__))
COMPLETION = os.path.join(HERE, "..", "..", "packaging", "ondix.bash-completion")

# Two saved repeaters, one of them with a blank in its name.
SAVED = test_console_options.SAVED


@unittest.skipUnless(ondixtest.BIN and shutil.which("bash"), "needs the program and bash")
class BashCompletion(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.box.write_user(SAVED, portable=True)

    def candidates(self, *words):
        """The candidates for the last of `words` (the program's own path first)."""
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                  'COMPREPLY=(); _ondix; printf "%s\\n" "${COMPREPLY[@]}"')
        r = subprocess.run(["bash", "--norc", "-c", script, "bash", COMPLETION,
                            self.box.program, *words],
                           capture_output=True, text=True, timeout=60, cwd=self.box.root,
                           env=dict(os.environ, **self.box.env()))
        self.assertEqual(r.stderr, "")
        return [line for line in r.stdout.splitlines() if line]

    def test_command_words(self):
        self.assertEqual(self.candidates("clo"), ["close"])
        self.assertEqual(sorted(self.candidates("c")), ["clear", "close", "cls"])
        self.assertEqual(self.candidates("LAU"), ["launch"])
        everything = self.candidates("")
        for word in ("ls", "sox", "info", "help", "quit", "alias"):
            self.assertIn(word, everything)
        self.assertEqual(self.candidates("zzz"), [])

    def test_saved_names_after_the_commands_that_take_them(self):
        for command in ("launch", "close", "start", "stop", "show", "hide", "info", "delete"):
            with self.subTest(command=command):
                self.assertEqual(self.candidates(command, ""), ["desk", "My\\ Rep"])
        self.assertEqual(self.candidates("close", "M"), ["My\\ Rep"])
        self.assertEqual(self.candidates("close", "desk", "d"), ["desk"])
        self.assertEqual(self.candidates("close", "x"), [])
        self.assertEqual(self.candidates("print", ""), [])
        self.assertEqual(self.candidates("ls", ""), [])

    def test_registered_for_the_command_ondix(self):
        r = subprocess.run(["bash", "--norc", "-c", 'source "$1"; complete -p ondix', "bash",
                            COMPLETION], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.stdout.strip(), "complete -F _ondix ondix")


if __name__ == "__main__":
    unittest.main()
