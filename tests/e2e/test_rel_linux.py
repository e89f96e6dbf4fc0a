"""The release check (rel) in the Linux build against local HTTPS servers whose test
authority the program trusts through ONDIX_TEST_CA_FILE: the revisions printed for each
argument, the whole page fetched without a range, wrapping, the host-name check, an HTTP
error status, a page without the expected headings, Ctrl+C during a fetch, and a
redirect to http:// refused also by a libcurl that lacks the newer options. (The
Windows build under Wine cannot be made to trust the test authority without changing
its certificate store; test_rel.py covers what it can run.)"""
import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from relfixture import (  # noqa: E402
    HANGING, NO_NEWER, PAGES, REDIRECTS, REL_471, REL_473_472, NotesHandler, ReleaseCheckCase,
    SilentServer, http_server, notes_page, unwrapped)

# The stand-in libcurl that refuses the options named in ONDIX_CURL_REFUSE.
REFUSING_CURL = os.path.join(os.environ.get("ONDIX_FIXTURES", ""), "curl")


def real_libcurl():
    listing = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        name, _, path = line.strip().partition(" => ")
        if name.startswith("libcurl.so.4 "):
            return path
    return None


class ReleaseCheck(ReleaseCheckCase):
    def test_newer_revisions_by_argument(self):
        cases = [
            ((), REL_473_472),
            (("-1",), REL_473_472 + REL_471),
            (("472",), REL_473_472.split("\n\n")[0] + "\n"),
            (("473",), NO_NEWER),
            (("-b",), "***** Revision 475 beta\nBeta only.\n"),
            (("-b", "475"), NO_NEWER),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                r = self.rel(*args)
                self.assertEqual((r.status, r.stdout, r.stderr), (0, expected, ""))

    def test_whole_page_is_fetched_without_range_headers(self):
        NotesHandler.requests.clear()
        self.assertEqual(self.rel().stdout, REL_473_472)
        self.assertEqual([p for p, _ in NotesHandler.requests], ["/ondix/ondix.htm"])
        headers = {k.lower() for k in NotesHandler.requests[0][1]}
        self.assertFalse(headers & {"range", "bytes"}, headers)

    def test_lines_to_a_pipe_are_not_wrapped(self):
        PAGES["/long.htm"] = notes_page(
            "<h3>Revision 480</h3><p>" + "word " * 30 + "</p><ul><li><ul><li>" + "deep " * 20
            + "</li></ul></li></ul>")
        self.addCleanup(PAGES.pop, "/long.htm")
        self.configure(self.url(self.good, "/long.htm"))
        lines = self.rel().stdout.splitlines()
        self.assertEqual(lines[0], "***** Revision 480")
        self.assertIn(("word " * 30).strip(), lines)
        self.assertIn("    - " + ("deep " * 20).strip(), lines)

    def test_failures_of_trusted_servers_are_one_error_line(self):
        other = self.url(self.other, "/ondix/ondix.htm")
        missing = self.url(self.good, "/missing.htm")
        headless = self.url(self.good, "/headless.htm")
        fetch = "I/O error: Unable to fetch %s: "
        sessions = [
            # release address, beta address, expected answers (regular expressions)
            (other, missing,
             [fetch % other + "the server's certificate was not accepted.*(?i:name)",
              fetch % missing + "the server answered with HTTP status 404\n$"]),
            (headless, self.url(self.good, "/ondix/beta/ondix.htm"),
             ["Not found: The release notes page has no level-2 heading",
              "\\*\\*\\*\\*\\* Revision 475 beta\n"]),
        ]
        for release, beta, expected in sessions:
            with self.subTest(release=release, beta=beta):
                for answer, pattern in zip(self.session(release, beta), expected):
                    self.assertRegex(answer, "^" + pattern)
                    if pattern.startswith(("I/O error", "Not found")):
                        self.assertEqual(len(answer.splitlines()), 1, answer)

    def test_certificate_reason_names_host_or_authority(self):
        # A failed check: status 2, the error line on the error output.
        r = self.rel(trust=False)
        self.assertEqual((r.status, r.stdout), (2, ""))
        untrusted = unwrapped(r.stderr)
        self.configure(self.url(self.other, "/ondix/ondix.htm"))
        wrong_host = unwrapped(self.rel().stderr)
        self.assertRegex(untrusted, "(?i)issuer|authority|self.signed|verify")
        self.assertRegex(wrong_host, "(?i)name|subject|127\\.0\\.0\\.1")
        self.assertNotEqual(untrusted, wrong_host)

    def test_a_request_never_answered_is_given_up_no_sooner_than_stated(self):
        url = self.url(self.good, HANGING)
        self.configure(url)
        started = time.monotonic()
        r = self.rel()
        waited = time.monotonic() - started
        answer = unwrapped(r.stdout + r.stderr)
        self.assertRegex(answer, "^Unable to fetch %s: no complete answer within 40 "
                         "seconds\n$" % re.escape(url))
        # The connection was secured at once; only the whole fetch's limit could end it.
        self.assertGreaterEqual(waited, 40, answer)

    def test_ctrl_c_ends_a_fetch_that_gets_no_answer(self):
        silent = SilentServer()
        self.addCleanup(silent.close)
        self.configure("https://127.0.0.1:%d/ondix/ondix.htm" % silent.port)
        env = dict(os.environ, **self.box.env(ONDIX_TEST_CA_FILE=self.ca))
        proc = subprocess.Popen([self.box.program], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                cwd=self.box.root)
        proc.stdin.write(b"rel\n")
        proc.stdin.flush()
        deadline = time.monotonic() + 10
        while not silent.held and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(silent.held, "rel never connected")
        time.sleep(0.3)
        started = time.monotonic()
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(b"print after\n", timeout=20)
        waited = time.monotonic() - started
        text = out.decode()
        self.assertIn("Keyboard interrupt\n", text)
        self.assertIn("after\n", text)
        # Well before the fetch's own timeouts (10 s to connect, 40 s in all).
        self.assertLess(waited, 8, text)



class RedirectToHttp(ReleaseCheckCase):
    """A trusted server that redirects to the same page over http://, which is served too:
    the check must refuse the redirect, whichever protocol options libcurl knows."""

    def setUp(self):
        super().setUp()
        self.plain = http_server()
        self.addCleanup(self.plain.server_close)
        self.addCleanup(self.plain.shutdown)
        REDIRECTS["/to-http.htm"] = ("http://127.0.0.1:%d/ondix/ondix.htm"
                                     % self.plain.server_address[1])
        self.addCleanup(REDIRECTS.clear)

    def test_a_redirect_to_http_is_refused_whatever_libcurl_knows(self):
        libcurl = real_libcurl()
        self.assertTrue(libcurl, "ldconfig knows no libcurl.so.4, which the program loads")
        self.assertTrue(os.path.exists(os.path.join(REFUSING_CURL, "libcurl.so.4")),
                        "the stand-in libcurl is not built")
        to_http = self.url(self.good, "/to-http.htm")
        page = self.url(self.good, "/ondix/ondix.htm")
        fetch = "^Unable to fetch %s: " % re.escape(to_http)
        redirected = (fetch + "not a valid https:// address \\(the server redirected to an "
                      "address that is not https://\\)\\n$")
        refusing = (fetch.replace(re.escape(to_http), "%s") + "no HTTPS client \\(this libcurl "
                    "refuses a setting that the fetch needs, CURLOPT_%s: ")
        older = "PROTOCOLS_STR,REDIR_PROTOCOLS_STR"
        cases = [
            # options the stand-in refuses (None: the real libcurl alone), address,
            # expected answer (a regular expression), paths requested of either server
            (None, to_http, redirected, ["/to-http.htm"]),
            ("", to_http, redirected, ["/to-http.htm"]),
            # A libcurl before 7.85: the bit-mask options keep the fetch to https://.
            (older, to_http, redirected, ["/to-http.htm"]),
            (older, page, "^" + re.escape(unwrapped(REL_473_472)) + "$", ["/ondix/ondix.htm"]),
            # Neither form, or a check missing: nothing is fetched at all.
            (older + ",PROTOCOLS,REDIR_PROTOCOLS", page,
             refusing % (re.escape(page), "PROTOCOLS"), []),
            ("REDIR_PROTOCOLS_STR,REDIR_PROTOCOLS", to_http,
             refusing % (re.escape(to_http), "REDIR_PROTOCOLS"), []),
            ("SSL_VERIFYPEER", page, refusing % (re.escape(page), "SSL_VERIFYPEER"), []),
            ("TIMEOUT_MS", page, refusing % (re.escape(page), "TIMEOUT_MS"), []),
        ]
        for refuse, url, expected, requested in cases:
            with self.subTest(refuse=refuse, url=url):
                self.configure(url)
                env = {"ONDIX_TEST_CA_FILE": self.ca}
                if refuse is not None:
                    env.update(LD_LIBRARY_PATH=REFUSING_CURL, ONDIX_REAL_LIBCURL=libcurl,
                               ONDIX_CURL_REFUSE=refuse)
                NotesHandler.requests.clear()
                r = self.box.run(["rel"], env=env)
                self.assertRegex(unwrapped(r.stdout + r.stderr), expected)
                self.assertEqual([p for p, _ in NotesHandler.requests], requested)


if __name__ == "__main__":
    unittest.main(verbosity=2)
