"""Helpers for end-to-end tests that drive the built program.

CTest sets ONDIX_BIN (the program), ONDIX_RUNNER (the emulator for the Windows build,
empty natively), ONDIX_TARGET (posix or win32) and ONDIX_FIXTURES.

    import ondixtest
    status, out, err = ondixtest.run(["print", "hello"])
    with ondixtest.Sandbox() as box:        # private copy of the program + APPDATA
        box.write_user("[Aliases]\\nhi = print hi\\n", portable=True)
        status, out, err = box.run(["hi"])

Output is decoded as UTF-8 with CRLF turned into LF.
"""
import os
import resource
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest
from typing import NamedTuple

BIN = os.environ.get("ONDIX_BIN", "")
RUNNER = shlex.split(os.environ.get("ONDIX_RUNNER", ""))
TARGET = os.environ.get("ONDIX_TARGET") or ("win32" if BIN.endswith(".exe") else "posix")
FIXTURES = os.environ.get("ONDIX_FIXTURES", "")
UNDER_WINE = TARGET == "win32" and bool(RUNNER)
# A sanitizer build (address, thread) whose run time reserves a vast address space.
SANITIZED = bool(os.environ.get("ONDIX_SANITIZE"))
DEFAULT_TIMEOUT = 180  # the first Wine start of a run boots Wine's services


class Result(NamedTuple):
    status: int
    stdout: str
    stderr: str


def target_path(path):
    """A host path as the program sees it: under Wine a Z: drive path."""
    path = os.path.abspath(path)
    if UNDER_WINE:
        return "Z:" + path.replace("/", "\\")
    return path


def _winenv_tool():
    tool = os.environ.get("ONDIX_WINENV")
    if tool:
        return tool
    build = os.path.dirname(os.path.abspath(BIN))
    return os.path.join(build, "tools", "winenv.exe")


def _decode(data):
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


def _address_space_limit(limit):
    """A function for preexec_fn that caps the child's address space at `limit` bytes."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def run(args=(), stdin=None, env=None, program=None, cwd=None, timeout=DEFAULT_TIMEOUT,
        memory_limit=None, output_files=False):
    """Runs the program (ONDIX_BIN unless `program` is given) with `args`.

    stdin: text (UTF-8) or bytes fed to standard input; None gives an empty input.
    env: variables to set for the program (a value None removes one). Under Wine they
    reach the Windows program even where Wine sets its own (APPDATA, ...).
    memory_limit: bytes of address space the program may take (native build only: Wine
    needs far more address space than the Windows program uses, and so does a sanitizer
    build for its shadow memory).
    output_files: the output streams go through files, not pipes: under Wine a program
    that the run starts (a repeater) keeps the starter's pipes open for as long as it runs.
    Gives Result(status, stdout, stderr).
    """
    program = program or BIN
    if not program:
        raise RuntimeError("ONDIX_BIN is not set")
    full_env = dict(os.environ)
    full_env["WINEDEBUG"] = "-all"
    env = dict(env or {})
    for name, value in env.items():
        if value is None:
            full_env.pop(name, None)
        else:
            full_env[name] = value
    command = list(RUNNER)
    if UNDER_WINE and any(v is not None for v in env.values()):
        # Wine replaces some variables from its prefix; winenv sets them once more inside.
        full_env["ONDIX_WINENV_SET"] = "\n".join(
            f"{k}={v}" for k, v in env.items() if v is not None)
        command += [_winenv_tool(), target_path(program)]
    else:
        command.append(program)
    command += list(args)
    if isinstance(stdin, str):
        stdin = stdin.encode("utf-8")
    limit = (_address_space_limit(memory_limit)
             if memory_limit and not UNDER_WINE and not SANITIZED else None)
    if output_files:
        return run_through_files(command, stdin=stdin, env=full_env, cwd=cwd, timeout=timeout,
                                 preexec_fn=limit)
    proc = subprocess.run(command, input=stdin if stdin is not None else b"",
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=full_env, cwd=cwd, timeout=timeout, preexec_fn=limit)
    return Result(proc.returncode, _decode(proc.stdout), _decode(proc.stderr))


def run_through_files(command, stdin=None, env=None, cwd=None, timeout=DEFAULT_TIMEOUT,
                      stderr=subprocess.PIPE, preexec_fn=None):
    """Runs `command` with its output streams going to files (in `cwd`) and `stdin` (text
    or bytes; None: no input); gives Result(status, stdout, stderr). `stderr`
    subprocess.STDOUT gives both streams in stdout, subprocess.DEVNULL drops the error
    stream."""
    if isinstance(stdin, str):
        stdin = stdin.encode("utf-8")
    feed = {"input": stdin} if stdin is not None else {"stdin": subprocess.DEVNULL}
    with tempfile.TemporaryFile(dir=cwd) as out, tempfile.TemporaryFile(dir=cwd) as err:
        proc = subprocess.run(command, **feed, stdout=out,
                              stderr=err if stderr == subprocess.PIPE else stderr,
                              env=env, cwd=cwd, timeout=timeout, preexec_fn=preexec_fn)
        out.seek(0)
        err.seek(0)
        return Result(proc.returncode, _decode(out.read()), _decode(err.read()))


def wait_until(condition, timeout, what):
    """Looks at `condition()` ten times a second until it is true; fails naming `what`
    after `timeout` seconds."""
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.1)


def start_or_skip(server):
    """Starts a private sound server of the fixtures (missing, start, stop, name) and
    gives it back; where it is not installed or does not start here, skips the class."""
    missing = server.missing()
    if missing:
        raise unittest.SkipTest(f"{server.name} is not installed: " + ", ".join(missing))
    try:
        return server.start()
    except Exception as e:  # noqa: BLE001 - a server that cannot start here skips
        server.stop()
        raise unittest.SkipTest(f"{server.name} did not start here: {e}")


class Sandbox:
    """A private "install": a temp folder `app` holding a copy of the program and its
    defaults file, and an empty per-user base folder `appdata` given to the program as
    APPDATA (HOME and XDG_CONFIG_HOME point inside the sandbox too, so no real user
    folder is ever touched). Use as a context manager, or call cleanup()."""

    def __init__(self, defaults=None):
        self.root = tempfile.mkdtemp(prefix="ondix-e2e-")
        self.app_dir = os.path.join(self.root, "app")
        self.appdata_dir = os.path.join(self.root, "appdata")
        self.home_dir = os.path.join(self.root, "home")
        for d in (self.app_dir, self.appdata_dir, self.home_dir):
            os.makedirs(d)
        self.program = os.path.join(self.app_dir, os.path.basename(BIN))
        shutil.copy2(BIN, self.program)
        shipped = os.path.join(os.path.dirname(os.path.abspath(BIN)), "ondix_defaults.ini")
        if defaults is None:
            shutil.copy2(shipped, self.defaults_file)
        else:
            self.write(self.defaults_file, defaults)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    @property
    def defaults_file(self):
        return os.path.join(self.app_dir, "ondix_defaults.ini")

    @property
    def portable_user_file(self):
        return os.path.join(self.app_dir, "ondix.ini")

    @property
    def per_user_folder(self):
        return os.path.join(self.appdata_dir, "ondix")

    @property
    def per_user_file(self):
        return os.path.join(self.per_user_folder, "ondix.ini")

    @staticmethod
    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)

    @staticmethod
    def read(path):
        with open(path, encoding="utf-8", newline="") as f:
            return f.read().replace("\r\n", "\n")

    def write_user(self, text, portable=False):
        """Writes the user file beside the program (portable) or in the per-user folder."""
        path = self.portable_user_file if portable else self.per_user_file
        self.write(path, text)
        return path

    def env(self, **extra):
        env = {"APPDATA": target_path(self.appdata_dir)}
        if not UNDER_WINE:
            env.update(HOME=self.home_dir, XDG_CONFIG_HOME=os.path.join(self.home_dir, ".config"))
        env.update(extra)
        return env

    def run(self, args=(), stdin=None, env=None, cwd=None, timeout=DEFAULT_TIMEOUT,
            memory_limit=None, output_files=False):
        """Runs the sandbox's copy of the program with the sandbox's APPDATA (and `env`)."""
        return run(args, stdin=stdin, env=self.env(**(env or {})), program=self.program,
                   cwd=cwd or self.root, timeout=timeout, memory_limit=memory_limit,
                   output_files=output_files)
