"""The peer of the mail benchmark: the same reminder-sized mails sent with
Python's smtplib over STARTTLS with a login, on one connection or on a new
connection for each mail.

    smtplib_bench.py one|each <port> <count> <ca file> <user> <password>
"""
import os
import smtplib
import ssl
import sys
from email.message import EmailMessage

# The loopback address the benchmark's server listens on (bench_server.sh):
# the tests' address of the run, so runs on different addresses share nothing.
HOST = os.environ.get("OK_BENCH_SMTP_HOST") or os.environ.get("OK_TEST_DC_ADDRESS") or "127.0.0.1"


def body(i):
    rows = "".join("<tr><td>user%d</td><td>CN=user%d,OU=Staff,DC=oktest,DC=lan</td><td>12/24/2026</td></tr>" % (i, i)
                   for _ in range(12))
    return ("<html><body><p>Dear user%d,</p><p>Your password will expire in 7 days, on 12/24/2026 09:00:00. "
            "Please change it before then.</p><table border=1>%s</table><p>Ostrik Kestrana</p></body></html>"
            % (i, rows))


def message(i):
    m = EmailMessage()
    m["From"] = "tollwick@oktest.lan"
    m["To"] = "user%d@oktest.lan" % i
    m["Subject"] = "Password Expiry Notification"
    m.set_content(body(i), subtype="html")
    return m


def connect(port, context, user, password):
    s = smtplib.SMTP(HOST, port)
    s.starttls(context=context)
    s.login(user, password)
    return s


mode, port, count, cafile, user, password = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:7]
context = ssl.create_default_context(cafile=cafile)
if mode == "one":
    s = connect(port, context, user, password)
    for i in range(count):
        s.send_message(message(i))
    s.quit()
else:
    for i in range(count):
        s = connect(port, context, user, password)
        s.send_message(message(i))
        s.quit()
