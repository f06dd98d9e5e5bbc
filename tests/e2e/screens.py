"""What the caller's screen must show, written from the screens' layout
rules and the oracle's lists, never from the door's own code."""

import re

from user_list import LETTERS, TITLES

BOX_INNER = 76
LINE = "\u2500"          # CP437 C4
SQUARE = "\u25a0"        # CP437 FE
KEY_BAR = " " + SQUARE * 4 + " Press A Key " + SQUARE * 4


def box_row(text, left_run):
    return "\u251c" + LINE * left_run + text + LINE * (BOX_INNER - len(text) - left_run) + "\u2524"


TITLE_ROWS = {
    1: "\u250c" + LINE * BOX_INNER + "\u2510",
    2: box_row(" Valdrek ", 34),
    3: box_row(" Version 3.7 ", 31),
    6: "\u2514" + LINE * BOX_INNER + "\u2518",
}
RULE = " " + LINE * 77


def menu_entry(letter):
    number = LETTERS.index(letter) + 1
    return "     (" + letter + ") -" + TITLES[number - 1][0]


def menu_rows():
    """Rows 9-17 of the menu, trailing blanks removed."""
    rows = {}
    for index in range(9):
        left, right = LETTERS[2 * index], LETTERS[2 * index + 1]
        rows[9 + index] = menu_entry(left).ljust(38) + menu_entry(right)
    return rows


def bulletin_header(bbs_name, number):
    header = (bbs_name + TITLES[number - 1][0])[:255]
    return " " * max(0, (79 - len(header)) // 2) + header


def entry_row(rank, name, value, unit):
    """Row of entry `rank`: values start in column 53 for names of up to 34 characters."""
    dots = 34 - len(name) - (1 if rank == 10 else 0)
    return " " * 15 + f"{rank}. " + name + "." * max(0, dots) + str(value) + unit


def bulletin_rows(lists, number):
    """Rows 8-17 of bulletin `number` for the oracle's lists."""
    unit = TITLES[number - 1][1]
    return {7 + rank: entry_row(rank, name, value, unit)
            for rank, (name, value) in enumerate(lists[number], start=1)}


COUNTER_AT = b"\x1b[10;19H"


def numbers_sent(stream):
    """The user counter's numbers in the bytes the caller got, in order."""
    numbers = []
    for piece in stream.split(COUNTER_AT)[1:]:
        piece = re.sub(rb"^\x1b\[[0-9;]*m", b"", piece)
        numbers.append(int(re.match(rb"[0-9]+", piece).group()))
    return numbers
