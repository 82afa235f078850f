"""A tiny DNS server for the tests: answers SRV questions for one name.

Usage: srv_dns.py ADDRESS NAME PRIORITY:WEIGHT:PORT:TARGET ...
Listens on ADDRESS (the run's loopback address) on a free UDP port, prints
the port on one line, and
serves until its standard input closes. Other questions get NXDOMAIN.
"""
import select
import socket
import struct
import sys


def encode_name(name):
    out = b""
    for label in name.rstrip(".").split("."):
        out += bytes([len(label)]) + label.encode("ascii")
    return out + b"\0"


def read_question(message):
    labels, i = [], 12
    while message[i]:
        length = message[i]
        labels.append(message[i + 1:i + 1 + length].decode("ascii"))
        i += 1 + length
    qtype, = struct.unpack(">H", message[i + 1:i + 3])
    return ".".join(labels), qtype, message[12:i + 5]


def main():
    address = sys.argv[1]
    name = sys.argv[2].lower().rstrip(".")
    records = [r.split(":", 3) for r in sys.argv[3:]]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 0))
    print(sock.getsockname()[1], flush=True)
    while True:
        ready, _, _ = select.select([sock, sys.stdin], [], [])
        if sys.stdin in ready and not sys.stdin.buffer.read1(1):
            return
        if sock not in ready:
            continue
        message, peer = sock.recvfrom(4096)
        qname, qtype, question = read_question(message)
        answers = []
        if qname.lower() == name and qtype == 33:
            for priority, weight, port, target in records:
                data = struct.pack(">HHH", int(priority), int(weight), int(port)) + encode_name(target)
                answers.append(b"\xc0\x0c" + struct.pack(">HHIH", 33, 1, 60, len(data)) + data)
        flags = 0x8180 if answers or qname.lower() == name else 0x8183
        header = message[:2] + struct.pack(">HHHHH", flags, 1, len(answers), 0, 0)
        sock.sendto(header + question + b"".join(answers), peer)


if __name__ == "__main__":
    main()
