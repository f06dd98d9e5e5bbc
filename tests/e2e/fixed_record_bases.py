"""What the end-to-end tests of other packages' bases share: the export's
lists.json and an ANSI caller's eighteen bulletins, each against the
oracle's lists, with the lists of a measure the base does not keep shown as
such."""

import json
import os
import subprocess
import tempfile

from door import DOOR, DoorSession, door_environment
from screens import KEY_BAR, bulletin_header, bulletin_rows, menu_entry, menu_rows
from user_list import LETTERS, exported

NOT_KEPT_NOTE = "This BBS keeps no count of minutes online"


def at_menu(terminal):
    return terminal.cursor() == (20, 39) and "<---" in terminal.row(20)


def run_export(node, directory, environment):
    return subprocess.run([os.path.abspath(DOOR), "--export", directory], cwd=node.path, stdin=subprocess.DEVNULL,
                          capture_output=True, env=door_environment(environment), timeout=60)


def expected_menu_rows(not_kept):
    """The menu's rows 9-17; a list not kept is marked (n/a)."""
    def entry(letter):
        text = menu_entry(letter)
        return text + " (n/a)" if LETTERS.index(letter) + 1 in not_kept else text
    rows = menu_rows()
    for index in range(9):
        left, right = LETTERS[2 * index], LETTERS[2 * index + 1]
        rows[9 + index] = entry(left).ljust(38) + entry(right)
    return rows


class BaseChecks:
    """Mixed into a TestCase: the node's base ranked by the export and in a
    call, both against the oracle's lists."""

    def assert_export_gives(self, node, environment, lists, not_kept=()):
        out = tempfile.mkdtemp(prefix="valdrek-export-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", out]))
        result = run_export(node, out, environment)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        with open(os.path.join(out, "lists.json"), "rb") as source:
            document = json.loads(source.read().decode("utf-8"))
        for entry in document["lists"]:
            number = entry["number"]
            with self.subTest(list=number):
                if number in not_kept:
                    self.assertEqual((entry["kept"], entry["note"], entry["entries"]), (False, NOT_KEPT_NOTE, []))
                else:
                    self.assertTrue(entry["kept"])
                    self.assertEqual([(item["name"], item["value"]) for item in entry["entries"]],
                                     exported(lists[number]))

    def assert_call_shows(self, node, environment, lists, bbs_name, not_kept=(), arguments=()):
        door = DoorSession(node, environment=environment, arguments=arguments)
        self.addCleanup(door.close)
        door.wait_for(at_menu, what="the menu")
        for row, text in expected_menu_rows(not_kept).items():
            self.assertEqual(door.terminal.row(row).rstrip(), text, f"menu row {row}")
        for number, letter in enumerate(LETTERS, 1):
            with self.subTest(bulletin=letter):
                door.send(letter.encode())
                door.wait_for(lambda t: t.cursor() == (22, 1) and t.row(22).startswith(KEY_BAR)
                              and t.row(3).rstrip() == bulletin_header(bbs_name, number), what=f"bulletin {letter}")
                if number in not_kept:
                    self.assertEqual(door.terminal.row(8).rstrip(), " " * 15 + NOT_KEPT_NOTE)
                    self.assertEqual([door.terminal.row(row).strip() for row in range(9, 18)], [""] * 9)
                else:
                    for row, text in bulletin_rows(lists, number).items():
                        self.assertEqual(door.terminal.row(row).rstrip(), text, f"row {row}")
                door.send(b" ")
                door.wait_for(at_menu, what="the menu again")
        door.send(b"q")
        self.assertEqual(door.wait_exit(), (0, "Fossil detected\nNormal termination\n"))
