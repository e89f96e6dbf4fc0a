"""Local HTTPS servers for the release check's end-to-end tests: a certificate authority
made for the test run, pages with revisions 473 down to 470, and a sandboxed program.
The program trusts that authority only through ONDIX_TEST_CA_FILE, which adds it to the
system's authorities (Linux build only); without it the same server must be refused."""
import http.server
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import unittest

import ondixtest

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


# Paths answered with a redirect (302) to the address given.
REDIRECTS = {}
# A path whose request is never answered, until NO_ANSWER is set (at the servers' end).
HANGING = "/hanging.htm"
NO_ANSWER = threading.Event()


class NotesHandler(http.server.BaseHTTPRequestHandler):
    requests = []  # (path, headers) of every request, shared by all servers

    def do_GET(self):
        NotesHandler.requests.append((self.path, dict(self.headers)))
        if self.path == HANGING:
            NO_ANSWER.wait(120)
            return
        if self.path in REDIRECTS:
            self.send_response(302)
            self.send_header("Location", REDIRECTS[self.path])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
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


def http_server():
    """The same pages over plain http://, which the program must never fetch."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NotesHandler)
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
class ReleaseCheckCase(unittest.TestCase):
    """A sandboxed program and two local HTTPS servers: one with a certificate for
    127.0.0.1, one with a certificate for another host name."""

    @classmethod
    def setUpClass(cls):
        NO_ANSWER.clear()
        cls.certs = tempfile.mkdtemp(prefix="ondix-rel-certs-")
        make_certificates(cls.certs)
        cert = lambda name: os.path.join(cls.certs, name)  # noqa: E731
        cls.good = https_server(cert("good.pem"), cert("good.key"))
        cls.other = https_server(cert("other.pem"), cert("other.key"))
        cls.ca = ondixtest.target_path(cert("ca.pem"))

    @classmethod
    def tearDownClass(cls):
        NO_ANSWER.set()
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

