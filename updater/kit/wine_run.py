#!/usr/bin/env python3
"""Runs a program under wine with its output and exit status unchanged, and says so when wine did
not get it going: a test program prints before it can fail, so a run that ends non-zero without a
byte on standard output never reached the program; and a loader that a signal ended is wine's
failure, not the program's. Wine's own messages (its err class among them, cmake/modflash.cmake)
are on standard error, which is left as it is.

    wine_run.py COMMAND...     COMMAND runs wine; the program named is its first *.exe argument

Standard output is forwarded as it comes until the command has ended and the pipe holds nothing
more from it: a process the run left behind (wine's own services have no standard output) never
holds the wrapper up. The exit status is the command's, 128 + N when signal N ended it."""
import os
import select
import subprocess
import sys


def forward(fd, out):
    """Copies what the pipe holds now; the bytes copied, or None at its end."""
    copied = 0
    while True:
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return copied
        if not data:
            return None if copied == 0 else copied
        out.write(data)
        out.flush()
        copied += len(data)


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    program = next((a for a in command if a.lower().endswith(".exe")), command[0])
    read_end, write_end = os.pipe()
    try:
        child = subprocess.Popen(command, stdout=write_end)
    except OSError as e:
        print(f"wine could not start {program}: {e}", file=sys.stderr)
        return 127
    os.close(write_end)
    os.set_blocking(read_end, False)
    ended = os.pidfd_open(child.pid)
    out = sys.stdout.buffer
    printed = 0
    open_pipe = True
    while True:
        watched = [ended] + ([read_end] if open_pipe else [])
        ready, _, _ = select.select(watched, [], [])
        if open_pipe:
            copied = forward(read_end, out)
            if copied is None:
                open_pipe = False
            else:
                printed += copied
        if ended in ready:
            break
    if open_pipe:  # what the command wrote before it ended is in the pipe by now
        printed += forward(read_end, out) or 0
    status = child.wait()
    if status < 0:
        print(f"wine was ended by signal {-status} running {program}", file=sys.stderr)
        return 128 - status
    if status != 0 and printed == 0:
        print(f"wine could not start {program}: status {status} (wine's own messages, if any, are above)",
              file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
