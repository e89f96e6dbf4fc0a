"""`ondix watch` run in the background by the end-to-end tests, and its timed event lines."""
import queue
import re
import signal
import subprocess
import threading
import time

# An event line: the local time, then the event.
STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$")


class Watcher:
    """`ondix watch FILE` in the background; its event lines arrive in a queue."""

    def __init__(self, exe, path, env, cwd, new_group=False):
        self.proc = subprocess.Popen([exe, "watch", path], env=env, cwd=cwd,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True,
                                     process_group=0 if new_group else None)
        self.lines = queue.Queue()
        self.seen = []
        self.raw = []  # every line as written, time included
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _next_line(self, end):
        """The next line written before the time `end`; None once it ends or time is up."""
        try:
            return self.lines.get(timeout=max(0.01, end - time.time()))
        except queue.Empty:
            return None

    def expect(self, pattern, timeout=20):
        """The event (without its time) of the next line matching `pattern`."""
        end = time.time() + timeout
        while time.time() < end:
            line = self._next_line(end)
            if line is None:
                break
            self.raw.append(line)
            m = STAMP.match(line)
            event = m.group(1) if m else line
            self.seen.append((time.time(), event))
            if re.search(pattern, event):
                return event
        raise AssertionError(f"no line matching {pattern!r}; so far:\n" +
                             "\n".join(e for _, e in self.seen))

    def drain(self, seconds):
        """The events that arrive within `seconds`."""
        got = []
        end = time.time() + seconds
        while time.time() < end:
            line = self._next_line(end)
            if line is None:
                break
            m = STAMP.match(line)
            got.append(m.group(1) if m else line)
        self.seen.extend((time.time(), e) for e in got)
        return got

    def stop(self, ending=signal.SIGKILL):
        """Ends the watcher with `ending` (killed when it has not ended 10 s later)."""
        if self.proc.poll() is None:
            self.proc.send_signal(ending)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
