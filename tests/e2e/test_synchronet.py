"""A Synchronet board: VALDREK_USERFILE=synchronet on its user.tab, or the
user.dat of 3.19, made by make-userlst with deleted and inactive users and
counts beyond 16 and 32 bits. The export's lists and a caller's bulletins
against the oracle's reading of the same file; the exports that must fail,
with their one line and code 4."""

import fcntl
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from door import DOOR, MAKE_USERLST, DoorSession, Node, door_environment
from drop_files import door32_file
from screens import KEY_BAR, bulletin_header, bulletin_rows
from user_list import LETTERS, ranked_lists
from user_list import exported_lists as oracle_exported
from userbase_synchronet import read_users

USERS = 300
BBS_NAME = "Synchronet Test BBS"
LAYOUTS = [("synchronet", "user.tab"), ("synchronet-dat", "user.dat")]
SYNCHRONET = {"VALDREK_USERFILE": "synchronet"}


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def base_node(test, generator_format, name, users=USERS, seed=31, extra=()):
    node = Node(users=users, seed=seed, bbs_name=BBS_NAME, user_file=name,
                generator_args=("--format", generator_format, "--deleted", "8", "--extremes", "3",
                                "--long-names", "5", *extra))
    test.addCleanup(node.cleanup)
    return node


def export(node, environment=None, arguments=()):
    out = tempfile.mkdtemp(prefix="valdrek-export-")
    result = subprocess.run([os.path.abspath(DOOR), *arguments, "--export", out], cwd=node.path,
                            stdin=subprocess.DEVNULL, capture_output=True, env=door_environment(environment),
                            timeout=60)
    files = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), "rb") as exported:
            files[name] = exported.read()
    shutil.rmtree(out, True)
    return result, files


def exported_lists(files):
    document = json.loads(files["lists.json"])
    return {entry["number"]: [(item["name"], item["value"]) for item in entry["entries"]]
            for entry in document["lists"]}


def lock_record(path, number):
    """A descriptor holding an exclusive lock of user `number`'s 1000 bytes,
    an open file description lock as Synchronet takes it on Linux."""
    descriptor = os.open(path, os.O_RDWR)
    lock = struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, (number - 1) * 1000, 1000, 0)
    fcntl.fcntl(descriptor, fcntl.F_OFD_SETLK, lock)
    return descriptor


class SynchronetBoard(unittest.TestCase):
    def test_the_export_and_a_call_rank_as_the_oracle_reads_the_base(self):
        for generator_format, name in LAYOUTS:
            with self.subTest(name):
                node = base_node(self, generator_format, name)
                users = read_users(node.user_file)
                self.assertLess(len(users), USERS * 0.95, "the base has deleted and inactive users to leave out")
                lists = ranked_lists(users, True)

                result, files = export(node, SYNCHRONET)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(exported_lists(files), oracle_exported(lists))

                door = DoorSession(node, environment=SYNCHRONET)
                self.addCleanup(door.close)
                door.wait_for(at_menu, what="the menu")
                self.assertIn(b"\x1b[10;19H" + str(USERS).encode(), door.snapshot(), "every user but the sysop")
                for letter in LETTERS:
                    number = LETTERS.index(letter) + 1
                    door.send(letter.encode())
                    door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR)
                                  and t.row(3).rstrip() == bulletin_header(BBS_NAME, number),
                                  what=f"bulletin {letter}")
                    for row, text in bulletin_rows(lists, number).items():
                        self.assertEqual(door.terminal.row(row).rstrip(), text, f"bulletin {letter}, row {row}")
                    door.send(b" ")
                    door.wait_for(at_menu, what="the menu again")
                door.send(b"q")
                self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))
                for exported in files.values():
                    self.assertNotIn(b"sekrit", exported.lower(), "a password copied")

    def test_the_command_line_names_the_base_wherever_it_is(self):
        node = base_node(self, "synchronet", "USER.LST", users=80, seed=5)
        board = tempfile.mkdtemp(prefix="valdrek-sbbs-")
        self.addCleanup(shutil.rmtree, board, True)
        os.makedirs(os.path.join(board, "data", "user"))
        path = os.path.join(board, "data", "user", "user.tab")
        os.rename(node.user_file, path)
        result, files = export(node, arguments=("--userbase", "synchronet:" + path))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(exported_lists(files), oracle_exported(ranked_lists(read_users(path), True)))

    def test_the_sysop_is_in_the_lists_only_when_asked(self):
        for generator_format, name in LAYOUTS:
            with self.subTest(name):
                node = base_node(self, generator_format, name, users=40, seed=6)
                for asked in (False, True):
                    environment = {**SYNCHRONET, "VALDREK_RANK_SYSOP": "on"} if asked else SYNCHRONET
                    result, files = export(node, environment)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    names = {entry for ranked in exported_lists(files).values() for entry, _ in ranked}
                    self.assertEqual("THE SYSOP" in names, asked)

    def test_a_socket_door_names_the_base_on_its_command_line(self):
        """The set-up of the guide: SCFG's socket door on DOOR32.SYS, the base
        named by --userbase, the drop file in Synchronet's node directory."""
        node = Node(users=None, bbs_name=BBS_NAME)
        self.addCleanup(node.cleanup)
        node.remove("DORINFO1.DEF")
        board = tempfile.mkdtemp(prefix="valdrek-sbbs-")
        self.addCleanup(shutil.rmtree, board, True)
        os.makedirs(os.path.join(board, "data", "user"))
        os.makedirs(os.path.join(board, "node1"))
        path = os.path.join(board, "data", "user", "user.tab")
        subprocess.run([MAKE_USERLST, "--format", "synchronet", "--users", "150", "--seed", "12", "--extremes", "5",
                        path], check=True)
        drop = os.path.join(board, "node1", "DOOR32.SYS")

        def write_drop(descriptor):
            with open(drop, "wb") as out:
                out.write(door32_file(handle=str(descriptor)))

        door = DoorSession(node, arguments=["--userbase", "synchronet:" + path, drop], inherited=True,
                           before_start=write_drop)
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        lists = ranked_lists(read_users(path), True)
        door.send(b"a")
        door.wait_for(lambda t: t.row(3).rstrip() == bulletin_header(BBS_NAME, 1), what="bulletin A")
        for row, text in bulletin_rows(lists, 1).items():
            self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
        door.send(b" ")
        door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))
        self.assertEqual(sorted(os.listdir(os.path.join(board, "data", "user"))), ["user.tab"])

    def test_a_call_on_a_foreign_file_tells_the_sysop_and_ends_with_fault_100(self):
        node = Node(users=40, seed=6, bbs_name=BBS_NAME)  # a Telegard USER.LST
        self.addCleanup(node.cleanup)
        door = DoorSession(node, environment=SYNCHRONET)
        self.addCleanup(door.close)
        code, console = door.wait_exit()
        self.assertEqual(code, 100, console)
        self.assertRegex(console, r"(?m)^valdrek: the Synchronet user base USER\.LST: its first (record|line) .*"
                                  r": not a user\.tab or user\.dat: it looks like a Telegard user base: name its "
                                  r"kind, --userbase 2089:USER\.LST$")
        self.assertIn(b"Exitcode = 100\r\n", node.read("PROG_ERR.LOG"))


class FailedSynchronetExports(unittest.TestCase):
    """Each case breaks the base; the export must end with code 4 and one
    line that names the kind and the path, and write no file."""

    def node(self, name="user.tab", generator_format="synchronet"):
        return base_node(self, generator_format, name, users=100, seed=8)

    def test_a_broken_foreign_stale_or_locked_base_ends_the_export_with_code_4(self):
        def foreign():
            node = Node(users=40, seed=6, user_file="user.tab")
            self.addCleanup(node.cleanup)
            return node, None, (r"the Synchronet user base user\.tab: its first (record|line) .*"
                                r": not a user\.tab or user\.dat: it looks like a Telegard user base: name its "
                                r"kind, --userbase 2089:user\.tab")

        def missing():
            node = self.node()
            os.remove(node.user_file)
            return node, None, r"the Synchronet user base user\.tab cannot be opened: No such file or directory"

        def cut_short():
            node = self.node()
            with open(node.user_file, "r+b") as records:
                records.truncate(os.path.getsize(node.user_file) - 400)
            return node, None, r"the Synchronet user base user\.tab is cut short: record 101 holds 600 of its 1000 bytes"

        def stale():
            node = self.node("user.dat", "synchronet-dat")
            subprocess.run([MAKE_USERLST, "--format", "synchronet", "--users", "100",
                            os.path.join(node.path, "user.tab")], check=True)
            return node, None, (r"the Synchronet user base user\.dat is stale: the board runs on user\.tab beside it "
                                r"since its upgrade to 3\.20; name that file instead")

        def locked():
            node = self.node()
            return node, lock_record(node.user_file, 70), \
                r"the Synchronet user base user\.tab: record 70 stayed locked by the BBS for 2 seconds"

        for case in (foreign, missing, cut_short, stale, locked):
            with self.subTest(case.__name__):
                node, holder, line = case()
                try:
                    result, files = export(node, SYNCHRONET)
                finally:
                    if holder is not None:
                        os.close(holder)
                self.assertEqual(result.returncode, 4, result.stderr)
                self.assertRegex(result.stderr.decode("cp437"), "^valdrek: " + line + "\n$")
                self.assertEqual(result.stdout, b"")
                self.assertEqual(files, {}, "no file written")
                self.assertIsNone(node.read("PROG_ERR.LOG"))


if __name__ == "__main__":
    unittest.main()
