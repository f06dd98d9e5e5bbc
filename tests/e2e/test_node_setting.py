"""valdrek.ini, the node set up once: each package's guide followed on a
fresh base of its layout (a call, an export and a cron snapshot reading the
one setting, no Valdrek.cfg, no --userbase), and a sysop's first-day
mistakes with the history, each one clear line and nothing left behind."""

import json
import os
import re
import sqlite3
import subprocess
import tempfile

from door import DOOR, MAKE_USERLST, Node, NodeTestCase, door_environment, unprivileged
from screens import KEY_BAR, bulletin_header

PATIENCE = 60.0
HISTORY_FILES = ("Valdrek.db", "Valdrek.db-wal", "Valdrek.db-shm")

# Each guide's user base on a fresh install of the package, as make-userlst writes it.
GUIDES = [
    ("synchronet", "sbbs/data/user/user.tab", "synchronet"),
    ("mystic", "mystic/data/users.dat", "mystic-1.12"),
    ("wwiv", "wwiv/data/user.lst", "wwiv"),
    ("enigma", "enigma-bbs/db/user.sqlite3", "enigma"),
]


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def run(node, *arguments, environment=None, run_as=()):
    return subprocess.run([*run_as, os.path.abspath(DOOR), *arguments], cwd=node.path, stdin=subprocess.DEVNULL,
                          capture_output=True, env=door_environment(environment), timeout=PATIENCE)


def history_kind(path):
    with sqlite3.connect(path) as connection:
        return connection.execute("SELECT value FROM meta WHERE key = 'kind'").fetchone()[0]


class NodeSetting(NodeTestCase):
    def left_behind(self, node):
        return [name for name in HISTORY_FILES if node.read(name) is not None]

    def test_each_guide_sets_the_node_up_once(self):
        for kind, base, layout in GUIDES:
            with self.subTest(kind):
                bbs = tempfile.mkdtemp(prefix="valdrek-bbs-")
                self.addCleanup(subprocess.run, ["rm", "-rf", bbs])
                path = os.path.join(bbs, base)
                os.makedirs(os.path.dirname(path))
                subprocess.run([MAKE_USERLST, "--format", layout, "--users", "40", "--seed", "3", path], check=True,
                               stdout=subprocess.DEVNULL)
                node = self.node(users=None)
                node.remove("Valdrek.cfg")
                name = f"The {kind} Board"
                node.write("valdrek.ini", f"# set up once\nuserbase = {kind}:{path}\nbbs-name = {name}\n"
                                          "history = on\n".encode())
                door = self.session(node)
                door.wait_for(at_menu, timeout=PATIENCE, what="the menu")
                door.send(b"A")
                door.wait_for(lambda t: t.row(22).startswith(KEY_BAR) and t.row(3).rstrip() == bulletin_header(name, 1),
                              timeout=PATIENCE, what="bulletin A with the board's name")
                door.send(b" q")
                self.assertEqual(door.wait_exit(timeout=PATIENCE), (0, "Fossil detected\nNormal termination\n"))
                self.assertIsNone(node.read("PROG_ERR.LOG"))
                out = tempfile.mkdtemp(prefix="valdrek-export-")
                self.addCleanup(subprocess.run, ["rm", "-rf", out])
                self.assertEqual(run(node, "--export", out).returncode, 0)
                with open(os.path.join(out, "lists.json"), encoding="utf-8") as source:
                    document = json.load(source)
                self.assertEqual(document["bbs"], name)
                self.assertTrue(any(list_["entries"] for list_ in document["lists"]))
                self.assertTrue(os.path.exists(os.path.join(out, "rank01-month.ans")))
                snapshot = run(node, "--snapshot")
                self.assertEqual((snapshot.returncode, snapshot.stdout, snapshot.stderr), (0, b"", b""))
                self.assertEqual(history_kind(os.path.join(node.path, "Valdrek.db")), kind)

    def test_a_cron_snapshot_with_only_the_node_setting(self):
        node = self.node()
        node.remove("Valdrek.cfg")
        node.write("VALDREK.INI", b"userbase = 2089:USER.LST\r\nbbs-name = Cron BBS\r\nhistory = yes\r\n")
        result = run(node, "--snapshot")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        self.assertEqual(history_kind(os.path.join(node.path, "Valdrek.db")), "2089")

    def test_the_mistakes_of_a_first_day(self):
        """Each mistake: the run's code, its one line on standard error, and no history left that it made."""
        cases = [
            ("a history of another kind", self.history_of_another_kind, ("--snapshot",), 6,
             r"valdrek: the history is not kept: Valdrek\.db is the history of the wwiv user base, not of this 2089 "
             r"user base /.*/USER\.LST: move it away, or name another history, to start a new one"),
            ("VALDREK_HISTORY=yes", self.history_yes, ("--snapshot",), 0, None),
            ("the wrong kind in the setting", self.wrong_kind, ("--snapshot",), 4, r"valdrek: .*"),
            ("the wrong kind in an export", self.wrong_kind, ("--export", "."), 4, r"valdrek: .*"),
            ("a typo in valdrek.ini", self.typo, ("--snapshot",), 64,
             r"valdrek: valdrek\.ini line 2: no setting is called 'histroy' \(userbase, history, exclude, "
             r"rank-sysop, bbs-name, league-file, league-hub-key, league-packet\)"),
            ("a kind valdrek.ini does not know", self.unknown_kind, ("--snapshot",), 64,
             r"valdrek: valdrek\.ini line 1: userbase: 'wwiw' names no user base the door reads .*"),
            ("a read-only history folder", self.read_only_folder, ("--snapshot",), 5,
             r"valdrek: the history is not kept: history/Valdrek\.db: unable to open database file "
             r"\(Permission denied\)"),
        ]
        for label, setup, arguments, code, line in cases:
            with self.subTest(label):
                node, environment, run_as, made = setup()
                before = {name: node.read(name) for name in HISTORY_FILES}
                result = run(node, *arguments, environment=environment, run_as=run_as)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(result.stdout, b"")
                if line is None:
                    self.assertEqual(result.stderr, b"")
                else:
                    lines = result.stderr.decode().splitlines()
                    self.assertRegex(lines[0], "^" + line + "$")
                    self.assertEqual(len(lines), 1 if code != 64 else 2)
                after = {name: node.read(name) for name in HISTORY_FILES}
                if made:
                    self.assertIsNotNone(after["Valdrek.db"])
                    self.assertFalse(os.path.exists(os.path.join(node.path, "yes")))
                else:
                    self.assertEqual(after, before)

    def test_a_failed_call_leaves_no_history(self):
        node, environment, _, _ = self.wrong_kind()
        door = self.session(node, environment={"VALDREK_HISTORY": "1"})
        code, console = door.wait_exit(timeout=PATIENCE)
        self.assertNotEqual(code, 0)
        self.assertEqual(self.left_behind(node), [])
        self.assertIn("Run-time error occurred", node.read("PROG_ERR.LOG").decode("cp437"))

    def test_a_call_on_a_history_of_another_kind_goes_on_and_logs_it(self):
        node, environment, _, _ = self.history_of_another_kind()
        door = self.session(node, environment=environment)
        door.wait_for(at_menu, timeout=PATIENCE, what="the menu")
        door.send(b"q")
        self.assertEqual(door.wait_exit(timeout=PATIENCE), (0, "Fossil detected\nNormal termination\n"))
        entry = node.read("PROG_ERR.LOG").decode("cp437").split("\r\n")
        self.assertEqual(entry[1:3], ["History Not Kept", "Node : 01"])
        self.assertRegex(entry[3], r"^Valdrek\.db is the history of the wwiv user base, not of this 2089 user base "
                                   r"/.*/USER\.LST: move it away, or name another history, to start a new one$")
        with sqlite3.connect(os.path.join(node.path, "Valdrek.db")) as connection:
            self.assertEqual(connection.execute("SELECT count(*) FROM snapshots").fetchone(), (0,))
        self.assertEqual(history_kind(os.path.join(node.path, "Valdrek.db")), "wwiv")

    def history_of_another_kind(self):
        node = self.node()
        self.assertEqual(run(node, "--snapshot", environment={"VALDREK_HISTORY": "on"}).returncode, 0)
        with sqlite3.connect(os.path.join(node.path, "Valdrek.db")) as connection:
            connection.execute("UPDATE meta SET value = 'wwiv' WHERE key = 'kind'")
            connection.execute("DELETE FROM meta WHERE key = 'base'")
            connection.execute("DELETE FROM snapshots")
        return node, {"VALDREK_HISTORY": "ON"}, (), True

    def history_yes(self):
        return self.node(), {"VALDREK_HISTORY": "yes"}, (), True

    def wrong_kind(self):
        node = self.node()
        node.write("valdrek.ini", b"userbase = wwiv\nhistory = on\n")
        return node, None, (), False

    def typo(self):
        node = self.node()
        node.write("valdrek.ini", b"userbase = 2089\nhistroy = on\n")
        return node, None, (), False

    def unknown_kind(self):
        node = self.node()
        node.write("valdrek.ini", b"userbase = wwiw\nhistory = on\n")
        return node, None, (), False

    def read_only_folder(self):
        run_as = unprivileged()
        if run_as is None:
            self.skipTest("root cannot run the door as an ordinary user here, and root writes into any folder")
        node = self.node()
        os.chmod(node.path, 0o777)
        os.mkdir(os.path.join(node.path, "history"), 0o555)
        os.chmod(os.path.join(node.path, "history"), 0o555)
        node.write("valdrek.ini", b"history = history/Valdrek.db\n")
        return node, None, run_as, False
