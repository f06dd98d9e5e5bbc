"""The sysop's local session on a real terminal: the sample node's drop file
(port COM0) and Valdrek.cfg, the door in a tmux pane of 80 x 25, its screen
read back with capture-pane. The menu, a bulletin, the status bar in rows 24
and 25 with its sysop keys, and the terminal handed back after Q."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import door
from door import Node, door_environment
from screens import KEY_BAR, TITLE_ROWS, bulletin_rows, menu_rows
from user_list import ranked_lists, read_users

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sample")


class TmuxPane:
    """A tmux server of the test's own, its socket in a directory of its own."""

    def __init__(self, command, size=(80, 25)):
        self.sockets = tempfile.mkdtemp(prefix="valdrek-tmux-")
        self.environment = door_environment({"TMUX_TMPDIR": self.sockets, "LC_ALL": "C.UTF-8"})
        self.environment.pop("TMUX", None)
        self.height = size[1]
        self.tmux("new-session", "-d", "-x", str(size[0]), "-y", str(size[1]), command)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-u", "-L", "valdrek", "-f", "/dev/null", *arguments],
                              env=self.environment, capture_output=True, check=True, timeout=10)

    def rows(self, colours=False):
        options = ["-p", "-e"] if colours else ["-p"]
        text = self.tmux("capture-pane", *options).stdout.decode("utf-8")
        return ([""] + text.split("\n") + [""] * self.height)[:self.height + 1]   # rows from 1, row 0 unused

    def cursor(self):
        """Row and column of the pane's cursor, from 1."""
        column, row = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").stdout.split()
        return int(row) + 1, int(column) + 1

    def resize(self, columns, rows):
        self.height = rows
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))

    def keys(self, *names):
        self.tmux("send-keys", *names)

    def close(self):
        subprocess.run(["tmux", "-L", "valdrek", "kill-server"], env=self.environment, capture_output=True)
        shutil.rmtree(self.sockets, ignore_errors=True)


def eventually(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


@unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
class LocalSession(unittest.TestCase):
    def test_the_sysop_runs_the_door_at_the_console(self):
        node = Node(users=120, seed=3)
        self.addCleanup(node.cleanup)
        for name in ("DORINFO1.DEF", "Valdrek.cfg"):
            shutil.copy(os.path.join(SAMPLE, name), node.path)
        stty = os.path.join(node.path, "stty.txt")
        command = f"cd '{node.path}' && '{os.path.abspath(door.DOOR)}'; stty -a > '{stty}.part'; " \
                  f"mv '{stty}.part' '{stty}'; exec sleep 60"
        pane = TmuxPane(command)
        self.addCleanup(pane.close)

        rows = eventually(lambda: (lambda r: r if r[20].strip().endswith("<---") and r[24].strip() else None)(
            pane.rows()), "the menu and the status bar")
        for row, text in TITLE_ROWS.items():
            self.assertEqual(rows[row].rstrip(), text, f"row {row}")
        for row, text in menu_rows().items():
            self.assertEqual(rows[row].rstrip(), text, f"row {row}")
        # The bar is drawn from column 2, so the minutes end in column 79.
        self.assertRegex(rows[24], r"^ Valdrek v3\.7 {46}Time Left : \d\d Min$")  # capture-pane drops trailing blanks
        self.assertRegex(rows[25], r"^ \S.{18}\S {36}Graphics Mode : \[ANSI\]$")
        self.assertIn("\x1b[30m\x1b[47m", pane.rows(colours=True)[24])  # black on light grey

        pane.keys("g")
        lists = ranked_lists(read_users(node.user_file))
        rows = eventually(lambda: (lambda r: r if r[22].startswith(KEY_BAR) else None)(pane.rows()), "bulletin G")
        self.assertEqual(rows[3].strip(), "Valdrek Sample BBS Top Time Users")
        for row, text in bulletin_rows(lists, 7).items():
            self.assertEqual(rows[row].rstrip(), text, f"row {row}")

        # The sysop keys act inside the key wait and never end the bulletin.
        pane.keys("F2")
        rows = eventually(lambda: (lambda r: r if r[24].startswith(" BBS Name:") else None)(pane.rows()), "page 2")
        self.assertEqual(rows[24].rstrip(), " BBS Name:   Valdrek Sample Bbs")
        self.assertEqual(rows[25].rstrip(), " Sysop Name: Sam Sysop")
        pane.keys("F10")
        rows = eventually(lambda: (lambda r: r if not r[24].strip() and not r[25].strip() else None)(pane.rows()),
                          "the bar hidden")
        self.assertTrue(rows[22].startswith(KEY_BAR))

        pane.keys(" ")
        eventually(lambda: pane.rows()[20].strip().endswith("<---"), "the menu again")
        pane.keys("q")
        settings = eventually(lambda: os.path.exists(stty) and node.read("stty.txt").decode(), "the door's end")
        for mode in (" icanon", " echo ", " icrnl"):
            self.assertIn(mode, settings)


if __name__ == "__main__":
    unittest.main()
