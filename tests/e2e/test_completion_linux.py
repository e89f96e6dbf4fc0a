"""Bash completion: the completion file sourced in bash, asked for candidates the way
bash asks (COMP_WORDS, COMP_CWORD), and typed with Tab at an interactive bash on a
pseudo terminal, against the built program with saved repeaters."""
import os
import pty
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import ondixtest
import test_console_options
from ondixtest import Sandbox

HERE = os.path.dirname(os.path.abspath(__file__))
COMPLETION = os.path.join(HERE, "..", "..", "packaging", "ondix.bash-completion")

# Saved repeaters, with a blank or an apostrophe in their names.
SAVED = test_console_options.SAVED + """[[my desk]]
Type = SoX
Input = -d
Output = -n
Options = ""
[[Bob's]]
Type = SoX
Input = -d
Output = -n
Options = ""
"""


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

    def files(self, *names):
        """Empty files (a name ending in / is a folder) in the folder bash runs in."""
        for name in names:
            path = os.path.join(self.box.root, name)
            if name.endswith("/"):
                os.makedirs(path)
            else:
                open(path, "w").close()

    def typed(self, line):
        """What bash runs for `line` completed with Tab at an interactive bash: each word
        of the completed line, as the program would get it."""
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.box.root)
                env = dict(os.environ, **self.box.env(), PS1="$ ", TERM="dumb")
                os.execve(shutil.which("bash"), ["bash", "--norc", "--noprofile", "-i"], env)
            finally:
                os._exit(127)
        self.addCleanup(os.close, fd)

        def stop():
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        self.addCleanup(stop)
        seen = b""

        def read_until(pattern, timeout=60):
            nonlocal seen
            end = time.time() + timeout
            while pattern not in seen and time.time() < end:
                ready, _, _ = select.select([fd], [], [], 0.1)
                if ready:
                    try:
                        seen += os.read(fd, 4096)
                    except OSError:
                        break
            return pattern in seen
        # The completion function, wrapped so that it leaves a mark each time it has run.
        marks = tempfile.mkdtemp(prefix="ondix-completion-")  # not among the files completed
        self.addCleanup(shutil.rmtree, marks, True)
        mark = os.path.join(marks, "completed")
        os.write(fd, ('source "%s"; show() { printf "<%%s>\\n" "$@"; echo shown; }\n'
                      % COMPLETION).encode())
        os.write(fd, ('_ondix_marked() { _ondix "$@"; local s=$?; : > "%s"; return $s; }; '
                      'eval "$(complete -p ondix | sed "s/-F _ondix /-F _ondix_marked /")"\n'
                      % mark).encode())
        os.write(fd, b"echo ready\n")
        self.assertTrue(read_until(b"ready\r\n$ "), seen)
        seen = b""
        os.write(fd, line.encode() + b"\t")
        # Once the completion function has run (the program's answers read, so that no key
        # typed after goes to the program), the line, as it stands, is run as the arguments
        # of show.
        end = time.monotonic() + 60
        while not os.path.exists(mark) and time.monotonic() < end:
            read_until(b"\0", timeout=0.05)
        self.assertTrue(os.path.exists(mark), "completion did not run: %r" % seen)
        os.write(fd, b"\x01show \x05\n")
        self.assertTrue(read_until(b"shown\r\n"), seen)
        out = seen.decode("utf-8", "replace").replace("\r", "")
        return [w[1:-1] for w in out.split("\n") if w.startswith("<") and w.endswith(">")]

    def test_names_with_blanks_and_quotes_complete_at_the_prompt(self):
        self.files("my list.txt", "sub dir/", "other.ini")
        program = self.box.program
        cases = [
            ("launch my\\ d", ["launch", "my desk"]),
            ("launch 'my d", ["launch", "my desk"]),
            ('launch "my d', ["launch", "my desk"]),
            ("close Bo", ["close", "Bob's"]),
            ("close 'Bo", ["close", "Bob's"]),
            ('info "Bo', ["info", "Bob's"]),
            ("apply my", ["apply", "my list.txt"]),
            ("watch 'my", ["watch", "my list.txt"]),
            ("autostart su", ["autostart", "sub dir/"]),
        ]
        for line, words in cases:
            with self.subTest(line=line):
                self.assertEqual(self.typed(program + " " + line), [program] + words)

    def test_quoted_words_find_their_candidates(self):
        self.assertEqual(self.candidates("launch", "My\\ R"), ["My\\ Rep"])
        self.assertEqual(self.candidates("launch", "'My R"), ["My Rep"])
        self.assertEqual(self.candidates("launch", '"My R'), ["My Rep"])
        # A closed quote is replaced with the rest of the word.
        self.assertEqual(self.candidates("launch", "'my d'"), ["my\\ desk"])
        self.assertEqual(self.candidates("close", "Bo"), ["Bob\\'s"])
        self.assertEqual(self.candidates("close", "'Bo"), ["Bob'\\''s"])
        self.assertEqual(self.candidates("close", '"Bo'), ["Bob's"])
        self.assertEqual(self.candidates("close", "My\\ X"), [])

    def test_files_after_apply_watch_and_autostart(self):
        self.files("my list.txt", "mine.ini", "other.ini")
        for command in ("apply", "watch", "autostart"):
            with self.subTest(command=command):
                self.assertEqual(sorted(self.candidates(command, "m")),
                                 ["mine.ini", "my list.txt"])
                self.assertEqual(self.candidates(command, "my\\ l"), ["my list.txt"])
        self.assertEqual(self.candidates("autostart", "o"), ["off", "other.ini"])
        self.assertEqual(self.candidates("apply", "o"), ["other.ini"])

    def test_command_words(self):
        self.assertEqual(self.candidates("clo"), ["close"])
        self.assertEqual(sorted(self.candidates("c")), ["clear", "close", "cls"])
        self.assertEqual(self.candidates("LAU"), ["launch"])
        everything = self.candidates("")
        for word in ("ls", "sox", "info", "help", "quit", "alias"):
            self.assertIn(word, everything)
        self.assertEqual(self.candidates("zzz"), [])

    def test_saved_names_after_the_commands_that_take_them(self):
        for command in ("launch", "close", "start", "stop", "show", "hide", "info", "volume",
                        "delete"):
            with self.subTest(command=command):
                self.assertEqual(self.candidates(command, ""),
                                 ["desk", "My\\ Rep", "my\\ desk", "Bob\\'s"])
        self.assertEqual(self.candidates("close", "M"), ["My\\ Rep"])
        self.assertEqual(self.candidates("close", "desk", "d"), ["desk"])
        self.assertEqual(self.candidates("close", "m"), ["my\\ desk"])
        self.assertEqual(self.candidates("close", "x"), [])
        self.assertEqual(self.candidates("print", ""), [])
        self.assertEqual(self.candidates("ls", ""), [])

    def test_registered_for_the_command_ondix(self):
        r = subprocess.run(["bash", "--norc", "-c", 'source "$1"; complete -p ondix', "bash",
                            COMPLETION], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.stdout.strip(), "complete -F _ondix ondix")


if __name__ == "__main__":
    unittest.main()
