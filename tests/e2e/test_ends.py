"""The ways a run ends before or besides the caller's Q: no FOSSIL driver,
no Valdrek.cfg, no drop file, a cut-off or missing user file, and a caller
who hangs up."""

import os
import socket
import time
import unittest

from door import DATE_LINE, NodeTestCase, drop_file, run_without_caller
from screens import KEY_BAR, TITLE_ROWS


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Ends(NodeTestCase):
    def test_without_a_fossil_driver_nothing_else_is_touched(self):
        node = self.node(users=None)
        node.remove("Valdrek.cfg")
        result = run_without_caller(node, {"FOSSIL_COM1": f"tcp:127.0.0.1:{closed_port()}"})
        self.assertEqual(result.returncode, 0)
        console = result.stdout.decode("cp437")
        self.assertTrue(console.endswith("\x07WARNING!  Fossil not detected\nNormal termination\n"), console)
        self.assertNotIn("VALDREK.CFG", console)  # the missing configuration was never looked for
        self.assertIsNone(node.read("PROG_ERR.LOG"))

    def test_a_missing_configuration_ends_after_the_title_box(self):
        node = self.node(users=20)
        node.remove("Valdrek.cfg")
        door = self.session(node)
        code, console = door.wait_exit()
        self.assertEqual(code, 0)
        self.assertEqual(console, "Fossil detected\nVALDREK.CFG not found, please check documentation\n"
                                  "Normal termination\n")
        for row, text in TITLE_ROWS.items():
            self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
        self.assertNotIn(b"Ordering", door.snapshot())
        self.assertIsNone(node.read("PROG_ERR.LOG"))

    def test_a_missing_drop_file_is_reason_four_and_logged(self):
        node = self.node(users=None)
        node.remove("DORINFO1.DEF")
        result = run_without_caller(node)
        self.assertEqual(result.returncode, 0)
        console = result.stdout.decode("cp437").split("\n")
        self.assertRegex(console[0], DATE_LINE)
        self.assertEqual(console[1:], ["Program Termination", "Node : 01", "Cannot Find Dorinfo1.def",
                                       "Dorinfo1.Def file not found", ""])
        self.assert_log(node, ["Program Termination", "Node : 01", "Cannot Find Dorinfo1.def"])

    def test_a_cut_off_user_file_is_fault_100_before_the_menu(self):
        node = self.node(users=40)
        with open(node.user_file, "ab") as user_file:
            user_file.write(b"\0" * 1000)
        door = self.session(node)
        code, console = door.wait_exit()
        self.assertEqual(code, 100)
        fault = ["Run-time error occurred", "Node : 01", "Exitcode = 100",
                 "I/O ERROR      :Disk read error, read past eof on Typed File", "Address of error:"]
        told = f"the user file USER.LST is cut short: {os.path.getsize(node.user_file)} bytes are not at least " \
               "2 whole records of 2089 bytes"
        lines = console.split("\n")
        self.assertEqual(lines[0:2], ["Fossil detected", "valdrek: " + told])
        self.assertRegex(lines[2], DATE_LINE)
        self.assertEqual(lines[3:8], fault)
        self.assertRegex("\n".join(lines[8:]), r"^  Segment: [0-9A-F]{4}\n  Offset:  [0-9A-F]{4}\n$")
        log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
        self.assertRegex(log[0], DATE_LINE)
        self.assertEqual(log[1:6], fault)
        self.assertEqual(log[6:8], lines[8:10])
        self.assertEqual(log[8:], [told, ""])
        # The number of the cut record was shown before its read failed.
        self.assertEqual(door.terminal.row(10).rstrip(), "     User Number [041]")
        self.assertNotIn(b"Enter bulletin", door.snapshot())

    def test_without_a_user_file_the_menu_comes_and_every_list_is_empty(self):
        node = self.node(users=None)
        door = self.session(node)
        door.wait_for(at_menu, what="the menu")
        self.assertNotIn(b"USER.LST", door.snapshot())
        for key, unit, start in ((b"a", " Messages", 0), (b"d", " Percent", 1000), (b"P", "k uploaded", 10000000)):
            with self.subTest(bulletin=key):
                door.send(key)
                door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR),
                              what=f"bulletin {key}")
                for rank in range(1, 11):
                    dots = 30 - (1 if rank == 10 else 0)
                    self.assertEqual(door.terminal.row(7 + rank).rstrip(),
                                     " " * 15 + f"{rank}. None" + "." * dots + f"{start}{unit}")
                door.send(b"x")
                door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        told = "the user file USER.LST cannot be opened: No such file or directory"
        self.assertEqual(door.wait_exit(), (0, f"Fossil detected\nvaldrek: {told}\nNormal termination\n"))
        log = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
        self.assertRegex(log[0], DATE_LINE)
        self.assertEqual(log[1:], ["User Base Not Read", "Node : 01", "Kind : 2089", "Path : USER.LST",
                                   "No such file or directory", ""])

    def test_a_caller_who_hangs_up_at_a_bulletin_is_reason_one(self):
        # The drop file names the caller, but DORINFO1.DEF is read as it always
        # was: the entry has no User line.
        node = self.node(users=30, drop=drop_file(caller=("JANE", "CALLER")))
        door = self.session(node)
        door.wait_for(at_menu, what="the menu")
        door.send(b"k")
        door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR), what="bulletin K")
        door.hang_up()
        hung_up = time.monotonic()
        code, console = door.wait_exit(timeout=5)
        self.assertLess(time.monotonic() - hung_up, 1.0)
        self.assertEqual(code, 0)
        lines = console.split("\n")
        self.assertEqual(lines[0], "Fossil detected")
        self.assertRegex(lines[1], DATE_LINE)
        self.assertEqual(lines[2:], ["Program Termination", "Node : 01", "Carrier Lost", "Carrier lost", ""])
        self.assert_log(node, ["Program Termination", "Node : 01", "Carrier Lost"])

    def test_a_caller_who_hangs_up_while_the_counter_runs_is_gone_at_once(self):
        # Nobody reads the line and its buffer is small, so the door is still
        # writing the counter when the caller goes.
        node = self.node(users=20000)
        door = self.session(node, reading=False, send_buffer=4096)
        deadline = time.monotonic() + 10
        while b"User Number [" not in door.peek():
            self.assertLess(time.monotonic(), deadline, "the counter never started")
            time.sleep(0.01)
        door.hang_up()
        hung_up = time.monotonic()
        code, console = door.wait_exit(timeout=5)
        self.assertLess(time.monotonic() - hung_up, 1.0)
        self.assertEqual(code, 0)
        self.assertTrue(console.endswith("\nCarrier Lost\nCarrier lost\n"), console)
        self.assert_log(node, ["Program Termination", "Node : 01", "Carrier Lost"])


if __name__ == "__main__":
    unittest.main()
