"""Messages at a terminal: wrapped at the terminal's width (output to a file or a pipe is
never wrapped: see test_shell)."""
import fcntl
import os
import pty
import struct
import termios
import unittest

import ondixtest


@unittest.skipUnless(ondixtest.BIN, "ONDIX_BIN is not set")
class TerminalWidth(unittest.TestCase):
    def setUp(self):
        self.box = ondixtest.Sandbox()
        self.addCleanup(self.box.cleanup)
        self.box.write_user("", portable=True)

    def test_output_to_a_terminal_wraps_at_its_width(self):
        words = ["word%d" % i for i in range(60)]
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 40, 0, 0))
                os.chdir(self.box.root)
                env = dict(os.environ, **self.box.env())
                os.execve(self.box.program, [self.box.program, "print"] + words, env)
            finally:
                os._exit(127)
        out = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the program ended and its terminal is gone
                break
            if not chunk:
                break
            out += chunk
        os.close(fd)
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        lines = out.decode().replace("\r", "").splitlines()
        self.assertGreater(len(lines), 1, lines)
        self.assertTrue(all(len(line) <= 40 for line in lines), lines)
        self.assertEqual(" ".join(lines).split(), words)


if __name__ == "__main__":
    unittest.main()
