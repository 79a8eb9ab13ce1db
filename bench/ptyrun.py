#!/usr/bin/env python3
"""The built program on a pseudo-terminal, timed from outside.

    ptyrun.py start PROGRAM DATAFILE       start to the first screen (seconds)
    ptyrun.py find PROGRAM DATAFILE TEXT   ENTER of a Find to "not found"

The program runs in an 80x25 xterm pseudo-terminal in the current directory
(pin it with taskset in front of PROGRAM). "start" waits for the directory
list's heading; "find" starts the program, waits for the list, types F5 and
the text, and times from the ENTER to the "Search string not found" line.
Each prints the seconds on standard output and ends the program with F10.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

HEADING = b"Newest"
PROMPT = b"Search for"
NOT_FOUND = b"not found"
F5 = b"\x1b[15~"
F10 = b"\x1b[21~"


class Session:
    def __init__(self, argv):
        self.start = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            os.environ["TERM"] = "xterm"
            os.environ.pop("NO_COLOR", None)
            try:
                os.execvp(argv[0], argv)
            finally:
                os._exit(127)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd = pid, fd
        self.seen = b""

    def wait_for(self, marker, timeout=120.0):
        """Reads until marker appears in what came since the last call."""
        self.seen = b""
        deadline = time.perf_counter() + timeout
        while marker not in self.seen:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise SystemExit("ptyrun: timed out waiting for %r; got %r" % (marker, self.seen[-300:]))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise SystemExit("ptyrun: the program ended; got %r" % self.seen[-300:])
                self.seen += chunk
        return time.perf_counter()

    def send(self, data):
        os.write(self.fd, data)

    def finish(self):
        self.send(F10)
        deadline = time.time() + 10
        while time.time() < deadline:
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    os.read(self.fd, 65536)
                except OSError:
                    pass
        else:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("start", "find"):
        raise SystemExit(__doc__)
    mode = sys.argv[1]
    program = sys.argv[2].split()
    session = Session(program + [sys.argv[3]])
    shown = session.wait_for(HEADING)
    if mode == "start":
        print("%.6f" % (shown - session.start))
    else:
        session.send(F5)
        session.wait_for(PROMPT)
        session.send(sys.argv[4].encode())
        time.sleep(0.05)  # the text echoed before ENTER is pressed
        os.read(session.fd, 65536) if select.select([session.fd], [], [], 0)[0] else None
        entered = time.perf_counter()
        session.send(b"\r")
        found = session.wait_for(NOT_FOUND)
        print("%.6f" % (found - entered))
    session.finish()


if __name__ == "__main__":
    main()
