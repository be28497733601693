#!/usr/bin/env python3
"""Runs a command with a pty mapped as COM<n> of a wine prefix and answers each command line
(ended by CR) on the pty with CR LF OK CR LF, as a module would.

    wine_pty_relay.py PREFIX N COMMAND...
    wine_pty_relay.py --pair M PREFIX N COMMAND...

With --pair, a second pty mapped as COM<m> takes the other end of the line instead: what one
port writes, the other reads, as over a null-modem cable. The command sees MODFLASH_WINE_COM=N
(and MODFLASH_WINE_PEER_COM=M); its exit status is the relay's."""
import os
import pty
import select
import subprocess
import sys
import tty


def map_port(prefix, n, raw=False):
    """A pty linked as COM<n>: its master and slave (kept open so that the line stays up)."""
    master, slave = pty.openpty()
    if raw:  # a line carries bytes as they are, whatever the port on it sets up
        tty.setraw(slave)
    link = os.path.join(prefix, "dosdevices", "com" + n)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    return master, slave, link


def answer_ok(master, data, line):
    for byte in data:
        if byte == 13:
            if line:
                os.write(master, b"\r\nOK\r\n")
            line = b""
        elif byte != 10:
            line += bytes([byte])
    return line


def main():
    args = sys.argv[1:]
    peer = None
    if args[:1] == ["--pair"]:
        peer, args = args[1], args[2:]
    prefix, n, command = args[0], args[1], args[2:]
    ports = [map_port(prefix, n, raw=bool(peer))]
    env = dict(os.environ, MODFLASH_WINE_COM=n)
    if peer:
        ports.append(map_port(prefix, peer, raw=True))
        env["MODFLASH_WINE_PEER_COM"] = peer
    masters = [p[0] for p in ports]
    child = subprocess.Popen(command, env=env)
    line = b""
    try:
        while child.poll() is None:
            ready, _, _ = select.select(masters, [], [], 0.05)
            for m in ready:
                try:
                    data = os.read(m, 4096)
                except OSError:
                    continue
                if peer:
                    other = masters[1] if m == masters[0] else masters[0]
                    os.write(other, data)
                else:
                    line = answer_ok(m, data, line)
    finally:
        for _, _, link in ports:
            os.unlink(link)
    return child.wait()


if __name__ == "__main__":
    sys.exit(main())
