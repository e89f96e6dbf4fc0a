"""Ondix processes changing the user file at the same moment, through the real program:
each change holds the file's lock from re-reading to writing, so none is lost."""
import concurrent.futures
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402
from test_userfile import UserFileTestCase, aliases_in  # noqa: E402


class ParallelChanges(UserFileTestCase):
    def test_parallel_alias_commands_all_keep_their_entry(self):
        # Each process re-reads, changes and writes the file; without one lock across the
        # whole cycle some of them write over the others' entries.
        # (Under Wine one round: each Windows process starts slowly.)
        rounds, width = (1, 25) if ondixtest.UNDER_WINE else (3, 25)
        with concurrent.futures.ThreadPoolExecutor(width) as pool:
            for r in range(rounds):
                names = ["r%dn%d" % (r, i) for i in range(width)]
                results = list(pool.map(
                    lambda n: self.run_ondix("alias", n, "print", n), names))
                for name, result in zip(names, results):
                    self.assertEqual((result.status, result.stderr), (0, ""), name)
                    self.assertIn(name + " aliased to print " + name, result.stdout)
        aliases = aliases_in(self.user_text())
        expected = {"r%dn%d" % (r, i): "print r%dn%d" % (r, i)
                    for r in range(rounds) for i in range(width)}
        expected["keep"] = "print kept"
        missing = sorted(set(expected) - set(aliases))
        self.assertEqual(missing, [], "lost entries")
        self.assertEqual(aliases, expected)
        self.assertEqual(self.run_ondix("r0n7").stdout, "r0n7\n")


if __name__ == "__main__":
    unittest.main()
