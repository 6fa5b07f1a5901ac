#!/usr/bin/env python3
"""kestrow.exe on Wine's console in a pseudo-terminal: the keys of a Unix terminal reach it
as console key events, and its code page 437 text reaches a UTF-8 terminal as UTF-8; and a
report written to a file shows as the screen did when the papers' command shows it there.

console_under_wine.py WINE KESTROW_EXE, with WINEPREFIX set."""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
LONGEST_RUN = 30  # seconds


def today_key():
    now = time.localtime()
    return "%02d %s" % (now.tm_mday, MONTHS[now.tm_mon - 1])


def log_line(date, tag, message):
    return "+ %s 09:07:03 %s %s\r\n" % (date, tag, message)


def waits_for_key(terminal):
    """Wine's console keeps the terminal in line mode until the program reads a key: a key
    typed before that goes through the terminal's line editing (Backspace erases, Enter turns
    into a line feed), so the keys are typed once it has left line mode."""
    return termios.tcgetattr(terminal)[3] & termios.ICANON == 0


def run_on_terminal(wine, program, folder, typed_ahead=b"", typed_at_key_wait=b"", arguments=()):
    """Runs the program on a new pseudo-terminal; gives (status, screen bytes)."""
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
        os.execv(wine, [wine, program, *arguments])
    if typed_ahead:
        os.write(terminal, typed_ahead)
    screen = b""
    typed = not typed_at_key_wait
    deadline = time.monotonic() + LONGEST_RUN
    status = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([terminal], [], [], 0.1)
        if ready:
            try:
                data = os.read(terminal, 4096)
            except OSError:  # the terminal's last user has gone
                data = b""
            screen += data
        if not typed and b"Units" in screen and waits_for_key(terminal):
            os.write(terminal, typed_at_key_wait)
            typed = True
        finished, wait_status = os.waitpid(pid, os.WNOHANG)
        if finished:
            status = os.waitstatus_to_exitcode(wait_status)
            break
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(terminal)
    return status, screen


def plain_text(screen):
    """What stands on the screen as text: without Wine's cursor hiding and line erasing, with
    every line end a line feed. Where Wine's console moves the cursor on over the blanks of a
    line it has erased (as it may after a carriage return), the blanks stand."""
    for control in [b"\x1b[?25l", b"\x1b[?25h", b"\x1b[K", b"\r"]:
        screen = screen.replace(control, b"")
    return re.sub(rb"\x1b\[([0-9]*)C", lambda move: b" " * int(move.group(1) or b"1"), screen)


def check_line_ends(wine, program, failures):
    """The run ends at the start of a line, and what went wrong with a log stands under the
    report on standard error."""
    quiet = tempfile.mkdtemp(prefix="kestrow-console-")
    faulty = tempfile.mkdtemp(prefix="kestrow-console-")
    try:
        status, screen = run_on_terminal(wine, program, quiet)
        if status != 1 or not plain_text(screen).endswith(b"keine LOGS da!\n"):
            failures.append("nothing happened: status %s; the line not ended: %r" % (status, screen[-200:]))
        with open(os.path.join(faulty, "XENIA2.LOG"), "w", newline="") as log:
            log.write(log_line(today_key(), "XEN ", "Incoming call at 14400 bps"))
        os.mkdir(os.path.join(faulty, "SQUISH.LOG"))
        # Wine's folders are Linux folders, where a named pipe can stand under a log's name.
        os.mkfifo(os.path.join(faulty, "XENIA1.LOG"))
        status, screen = run_on_terminal(wine, program, faulty, typed_at_key_wait=b"A")
        expected_end = (b"* Units   : 0\nKestrow konnte SQUISH.LOG nicht oeffnen: es ist ein Ordner.\n"
                        b"Kestrow konnte XENIA1.LOG nicht oeffnen: es ist keine gewoehnliche Datei.\nA\n")
        if status != 65 or not plain_text(screen).endswith(expected_end):
            failures.append("a folder as the tosser log, a named pipe as line 1's: status %s; their sentences "
                            "not under the report, or the line after the key not ended: %r"
                            % (status, screen[-300:]))
    finally:
        shutil.rmtree(quiet, ignore_errors=True)
        shutil.rmtree(faulty, ignore_errors=True)


def check_report_file_in_console(wine, program, failures):
    """The papers' way to read a report written to a file on Windows: type in a command
    prompt, whose console shows code page 437 as the program's own screen does. What stands
    after the clear-screen sequence is the report, its characters as the program shows them,
    its lines ending in CR LF in the file."""
    folder = tempfile.mkdtemp(prefix="kestrow-console-")
    try:
        with open(os.path.join(folder, "XENIA1.LOG"), "w", newline="") as log:
            log.write(log_line(today_key(), "XEN ", "Incoming call at 14400 bps"))
        with open(os.path.join(folder, "REPORT.TXT"), "wb") as report:
            subprocess.run([wine, program], cwd=folder, stdin=subprocess.DEVNULL, stdout=report, check=False,
                           timeout=LONGEST_RUN)
        with open(os.path.join(folder, "REPORT.TXT"), "rb") as report:
            written = report.read()
        # Each line of the file ends in CR LF, as Windows' editors and the DOS programs read one.
        lone_line_feeds = written.replace(b"\r\n", b"").count(b"\n")
        lone_returns = written.replace(b"\r\n", b"").count(b"\r")
        if b"\r\n" not in written or lone_line_feeds or lone_returns:
            failures.append("REPORT.TXT: %d line feeds without a carriage return before them, %d carriage "
                            "returns without a line feed after them: %r" % (lone_line_feeds, lone_returns, written))
        status, screen = run_on_terminal(wine, "cmd", folder, arguments=["/c", "type", "REPORT.TXT"])
        # A console shows tabs as blanks to the next stop and keeps no blank at a line's end.
        def as_shown(text):
            return b"\n".join(line.expandtabs(8).rstrip(b" ") for line in text.split(b"\n"))
        expected = as_shown(written.replace(b"\r\n", b"\n").split(b"\x1b[2J")[-1].decode("cp437").encode())
        shown = as_shown(plain_text(screen).split(b"\x1b[2J")[-1])
        if status != 0 or b"\x1b[2J" not in written or "v0.60ß".encode() not in expected or shown != expected:
            failures.append("type REPORT.TXT: status %s; shows %r for the report %r" % (status, shown, written))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    wine, program = sys.argv[1], os.path.abspath(sys.argv[2])
    folder = tempfile.mkdtemp(prefix="kestrow-console-")
    failures = []
    try:
        with open(os.path.join(folder, "XENIA2.LOG"), "w", newline="") as log:
            log.write(log_line(today_key(), "XEN ", "Incoming call at 14400 bps"))
        cases = [
            ("A", {"typed_at_key_wait": b"A"}, 65),
            ("Up arrow", {"typed_at_key_wait": b"\x1b[A"}, 0),
            ("sharp s typed in UTF-8", {"typed_at_key_wait": "ß".encode()}, 225),
            ("Enter", {"typed_at_key_wait": b"\r"}, 13),
            ("Esc", {"typed_at_key_wait": b"\x1b"}, 27),
            ("Alt+x", {"typed_at_key_wait": b"\x1bx"}, 0),
            ("Backspace", {"typed_at_key_wait": b"\x7f"}, 8),
            # Printable, so that the terminal's line editing leaves it as it is.
            ("q typed while the logs were read", {"typed_ahead": b"q"}, 113),
        ]
        for name, typing, expected in cases:
            began = time.monotonic()
            status, screen = run_on_terminal(wine, program, folder, **typing)
            print("%s: status %s after %.2f s" % (name, status, time.monotonic() - began))
            if status != expected:
                failures.append("%s: status %s, expected %s; screen %r" % (name, status, expected, screen))
            if name == "A":
                for shown in ["Kestrow 0.60ß".encode(), "KSTRW - Kestrow - v0.60ß".encode(), b"\x1b[2J",
                              b"* In Calls: 1"]:
                    if shown not in screen.replace(b"\r", b""):
                        failures.append("%s: %r not on the screen %r" % (name, shown, screen))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    check_line_ends(wine, program, failures)
    check_report_file_in_console(wine, program, failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
