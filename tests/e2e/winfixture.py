"""The Windows build's end-to-end set-up, shared by the tests that run it (under Wine on
Linux): the fixtures' stand-ins, a portable copy of the program in a folder of the test's
own, runs whose output goes through a file, and the host processes started from a
folder.

    exe = winfixture.portable_copy(os.path.join(root, "prog"))
    out = winfixture.run_program(exe, ["ls"], cwd=root)
    out = winfixture.run_program_ok(exe, ["mme", "l1", "mapper"], cwd=root)  # or fails
"""
import os
import shlex
import shutil
import signal
import subprocess

import ondixtest

BIN = os.environ.get("ONDIX_BIN", "")
RUNNER = shlex.split(os.environ.get("ONDIX_RUNNER", ""))
TARGET = os.environ.get("ONDIX_TARGET", "")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
STAND_INS = [os.path.join(FIXTURES, n) for n in ("audiorepeater.exe", "audiorepeater_ks.exe")]
FAKE_SOX = os.path.join(FIXTURES, "sox.exe")


def available(*needed):
    """True for the Windows build with the files `needed` present and, under Wine, a
    display for the stand-ins' windows."""
    return (TARGET == "win32" and bool(BIN) and all(os.path.exists(p) for p in needed)
            and (not RUNNER or bool(os.environ.get("DISPLAY"))))


def host_path(path):
    """A path as the program sees it (a Wine drive path when run through Wine)."""
    if RUNNER:
        return "Z:" + os.path.abspath(path).replace("/", "\\")
    return path


def portable_copy(prog):
    """Copies the program and its shipped defaults into the folder `prog` (made here), so
    that its user file is prog/ondix.ini; returns the copy's path."""
    os.makedirs(prog, exist_ok=True)
    exe = os.path.join(prog, "ondix.exe")
    shutil.copy2(BIN, exe)
    shutil.copy2(os.path.join(os.path.dirname(BIN), "ondix_defaults.ini"), prog)
    return exe


def write_user(prog, text):
    """Writes the portable user file beside the program, with CR LF line ends."""
    with open(os.path.join(prog, "ondix.ini"), "w", newline="\r\n") as f:
        f.write(text)


def run_program(exe, args, cwd, env=None, stderr=subprocess.STDOUT, timeout=180):
    """The program's output. It goes through a file in `cwd`: a program started under Wine
    may keep the starter's output pipe open for as long as it runs."""
    return run_program_status(exe, args, cwd, env, stderr, timeout)[1]


def run_program_status(exe, args, cwd, env=None, stderr=subprocess.STDOUT, timeout=180):
    """The exit status and the output of run_program."""
    r = run_program_result(exe, args, cwd, env, timeout, stderr=stderr)
    return r.status, r.stdout


def run_program_result(exe, args, cwd, env=None, timeout=180, stderr=subprocess.PIPE):
    """ondixtest.Result(status, stdout, stderr) of the program, its output streams apart
    (through files, as run_program's)."""
    return ondixtest.run_through_files(RUNNER + [exe, *args], cwd=cwd, timeout=timeout,
                                       env=env if env is not None else os.environ,
                                       stderr=stderr)


def run_program_ok(exe, args, cwd, env=None, timeout=180, stand_in_lines=None):
    """The output of a run that must succeed: status 0 and nothing on the error output
    (where a failed command writes its error line) but the lines that start with
    `stand_in_lines`, written there by a stand-in the command starts; AssertionError
    otherwise."""
    r = run_program_result(exe, args, cwd, env, timeout)
    own = [l for l in r.stderr.splitlines()
           if not (stand_in_lines and l.startswith(stand_in_lines))]
    if r.status != 0 or own:
        raise AssertionError(f"ondix {' '.join(args)}: status {r.status}, error output "
                             f"{r.stderr!r}, output {r.stdout!r}")
    return r.stdout


class ProgramRuns:
    """Runs of a test class's program (cls.exe, in cls.root): `ondix` gives the output and
    the error output together, `ok` the output of a run that must succeed, `result` both
    streams apart. The keyword options of a run go to run_env, which gives its environment;
    STAND_IN_LINES starts the lines that a stand-in writes on the error output."""
    TIMEOUT = 120
    STAND_IN_LINES = None

    @classmethod
    def run_env(cls):
        return dict(os.environ)

    @classmethod
    def ondix(cls, *args, timeout=None, **options):
        return run_program(cls.exe, args, cwd=cls.root, env=cls.run_env(**options),
                           timeout=timeout or cls.TIMEOUT)

    @classmethod
    def ok(cls, *args, **options):
        return run_program_ok(cls.exe, args, cwd=cls.root, env=cls.run_env(**options),
                              timeout=cls.TIMEOUT, stand_in_lines=cls.STAND_IN_LINES)

    @classmethod
    def result(cls, *args, **options):
        return run_program_result(cls.exe, args, cwd=cls.root, env=cls.run_env(**options),
                                  timeout=cls.TIMEOUT)


def pids_from(folder, word=""):
    """The host processes whose command line names `folder` (and holds `word`): only the
    ones a test started from its own folder."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmd = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        if word in cmd and (folder in cmd or host_path(folder) in cmd):
            pids.append(int(entry))
    return sorted(pids)


def kill_from(folder, word=""):
    for pid in pids_from(folder, word):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
