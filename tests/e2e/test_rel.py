"""The release check (rel) in both builds, through the real program: what needs no
trust in the test authority. The shipped addresses are empty, an http:// address is
refused, a certificate from an authority the system does not trust is refused, a closed
port is a failed connection, and a server that never completes the TLS handshake is
given up after the time that help and the message name. (Under Wine the test authority cannot be trusted
without changing the Windows certificate store, so the fetches that succeed are tested
in test_rel_linux.py.)"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402
from relfixture import ReleaseCheckCase, SilentServer, unused_port, unwrapped  # noqa: E402


class ReleaseCheckFailures(ReleaseCheckCase):
    def test_refusals_are_one_error_line(self):
        good = self.url(self.good, "/ondix/ondix.htm")
        plain = "http://127.0.0.1:%d/ondix/ondix.htm" % self.good.server_address[1]
        closed = "https://127.0.0.1:%d/ondix/ondix.htm" % unused_port()
        fetch = "I/O error: Unable to fetch %s: "
        # Wine's WinHTTP reports a refused authority as a failed secure channel.
        untrusted = fetch + ("(the server's certificate was not accepted|no secure connection "
                             "could be made \\(the server's certificate)")
        sessions = [
            # release address, beta address, expected answers (regular expressions)
            (good, plain,
             [untrusted % good, "Invalid value: Only https:// addresses are fetched, not " + plain]),
            (closed, "",
             [fetch % closed + "no connection to the server",
              "No beta-notes address is set: set BetaNotesURL in section \\[Global\\] of .*"]),
        ]
        for release, beta, expected in sessions:
            with self.subTest(release=release, beta=beta):
                for answer, pattern in zip(self.session(release, beta, trust=False), expected):
                    self.assertEqual(len(answer.splitlines()), 1, answer)
                    self.assertRegex(answer, "^" + pattern)

    def test_a_server_that_never_secures_the_connection_is_given_up_no_sooner_than_stated(self):
        silent = SilentServer()
        self.addCleanup(silent.close)
        url = "https://127.0.0.1:%d/ondix/ondix.htm" % silent.port
        self.configure(url)
        helped = " ".join(self.box.run(["help", "rel"]).stdout.split())
        self.assertIn("gives up after 10 s without a connection or 40 s in all", helped)
        started = time.monotonic()
        r = self.rel(trust=False)
        waited = time.monotonic() - started
        answer = unwrapped(r.stdout + r.stderr)
        self.assertRegex(answer, "^Unable to fetch %s: no connection within 10 "
                         "seconds\n$" % re.escape(url))
        self.assertTrue(silent.held, "the fetch never connected")
        # TCP connected at once; only the limit of the TLS handshake could end it.
        self.assertGreaterEqual(waited, 10, answer)

    def test_shipped_addresses_are_empty_and_the_answer_says_where_to_set_them(self):
        # The shipped defaults file, and no user file yet: the one in the per-user folder.
        box = ondixtest.Sandbox()
        self.addCleanup(box.cleanup)
        user_file = ondixtest.target_path(box.per_user_file)
        answers = self.session(None, None, box=box)
        for answer, kind, key in zip(answers, ("release", "beta"),
                                     ("ReleaseNotesURL", "BetaNotesURL")):
            self.assertEqual(answer, "No %s-notes address is set: set %s in section [Global] "
                             "of %s\n" % (kind, key, user_file))


if __name__ == "__main__":
    unittest.main(verbosity=2)
