#!/usr/bin/python3
"""The same work as our CSV/HTML report writer, in Python: the report's rows
turned into the file's text, encoded as UTF-16 little-endian, written to a
temporary file in the target folder, fsync'ed and renamed over the target.
The text is taken from our own output file, so both write the same bytes.

    /usr/bin/python3 python_export_bench.py <our file> <target>

Prints python_seconds (the text's building from the rows, encoding and
writing; reading our file is not counted).
"""
import os
import sys
import time


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        rows = f.read().decode("utf-16-le").split("\n")
    start = time.perf_counter()
    text = "\n".join(rows)
    data = text.encode("utf-16-le")
    temporary = target + ".tmp"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    finally:
        os.close(fd)
    os.rename(temporary, target)
    print("python_seconds %.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
