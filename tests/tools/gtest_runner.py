"""Runs a whole GoogleTest binary as one CTest test and reports its skips honestly.

Usage: gtest_runner.py COMMAND... (the binary, after the emulator that runs it, if any).

Exit status: 1 when the binary failed; 77 (CTest's skip code) when every case that ran
passed but some skipped (GTEST_SKIP), with the skipped cases listed; under CI (CI=true)
a skip is a failure instead, since CI provides every facility the tests probe for; 0
otherwise.
"""
import os
import re
import subprocess
import sys

SKIPPED = 77
SKIPPED_CASE = re.compile(r"^\[  SKIPPED \] (\S+\.\S+)")


def main(command):
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    skipped = []
    for raw in proc.stdout:
        line = raw.decode("utf-8", "replace")
        sys.stdout.write(line)
        m = SKIPPED_CASE.match(line.rstrip("\r\n"))
        if m and m.group(1) not in skipped:
            skipped.append(m.group(1))
    sys.stdout.flush()
    if proc.wait() != 0:
        return 1
    if skipped:
        print(f"\n{len(skipped)} cases could not run: " + ", ".join(skipped))
        if os.environ.get("CI", "").lower() == "true":
            print("CI=true: a test that cannot run fails the run")
            return 1
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
