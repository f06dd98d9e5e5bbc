"""Signals from the system: a hang-up signal is lost carrier; a stop signal
(SIGTERM, SIGINT, SIGQUIT) is the run-time's break, fault 255, reported and
logged through the one exit path. Both while the door waits for a key and
while it writes, and in the sysop's local session on a real terminal, which
is handed back in its normal mode."""

import os
import re
import shutil
import signal
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

import door
from door import DoorSession, Node
from test_local_session import SAMPLE, TmuxPane, eventually

DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]
BREAK_ENTRY = ["Run-time error occurred", "Node : 01", "Exitcode = 255", "UNKNOWN ERROR  :255",
               "Address of error:"]
ADDRESS_LINES = re.compile(r"  Segment: [0-9A-F]{4}\n  Offset:  [0-9A-F]{4}\n")

# The signal, the exit code, and the console's and the log's lines after the date.
SIGNALS = [
    (signal.SIGHUP, 0, CARRIER_ENTRY + ["Carrier lost"], CARRIER_ENTRY),
    (signal.SIGTERM, 255, BREAK_ENTRY, BREAK_ENTRY),
    (signal.SIGINT, 255, BREAK_ENTRY, BREAK_ENTRY),
    (signal.SIGQUIT, 255, BREAK_ENTRY, BREAK_ENTRY),
]


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


class EndsBySignal(unittest.TestCase):
    def assert_report(self, text, line_end, expected):
        """The report's lines after its date line; a fault's address ends it."""
        lines = text.split(line_end)
        self.assertRegex(lines[0], DATE_LINE)
        self.assertEqual(lines[1:1 + len(expected)], expected)
        rest = "\n".join(lines[1 + len(expected):])
        if expected == BREAK_ENTRY:
            self.assertRegex(rest, "^" + ADDRESS_LINES.pattern + "$")
        else:
            self.assertEqual(rest, "")

    def assert_logged_once(self, node, expected):
        log = node.read("PROG_ERR.LOG")
        self.assertIsNotNone(log, "no PROG_ERR.LOG")
        self.assert_report(log.decode("cp437"), "\r\n", expected)


class CallerSessionSignals(EndsBySignal):
    def signal_in(self, situation, signal_number, users, **session):
        node = Node(users=users, seed=9)
        self.addCleanup(node.cleanup)
        caller = DoorSession(node, **session)
        self.addCleanup(caller.close)
        situation(caller)
        caller.process.send_signal(signal_number)
        code, console = caller.wait_exit(timeout=10)
        return node, code, console

    def check_every_signal(self, situation, users, **session):
        # The runs are apart, so they go side by side.
        with ThreadPoolExecutor(max_workers=len(SIGNALS)) as pool:
            runs = [pool.submit(self.signal_in, situation, signal_number, users, **session)
                    for signal_number, _, _, _ in SIGNALS]
        for run, (signal_number, exit_code, console_lines, log_lines) in zip(runs, SIGNALS):
            with self.subTest(signal=signal_number.name):
                node, code, console = run.result()
                self.assertEqual(code, exit_code, console)
                self.assertTrue(console.startswith("Fossil detected\n"), console)
                self.assert_report(console[len("Fossil detected\n"):], "\n", console_lines)
                self.assert_logged_once(node, log_lines)

    def test_a_signal_while_the_door_waits_at_the_menu(self):
        self.check_every_signal(lambda caller: caller.wait_for(at_menu, what="the menu"), users=50)

    def test_a_signal_while_the_counter_runs_for_a_caller_who_reads_nothing(self):
        # The line's buffer is small, so the door is stuck in the middle of the pass.
        def counter_started(caller):
            deadline = time.monotonic() + 10
            while b"\x1b[10;19H" not in caller.peek():
                self.assertLess(time.monotonic(), deadline, "the counter never started")
                time.sleep(0.01)
        self.check_every_signal(counter_started, users=3000, reading=False, send_buffer=4096)

    def test_a_signal_while_the_counter_runs_for_a_caller_who_reads_slowly(self):
        def counter_running(caller):
            caller.wait_for_bytes(2000)
            self.assertIsNone(caller.process.poll())
            self.assertIn(b"\x1b[10;19H", caller.snapshot(), "the counter runs")
        self.check_every_signal(counter_running, users=3000, send_buffer=4096, read_pause=0.005)


@unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
class LocalSessionSignals(EndsBySignal):
    """The door in a tmux pane, its shell recording the door's exit code and
    the terminal's settings afterwards, then writing a word of its own."""

    def start(self):
        node = Node(users=60, seed=3)
        self.addCleanup(node.cleanup)
        for name in ("DORINFO1.DEF", "Valdrek.cfg"):
            shutil.copy(os.path.join(SAMPLE, name), node.path)
        # The pane's shell outlives a Ctrl-C meant for the door.
        command = (f"trap : INT; cd '{node.path}' && sh -c 'echo $$ > door.pid; exec \"$0\"' "
                   f"'{os.path.abspath(door.DOOR)}'; echo $? > code.part; stty -a > stty.txt; "
                   f"mv code.part code.txt; printf 'AFTER'; exec sleep 60")
        pane = TmuxPane(command)
        self.addCleanup(pane.close)
        eventually(lambda: pane.rows()[20].strip().endswith("<---") and pane.rows()[24].strip(),
                   "the menu and the status bar")
        return node, pane

    def test_the_terminal_is_handed_back_after_every_signal(self):
        ways = [("SIGHUP", lambda node, pane: os.kill(int(node.read("door.pid")), signal.SIGHUP), 0, CARRIER_ENTRY,
                 "Carrier lost"),
                ("SIGTERM", lambda node, pane: os.kill(int(node.read("door.pid")), signal.SIGTERM), 255, BREAK_ENTRY,
                 "UNKNOWN ERROR  :255"),
                ("Ctrl-C", lambda node, pane: pane.keys("C-c"), 255, BREAK_ENTRY, "UNKNOWN ERROR  :255")]
        for name, send, exit_code, log_lines, reported in ways:
            with self.subTest(signal=name):
                node, pane = self.start()
                send(node, pane)
                code = eventually(lambda: node.read("code.txt"), "the door's end")
                self.assertEqual(int(code), exit_code)
                self.assert_logged_once(node, log_lines)
                settings = node.read("stty.txt").decode()
                for mode in ("icanon", "echo", "icrnl", "isig"):
                    self.assertRegex(settings, rf"(^|\s){mode}(\s|$)")
                self.assertEqual(pane.tmux("display-message", "-p", "#{cursor_flag}").stdout.strip(), b"1",
                                 "the cursor is shown")
                rows = eventually(lambda: (lambda r: r if any("AFTER" in row for row in r) else None)(pane.rows()),
                                  "the shell's word")
                self.assertTrue(any(text.rstrip() == reported for text in rows), "the report on the sysop's screen")
                row = next(number for number, text in enumerate(rows) if "AFTER" in text)
                line = pane.tmux("capture-pane", "-p", "-e", "-S", str(row - 1), "-E", str(row - 1)).stdout
                self.assertEqual(line.decode().rstrip("\n"), rows[row].rstrip(),
                                 "the shell's word is in the terminal's own colours")
                self.assertTrue(rows[row].endswith("AFTER"), rows[row])


if __name__ == "__main__":
    unittest.main()
