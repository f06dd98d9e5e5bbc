"""The caller's terminal: an ANSI-BBS terminal of 80 x 25 built on pyte.

BBS terminals differ from a VT100 in two ways the door relies on: a form feed
clears the screen and homes the cursor, and ESC [2J homes the cursor too (as
the DOS ANSI driver did). Text arrives in code page 437.

Beside it, an xterm-like terminal (pyte as it is): there a form feed is a
line feed and ESC [2J leaves the cursor where it was.
"""

import pyte

# ANSI colour names as pyte reports them, to the PC colour numbers 0-7.
PC_COLOUR = {
    "black": 0, "blue": 1, "green": 2, "cyan": 3,
    "red": 4, "magenta": 5, "brown": 6, "white": 7,
}


class AnsiBbsScreen(pyte.Screen):
    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()

    def form_feed(self):
        self.erase_in_display(2)


class AnsiBbsStream(pyte.Stream):
    basic = {**pyte.Stream.basic, "\x0c": "form_feed"}


class AnsiBbsTerminal:
    """Feeds the caller's bytes into the screen and answers questions about it."""

    encoding = "cp437"

    def __init__(self, columns=80, rows=25):
        self.screen = AnsiBbsScreen(columns, rows)
        self.stream = AnsiBbsStream(self.screen)
        self.bells = 0

    def feed(self, data: bytes):
        self.bells += data.count(b"\x07")
        self.stream.feed(data.decode(self.encoding))

    def row(self, number):
        """Row 1-25 as text, trailing blanks kept."""
        line = self.screen.buffer[number - 1]
        return "".join(line[column].data for column in range(self.screen.columns))

    def rows(self):
        return [self.row(number) for number in range(1, self.screen.lines + 1)]

    def text(self):
        return "\n".join(row.rstrip() for row in self.rows())

    def colour(self, row, column):
        """The PC foreground colour 0-15 of the cell at row, column (1-based)."""
        cell = self.screen.buffer[row - 1][column - 1]
        base = PC_COLOUR.get(cell.fg, 7)
        return base + 8 if cell.bold else base

    def background(self, row, column):
        cell = self.screen.buffer[row - 1][column - 1]
        return PC_COLOUR.get(cell.bg, 0)

    def cursor(self):
        """The cursor as (row, column), 1-based."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1


class XtermTerminal(AnsiBbsTerminal):
    """An xterm-like terminal of the same size, for text in the given encoding
    (fed whole: a UTF-8 character must not be cut between two feeds)."""

    def __init__(self, columns=80, rows=25, encoding="cp437"):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.bells = 0
        self.encoding = encoding
