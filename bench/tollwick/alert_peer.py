"""The lean peer of the alert run benchmark: the same synthetic users as the
alert run's (name, DN, address, expiry, last set), and on one connection
(STARTTLS with a login) the same number of mails of the same sizes as the
alert run sent, each written as bytes (its headers, a line about the user, filler) and sent
with smtplib's sendmail: the leanest way to the same work.

    alert_peer.py <port> <ca file> <user> <password> <users> <sizes file>

The sizes file has one line per mail the alert run sent: its size in bytes as
the server received it (in the order they were sent).
"""
import datetime
import os
import smtplib
import ssl
import sys
from email.utils import formatdate, make_msgid

port, cafile, login, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
count = int(sys.argv[5])
sizes = [int(line) for line in open(sys.argv[6]) if line.strip()]

# The users, as the alert run's synthetic directory makes them.
now = datetime.datetime.now()
users = []
for i in range(count):
    name = "user%06d" % i
    expiry = now + datetime.timedelta(seconds=3600 + (i % 13) * 86400)
    last_set = expiry - datetime.timedelta(days=42)
    users.append({
        "name": name,
        "dn": "CN=%s,OU=Staff,OU=Head Office,DC=oktest,DC=lan" % name,
        "mail": name + "@oktest.lan",
        "expiry": expiry.strftime("%m/%d/%Y %H:%M:%S"),
        "last_set": last_set.strftime("%m/%d/%Y %H:%M:%S"),
        "days": (expiry - now).days,
    })

FILLER = b"x" * 74 + b"\r\n"


def message(to, subject, first_line, size):
    """A mail of SIZE bytes on the wire: its headers (a Date and a Message-ID
    of its own) and FIRST_LINE, then lines of filler."""
    head = ("From: tollwick@oktest.lan\r\nTo: %s\r\nSubject: %s\r\nDate: %s\r\nMessage-ID: %s\r\n"
            "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n%s\r\n"
            % (to, subject, formatdate(localtime=True), make_msgid(domain="oktest.lan"), first_line)).encode()
    room = max(0, size - len(head))
    return head + FILLER * (room // len(FILLER)) + b"x" * (room % len(FILLER))


context = ssl.create_default_context(cafile=cafile)
s = smtplib.SMTP(os.environ.get("OK_BENCH_SMTP_HOST", "127.0.0.1"), port)
s.starttls(context=context)
s.login(login, password)
for i, size in enumerate(sizes):
    if i < len(users):
        u = users[i]
        first = "<p>Dear %s, your password expires in %d days, on %s (%s).</p>" % (
            u["name"], u["days"], u["expiry"], u["dn"])
        s.sendmail("tollwick@oktest.lan", [u["mail"]], message(u["mail"], "Password Expiry Notification", first, size))
    else:
        s.sendmail("tollwick@oktest.lan", ["admins@oktest.lan"],
                   message("admins@oktest.lan", "Report", "<p>%d users</p>" % len(users), size))
s.quit()
