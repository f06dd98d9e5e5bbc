"""The sysop's local screen on terminals of other sizes than 80 x 25, in tmux
panes: the caller's rows from the top as far as fit, the status bar in the
bottom two rows, columns beyond the width cut, a bigger terminal drawn in its
top left only, one line on a terminal too small to be of use, and every
resize repainted while the door waits for a key. The caller's bytes do not
depend on the sysop's terminal."""

import os
import re
import select
import shutil
import socket
import sys
import tempfile
import threading
import unittest

import door
from ansi_bbs import AnsiBbsTerminal
from door import Node
from screens import KEY_BAR, TITLE_ROWS, bulletin_rows, menu_rows
from test_local_session import SAMPLE, TmuxPane, eventually
from user_list import ranked_lists, read_users

MENU_CURSOR = (20, 39)
KEY_BAR_CURSOR = (22, 1)
TOO_SMALL = "Local screen needs 40x10 or more"
BAR_COLOURS = "\x1b[30m\x1b[47m"   # black on light grey, as capture-pane writes it


def masked(row):
    """A row with the minutes left, which count down, masked."""
    return re.sub(r"\d+ Min", "## Min", row.rstrip())


def expected_picture(reference, columns, rows):
    """Rows 1 to `rows` of a terminal of that size showing the 80 x 25 picture
    with its status bar: the caller's rows from the top, the bar's two rows at
    the bottom when they do not fit below them, columns cut at the width,
    nothing further out."""
    shown = min(rows, 25)
    caller = shown - 2 if shown < 25 else shown
    screen_rows = list(range(1, caller + 1)) + list(range(26 - (shown - caller), 26))
    return [masked(reference[row][:columns]) for row in screen_rows] + [""] * (rows - shown)


def shown_picture(pane, rows):
    return [masked(row) for row in pane.rows()[1:rows + 1]]


def coloured_row(pane, row):
    """One row with its colours, as capture-pane writes them from the row's start."""
    line = pane.tmux("capture-pane", "-p", "-e", "-S", str(row - 1), "-E", str(row - 1)).stdout.decode("utf-8")
    return line.rstrip("\n")


def cursor_on(columns, rows, cursor):
    """Where the sysop's cursor on one of the caller's rows must be, the bar
    shown: its own cell, or the caller's last row shown (above the bar) when
    its row is not shown, and the last column when its column is not."""
    row, column = cursor
    if rows < 25 and row > rows - 2:
        row = rows - 2
    return row, min(column, columns)


def start_local_door(test, size):
    """The sample node's local session in a pane of the given size."""
    node = Node(users=120, seed=3)
    test.addCleanup(node.cleanup)
    for name in ("DORINFO1.DEF", "Valdrek.cfg"):
        shutil.copy(os.path.join(SAMPLE, name), node.path)
    pane = TmuxPane(f"cd '{node.path}' && exec '{os.path.abspath(door.DOOR)}'", size)
    test.addCleanup(pane.close)
    return node, pane


def at_menu_80x25(pane):
    rows = pane.rows()
    return rows if rows[20].strip().endswith("<---") and rows[25].strip() else None


@unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
class LocalScreenSizes(unittest.TestCase):
    def assert_picture(self, pane, reference, size, cursor, what, timeout=10.0):
        columns, rows = size
        wanted = expected_picture(reference, columns, rows)
        try:
            eventually(lambda: shown_picture(pane, rows) == wanted and pane.cursor() == cursor_on(columns, rows,
                                                                                                  cursor),
                       f"{what} at {columns} x {rows}", timeout)
        except AssertionError:
            self.assertEqual(shown_picture(pane, rows), wanted, f"{what} at {columns} x {rows}")
            self.assertEqual(pane.cursor(), cursor_on(columns, rows, cursor), f"{what} at {columns} x {rows}")
            raise

    def test_the_menu_on_terminals_of_four_sizes(self):
        reference = None
        for size, bar_rows, cursor in (((80, 25), (24, 25), (20, 39)),
                                       ((80, 24), (23, 24), (20, 39)),
                                       ((100, 30), (24, 25), (20, 39)),
                                       ((40, 10), (9, 10), (8, 39))):
            with self.subTest(size=size):
                _, pane = start_local_door(self, size)
                if reference is None:
                    # The whole picture, against which the other sizes are read.
                    reference = eventually(lambda: at_menu_80x25(pane), "the menu at 80 x 25")
                    for row, text in {**TITLE_ROWS, **menu_rows()}.items():
                        self.assertEqual(reference[row].rstrip(), text, f"row {row}")
                    self.assertRegex(reference[24], r"^ Valdrek v3\.7 {46}Time Left : \d\d Min$")
                    self.assertRegex(reference[25], r"^ \S.{18}\S {36}Graphics Mode : \[ANSI\]$")
                self.assert_picture(pane, reference, size, MENU_CURSOR, "the menu")
                self.assertEqual(pane.cursor(), cursor)
                rows = pane.rows()
                self.assertTrue(rows[bar_rows[0]].startswith(" Valdrek v3.7"), rows[bar_rows[0]])
                self.assertTrue(rows[bar_rows[1]].startswith(" Valdrek Door Project"), rows[bar_rows[1]])
                for row in range(1, size[1] + 1):
                    coloured = coloured_row(pane, row)
                    if row in bar_rows:
                        self.assertTrue(coloured.startswith(BAR_COLOURS), f"row {row}: {coloured!r}")
                    else:
                        self.assertNotIn(BAR_COLOURS, coloured, f"row {row}")
                pane.close()

    def test_a_short_terminal_without_the_bar_shows_the_callers_rows_to_its_last(self):
        _, pane = start_local_door(self, (80, 24))
        eventually(lambda: pane.rows()[20].strip().endswith("<---") and pane.rows()[24].strip(), "the menu")
        pane.keys("F10")
        rows = eventually(lambda: (lambda r: r if not r[23].strip() and not r[24].strip() else None)(pane.rows()),
                          "the bar hidden")
        self.assertTrue(rows[20].strip().endswith("<---"))
        pane.keys("F2")
        rows = eventually(lambda: (lambda r: r if r[23].startswith(" BBS Name:") else None)(pane.rows()), "page 2")
        self.assertEqual(rows[24].rstrip(), " Sysop Name: Sam Sysop")
        self.assertEqual(rows[22].strip(), "")

    def test_every_resize_is_repainted_at_the_menu_and_in_a_bulletin(self):
        node, pane = start_local_door(self, (80, 25))
        menu = eventually(lambda: at_menu_80x25(pane), "the menu")
        sizes = ((80, 24), (120, 40), (80, 25))
        for size in sizes:
            pane.resize(*size)
            self.assert_picture(pane, menu, size, MENU_CURSOR, "the menu", timeout=1.0)

        pane.keys("g")
        bulletin = eventually(lambda: (lambda r: r if r[22].startswith(KEY_BAR) else None)(pane.rows()), "bulletin G")
        lists = ranked_lists(read_users(node.user_file))
        for row, text in bulletin_rows(lists, 7).items():
            self.assertEqual(bulletin[row].rstrip(), text, f"row {row}")
        for size in sizes:
            pane.resize(*size)
            self.assert_picture(pane, bulletin, size, KEY_BAR_CURSOR, "bulletin G", timeout=1.0)

        # Too small: one line and nothing more, while the session goes on.
        pane.resize(30, 8)
        eventually(lambda: pane.rows()[1:9] == [TOO_SMALL[:30]] + [""] * 7, "the line at 30 x 8", 1.0)
        pane.keys(" ")
        pane.resize(39, 24)
        eventually(lambda: pane.rows()[1:25] == [TOO_SMALL] + [""] * 23, "the line at 39 x 24", 1.0)
        pane.resize(80, 25)
        self.assert_picture(pane, menu, (80, 25), MENU_CURSOR, "the menu after the bulletin", timeout=1.0)


class CallerOnSocket:
    """The door for a caller on a socket as its standard input and output, run
    in a tmux pane of the given size, which is the sysop's local screen (the
    console goes to standard error, the pane). Everything the caller receives
    lands in .received."""

    LAUNCH = ("import os, socket, sys; line = socket.socket(socket.AF_UNIX); line.connect(sys.argv[1]); "
              "os.dup2(line.fileno(), 0); os.dup2(line.fileno(), 1); os.execv(sys.argv[2], sys.argv[2:])")

    def __init__(self, node, size):
        self.directory = tempfile.mkdtemp(prefix="valdrek-line-")
        path = os.path.join(self.directory, "line")
        listener = socket.socket(socket.AF_UNIX)
        listener.bind(path)
        listener.listen(1)
        listener.settimeout(10)
        self.pane = TmuxPane(f"cd '{node.path}' && exec '{sys.executable}' -c '{self.LAUNCH}' '{path}' "
                             f"'{os.path.abspath(door.DOOR)}'", size)
        self.line, _ = listener.accept()
        listener.close()
        self.received = bytearray()
        self.terminal = AnsiBbsTerminal()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            try:
                ready, _, _ = select.select([self.line], [], [], 0.05)
                data = self.line.recv(65536) if ready else None
            except OSError:
                return
            if data is None:
                continue
            if not data:
                return
            with self.lock:
                self.received += data
                self.terminal.feed(data)

    def wait_for(self, condition, what):
        def holds():
            with self.lock:
                return condition(self.terminal)
        eventually(holds, what)

    def received_by_the_end(self):
        """Everything the caller received once the door has closed the line."""
        self.reader.join(10)
        if self.reader.is_alive():
            raise AssertionError("the door did not end")
        return bytes(self.received)

    def close(self):
        self.line.close()
        self.pane.close()
        shutil.rmtree(self.directory, ignore_errors=True)


def caller_at_menu(terminal):
    return terminal.cursor() == MENU_CURSOR and "<---" in terminal.row(20)


def caller_at_key_bar(terminal):
    return terminal.cursor() == KEY_BAR_CURSOR and terminal.row(22).startswith(KEY_BAR)


@unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
class CallersBytes(unittest.TestCase):
    def session(self, size, resizes=()):
        """The caller's bytes of one call: the menu, bulletin G, the menu, Q;
        in the bulletin the sysop's terminal resized to each size of `resizes`
        until the row given with it shows the text given."""
        node = Node(users=80, seed=5)
        self.addCleanup(node.cleanup)
        caller = CallerOnSocket(node, size)
        self.addCleanup(caller.close)
        caller.wait_for(caller_at_menu, "the caller's menu")
        rows = eventually(lambda: (lambda r: r if r[20].strip().endswith("<---") and r[size[1]].strip() else None)(
            caller.pane.rows()), "the sysop's menu")
        self.assertTrue(rows[size[1] - 1].startswith(" Valdrek v3.7"), "the bar's first row at the bottom but one")
        caller.line.sendall(b"g")
        caller.wait_for(caller_at_key_bar, "the caller's bulletin")
        for (columns, height), row, text in resizes:
            caller.pane.resize(columns, height)
            eventually(lambda: caller.pane.rows()[row].startswith(text), f"the sysop's screen at {columns} x {height}")
        caller.line.sendall(b" ")
        caller.wait_for(caller_at_menu, "the caller's menu again")
        caller.line.sendall(b"q")
        return caller.received_by_the_end()

    def test_the_callers_bytes_are_the_same_whatever_the_sysops_terminal(self):
        full = self.session((80, 25))
        short = self.session((80, 24), resizes=(((30, 8), 1, TOO_SMALL[:30]),
                                                ((120, 40), 22, KEY_BAR),
                                                ((40, 10), 9, " Valdrek v3.7")))
        self.assertIn(b"Top Time Users", full)
        self.assertEqual(short, full)


if __name__ == "__main__":
    unittest.main()
