"""A Telegard 2.x board: VALDREK_USERFILE=tg2 on a file of 893-byte records
with users flagged as deleted, its bulletins against the oracle's reading
of the same layout."""

import unittest

from door import DoorSession, Node
from screens import KEY_BAR, bulletin_header, bulletin_rows
from user_list import LETTERS, ranked_lists, read_users

USERS = 250
BBS_NAME = "Telegard Two BBS"


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


class Telegard2(unittest.TestCase):
    def test_bulletins_of_a_2x_user_file(self):
        node = Node(users=USERS, seed=23, bbs_name=BBS_NAME,
                    generator_args=("--format", "tg2", "--deleted", "8", "--purged", "3", "--extremes", "3"))
        self.addCleanup(node.cleanup)
        users = read_users(node.user_file, layout="tg2")
        self.assertLess(len(users), USERS * 0.95, "the file has deleted users to leave out")
        lists = ranked_lists(users)

        door = DoorSession(node, environment={"VALDREK_USERFILE": "tg2"})
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        self.assertIn(b"\x1b[10;19H" + str(USERS).encode(), door.snapshot())
        for letter in "ABCFGLOPS":
            number = LETTERS.index(letter) + 1
            with self.subTest(bulletin=letter):
                door.send(letter.encode())
                door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR)
                              and t.row(3).rstrip() == bulletin_header(BBS_NAME, number), what=f"bulletin {letter}")
                for row, text in bulletin_rows(lists, number).items():
                    self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
                door.send(b" ")
                door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))


if __name__ == "__main__":
    unittest.main()
