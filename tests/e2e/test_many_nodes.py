"""Many nodes at once: fifty doors started together on one user file, each
in its own node directory with its own caller, and eight doors of one node
directory ending at the same moment into one PROG_ERR.LOG (after logging
their starts into one KQ_Debug.Log)."""

import re
import unittest

from door import DoorSession, Node
from screens import KEY_BAR, bulletin_rows
from user_list import LETTERS, ranked_lists, read_users

DATE_LINE = re.compile(r"Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d")
CARRIER_ENTRY = ["Program Termination", "Node : 01", "Carrier Lost"]
BREAK_ENTRY = ["Run-time error occurred", "Node : 01", "Exitcode = 255", "UNKNOWN ERROR  :255",
               "Address of error:"]
ADDRESS = [re.compile(r"  Segment: [0-9A-F]{4}"), re.compile(r"  Offset:  [0-9A-F]{4}")]
DEBUG_LINE = re.compile(r"\d\d-\d\d-\d\d  \d\d:\d\d:\d\d   \S.*")
PATIENCE = 60.0   # many processes share few processors, sanitizers included


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


def log_entries(text):
    """The entries of a log, each as its lines after the date; a line that
    fits neither kind of entry is a torn one and fails."""
    lines = text.split("\r\n")
    if lines.pop() != "":
        raise AssertionError("the log does not end with a line end")
    entries = []
    while lines:
        if not DATE_LINE.fullmatch(lines[0]):
            raise AssertionError(f"an entry starts with {lines[0]!r}")
        if lines[1:4] == CARRIER_ENTRY:
            entries.append(lines[1:4])
            del lines[:4]
        elif lines[1:6] == BREAK_ENTRY and all(p.fullmatch(line) for p, line in zip(ADDRESS, lines[6:8])):
            entries.append(lines[1:6])
            del lines[:8]
        else:
            raise AssertionError(f"a torn entry: {lines[:8]!r}")
    return entries


class ManyNodes(unittest.TestCase):
    def shared_user_file(self, users):
        source = Node(users=users, seed=17)
        self.addCleanup(source.cleanup)
        return source.user_file

    def node_on(self, user_file):
        node = Node(users=None)
        self.addCleanup(node.cleanup)
        node.write("Valdrek.cfg", ("Valdrek Test BBS\r\nstatistics\r\n1\r\n" + user_file + "\r\n").encode("cp437"))
        return node

    def callers(self, nodes, environment=None):
        callers = [DoorSession(node, environment) for node in nodes]
        for caller in callers:
            self.addCleanup(caller.close)
        return callers

    def test_fifty_nodes_at_once_on_one_user_file(self):
        user_file = self.shared_user_file(250)
        lists = ranked_lists(read_users(user_file))
        callers = self.callers([self.node_on(user_file) for _ in range(50)])
        for index, caller in enumerate(callers):
            with self.subTest(node=index):
                caller.wait_for(at_menu, timeout=PATIENCE, what="the menu")
                caller.send(LETTERS[index % len(LETTERS)].encode())
        for index, caller in enumerate(callers):
            number = index % len(LETTERS) + 1
            with self.subTest(node=index):
                caller.wait_for(at_key_bar, timeout=PATIENCE, what=f"bulletin {LETTERS[number - 1]}")
                for row, text in bulletin_rows(lists, number).items():
                    self.assertEqual(caller.terminal.row(row).rstrip(), text, f"row {row}")
                caller.send(b" q")
        for index, caller in enumerate(callers):
            with self.subTest(node=index):
                self.assertEqual(caller.wait_exit(timeout=PATIENCE), (0, "Fossil detected\nNormal termination\n"))
                self.assertIsNone(caller.node.read("PROG_ERR.LOG"))

    def test_eight_doors_of_one_node_end_at_once_into_one_log(self):
        node = self.node_on(self.shared_user_file(40))
        callers = self.callers([node] * 8, {"KQ_DEBUG": "ON"})
        for caller in callers:
            caller.wait_for(at_menu, timeout=PATIENCE, what="the menu")
        # Half of the callers hang up, half of the doors are stopped, all at once.
        for index, caller in enumerate(callers):
            if index % 2:
                caller.process.terminate()
            else:
                caller.hang_up()
        codes = [caller.wait_exit(timeout=PATIENCE)[0] for caller in callers]
        self.assertEqual(codes, [0, 255] * 4)
        entries = log_entries(node.read("PROG_ERR.LOG").decode("cp437"))
        self.assertEqual(sorted(entries, key=len), [CARRIER_ENTRY] * 4 + [BREAK_ENTRY] * 4)
        # The debug log of the eight starts: every line whole, each door's lines all there.
        debug = node.read("KQ_Debug.Log").decode("cp437").split("\r\n")
        self.assertEqual(debug.pop(), "")
        messages = []
        for line in debug:
            self.assertRegex(line, DEBUG_LINE)
            messages.append(line[21:])
        self.assertGreater(len(messages), 8)
        self.assertEqual({message: messages.count(message) % 8 for message in messages},
                         dict.fromkeys(messages, 0), "each door writes the same lines")


if __name__ == "__main__":
    unittest.main()
