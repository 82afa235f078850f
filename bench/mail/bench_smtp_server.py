"""A local SMTP server for the mail benchmark: STARTTLS with the given
certificate, AUTH (any password file's text) only inside TLS, accepts and
discards every message (with OK_BENCH_SMTP_SIZES set, after writing its size
in bytes as a line of that file). Prints its port on the first line and runs
until stdin closes.

    bench_smtp_server.py <cert> <key> <user> <password>
"""
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

# The loopback address the benchmark's server listens on (bench_server.sh):
# the tests' address of the run, so runs on different addresses share nothing.
HOST = os.environ.get("OK_BENCH_SMTP_HOST") or os.environ.get("OK_TEST_DC_ADDRESS") or "127.0.0.1"


class Discard:
    def __init__(self, sizes):
        self.sizes = open(sizes, "a", buffering=1) if sizes else None

    async def handle_DATA(self, server, session, envelope):
        if self.sizes:
            self.sizes.write("%d\n" % len(envelope.original_content))
        return "250 OK"


class Authenticator:
    def __init__(self, user, password):
        self.user, self.password = user.encode(), password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and \
            (auth_data.login, auth_data.password) == (self.user, self.password)
        return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


cert, key, user, password = sys.argv[1:5]
tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
tls.load_cert_chain(cert, key)
port = free_port()
controller = Controller(Discard(os.environ.get("OK_BENCH_SMTP_SIZES")), hostname=HOST, port=port, tls_context=tls,
                        require_starttls=True, auth_require_tls=True, auth_required=True,
                        authenticator=Authenticator(user, password))
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()
