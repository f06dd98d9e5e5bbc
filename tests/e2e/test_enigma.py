"""An ENiGMA board: VALDREK_USERFILE=enigma (or --userbase enigma:PATH) on
a user.sqlite3 as ENiGMA keeps it, the export's lists.json and an ANSI
caller's bulletins against the oracle's reading of the same database; a
file of another kind ends the export with code 4 and one line."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from door import DOOR, DoorSession, Node, door_environment
from screens import KEY_BAR, bulletin_header, bulletin_rows
from test_export import files_in, run_export
from user_list import LETTERS, ranked_lists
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
        self.assertEqual(self.export_lists({"VALDREK_USERFILE": "enigma"}), ranked_lists(users))
        self.assertEqual(files_in(self.node.path), before, "no file of the BBS made or changed")
        exported = b"".join(files_in(self.out).values())
        for secret in secrets(self.node.user_file):
            self.assertNotIn(secret, exported)

    def test_the_command_line_names_the_kind_and_the_path(self):
        os.makedirs(os.path.join(self.node.path, "db"))
        os.rename(self.node.user_file, os.path.join(self.node.path, "db", "user.sqlite3"))
        lists = self.export_lists({}, ("--userbase", "enigma:db/user.sqlite3"))
        self.assertEqual(lists, ranked_lists(read_users(os.path.join(self.node.path, "db", "user.sqlite3"))))

    def test_the_sysop_is_in_the_lists_only_when_asked(self):
        for asked in (False, True):
            with self.subTest(asked=asked):
                environment = {"VALDREK_USERFILE": "enigma"}
                if asked:
                    environment["VALDREK_RANK_SYSOP"] = "on"
                names = {name for ranked in self.export_lists(environment).values() for name, _ in ranked}
                self.assertEqual("THE SYSOP" in names, asked)

    def test_an_ansi_caller_sees_the_same_lists(self):
        lists = ranked_lists(read_users(self.node.user_file, bulletin_names=True))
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
