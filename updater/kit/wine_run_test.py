#!/usr/bin/env python3
"""Checks wine_run.py with stand-ins for wine: output and status pass unchanged, and a run that
ended non-zero without output, or by a signal, is reported as wine's failure.

    wine_run_test.py WINE_RUN"""
import os
import signal
import subprocess
import sys
import tempfile

CASES = [
    # command, status, standard output, a text that standard error holds (None: no report)
    (["sh", "-c", "exit 3", "x.exe"], 3, b"", "wine could not start x.exe: status 3"),
    (["sh", "-c", "echo wine: why >&2; exit 53", "x.exe"], 53, b"", "wine: why\nwine could not start x.exe: status 53"),
    (["sh", "-c", "kill -9 $$", "x.exe"], 137, b"", "wine was ended by signal 9 running x.exe"),
    (["sh", "-c", "echo ran; kill -9 $$", "x.exe"], 137, b"ran\n", "wine was ended by signal 9 running x.exe"),
    (["sh", "-c", "echo failed; exit 1", "x.exe"], 1, b"failed\n", None),
    (["sh", "-c", "exit 0", "x.exe"], 0, b"", None),
    # all the output a command wrote before it ended, however much, and nothing to report
    (["sh", "-c", "head -c 300000 /dev/zero | tr '\\0' a; exit 1", "x.exe"], 1, b"a" * 300000, None),
    (["/nonexistent/wine64", "x.exe"], 127, b"", "wine could not start x.exe"),
]


def run(wine_run, command):
    """Status, standard output and error of one run; files, not pipes, so that only the wrapper's
    end is waited for."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run([sys.executable, wine_run] + command, stdout=out, stderr=err, timeout=120).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, status, out.read(), err.read())


def main():
    wine_run = sys.argv[1]
    failures = 0
    for command, status, out, report in CASES:
        r = run(wine_run, command)
        err = r.stderr.decode(errors="replace")
        problems = []
        if r.returncode != status:
            problems.append(f"status {r.returncode}, not {status}")
        if r.stdout != out:
            problems.append(f"output {r.stdout[:80]!r} ({len(r.stdout)} bytes)")
        if report is None and "wine " in err:
            problems.append("reported although the program ran")
        if report is not None and report not in err:
            problems.append(f"no {report!r}")
        if problems:
            failures += 1
            print(f"FAIL {command}: {'; '.join(problems)}; standard error: {err!r}")

    # A process the run left behind with its standard output holds up neither the run nor its end.
    r = run(wine_run, ["sh", "-c", "sleep 600 & echo $!; exit 1", "x.exe"])
    left = int(r.stdout.split()[0]) if r.stdout.split() else 0
    if r.returncode != 1 or not left or b"wine " in r.stderr:
        failures += 1
        print(f"FAIL left behind: status {r.returncode}, output {r.stdout!r}, standard error {r.stderr!r}")
    if left:
        os.kill(left, signal.SIGKILL)

    print(f"{len(CASES) + 1 - failures} of {len(CASES) + 1} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
