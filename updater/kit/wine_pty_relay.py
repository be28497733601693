#!/usr/bin/env python3
"""Runs a command with a pty mapped as COM<n> of a wine prefix and answers each command line
(ended by CR) on the pty with CR LF OK CR LF, as a module would.

    wine_pty_relay.py PREFIX N COMMAND...

The command sees MODFLASH_WINE_COM=N; its exit status is the relay's."""
import os
import pty
import select
import subprocess
import sys


def main():
    prefix, n, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    master, slave = pty.openpty()
    link = os.path.join(prefix, "dosdevices", "com" + n)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    child = subprocess.Popen(command, env=dict(os.environ, MODFLASH_WINE_COM=n))
    line = b""
    try:
        while child.poll() is None:
            ready, _, _ = select.select([master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(master, 4096)
            except OSError:
                continue
            for byte in data:
                if byte == 13:
                    if line:
                        os.write(master, b"\r\nOK\r\n")
                    line = b""
                elif byte != 10:
                    line += bytes([byte])
    finally:
        os.unlink(link)
    return child.wait()


if __name__ == "__main__":
    sys.exit(main())
