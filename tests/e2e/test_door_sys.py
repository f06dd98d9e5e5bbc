"""DOOR.SYS, the 52-line GAP file, named on the command line: an ANSI and a
plain caller on the line its COM port names, CR LF and LF-only files, and
short or garbled ones."""

import os
import shutil
import subprocess
import unittest

from door import DATE_LINE, DOOR, DoorSession, Node, door_environment
from drop_files import door_sys_file
from screens import KEY_BAR, bulletin_header, bulletin_rows
from test_local_session import TmuxPane, eventually
from user_list import LETTERS, ranked_lists, read_users

BBS_NAME = "Door Sys BBS"


def at_ansi_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_plain_menu(terminal):
    return terminal.cursor() == (20, 40) and terminal.row(20).rstrip().endswith("--->")


class DoorSys(unittest.TestCase):
    def setUp(self):
        self.node = Node(users=80, seed=3, bbs_name=BBS_NAME)
        self.addCleanup(self.node.cleanup)
        self.node.remove("DORINFO1.DEF")
        self.drop_dir = os.path.join(self.node.path, "node4")
        os.mkdir(self.drop_dir)

    def write_drop(self, data, name="DOOR.SYS"):
        path = os.path.join(self.drop_dir, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def session(self, path):
        door = DoorSession(self.node, arguments=[path])
        self.addCleanup(door.close)
        return door

    def show_bulletin(self, door, letter, at_menu):
        number = LETTERS.index(letter) + 1
        lists = ranked_lists(read_users(self.node.user_file))
        door.send(letter.lower().encode())
        door.wait_for(lambda t: t.row(3).rstrip() == bulletin_header(BBS_NAME, number), what=f"bulletin {letter}")
        door.wait_for(lambda t: KEY_BAR in t.text(), what="the key bar")
        for row, text in bulletin_rows(lists, number).items():
            self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
        door.send(b"\r")
        door.wait_for(at_menu, what="the menu again")

    def test_an_ansi_caller_with_cr_lf(self):
        door = self.session(self.write_drop(door_sys_file()))
        door.wait_for(at_ansi_menu, what="the menu")
        self.show_bulletin(door, "E", at_ansi_menu)
        self.assertIn(b"\x1b[", door.snapshot())
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))

    def test_a_plain_caller_with_lf_alone_and_a_lower_case_name(self):
        door = self.session(self.write_drop(door_sys_file(graphics="NG", end="\n"), "door.sys"))
        door.wait_for(at_plain_menu, what="the menu")
        self.show_bulletin(door, "C", at_plain_menu)
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))
        self.assertNotIn(b"\x1b", door.snapshot())

    def test_a_port_of_another_channel_is_its_fossil_setting(self):
        path = self.write_drop(door_sys_file(port="COM2:"))
        result = subprocess.run([os.path.abspath(DOOR), path], cwd=self.node.path, stdin=subprocess.DEVNULL,
                                capture_output=True, env=door_environment({"FOSSIL_COM2": "fd:57"}), timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"FOSSIL_COM2: descriptor 57 is not open\n"
                                        b"\x07WARNING!  Fossil not detected\nNormal termination\n")

    @unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
    def test_the_sysop_sees_the_caller_on_page_4(self):
        path = self.write_drop(door_sys_file(port="COM0:", alias="Johnny"))
        exit_file = os.path.join(self.node.path, "exit.txt")
        pane = TmuxPane(f"cd '{self.node.path}' && '{os.path.abspath(DOOR)}' '{path}'; "
                        f"echo $? > '{exit_file}.part'; mv '{exit_file}.part' '{exit_file}'; exec sleep 60")
        self.addCleanup(pane.close)
        eventually(lambda: pane.rows()[20].strip().endswith("<---") and pane.rows()[24].strip(),
                   "the menu and the status bar")
        pane.keys("F4")
        rows = eventually(lambda: (lambda r: r if r[24].startswith(" Caller") else None)(pane.rows()), "page 4")
        self.assertEqual(rows[24].rstrip(), " Caller : Johnny")
        self.assertEqual(rows[25].rstrip(), " Real Name : John Smith")
        pane.keys("q")
        self.assertEqual(eventually(lambda: os.path.exists(exit_file) and self.node.read("exit.txt"), "the end"),
                         b"0\n")
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))

    def test_a_caller_who_hangs_up_is_named_in_the_log(self):
        # No alias: the real name is the caller's.
        door = self.session(self.write_drop(door_sys_file()))
        door.wait_for(at_ansi_menu, what="the menu")
        door.hang_up()
        code, console = door.wait_exit()
        self.assertEqual(code, 0)
        entry = ["Program Termination", "Node : 04", "User : John Smith", "Carrier Lost"]
        lines = console.split("\n")
        self.assertEqual(lines[0], "Fossil detected")
        self.assertRegex(lines[1], DATE_LINE)
        self.assertEqual(lines[2:], [*entry, "Carrier lost", ""])
        log = self.node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
        self.assertRegex(log[0], DATE_LINE)
        self.assertEqual(log[1:], [*entry, ""])

    def test_short_and_garbled_files(self):
        # A local port (none named, COM0:) with keys piped in; no minutes, so
        # the first minute tick ends the session if it comes before the Q.
        cases = [("empty", b""), ("one line", b"COM0:\r\n"),
                 ("garbled", door_sys_file(port="LOCAL", node="x", security="high", minutes="lots",
                                           graphics="\x00\xff"))]
        for name, data in cases:
            with self.subTest(name):
                path = self.write_drop(data)
                result = subprocess.run([os.path.abspath(DOOR), path], cwd=self.node.path, input=b"q",
                                        capture_output=True, env=door_environment(), timeout=10)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(result.stdout.endswith(b"Normal termination\n") or
                                result.stdout.endswith(b"Time limit exceeded\n"), result.stdout)


if __name__ == "__main__":
    unittest.main()
