"""An ANSI caller on the door's default line (standard input and output):
the title box, the ranking progress, the menu, every bulletin against the
oracle, a rejected key and the quit."""

import unittest

from ansi_bbs import AnsiBbsTerminal, XtermTerminal
from door import DoorSession, Node
from screens import KEY_BAR, RULE, TITLE_ROWS, bulletin_header, bulletin_rows, menu_rows, numbers_sent
from user_list import LETTERS, ranked_lists, read_users

USERS = 300
BBS_NAME = "Valdrek Test BBS"


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def at_key_bar(terminal):
    return terminal.cursor() == (22, 1) and terminal.row(22).startswith(KEY_BAR)


class AnsiSession(unittest.TestCase):
    def setUp(self):
        self.node = Node(users=USERS, seed=11, bbs_name=BBS_NAME,
                         generator_args=("--long-names", "4", "--extremes", "3"))
        self.addCleanup(self.node.cleanup)
        self.door = DoorSession(self.node)
        self.addCleanup(self.door.close)
        self.door.wait_for(at_menu, what="the menu")
        self.terminal = self.door.terminal

    def rstripped(self, row):
        return self.terminal.row(row).rstrip()

    def colours(self, row, first, last):
        return [self.terminal.colour(row, column) for column in range(first, last + 1)]

    def test_the_title_box_heads_the_menu(self):
        for row, text in TITLE_ROWS.items():
            self.assertEqual(self.rstripped(row), text, f"row {row}")
        for row in (4, 5):
            text = self.rstripped(row)
            self.assertEqual(len(text), 78, f"row {row}")
            inner = text[1:77].strip(TITLE_ROWS[1][1])
            self.assertTrue(inner.startswith(" ") and inner.endswith(" ") and inner.strip(), f"row {row}: {text!r}")
            words = text.index(inner) + 1
            self.assertEqual(set(self.colours(row, words + 1, words + len(inner) - 2)) - {3}, set(), f"row {row}")
        self.assertEqual(self.colours(1, 1, 78), [9] * 78)
        self.assertEqual(self.colours(2, 1, 35), [9] * 35)
        self.assertEqual(self.colours(2, 37, 43), [11] * 7)     # Valdrek
        self.assertEqual(self.colours(2, 45, 78), [9] * 34)
        self.assertEqual(self.colours(3, 34, 45), [11] * 12)   # Version 3.7
        self.assertEqual(self.colours(6, 1, 78), [9] * 78)
        self.assertEqual(self.rstripped(7), "")

    def test_the_ranking_progress_counts_every_user(self):
        # The screen as the pass left it: everything before the menu's own clear.
        sent = self.door.snapshot()
        before_menu = sent[:sent.index(b"\x0c", 1)]
        progress = AnsiBbsTerminal()
        progress.feed(before_menu)
        self.assertEqual(progress.row(2).rstrip(), TITLE_ROWS[2])
        self.assertEqual(progress.row(8).rstrip(), "")
        self.assertEqual(progress.row(9).rstrip(), "     Ordering Statistics")
        self.assertEqual(progress.row(10).rstrip(), f"     User Number [{USERS}]")
        self.assertEqual([progress.colour(9, column) for column in range(6, 9)], [9, 9, 9])
        self.assertEqual([progress.colour(10, column) for column in (6, 18, 19, 20, 21, 22)], [9, 9, 11, 11, 11, 9])
        # The counter goes out only as fast as the line carries it, the last number always.
        numbers = numbers_sent(before_menu)
        self.assertEqual(numbers, sorted(set(numbers)))
        self.assertEqual(numbers[-1], USERS)

    def test_the_menu_lists_the_bulletins_two_to_a_row(self):
        for row, text in menu_rows().items():
            self.assertEqual(self.rstripped(row), text, f"row {row}")
            self.assertEqual(self.colours(row, 6, 10), [3, 11, 3, 3, 9], f"row {row}")
            self.assertEqual(self.colours(row, 44, 48), [3, 11, 3, 3, 9], f"row {row}")
            self.assertEqual(self.terminal.colour(row, 12), 11, f"row {row}")
            self.assertEqual(self.terminal.colour(row, 50), 11, f"row {row}")
        self.assertEqual(self.rstripped(8), "")
        self.assertEqual(self.rstripped(18), "     (Y) - Your Standing")
        self.assertEqual(self.colours(18, 6, 10), [3, 11, 3, 3, 9])
        self.assertEqual(self.rstripped(19), "             Enter bulletin letter or Q to Quit back to the BBS")
        self.assertEqual(self.colours(19, 14, 39), [9] * 25 + [11])
        self.assertEqual(self.colours(19, 44, 47), [11] * 4)
        self.assertEqual(self.terminal.row(20)[34:43], "---> <---")
        self.assertEqual(self.colours(20, 35, 38), [1, 9, 3, 11])
        self.assertEqual(self.colours(20, 40, 43), [11, 3, 9, 1])
        self.assertEqual(self.terminal.cursor(), (20, 39))

    def test_every_bulletin_shows_the_oracles_list(self):
        lists = ranked_lists(read_users(self.node.user_file))
        for index, letter in enumerate(LETTERS):
            number = index + 1
            key = letter.lower() if index % 2 else letter
            with self.subTest(bulletin=letter):
                self.door.send(key.encode())
                self.door.wait_for(lambda t: at_key_bar(t) and t.row(3).rstrip() == bulletin_header(BBS_NAME, number),
                                   what=f"bulletin {letter}")
                self.assertEqual(self.rstripped(1), "")
                self.assertEqual(self.rstripped(2), RULE)
                self.assertEqual(self.rstripped(4), "")
                self.assertEqual(self.rstripped(5), RULE)
                for row, text in bulletin_rows(lists, number).items():
                    self.assertEqual(self.rstripped(row), text, f"row {row}")
                for row in list(range(18, 22)) + [23]:
                    self.assertEqual(self.rstripped(row), "", f"row {row}")
                self.assertEqual(self.rstripped(22), KEY_BAR)
                self.door.send(b" ")
                self.door.wait_for(at_menu, what="the menu again")

    def test_a_bulletins_pieces_have_their_colours(self):
        lists = ranked_lists(read_users(self.node.user_file))
        self.door.send(b"e")
        self.door.wait_for(at_key_bar, what="bulletin E")
        header = bulletin_header(BBS_NAME, 5)
        self.assertEqual(set(self.colours(3, len(header) - len(header.lstrip()) + 1, len(header))), {11})
        self.assertEqual(self.colours(2, 2, 78), [9] * 77)
        for rank, (name, value) in enumerate(lists[5], start=1):
            row = 7 + rank
            rank_end = 17 if rank < 10 else 18
            name_start = rank_end + 2
            self.assertEqual(self.colours(row, 16, rank_end), [3] * (rank_end - 15), f"row {row}")
            self.assertEqual(set(self.colours(row, name_start, name_start + len(name) - 1)), {11}, f"row {row}")
            self.assertEqual(set(self.colours(row, name_start + len(name), 52)) - {1}, set(), f"row {row}")
            self.assertEqual(self.colours(row, 53, 52 + len(str(value))), [11] * len(str(value)), f"row {row}")
            self.assertEqual(self.colours(row, 54 + len(str(value)), 58 + len(str(value))), [9] * 5, f"row {row}")
        self.assertEqual(self.colours(22, 2, 5), [1, 9, 3, 11])
        self.assertEqual(self.colours(22, 7, 17), [15] * 11)
        self.assertEqual(self.colours(22, 19, 22), [11, 3, 9, 1])

    def test_a_rejected_key_only_moves_the_cursor(self):
        before = len(self.door.snapshot())
        self.door.send(b"t")
        self.door.wait_for(lambda t: t.cursor() == (19, 39), what="the cursor at row 19, column 39")
        self.door.send(b"z5!\r")
        self.door.send(b"b")
        self.door.wait_for(at_key_bar, what="bulletin B")
        after = self.door.snapshot()[before:]
        self.assertTrue(after.startswith(b"\x1b[19;39H" * 5 + b"\x0c"), after[:60])

    def test_an_xterm_like_terminal_shows_every_screen_where_it_belongs(self):
        self.door.send(b"g")
        self.door.wait_for(at_key_bar, what="bulletin G")
        self.door.send(b" ")
        self.door.wait_for(at_menu, what="the menu again")
        # Each screen as it stands before the next clear: the title with the
        # progress, the menu, the bulletin, the menu again.
        sent = self.door.snapshot()
        ends = [index for index, byte in enumerate(sent) if byte == 0x0C and index > 0] + [len(sent)]
        self.assertEqual(len(ends), 4)
        ansi_bbs, xterm = AnsiBbsTerminal(), XtermTerminal()
        start = 0
        for screen, end in enumerate(ends, start=1):
            with self.subTest(screen=screen):
                ansi_bbs.feed(sent[start:end])
                xterm.feed(sent[start:end])
                self.assertEqual(xterm.rows(), ansi_bbs.rows())
                self.assertEqual(xterm.cursor(), ansi_bbs.cursor())
                start = end
        self.assertEqual(xterm.rows(), self.terminal.rows())

    def test_q_quits_with_a_normal_termination(self):
        self.door.send(b"q")
        code, console = self.door.wait_exit()
        self.assertEqual(code, 0)
        self.assertEqual(console, "Fossil detected\nNormal termination\n")
        self.assertTrue(self.door.snapshot().endswith(b"\x0c\x1b[H\x1b[2J"))
        self.assertIsNone(self.node.read("PROG_ERR.LOG"))


if __name__ == "__main__":
    unittest.main()
