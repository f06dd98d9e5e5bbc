"""Key Y, the caller's standing: for a Telegard file, Mystic, WWIV and ENiGMA½, a
caller in the middle of the ranks, named by the drop file's user number,
sees on both pages the places an independent oracle works out from the
generated base; a DORINFO1.DEF caller is found by name; the month's places
after T, from a history; a number whose name differs is refused with its
reason; --standing prints the same."""

import os
import subprocess
import unittest

from door import DOOR, DoorSession, Node, door_environment, drop_file
from drop_files import door32_file, door_sys_file
from history import period_users
from screens import KEY_BAR, RULE
from standing_oracle import expected_rows, middle_user, place_of, value_of
from test_history import BBS_NAME as HISTORY_BBS, HistoryNode
from test_mystic import mystic_node
from test_wwiv import wwiv_node
from user_list import read_users
import userbase_enigma
import userbase_mystic
import userbase_wwiv

BBS_NAME = "Valdrek Test BBS"


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def heading(bbs_name, title):
    header = bbs_name + title
    return " " * ((79 - len(header)) // 2) + header


class Standing(unittest.TestCase):
    def call(self, node, environment=None, arguments=()):
        door = DoorSession(node, environment=environment, arguments=arguments)
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        self.assertEqual(door.terminal.row(18).rstrip().endswith("(Y) - Your Standing"), True)
        return door

    def page(self, door, bbs_name, title):
        door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR)
                      and t.row(3).rstrip() == heading(bbs_name, title), what=title)
        return [door.terminal.row(row).rstrip() for row in range(1, 21)]

    def assert_standing(self, door, users, caller, bbs_name, not_kept=(), wide_counters=False):
        door.send(b"y")
        for lowest, title in ((False, " Your Standing in the Top Lists"), (True, " Your Standing in the Lowest Lists")):
            with self.subTest(page=title):
                rows = self.page(door, bbs_name, title)
                self.assertEqual(rows[1], RULE)
                self.assertEqual(rows[4], RULE)
                self.assertEqual(rows[7], f"{'  Measure':<24}{'Yours':>11}  {'Place':<20}  Next place up")
                expected, in_ten = expected_rows(users, caller, lowest, not_kept, wide_counters)
                self.assertEqual(rows[8:17], expected)
                mark = ("      * in the lowest ten" if lowest else "      * in the top ten") if in_ten else ""
                self.assertEqual(rows[18], f"  {users[caller].name}, user #{users[caller].number:,}" + mark)
                self.assertEqual(door.terminal.colour(9, 3), 11)
                door.send(b" ")
        door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        self.assertEqual(door.wait_exit()[0], 0)

    def telegard_node(self):
        node = Node(users=300, seed=31, bbs_name=BBS_NAME)
        self.addCleanup(node.cleanup)
        return node, read_users(node.user_file)

    def test_a_telegard_caller_by_number(self):
        node, users = self.telegard_node()
        caller = middle_user(users)
        node.write("DOOR32.SYS", door32_file(comm_type="0", record=str(users[caller].number),
                                             real_name="Someone Real", alias=users[caller].name.lower()))
        door = self.call(node, arguments=("DOOR32.SYS",))
        self.assert_standing(door, users, caller, BBS_NAME)

    def test_a_dorinfo_caller_by_name(self):
        node, users = self.telegard_node()
        caller = middle_user(users, words=2)
        first, last = users[caller].name.split()
        node.write("DORINFO1.DEF", drop_file(caller=(first.title(), last)))
        door = self.call(node)
        self.assert_standing(door, users, caller, BBS_NAME)

    def by_door32(self, node, users, kind, bbs_name, **checks):
        """A caller in the middle of the ranks, named by DOOR32.SYS's number and alias."""
        self.addCleanup(node.cleanup)
        caller = middle_user(users)
        node.write("DOOR32.SYS", door32_file(comm_type="0", record=str(users[caller].number),
                                             alias=users[caller].name))
        door = self.call(node, environment={"VALDREK_USERFILE": kind}, arguments=("DOOR32.SYS",))
        self.assert_standing(door, users, caller, bbs_name, wide_counters=True, **checks)

    def test_a_mystic_caller_by_number_minutes_not_kept(self):
        node = mystic_node("1.12", 45)
        self.by_door32(node, userbase_mystic.read_users(node.user_file), "mystic", "Mystic Test BBS",
                       not_kept=(7, 8))

    def test_a_wwiv_caller_by_door_sys(self):
        node = wwiv_node(46)
        self.addCleanup(node.cleanup)
        users = userbase_wwiv.read_users(node.user_file)
        caller = middle_user(users)
        node.write("DOOR.SYS", door_sys_file(record=str(users[caller].number), name=users[caller].name))
        door = self.call(node, environment={"VALDREK_USERFILE": "wwiv"}, arguments=("DOOR.SYS",))
        self.assert_standing(door, users, caller, "WWIV Test BBS", wide_counters=True)

    def test_an_enigma_caller_by_number(self):
        # ENiGMA½'s caller is read by id ahead of the walk, in the walk's own snapshot.
        node = Node(users=120, seed=32, bbs_name="ENiGMA Test BBS", user_file="user.sqlite3",
                    generator_args=("--format", "enigma"))
        self.by_door32(node, userbase_enigma.read_users(node.user_file), "enigma", "ENiGMA Test BBS")

    def test_the_period_t_shows(self):
        board = HistoryNode()
        self.addCleanup(board.node.cleanup)
        month = period_users(board.users, board.snapshots, board.today, "month")
        caller = middle_user(month)
        board.node.write("DOOR32.SYS", door32_file(comm_type="0", record=str(month[caller].number),
                                                   alias=month[caller].name))
        door = self.call(board.node, environment=board.environment, arguments=("DOOR32.SYS",))
        door.send(b"t")
        door.wait_for(lambda t: at_menu(t) and "This Week's Lists" in t.row(18), what="the month's menu")
        door.send(b"y")
        rows = self.page(door, HISTORY_BBS, " Your Standing in the Top Lists")
        self.assertEqual(rows[3].strip(), "This Month")
        self.assertEqual(rows[8:17], expected_rows(month, caller, False)[0])
        door.send(b" ")
        rows = self.page(door, HISTORY_BBS, " Your Standing in the Lowest Lists")
        self.assertEqual(rows[8:17], expected_rows(month, caller, True)[0])
        door.send(b" ")
        door.wait_for(at_menu, what="the menu again")

    def test_a_number_whose_name_differs_is_refused(self):
        node, users = self.telegard_node()
        caller = middle_user(users)
        node.write("DOOR32.SYS", door32_file(comm_type="0", record=str(users[caller].number),
                                             real_name="Not This One", alias="Nor This"))
        door = self.call(node, arguments=("DOOR32.SYS",))
        door.send(b"y")
        rows = self.page(door, BBS_NAME, " Your Standing")
        self.assertEqual(rows[7], " " * 15 + "Your user number belongs to another name, so no standing is shown")
        self.assertEqual([row.strip() for row in rows[8:20]], [""] * 12, "nobody's places")
        door.send(b" ")
        door.wait_for(at_menu, what="the menu again")

    def test_the_command_line_prints_the_same_places(self):
        node, users = self.telegard_node()
        caller = middle_user(users)
        run = subprocess.run([os.path.abspath(DOOR), "--standing", users[caller].name.lower()], cwd=node.path,
                             stdin=subprocess.DEVNULL, capture_output=True, env=door_environment(), timeout=60)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        lines = run.stdout.decode("utf-8").splitlines()
        self.assertEqual(lines[:2], [f"{users[caller].name}, user #{users[caller].number:,}", "All Time"])
        rank, of, _, _ = place_of(users, 5, caller)
        calls = value_of(users[caller], "Calls")
        self.assertTrue(lines[4].startswith(f"  Top Callers: #{rank:,} of {of:,}, {calls:,} Calls"), lines[4])
        refused = subprocess.run([os.path.abspath(DOOR), "--standing", "#1"], cwd=node.path,
                                 stdin=subprocess.DEVNULL, capture_output=True, env=door_environment(), timeout=60)
        self.assertEqual((refused.returncode, refused.stdout, refused.stderr),
                         (7, b"", b"valdrek: The sysop is not ranked in the lists\n"))


if __name__ == "__main__":
    unittest.main()
