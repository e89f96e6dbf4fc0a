"""Runs one end-to-end test file for CTest and reports skips honestly.

Exit status: 0 when every test ran and passed; 77 (CTest's skip code) when nothing
failed but some test could not run, with the reasons on standard output; 1 on a
failure. Under CI (CI=true) a test that cannot run is a failure: CI provides the sound
server, Wine and the display, so a skip there means the run is broken.
"""
import os
import sys
import unittest

SKIPPED = 77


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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
