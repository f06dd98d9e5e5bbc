"""Console text (the FOSSIL notice, the termination report, a fault's report)
is the sysop's and never reaches the caller: not when the BBS gives the door
one pseudo-terminal for standard input, output and error (node-pty does), not
on the caller's socket, and not before the drop file is read, while nobody
knows yet whose the standard streams are. The sysop's own terminal still
shows it, the start-up's lines included."""

import os
import time
import unittest

from ansi_bbs import XtermTerminal
from door import AS_A_SHELL_JOB, DATE_LINE, NodeTestCase, drop_file
from drop_files import door32_file, door_sys_file
from screens import KEY_BAR

CONSOLE_WORDS = (b"Fossil", b"termination", b"Termination", b"Date :", b"Node :", b"Run-time", b"Exitcode",
                 b"Directory", b"KQ_Debug", b"Dorinfo", b"valdrek:")
PAINTER_START = b"\x1b[?7l"   # the local screen taking a terminal
DIRECTORY_ENTRY = ["Program Termination", "Node : 01", "Directory Change/Read Error"]
DIRECTORY_LINES = ["A Directory Change error has occured trying to locate", "/nowhere/at/all"]
WRITE_FAULT = ["Run-time error occurred", "Node : 01", "Exitcode = 101", "I/O ERROR      :Disk write error",
               "Address of error:"]


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


def bad_rasem(node):
    return {"RASEM": "/nowhere/at/all"}


def unwritable_debug_log(node):
    os.symlink("/dev/full", os.path.join(node.path, "KQ_Debug.Log"))
    return {"KQ_DEBUG": "ON"}


def no_drop_file(node):
    node.remove("DORINFO1.DEF")
    return {}


class ConsoleOnTheLine(NodeTestCase):
    def log_lines(self, node):
        log = node.read("PROG_ERR.LOG")
        self.assertIsNotNone(log, "no PROG_ERR.LOG")
        lines = log.decode("cp437").split("\r\n")
        self.assertRegex(lines[0], DATE_LINE)
        return lines[1:]

    def assert_no_console_text(self, received):
        for word in CONSOLE_WORDS:
            self.assertNotIn(word, received)
        self.assertNotIn(PAINTER_START, received, "the local screen was shown to the caller")

    def test_a_session_on_one_terminal_shows_the_caller_no_console_text(self):
        caller = self.session(self.node(users=40), pty=True, console_on_line=True)
        caller.wait_for(at_menu, what="the menu")
        caller.send(b"b")
        caller.wait_for(at_key_bar, what="bulletin B")
        caller.send(b" ")
        caller.wait_for(at_menu, what="the menu again")
        caller.send(b"q")
        self.assertEqual(caller.wait_exit()[0], 0)
        time.sleep(0.1)   # anything written at the very end has arrived
        self.assert_no_console_text(caller.snapshot())
        self.assertIsNone(caller.node.read("PROG_ERR.LOG"))

    def test_a_missing_user_base_on_one_terminal_is_logged_and_not_shown(self):
        caller = self.session(self.node(users=None), pty=True, console_on_line=True)
        caller.wait_for(at_menu, what="the menu")
        caller.send(b"q")
        self.assertEqual(caller.wait_exit()[0], 0)
        time.sleep(0.1)
        self.assert_no_console_text(caller.snapshot())
        self.assertEqual(self.log_lines(node=caller.node)[:5],
                         ["User Base Not Read", "Node : 01", "Kind : 2089", "Path : USER.LST",
                          "No such file or directory"])

    def test_a_fault_on_one_terminal_is_logged_and_not_shown(self):
        node = self.node(users=40)
        with open(node.user_file, "ab") as user_file:
            user_file.write(b"\0" * 1000)
        caller = self.session(node, pty=True, console_on_line=True)
        self.assertEqual(caller.wait_exit()[0], 100)
        time.sleep(0.1)
        self.assertEqual(caller.terminal.row(10).rstrip(), "     User Number [041]", "the pass up to the cut")
        self.assert_no_console_text(caller.snapshot())
        self.assertEqual(self.log_lines(node)[:3], ["Run-time error occurred", "Node : 01", "Exitcode = 100"])

    def test_an_end_before_the_drop_file_is_read_sends_the_caller_nothing(self):
        # The set-up, the exit code, what the BBS's console pipe shows after
        # its date line, the log's lines after its date line.
        ends = [
            (bad_rasem, 0, DIRECTORY_ENTRY + ["Directory read/change error"], DIRECTORY_ENTRY),
            (unwritable_debug_log, 101, None, WRITE_FAULT),
            (no_drop_file, 0, ["Program Termination", "Node : 01", "Cannot Find Dorinfo1.def",
                               "Dorinfo1.Def file not found"], None),
        ]
        lines = {"socket": {}, "terminal": {"pty": True, "console_on_line": True}}
        for set_up, exit_code, console_lines, log_lines in ends:
            for line, options in lines.items():
                with self.subTest(end=set_up.__name__, line=line):
                    node = self.node(users=20)
                    caller = self.session(node, environment=set_up(node), **options)
                    code, console = caller.wait_exit()
                    self.assertEqual(code, exit_code, console)
                    time.sleep(0.1)
                    self.assertEqual(caller.snapshot(), b"")
                    if log_lines is not None:
                        self.assertEqual(self.log_lines(node)[:len(log_lines)], log_lines)
                    if line == "socket" and console_lines is not None:
                        shown = console.split("\n")
                        self.assertRegex(shown[0], DATE_LINE)
                        self.assertEqual(shown[1:], console_lines + [""])
                    if line == "socket" and set_up is unwritable_debug_log:
                        self.assertTrue(console.startswith("KQ_Debug.Log could not be written: "), console)

    def test_a_bad_rasem_before_a_door32_or_door_sys_file_is_read_sends_the_terminal_nothing(self):
        # Mystic under forkpty: DOOR32.SYS comm type 2, handle 0, the terminal
        # on standard input, output and error; DOOR.SYS on COM1.
        for name, contents in (("DOOR32.SYS", door32_file(comm_type="2", handle="0")),
                               ("DOOR.SYS", door_sys_file(port="COM1:"))):
            with self.subTest(drop_file=name):
                node = self.node(users=20)
                node.remove("DORINFO1.DEF")
                node.write(name, contents)
                caller = self.session(node, pty=True, console_on_line=True, arguments=(name,),
                                      environment=bad_rasem(node))
                self.assertEqual(caller.wait_exit()[0], 0)
                time.sleep(0.1)
                self.assertEqual(caller.snapshot(), b"")
                self.assertEqual(self.log_lines(node), DIRECTORY_ENTRY + [""])


# How an interactive shell starts a command: as a job, in a process group of
# its own that holds the terminal.


class ConsoleOnTheSysopsTerminal(NodeTestCase):
    """The pseudo-terminal as the sysop's own, the door's standard input,
    output and error all on it, the door started from a shell."""

    def sysops_screen(self, node, environment, arguments=()):
        sysop = self.session(node, pty=True, console_on_line=True, environment=environment, run_as=AS_A_SHELL_JOB,
                             arguments=arguments)
        self.assertEqual(sysop.wait_exit()[0], 0)
        time.sleep(0.1)
        screen = XtermTerminal(encoding="utf-8")
        screen.feed(sysop.snapshot())
        return [row.rstrip() for row in screen.rows()]

    def test_a_bad_rasem_in_a_local_session_shows_its_lines_and_the_report(self):
        node = self.node(users=20, drop=drop_file(port="COM0"))
        rows = self.sysops_screen(node, bad_rasem(node))
        self.assertEqual(rows[0:2], DIRECTORY_LINES)
        self.assertRegex(rows[2], DATE_LINE)
        self.assertEqual(rows[3:7], DIRECTORY_ENTRY + ["Directory read/change error"])

    def test_a_bad_rasem_with_a_local_door32_file_shows_its_lines_and_the_report(self):
        node = self.node(users=20)
        node.write("DOOR32.SYS", door32_file(comm_type="0", handle="0"))
        rows = self.sysops_screen(node, bad_rasem(node), arguments=("DOOR32.SYS",))
        self.assertEqual(rows[0:2], DIRECTORY_LINES)
        self.assertEqual(rows[3:7], DIRECTORY_ENTRY + ["Directory read/change error"])

    def test_the_door_run_by_hand_without_a_drop_file_says_why_it_ended(self):
        node = self.node(users=None)
        rows = [row for row in self.sysops_screen(node, no_drop_file(node)) if row]
        self.assertRegex(rows[0], DATE_LINE)
        self.assertEqual(rows[1:], ["Program Termination", "Node : 01", "Cannot Find Dorinfo1.def",
                                    "Dorinfo1.Def file not found"])


if __name__ == "__main__":
    unittest.main()
