"""A plain-text caller (drop file line 10 "0"): the same screens without a
single escape byte, one arrow, and the key bar on a line of its own."""

import unittest

from door import DoorSession, Node, drop_file
from screens import KEY_BAR, RULE, TITLE_ROWS, bulletin_header, bulletin_rows, menu_rows
from user_list import ranked_lists, read_users

BBS_NAME = "Plain Old BBS"


def at_menu(terminal):
    return terminal.cursor() == (20, 40) and terminal.row(20).rstrip().endswith("--->")


def at_key_bar(terminal):
    return terminal.cursor() == (20, 1) and terminal.row(19).startswith(KEY_BAR)


class PlainSession(unittest.TestCase):
    def test_a_whole_session_without_escape(self):
        node = Node(users=150, seed=5, bbs_name=BBS_NAME, drop=drop_file(graphics="0"))
        self.addCleanup(node.cleanup)
        door = DoorSession(node)
        self.addCleanup(door.close)
        terminal = door.terminal

        door.wait_for(at_menu, what="the menu")
        for row, text in TITLE_ROWS.items():
            self.assertEqual(terminal.row(row).rstrip(), text, f"row {row}")
        for row, text in menu_rows().items():
            self.assertEqual(terminal.row(row).rstrip(), text, f"row {row}")
        self.assertEqual(terminal.row(20).rstrip(), " " * 34 + "--->")
        self.assertNotIn(b"Ordering Statistics \r\n     User Number", door.snapshot())
        self.assertIn(b"\r\n\r\n\r\n     Ordering Statistics \r\n\x0c", door.snapshot())

        lists = ranked_lists(read_users(node.user_file))
        for key, number in ((b"c", 3), (b"S", 18)):
            with self.subTest(bulletin=key):
                door.send(key)
                door.wait_for(lambda t: at_key_bar(t) and t.row(3).rstrip() == bulletin_header(BBS_NAME, number),
                              what=f"bulletin {key}")
                self.assertEqual(terminal.row(2).rstrip(), RULE)
                for row, text in bulletin_rows(lists, number).items():
                    self.assertEqual(terminal.row(row).rstrip(), text, f"row {row}")
                # An empty line after the last entry, the bar, its blanks, and the wait on the next line.
                self.assertEqual(terminal.row(18).rstrip(), "")
                self.assertEqual(terminal.row(19), (KEY_BAR + " " * 35).ljust(80))
                door.send(b"\r")
                door.wait_for(at_menu, what="the menu again")

        door.send(b"Q")
        code, console = door.wait_exit()
        self.assertEqual(code, 0)
        self.assertEqual(console, "Fossil detected\nNormal termination\n")
        self.assertNotIn(b"\x1b", door.snapshot())


if __name__ == "__main__":
    unittest.main()
