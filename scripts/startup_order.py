#!/usr/bin/env python3
"""Writes cmake/startup_order.txt: the sections of the functions that dornake-setup runs
from its start to its first wait for a key, which its link places side by side, so that
the start touches few pages of its code.  The program is run under callgrind on an 80x25
pseudo-terminal in a scratch folder with the sample settings, and ended at its first wait.
Run it again after a change to what the start runs; a stale list only costs page faults.

    scripts/startup_order.py BUILD_DIRECTORY
"""
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import time

import fcntl
import termios

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "cmake", "startup_order.txt")
QUIET_SECONDS = 2.0  # callgrind runs the start some fifty times slower


def run_to_first_wait(program, folder, profile):
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(folder)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        environment = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin",
                       "HOME": folder}
        os.execve("/usr/bin/valgrind", ["valgrind", "--tool=callgrind", "--demangle=no",
                                        "--callgrind-out-file=" + profile, program], environment)
    last = time.monotonic()
    while time.monotonic() - last < QUIET_SECONDS:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                if os.read(master, 65536):
                    last = time.monotonic()
            except OSError:
                break
    # The program's own handler hands the terminal back; callgrind then writes its profile.
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(master)


def functions_run(profile, program):
    """The symbols of the program's own functions that ran, in the order callgrind lists them."""
    objects, names, current, found = {}, {}, None, []
    for line in open(profile, encoding="utf-8", errors="replace"):
        match = re.match(r"^(ob|cob)=\((\d+)\)(?: (.*))?", line)
        if match:
            if match.group(3):
                objects[match.group(2)] = match.group(3).strip()
            if match.group(1) == "ob":
                current = objects[match.group(2)]
            continue
        match = re.match(r"^(fn|cfn)=\((\d+)\)(?: (.*))?", line)
        if match:
            if match.group(3):
                names[match.group(2)] = match.group(3).strip()
            name = names[match.group(2)]
            if match.group(1) == "fn" and current == program and name not in found:
                found.append(name)
    return found


def sections(symbol):
    """The sections GCC may put the function in: a constructor or destructor under either of
    its two names, and ordinary, cold, start-up or hot code."""
    symbols = {symbol}
    for one, other in (("C1E", "C2E"), ("D1E", "D2E")):
        symbols |= {symbol.replace(one, other), symbol.replace(other, one)}
    return [prefix + each for each in sorted(symbols)
            for prefix in (".text.", ".text.unlikely.", ".text.startup.", ".text.hot.")]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.realpath(os.path.join(sys.argv[1], "dornake-setup"))
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(ROOT, "sample", "DORNAKE.CFG"), folder)
        profile = os.path.join(folder, "callgrind.out")
        run_to_first_wait(program, folder, profile)
        symbols = functions_run(profile, program)
    if not symbols:
        sys.exit("startup_order: callgrind saw no function of " + program)
    with open(OUTPUT, "w", encoding="utf-8") as out:
        for symbol in symbols:
            out.write("\n".join(sections(symbol)) + "\n")
    print("%s: %d functions" % (OUTPUT, len(symbols)))


if __name__ == "__main__":
    main()
