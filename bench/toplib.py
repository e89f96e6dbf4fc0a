"""The measurements of bench/top.sh: ondix top in a pseudo terminal, its CPU and the
server's, and the time from a tone's unmute to the meter showing it.

    python3 toplib.py ONDIX WORK SECONDS TRIALS
(PULSE_SERVER and APPDATA in the environment reach the private server and files.)"""
import os
import pty
import re
import select
import statistics
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")
ROW = re.compile(r"(-inf|-?\d+\.\d)\s+\d+ ms")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def server_pid():
    out = subprocess.run(["pgrep", "-x", "pulseaudio"], capture_output=True, text=True).stdout
    return int(out.split()[0])


class View:
    def __init__(self, exe, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execv(exe, [exe, "top"])
        self.out = b""

    def pump(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if ready:
            try:
                self.out += os.read(self.fd, 1 << 16)
            except OSError:
                pass

    def frame(self):
        text = self.out.decode(errors="replace")
        end = text.rfind("\x1b[J")
        start = text.rfind("\x1b[H", 0, end)
        return text[start + 3:end].replace("\x1b[K", "").split("\r\n") if start >= 0 else []

    def level(self, name):
        for line in self.frame():
            if f" {name} " in line:
                m = ROW.search(line)
                if m:
                    return -999.0 if m.group(1) == "-inf" else float(m.group(1))
        return None

    def end(self):
        os.write(self.fd, b"q")
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def wait_for(view, condition, limit=10):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        view.pump(0.01)
        if condition():
            return time.monotonic()
    raise SystemExit("bench: the view never showed what was awaited")


def pactl(*args):
    return subprocess.run(["pactl", *args], capture_output=True, text=True, check=True).stdout


def tone_player_input():
    """The sink input of the tone player (the one sox stream not started by Ondix)."""
    out = pactl("list", "sink-inputs")
    for block in out.split("Sink Input #")[1:]:
        if "ondix." not in block:
            return block.split()[0]
    raise SystemExit("bench: no tone player")


def main():
    exe, work, seconds, trials = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
    server = server_pid()
    # The server alone, then with the view beside it.
    before = cpu_seconds(server)
    time.sleep(seconds)
    alone = (cpu_seconds(server) - before) / seconds * 100
    view = View(exe, work)
    wait_for(view, lambda: (view.level("bench1") or -999) > -20)
    time.sleep(2)  # past the start
    start, view_start, server_start = time.monotonic(), cpu_seconds(view.pid), cpu_seconds(server)
    while time.monotonic() - start < seconds:
        view.pump(0.5)
        view.out = view.out[-200000:]
    spent = time.monotonic() - start
    view_cpu = (cpu_seconds(view.pid) - view_start) / spent * 100
    with_view = (cpu_seconds(server) - server_start) / spent * 100
    print(f"CPU over {spent:.0f} s: top {view_cpu:.2f} % of one core; sound server "
          f"{alone:.1f} % without the view, {with_view:.1f} % with it")

    player = tone_player_input()
    times = []
    for _ in range(trials):
        pactl("set-sink-input-mute", player, "1")
        wait_for(view, lambda: (view.level("bench1") or 0) < -60)
        pactl("set-sink-input-mute", player, "0")
        unmuted = time.monotonic()
        seen = wait_for(view, lambda: (view.level("bench1") or -999) > -20)
        times.append(seen - unmuted)
    view.end()
    ms = sorted(t * 1000 for t in times)
    print(f"tone to meter over {trials} unmutes: median {statistics.median(ms):.0f} ms, "
          f"smallest {ms[0]:.0f} ms, largest {ms[-1]:.0f} ms")


if __name__ == "__main__":
    main()
