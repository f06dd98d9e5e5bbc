"""The sysop's console gone before the end: the terminal window of a local
session closed, the BBS's pipe for the console closed. Nobody is left to
read the report, but the end still leaves its entry in PROG_ERR.LOG and the
exit code of its reason."""

import os
import re
import shutil
import unittest

import door
from door import DoorSession, Node
from test_local_session import SAMPLE, TmuxPane, eventually

DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


class ConsoleGone(unittest.TestCase):
    def assert_carrier_entry(self, node):
        log = node.read("PROG_ERR.LOG")
        self.assertIsNotNone(log, "no PROG_ERR.LOG")
        entry = log.decode("cp437").split("\r\n")
        self.assertRegex(entry[0], DATE_LINE)
        self.assertEqual(entry[1:], CARRIER_ENTRY + [""])

    @unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
    def test_the_sysop_closes_the_terminal_of_a_local_session(self):
        node = Node(users=60, seed=3)
        self.addCleanup(node.cleanup)
        for name in ("DORINFO1.DEF", "Valdrek.cfg"):
            shutil.copy(os.path.join(SAMPLE, name), node.path)
        # The shell outlives its terminal to record the door's exit code.
        command = (f"trap '' HUP; cd '{node.path}' && '{os.path.abspath(door.DOOR)}'; "
                   f"echo $? > code.part; mv code.part code.txt")
        pane = TmuxPane(command)
        self.addCleanup(pane.close)
        eventually(lambda: pane.rows()[20].strip().endswith("<---") and pane.rows()[24].strip(),
                   "the menu and the status bar")
        pane.tmux("kill-server")
        self.assertEqual(int(eventually(lambda: node.read("code.txt"), "the door's end")), 0)
        self.assert_carrier_entry(node)

    def test_the_bbs_closes_the_pipe_of_the_console(self):
        node = Node(users=30)
        self.addCleanup(node.cleanup)
        caller = DoorSession(node)
        self.addCleanup(caller.close)
        caller.wait_for(at_menu, what="the menu")
        caller.process.stderr.close()
        caller.hang_up()
        self.assertEqual(caller.process.wait(10), 0)
        self.assert_carrier_entry(node)


if __name__ == "__main__":
    unittest.main()
