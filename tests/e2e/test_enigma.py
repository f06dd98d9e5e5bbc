"""An ENiGMA board: VALDREK_USERFILE=enigma (or --userbase enigma:PATH) on
a user.sqlite3 as ENiGMA keeps it, the export's lists.json and an ANSI
caller's bulletins against the oracle's reading of the same database; a
file of another kind ends the export with code 4 and one line."""

import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from door import DOOR, DoorSession, Node, door_environment
from screens import KEY_BAR, bulletin_header, bulletin_rows
from test_export import files_in, run_export
from fixed_record_bases import BaseChecks
from user_list import LETTERS, StartEntry, exported_lists, ranked_lists
from userbase_enigma import read_users, secrets

USERS = 250
BBS_NAME = "ENiGMA Test BBS"
GENERATOR = ("--format", "enigma", "--utf8-names", "12", "--long-names", "5", "--extremes", "4",
             "--decimal-text", "5", "--disabled", "4", "--inactive", "4", "--locked", "4")


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def enigma_node():
    return Node(users=USERS, seed=31, bbs_name=BBS_NAME, user_file="user.sqlite3", generator_args=GENERATOR)


def export_with(node, directory, environment, arguments=()):
    return subprocess.run([os.path.abspath(DOOR), *arguments, "--export", directory], cwd=node.path,
                          stdin=subprocess.DEVNULL, capture_output=True, env=door_environment(environment), timeout=60)


class EnigmaBoard(unittest.TestCase):
    def setUp(self):
        self.node = enigma_node()
        self.addCleanup(self.node.cleanup)
        self.out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, self.out, True)

    def export_lists(self, environment, arguments=()):
        result = export_with(self.node, self.out, environment, arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        document = json.loads(files_in(self.out)["lists.json"])
        return {entry["number"]: [(item["name"], item["value"]) for item in entry["entries"]]
                for entry in document["lists"]}

    def test_the_export_ranks_as_the_oracle_reads_the_database(self):
        before = files_in(self.node.path)
        users = read_users(self.node.user_file)
        self.assertLess(len(users), USERS * 0.95, "the base has users that are not ranked")
        self.assertTrue(any(ord(c) > 0x7F for user in users for c in user.name), "names past ASCII")
        self.assertEqual(self.export_lists({"VALDREK_USERFILE": "enigma"}), exported_lists(ranked_lists(users, True)))
        self.assertEqual(files_in(self.node.path), before, "no file of the BBS made or changed")
        exported = b"".join(files_in(self.out).values())
        for secret in secrets(self.node.user_file):
            self.assertNotIn(secret, exported)

    def test_the_command_line_names_the_kind_and_the_path(self):
        os.makedirs(os.path.join(self.node.path, "db"))
        os.rename(self.node.user_file, os.path.join(self.node.path, "db", "user.sqlite3"))
        lists = self.export_lists({}, ("--userbase", "enigma:db/user.sqlite3"))
        self.assertEqual(lists, exported_lists(ranked_lists(read_users(os.path.join(self.node.path, "db", "user.sqlite3")),
                                                             True)))

    def test_the_sysop_is_in_the_lists_only_when_asked(self):
        for asked in (False, True):
            with self.subTest(asked=asked):
                environment = {"VALDREK_USERFILE": "enigma"}
                if asked:
                    environment["VALDREK_RANK_SYSOP"] = "on"
                names = {name for ranked in self.export_lists(environment).values() for name, _ in ranked}
                self.assertEqual("THE SYSOP" in names, asked)

    def test_an_ansi_caller_sees_the_same_lists(self):
        lists = ranked_lists(read_users(self.node.user_file, bulletin_names=True), True)
        door = DoorSession(self.node, environment={"VALDREK_USERFILE": "enigma"})
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        for letter in LETTERS:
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


class PastTheStartValues(unittest.TestCase, BaseChecks):
    def test_every_user_past_1000_minutes_and_10000000_k_fills_the_lowest_lists(self):
        node = Node(users=60, seed=37, bbs_name=BBS_NAME, user_file="user.sqlite3", generator_args=("--format", "enigma"))
        self.addCleanup(node.cleanup)
        values = {"minutes_online_total_count": lambda user: 1001 + user % 7,
                  "ul_total_bytes": lambda user: (10000001 + user % 5) * 1024,
                  "dl_total_bytes": lambda user: (20000000 + user) * 1024 + 1023}
        with sqlite3.connect(node.user_file) as database:
            users = [row[0] for row in database.execute("SELECT id FROM user")]
            database.executemany("DELETE FROM user_property WHERE prop_name = ?", [(name,) for name in values])
            database.executemany("INSERT INTO user_property (user_id, prop_name, prop_value) VALUES (?, ?, ?)",
                                 [(user, name, str(value(user))) for user in users for name, value in values.items()])
        database.close()
        ranked = read_users(node.user_file)
        self.assertTrue(all(user.values["MinutesOnline"] > 1000 and user.values["UploadK"] > 10000000
                            and user.values["DownloadK"] > 10000000 for user in ranked))
        lists = ranked_lists(ranked, True)
        for number in (8, 16, 18):
            self.assertFalse(any(isinstance(entry, StartEntry) for entry in lists[number]), f"list {number}")
        self.assert_export_gives(node, {"VALDREK_USERFILE": "enigma"}, lists)
        self.assert_call_shows(node, {"VALDREK_USERFILE": "enigma"}, lists, BBS_NAME)


class NotAnEnigmaBase(unittest.TestCase):
    def test_a_telegard_file_named_as_enigma_ends_the_export_with_code_4(self):
        node = Node(users=40, seed=2)
        self.addCleanup(node.cleanup)
        out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(shutil.rmtree, out, True)
        result = run_export(node, out, {"VALDREK_USERFILE": "enigma"})
        self.assertEqual(result.returncode, 4)
        self.assertEqual(result.stderr.decode(),
                         "valdrek: the ENiGMA user base USER.LST: not an SQLite database: it looks like a "
                         "Telegard user base: name its kind, --userbase 2089:USER.LST\n")
        self.assertEqual(os.listdir(out), [])


if __name__ == "__main__":
    unittest.main()
