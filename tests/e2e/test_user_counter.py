"""The user counter of the ranking pass on an ANSI caller's screen, at the
board sizes where its width changes: the screen the pass leaves and the
numbers the caller was sent."""

import unittest

from ansi_bbs import AnsiBbsTerminal
from door import DoorSession, Node
from screens import numbers_sent

FIELD = "   ]"  # the three places inside the brackets and the closing one


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def counter_row(users):
    # Below 100 a leading "0"; four digits and more run over the bracket.
    digits = ("0" if users < 100 else "") + str(users)
    return "     User Number [" + digits + FIELD[len(digits):]


class UserCounter(unittest.TestCase):
    def test_the_pass_leaves_the_last_number_whatever_the_board(self):
        for users in (7, 99, 100, 999, 1000):
            with self.subTest(users=users):
                node = Node(users=users, seed=5)
                self.addCleanup(node.cleanup)
                door = DoorSession(node)
                self.addCleanup(door.close)
                door.wait_for(at_menu, what="the menu")
                sent = door.snapshot()
                before_menu = sent[:sent.index(b"\x0c", 1)]
                progress = AnsiBbsTerminal()
                progress.feed(before_menu)
                self.assertEqual(progress.row(9).rstrip(), "     Ordering Statistics")
                self.assertEqual(progress.row(10).rstrip(), counter_row(users))
                digits = len(counter_row(users).rstrip("] ")) - len("     User Number [")
                colours = [progress.colour(10, column) for column in range(17, 23)]
                self.assertEqual(colours, [9, 9] + [11] * digits + [9] * (4 - digits))
                numbers = numbers_sent(before_menu)
                self.assertEqual(numbers, sorted(set(numbers)))
                self.assertEqual(numbers[-1], users)
                door.send(b"q")
                self.assertEqual(door.wait_exit()[0], 0)


if __name__ == "__main__":
    unittest.main()
