"""The release check (rel) through the real program against a local HTTPS server on the
loopback interface, with a certificate authority made for the test run. The program
trusts that authority only through ONDIX_TEST_CA_FILE, which adds it to the system's
authorities; without it the same server must be refused."""
import http.server
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ondixtest  # noqa: E402

NO_NEWER = "No new revisions available according to the online release notes.\n"


def notes_page(revisions):
    return ("<!DOCTYPE html>\r\n<html><head><title>Ondix release notes</title></head>\r\n"
            "<body>\r\n<h1>Ondix</h1>\r\n<h2>How to update</h2>\r\n<p>Download it.</p>\r\n"
            "<h2>Revisions</h2>\r\n" + revisions + "\r\n</body>\r\n</html>\r\n")


RELEASE_PAGE = notes_page(
    "<h3>Revision 473, July 2023</h3>\r\n<p>Release check over HTTPS.</p>\r\n"
    "<ul>\r\n  <li>Fetches the whole page.</li>\r\n"
    "  <li>Checks certificates:\r\n    <ul>\r\n      <li>the authority,</li>\r\n"
    "      <li>the host name.</li>\r\n    </ul>\r\n  </li>\r\n</ul>\r\n"
    "<h3>Revision 472, June 2023</h3>\r\n<p>Fixed <b>two</b> &amp; more faults.</p>\r\n"
    "<h3>Revision 471, May 2023</h3>\r\n<p>The installed one.</p>\r\n"
    "<h3>Revision 470, April 2023</h3>\r\n<p>An older one.</p>\r\n"
    "<h3>Older revisions</h3>\r\n<p>See the archive.</p>")

BETA_PAGE = notes_page(
    "<h3>Revision 475 beta</h3><p>Beta only.</p><h3>Revision 471</h3><p>Installed.</p>")

HEADLESS_PAGE = "<html><body><h1>Moved</h1><p>Nothing here.</p></body></html>"

REL_473_472 = (
    "***** Revision 473, July 2023\n"
    "Release check over HTTPS.\n"
    "* Fetches the whole page.\n"
    "* Checks certificates:\n"
    "    - the authority,\n"
    "    - the host name.\n"
    "\n"
    "***** Revision 472, June 2023\n"
    "Fixed two &amp; more faults.\n")
REL_471 = "\n***** Revision 471, May 2023\nThe installed one.\n"

PAGES = {
    "/ondix/ondix.htm": RELEASE_PAGE,
    "/ondix/beta/ondix.htm": BETA_PAGE,
    "/headless.htm": HEADLESS_PAGE,
}


def make_certificates(folder):
    """A test authority and two server certificates it signed: one for 127.0.0.1 and
    localhost, one for another host name only."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Ondix throwaway test authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    for name, alt in (("good", "IP:127.0.0.1,DNS:localhost"), ("other", "DNS:other.example")):
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n" % alt)
        openssl("req", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + alt.split(",")[0].split(":")[1])
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2",
                "-extfile", name + ".ext")


class NotesHandler(http.server.BaseHTTPRequestHandler):
    requests = []  # (path, headers) of every request, shared by all servers

    def do_GET(self):
        NotesHandler.requests.append((self.path, dict(self.headers)))
        page = PAGES.get(self.path)
        if page is None:
            self.send_error(404)
            return
        body = page.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def https_server(cert, key):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NotesHandler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class SilentServer:
    """Accepts connections and never answers: a fetch can only end by its timeout or by
    Ctrl+C."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                return

    def close(self):
        self.sock.close()
        for c in self.held:
            c.close()


def unwrapped(text):
    """The output with the continuation lines of wrapped messages joined again."""
    return text.replace("\n   ", " ")


def unused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@unittest.skipUnless(shutil.which("openssl"), "openssl is not installed")
class ReleaseCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = tempfile.mkdtemp(prefix="ondix-rel-certs-")
        make_certificates(cls.certs)
        cert = lambda name: os.path.join(cls.certs, name)  # noqa: E731
        cls.good = https_server(cert("good.pem"), cert("good.key"))
        cls.other = https_server(cert("other.pem"), cert("other.key"))
        cls.ca = ondixtest.target_path(cert("ca.pem"))

    @classmethod
    def tearDownClass(cls):
        for s in (cls.good, cls.other):
            s.shutdown()
            s.server_close()
        shutil.rmtree(cls.certs, ignore_errors=True)

    def setUp(self):
        self.box = ondixtest.Sandbox()
        self.addCleanup(self.box.cleanup)
        self.configure(self.url(self.good, "/ondix/ondix.htm"),
                       self.url(self.good, "/ondix/beta/ondix.htm"))

    @staticmethod
    def url(server, path):
        return "https://127.0.0.1:%d%s" % (server.server_address[1], path)

    def configure(self, release, beta=""):
        self.box.write_user("[Global]\nReleaseNotesURL = %s\nBetaNotesURL = %s\n"
                            % (release, beta), portable=True)

    def rel(self, *args, trust=True, stdin=None):
        env = {"ONDIX_TEST_CA_FILE": self.ca if trust else None}
        return self.box.run(["rel", *args], env=env, stdin=stdin)

    def require_trust(self):
        if ondixtest.UNDER_WINE:
            self.skipTest("WinHTTP under Wine trusts only the Windows root store; the test "
                          "authority is not added to it")

    def test_newer_revisions_by_argument(self):
        self.require_trust()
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
        self.require_trust()
        NotesHandler.requests.clear()
        self.assertEqual(self.rel().stdout, REL_473_472)
        self.assertEqual([p for p, _ in NotesHandler.requests], ["/ondix/ondix.htm"])
        headers = {k.lower() for k in NotesHandler.requests[0][1]}
        self.assertFalse(headers & {"range", "bytes"}, headers)

    def test_wrapped_lines_continue_two_blanks_in(self):
        self.require_trust()
        PAGES["/long.htm"] = notes_page(
            "<h3>Revision 480</h3><p>" + "word " * 30 + "</p><ul><li><ul><li>" + "deep " * 20
            + "</li></ul></li></ul>")
        self.addCleanup(PAGES.pop, "/long.htm")
        self.configure(self.url(self.good, "/long.htm"))
        lines = self.rel().stdout.splitlines()
        self.assertEqual(lines[0], "***** Revision 480")
        self.assertTrue(all(len(line) <= 79 for line in lines), lines)
        paragraph = [line for line in lines if "word" in line]
        self.assertTrue(paragraph[0].startswith("word") and len(paragraph) > 1, lines)
        self.assertTrue(all(line.startswith("  word") for line in paragraph[1:]), lines)
        deep = [line for line in lines if "deep" in line]
        self.assertTrue(deep[0].startswith("    - deep") and len(deep) > 1, lines)
        self.assertTrue(all(line.startswith("      deep") for line in deep[1:]), lines)

    def session(self, release, beta, trust=True, box=None):
        """Runs "rel" and "rel -b" in one interactive session (each Wine start is slow);
        gives the two answers with wrapped lines joined again."""
        box = box or self.box
        if release is not None:
            self.configure(release, beta)
        env = {"ONDIX_TEST_CA_FILE": self.ca if trust else None}
        r = box.run([], env=env, stdin="rel\nrel -b\n")
        self.assertEqual(r.status, 0, r.stderr)
        answers = r.stdout.split("Ondix> ")[1:3]
        self.assertEqual(len(answers), 2, r.stdout)
        return [unwrapped(a) for a in answers]

    def test_failures_are_one_error_line(self):
        good = self.url(self.good, "/ondix/ondix.htm")
        other = self.url(self.other, "/ondix/ondix.htm")
        missing = self.url(self.good, "/missing.htm")
        headless = self.url(self.good, "/headless.htm")
        plain = "http://127.0.0.1:%d/ondix/ondix.htm" % self.good.server_address[1]
        closed = "https://127.0.0.1:%d/ondix/ondix.htm" % unused_port()
        fetch = "IOError: Unable to fetch %s: "
        refused = fetch + "the server's certificate was not accepted"
        # Under Wine the test authority is not trusted, so every fetch from the local
        # server ends in the refusal of its certificate (which Wine's WinHTTP reports as a
        # failed secure channel); those cases check that and no more there.
        untrusted = fetch + ("(the server's certificate was not accepted|no secure connection "
                             "could be made \\(the server's certificate)")
        sessions = [
            # release address, beta address, trust the test authority, expected answers
            # (regular expressions) on Linux, and under Wine (None: the same)
            (good, plain, False,
             [untrusted % good, "ValueError: Only https:// addresses are fetched, not " + plain],
             None),
            (other, missing, True,
             [refused % other + ".*(?i:name)",
              fetch % missing + "the server answered with HTTP status 404\n$"],
             [untrusted % other, untrusted % missing]),
            (headless, closed, True,
             ["LookupError: The release notes page has no level-2 heading",
              fetch % closed + "no connection to the server"],
             [untrusted % headless, fetch % closed + "no connection to the server"]),
        ]
        for release, beta, trust, linux, wine in sessions:
            with self.subTest(release=release, beta=beta, trust=trust):
                expected = wine if ondixtest.UNDER_WINE and wine else linux
                for answer, pattern in zip(self.session(release, beta, trust), expected):
                    self.assertEqual(len(answer.splitlines()), 1, answer)
                    self.assertRegex(answer, "^" + pattern)

    def test_certificate_reason_names_host_or_authority(self):
        if ondixtest.UNDER_WINE:
            self.skipTest("Wine's WinHTTP names no reason for a refused certificate; the "
                          "refusal itself is tested with the other failures")
        untrusted = unwrapped(self.rel(trust=False).stdout)
        self.configure(self.url(self.other, "/ondix/ondix.htm"))
        wrong_host = unwrapped(self.rel().stdout)
        self.assertRegex(untrusted, "(?i)issuer|authority|self.signed|verify")
        self.assertRegex(wrong_host, "(?i)name|subject|127\\.0\\.0\\.1")
        self.assertNotEqual(untrusted, wrong_host)

    def test_no_address_says_where_to_set_it(self):
        # The shipped defaults file, and no user file yet: the one in the per-user folder.
        box = ondixtest.Sandbox()
        self.addCleanup(box.cleanup)
        user_file = ondixtest.target_path(box.per_user_file)
        answers = self.session(None, None, box=box)
        for answer, kind, key in zip(answers, ("release", "beta"),
                                     ("ReleaseNotesURL", "BetaNotesURL")):
            self.assertEqual(answer, "No %s-notes address is set: set %s in section [Global] "
                             "of %s\n" % (kind, key, user_file))

    def test_ctrl_c_ends_a_fetch_that_gets_no_answer(self):
        if ondixtest.UNDER_WINE:
            self.skipTest("a signal to the Wine process is no console Ctrl+C")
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
        # Well before the fetch's own timeouts (10 s to connect, 30 s in all).
        self.assertLess(waited, 8, text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
