"""Reads a Telegard USER.LST and ranks it the way the door must, written
apart from the door's own code so that the end-to-end tests have an
independent answer to compare a bulletin with."""

import struct
from dataclasses import dataclass

FORMATS = {
    # record size, leading records, field offsets/widths, deleted flag offset
    "2089": dict(size=2089, name=0, fields={
        "MessagesPosted": (418, "<h"), "PrivateMailPosted": (420, "<h"),
        "Uploads": (2008, "<h"), "Downloads": (2010, "<h"),
        "UploadK": (2012, "<i"), "DownloadK": (2016, "<i"),
        "MinutesOnline": (2055, "<i"), "Calls": (2059, "<h")}, deleted_flag=None),
    "tg2": dict(size=893, name=0, fields={
        "MinutesOnline": (737, "<i"), "UploadK": (743, "<i"), "DownloadK": (749, "<i"),
        "Uploads": (755, "<h"), "Downloads": (757, "<h"), "Calls": (759, "<h"),
        "MessagesPosted": (763, "<h"), "PrivateMailPosted": (765, "<h")}, deleted_flag=366),
}


@dataclass
class User:
    name: str
    values: dict
    number: int = 0     # the record's number, the BBS's user number
    raw_name: bytes = b""


def read_users(path, layout="2089", sysop=False):
    """The users that take part in the lists, in file order; the sysop
    (record 1) too when ranked."""
    form = FORMATS[layout]
    with open(path, "rb") as source:
        data = source.read()
    size = form["size"]
    users = []
    for start in range((1 if sysop else 2) * size, len(data) - size + 1, size):
        record = data[start:start + size]
        length = record[0]
        raw_name = record[1:1 + length]
        if raw_name == b"PURGED USER":
            continue
        if form["deleted_flag"] is not None and record[form["deleted_flag"]] != 0:
            continue
        values = {field: struct.unpack_from(code, record, offset)[0]
                  for field, (offset, code) in form["fields"].items()}
        users.append(User(raw_name[:36].decode("cp437"), values, start // size, raw_name[:36]))
    return users


TITLES = [
    (" Top Message Posters", " Messages"), (" Lowest Message Posters", " Messages"),
    (" Top Post/Call Ratios", " Percent"), (" Lowest Post/Call Ratios", " Percent"),
    (" Top Callers", " Calls"), (" Lowest Callers", " Calls"),
    (" Top Time Users", " Minutes"), (" Lowest time Users", " Minutes"),
    (" Top Uploaders", " Uploads"), (" Lowest Uploaders", " Uploads"),
    (" Top Downloaders", " Downloads"), (" Lowest Downloaders", " Downloads"),
    (" Top Private Mail Posters", " Messages"), (" Lowest Private Mail Posters", " Messages"),
    (" Top Uploaders in K", "k Uploaded"), (" Lowest Uploaders in K", "k uploaded"),
    (" Top Downloaders in K", "k Downloaded"), (" Lowest Downloaders in K", "k Downloaded"),
]
MEASURES = ["MessagesPosted", "Ratio", "Calls", "MinutesOnline", "Uploads",
            "Downloads", "PrivateMailPosted", "UploadK", "DownloadK"]
LETTERS = "ABCDEFGHIJKLMNOPRS"


def measure_of(user, measure):
    """The user's value in the measure; None for the ratio of a user without calls."""
    if measure != "Ratio":
        return user.values[measure]
    calls = user.values["Calls"]
    if calls < 1:
        return None
    product = user.values["MessagesPosted"] * 100
    quotient = abs(product) // calls
    return quotient if product >= 0 else -quotient


class StartEntry(tuple):
    """A place no user took: ("None", start value) on the bulletins."""


def exported(entries):
    """The entries as lists.json and index.html give them: a place no user
    took is empty."""
    return [("", None) if isinstance(entry, StartEntry) else entry for entry in entries]


def exported_lists(lists):
    """Every list of ranked_lists as lists.json gives it."""
    return {number: exported(entries) for number, entries in lists.items()}


def ranked_users(users, wide_counters=False):
    """List number 1-18 -> ten (user, value) entries, best first; the user
    is None for a place no user took, which holds the list's start value.

    A Telegard file (wide_counters False) keeps the start values as entries
    that a value must beat, and its KB lists (15-18) put the later of equal
    values ahead. Every other package: a top list takes values above 0, a
    lowest list any value, and the earlier of equal values stays ahead."""
    lists = {}
    for number in range(1, 19):
        top = number % 2 == 1
        wide = number >= 15
        start = 0 if top else (10000000 if wide else 1000)
        measure = MEASURES[(number - 1) // 2]
        values = [(user, measure_of(user, measure)) for user in users]
        values = [(user, value) for user, value in values if value is not None]
        if wide_counters:
            taken = [(user, value) for user, value in values if not top or value > 0]
            # sorted() is stable: among equal values the earlier user stays ahead.
            taken = sorted(taken, key=lambda entry: -entry[1] if top else entry[1])[:10]
            lists[number] = taken + [(None, start)] * (10 - len(taken))
            continue
        entries = [(None, start)] * 10
        for user, value in values:
            for index, (_, held) in enumerate(entries):
                if wide:
                    before = value >= held if top else value <= held
                else:
                    before = value > held if top else value < held
                if before:
                    entries.insert(index, (user, value))
                    entries.pop()
                    break
        lists[number] = entries
    return lists


def ranked_lists(users, wide_counters=False):
    """List number 1-18 -> ten (name, value) entries, best first; a place no
    user took is a StartEntry ("None", start value)."""
    return {number: [StartEntry(("None", value)) if user is None else (user.name, value) for user, value in entries]
            for number, entries in ranked_users(users, wide_counters).items()}
