"""Runs one end-to-end test file for CTest and reports skips honestly.

Exit status: 0 when every test ran and passed; 77 (CTest's skip code) when nothing
failed but some test could not run, with the reasons on standard output; 1 on a
failure. Under CI (CI=true) a test that cannot run is a failure: CI provides the sound
server, Wine and the display, so a skip there means the run is broken.

A test file of the native build runs in a process-id namespace of its own where the
system lets it make one (unshare, as root or in a user namespace of the same user): Ondix
finds SoX repeaters in the process table, so tests running beside each other would list
and close each other's repeaters. Everything the file started ends with it.
"""
import os
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77
IN_NAMESPACE = "ONDIX_E2E_PID_NAMESPACE"


def namespace_command():
    """The unshare command line that gives a new process-id namespace with its own /proc,
    or None where none can be made (not Linux, no unshare, no right to)."""
    if not sys.platform.startswith("linux") or not shutil.which("unshare"):
        return None
    base = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    tries = [base] if os.geteuid() == 0 else []
    tries.append(base[:1] + ["--user", "--map-current-user"] + base[1:])
    for command in tries:
        probe = subprocess.run(command + ["true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            return command
    return None


def init_process(run):
    """As process 1 of a namespace: runs `run` in a child and reaps every process left to
    us (the repeaters the tests started) until that child ends; gives its exit status."""
    sys.stdout.flush()
    child = os.fork()
    if child == 0:
        status = 1
        try:
            status = run()
        finally:
            sys.stdout.flush()
            sys.stderr.flush()
            os._exit(status)
    while True:
        pid, status = os.wait()
        if pid == child:
            return os.waitstatus_to_exitcode(status)


def main(path):
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    name = os.path.splitext(os.path.basename(path))[0]
    suite = unittest.defaultTestLoader.loadTestsFromName(name)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped:
        print(f"\n{len(result.skipped)} of {result.testsRun} tests could not run:")
        for test, reason in result.skipped:
            print(f"  {test.id()}: {reason}")
        if os.environ.get("CI", "").lower() == "true":
            print("CI=true: a test that cannot run fails the run")
            return 1
        return SKIPPED
    if result.testsRun == 0:
        print("no tests in " + path)
        return 1
    return 0


def isolated(path):
    """Runs the file in a namespace of its own when it belongs to the native build and one
    can be made; otherwise as it is."""
    if os.environ.get(IN_NAMESPACE):
        return init_process(lambda: main(path)) if os.getpid() == 1 else main(path)
    command = None
    if os.environ.get("ONDIX_TARGET", "posix") == "posix":
        command = namespace_command()
    if command is None:
        return main(path)
    env = dict(os.environ, **{IN_NAMESPACE: "1"})
    return subprocess.run(command + [sys.executable, os.path.abspath(__file__), path],
                          env=env).returncode


if __name__ == "__main__":
    sys.exit(isolated(sys.argv[1]))
