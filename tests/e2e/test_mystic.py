"""Mystic's data/users.dat, 1.10 and 1.12: the export and an ANSI call rank
the base as the oracle reads it, told by mystic.dat or by the records; the
minutes lists say Mystic keeps no such count; a file that is no users.dat,
or whose version nothing tells, is refused with one clear line."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from door import MAKE_USERLST, DoorSession, Node
from fixed_record_bases import BaseChecks, run_export
from user_list import ranked_lists
from userbase_mystic import LAYOUTS, NOT_KEPT, RECORD, read_users

BBS_NAME = "Mystic Test BBS"
USERS = 220
USERS_DAT = "data/users.dat"
ENVIRONMENT = {"VALDREK_USERFILE": "mystic"}


def mystic_node(layout, seed):
    """A node whose Valdrek.cfg names data/users.dat, mystic.dat beside the
    data folder; a few users marked by hand: flags that keep a user ranked
    and those that leave one out, each with the most posts a LongInt holds,
    ahead of the generator's users who have as many."""
    node = Node(users=None, bbs_name=BBS_NAME, user_file=USERS_DAT)
    os.makedirs(os.path.join(node.path, "data"))
    subprocess.run([MAKE_USERLST, "--format", "mystic-" + layout, "--mystic-dat", node.path, "--users", str(USERS),
                    "--seed", str(seed), "--deleted", "8", "--extremes", "3", "--long-names", "4", node.user_file],
                   check=True, stdout=subprocess.DEVNULL)
    form = LAYOUTS[layout]
    posts = form["fields"]["MessagesPosted"][0]
    most = 2 ** 31 - 1
    marked = [(b"J\x99RG M\x9aLLER", 0x01 | 0x08 | 0x40, most),  # locked out, no kill, no history: ranked
              (b"NO CALL STATS", 0x10, most), (b"QWK HUB", 0x100, most), (b"GONE", 0x04, most),
              (b"SAME POSTS LATER", 0, most)]
    with open(node.user_file, "r+b") as records:
        for index, (name, flags, count) in enumerate(marked, 1):
            start = index * RECORD
            records.seek(start + 4)
            records.write(struct.pack("<i", flags))
            records.seek(start + form["handle"])
            records.write(bytes([len(name)]) + name)
            records.seek(start + posts)
            records.write(struct.pack("<i", count))
    return node


class MysticBase(unittest.TestCase, BaseChecks):
    def test_the_export_and_a_call_give_the_oracles_lists_in_both_layouts(self):
        for layout, seed in (("1.10", 41), ("1.12", 42)):
            with self.subTest(layout=layout):
                node = mystic_node(layout, seed)
                self.addCleanup(node.cleanup)
                users = read_users(node.user_file)
                self.assertLess(len(users), USERS * 0.95, "the base has users to leave out")
                lists = ranked_lists(users, True)
                self.assertEqual(lists[1][:2], [("JÖRG MÜLLER", 2 ** 31 - 1), ("SAME POSTS LATER", 2 ** 31 - 1)])
                before = node.read(USERS_DAT)
                self.assert_export_gives(node, ENVIRONMENT, lists, NOT_KEPT)
                self.assert_call_shows(node, ENVIRONMENT, lists, BBS_NAME, NOT_KEPT)
                self.assertEqual(node.read(USERS_DAT), before, "the base is only read")
                self.assertEqual(sorted(os.listdir(os.path.join(node.path, "data"))), ["users.dat"])

    def test_without_mystic_dat_the_records_tell_the_layout(self):
        node = mystic_node("1.10", 43)
        self.addCleanup(node.cleanup)
        lists = ranked_lists(read_users(node.user_file, "1.10"), True)
        node.remove("mystic.dat")
        self.assert_export_gives(node, {**ENVIRONMENT, "mysticbbs": ""}, lists, NOT_KEPT)
        self.assert_call_shows(node, {"mysticbbs": ""}, lists, BBS_NAME, NOT_KEPT,
                               arguments=("--userbase", "mystic:" + USERS_DAT))

    def test_mystic_dat_through_mysticbbs(self):
        node = mystic_node("1.12", 44)
        self.addCleanup(node.cleanup)
        lists = ranked_lists(read_users(node.user_file), True)
        elsewhere = os.path.join(node.path, "config")
        os.makedirs(elsewhere)
        shutil.move(os.path.join(node.path, "mystic.dat"), os.path.join(elsewhere, "MYSTIC.DAT"))
        self.assert_export_gives(node, {**ENVIRONMENT, "mysticbbs": elsewhere}, lists, NOT_KEPT)

    def test_the_sysop_is_in_the_lists_only_when_asked(self):
        for layout, seed in (("1.10", 45), ("1.12", 46)):
            node = mystic_node(layout, seed)
            self.addCleanup(node.cleanup)
            for asked in (False, True):
                with self.subTest(layout=layout, asked=asked):
                    out = tempfile.mkdtemp(prefix="valdrek-export-")
                    self.addCleanup(shutil.rmtree, out, True)
                    environment = {**ENVIRONMENT, "VALDREK_RANK_SYSOP": "on"} if asked else ENVIRONMENT
                    result = run_export(node, out, environment)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    with open(os.path.join(out, "lists.json"), encoding="utf-8") as source:
                        document = json.load(source)
                    names = {item["name"] for entry in document["lists"] for item in entry["entries"]}
                    self.assertEqual("THE SYSOP" in names, asked)

    def test_a_base_that_is_no_users_dat_ends_the_export_with_code_4(self):
        node = Node(users=None, bbs_name=BBS_NAME, user_file=USERS_DAT)
        self.addCleanup(node.cleanup)
        os.makedirs(os.path.join(node.path, "data"))
        telegard = os.path.join(node.path, "USER.LST")
        subprocess.run([MAKE_USERLST, "--users", "5", telegard], check=True, stdout=subprocess.DEVNULL)
        cases = [
            ("a Telegard USER.LST", node.read("USER.LST"), True,
             "the Mystic user base data/users.dat: 14623 bytes are not a whole number of 1536-byte records: not a "
             "Mystic users.dat: it looks like a Telegard user base: name its kind, --userbase 2089:data/users.dat"),
            ("records of nothing, no mystic.dat", bytes(3 * RECORD), False,
             "the Mystic user base data/users.dat is not a Mystic users.dat: the sysop's record holds no handle in "
             "either of Mystic's layouts"),
        ]
        for what, data, with_mystic_dat, line in cases:
            with self.subTest(what):
                node.write(USERS_DAT, data)
                if with_mystic_dat:
                    node.write("mystic.dat", b"\x081.12 A46")
                elif os.path.exists(os.path.join(node.path, "mystic.dat")):
                    node.remove("mystic.dat")
                out = os.path.join(node.path, "lists")
                os.makedirs(out, exist_ok=True)
                result = run_export(node, out, {**ENVIRONMENT, "mysticbbs": ""})
                self.assertEqual(result.returncode, 4, result.stderr)
                self.assertEqual((result.stdout, result.stderr.decode()), (b"", "valdrek: " + line + "\n"))
                self.assertEqual(os.listdir(out), [], "no file written")
                self.assertIsNone(node.read("PROG_ERR.LOG"))

    def test_a_call_on_a_base_that_is_no_users_dat_ends_with_fault_100(self):
        node = Node(users=None, bbs_name=BBS_NAME, user_file=USERS_DAT)
        self.addCleanup(node.cleanup)
        os.makedirs(os.path.join(node.path, "data"))
        node.write(USERS_DAT, bytes(RECORD + 100))
        node.write("mystic.dat", b"\x081.10 A11")
        door = DoorSession(node, environment=ENVIRONMENT)
        self.addCleanup(door.close)
        code, console = door.wait_exit()
        self.assertEqual(code, 100)
        self.assertIn("valdrek: the Mystic user base data/users.dat: 1636 bytes are not a whole number of 1536-byte "
                      "records: not a Mystic users.dat\n", console)
        self.assertIn("Exitcode = 100\r\n", node.read("PROG_ERR.LOG").decode("cp437"))


if __name__ == "__main__":
    unittest.main()
